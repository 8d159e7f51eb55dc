// Multi-loops of two joined strands for the minimum-free-energy fold: the regular
// multi-loop, which pays the linear multi-loop penalties, and the loop with two or
// more branches that contains the junction, which pays the intermolecular
// initiation instead. WM holds stretches inside regular multi-loops, WM_link
// stretches on one strand inside the loop that contains the junction.
//
// The candidates of every cell are enumerated once, by the visit_ templates below:
// the fill keeps their minimum, the backtrack the first candidate that reaches it.
// A visitor is called as visit(energy, candidate, k) with the candidate's number in
// fill order (from 1) and its split point k (0 where there is none).
#pragma once

#include <cstddef>
#include <memory>

#include "constants.h"
#include "globals.h"
#include "p_energy_matrix.h"

class p_multi_loop {
 public:
  int* sequence;  // not owned
  int seqlen;
  int link;
  p_energy_matrix* V = nullptr;  // not owned
  std::unique_ptr<int[]> index;
  std::unique_ptr<int[]> WM;
  std::unique_ptr<int[]> WM_link;
  // The same cells by column, (i, j) at j(j+1)/2 + i, so that the splits of a
  // stretch read a row and a column both in order.
  std::unique_ptr<int[]> WM_by_column;
  std::unique_ptr<int[]> WM_link_by_column;
  // No cell filled so far in row i (column j) of WM is below WM_row_least[i]
  // (WM_column_least[j]); the same for WM_link. The fill uses them to skip the
  // multi-loops that cannot beat the best candidate of a pair.
  std::unique_ptr<int[]> WM_row_least;
  std::unique_ptr<int[]> WM_column_least;
  std::unique_ptr<int[]> WM_link_row_least;
  std::unique_ptr<int[]> WM_link_column_least;

  p_multi_loop(int* seq, int link, int length);
  ~p_multi_loop() = default;
  p_multi_loop(const p_multi_loop&) = delete;
  p_multi_loop& operator=(const p_multi_loop&) = delete;

  void set_energy_matrix(p_energy_matrix* V);
  // Fill WM(i, j), respectively WM_link(i, j), for i = j-4 down to 0.
  void compute_energy_WM(int j);
  void compute_energy_WM_link(int j);
  // Regular multi-loop closed by (i, j) (type M); INF or above when impossible.
  int compute_energy_regular(int i, int j);
  // Loop closed by (i, j) that contains the junction and holds two or more
  // branches (type O).
  int compute_energy_link(int i, int j);
  // The same two when the result is below bound; otherwise some value >= bound.
  int compute_energy_regular_below(int i, int j, int bound);
  int compute_energy_link_below(int i, int j, int bound);

  int get_energy_WM(int i, int j) const { return WM[index[i] + j - i]; }
  int get_energy_WM_link(int i, int j) const { return WM_link[index[i] + j - i]; }

  // row(i)[k] is the cell (i, k), column(j)[k] the cell (k, j).
  const int* WM_row(int i) const { return &WM[index[i] - i]; }
  const int* WM_column(int j) const { return &WM_by_column[column_start(j)]; }
  const int* WM_link_row(int i) const { return &WM_link[index[i] - i]; }
  const int* WM_link_column(int j) const { return &WM_link_by_column[column_start(j)]; }
  static std::size_t column_start(int j) { return static_cast<std::size_t>(j) * (j + 1) / 2; }

  // Candidates 1-7 of WM(i, j). With all_splits false the splits k whose sides
  // cannot both be possible (k < i + 4 or k > j - 5, where a side is shorter than
  // the 5 bases of a helix) are left out: they are INF plus a cell, which only
  // counts when nothing below 800000 exists. The fill also leaves out all splits
  // when skip_splits(least of any split) says that none can win.
  template <class Visit, class Skip = bool (*)(int)>
  void visit_WM(
      int i, int j, Visit&& visit, bool all_splits = true,
      Skip skip_splits = [](int) { return false; }) const {
    const int* c = sequence;
    const int hp = misc.multi_helix_penalty;
    const int fb = misc.multi_free_base_penalty;
    const bool i_free = i != link;      // base i may stay unpaired
    const bool j_free = j != link + 1;  // base j may stay unpaired
    const int* vj = V->column(j);       // vj[x] = V(x, j)
    const int* vj1 = V->column(j - 1);
    visit(vj[i] + hp + p_au_penalty(misc, c[i], c[j]), 1, 0);
    if (i_free)
      visit(vj[i + 1] + dangle_bot[c[j]][c[i + 1]][c[i]] + hp + fb +
                p_au_penalty(misc, c[i + 1], c[j]),
            2, 0);
    if (j_free)
      visit(
          vj1[i] + dangle_top[c[j - 1]][c[i]][c[j]] + hp + fb + p_au_penalty(misc, c[i], c[j - 1]),
          3, 0);
    if (i_free && j_free)
      visit(vj1[i + 1] + dangle_bot[c[j - 1]][c[i + 1]][c[i]] +
                dangle_top[c[j - 1]][c[i + 1]][c[j]] + hp + 2 * fb +
                p_au_penalty(misc, c[i + 1], c[j - 1]),
            4, 0);
    if (i_free) visit(get_energy_WM(i + 1, j) + fb, 5, 0);
    if (j_free) visit(get_energy_WM(i, j - 1) + fb, 6, 0);
    if (skip_splits(WM_row_least[i] + WM_column_least[j])) return;
    const int* row = WM_row(i);
    const int* column = WM_column(j);
    const int k_first = all_splits ? i : i + 4;
    const int k_end = all_splits ? j : j - 4;
    // k = link is skipped: the stretch is never split at the junction.
    const int k_cut = (link >= k_first && link < k_end) ? link : k_end;
    for (int k = k_first; k < k_cut; ++k) visit(row[k] + column[k + 1], 7, k);
    for (int k = (k_cut < k_end ? k_cut + 1 : k_end); k < k_end; ++k)
      visit(row[k] + column[k + 1], 7, k);
  }

