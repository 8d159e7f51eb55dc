// The energy of one hairpin, stacked pair or internal loop, each written once for
// every strand count: the break test is a parameter. The two-strand classes pass their
// loop_terms::strand_break, the multi-strand classes a junction_set of their strand
// ends, the one-strand classes strand_break::none(). A break type answers encloses,
// after, dangles_5, dangles_3 and several (two or more strand ends in one loop, which
// is impossible). Internal to the library, like loop_terms.h.
#pragma once

#include <cstdlib>
#include <cstring>

#include "common.h"
#include "constants.h"
#include "energy_tables.h"
#include "loop_terms.h"

namespace loop_energies {

// Bonus of the special hairpin whose letters (closing pair included) equal those of
// csequence from i to j (T as U when t_as_u); the last matching entry wins.
inline int special_loop_bonus(const hairpin_tloop* table, int count, const char* csequence, int i,
                              int j, bool t_as_u) {
  char letters[8];
  const int len = j - i + 1;  // 5 or 6
  std::memcpy(letters, csequence + i, len);
  letters[len] = '\0';
  int bonus = 0;
  for (int k = 0; k < count; ++k) {
    if (same_loop_letters(letters, table[k].seq, t_as_u)) bonus = table[k].energy;
  }
  return bonus;
}

// The hairpin closed by (i, j) on one strand, with the tables of t (kInfAsZero as
// t.inf_as_zero): the terminal mismatch or AU penalty, the special loops and the size.
template <bool kInfAsZero>
int closed_hairpin_of(const energy_tables& t, int i, int j, const int* c, const char* csequence) {
  using namespace loop_terms;
  auto rd = [](int v) { return (kInfAsZero && v >= INF) ? 0 : v; };
  const miscinfo& m = *t.misc;
  const int size = j - i - 1;
  if (size <= 2) return INF;

  int terminal = 0;
  int au = 0;
  if (size == 3) {
    au = terminal_au(m, c[i], c[j]);
  } else {
    terminal = rd(t.tstackh[c[i]][c[j]][c[i + 1]][c[j - 1]]);
  }

  int bonus = 0;
  if (size == 3) bonus = special_loop_bonus(t.triloop, *t.nb_triloops, csequence, i, j, t.t_as_u);
  if (size == 4) bonus = special_loop_bonus(t.tloop, *t.nb_tloops, csequence, i, j, t.t_as_u);

  // The tests on the bases are worked out without a branch each (the bases are as hard
  // to guess as a coin); only a loop whose first three bases are C reads on.
  int special = 0;
  const int ggg = m.hairpin_GGG;
  if (i > 1) special += ((c[i - 2] == 2) & (c[i - 1] == 2) & (c[i] == 2) & (c[j] == 3)) ? ggg : 0;
  bool all_c = (c[i + 1] == 1) & (c[i + 2] == 1) & (c[i + 3] == 1);  // size >= 3
  for (int k = i + 4; k < j && all_c; ++k) all_c = c[k] == 1;
  if (all_c) special += (size == 3) ? m.hairpin_c3 : m.hairpin_c1 * size + m.hairpin_c2;

  return terminal + special + au + bonus + size_penalty(t, size, 'H');
}

// The hairpin closed by (i, j) with the tables of t (kInfAsZero as t.inf_as_zero, fixed
// at compile time for the fill).
template <bool kInfAsZero, class Break>
[[gnu::always_inline]] inline int hairpin_of(const energy_tables& t, int i, int j, const int* c,
                                             const char* csequence, const Break& b) {
  using namespace loop_terms;
  auto rd = [](int v) { return (kInfAsZero && v >= INF) ? 0 : v; };
  if (b.several(i, j)) return INF;
  if (b.encloses(i, j)) {
    // The loop where the strands meet: scored like an exterior loop, no minimum size;
    // the closing pair, seen from inside, takes the dangles of i + 1 and j - 1.
    return t.misc->intermolecular_initiation + stem(t, c, b, j, i, true, true, rd);
  }
  return closed_hairpin_of<kInfAsZero>(t, i, j, c, csequence);
}

template <class Break>
inline int hairpin(const energy_tables& t, int i, int j, const int* c, const char* csequence,
                   const Break& b) {
  return t.inf_as_zero ? hairpin_of<true>(t, i, j, c, csequence, b)
                       : hairpin_of<false>(t, i, j, c, csequence, b);
}

// The stack of (i, j) on (i+1, j-1) alone, with the tables of t. Two pairs on either
// side of a strand end close the loop where the strands meet, with no unpaired base:
// initiation and the AU penalties of both pairs, no stacking; one initiation also when
// a strand end follows both i and j - 1.
template <class Break>
inline int stack(const energy_tables& t, int i, int j, const int* c, const Break& b) {
  using namespace loop_terms;
  if (i + 1 >= j - 1) return INF;
  if (!b.after(i) && !b.after(j - 1)) return t.read(t.stack[c[i]][c[j]][c[i + 1]][c[j - 1]]);
  const miscinfo& m = *t.misc;
  return m.intermolecular_initiation + terminal_au(m, c[i], c[j]) +
         terminal_au(m, c[i + 1], c[j - 1]);
}

// ---- the parts of an internal loop ----
// The fill's search sums them per inner pair; internal_of puts them together.

// The loop that holds the break: both pairs close onto it like helix ends of the
// exterior loop (their stem terms), and each gives the free stretch on the far side
// the favourable dangle of its neighbour there, which the stretch counts as stretch_of
// does (either order: a sum, or the lower one for a single base).
struct junction_part {
  int stem;
  int stretch;
};
// The break between i and ip: the closing pair (i, j) seen from inside with the dangle
// of i + 1, the inner pair with that of ip - 1; the stretch runs from jp + 1 to j - 1.
template <class Break, class Count>
inline junction_part junction_closing_5(const energy_tables& t, const int* c, const Break& b, int i,
                                        int j, Count count) {
  using namespace loop_terms;
  return {stem(t, c, b, j, i, false, true, count), stretch_bottom(t, c, b, j, i)};
}
template <class Break, class Count>
inline junction_part junction_inner_5(const energy_tables& t, const int* c, const Break& b, int ip,
                                      int jp, Count count) {
  using namespace loop_terms;
  return {stem(t, c, b, ip, jp, true, false, count), stretch_top(t, c, b, jp, ip)};
}
// The break between jp and j: the closing pair with the dangle of j - 1, the inner pair
// with that of jp + 1; the stretch runs from i + 1 to ip - 1.
template <class Break, class Count>
inline junction_part junction_closing_3(const energy_tables& t, const int* c, const Break& b, int i,
                                        int j, Count count) {
  using namespace loop_terms;
  return {stem(t, c, b, j, i, true, false, count), stretch_top(t, c, b, i, j)};
}
template <class Break, class Count>
inline junction_part junction_inner_3(const energy_tables& t, const int* c, const Break& b, int ip,
                                      int jp, Count count) {
  using namespace loop_terms;
  return {stem(t, c, b, ip, jp, false, true, count), stretch_bottom(t, c, b, ip, jp)};
}
// The loop of the two parts with gap bases in the free stretch.
inline int junction_loop(const miscinfo& m, junction_part closing, junction_part inner, int gap) {
  return m.intermolecular_initiation + closing.stem + inner.stem +
         loop_terms::stretch_of(gap, closing.stretch, inner.stretch);
}

// The 1x1, 1x2, 2x1 and 2x2 loops (branch1 and branch2 each 1 or 2), each from its
// own table.
template <bool kInfAsZero>
[[gnu::always_inline]] inline int small_internal(const energy_tables& t, int i, int j, int ip,
                                                 int jp, const int* c, int branch1, int branch2) {
  auto rd = [](int v) { return (kInfAsZero && v >= INF) ? 0 : v; };
  if (branch1 == 1 && branch2 == 1)
    return rd(t.int11[c[i]][c[j]][c[i + 1]][c[j - 1]][c[ip]][c[jp]]);
  if (branch1 == 1)  // 1x2
    return rd(t.int21[c[i]][c[j]][c[i + 1]][c[j - 1]][c[ip]][c[jp]][c[jp + 1]]);
  if (branch2 == 1)  // 2x1: the 1x2 table read from the inner pair's side
    return rd(t.int21[c[jp]][c[ip]][c[j - 1]][c[ip - 1]][c[j]][c[i]][c[i + 1]]);
  return rd(t.int22[c[i]][c[j]][c[i + 1]][c[j - 1]][c[ip]][c[jp]][c[ip - 1]][c[jp + 1]]);
}

// A bulge of size unpaired bases beside its size penalty: across a single base the two
// helices stack; past that, each pair pays its terminal AU penalty.
template <bool kInfAsZero>
inline int bulge_terms(const energy_tables& t, int i, int j, int ip, int jp, const int* c,
                       int size) {
  using loop_terms::terminal_au;
  if (size == 1) {
    const int v = t.stack[c[i]][c[j]][c[ip]][c[jp]];
    return (kInfAsZero && v >= INF) ? 0 : v;
  }
  return terminal_au(*t.misc, c[i], c[j]) + terminal_au(*t.misc, c[ip], c[jp]);
}

// The asymmetry term of an internal loop of branch1 x branch2 bases, both at least 1.
inline int asymmetry(const miscinfo& m, int branch1, int branch2) {
  const int shorter = branch1 < branch2 ? branch1 : branch2;
  const int a =
      std::abs(branch1 - branch2) * m.asymmetry_penalty_array[(shorter < 2 ? shorter : 2) - 1];
  return a > m.asymmetry_penalty_max_correction ? m.asymmetry_penalty_max_correction : a;
}
// Whether the mismatches of such a loop count as A: the Gail rule for 1xn loops.
inline bool mismatches_as_a(const miscinfo& m, int branch1, int branch2) {
  return m.gail_rule != 0 && (branch1 == 1 || branch2 == 1);
}
// The terminal mismatch of the closing pair (i, j) with i + 1 and j - 1, and that of the
// inner pair (ip, jp) seen from inside with jp + 1 and ip - 1; A for both when as_a.
template <bool kInfAsZero>
inline int closing_mismatch(const energy_tables& t, const int* c, int i, int j, bool as_a) {
  const int v = as_a ? t.tstacki[c[i]][c[j]][0][0] : t.tstacki[c[i]][c[j]][c[i + 1]][c[j - 1]];
  return (kInfAsZero && v >= INF) ? 0 : v;
}
template <bool kInfAsZero>
inline int inner_mismatch(const energy_tables& t, const int* c, int ip, int jp, bool as_a) {
  const int v =
      as_a ? t.tstacki[c[jp]][c[ip]][0][0] : t.tstacki[c[jp]][c[ip]][c[jp + 1]][c[ip - 1]];
  return (kInfAsZero && v >= INF) ? 0 : v;
}

// The loop between the outer pair (i, j) and the inner pair (ip, jp), without the
// inner pair's energy, with the tables of t (kInfAsZero as t.inf_as_zero, fixed at
// compile time for the fill). A plain stack (no unpaired base, no strand end) gives 0;
// the callers that search loops leave it out.
template <bool kInfAsZero, class Break>
[[gnu::always_inline]] inline int internal_of(const energy_tables& t, int i, int j, int ip, int jp,
                                              const int* c, const Break& b) {
  using namespace loop_terms;
  auto rd = [](int v) { return (kInfAsZero && v >= INF) ? 0 : v; };
  const miscinfo& m = *t.misc;
  if (b.several(i, ip, jp, j)) return INF;
  if (b.encloses(i, ip)) {
    // The break lies on the 5' side, between i and ip.
    return junction_loop(m, junction_closing_5(t, c, b, i, j, rd),
                         junction_inner_5(t, c, b, ip, jp, rd), j - jp - 1);
  }
  if (b.encloses(jp, j)) {
    // The break lies on the 3' side, between jp and j.
    return junction_loop(m, junction_closing_3(t, c, b, i, j, rd),
                         junction_inner_3(t, c, b, ip, jp, rd), ip - i - 1);
  }

  const int branch1 = ip - i - 1;
  const int branch2 = j - jp - 1;
  if (branch1 >= 1 && branch1 <= 2 && branch2 >= 1 && branch2 <= 2)
    return small_internal<kInfAsZero>(t, i, j, ip, jp, c, branch1, branch2);

  const int size = branch1 + branch2;
  if (branch1 == 0 || branch2 == 0) {
    if (size == 0) return 0;
    return size_penalty(t, size, 'B') + bulge_terms<kInfAsZero>(t, i, j, ip, jp, c, size);
  }

  const bool as_a = mismatches_as_a(m, branch1, branch2);
  return size_penalty(t, size, 'I') + asymmetry(m, branch1, branch2) +
         closing_mismatch<kInfAsZero>(t, c, i, j, as_a) +
         inner_mismatch<kInfAsZero>(t, c, ip, jp, as_a);
}

template <class Break>
inline int internal(const energy_tables& t, int i, int j, int ip, int jp, const int* c,
                    const Break& b) {
  return t.inf_as_zero ? internal_of<true>(t, i, j, ip, jp, c, b)
                       : internal_of<false>(t, i, j, ip, jp, c, b);
}

// Whether the inner pair (ip, jp) of (i, j) only stacks on it: no unpaired base and no
// strand end between them. Such a candidate is the stacked pair, not an internal loop.
template <class Break>
inline bool plain_stack(int i, int j, int ip, int jp, const Break& b) {
  return ip == i + 1 && jp == j - 1 && !b.encloses(i, ip) && !b.encloses(jp, j);
}

}  // namespace loop_energies
