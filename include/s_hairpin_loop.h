// Hairpin loop of a single strand: a pair (i, j) with no pair inside.
#pragma once

#include "energy_tables.h"

class s_hairpin_loop {
 public:
  const model_tables& tables;  // the condition every energy is read from
  char* csequence;  // the strand as the caller gave it; not owned
  int* sequence;    // nucleotide codes; not owned
  int seqlen;

  s_hairpin_loop(char* char_seq, int* seq, int length, const model_tables& tables = process_tables());
  ~s_hairpin_loop() {}

  // Free energy of the hairpin closed by (i, j), table entries as stored.
  int compute_energy(int i, int j);

  // Free energy of the hairpin closed by (i, j) on the sequence passed; an INF table
  // entry counts 0.
  static int get_energy(int i, int j, int* sequence, char* csequence);
  // Enthalpy of the same loop.
  static int get_enthalpy(int i, int j, int* sequence, char* csequence);
};
