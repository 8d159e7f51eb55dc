// Stacked pair of a single strand: the pair (i, j) directly on (i+1, j-1). A single
// strand has no strand end inside it, so every stack is scored from the stack table.
#pragma once

#include "energy_tables.h"

class s_energy_matrix;

class s_stacked_pair {
 public:
  const model_tables& tables;  // the condition every energy is read from
  int* sequence;  // nucleotide codes; not owned
  int seqlen;
  s_energy_matrix* V = nullptr;  // not owned

  s_stacked_pair(int* seq, int length, const model_tables& tables = process_tables());
  ~s_stacked_pair() {}

  void set_energy_matrix(s_energy_matrix* V);
  // The stack entry of (i, j) on (i+1, j-1) plus V(i+1, j-1); INF when i + 1 >= j - 1.
  int compute_energy(int i, int j);

  // The stack entry alone, unchanged (an impossible entry stays INF); INF when
  // i + 1 >= j - 1.
  static int get_energy(int i, int j, int* sequence);
  // The enthalpy entry alone, unchanged; INF when i + 1 >= j - 1.
  static int get_enthalpy(int i, int j, int* sequence);
};
