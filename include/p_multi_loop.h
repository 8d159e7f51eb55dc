// Multi-loops of two joined strands for the minimum-free-energy fold: the regular
// multi-loop, which pays the linear multi-loop penalties, and the loop with two or
// more branches that contains the junction, which pays the intermolecular
// initiation instead. WM holds stretches inside regular multi-loops, WM_link
// stretches on one strand inside the loop that contains the junction.
//
// The candidates of every cell are enumerated once, by the visit_ templates below
// (one for the stretches of both kinds):
// the fill keeps their minimum, the backtrack the first candidate that reaches it.
// A visitor is called as visit(energy, candidate, k) with the candidate's number in
// fill order (from 1) and its split point k (0 where there is none).
#pragma once

#include <cstddef>
#include <memory>

#include "constants.h"
#include "energy_tables.h"
#include "loop_terms.h"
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
  void compute_energy_WM(int j) { fill_stretches_of<false>(j); }
  void compute_energy_WM_link(int j) { fill_stretches_of<true>(j); }
  // The same for either kind: WM_link when junction is set.
  void fill_stretches(bool junction, int j) {
    if (junction) {
      fill_stretches_of<true>(j);
    } else {
      fill_stretches_of<false>(j);
    }
  }
  template <bool junction>
  void fill_stretches_of(int j);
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

  // Candidates 1-7 (loop_terms::stretch_candidate) of WM(i, j), or of WM_link(i, j) when
  // junction is set; none for a WM_link stretch that spans the break. With all_splits
  // false the splits k whose sides cannot both be possible (k < i + 4 or k > j - 5,
  // where a side is shorter than the 5 bases of a helix) are left out: they are INF
  // plus a cell, which only counts when nothing below 800000 exists. The fill also
  // leaves out all splits when skip_splits(least of any split) says that none can win.
  template <class Visit, class Skip = bool (*)(int)>
  void visit_stretch(
      bool junction, int i, int j, Visit&& visit, bool all_splits = true,
      Skip skip_splits = [](int) { return false; }) const {
    if (junction) {
      visit_stretch_of<true>(i, j, visit, all_splits, skip_splits);
    } else {
      visit_stretch_of<false>(i, j, visit, all_splits, skip_splits);
    }
  }
  // The same with the kind fixed at compile time, for the fill.
  template <bool junction, class Visit, class Skip = bool (*)(int)>
  void visit_stretch_of(
      int i, int j, Visit&& visit, bool all_splits = true,
      Skip skip_splits = [](int) { return false; }) const {
    using namespace loop_terms;
    const strand_break b{link};
    if (junction && b.encloses(i, j)) return;
    const energy_tables& t = folding_tables;
    const int* c = sequence;
    // Inside the loop that holds the break, helices and free bases cost nothing.
    const int hp = junction ? 0 : t.misc->multi_helix_penalty;
    const int fb = junction ? 0 : t.misc->multi_free_base_penalty;
    // No base stays unpaired beside the break: i when it ends strand 1, j when it
    // starts strand 2 (a junction stretch, on one strand, never has such an end).
    const bool i_free = junction || b.dangles_5(i);
    const bool j_free = junction || b.dangles_3(j);
    // Where a free end base may stay unpaired, it may dangle: the stem terms need not
    // ask the break again.
    const strand_break none = strand_break::none();
    const int* vj = V->column(j);  // vj[x] = V(x, j)
    const int* vj1 = V->column(j - 1);
    const as_stored n;
    visit(vj[i] + hp + stem(t, c, none, i, j, false, false, n), helix, 0);
    if (i_free) visit(vj[i + 1] + stem(t, c, none, i + 1, j, true, false, n) + hp + fb, helix_5, 0);
    if (j_free) visit(vj1[i] + stem(t, c, none, i, j - 1, false, true, n) + hp + fb, helix_3, 0);
    if (i_free && j_free)
      visit(vj1[i + 1] + stem(t, c, none, i + 1, j - 1, true, true, n) + hp + 2 * fb, helix_53, 0);
    const int* row = junction ? WM_link_row(i) : WM_row(i);
    const int* column = junction ? WM_link_column(j) : WM_column(j);
    if (i_free)
      visit((junction ? get_energy_WM_link(i + 1, j) : get_energy_WM(i + 1, j)) + fb, free_first,
            0);
    if (j_free)
      visit((junction ? get_energy_WM_link(i, j - 1) : get_energy_WM(i, j - 1)) + fb, free_last, 0);
    const int least = junction ? WM_link_row_least[i] + WM_link_column_least[j]
                               : WM_row_least[i] + WM_column_least[j];
    if (skip_splits(least)) return;
    const int k_first = all_splits ? i : i + 4;
    const int k_end = all_splits ? j : j - 4;
    // k = link is skipped: the stretch is never split at the break.
    const int k_cut = (link >= k_first && link < k_end) ? link : k_end;
    for (int k = k_first; k < k_cut; ++k) visit(row[k] + column[k + 1], split, k);
    for (int k = (k_cut < k_end ? k_cut + 1 : k_end); k < k_end; ++k)
      visit(row[k] + column[k + 1], split, k);
  }

  // Candidates 1-4 of the regular multi-loop closed by (i, j), for each split k,
  // without the closing terms; none when the junction lies beside the closing pair.
  // Numbered as the helix candidates of a stretch: 2 and 4 leave i + 1 free, 3 and 4
  // leave j - 1 free (loop_terms::frees_first, frees_last).
  template <class Visit>
  void visit_regular(int i, int j, Visit&& visit) const {
    using namespace loop_terms;
    const strand_break b{link};
    if (b.after(i) || b.after(j - 1)) return;
    const energy_tables& t = folding_tables;
    const int* c = sequence;
    const int fb = t.misc->multi_free_base_penalty;
    // The closing pair seen from inside: i + 1 on its 3' side, j - 1 on its 5' side.
    const int dt = dangle_3(t, c, j, i);
    const int db = dangle_5(t, c, j, i);
    const bool left = !b.after(i + 1);
    const bool right = !b.after(j - 2);
    const int* row1 = WM_row(i + 1);
    const int* row2 = WM_row(i + 2);
    const int* column1 = WM_column(j - 1);
    const int* column2 = WM_column(j - 2);
    for (int k = i + 4; k <= j - 5; ++k) {
      if (b.after(k)) continue;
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
    using namespace loop_terms;
    const strand_break b{link};
    if (!b.encloses(i, j)) return;
    const int L = link;
    const energy_tables& t = folding_tables;
    const int* c = sequence;
    const int dt = dangle_3(t, c, j, i);
    const int db = dangle_5(t, c, j, i);
    if (i + 2 < L && L + 1 < j - 2) {
      visit(get_energy_WM_link(i + 1, L) + get_energy_WM_link(L + 1, j - 1), both_strands, 0);
      visit(get_energy_WM_link(i + 2, L) + get_energy_WM_link(L + 1, j - 1) + dt, both_strands_5, 0);
      visit(get_energy_WM_link(i + 1, L) + get_energy_WM_link(L + 1, j - 2) + db, both_strands_3, 0);
      visit(get_energy_WM_link(i + 2, L) + get_energy_WM_link(L + 1, j - 2) + dt + db, both_strands_53, 0);
    }
    // Branches only on strand 2: the strand-1 part is unpaired.
    const int dt2 = b.dangles_3(i + 1) ? dt : 0;
    if (L + 5 <= j - 5) {
      const int* row = WM_link_row(L + 1);
      const int* column1 = WM_link_column(j - 1);
      const int* column2 = WM_link_column(j - 2);
      for (int k = L + 5; k <= j - 5; ++k) visit(row[k] + column1[k + 1] + dt2, strand2_only, k);
      for (int k = L + 5; k <= j - 6; ++k) visit(row[k] + column2[k + 1] + db + dt2, strand2_only_3, k);
    }
    // Branches only on strand 1: the strand-2 part is unpaired.
    const int db1 = b.dangles_5(j - 1) ? db : 0;
    if (i + 5 <= L - 4) {
      const int* row1 = WM_link_row(i + 1);
      const int* row2 = WM_link_row(i + 2);
      const int* column = WM_link_column(L);
      for (int k = i + 5; k <= L - 4; ++k) visit(row1[k] + column[k + 1] + db1, strand1_only, k);
      for (int k = i + 6; k <= L - 4; ++k) visit(row2[k] + column[k + 1] + dt + db1, strand1_only_5, k);
    }
  }
};
