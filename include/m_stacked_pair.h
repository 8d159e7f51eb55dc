// Stacked pair of several strands joined end to end: the pair (i, j) directly on
// (i+1, j-1).
#pragma once

#include "energy_tables.h"

class m_energy_matrix;

class m_stacked_pair {
 public:
  const model_tables& tables;  // the condition every energy is read from
  int* sequence;  // nucleotide codes of the joined sequence; not owned
  int seqlen;
  m_energy_matrix* V = nullptr;  // not owned
  int* b;                        // junction list, not owned
  int num_b;

  // Refuses a junction list that does not fit length bases (check_junction_list).
  m_stacked_pair(int* seq, int num_b, int* b, int length, const model_tables& tables = process_tables());
  ~m_stacked_pair() {}

  void set_energy_matrix(m_energy_matrix* V);
  // Energy of (i, j) closing a stack on (i+1, j-1), V(i+1, j-1) included. When a
  // strand end follows i or j - 1 (either or both), the two pairs close the loop where
  // the strands meet: initiation and the AU penalties of both pairs, no stacking.
  int compute_energy(int i, int j);

  // Free energy of the stack alone (without the inner pair); an INF entry counts 0.
  static int get_energy(int i, int j, int* sequence, int num_b, int* b);
  // Enthalpy of the stack alone.
  static int get_enthalpy(int i, int j, int* sequence, int num_b, int* b);
};
