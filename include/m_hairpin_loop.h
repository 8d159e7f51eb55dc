// Hairpin loop of several strands joined end to end: a pair (i, j) with no pair
// inside. A loop that holds one strand end is where two strands meet: it is scored
// like an exterior loop and pays the intermolecular initiation. A loop that would
// hold two or more strand ends is impossible.
#pragma once

#include "energy_tables.h"

class m_hairpin_loop {
 public:
  const model_tables& tables;  // the condition every energy is read from
  char* csequence;  // joined sequence as the caller gave it; not owned
  int* sequence;    // joined sequence as nucleotide codes; not owned
  int seqlen;
  int* b;  // junction list, not owned
  int num_b;

  // Refuses a junction list that does not fit length bases (check_junction_list).
  m_hairpin_loop(char* char_seq, int* seq, int num_b, int* b, int length, const model_tables& tables = process_tables());
  ~m_hairpin_loop() {}

  // Free energy of the hairpin closed by (i, j), table entries as stored.
  int compute_energy(int i, int j);

  // Free energy of the hairpin closed by (i, j) on the sequence passed; an INF
  // table entry counts 0.
  static int get_energy(int i, int j, int* sequence, char* csequence, int num_b, int* b);
  // Enthalpy of the same loop.
  static int get_enthalpy(int i, int j, int* sequence, char* csequence, int num_b, int* b);
};
