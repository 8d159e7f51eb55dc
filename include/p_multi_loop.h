// Multi-loops of two joined strands for the minimum-free-energy fold: the regular
// multi-loop, which pays the linear multi-loop penalties, and the loop with two or
// more branches that contains the junction, which pays the intermolecular
// initiation instead. WM holds stretches inside regular multi-loops, WM_link
// stretches on one strand inside the loop that contains the junction.
//
// The candidates of every cell are enumerated once, by the lists of
// multi_loop_candidates.h that the visit_ templates below call with the break after link:
// the fill keeps their minimum, the backtrack the first candidate that reaches it.
// A visitor is called as visit(energy, candidate, k) with the candidate's number in
// fill order (from 1) and its split point k (0 where there is none).
#pragma once

#include <cstddef>
#include <limits>
#include <memory>

#include "constants.h"
#include "energy_tables.h"
#include "loop_terms.h"
#include "multi_loop_candidates.h"
#include "p_energy_matrix.h"

class p_multi_loop {
 public:
  const model_tables& tables;  // the condition every energy is read from
  const energy_tables fill_tables;  // fill_tables, held by value: one load fewer per read
  const energy_tables& folding() const { return fill_tables; }
  int* sequence;  // not owned
  int seqlen;
  int link;
  p_energy_matrix* V = nullptr;  // not owned
  // Every array below lies in this one block, allocated and set at construction.
  std::unique_ptr<int[]> storage;
  int* index = nullptr;
  int* WM = nullptr;
  // WM_link holds only the stretches on one strand: those of strand 1, then those of
  // strand 2, each strand a triangle of its own; the cell (i, k) lies at
  // link_row_start[i] + k. A stretch over the junction is INF.
  int* WM_link = nullptr;
  int* link_row_start = nullptr;
  // Columns j to j-3 of WM and of WM_link while the fill is at column j, in slot
  // x % kRingSlots of column x (ring_column names the column a slot holds), and column
  // link of WM_link, which the loop that holds the junction reads to the end: the
  // splits and the multi-loops read a row and a column each, both in order. Every
  // other column is read from the rows, which only the backtrack does.
  static constexpr int kRingSlots = 4;
  int* ring = nullptr;  // 2 kinds x kRingSlots slots x seqlen
  int ring_column[2][kRingSlots] = {{-1, -1, -1, -1}, {-1, -1, -1, -1}};
  // Beside each column of the ring, the least of its cells (x, j) from row x down, at
  // x of the slot's seqlen + 2 entries (INF past the last stretch of the column), for
  // the bounds of the splits that join a stretch of the column to a shorter one.
  int* ring_suffix_least = nullptr;  // 2 kinds x kRingSlots slots x (seqlen + 2)
  int* link_column = nullptr;
  int* inf_column = nullptr;  // a column never filled: INF throughout
  // The least helix candidate of the stretches (i, j), i <= j - 4, of the column j being
  // filled (the entries past j - 4 are left unspecified), of
  // WM at helix_column[i] and of WM_link at helix_column[seqlen + i]: both kinds read
  // the same stem sums, worked out once. Only the helices whose pair was given an
  // energy (V below INF) count, each absent one is kNoHelix: where none is present the
  // value lies above kAcceptLimit but is not the exact impossible sum, which the fill
  // works out from the cells when the stretch has no possible candidate at all.
  // The WM_link value, the least of the four sums without penalties, is also the least
  // helix candidate of the exterior loop (kNoHelix when none of the four helices is
  // present): the same where no free end base lies beside the break, and for i = link
  // and in the column link + 1, where the WM_link stretches do not reach, the exterior
  // loop's own, without the dangle across the break.
  int* helix_column = nullptr;
  static constexpr int kNoHelix = 2 * INF;  // above every sum with a pair below INF
  int helix_column_of = -1;  // the column j they belong to
  const int* exterior_helix_column() const { return &helix_column[seqlen]; }
  // The sums V(p, x) + stem term of the helix (p, x) of column x, in slot x % 2, for
  // the four ways a helix candidate leaves its end bases free (kStemPlain: neither,
  // kStem5: p - 1 dangles, kStem3: x + 1 dangles, kStem53: both); kNoHelix where V is
  // not below INF or the free base does not exist. stem_sums_of[slot] names the column.
  enum stem_kind { kStemPlain = 0, kStem5 = 1, kStem3 = 2, kStem53 = 3 };
  int* stem_sums = nullptr;  // 2 slots x 4 kinds x seqlen
  int stem_sums_of[2] = {-1, -1};
  const int* stem_sums_row(int x, stem_kind kind) const {
    return &stem_sums[static_cast<std::size_t>(4 * (x & 1) + kind) * seqlen];
  }
  // Works out the stem sums of column x (its V column complete).
  void fill_stem_sums(int x);
  // No cell filled so far in column j of WM is below WM_column_least[j]; the same for
  // WM_link. No cell of a row i <= link of WM_link is below WM_link_row_least[i], set
  // once the column link is filled (INF for the other rows). The fill uses them to
  // skip the multi-loops that cannot beat the best candidate of a pair.
  int* WM_column_least = nullptr;
  int* WM_link_row_least = nullptr;
  int* WM_link_column_least = nullptr;
  // No cell (i, k) of WM (of WM_link) is below WM_split_row_least[i]
  // (WM_link_split_row_least[i]) for k up to the column filled last minus 4: the row
  // part of the splits, which leave a stretch of 5 bases or more on the other side.
  int* WM_split_row_least = nullptr;
  int* WM_link_split_row_least = nullptr;
  // No regular multi-loop pays less for its closing pair, its dangles and their free
  // bases than regular_closing_least (from the tables, set at construction).
  int regular_closing_least = 0;
  // While the V fill is at column regular_bound_column = j: regular_suffix_least[c][x]
  // is the least cell from row x down of the column j - 1 - c of WM (x up to j + 1),
  // the column part of the splits of a regular multi-loop closed by (x - 5, j); from the
  // ring, or from regular_column_least (the column's least throughout) for a column it
  // does not hold. Set by prepare_regular_bound(j).
  const int* regular_suffix_least[2] = {nullptr, nullptr};
  int* regular_column_least = nullptr;  // 2 x (seqlen + 2)
  int regular_bound_column = -1;
  // No regular multi-loop closed by (i, j), j = regular_bound_column, is below
  // regular_bound(i) (i up to j - 4). Its splits k run from i + 4 to j - 5: a row cell
  // up to column j - 5 from row i + 1 or i + 2, a column cell from row i + 5 down of
  // column j - 1 or j - 2.
  int regular_bound(int i) const {
    const int r1 = WM_split_row_least[i + 1];
    const int r2 = WM_split_row_least[i + 2];
    const int c1 = regular_suffix_least[0][i + 5];
    const int c2 = regular_suffix_least[1][i + 5];
    return (r1 < r2 ? r1 : r2) + (c1 < c2 ? c1 : c2) + regular_closing_least;
  }
  [[gnu::noinline]] void prepare_regular_bound(int j);
  // The same for the loop that holds the break.
  int link_closing_least = 0;
  // The least cells of the column link of WM_link from each row down (INF past its last
  // stretch; seqlen + 6 entries), kept once that column is filled.
  int* link_column_suffix_least = nullptr;
  // While the V fill is at column link_bound_column = j: the least of the stretches
  // (link + 1, j - 1) and (link + 1, j - 2), and a bound of the candidates with branches
  // only after the break. Set by prepare_link_bound(j).
  int link_bound_column = -1;
  int link_bound_after = INF;
  int link_bound_after_only = INF;
  void prepare_link_bound(int j);
  // The parts of the bound of the loop closed by (i, j) that hold for every j, from the
  // cells of the first strand (set once the column link is filled, INF before): the
  // least stretch (i + 1, link) or (i + 2, link) when i + 2 < link (INF otherwise), and
  // the least candidate with branches only before the break without the closing terms.
  int* link_first_part = nullptr;
  int* link_before_only = nullptr;
  // No candidate of the loop closed by (i, j), j = link_bound_column, has stretches
  // below this (without the closing pair's terms).
  int link_parts_least(int i) const {
    const int both = link_first_part[i] + link_bound_after;
    const int parts = both < link_bound_after_only ? both : link_bound_after_only;
    return parts < link_before_only[i] ? parts : link_before_only[i];
  }
  // The least of the column x of the ring from row `from` down; column_least of x when
  // the ring does not hold it (a bound all the same).
  template <bool junction>
  int column_least_from(int x, int from) const {
    const int* suffix = ring_suffix_least_of<junction>(x);
    return suffix ? suffix[from] : (junction ? WM_link_column_least : WM_column_least)[x];
  }
  // Those least cells of the column x from every row; nullptr when the ring does not
  // hold x.
  template <bool junction>
  const int* ring_suffix_least_of(int x) const {
    const int slot = x & (kRingSlots - 1);
    if (x < 0 || ring_column[junction][slot] != x) return nullptr;
    return &ring_suffix_least[static_cast<std::size_t>(kRingSlots * junction + slot) *
                              (seqlen + 2)];
  }

