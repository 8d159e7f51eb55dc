// Word-level hairpin loop: the terminal mismatch (or the AU term of a loop of three),
// the size penalty and, for a loop of four, the bonus of a listed tetraloop.
#include "hairpin_loop.h"

#include <cstring>

#include "../h/combinatorial.h"
#include "common.h"
#include "energy_matrix.h"
#include "word_parameters.h"

namespace mosaic {

namespace {

// Variables i, i+1, j-1, j.
int get_energy_hairpin1(const parameter_set& set, const word_pool& pool, const int* ii,
                        const int* bb) {
  const int i = ii[0], j = ii[3];
  const int size = j - i - 1;
  int terminal = 0, au = 0;
  if (size == 3)
    au = AU(set, pool, i, bb[0], j, bb[3]);
  else
    terminal =
        set.tstackh[pool.c(i, bb[0])][pool.c(j, bb[3])][pool.c(ii[1], bb[1])][pool.c(ii[2], bb[2])];
  return terminal + au + set.penalty_by_size(size, 'H');
}

// Variables i, i+1, i+2, j-2, j-1, j of a loop of four; the letters are compared as typed,
// except that T and U are the same base (words written with T, folded as RNA).
int get_energy_hairpin2(const parameter_set& set, const word_pool& pool, const int* ii,
                        const int* bb) {
  const int i = ii[0], j = ii[5];
  const int terminal =
      set.tstackh[pool.c(i, bb[0])][pool.c(j, bb[5])][pool.c(ii[1], bb[1])][pool.c(ii[4], bb[4])];
  char letters[7];
  for (int k = 0; k < 6; k++) letters[k] = pool.letter(ii[k], bb[k]);
  letters[6] = '\0';
  int bonus = 0;
  for (int k = 0; k < set.nb_tloops; k++)
    if (same_loop_letters(letters, set.tloop[k].seq, true)) bonus = set.tloop[k].energy;
  return terminal + bonus + set.penalty_by_size(4, 'H');
}

}  // namespace

int hairpin_loop::compute_energy(int i, int j, int bi, int bj, deps_pair* deps, int& num_deps) {
  num_deps = 0;
  const int size = j - i - 1;
  if (size <= 2) return WORD_INF;
  const word_pool& p = *pool;
  const parameter_set& set = *params;
  if (size == 4) {
    const int ii[6] = {i, i + 1, i + 2, j - 2, j - 1, j};
    int bb[6] = {bi, -1, -1, -1, -1, bj};
    const int e = combinatorial(
        6, ii, p,
        [&set, &p](const int* v, const int* b) { return get_energy_hairpin2(set, p, v, b); }, bb);
    if (e < WORD_INF) {
      num_deps = 4;
      save_dependencies(6, ii, bb, deps);
    }
    return e;
  }
  const int ii[4] = {i, i + 1, j - 1, j};
  int bb[4] = {bi, -1, -1, bj};
  const int e = combinatorial(
      4, ii, p,
      [&set, &p](const int* v, const int* b) { return get_energy_hairpin1(set, p, v, b); }, bb);
  if (e < WORD_INF) {
    num_deps = 2;
    save_dependencies(4, ii, bb, deps);
  }
  return e;
}

}  // namespace mosaic
