// Multi-loops of two joined strands for the minimum-free-energy fold.
#include "p_multi_loop.h"

#include <algorithm>
#include <limits>

#include "p_alloc.h"

using namespace loop_terms;

namespace {

// The cells as the fill of the column j reads them while it fills that column (as
// Cells reads them otherwise): filling[x] is the stretch (x, j), filled so far for the
// rows after the one being filled (INF where no stretch lies), suffix_least[x] the
// least of them from row x down, previous[x] the stretch (x, j - 1) from the fill's
// copy of that column. The bound of the splits of a stretch (i, j) is that of the
// splits the fill visits (with all_splits, every k from i to j - 1: a cell of row i and
// one of column j below row i, each INF where none is filled; without, k from i + 4 to
// j - 5: a row cell (i, k) with k <= j - 5 and a column cell from row i + 5 down).
template <class Cells, bool all_splits>
struct filling_column : Cells {
  const int* filling;
  const int* suffix_least;
  const int* split_row_least;
  const int* previous;
  int j;
  filling_column(const p_multi_loop& loops, const int* column_j, const int* suffix,
                 const int* row_least_split, int column, const int* column_before)
      : Cells(loops),
        filling(column_j),
        suffix_least(suffix),
        split_row_least(row_least_split),
        previous(column_before),
        j(column) {}
  template <bool junction>
  int split_least(int x, int y) const {
    if (y != j) return Cells::template split_least<junction>(x, y);
    if (all_splits) {
      // The cells of row x up to column j - 4, and those of the three columns before j
      // from their copies (no bound where one is not kept).
      const int* second = this->m.template held_column<junction>(j - 2);
      const int* third = this->m.template held_column<junction>(j - 3);
      if (!second || !third) return std::numeric_limits<int>::min();
      const int row = std::min({split_row_least[x], previous[x], second[x], third[x], INF});
      return row + std::min(suffix_least[x + 1], INF);
    }
    return split_row_least[x] + suffix_least[x + 5];
  }
  template <bool junction>
  const int* column(int x) const {
    return x == j ? filling : Cells::template column<junction>(x);
  }
  template <bool junction>
  int cell(int x, int y) const {
    if (y == j) return filling[x];
    return y == j - 1 ? previous[x] : Cells::template cell<junction>(x, y);
  }
};

// The least of the stretch (i, j) over every candidate, from the least of some of them
// (above kAcceptLimit: the rare stretch with no possible candidate), out of the fill's
// way.
template <bool junction, class Cells>
[[gnu::noinline]] int exact_stretch(const Cells& cells, int i, int j, int least_so_far) {
  multi_loop_candidates::least_energy least;
  least.energy = least_so_far;
  auto cannot_win = [&least](int bound) { return bound >= least.energy; };
  multi_loop_candidates::stretch<junction>(strand_break{cells.m.link}, cells, i, j, least, true,
                                           cannot_win);
  return least.energy;
}

// Fills the stretches (i, j) of rows first down to end + 1 of the column of fill, in
// the fill's copy of the column (by_column, suffix_least) and in the rows. With splits
// false the rows have no split whose sides are both possible.
template <bool junction, bool splits, class Fill, class Exact>
void fill_rows(const Fill& fill, const Exact& exact, int first, int end, int* by_column,
               int* suffix_least) {
  const p_multi_loop& m = fill.m;
  const int j = fill.j;
  const strand_break b{m.link};
  if (first <= end) return;
  // The cell (i, j) in the rows; the row i - 1 starts strand_end - i cells before the
  // row i, where strand_end is the end of the triangle that holds them.
  int* cell = junction ? &m.WM_link[m.link_row_start[first] + j] : &m.WM[m.index[first] - first + j];
  const int strand_end = (junction && j <= m.link) ? m.link + 1 : m.seqlen;
  for (int i = first; i > end; --i, cell -= strand_end - i - 1) {
    multi_loop_candidates::least_energy least;
    // Row i and column j are filled for the columns before j and the rows after i,
    // which are all the cells the splits read.
    auto cannot_win = [&least](int bound) { return !splits || bound >= least.energy; };
    multi_loop_candidates::stretch<junction>(b, fill, i, j, least, false, cannot_win);
    // Nothing possible: the exact least, over every split and with the helices' own
    // impossible sums.
    if (least.energy > loop_terms::kAcceptLimit)
      least.energy = exact_stretch<junction>(exact, i, j, least.energy);
    const int best = least.energy;
    *cell = best;
    by_column[i] = best;
    suffix_least[i] = best < suffix_least[i + 1] ? best : suffix_least[i + 1];
  }
}

// into[x] = min(into[x], from[x]) for x from 0 to count - 1; the two do not overlap.
void take_least(int* __restrict into, const int* __restrict from, int count) {
  for (int x = 0; x < count; ++x) into[x] = from[x] < into[x] ? from[x] : into[x];
}

// The stem sums of the helices (p, x) for p from first to last into the four rows of
// sums (kStemPlain, kStem5, kStem3, kStem53; n entries each), which overlap nothing
// they read: see p_multi_loop::stem_sums.
inline void column_stem_sums(const energy_tables& t, const int* __restrict c,
                             const int* __restrict v, int x, int first,
                             int last, bool previous_exists, bool next_exists,
                             int* __restrict sums, std::size_t n) {
  // Inside a stretch a free end base dangles (see multi_loop_candidates::helix_terms).
  const strand_break none = strand_break::none();
  const as_stored count;
  constexpr int kNoHelix = p_multi_loop::kNoHelix;
  for (int p = first; p <= last; ++p) {
    const int e = v[p];
    if (e >= INF) {
      sums[p] = sums[n + p] = sums[2 * n + p] = sums[3 * n + p] = kNoHelix;
      continue;
    }
    // The stem term of a helix (p, x) with free end bases is its plain term (the
    // terminal AU penalty) plus the dangle of each: they add up.
    const int base = e + stem(t, c, none, p, x, false, false, count);
    const int d5 = previous_exists ? stem_dangles(t, c, none, p, x, true, false, count) : 0;
    const int d3 = next_exists ? stem_dangles(t, c, none, p, x, false, true, count) : 0;
    sums[p] = base;
    sums[n + p] = previous_exists ? base + d5 : kNoHelix;
    sums[2 * n + p] = next_exists ? base + d3 : kNoHelix;
    sums[3 * n + p] = previous_exists && next_exists ? base + d5 + d3 : kNoHelix;
  }
}

// The least helix candidates of the rows 0 to rows - 1 of a column j from its stem
// sums (see p_multi_loop::fill_helices): of WM into of_wm, of WM_link into of_link,
// which overlap nothing the sums read. j_free: base j may stay unpaired.
void helix_minima_j_free(const int* __restrict plain, const int* __restrict with5,
                         const int* __restrict with3, const int* __restrict with53, int rows,
                         int hp, int fb, int* __restrict of_wm, int* __restrict of_link) {
  for (int i = 0; i < rows; ++i) {
    const int e0 = plain[i];
    const int e1 = with5[i + 1];
    const int e2 = with3[i];
    const int e3 = with53[i + 1];
    // e1 and e2 leave one base free, e3 two.
    const int one_free = e1 < e2 ? e1 : e2;
    const int e03 = e0 < e3 ? e0 : e3;
    of_link[i] = e03 < one_free ? e03 : one_free;
    const int e3_free = e3 + fb;
    const int freed = (one_free < e3_free ? one_free : e3_free) + fb;
    of_wm[i] = (e0 < freed ? e0 : freed) + hp;
  }
}
// The same where base j follows the break: no stretch of a regular multi-loop leaves
// it unpaired.
void helix_minima_j_after_break(const int* __restrict plain, const int* __restrict with5,
                                const int* __restrict with3, const int* __restrict with53,
                                int rows, int hp, int fb, int* __restrict of_wm,
                                int* __restrict of_link) {
  for (int i = 0; i < rows; ++i) {
    const int e0 = plain[i];
    const int e1 = with5[i + 1];
    const int e2 = with3[i];
    const int e3 = with53[i + 1];
    const int least01 = e0 < e1 ? e0 : e1;
    const int least23 = e2 < e3 ? e2 : e3;
    of_link[i] = least01 < least23 ? least01 : least23;
    const int e1_free = e1 + fb;
    of_wm[i] = (e0 < e1_free ? e0 : e1_free) + hp;
  }
}

}  // namespace

