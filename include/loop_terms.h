// The terms that the loops of the nearest-neighbour model share: pairing, the terminal
// AU rule, the strand break, the dangles of a helix end and the stem term of a helix
// inside a multi-loop or the exterior loop, the dangling energy of a free stretch and
// the linear multi-loop cost. The fill, the backtracks and the energy of a given
// structure all build on these, so each rule is written once. Internal to the library:
// the class headers use it in their inline visitors, and it is no interface of its own.
#pragma once

#include "constants.h"
#include "energy_tables.h"
#include "structs.h"

namespace loop_terms {

// ---- kinds ----

// The loop that a pair closes, as its letter is stored in the pair matrix and in the
// per-base records.
enum class loop_kind : char {
  hairpin = 'H',
  stack = 'S',
  internal = 'I',
  multi = 'M',
  junction = 'O',  // the loop that holds the strand break, with two or more branches
  none = 'N',
};
constexpr char letter(loop_kind k) { return static_cast<char>(k); }

// The simplified choice of a pair, hairpins and stacks only: the lower of the two, the
// hairpin on a tie, its energy in best; none when neither lies below INF.
inline loop_kind hairpin_or_stack(int hairpin, int stacked, int& best) {
  best = INF;
  loop_kind kind = loop_kind::none;
  if (hairpin < best) {
    best = hairpin;
    kind = loop_kind::hairpin;
  }
  if (stacked < best) {
    best = stacked;
    kind = loop_kind::stack;
  }
  return kind;
}

// The regions of a backtrack, as their letters are stored in a seq_interval.
enum class region : char {
  pair = 'V',              // (i, j) pair; decompose the loop they close
  exterior = 'W',          // the exterior prefix 0..j
  multi_stretch = 'B',     // a stretch of a regular multi-loop (WM)
  junction_stretch = 'C',  // a stretch of the loop that holds the break, on one strand
};
constexpr char letter(region r) { return static_cast<char>(r); }

// The candidates of a stretch of a multi-loop or of the exterior loop, in fill order:
// a helix over the stretch, with its first, last or both end bases unpaired and
// dangling on it; the first or the last base unpaired before the rest of the stretch;
// the stretch split in two.
enum stretch_candidate : int {
  helix = 1,
  helix_5 = 2,
  helix_3 = 3,
  helix_53 = 4,
  free_first = 5,
  free_last = 6,
  split = 7,
};
// Which end bases a helix candidate leaves unpaired.
constexpr int frees_first(int candidate) {
  return (candidate == helix_5 || candidate == helix_53) ? 1 : 0;
}
constexpr int frees_last(int candidate) {
  return (candidate == helix_3 || candidate == helix_53) ? 1 : 0;
}
constexpr bool is_helix(int candidate) { return candidate >= helix && candidate <= helix_53; }

// The candidates of the loop that holds the break, in fill order: branches on both
// strands (a stretch each side of the break; the closing pair's free neighbours as for
// a helix candidate), branches only on strand 2 with j - 1 paired or free, or only on
// strand 1 with i + 1 paired or free.
enum junction_candidate : int {
  both_strands = 1,
  both_strands_5 = 2,
  both_strands_3 = 3,
  both_strands_53 = 4,
  strand2_only = 5,
  strand2_only_3 = 6,
  strand1_only = 7,
  strand1_only_5 = 8,
};

// Sums of 800000 or more contain an impossible (INF) term and are never accepted.
constexpr int kAcceptLimit = 799999;

// ---- pairing and the terminal AU rule ----

// Whether two nucleotide codes pair: A-U, C-G, G-C, G-U, U-A, U-G.
inline constexpr bool kPairs[4][4] = {{false, false, false, true},
                                      {false, false, true, false},
                                      {false, true, false, true},
                                      {true, false, true, false}};
inline bool pairs(int code1, int code2) { return kPairs[code1][code2]; }

// Terminal AU penalty of a pair of codes: every pair but C-G and G-C pays it.
inline int terminal_au(const miscinfo& m, int code1, int code2) {
  // Of the codes 0-3, only C-G (1, 2) and G-C (2, 1) have the product 2. The penalty is
  // read first so that the choice is a select, not a branch on the bases.
  const int penalty = m.terminal_AU_penalty;
  return code1 * code2 == 2 ? 0 : penalty;
}

// a when take holds, b otherwise, by masks: never a branch, whatever the compiler would
// make of a select. For the choices on the bases or on the cells, which a branch would
// guess as often wrong as right.
inline int pick(bool take, int a, int b) {
  const int mask = -static_cast<int>(take);  // all bits set, or none
  return b ^ ((a ^ b) & mask);
}

// The loop kinds of a pair's candidates, in the rank order in which the fills offer them.
inline constexpr loop_kind kRankedKinds[5] = {loop_kind::hairpin, loop_kind::stack,
                                              loop_kind::internal, loop_kind::multi,
                                              loop_kind::junction};

// The choice of a pair's loop among candidates offered in rank order (kRankedKinds). The
// fill keeps the first strictly below all before it and not above kAcceptLimit (a sum with
// an INF term), so that ties go to the lower rank; without a branch, since which candidate
// wins is as hard to guess as the bases. The suboptimal fill (offer_any) keeps the strictly
// least, however close to INF, so that its backtrack finds every cell as the fill left it.
struct ranked_choice {
  int best = INF;
  int rank = -1;
  void offer(int k, int e);
  void offer_any(int k, int e) {
    if (e < best) {
      best = e;
      rank = k;
    }
  }
  bool chosen() const { return rank >= 0; }
  char type() const { return rank >= 0 ? letter(kRankedKinds[rank]) : letter(loop_kind::none); }
};

// Only favourable dangles count; an impossible (INF) entry is positive as well.
inline int clip(int v) { return v > 0 ? 0 : v; }

inline void ranked_choice::offer(int k, int e) {
  const bool wins = (e < best) & (e <= kAcceptLimit);
  best = pick(wins, e, best);
  rank = pick(wins, k, rank);
}

// ---- the strand break ----

// The break between the strands, after position link (-1: one strand, no break). A
// base beside the break has no neighbour across it: it never dangles over it.
struct strand_break {
  int link;

