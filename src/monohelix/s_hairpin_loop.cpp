// Hairpin loop of a single strand.
#include "s_hairpin_loop.h"

#include "energy_tables.h"
#include "loop_energies.h"

using loop_terms::strand_break;

// Gives the hairpin term of a closing pair (i, j) from one shared formula with no strand break.
// Only the parameters differ: compute_energy uses the object's folding tables, while get_energy
// and get_enthalpy use process-wide tables and the caller's sequences.
s_hairpin_loop::s_hairpin_loop(char* char_seq, int* seq, int length, const model_tables& set)
    : tables(set), csequence(char_seq), sequence(seq), seqlen(length) {}

int s_hairpin_loop::compute_energy(int i, int j) {
  return loop_energies::hairpin(tables.folding, i, j, sequence, csequence, strand_break::none());
}

int s_hairpin_loop::get_energy(int i, int j, int* sequence, char* csequence) {
  return loop_energies::hairpin(process_tables().evaluation, i, j, sequence, csequence, strand_break::none());
}

int s_hairpin_loop::get_enthalpy(int i, int j, int* sequence, char* csequence) {
  return loop_energies::hairpin(process_tables().enthalpy, i, j, sequence, csequence, strand_break::none());
}
