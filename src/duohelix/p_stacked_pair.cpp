// Stacked pair of two joined strands.
#include "p_stacked_pair.h"

#include "energy_tables.h"
#include "loop_energies.h"
#include "p_energy_matrix.h"

using loop_terms::strand_break;

p_stacked_pair::p_stacked_pair(int* seq, int link_position, int length, const model_tables& set)
    : tables(set), fill_tables(set.folding), sequence(seq), seqlen(length), link(link_position) {}

// The matrix is stored as a plain pointer, so its owner must keep it alive.
void p_stacked_pair::set_energy_matrix(p_energy_matrix* matrix) { V = matrix; }

// The sequence and link parameters are what get scored, and the tables come from process_tables(),
// not from the set given to the constructor.
int p_stacked_pair::get_energy(int i, int j, int* sequence, int link) {
  return loop_energies::stack(process_tables().evaluation, i, j, sequence, strand_break{link});
}

int p_stacked_pair::get_enthalpy(int i, int j, int* sequence, int link) {
  return loop_energies::stack(process_tables().enthalpy, i, j, sequence, strand_break{link});
}
