// Internal loops and bulges of a single strand.
#include "s_internal_loop.h"

#include "energy_tables.h"
#include "loop_energies.h"
#include "p_internal_loop.h"
#include "s_energy_matrix.h"

using loop_terms::kAcceptLimit;
using loop_terms::strand_break;

// Scores loops between a closing pair (i, j) and one inner pair (ip, jp) that is not stacked
// directly on it. compute_energy minimises over the inner pairs and get_energy_str scores a single
// one; both add V of the inner pair, which must be final by then. get_energy and get_enthalpy
// return the loop term alone.
s_internal_loop::s_internal_loop(int* seq, int length, const model_tables& set) : tables(set), sequence(seq), seqlen(length) {}

void s_internal_loop::set_energy_matrix(s_energy_matrix* matrix) { V = matrix; }

int s_internal_loop::compute_energy(int i, int j) {
  const int* c = sequence;
  int best = INF;
  p_internal_loop::for_each_inner_pair(i, j, [&](int ip, int jp) {
    // Left to s_stacked_pair, so that the matrix can record a stack under its own type.
    if (ip == i + 1 && jp == j - 1) return;  // the stacked pair
    if (!loop_terms::pairs(c[ip], c[jp])) return;
    const int e =
        loop_energies::internal_of<false>(tables.folding, i, j, ip, jp, c, strand_break::none()) +
        V->get_energy(ip, jp);
    if (e < best) best = e;
  });
  return best;
}

int s_internal_loop::get_energy_str(int i, int j, int ip, int jp) {
  if (!loop_terms::pairs(sequence[ip], sequence[jp])) return INF;
  if (ip == i + 1 && jp == j - 1) return INF;  // the stacked pair
  const int e =
      loop_energies::internal(tables.folding, i, j, ip, jp, sequence, strand_break::none()) +
      V->get_energy(ip, jp);
  // Sums above the limit become exactly INF, so callers need not recognise INF with a loop term
  // added.
  return e > kAcceptLimit ? INF : e;
}

int s_internal_loop::get_energy(int i, int j, int ip, int jp, int* sequence) {
  return loop_energies::internal(process_tables().evaluation, i, j, ip, jp, sequence, strand_break::none());
}

int s_internal_loop::get_enthalpy(int i, int j, int ip, int jp, int* sequence) {
  return loop_energies::internal(process_tables().enthalpy, i, j, ip, jp, sequence, strand_break::none());
}