p_multi_loop::p_multi_loop(int* seq, int link_position, int length, const model_tables& set)
    : tables(set), fill_tables(set.folding), sequence(seq), seqlen(length), link(link_position) {
  const std::size_t n = static_cast<std::size_t>(length);
  const std::size_t cells = p_triangular_size(length);
  // The strands' triangles: 0..link and link+1..length-1 (one of them empty without a
  // junction).
  const int first = (link >= 0 && link < length) ? link + 1 : length;
  const std::size_t link_cells = p_triangular_size(first) + p_triangular_size(length - first);
  // One block: first the arrays that start INF, then the stem sums (kNoHelix), then
  // those written before they are read.
  const std::size_t inf_part = cells + link_cells + 2 * kRingSlots * n +
                               2 * kRingSlots * (n + 2) + 2 * n + 5 * n + (n + 6) + 2 * n;
  const std::size_t stem_part = 8 * n;
  const std::size_t rest = 2 * n + 2 * n + 2 * (n + 2);
  storage = p_allocate_array<int>(inf_part + stem_part + rest, "p_multi_loop");
  int* next = storage.get();
  auto take = [&next](std::size_t count) {
    int* array = next;
    next += count;
    return array;
  };
  WM = take(cells);
  WM_link = take(link_cells);
  ring = take(2 * kRingSlots * n);
  ring_suffix_least = take(2 * kRingSlots * (n + 2));
  link_column = take(n);
  inf_column = take(n);
  WM_column_least = take(n);
  WM_link_row_least = take(n);
  WM_link_column_least = take(n);
  WM_split_row_least = take(n);
  WM_link_split_row_least = take(n);
  link_column_suffix_least = take(n + 6);
  link_first_part = take(n);
  link_before_only = take(n);
  std::fill(storage.get(), next, INF);
  stem_sums = take(stem_part);
  std::fill(stem_sums, next, kNoHelix);
  index = take(n);
  link_row_start = take(n);
  helix_column = take(2 * n);
  regular_column_least = take(2 * (n + 2));
  if (length > 0) index[0] = 0;
  for (int i = 1; i < length; ++i) index[i] = index[i - 1] + length - i + 1;
  int start = 0;  // the cell (i, i)
  for (int i = 0; i < length; ++i) {
    if (i == first) start = static_cast<int>(p_triangular_size(first));
    link_row_start[i] = start - i;
    start += (i < first ? first : length) - i;
  }
  const energy_tables& t = fill_tables;
  const miscinfo& costs = *t.misc;
  int least_dangle = 0;
  for (int a = 0; a < 4; ++a) {
    for (int b = 0; b < 4; ++b) {
      for (int c = 0; c < 4; ++c) {
        const int d = std::min(t.dangle_top[a][b][c], t.dangle_bot[a][b][c]);
        least_dangle = d < least_dangle ? d : least_dangle;
      }
    }
  }
  const int dangle_terms = least_dangle + costs.multi_free_base_penalty;
  regular_closing_least = multi_loop_cost(costs, 1, 0) + std::min(0, costs.terminal_AU_penalty) +
                          std::min({0, dangle_terms, 2 * dangle_terms});
  link_closing_least = costs.intermolecular_initiation + std::min(0, costs.terminal_AU_penalty) +
                       std::min(0, 2 * least_dangle);
}

