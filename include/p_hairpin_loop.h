// Hairpin loop of two joined strands: a pair (i, j) with no pair inside. The loop
// that contains the junction between the strands is scored like an exterior loop
// and pays the intermolecular initiation.
#pragma once

#include "energy_tables.h"
#include "loop_energies.h"

class p_hairpin_loop {
 public:
  const model_tables& tables;  // the condition every energy is read from
  const energy_tables fill_tables;  // fill_tables, held by value: one load fewer per read
  char* csequence;  // joined sequence as the caller gave it; not owned
  int* sequence;    // joined sequence as nucleotide codes; not owned
  int seqlen;
  int link;  // index of the last base of strand 1, or -1

  p_hairpin_loop(char* char_seq, int* seq, int link, int length, const model_tables& tables = process_tables());
  ~p_hairpin_loop() {}

  // Free energy of the hairpin closed by (i, j), table entries as stored.
  int compute_energy(int i, int j);

  // Free energy of the hairpin closed by (i, j) on the sequence passed; an INF
  // table entry counts 0.
  static int get_energy(int i, int j, int* sequence, char* csequence, int link);
  // Enthalpy of the same loop.
  static int get_enthalpy(int i, int j, int* sequence, char* csequence, int link);
};

// Inline: the fill asks for every pair, and most of its pairs lie over the break.
inline int p_hairpin_loop::compute_energy(int i, int j) {
  return loop_energies::hairpin_of<false>(fill_tables, i, j, sequence, csequence,
                                          loop_terms::strand_break{link});
}
