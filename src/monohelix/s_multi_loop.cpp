// Multi-loops of a single strand.
#include "s_multi_loop.h"

#include "../duohelix/p_alloc.h"
#include "energy_tables.h"

using namespace loop_terms;

// Finds the best multi-loop closed by a pair, using WM, whose cell (i, j) holds the least energy
// of the stretch i to j inside such a loop. compute_energy_WM fills one column and needs the pairs
// ending there.
s_multi_loop::s_multi_loop(int* seq, int length, const model_tables& set) : tables(set), sequence(seq), seqlen(length) {
  index = p_triangular_index(length, "s_multi_loop");
  const std::size_t cells = p_triangular_size(length);
  WM = p_allocate_array<int>(cells, "s_multi_loop");
  for (std::size_t k = 0; k < cells; ++k) WM[k] = INF;
}

void s_multi_loop::set_energy_matrix(s_energy_matrix* matrix) { V = matrix; }

void s_multi_loop::compute_energy_WM(int j) {
  // Going down in i makes shorter stretches ending at j final first. For j = 10 the loop starts at
  // i = 6; stretches under five bases keep the INF set at construction.
  for (int i = j - 4; i >= 0; --i) {
    int best = INF;
    multi_loop_candidates::stretch<false>(
        strand_break::none(), *this, i, j,
        [&best](int e, int, int) {
          if (e < best) best = e;
        },
        true, [](int) { return false; });
    WM[index[i] + j - i] = best;
  }
}

// Without a candidate the result is INF with penalties added, so it should not be compared with
// INF for equality.
int s_multi_loop::compute_energy(int i, int j) {
  const miscinfo& m = *tables.folding.misc;
  int best = INF;
  multi_loop_candidates::regular(strand_break::none(), *this, i, j, [&best](int e, int, int) {
    if (e < best) best = e;
  });
  // The closing helix pays one helix penalty and its terminal AU penalty.
  return best + multi_loop_cost(m, 1, 0) + terminal_au(m, sequence[i], sequence[j]);
}
