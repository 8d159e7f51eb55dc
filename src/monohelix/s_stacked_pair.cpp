// Stacked pair of a single strand.
#include "s_stacked_pair.h"

#include "energy_tables.h"
#include "loop_energies.h"
#include "s_energy_matrix.h"

using loop_terms::strand_break;

// Scores a pair (i, j) stacked directly on (i + 1, j - 1). compute_energy adds V of the inner
// pair, which lies in the earlier column j - 1; get_energy and get_enthalpy return the stacking
// term alone.
s_stacked_pair::s_stacked_pair(int* seq, int length, const model_tables& set) : tables(set), sequence(seq), seqlen(length) {}

void s_stacked_pair::set_energy_matrix(s_energy_matrix* matrix) { V = matrix; }

int s_stacked_pair::compute_energy(int i, int j) {
  // The inner pair needs two distinct bases: (4, 6) would leave (5, 5), while (4, 7) leaves (5,
  // 6).
  if (i + 1 >= j - 1) return INF;
  return loop_energies::stack(tables.folding, i, j, sequence, strand_break::none()) +
         V->get_energy(i + 1, j - 1);
}

// The fill's table set reads the entries as stored.
int s_stacked_pair::get_energy(int i, int j, int* sequence) {
  return loop_energies::stack(process_tables().folding, i, j, sequence, strand_break::none());
}

int s_stacked_pair::get_enthalpy(int i, int j, int* sequence) {
  return loop_energies::stack(process_tables().enthalpy, i, j, sequence, strand_break::none());
}
