// Folding one pool: V and WM column by column, the exterior matrix W, the traceback of
// the best W cell and the consolidation of the words per group.
#include "energy.h"

#include <algorithm>

#include "../h/combinatorial.h"
#include "hairpin_loop.h"
#include "internal_loop.h"
#include "multi_loop.h"
#include "stacked_pair.h"
#include "word_parameters.h"

namespace mosaic {

search_fold::search_fold() = default;
search_fold::~search_fold() = default;
min_comb::min_comb() = default;
min_comb::~min_comb() = default;

namespace {

// j unpaired: the best prefix 0..j-1 (a word of j's group stays with j-1 when j-1 is in
// that group). An uncomputed column counts as the empty prefix.
int compute_W_br1(energy_matrix* V, const word_pool& pool, int j, int bj, int& best_bjj) {
  int value;
  if (w[j - 1] == w[j]) {
    best_bjj = bj;
    value = V->W[j - 1][bj].energy;
  } else {
    // The word of the previous group is free, so the cheapest one is taken; a tie keeps the lowest
    // index.
    best_bjj = 0;
    value = V->W[j - 1][0].energy;
    for (int b = 1; b < pool.num_words_at(j - 1); b++) {
      if (V->W[j - 1][b].energy < value) {
        value = V->W[j - 1][b].energy;
        best_bjj = b;
      }
    }
  }
  // find_min_combination does not compute column 0, so its cells still hold WORD_INF and the
  // prefix before j = 1 costs 0 here.
  return value >= WORD_INF ? 0 : value;
}

// The winner of compute_W_br2.
struct exterior_pair {
  int i = -1, j = -1, bi = -1, bj = -1;
  deps_pair next_back;
  short num_deps = 0;
  deps_pair deps[2];
};

// j closes the last exterior pair: (i, j), (i+1, j) with i dangling, (i, j-1) with j
// dangling, or (i+1, j-1) with both, after the best prefix 0..i-1.
int compute_W_br2(energy_matrix* V, const word_pool& pool, int j, int bj, exterior_pair& best) {
  const parameter_set& set = V->get_params();
  int running = WORD_INF;
  auto prefix = [V](int pos, int word) { return pos < 1 ? 0 : V->W[pos][word].energy; };
  auto capped = [](int v, int sum) { return v >= WORD_INF ? WORD_INF : std::min(sum, WORD_INF); };
  for (int i = 0; i < j - 4; i++) {
    const bool same = w[i] == w[j];
    const int first = same ? bj : 0, last = same ? bj : pool.num_words_at(i) - 1;
    for (int bi = first; bi <= last; bi++) {
      const int before = i >= 2 ? i - 1 : -1;
      // Each candidate enumerates the positions it reads: i, i-1, i+1, j-1, j.
      auto candidate = [&](int pi, int pj, bool dangle_i, bool dangle_j) {
        const int ii[5] = {i, before, dangle_i ? i + 1 : -1, dangle_j ? j - 1 : -1, j};
        int bb[5] = {bi, -1, -1, -1, bj};
        const int e = combinatorial(
            5, ii, pool,
            [&](const int* v, const int* b) {
              const int wi = b[0], wj = b[4];
              const int wpi = dangle_i ? b[2] : wi, wpj = dangle_j ? b[3] : wj;
              const int cell = V->get_energy(pi, pj, wpi, wpj);
              int sum =
                  (v[1] < 0 ? 0 : prefix(v[1], b[1])) + cell + AU(set, pool, pi, wpi, pj, wpj);
              const int cpi = pool.c(pi, wpi), cpj = pool.c(pj, wpj);
              if (dangle_i) sum += set.dangle_bot[cpj][cpi][pool.c(i, wi)];
              if (dangle_j) sum += set.dangle_top[cpj][cpi][pool.c(j, wj)];
              return capped(cell, sum);
            },
            bb);
        if (e < running) {
          running = e;
          best.i = pi;
          best.j = pj;
          best.bi = dangle_i ? bb[2] : bi;
          best.bj = dangle_j ? bb[3] : bj;
          const int word_before = before >= 0 ? bb[1] : (i >= 1 && w[i - 1] == w[i]) ? bi : 0;
          best.next_back = {static_cast<short>(i - 1), static_cast<short>(word_before)};
          // The dangling bases are read with their words: the traceback must fix them.
          best.num_deps = 0;
          if (dangle_i)
            best.deps[best.num_deps++] = {static_cast<short>(i), static_cast<short>(bi)};
          if (dangle_j)
            best.deps[best.num_deps++] = {static_cast<short>(j), static_cast<short>(bj)};
        }
      };
      candidate(i, j, false, false);
      candidate(i + 1, j, true, false);
      candidate(i, j - 1, false, true);
      candidate(i + 1, j - 1, true, true);
    }
  }
  return running;
}

// The words of a cell's loop, asked again of the loop that won the cell.
void set_codons(energy_matrix* V, const deps_pair* deps, int n) {
  for (int k = 0; k < n; k++) V->codon[deps[k].i] = deps[k].bi;
}

// An empty range, with from greater than to, does nothing. Callers rely on this for bulges and for
// branches that touch.
void unpaired(energy_matrix* V, int from, int to) {
  for (int p = from; p <= to; p++) {
    V->f[p] = {-1, 'N', 'Y'};
    V->structure[p] = '.';
  }
}

}  // namespace

void compute_W(energy_matrix* V, const word_pool& pool, int j, int bj) {
  int best_bjj = 0;
  const int m1 = compute_W_br1(V, pool, j, bj, best_bjj);
  exterior_pair pair_found;
  const int m2 = compute_W_br2(V, pool, j, bj, pair_found);
  W_node& cell = V->W[j][bj];
  // On equal energies j stays unpaired.
  if (m2 < m1) {
    cell.energy = m2;
    const deps_pair nb = pair_found.next_back;
    // The count is above zero exactly when the prefix contains a pair, which is what the walk back
    // tests.
    cell.num_branches = static_cast<short>(
        1 + (nb.i >= 1 ? V->W[nb.i][nb.bi].num_branches : 0));
    cell.rbranch = {static_cast<short>(pair_found.i), static_cast<short>(pair_found.j)};
    cell.b_rbranch = {static_cast<short>(pair_found.bi), static_cast<short>(pair_found.bj)};
    cell.next_back = nb;
    cell.num_deps = pair_found.num_deps;
    std::copy(pair_found.deps, pair_found.deps + 2, cell.deps);
  } else {
    // Copying the whole cell carries the last pair, its dangling bases and its next_back forward,
    // so the walk back can go straight to that pair. The energy is set afterwards because a cell
    // copied from column 0 holds WORD_INF where the value is 0.
    cell = V->W[j - 1][best_bjj];
    cell.energy = m1;
  }
}

// Columns must be computed in increasing j, since each cell reads the W cells before it. The start
// value lies above what a cell can hold, so the first word is always accepted.
int compute_min_energy(energy_matrix* V, const word_pool& pool, int j, int& best_bj) {
  int best = 2 * WORD_INF;
  best_bj = 0;
  for (int bj = 0; bj < pool.num_words_at(j); bj++) {
    compute_W(V, pool, j, bj);
    if (V->W[j][bj].energy < best) {
      best = V->W[j][bj].energy;
      best_bj = bj;
    }
  }
  return best;
}

void backtrack(int bk, int bj, int k, int j, energy_matrix* V) {
  if (k != j && V->f[j].filled == 'N') backtrack_help(bk, bj, k, j, V);
}

void backtrack_help(int bi, int bj, int i, int j, energy_matrix* V) {
  if (V->f[j].filled == 'Y') return;
  const char type = V->get_node(i, j, bi, bj)->type;
  // An impossible pair leaves codon, f and structure untouched.
  if (type == 'N') return;
  deps_pair deps[6];
  int n = 0;
  auto pair_up = [&]() {
    V->f[i] = {static_cast<short>(j), type, 'Y'};
    V->f[j] = {static_cast<short>(i), type, 'Y'};
    V->structure[i] = '(';
    V->structure[j] = ')';
  };
  switch (type) {
    case 'H':
      V->H->compute_energy(i, j, bi, bj, deps, n);
      set_codons(V, deps, n);
      pair_up();
      unpaired(V, i + 1, j - 1);
      break;
    case 'S':
      V->S->compute_energy(i, j, bi, bj, deps, n);
      // The words must be stored before the recursive call, which reads those of the inner pair
      // from codon.
      set_codons(V, deps, n);
      pair_up();
      backtrack_help(V->codon[i + 1], V->codon[j - 1], i + 1, j - 1, V);
      break;
    case 'I': {
      internal_details details;
      V->VBI->compute_energy(i, j, bi, bj, details, deps, n);
      set_codons(V, deps, n);
      pair_up();
      const int ip = details.prime.i, jp = details.prime.j;
      // A bulge has unpaired bases on one side only, so one of these two ranges is then empty.
      unpaired(V, jp + 1, j - 1);
      unpaired(V, i + 1, ip - 1);
      backtrack_help(V->codon[ip], V->codon[jp], ip, jp, V);
      break;
    }
    case 'M': {
      int nexti = 0, nextj = 0, nextbi = 0, nextbj = 0;
      // The call returns the stretch nexti..nextj and its end words. get_k finds where that
      // stretch splits, and get_branches collects the branches of each part, left part first, so
      // that details stays in strand order.
      V->VM->compute_energy(i, j, bi, bj, nextbi, nextbj, nexti, nextj, deps, n);
      std::vector<deps_pair> all(deps, deps + n);
      multi_details details;
      const branch2_pair split = V->VM->get_k(nexti, nextj, nextbi, nextbj);
      if (split.k >= 0) {
        // The words of the two positions of the split are fixed as well.
        all.push_back({split.k, split.bk});
        V->VM->get_branches(nexti, split.k, nextbi, split.bk, details, all);
        all.push_back({static_cast<short>(split.k + 1), split.bk2});
        V->VM->get_branches(split.k + 1, nextj, split.bk2, nextbj, details, all);
      }
      set_codons(V, all.data(), static_cast<int>(all.size()));
      pair_up();
      const std::size_t count = details.branches.size();
      // The end words of the branches are written last, so they replace an earlier entry for the
      // same position, and before the recursion that reads them.
      for (std::size_t b = 0; b < count; b++) {
        V->codon[details.branches[b].i] = details.bbranches[b].i;
        V->codon[details.branches[b].j] = details.bbranches[b].j;
      }
      // Opens the gaps around the branches. With i = 0, j = 20 and branches (2, 8) and (10, 18),
      // the open positions are 1, 9 and 19.
      int from = i + 1;
      for (std::size_t b = 0; b < count; b++) {
        unpaired(V, from, details.branches[b].i - 1);
        from = details.branches[b].j + 1;
      }
      unpaired(V, from, j - 1);
      for (std::size_t b = 0; b < count; b++) {
        const int bi2 = details.branches[b].i, bj2 = details.branches[b].j;
        backtrack_help(V->codon[bi2], V->codon[bj2], bi2, bj2, V);
      }
      break;
    }
    default:
      break;
  }
}

// The last valid entry of a group is spread over all its positions: -1 4 -1 becomes 4 4 4. A group
// in which the fold fixed no word stays at -1.
void correct_codon(const word_pool& pool, std::vector<short>& codon) {
  for (int k = 0; k < nb_groups; k++) {
    const int first = g[k], length = pool.groups[k].length;
    short word = -1;
    for (int p = first; p < first + length; p++)
      if (codon[p] != -1 && codon[p] < pool.groups[k].num_words) word = codon[p];
    for (int p = first; p < first + length; p++) codon[p] = word;
  }
}

void fix_combination(energy_matrix* V, const word_pool& pool) { correct_codon(pool, V->codon); }

void find_min_combination(min_comb* comb, const parameter_set& set, int set2change) {
  const word_pool& pool = *comb->pool;
  search_fold& fold = *comb->fold;
  energy_matrix* parent_V = fold.parent ? fold.parent->matrix.get() : nullptr;
  fold.H = std::make_unique<hairpin_loop>(&pool, &set);
  fold.S = std::make_unique<stacked_pair>(&pool, &set);
  fold.VBI = std::make_unique<internal_loop>(&pool, &set);
  fold.VM = std::make_unique<multi_loop>(&pool, &set, parent_V ? parent_V->get_VM() : nullptr,
                                         set2change, simplify == 0);
  fold.matrix = std::make_unique<energy_matrix>(&pool, &set, parent_V, set2change);
  energy_matrix* V = fold.matrix.get();
  fold.H->set_energy_matrix(V);
  fold.S->set_energy_matrix(V);
  fold.VBI->set_energy_matrix(V);
  fold.VM->set_energy_matrix(V);
  V->set_loops(fold.H.get(), fold.S.get(), fold.VBI.get(), fold.VM.get());

  const int n = nb_nucleotides;
  for (int j = 0; j < n; j++) {
    for (int bj = 0; bj < pool.num_words_at(j); bj++) {
      for (int i = 0; i < j - 3; i++) {
        if (w[i] > set2change) continue;
        if (w[i] == w[j]) {
          V->compute_energy(i, j, bj, bj);
        } else {
          for (int bi = 0; bi < pool.num_words_at(i); bi++) V->compute_energy(i, j, bi, bj);
        }
      }
      if (!simplify) fold.VM->compute_energy_WM(j, bj, set2change);
    }
  }

  // A strand of one position has no column to compute: it stays open.
  int b = 0;
  for (int j = 1; j < n; j++) compute_min_energy(V, pool, j, b);
  const int energy = n > 1 ? V->W[n - 1][b].energy : 0;

  int pos = n - 1, word = b;
  while (pos >= 0 && V->W[pos][word].num_branches >= 1) {
    const W_node cell = V->W[pos][word];
    V->codon[cell.rbranch.i] = cell.b_rbranch.i;
    V->codon[cell.rbranch.j] = cell.b_rbranch.j;
    set_codons(V, cell.deps, cell.num_deps);
    backtrack(cell.b_rbranch.i, cell.b_rbranch.j, cell.rbranch.i, cell.rbranch.j, V);
    pos = cell.next_back.i;
    word = cell.next_back.bi;
  }
  fix_combination(V, pool);

  comb->min_combination.assign(nb_groups, 0);
  for (int k = 0; k < nb_groups; k++) comb->min_combination[k] = std::max<int>(V->codon[g[k]], 0);
  comb->energy = energy;
  comb->structure = V->structure;
  V->release_traceback();
  fold.VBI->release_sides();
}

}  // namespace mosaic