void p_multi_loop::set_energy_matrix(p_energy_matrix* matrix) { V = matrix; }

void p_multi_loop::fill_stem_sums(int x) {
  const int slot = x & 1;
  stem_sums_of[slot] = x;
  const std::size_t n = static_cast<std::size_t>(seqlen);
  // The helices (p, x) that a stretch of column x or x + 1 may hold: p <= x - 2.
  if (x < 2) return;
  int* const row = &stem_sums[4 * slot * n];
  const bool next_exists = x + 1 < seqlen;
  column_stem_sums(fill_tables, sequence, V->column(x), x, 0, 0, false, next_exists, row, n);
  if (next_exists) {
    column_stem_sums(fill_tables, sequence, V->column(x), x, 1, x - 2, true, true, row, n);
  } else {
    column_stem_sums(fill_tables, sequence, V->column(x), x, 1, x - 2, true, false, row, n);
  }
}

void p_multi_loop::fill_helices(int j) {
  helix_column_of = j;
  if (j >= 1 && stem_sums_of[(j - 1) & 1] != j - 1) fill_stem_sums(j - 1);
  if (stem_sums_of[j & 1] != j) fill_stem_sums(j);
  if (j < 4) return;
  const strand_break b{link};
  const miscinfo& costs = *fill_tables.misc;
  // The helix (i, j), (i + 1, j), (i, j - 1) or (i + 1, j - 1) of the stretch (i, j).
  const int* plain = stem_sums_row(j, kStemPlain);
  const int* with5 = stem_sums_row(j, kStem5);
  // Base j, just after the break, does not dangle on a helix that ends at j - 1.
  const bool j_free = b.dangles_3(j);
  const int* with3 = stem_sums_row(j - 1, j_free ? kStem3 : kStemPlain);
  const int* with53 = stem_sums_row(j - 1, j_free ? kStem53 : kStem5);
  int* of_wm = helix_column;
  int* of_link = of_wm + seqlen;
  // The candidates of multi_loop_candidates::visit_helices: in a regular multi-loop
  // each helix and free base pays its penalty, and base j stays unpaired only when the
  // break does not come before it; inside the loop that holds the break both end bases
  // of a stretch may stay unpaired, free.
  const int hp = costs.multi_helix_penalty;
  const int fb = costs.multi_free_base_penalty;
  if (j_free) {
    // The rows rounded up to a multiple of four, without a remainder loop: the up to
    // three rows past j - 4 are never read (their stem sums lie within the slot).
    helix_minima_j_free(plain, with5, with3, with53, (j - 3 + 3) / 4 * 4, hp, fb, of_wm, of_link);
  } else {
    helix_minima_j_after_break(plain, with5, with3, with53, j - 3, hp, fb, of_wm, of_link);
  }
  // The break follows base link: a stretch from it never leaves it unpaired, and it
  // does not dangle on a helix from link + 1 in the exterior loop.
  if (link >= 0 && link <= j - 4) {
    const int e0 = plain[link];
    const int e2 = j_free ? with3[link] + fb : kNoHelix;
    of_wm[link] = (e0 < e2 ? e0 : e2) + hp;
    of_link[link] = std::min({plain[link], plain[link + 1], with3[link], with3[link + 1]});
  }
}

