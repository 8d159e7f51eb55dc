// Stacked pair of two joined strands.
#include "p_stacked_pair.h"

#include "energy_tables.h"
#include "loop_terms.h"
#include "p_energy_matrix.h"

namespace {

// The stack of (i, j) on (i+1, j-1) alone, with the tables of t. Two pairs on
// either side of the junction close the loop where the strands meet, with no
// unpaired base: initiation and the AU penalties of both pairs, no stacking.
inline int stack_energy(const energy_tables& t, int i, int j, const int* c, int link) {
  using namespace loop_terms;
  if (i + 1 >= j - 1) return INF;
  const strand_break b{link};
  if (!b.after(i) && !b.after(j - 1)) return t.read(t.stack[c[i]][c[j]][c[i + 1]][c[j - 1]]);
  const miscinfo& m = *t.misc;
  return m.intermolecular_initiation + terminal_au(m, c[i], c[j]) +
         terminal_au(m, c[i + 1], c[j - 1]);
}

}  // namespace

p_stacked_pair::p_stacked_pair(int* seq, int link_position, int length)
    : sequence(seq), seqlen(length), link(link_position) {}

void p_stacked_pair::set_energy_matrix(p_energy_matrix* matrix) { V = matrix; }

int p_stacked_pair::compute_energy(int i, int j) {
  if (i + 1 >= j - 1) return INF;
  return get_loop_energy(i, j) + V->get_energy(i + 1, j - 1);
}

int p_stacked_pair::get_loop_energy(int i, int j) const {
  return stack_energy(folding_tables, i, j, sequence, link);
}

int p_stacked_pair::get_energy(int i, int j, int* sequence, int link) {
  return stack_energy(evaluation_tables, i, j, sequence, link);
}

int p_stacked_pair::get_enthalpy(int i, int j, int* sequence, int link) {
  return stack_energy(enthalpy_tables, i, j, sequence, link);
}
