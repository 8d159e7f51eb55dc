// Hairpin loop of two joined strands.
#include "p_hairpin_loop.h"

#include "energy_tables.h"
#include "loop_energies.h"

using loop_terms::strand_break;

// The object keeps the folding tables of the given set; get_energy and get_enthalpy below bypass
// them for the process-wide ones.
p_hairpin_loop::p_hairpin_loop(char* char_seq, int* seq, int link_position, int length, const model_tables& set)
    : tables(set), fill_tables(set.folding), csequence(char_seq), sequence(seq), seqlen(length), link(link_position) {}

// The parameters hide the members of the same names, so the result depends on the arguments and
// the evaluation tables alone.
int p_hairpin_loop::get_energy(int i, int j, int* sequence, char* csequence, int link) {
  return loop_energies::hairpin(process_tables().evaluation, i, j, sequence, csequence, strand_break{link});
}

// The same loop rules as get_energy, with enthalpy tables in place of energies.
int p_hairpin_loop::get_enthalpy(int i, int j, int* sequence, char* csequence, int link) {
  return loop_energies::hairpin(process_tables().enthalpy, i, j, sequence, csequence, strand_break{link});
}