template <bool junction>
void p_multi_loop::fill_stretches_of(int j) {
  if (helix_column_of != j) fill_helices(j);
  const loop_terms::strand_break b{link};
  // The free last base of a stretch reads the column j - 1 from its copy: the ring
  // holds it when the columns are filled in order; otherwise it is copied from the
  // rows.
  if (j >= 1 && ring_column[junction][(j - 1) & (kRingSlots - 1)] != j - 1) {
    const int held = (j - 1) & (kRingSlots - 1);
    int* copy = &ring[static_cast<std::size_t>(kRingSlots * junction + held) * seqlen];
    int* copy_least =
        &ring_suffix_least[static_cast<std::size_t>(kRingSlots * junction + held) * (seqlen + 2)];
    ring_column[junction][held] = j - 1;
    copy_least[j] = copy_least[j + 1] = INF;
    for (int i = j - 1; i >= 0; --i) {
      copy[i] = cell<junction>(i, j - 1);
      copy_least[i] = std::min(copy[i], copy_least[i + 1]);
    }
  }
  const int slot = j & (kRingSlots - 1);
  int* by_column = &ring[static_cast<std::size_t>(kRingSlots * junction + slot) * seqlen];
  int* suffix_least =
      &ring_suffix_least[static_cast<std::size_t>(kRingSlots * junction + slot) * (seqlen + 2)];
  const int slot_held = ring_column[junction][slot];
  int* column_least = junction ? WM_link_column_least : WM_column_least;
  int* split_row_least = junction ? WM_link_split_row_least : WM_split_row_least;
  // A stretch of WM_link lies on one strand: the rows before i_last stay INF.
  const int i_last = (junction && b.encloses(0, j)) ? link + 1 : 0;
  // The row part of the splits of the rows from i_last gains the cells (i, j - 4): from
  // the copy of column j - 4 that the slot still holds (a copy INF where no stretch
  // lies), or from the rows.
  if (slot_held == j - 4) {
    take_least(&split_row_least[i_last], &by_column[i_last], j - 7 - i_last);
  } else {
    for (int i = j - 8; i >= i_last; --i) {
      const int e = row<junction>(i)[j - 4];
      split_row_least[i] = e < split_row_least[i] ? e : split_row_least[i];
    }
  }
  if (j >= 3) {
    by_column[j - 3] = by_column[j - 2] = by_column[j - 1] = by_column[j] = INF;
    suffix_least[j - 3] = suffix_least[j - 2] = suffix_least[j - 1] = INF;
    suffix_least[j] = suffix_least[j + 1] = INF;
  } else {
    for (int i = 0; i <= j; ++i) by_column[i] = INF;
    for (int i = 0; i <= j + 1; ++i) suffix_least[i] = INF;
  }
  ring_column[junction][slot] = j;
  // In a slot that held a column before the break the rows before i_last are reset; one
  // that held a column after it has them INF already.
  if (!b.encloses(0, slot_held)) {
    for (int i = 0; i < i_last && i < j - 3; ++i) by_column[i] = suffix_least[i] = INF;
  }
  // The ring holds the column j - 1 (copied above where it did not).
  const int* previous = j >= 1 ? held_column<junction>(j - 1) : inf_column;
  const filling_column<fill_cells, false> fill(*this, by_column, suffix_least, split_row_least, j,
                                               previous);
  const filling_column<exact_cells, true> exact(*this, by_column, suffix_least, split_row_least,
                                                j, previous);
  // Column j is read only from its copies while it is filled (filling_column); the
  // least cells of its rows and of the column are gathered after it.
  // The stretches of 9 bases or fewer have no split whose sides are both possible.
  const int i_short_end = std::max(j - 9, i_last - 1);
  fill_rows<junction, false>(fill, exact, j - 4, i_short_end, by_column, suffix_least);
  fill_rows<junction, true>(fill, exact, i_short_end, i_last - 1, by_column, suffix_least);
  if (suffix_least[i_last] < column_least[j]) column_least[j] = suffix_least[i_last];
  if (junction && j == link) {
    for (int i = 0; i <= j; ++i) link_column[i] = by_column[i];
    for (int i = 0; i <= j + 1; ++i) link_column_suffix_least[i] = suffix_least[i];
    // The rows of the first strand are complete.
    for (int i = 0; i <= j; ++i) {
      const int* cells_of_row = WM_link_row(i);
      int least = INF;
      for (int k = i; k <= j; ++k) least = cells_of_row[k] < least ? cells_of_row[k] : least;
      WM_link_row_least[i] = least;
    }
    // The parts of the bound of the loop that holds the break from the first strand:
    // on both strands, (i + 1, L) or (i + 2, L) with the part after the break; before
    // it only, a stretch of row i + 1 or i + 2 up to column L - 4 and one of column L
    // from row i + 6 down.
    const int L = link;
    for (int i = 0; i + 2 < L; ++i)
      link_first_part[i] = std::min(link_column[i + 1], link_column[i + 2]);
    for (int i = 0; i <= L && i + 2 < seqlen; ++i)
      link_before_only[i] = std::min(WM_link_row_least[i + 1], WM_link_row_least[i + 2]) +
                            link_column_suffix_least[i + 6];
  }
}