  p_multi_loop(int* seq, int link, int length, const model_tables& tables = process_tables());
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
  // Asked for every pair i <= j - 4 of the column; the bounds of the column are worked
  // out once, for every row.
  int compute_energy_regular_below(int i, int j, int bound) {
    if (bound < INF) {
      if (regular_bound_column != j) prepare_regular_bound(j);
      if (regular_bound(i) >= bound) return bound;
    }
    return regular_energy_below(i, j, bound);
  }
  // The rest of compute_energy_regular_below once its first bound has passed.
  [[gnu::noinline]] int regular_energy_below(int i, int j, int bound);
  int compute_energy_link_below(int i, int j, int bound) {
    if (!loop_terms::strand_break{link}.encloses(i, j)) return INF;
    if (bound >= INF) return link_energy_below(i, j, bound, INF);
    if (link_bound_column != j) prepare_link_bound(j);
    const int parts_least = link_parts_least(i);
    if (parts_least + link_closing_least >= bound) return bound;
    return link_energy_below(i, j, bound, parts_least);
  }
  // The rest of compute_energy_link_below once its first bound has passed; parts_least
  // is the bound of the candidates' stretches it worked out (INF without a bound).
  [[gnu::noinline]] int link_energy_below(int i, int j, int bound, int parts_least);