  // Candidates 1-7 of WM_link(i, j); none when the stretch spans the junction.
  // all_splits and skip_splits as for visit_WM.
  template <class Visit, class Skip = bool (*)(int)>
  void visit_WM_link(
      int i, int j, Visit&& visit, bool all_splits = true,
      Skip skip_splits = [](int) { return false; }) const {
    if (i <= link && link < j) return;
    const int* c = sequence;
    const int* vj = V->column(j);
    const int* vj1 = V->column(j - 1);
    visit(vj[i] + p_au_penalty(misc, c[i], c[j]), 1, 0);
    visit(vj[i + 1] + dangle_bot[c[j]][c[i + 1]][c[i]] + p_au_penalty(misc, c[i + 1], c[j]), 2, 0);
    visit(vj1[i] + dangle_top[c[j - 1]][c[i]][c[j]] + p_au_penalty(misc, c[i], c[j - 1]), 3, 0);
    visit(vj1[i + 1] + dangle_bot[c[j - 1]][c[i + 1]][c[i]] + dangle_top[c[j - 1]][c[i + 1]][c[j]] +
              p_au_penalty(misc, c[i + 1], c[j - 1]),
          4, 0);
    visit(get_energy_WM_link(i + 1, j), 5, 0);
    visit(get_energy_WM_link(i, j - 1), 6, 0);
    if (skip_splits(WM_link_row_least[i] + WM_link_column_least[j])) return;
    const int* row = WM_link_row(i);
    const int* column = WM_link_column(j);
    const int k_first = all_splits ? i : i + 4;
    const int k_end = all_splits ? j : j - 4;
    for (int k = k_first; k < k_end; ++k) visit(row[k] + column[k + 1], 7, k);
  }

  // Candidates 1-4 of the regular multi-loop closed by (i, j), for each split k,
  // without the closing terms; none when the junction lies beside the closing pair.
  template <class Visit>
  void visit_regular(int i, int j, Visit&& visit) const {
    if (i == link || j - 1 == link) return;
    const int* c = sequence;
    const int fb = misc.multi_free_base_penalty;
    const int dt = dangle_top[c[i]][c[j]][c[i + 1]];
    const int db = dangle_bot[c[i]][c[j]][c[j - 1]];
    const bool left = link != i + 1;
    const bool right = link != j - 2;
    const int* row1 = WM_row(i + 1);
    const int* row2 = WM_row(i + 2);
    const int* column1 = WM_column(j - 1);
    const int* column2 = WM_column(j - 2);
    for (int k = i + 4; k <= j - 5; ++k) {
      if (k == link) continue;
      visit(row1[k] + column1[k + 1], 1, k);
      if (left) visit(row2[k] + column1[k + 1] + dt + fb, 2, k);
      if (right) visit(row1[k] + column2[k + 1] + db + fb, 3, k);
      if (left && right) visit(row2[k] + column2[k + 1] + dt + db + 2 * fb, 4, k);
    }
  }

  // Candidates 1-8 of the loop closed by (i, j) that contains the junction,
  // without the closing terms; none when the junction is not inside (i, j).
  template <class Visit>
  void visit_link(int i, int j, Visit&& visit) const {
    const int L = link;
    if (L < i || L >= j) return;
    const int* c = sequence;
    const int dt = dangle_top[c[i]][c[j]][c[i + 1]];
    const int db = dangle_bot[c[i]][c[j]][c[j - 1]];
    if (i + 2 < L && L + 1 < j - 2) {
      visit(get_energy_WM_link(i + 1, L) + get_energy_WM_link(L + 1, j - 1), 1, 0);
      visit(get_energy_WM_link(i + 2, L) + get_energy_WM_link(L + 1, j - 1) + dt, 2, 0);
      visit(get_energy_WM_link(i + 1, L) + get_energy_WM_link(L + 1, j - 2) + db, 3, 0);
      visit(get_energy_WM_link(i + 2, L) + get_energy_WM_link(L + 1, j - 2) + dt + db, 4, 0);
    }
    // Branches only on strand 2: the strand-1 part is unpaired.
    const int dt2 = (L != i) ? dt : 0;
    if (L + 5 <= j - 5) {
      const int* row = WM_link_row(L + 1);
      const int* column1 = WM_link_column(j - 1);
      const int* column2 = WM_link_column(j - 2);
      for (int k = L + 5; k <= j - 5; ++k) visit(row[k] + column1[k + 1] + dt2, 5, k);
      for (int k = L + 5; k <= j - 6; ++k) visit(row[k] + column2[k + 1] + db + dt2, 6, k);
    }
    // Branches only on strand 1: the strand-2 part is unpaired.
    const int db1 = (L != j - 1) ? db : 0;
    if (i + 5 <= L - 4) {
      const int* row1 = WM_link_row(i + 1);
      const int* row2 = WM_link_row(i + 2);
      const int* column = WM_link_column(L);
      for (int k = i + 5; k <= L - 4; ++k) visit(row1[k] + column[k + 1] + db1, 7, k);
      for (int k = i + 6; k <= L - 4; ++k) visit(row2[k] + column[k + 1] + dt + db1, 8, k);
    }
  }
};
