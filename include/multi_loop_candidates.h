// The candidate lists of the multi-loops of the minimum-free-energy fold, each written
// once for every strand count: a stretch of a regular multi-loop (WM) or of the loop
// that holds a strand end (WM_link), the regular multi-loop closed by a pair, and the
// loop closed by a pair that holds one strand end and two or more branches. The fill
// keeps their minimum, the backtrack the first candidate that reaches it.
//
// Break is loop_terms::strand_break (two strands), a junction_set (several strands) or
// strand_break::none() (one strand). Cells is the multi-loop object that owns WM and
// WM_link; it offers
//   sequence                     the nucleotide codes,
//   v_column(j)[x]               V(x, j),
//   row<junction>(i)[k]          the stretch cell (i, k) of WM, or of WM_link when junction,
//   column<junction>(j)[k]       the stretch cell (k, j),
//   cell<junction>(i, j)         the stretch cell (i, j),
//   split_least<junction>(i, j)  a lower bound of every split of the stretch (i, j) that
//                                the caller's stretch visits (with all_splits or without).
// A visitor is called as visit(energy, candidate, k) with the candidate's number in fill
// order (from 1) and its split point k (0 where there is none). Internal to the library.
#pragma once

#include <type_traits>
#include <utility>

#include "energy_tables.h"
#include "loop_terms.h"