  int get_energy_WM(int i, int j) const { return WM[index[i] + j - i]; }
  int get_energy_WM_link(int i, int j) const {
    return loop_terms::strand_break{link}.encloses(i, j) ? INF : WM_link[link_row_start[i] + j];
  }

  // row(i)[k] is the cell (i, k), column(j)[k] the cell (k, j).
  const int* WM_row(int i) const { return &WM[index[i] - i]; }
  const int* WM_link_row(int i) const { return &WM_link[link_row_start[i]]; }
  // A column read from the rows: the cell (k, j) of WM, or of WM_link (on j's strand).
  struct column_view {
    const p_multi_loop& m;
    bool junction;
    int j;
    int operator[](int k) const {
      return junction ? m.WM_link[m.link_row_start[k] + j] : m.WM[m.index[k] + j - k];
    }
  };
  // The copy of the column j that the fill keeps, nullptr where it keeps none (the
  // column link of WM_link it keeps to the end).
  template <bool junction>
  const int* held_column(int j) const {
    if (junction && j == link) return link_column;
    const int slot = j & (kRingSlots - 1);
    if (j < 0 || ring_column[junction][slot] != j) return nullptr;
    return &ring[static_cast<std::size_t>(kRingSlots * junction + slot) * seqlen];
  }
  // The same column from the fill's copies; valid for the columns it keeps.
  template <bool junction>
  const int* fill_column(int j) const {
    if (junction && j == link) return link_column;
    const int slot = j & (kRingSlots - 1);
    if (ring_column[junction][slot] != j) return inf_column;
    return &ring[static_cast<std::size_t>(kRingSlots * junction + slot) * seqlen];
  }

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
  // The same with the kind fixed at compile time.
  template <bool junction, class Visit, class Skip = bool (*)(int)>
  void visit_stretch_of(
      int i, int j, Visit&& visit, bool all_splits = true,
      Skip skip_splits = [](int) { return false; }) const {
    multi_loop_candidates::stretch<junction>(loop_terms::strand_break{link}, *this, i, j, visit,
                                             all_splits, skip_splits);
  }