  // No break at all: the suboptimal multi-loop arrays ignore it on purpose.
  static constexpr strand_break none() { return {-1}; }

  // Whether the break lies between positions i and j (i < j).
  bool encloses(int i, int j) const { return i <= link && link < j; }
  // Whether the break follows position x directly.
  bool after(int x) const { return x == link; }
  // Whether base x may dangle on the 5' side of a helix that starts at x + 1.
  bool dangles_5(int x) const { return x != link; }
  // Whether base x may dangle on the 3' side of a helix that ends at x - 1.
  bool dangles_3(int x) const { return x != link + 1; }

  // The questions that only several strand ends raise; with one break their answers
  // are fixed, so the loops that ask them cost nothing more for two strands.
  // Whether two or more strand ends lie between i and j, or between i and ip and
  // between jp and j together: the loop would hold them all, which it cannot.
  static constexpr bool several(int, int) { return false; }
  static constexpr bool several(int, int, int, int) { return false; }
  // Whether no strand end other than own follows any of the positions first..end-1.
  static constexpr bool clear_of_others(int, int, int) { return true; }
  // With a single break, the loop that holds it holds the only one: its stretches lie
  // on one strand, and no base of them meets the break.
  static constexpr bool kJunctionStretchOnOneStrand = true;
  // Calls f(k) for every k from first to end - 1 that the break does not follow.
  template <class F>
  void for_each_unbroken(int first, int end, F&& f) const {
    const int cut = (link >= first && link < end) ? link : end;
    for (int k = first; k < cut; ++k) f(k);
    for (int k = (cut < end ? cut + 1 : end); k < end; ++k) f(k);
  }
  // Calls f(x) for the break when it lies between i and j.
  template <class F>
  void for_each_end(int i, int j, F&& f) const {
    if (encloses(i, j)) f(link);
  }
};

// ---- dangles and stems ----

// How a dangle entry counts: as the table set reads it (the fill; an INF entry is 0 for
// the evaluation set), or only when favourable (the energy of a given structure and the
// dangling stretch).
struct as_read {
  const energy_tables& t;
  int operator()(int v) const { return t.read(v); }
};
struct as_stored {
  int operator()(int v) const { return v; }
};
struct favourable {
  int operator()(int v) const { return clip(v); }
};

// The helix end (p, q), p < q or seen from inside (the closing pair of a loop passed as
// (j, i)): base p - 1 dangles on its 5' side, base q + 1 on its 3' side.
inline int dangle_5(const energy_tables& t, const int* c, int p, int q) {
  return t.dangle_bot[c[q]][c[p]][c[p - 1]];
}
inline int dangle_3(const energy_tables& t, const int* c, int p, int q) {
  return t.dangle_top[c[q]][c[p]][c[q + 1]];
}

// The dangles of the helix end (p, q): base p - 1 (with5) and base q + 1 (with3), each
// unless the break lies between that base and the helix. Break is strand_break or
// another type answering dangles_5 and dangles_3 (the strand ends of several strands).
template <class Break, class Count>
inline int stem_dangles(const energy_tables& t, const int* c, const Break& b, int p, int q,
                        bool with5, bool with3, Count count) {
  int e = 0;
  if (with5 && b.dangles_5(p - 1)) e += count(dangle_5(t, c, p, q));
  if (with3 && b.dangles_3(q + 1)) e += count(dangle_3(t, c, p, q));
  return e;
}

// The stem term of the helix end (p, q) in a multi-loop or the exterior loop: its
// terminal AU penalty and its dangles.
template <class Break, class Count>
inline int stem(const energy_tables& t, const int* c, const Break& b, int p, int q, bool with5,
                bool with3, Count count) {
  return terminal_au(*t.misc, c[p], c[q]) + stem_dangles(t, c, b, p, q, with5, with3, count);
}

// Dangling energy of the unpaired stretch between a helix end L (paired with PL) and a
// helix end R (paired with PR), L < R: favourable dangles only, none across the break.
// A single base dangles on the side where it is more favourable.
// Its two parts: the dangle of base L + 1 on the helix end L, and that of R - 1 on R,
// each favourable only and none across the break; and how a stretch of gap bases
// counts them.
template <class Break>
inline int stretch_top(const energy_tables& t, const int* c, const Break& b, int L, int PL) {
  return b.dangles_3(L + 1) ? clip(dangle_3(t, c, PL, L)) : 0;
}
template <class Break>
inline int stretch_bottom(const energy_tables& t, const int* c, const Break& b, int R, int PR) {
  return b.dangles_5(R - 1) ? clip(dangle_5(t, c, R, PR)) : 0;
}
inline int stretch_of(int gap, int top, int bot) {
  if (gap <= 0) return 0;
  if (gap >= 2) return top + bot;
  return top < bot ? top : bot;
}
template <class Break>
inline int dangling_stretch(const energy_tables& t, const int* c, const Break& b, int L, int PL,
                            int R, int PR) {
  const int gap = R - L - 1;
  if (gap <= 0) return 0;
  return stretch_of(gap, stretch_top(t, c, b, L, PL), stretch_bottom(t, c, b, R, PR));
}

// ---- loop costs ----

// The linear cost of a regular multi-loop: the offset, a helix penalty per helix (the
// closing one included) and a free-base penalty per unpaired base.
inline int multi_loop_cost(const miscinfo& m, int helices, int unpaired) {
  return m.multi_offset + helices * m.multi_helix_penalty + unpaired * m.multi_free_base_penalty;
}

// The loop-size penalty of a hairpin ('H'), internal loop ('I') or bulge ('B'): the
// set's table entry up to 30, beyond it the entry at 30 extrapolated by the set's
// coefficient times ln(size / 30), truncated toward zero.
inline int size_penalty(const energy_tables& t, int size, char type) {
  const int* table = type == 'H'   ? t.hairpin_penalty_by_size
                     : type == 'I' ? t.internal_penalty_by_size
                                   : t.bulge_penalty_by_size;
  if (size <= 30) return table[size];
  return static_cast<int>(table[30] + t.misc->param_greater30 * loop_size_logarithm(size));
}

}  // namespace loop_terms
