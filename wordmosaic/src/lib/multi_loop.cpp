// Word-level multi-loop: offset a, per branch c, per unpaired base b, and the dangles of
// the closing pair and of each branch.
#include "multi_loop.h"

#include <new>

#include "../h/combinatorial.h"
#include "allocation.h"
#include "energy_matrix.h"
#include "word_parameters.h"

namespace mosaic {

// Fills the multi-loop matrices and traces them back; a cell belongs to a stretch i..j and to the
// words chosen at its two ends. For each cell of a column compute_energy_WM calls
// compute_energy_WM_help, which stores the best split and the winning case and returns the energy.
// compute_energy closes a pair around a split stretch, and get_branches follows the stored cases
// back to the pairs. Columns must be filled with j ascending, since cells read shorter stretches.
// Rows taken from a parent are shared, so the parent must outlive this object.
multi_loop::multi_loop(const word_pool* p, const parameter_set* set, multi_loop* parent,
                       int set2change, bool filled)
    : pool(p), params(set) {
  nw_.resize(nb_nucleotides);
  // Running count of words over the positions, so that a row needs cells only for j >= i. With 2,
  // 2 and 3 words cum_ is 0, 2, 4, 7: row 0 has 2 * 7 = 14 cells, and offset(0, 2, 1, 2) = 2 * 4 +
  // 1 * 3 + 2 = 13 is its last.
  cum_.resize(nb_nucleotides + 1, 0);
  for (int q = 0; q < nb_nucleotides; q++) {
    nw_[q] = p->num_words_at(q);
    cum_[q + 1] = cum_[q] + nw_[q];
  }
  if (!filled) return;
  rows_.resize(nb_nucleotides, nullptr);
  own_.resize(nb_nucleotides);
  for (int i = 0; i < nb_nucleotides; i++) {
    // own_[i] stays null for a shared row, so this object does not free it; the parent must itself
    // have been built with filled.
    if (parent != nullptr && w[i] > set2change) {
      rows_[i] = parent->rows_[i];
      continue;
    }
    const std::size_t size = static_cast<std::size_t>(nw_[i]) * (cum_[nb_nucleotides] - cum_[i]);
    own_[i].reset(new (std::nothrow) cell[size]);
    if (!own_[i]) allocation_failed("Cannot allocate memory for multi");
    rows_[i] = own_[i].get();
  }
}

void multi_loop::compute_energy_WM(int j, int bj, int set2change) {
  // i descends because the cell (i, j) reads (i+1, j) and, for a split, (k+1, j) of the same
  // column.
  for (int i = j - 4; i >= 0; i--) {
    // These rows may be the parent's, and a write here would change its matrix too.
    if (w[i] > set2change) continue;
    // Both ends lie in one word, so they must carry the same index; cells with bi != bj keep
    // WORD_INF.
    if (w[i] == w[j]) {
      at(i, j, bj, bj).WM = compute_energy_WM_help(i, j, bj, bj);
    } else {
      for (int bi = 0; bi < nw_[i]; bi++) at(i, j, bi, bj).WM = compute_energy_WM_help(i, j, bi, bj);
    }
  }
}

// Compares the cases by their ids and keeps the cheapest; on a tie the one tried first stays, as
// the comparisons are strict. WMj, branch2 and branch are written here, WM by the caller.
int multi_loop::compute_energy_WM_help(int i, int j, int bi, int bj) {
  const word_pool& p = *pool;
  const energy_matrix& matrix = *V;
  const parameter_set& set = *params;
  const int a_branch = set.misc.multi_helix_penalty, a_base = set.misc.multi_free_base_penalty;
  cell& here = at(i, j, bi, bj);

  // Two parts of branches, split between k and k+1.
  branch2_pair split;
  auto two_parts = [this](const int* v, const int* b) {
    const int left = get_WM(v[0], v[1], b[0], b[1]);
    const int right = get_WM(v[2], v[3], b[2], b[3]);
    // Without this test a negative energy on one side would pull an impossible sum below WORD_INF.
    if (left >= WORD_INF || right >= WORD_INF) return WORD_INF;
    return left + right;
  };
  // Both parts span at least five positions, the shortest stretch compute_energy_WM fills. For i =
  // 0 and j = 9 only k = 4 remains, giving 0..4 and 5..9.
  for (int k = i + 4; k <= j - 5; k++) {
    const int ii[4] = {i, k, k + 1, j};
    int bb[4] = {bi, -1, -1, bj};
    const int e = combinatorial(4, ii, p, two_parts, bb);
    if (e < here.WMj) {
      here.WMj = e;
      split = {static_cast<short>(k), static_cast<short>(bb[1]), static_cast<short>(bb[2])};
    }
  }
  here.branch2 = split;

  // id -1: the pair (i, j) is the branch.
  int best = matrix.get_energy(i, j, bi, bj) + AU(set, p, i, bi, j, bj) + a_branch;
  branch_pair how{-1, -1, -1};
  auto consider = [&](int e, short id, int bi2, int bj2) {
    if (e < best) {
      best = e;
      how = {id, static_cast<short>(bi2), static_cast<short>(bj2)};
    }
  };
  {  // id -2: i unpaired.
    const int ii[3] = {i, i + 1, j};
    int bb[3] = {bi, -1, bj};
    const int e = combinatorial(
        3, ii, p,
        [this, a_base](const int* v, const int* b) {
          return get_WM(v[1], v[2], b[1], b[2]) + a_base;
        },
        bb);
    consider(e, -2, bb[1], -1);
  }
  {  // id -3: j unpaired.
    const int ii[3] = {i, j - 1, j};
    int bb[3] = {bi, -1, bj};
    const int e = combinatorial(
        3, ii, p,
        [this, a_base](const int* v, const int* b) {
          return get_WM(v[0], v[1], b[0], b[1]) + a_base;
        },
        bb);
    consider(e, -3, -1, bb[1]);
  }
  {  // id -4: branch (i+1, j), i dangles.
    // Seen from the loop the branch starts at its j side: the dangle tables are indexed by the j
    // base, the i base and the dangling base, the reverse of the closing pair in compute_energy.
    const int ii[3] = {i, i + 1, j};
    int bb[3] = {bi, -1, bj};
    const int e = combinatorial(
        3, ii, p,
        [&](const int* v, const int* b) {
          return matrix.get_energy(v[1], v[2], b[1], b[2]) +
                 set.dangle_bot[p.c(v[2], b[2])][p.c(v[1], b[1])][p.c(v[0], b[0])] + a_branch +
                 a_base + AU(set, p, v[1], b[1], v[2], b[2]);
        },
        bb);
    consider(e, -4, bb[1], -1);
  }
  {  // id -5: branch (i, j-1), j dangles.
    const int ii[3] = {i, j - 1, j};
    int bb[3] = {bi, -1, bj};
    const int e = combinatorial(
        3, ii, p,
        [&](const int* v, const int* b) {
          return matrix.get_energy(v[0], v[1], b[0], b[1]) +
                 set.dangle_top[p.c(v[1], b[1])][p.c(v[0], b[0])][p.c(v[2], b[2])] + a_branch +
                 a_base + AU(set, p, v[0], b[0], v[1], b[1]);
        },
        bb);
    consider(e, -5, -1, bb[1]);
  }
  {  // id -6: branch (i+1, j-1), both dangle.
    const int ii[4] = {i, i + 1, j - 1, j};
    int bb[4] = {bi, -1, -1, bj};
    const int e = combinatorial(
        4, ii, p,
        [&](const int* v, const int* b) {
          const int ci1 = p.c(v[1], b[1]), cj1 = p.c(v[2], b[2]);
          return matrix.get_energy(v[1], v[2], b[1], b[2]) +
                 set.dangle_bot[cj1][ci1][p.c(v[0], b[0])] +
                 set.dangle_top[cj1][ci1][p.c(v[3], b[3])] + a_branch + 2 * a_base +
                 AU(set, p, v[1], b[1], v[2], b[2]);
        },
        bb);
    consider(e, -6, bb[1], bb[2]);
  }
  // The split's k is at least i + 4, so as an id it cannot clash with the negative tags.
  if (here.WMj < best) {
    best = here.WMj;
    how = {split.k, split.bk, split.bk2};
  }
  here.branch = how;
  return best;
}

// The inner stretch is read from WMj, not WM, so it holds at least two branches besides the
// closing pair. If no variant beats WORD_INF, num_deps is 0 and the next values stay as the caller
// passed them.
int multi_loop::compute_energy(int i, int j, int bi, int bj, int& nextbi, int& nextbj,
                               int& nexti, int& nextj, deps_pair* deps, int& num_deps) {
  const word_pool& p = *pool;
  const parameter_set& set = *params;
  const int a_base = set.misc.multi_free_base_penalty;
  int best = WORD_INF;
  num_deps = 0;
  // One variant: its variables, the inner stretch (as indices into the list) and its
  // dangle terms.
  auto variant = [&](int count, const int* ii, int first, int last, auto&& dangles) {
    int bb[6] = {-1, -1, -1, -1, -1, -1};
    bb[0] = bi;
    bb[count - 1] = bj;
    const int e = combinatorial(
        count, ii, p,
        [&](const int* v, const int* b) {
          return get_WMj(v[first], v[last], b[first], b[last]) + dangles(v, b);
        },
        bb);
    if (e < best) {
      best = e;
      nexti = ii[first];
      nextj = ii[last];
      nextbi = bb[first];
      nextbj = bb[last];
      num_deps = count - 2;
      save_dependencies(count, ii, bb, deps);
    }
  };
  auto top = [&](const int* v, const int* b) {
    return set.dangle_top[p.c(v[0], b[0])][p.c(j, bj)][p.c(v[1], b[1])];
  };
  {
    const int ii[4] = {i, i + 1, j - 1, j};
    variant(4, ii, 1, 2, [](const int*, const int*) { return 0; });
  }
  {
    const int ii[5] = {i, i + 1, i + 2, j - 1, j};
    variant(5, ii, 2, 3, [&](const int* v, const int* b) { return top(v, b) + a_base; });
  }
  {
    const int ii[5] = {i, i + 1, j - 2, j - 1, j};
    variant(5, ii, 1, 2, [&](const int* v, const int* b) {
      return set.dangle_bot[p.c(v[0], b[0])][p.c(v[4], b[4])][p.c(v[3], b[3])] + a_base;
    });
  }
  {
    // Reads the cell (i+2, j-2), so j must be at least i + 4: a row has no cells for j < i.
    const int ii[6] = {i, i + 1, i + 2, j - 2, j - 1, j};
    variant(6, ii, 2, 3, [&](const int* v, const int* b) {
      return top(v, b) + set.dangle_bot[p.c(v[0], b[0])][p.c(v[5], b[5])][p.c(v[4], b[4])] +
             2 * a_base;
    });
  }
  return best + set.misc.multi_offset + set.misc.multi_helix_penalty + AU(set, p, i, bi, j, bj);
}

// Recurses on the stored ids; every call gets a shorter stretch, so it ends. The rows must be
// allocated, because at() has no check for an empty matrix as get_WM has.
void multi_loop::get_branches(int i, int j, int bi, int bj, multi_details& det,
                              std::vector<deps_pair>& deps) const {
  const branch_pair& how = at(i, j, bi, bj).branch;
  auto dep = [&deps](int pos, int word) {
    deps.push_back({static_cast<short>(pos), static_cast<short>(word)});
  };
  switch (how.id) {
    case -1:
      det.add(i, j, bi, bj);
      break;
    case -2:
      dep(i + 1, how.bi2);
      get_branches(i + 1, j, how.bi2, bj, det, deps);
      break;
    case -3:
      dep(j - 1, how.bj2);
      get_branches(i, j - 1, bi, how.bj2, det, deps);
      break;
    case -4:
      dep(i + 1, how.bi2);
      det.add(i + 1, j, how.bi2, bj);
      break;
    case -5:
      dep(j - 1, how.bj2);
      det.add(i, j - 1, bi, how.bj2);
      break;
    case -6:
      dep(i + 1, how.bi2);
      dep(j - 1, how.bj2);
      det.add(i + 1, j - 1, how.bi2, how.bj2);
      break;
    default:
      // Here id is the split point k: id 4 in the stretch 0..9 records positions 4 and 5 and goes
      // on with 0..4 and 5..9.
      dep(how.id, how.bi2);
      get_branches(i, how.id, bi, how.bi2, det, deps);
      dep(how.id + 1, how.bj2);
      get_branches(how.id + 1, j, how.bj2, bj, det, deps);
      break;
  }
}

}  // namespace mosaic