template void p_multi_loop::fill_stretches_of<false>(int j);
template void p_multi_loop::fill_stretches_of<true>(int j);

int p_multi_loop::compute_energy_regular(int i, int j) {
  return compute_energy_regular_below(i, j, INF);
}

int p_multi_loop::compute_energy_link(int i, int j) { return compute_energy_link_below(i, j, INF); }

void p_multi_loop::prepare_regular_bound(int j) {
  regular_bound_column = j;
  for (int c = 0; c < 2; ++c) {
    const int x = j - 1 - c;
    regular_suffix_least[c] = ring_suffix_least_of<false>(x);
    if (regular_suffix_least[c] == nullptr) {
      // A column the ring does not hold: its least cell, for every row.
      int* fallback = &regular_column_least[static_cast<std::size_t>(c) * (seqlen + 2)];
      const int least = x >= 0 ? WM_column_least[x] : INF;
      for (int k = 0; k < seqlen + 2; ++k) fallback[k] = least;
      regular_suffix_least[c] = fallback;
    }
  }
}

int p_multi_loop::regular_energy_below(int i, int j, int bound) {
  const strand_break b{link};
  if (b.after(i) || b.after(j - 1)) return INF;
  const energy_tables& t = fill_tables;
  const miscinfo& m = *t.misc;
  const int* c = sequence;
  // The closing helix pays one helix penalty and its terminal AU penalty.
  const int closing = multi_loop_cost(m, 1, 0) + terminal_au(m, c[i], c[j]);
  if (bound < INF) {
    // The bound of compute_energy_regular_below with the closing pair's own dangles and
    // their free bases.
    const int dt = dangle_3(t, c, j, i);
    const int db = dangle_5(t, c, j, i);
    const int fb = m.multi_free_base_penalty;
    const int extra = std::min({0, dt + fb, db + fb, dt + db + 2 * fb});
    if (regular_bound(i) - regular_closing_least + extra + closing >= bound) return bound;
  }
  multi_loop_candidates::least_energy least;
  multi_loop_candidates::regular(strand_break{link}, fill_cells(*this), i, j, least);
  return least.energy + closing;
}