  // Candidates 1-4 of the regular multi-loop closed by (i, j), for each split k,
  // without the closing terms; none when the junction lies beside the closing pair.
  // Numbered as the helix candidates of a stretch: 2 and 4 leave i + 1 free, 3 and 4
  // leave j - 1 free (loop_terms::frees_first, frees_last).
  template <class Visit>
  void visit_regular(int i, int j, Visit&& visit) const {
    multi_loop_candidates::regular(loop_terms::strand_break{link}, *this, i, j, visit);
  }

  // Candidates 1-8 of the loop closed by (i, j) that contains the junction,
  // without the closing terms; none when the junction is not inside (i, j).
  template <class Visit>
  void visit_link(int i, int j, Visit&& visit) const {
    if (!loop_terms::strand_break{link}.encloses(i, j)) return;
    multi_loop_candidates::junction_loop(loop_terms::strand_break{link}, *this, link, i, j, visit);
  }

  // The cells as the candidate lists read them: WM, or WM_link when junction is set.
  const int* v_column(int j) const { return V->column(j); }
  template <bool junction>
  const int* row(int i) const {
    return junction ? WM_link_row(i) : WM_row(i);
  }
  template <bool junction>
  column_view column(int j) const {
    return {*this, junction, j};
  }
  template <bool junction>
  int cell(int i, int j) const {
    return junction ? get_energy_WM_link(i, j) : get_energy_WM(i, j);
  }
  // The rows are not followed: no bound, for callers that never skip a split.
  template <bool junction>
  int split_least(int, int) const {
    return std::numeric_limits<int>::min();
  }

  // The cells as the fill reads them: the same, but the columns from its copies. The
  // helix candidates are worked out from V and the stem terms, exactly.
  struct exact_cells {
    const p_multi_loop& m;
    const int* sequence;
    explicit exact_cells(const p_multi_loop& loops) : m(loops), sequence(loops.sequence) {}
    const energy_tables& folding() const { return m.fill_tables; }
    const int* v_column(int j) const { return m.V->column(j); }
    template <bool junction>
    const int* row(int i) const {
      return m.row<junction>(i);
    }
    template <bool junction>
    const int* column(int j) const {
      return m.fill_column<junction>(j);
    }
    template <bool junction>
    int cell(int i, int j) const {
      return m.cell<junction>(i, j);
    }
    template <bool junction>
    int split_least(int i, int j) const {
      return m.split_least<junction>(i, j);
    }
  };
  // The same with the least helix candidate of the column being filled (fill_helices(j)
  // has run) read from helix_column: exact when it is below kAcceptLimit, above it
  // otherwise; a stretch with no possible candidate at all is worked out again with
  // exact_cells.
  struct fill_cells : exact_cells {
    using exact_cells::exact_cells;
    template <bool junction>
    int helix_least(int i, int) const {
      return m.helix_column[junction ? m.seqlen + i : i];
    }
  };
  // The same cells without the helices of the column: what fill_helices reads.
  struct fill_cells_of_v {
    const p_multi_loop& m;
    const int* sequence;
    const energy_tables& folding() const { return m.fill_tables; }
    const int* v_column(int j) const { return m.V->column(j); }
  };
  // Works out helix_column for the column j, once for both kinds.
  void fill_helices(int j);
};