namespace multi_loop_candidates {

// The visitor of a fill that keeps only the least energy (INF when no candidate is
// below it). The lists visit it in an order of their own, without branches, which
// reaches the same least; a visitor that wants the first candidate in fill order (the
// backtrack) is visited in that order.
struct least_energy {
  int energy = INF;
  void operator()(int e, int, int) { energy = e < energy ? e : energy; }
};
// The visitor of a backtrack: the first candidate strictly below all before it (and
// below INF), its number and its split point.
struct first_minimum {
  int energy = INF;
  int candidate = 0;
  int k = 0;
  void operator()(int e, int c, int split) {
    if (e < energy) {
      energy = e;
      candidate = c;
      k = split;
    }
  }
};
template <class Visit>
constexpr bool keeps_least = std::is_same_v<std::decay_t<Visit>, least_energy>;

// Whether the cells offer helix_least<junction>(i, j): the least of the helix candidates
// 1-4 of the stretch i..j (as helices visits them) in the column being filled, worked
// out once for the column and shared by the stretches that read it.
template <class Cells, class = void>
constexpr bool offers_helix_least = false;
template <class Cells>
constexpr bool offers_helix_least<
    Cells, std::void_t<decltype(std::declval<const Cells&>().template helix_least<false>(0, 0))>> =
    true;

// The V term plus the stem term of the helix candidates 1-4 (loop_terms::stretch_candidate)
// of the stretch i..j, before the multi-loop penalties: a helix over the stretch, with
// its first, last or both end bases unpaired and dangling on it, none across the break
// b. Inside a stretch a free end base may stay unpaired only where it may dangle, so
// the stretches pass no break (strand_break::none()); the exterior loop passes its own.
struct helix_sums {
  int e[4];
};
template <class Cells, class Break>
inline helix_sums helix_terms(const Cells& m, const Break& b, int i, int j) {
  using namespace loop_terms;
  const energy_tables& t = m.folding();
  const int* c = m.sequence;
  const auto vj = m.v_column(j);
  const auto vj1 = m.v_column(j - 1);
  const as_stored n;
  return {{vj[i] + stem(t, c, b, i, j, false, false, n),
           vj[i + 1] + stem(t, c, b, i + 1, j, true, false, n),
           vj1[i] + stem(t, c, b, i, j - 1, false, true, n),
           vj1[i + 1] + stem(t, c, b, i + 1, j - 1, true, true, n)}};
}
template <class Cells>
inline helix_sums helix_terms(const Cells& m, int i, int j) {
  return helix_terms(m, loop_terms::strand_break::none(), i, j);
}

// Visits those candidates of WM, or of WM_link when junction is set, with their
// penalties. The caller has left out a WM_link stretch over the break of two strands.
template <bool junction, class Break, class Visit>
inline void visit_helices(const energy_tables& t, const Break& b, int i, int j, const helix_sums& s,
                          Visit&& visit) {
  using namespace loop_terms;
  // With two strands a stretch of the loop that holds the break lies on one strand.
  constexpr bool one_strand = junction && Break::kJunctionStretchOnOneStrand;
  // Inside the loop that holds a strand end, helices and free bases cost nothing.
  const int hp = junction ? 0 : t.misc->multi_helix_penalty;
  const int fb = junction ? 0 : t.misc->multi_free_base_penalty;
  // No strand end lies in the unpaired part of a stretch: base i stays unpaired only
  // when no end follows it, base j only when none comes before it.
  const bool i_free = one_strand || b.dangles_5(i);
  const bool j_free = one_strand || b.dangles_3(j);
  visit(s.e[0] + hp, helix, 0);
  if (i_free) visit(s.e[1] + hp + fb, helix_5, 0);
  if (j_free) visit(s.e[2] + hp + fb, helix_3, 0);
  if (i_free && j_free) visit(s.e[3] + hp + 2 * fb, helix_53, 0);
}

template <bool junction, class Break, class Cells, class Visit>
inline void helices(const Break& b, const Cells& m, int i, int j, Visit&& visit) {
  visit_helices<junction>(m.folding(), b, i, j, helix_terms(m, i, j), visit);
}

// Candidates 1-7 (loop_terms::stretch_candidate) of the stretch i..j: of WM, or of
// WM_link when junction is set; none for a WM_link stretch over the break of two
// strands (Break::kJunctionStretchOnOneStrand). With all_splits false the splits k
// whose sides cannot both be possible (k < i + 4 or k > j - 5, where a side is shorter
// than the 5 bases of a helix) are left out: they are INF plus a cell, which only
// counts when nothing below 800000 exists. All splits are left out when
// skip_splits(split_least) says that none can win. A fill that keeps the least takes
// the helix candidates from the cells when they offer them for the column.
template <bool junction, class Break, class Cells, class Visit, class Skip>
inline void stretch(const Break& b, const Cells& m, int i, int j, Visit&& visit, bool all_splits,
                    Skip&& skip_splits) {
  using namespace loop_terms;
  // With two strands a stretch of the loop that holds the break lies on one strand.
  constexpr bool one_strand = junction && Break::kJunctionStretchOnOneStrand;
  if (one_strand && b.encloses(i, j)) return;
  const energy_tables& t = m.folding();
  const int fb = junction ? 0 : t.misc->multi_free_base_penalty;
  // No strand end lies in the unpaired part of a stretch (see helices), and a stretch
  // is never split at an end (on one strand there is nothing to ask).
  const bool i_free = one_strand || b.dangles_5(i);
  const bool j_free = one_strand || b.dangles_3(j);
  if constexpr (keeps_least<Visit> && offers_helix_least<Cells>) {
    visit(m.template helix_least<junction>(i, j), helix, 0);
  } else {
    helices<junction>(b, m, i, j, visit);
  }
  if (i_free) visit(m.template cell<junction>(i + 1, j) + fb, free_first, 0);
  if (j_free) visit(m.template cell<junction>(i, j - 1) + fb, free_last, 0);
  if (skip_splits(m.template split_least<junction>(i, j))) return;
  const auto row = m.template row<junction>(i);
  const auto column = m.template column<junction>(j);
  const int k_first = all_splits ? i : i + 4;
  const int k_end = all_splits ? j : j - 4;
  if constexpr (keeps_least<Visit>) {
    int best = visit.energy;
    auto offer = [&](int k) {
      const int e = row[k] + column[k + 1];
      best = e < best ? e : best;
    };
    if constexpr (one_strand) {
      // The break lies outside a stretch on one strand: no split meets it.
      for (int k = k_first; k < k_end; ++k) offer(k);
    } else {
      b.for_each_unbroken(k_first, k_end, offer);
    }
    visit.energy = best;
  } else {
    b.for_each_unbroken(k_first, k_end, [&](int k) { visit(row[k] + column[k + 1], split, k); });
  }
}

// Candidates 1-4 of the regular multi-loop closed by (i, j), for each split k, without
// the closing terms; none when a strand end lies beside the closing pair.
template <class Break, class Cells, class Visit>
inline void regular(const Break& b, const Cells& m, int i, int j, Visit&& visit) {
  using namespace loop_terms;
  if (b.after(i) || b.after(j - 1)) return;
  const energy_tables& t = m.folding();
  const int* c = m.sequence;
  const int fb = t.misc->multi_free_base_penalty;
  // The closing pair seen from inside: i + 1 on its 3' side, j - 1 on its 5' side.
  const int dt = dangle_3(t, c, j, i);
  const int db = dangle_5(t, c, j, i);
  const bool left = !b.after(i + 1);
  const bool right = !b.after(j - 2);
  const auto row1 = m.template row<false>(i + 1);
  const auto row2 = m.template row<false>(i + 2);
  const auto column1 = m.template column<false>(j - 1);
  const auto column2 = m.template column<false>(j - 2);
  if constexpr (keeps_least<Visit>) {
    // min(row1, row2 + its terms) + min(column1, column2 + its terms) is the least of the
    // four candidates of k; a side that may not leave its base free offers row1 (column1)
    // twice.
    const auto other_row = left ? row2 : row1;
    const auto other_column = right ? column2 : column1;
    const int row_terms = left ? dt + fb : 0;
    const int column_terms = right ? db + fb : 0;
    int best = visit.energy;
    b.for_each_unbroken(i + 4, j - 4, [&](int k) {
      const int r1 = row1[k];
      const int r2 = other_row[k] + row_terms;
      const int c1 = column1[k + 1];
      const int c2 = other_column[k + 1] + column_terms;
      const int e = (r1 < r2 ? r1 : r2) + (c1 < c2 ? c1 : c2);
      best = e < best ? e : best;
    });
    visit.energy = best;
    return;
  }
  for (int k = i + 4; k <= j - 5; ++k) {
    if (b.after(k)) continue;
    visit(row1[k] + column1[k + 1], 1, k);
    if (left) visit(row2[k] + column1[k + 1] + dt + fb, 2, k);
    if (right) visit(row1[k] + column2[k + 1] + db + fb, 3, k);
    if (left && right) visit(row2[k] + column2[k + 1] + dt + db + 2 * fb, 4, k);
  }
}

// Candidates 1-8 of the loop closed by (i, j) whose one strand end is L (i <= L < j),
// without the closing terms: the part i+1..L before the end and the part L+1..j-1 after
// it. No other strand end may lie in the unpaired part of the loop (the break type
// answers clear_of_others); the stretches keep ends out of their own unpaired parts.
template <class Break, class Cells, class Visit>
inline void junction_loop(const Break& b, const Cells& m, int L, int i, int j, Visit&& visit) {
  using namespace loop_terms;
  const energy_tables& t = m.folding();
  const int* c = m.sequence;
  const int dt = dangle_3(t, c, j, i);
  const int db = dangle_5(t, c, j, i);
  auto cell = [&m](int x, int y) { return m.template cell<true>(x, y); };
  // No other end follows any of the positions first..end-1.
  auto clear = [&b, L](int first, int end) { return b.clear_of_others(first, end, L); };
  // Branches on both sides of the end; i + 1 and j - 1 may stay unpaired.
  if (i + 2 < L && L + 1 < j - 2 && clear(i, i + 1) && clear(j - 1, j)) {
    const bool first_free = clear(i + 1, i + 2);
    const bool last_free = clear(j - 2, j - 1);
    visit(cell(i + 1, L) + cell(L + 1, j - 1), both_strands, 0);
    if (first_free) visit(cell(i + 2, L) + cell(L + 1, j - 1) + dt, both_strands_5, 0);
    if (last_free) visit(cell(i + 1, L) + cell(L + 1, j - 2) + db, both_strands_3, 0);
    if (first_free && last_free) visit(cell(i + 2, L) + cell(L + 1, j - 2) + dt + db, both_strands_53, 0);
  }
  // Branches only after the end: the part before it is unpaired.
  const int dt2 = (L != i) ? dt : 0;
  if (L + 5 <= j - 5 && clear(i, L) && clear(j - 1, j)) {
    const auto row = m.template row<true>(L + 1);
    const auto column1 = m.template column<true>(j - 1);
    const auto column2 = m.template column<true>(j - 2);
    if constexpr (keeps_least<Visit>) {
      // The two candidates of k as one: the least of the two columns.
      const bool last_free = clear(j - 2, j - 1);
      int best = visit.energy;
      for (int k = L + 5; k <= j - 6; ++k) {
        if (!clear(k, k + 1)) continue;
        const int c1 = column1[k + 1];
        const int c2 = last_free ? column2[k + 1] + db : c1;
        const int e = row[k] + (c1 < c2 ? c1 : c2) + dt2;
        best = e < best ? e : best;
      }
      if (L + 5 <= j - 5 && clear(j - 5, j - 4)) {
        const int e = row[j - 5] + column1[j - 4] + dt2;
        best = e < best ? e : best;
      }
      visit.energy = best;
    } else {
      for (int k = L + 5; k <= j - 5; ++k)
        if (clear(k, k + 1)) visit(row[k] + column1[k + 1] + dt2, strand2_only, k);
      if (clear(j - 2, j - 1)) {
        for (int k = L + 5; k <= j - 6; ++k)
          if (clear(k, k + 1)) visit(row[k] + column2[k + 1] + db + dt2, strand2_only_3, k);
      }
    }
  }
  // Branches only before the end: the part after it is unpaired.
  const int db1 = (L != j - 1) ? db : 0;
  if (i + 5 <= L - 4 && clear(L + 1, j) && clear(i, i + 1)) {
    const auto row1 = m.template row<true>(i + 1);
    const auto row2 = m.template row<true>(i + 2);
    const auto column = m.template column<true>(L);
    if constexpr (keeps_least<Visit>) {
      // The two candidates of k as one: the least of the two rows.
      const bool first_free = clear(i + 1, i + 2);
      int best = visit.energy;
      if (clear(i + 5, i + 6)) {
        const int e = row1[i + 5] + column[i + 6] + db1;
        best = e < best ? e : best;
      }
      for (int k = i + 6; k <= L - 4; ++k) {
        if (!clear(k, k + 1)) continue;
        const int r1 = row1[k];
        const int r2 = first_free ? row2[k] + dt : r1;
        const int e = (r1 < r2 ? r1 : r2) + column[k + 1] + db1;
        best = e < best ? e : best;
      }
      visit.energy = best;
    } else {
      for (int k = i + 5; k <= L - 4; ++k)
        if (clear(k, k + 1)) visit(row1[k] + column[k + 1] + db1, strand1_only, k);
      if (clear(i + 1, i + 2)) {
        for (int k = i + 6; k <= L - 4; ++k)
          if (clear(k, k + 1)) visit(row2[k] + column[k + 1] + dt + db1, strand1_only_5, k);
      }
    }
  }
}

}  // namespace multi_loop_candidates
