// Stacked pair of several strands joined end to end.
#include "m_stacked_pair.h"

#include "energy_tables.h"
#include "loop_energies.h"
#include "m_energy_matrix.h"
#include "m_junction_list.h"

// Scores pair i, j stacked on pair i + 1, j - 1. compute_energy adds V's energy of the inner pair,
// so set_energy_matrix must come first and that cell must be filled. get_energy and get_enthalpy
// return the stack term alone.
m_stacked_pair::m_stacked_pair(int* seq, int count, int* ends, int length, const model_tables& set)
    : tables(set), sequence(seq), seqlen(length), b(ends), num_b(count) {
  check_junction_list(num_b, b, length);
}

void m_stacked_pair::set_energy_matrix(m_energy_matrix* matrix) { V = matrix; }

int m_stacked_pair::compute_energy(int i, int j) {
  // No inner pair fits: i = 3, j = 5 would pair 4 with itself.
  if (i + 1 >= j - 1) return INF;
  return loop_energies::stack(tables.folding, i, j, sequence, junction_set{b, num_b}) +
         V->get_energy(i + 1, j - 1);
}

int m_stacked_pair::get_energy(int i, int j, int* sequence, int num_b, int* b) {
  return loop_energies::stack(process_tables().evaluation, i, j, sequence, junction_set{b, num_b});
}

int m_stacked_pair::get_enthalpy(int i, int j, int* sequence, int num_b, int* b) {
  return loop_energies::stack(process_tables().enthalpy, i, j, sequence, junction_set{b, num_b});
}
