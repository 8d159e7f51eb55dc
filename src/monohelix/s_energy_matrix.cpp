// The pair matrix V of a single strand and its fill.
#include "s_energy_matrix.h"

#include <cstdio>

#include "../duohelix/p_alloc.h"
#include "common.h"
#include "globals.h"
#include "loop_terms.h"
#include "s_hairpin_loop.h"
#include "s_internal_loop.h"
#include "s_multi_loop.h"
#include "s_stacked_pair.h"

using loop_terms::kAcceptLimit;
using loop_terms::letter;
using loop_terms::loop_kind;

s_energy_matrix::s_energy_matrix(int* seq, int length, const model_tables& set) : tables(set), sequence(seq), seqlen(length) {
  index = p_triangular_index(length, "s_energy_matrix");
  nodes = p_allocate_array<free_energy_node>(p_triangular_size(length), "s_energy_matrix");
}

void s_energy_matrix::set_loops(s_hairpin_loop* hairpin, s_stacked_pair* stacked,
                                s_internal_loop* internal, s_multi_loop* multi) {
  H = hairpin;
  S = stacked;
  VBI = internal;
  VM = multi;
}

void s_energy_matrix::compute_energy(int i, int j) {
  if (!can_pair(sequence[i], sequence[j])) return;
  static constexpr loop_kind kKinds[4] = {loop_kind::hairpin, loop_kind::stack, loop_kind::internal,
                                          loop_kind::multi};
  int candidate[4] = {H->compute_energy(i, j), S->compute_energy(i, j), VBI->compute_energy(i, j),
                      INF};
  if (i <= j - 4) candidate[3] = VM->compute_energy(i, j);
  // The least candidate not above 799999 (a sum with an INF term); ties to the lower rank.
  int best = INF;
  int rank = -1;
  for (int k = 0; k < 4; ++k) {
    if (candidate[k] < best && candidate[k] <= kAcceptLimit) {
      best = candidate[k];
      rank = k;
    }
  }
  if (rank < 0) return;
  const char type = letter(kKinds[rank]);
  if (debug) std::printf("V(%d,%d) type %c energy %d\n", i, j, type, best);
  free_energy_node& node = *get_node(i, j);
  node.energy = best;
  node.type = type;
}