void p_multi_loop::prepare_link_bound(int j) {
  link_bound_column = j;
  const int L = link;
  // Branches on both strands: the part after the break is a stretch (L + 1, j - 1) or
  // (L + 1, j - 2).
  link_bound_after =
      L + 1 < j - 2 ? std::min(get_energy_WM_link(L + 1, j - 1), get_energy_WM_link(L + 1, j - 2))
                    : INF;
  // Branches only after the break: a stretch of row L + 1 up to column j - 5 and one of
  // column j - 1 or j - 2 from row L + 6 down.
  link_bound_after_only =
      L + 10 <= j ? WM_link_split_row_least[L + 1] + std::min(column_least_from<true>(j - 1, L + 6),
                                                        column_least_from<true>(j - 2, L + 6))
                  : INF;
}

int p_multi_loop::link_energy_below(int i, int j, int bound, int parts_least) {
  const energy_tables& t = fill_tables;
  const miscinfo& m = *t.misc;
  const int* c = sequence;
  // The loop where the strands meet pays the intermolecular initiation.
  const int closing = m.intermolecular_initiation + terminal_au(m, c[i], c[j]);
  if (bound < INF) {
    // The bound of compute_energy_link_below with the closing pair's own dangles.
    const int dt = dangle_3(t, c, j, i);
    const int db = dangle_5(t, c, j, i);
    const int extra = std::min({0, dt, db, dt + db});
    if (parts_least + extra + closing >= bound) return bound;
  }
  multi_loop_candidates::least_energy least;
  multi_loop_candidates::junction_loop(strand_break{link}, fill_cells(*this), link, i, j, least);
  return least.energy + closing;
}
