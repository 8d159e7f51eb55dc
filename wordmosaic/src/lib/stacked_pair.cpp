// Word-level stacked pair: the stacking term and the pair matrix cell of the inner pair.
#include "stacked_pair.h"

#include "../h/combinatorial.h"
#include "energy_matrix.h"
#include "word_parameters.h"

namespace mosaic {

// Minimises the stacking term plus the energy of the inner pair over the words at i+1 and j-1, and
// reports those two positions as dependencies only when the result is below WORD_INF.
int stacked_pair::compute_energy(int i, int j, int bi, int bj, deps_pair* deps, int& num_deps) {
  num_deps = 0;
  // With j = i + 6 the inner pair still encloses three positions.
  if (j - i - 1 < 5) return WORD_INF;
  const word_pool& p = *pool;
  const energy_matrix* matrix = V;
  const parameter_set& set = *params;
  const int ii[4] = {i, i + 1, j - 1, j};
  int bb[4] = {bi, -1, -1, bj};
  const int e = combinatorial(
      4, ii, p,
      [&set, &p, matrix](const int* v, const int* b) {
        const int s = set.stack[p.c(v[0], b[0])][p.c(v[3], b[3])][p.c(v[1], b[1])][p.c(v[2], b[2])];
        const int inner = matrix->get_energy(v[1], v[2], b[1], b[2]);
        // Tested apart, as a negative stacking term would bring the sum below WORD_INF.
        if (inner == WORD_INF || s == WORD_INF) return WORD_INF;
        return s + inner;
      },
      bb);
  if (e >= WORD_INF) return e;
  num_deps = 2;
  save_dependencies(4, ii, bb, deps);
  return e;
}

}  // namespace mosaic
