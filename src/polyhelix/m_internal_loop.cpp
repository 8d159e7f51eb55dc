// Internal loops and bulges of several strands joined end to end.
#include "m_internal_loop.h"

#include "energy_tables.h"
#include "loop_energies.h"
#include "m_energy_matrix.h"
#include "m_junction_list.h"
#include "p_internal_loop.h"

using loop_terms::kAcceptLimit;

m_internal_loop::m_internal_loop(int* seq, int count, int* ends, int length, const model_tables& set)
    : tables(set), sequence(seq), seqlen(length), b(ends), num_b(count) {
  check_junction_list(num_b, b, length);
}

void m_internal_loop::set_energy_matrix(m_energy_matrix* matrix) { V = matrix; }

// Takes the least energy over the inner pairs that visit_inner offers. The result stays INF when
// none of them is below it.
int m_internal_loop::compute_energy(int i, int j) {
  int best = INF;
  visit_inner(i, j, [&best](int e, int, int) {
    if (e < best) best = e;
  });
  return best;
}

// Energy of the loop between the two pairs plus everything inside ip, jp. Pairs that cannot form
// and plain stacks give INF; m_stacked_pair scores the pair directly inside.
int m_internal_loop::get_valid_energy(int i, int j, int ip, int jp) {
  if (!loop_terms::pairs(sequence[ip], sequence[jp])) return INF;
  const junction_set ends{b, num_b};
  if (loop_energies::plain_stack(i, j, ip, jp, ends)) return INF;
  // V must be set and must already hold the cell of the inner pair.
  const int e =
      loop_energies::internal(tables.folding, i, j, ip, jp, sequence, ends) + V->get_energy(ip, jp);
  // Sums above the limit become exactly INF.
  return e > kAcceptLimit ? INF : e;
}

// The loop term alone, without the V energy of the inner pair.
int m_internal_loop::get_energy(int i, int j, int ip, int jp, int* sequence, int num_b, int* b) {
  return loop_energies::internal(process_tables().evaluation, i, j, ip, jp, sequence, junction_set{b, num_b});
}

int m_internal_loop::get_enthalpy(int i, int j, int ip, int jp, int* sequence, int num_b, int* b) {
  return loop_energies::internal(process_tables().enthalpy, i, j, ip, jp, sequence, junction_set{b, num_b});
}
