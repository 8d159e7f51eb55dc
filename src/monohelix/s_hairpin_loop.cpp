// Hairpin loop of a single strand.
#include "s_hairpin_loop.h"

#include "energy_tables.h"
#include "loop_energies.h"

using loop_terms::strand_break;

// Scores the hairpin closed by (i, j) with one shared routine and no strand junction. The methods
// differ in their tables: folding for the fill, evaluation for get_energy, enthalpy for
// get_enthalpy.
s_hairpin_loop::s_hairpin_loop(char* char_seq, int* seq, int length)
    : csequence(char_seq), sequence(seq), seqlen(length) {}

int s_hairpin_loop::compute_energy(int i, int j) {
  return loop_energies::hairpin(folding_tables, i, j, sequence, csequence, strand_break::none());
}

// The parameters hide the members, so the caller's sequence is scored.
int s_hairpin_loop::get_energy(int i, int j, int* sequence, char* csequence) {
  return loop_energies::hairpin(evaluation_tables, i, j, sequence, csequence, strand_break::none());
}

int s_hairpin_loop::get_enthalpy(int i, int j, int* sequence, char* csequence) {
  return loop_energies::hairpin(enthalpy_tables, i, j, sequence, csequence, strand_break::none());
}
