// The recurrences of the suboptimal model of two joined strands, written once for every
// use: the fill of least energies and its best-first backtrack, the partition function
// over Boltzmann weights, its outside pass and its stochastic traceback. (The fill of
// least energies and its backtrack reach the candidates of V through the loop classes,
// whose internal-loop search skips what a bound shows cannot win; see candidates_pair.)
//
// Each recurrence lists the candidates of one cell as
//   visit(part, a, b, where...)
// where part holds the candidate's own energy (the loop it closes, the bases it leaves
// unpaired), a and b are the cells it is built on (sub_cell::none when absent), and
// where... tells the backtracks which candidate it is. The value of a candidate is part
// combined with the values of a and b in the algebra of the caller: their sum for least
// energies, the product of Boltzmann weights for the partition function. The cells a
// candidate is built on are disjoint stretches inside its cell, so that weights scaled
// per base multiply out exactly: the bases of the cell that its cells do not cover are
// the candidate's own.
//
// The cells:
//   V(i, j)         the pair (i, j) and all it encloses;
//   FM1(i, j)       exactly one branch, opened at i, then unpaired bases up to j, inside a
//                   regular multi-loop;
//   FM(i, j)        one or more branches spanning i..j, inside a regular multi-loop;
//   FM1_link(i, j), FM_link(i, j)  the same on one strand, inside the loop that contains
//                   the junction (no helix or free-base penalties);
//   W(0, j)         the exterior region 0..j;
//   C(0, j)         the connected exterior region 0..j: at least one strand end lies
//                   before j, and every strand end before j lies within an exterior
//                   helix (none in the exterior loop's unpaired part). C(0, n-1) is the
//                   ensemble of the connected structures of two or more strands.
//
// The strands are one, two (the junction after link) or more (a set of strand ends,
// junction_set): a loop holds at most one strand end, and the loop closed by a pair that
// holds one is "the loop that contains the junction" below, whichever end it holds.
// Every helix of a multi-loop or of the loop that contains the junction takes both single
// base dangles, from the base before it and the base after it, whether those bases pair
// or not, even across the junction; an exterior helix takes both, but none across the
// junction.
#pragma once

#include "constants.h"
#include "energy_tables.h"
#include "loop_terms.h"
#include "m_junction_list.h"
#include "p_hairpin_loop.h"
#include "p_internal_loop.h"
#include "p_stacked_pair.h"

#include <type_traits>

enum class sub_cell : char {
  none,
  pair,
  stretch,
  branch,
  junction_stretch,
  junction_branch,
  exterior,
  connected
};

// A cell of the fill; W cells are (0, j). The exterior region before base 0 is empty:
// it is no cell (sub_cell::none, value one).
struct cell_ref {
  sub_cell kind;
  int i;
  int j;
  static constexpr cell_ref nothing() { return {sub_cell::none, 0, -1}; }
};

// A candidate's own energy.
struct loop_part {
  int energy;
};

// The two ways of cutting a stretch of FM or FM_link: the last branch starts at
// m + 1 after a shorter stretch i..m, or the stretch holds one branch, opened at k
// after the unpaired bases i..k-1.
enum class stretch_cut { after_stretch, after_unpaired };

// Where the branches of a loop that contains the junction lie: on both strands, on
// the second strand only (the first strand's part unpaired), or on the first only.
enum class junction_branches { both_strands, second_strand, first_strand };

class p_sub_recurrences {
 public:
  int* sequence;  // codes of the joined sequence; not owned
  int seqlen;
  int link;  // last base of strand 1, -1 for one strand
  // The strand ends of three or more strands (num_b 0 otherwise; not owned): when set,
  // the candidates ask them instead of link.
  junction_set ends{nullptr, 0};

  // The loops a pair can close besides multi-loops; not owned. Only the candidates of
  // V cells need them.
  p_hairpin_loop* hairpin = nullptr;
  p_stacked_pair* stacked = nullptr;
  p_internal_loop* internal = nullptr;

  const model_tables& tables;  // the condition every energy is read from

  p_sub_recurrences(int* seq, int last_of_strand1, int length, const model_tables& t)
      : sequence(seq), seqlen(length), link(last_of_strand1), tables(t) {}
  void set_loops(p_hairpin_loop* h, p_stacked_pair* s, p_internal_loop* vbi) {
    hairpin = h;
    stacked = s;
    internal = vbi;
  }

  // The terms of a branch (p, q) seen from the loop around it: its terminal AU
  // penalty and both dangles, the base before p (when p > 0) and the base after q
  // (when q < n - 1), as stored. These loops let a dangle reach across the break.
  int branch_terms(int p, int q) const {
    using namespace loop_terms;
    return stem(tables.folding, sequence, strand_break::none(), p, q, p > 0, q < seqlen - 1,
                as_stored{});
  }
  // The closing pair (i, j) seen from inside its loop: both dangles and its
  // terminal AU penalty.
  int closing_terms(int i, int j) const {
    using namespace loop_terms;
    return stem(tables.folding, sequence, strand_break::none(), j, i, true, true, as_stored{});
  }
  // What the regular multi-loop closed by (i, j) adds to its inner stretches: the
  // offset and the closing helix; the branches and free bases pay in FM and FM1.
  int closing_regular(int i, int j) const {
    return loop_terms::multi_loop_cost(*tables.folding.misc, 1, 0) + closing_terms(i, j);
  }
  // What the loop closed by (i, j) that contains the junction adds.
  int closing_link(int i, int j) const {
    return tables.folding.misc->intermolecular_initiation + closing_terms(i, j);
  }

  // Calls f(b) with the strand ends as the loops ask them: link's strand_break for one or
  // two strands, the junction set of three or more.
  template <class F>
  void with_ends(F&& f) const {
    if (ends.num_b > 1) {
      f(ends);
    } else {
      f(loop_terms::strand_break{link});
    }
  }

  // FM1(i, j) as visit(part, V(i, k), -, k): the branch (i, k), the bases k+1..j
  // unpaired, for k = i+1 .. j. No unpaired tail holds a strand end.
  template <class Break, class Visit>
  void candidates_FM1(const Break& br, int i, int j, Visit&& visit) const {
    const int hp = tables.folding.misc->multi_helix_penalty;
    const int fb = tables.folding.misc->multi_free_base_penalty;
    for (int k = i + 1; k <= j; ++k) {
      if (br.encloses(k, j)) continue;  // the unpaired tail k+1..j would hold a strand end
      visit(loop_part{(j - k) * fb + hp + branch_terms(i, k)}, cell_ref{sub_cell::pair, i, k},
            cell_ref::nothing(), k);
    }
  }
  template <class Visit>
  void candidates_FM1(int i, int j, Visit&& visit) const {
    with_ends([&](const auto& br) { candidates_FM1(br, i, j, visit); });
  }

  // FM(i, j) as visit(part, a, b, cut, k): first every stretch i..k followed by one
  // branch from k+1 (k = i+1 .. j-1, not at a strand end), then every single branch
  // from k after the unpaired bases i..k-1 (k = i .. j-1, no unpaired prefix holding
  // a strand end).
  template <class Break, class Visit>
  void candidates_FM(const Break& br, int i, int j, Visit&& visit) const {
    for (int k = i + 1; k <= j - 1; ++k) {
      if (br.after(k)) continue;
      visit(loop_part{0}, cell_ref{sub_cell::stretch, i, k}, cell_ref{sub_cell::branch, k + 1, j},
            stretch_cut::after_stretch, k);
    }
    const int fb = tables.folding.misc->multi_free_base_penalty;
    for (int k = i; k <= j - 1; ++k) {
      if (br.encloses(i, k)) continue;  // the unpaired prefix i..k-1 would hold a strand end
      visit(loop_part{(k - i) * fb}, cell_ref{sub_cell::branch, k, j}, cell_ref::nothing(),
            stretch_cut::after_unpaired, k);
    }
  }
  template <class Visit>
  void candidates_FM(int i, int j, Visit&& visit) const {
    with_ends([&](const auto& br) { candidates_FM(br, i, j, visit); });
  }

  // FM1_link(i, j) as visit(part, V(i, k), -, k). With two strands none when the stretch
  // spans the junction; with more, the branch may hold other strand ends, the unpaired
  // tail none.
  template <class Break, class Visit>
  void candidates_FM1_link(const Break& br, int i, int j, Visit&& visit) const {
    constexpr bool one_strand = Break::kJunctionStretchOnOneStrand;
    if (one_strand && br.encloses(i, j)) return;
    for (int k = i + 1; k <= j; ++k) {
      if (!one_strand && br.encloses(k, j)) continue;
      visit(loop_part{branch_terms(i, k)}, cell_ref{sub_cell::pair, i, k}, cell_ref::nothing(),
            k);
    }
  }
  template <class Visit>
  void candidates_FM1_link(int i, int j, Visit&& visit) const {
    with_ends([&](const auto& br) { candidates_FM1_link(br, i, j, visit); });
  }

  // FM_link(i, j) as visit(part, a, b, cut, k), in the order of candidates_FM, with no
  // penalty for unpaired bases; with two strands none when the stretch spans the
  // junction, with more no strand end in its unpaired part.
  template <class Break, class Visit>
  void candidates_FM_link(const Break& br, int i, int j, Visit&& visit) const {
    constexpr bool one_strand = Break::kJunctionStretchOnOneStrand;
    if (one_strand && br.encloses(i, j)) return;
    for (int k = i + 1; k <= j - 1; ++k) {
      if (!one_strand && br.after(k)) continue;
      visit(loop_part{0}, cell_ref{sub_cell::junction_stretch, i, k},
            cell_ref{sub_cell::junction_branch, k + 1, j}, stretch_cut::after_stretch, k);
    }
    for (int k = i; k <= j - 1; ++k) {
      if (!one_strand && br.encloses(i, k)) continue;
      visit(loop_part{0}, cell_ref{sub_cell::junction_branch, k, j}, cell_ref::nothing(),
            stretch_cut::after_unpaired, k);
    }
  }
  template <class Visit>
  void candidates_FM_link(int i, int j, Visit&& visit) const {
    with_ends([&](const auto& br) { candidates_FM_link(br, i, j, visit); });
  }

  // Inner candidates of the regular multi-loop closed by (i, j), without the closing
  // terms, as visit(part, FM(i+1, k), FM1(k+1, j-1), k). None when a strand end lies
  // in the loop beside the closing pair (after i or after j - 1): that loop contains
  // the junction.
  template <class Break, class Visit>
  void candidates_multi(const Break& br, int i, int j, Visit&& visit) const {
    if (br.after(i) || br.after(j - 1)) return;
    for (int k = i + 1; k <= j - 1; ++k) {
      if (br.after(k)) continue;
      visit(loop_part{0}, cell_ref{sub_cell::stretch, i + 1, k},
            cell_ref{sub_cell::branch, k + 1, j - 1}, k);
    }
  }
  template <class Visit>
  void candidates_multi(int i, int j, Visit&& visit) const {
    with_ends([&](const auto& br) { candidates_multi(br, i, j, visit); });
  }

  // Inner candidates of the loop closed by (i, j) that contains the junction L, without
  // the closing terms, as visit(part, a, b, where, k), for every strand end L inside
  // (i, j) (the one end of the loop: no other lies beside the closing pair or in the
  // unpaired part): branches on both strands (k = L), two or more on the second strand
  // only (the last from k+1, the first strand's part unpaired), two or more on the first
  // strand only (the last from k+1, the second strand's part unpaired). None when no
  // strand end lies inside (i, j).
  template <class Break, class Visit>
  void candidates_multi_link(const Break& br, int i, int j, Visit&& visit) const {
    br.for_each_end(i, j, [&](int L) {
      if ((L != i && br.after(i)) || (L != j - 1 && br.after(j - 1))) return;
      visit(loop_part{0}, cell_ref{sub_cell::junction_stretch, i + 1, L},
            cell_ref{sub_cell::junction_stretch, L + 1, j - 1}, junction_branches::both_strands,
            L);
      if (!br.encloses(i, L))
        for (int k = L + 1; k <= j - 1; ++k) {
          if (br.after(k)) continue;
          visit(loop_part{0}, cell_ref{sub_cell::junction_stretch, L + 1, k},
                cell_ref{sub_cell::junction_branch, k + 1, j - 1},
                junction_branches::second_strand, k);
        }
      if (!br.encloses(L + 1, j))
        for (int k = i + 1; k <= L - 1; ++k) {
          if (br.after(k)) continue;
          visit(loop_part{0}, cell_ref{sub_cell::junction_stretch, i + 1, k},
                cell_ref{sub_cell::junction_branch, k + 1, L}, junction_branches::first_strand,
                k);
        }
    });
  }
  template <class Visit>
  void candidates_multi_link(int i, int j, Visit&& visit) const {
    with_ends([&](const auto& br) { candidates_multi_link(br, i, j, visit); });
  }

  // The helix candidates of W(0, j) as visit(part, W(0, k-1), V(k, j), k), from
  // k = j - 1 down to 0, for the helices that possible(k, j) admits (the caller's test
  // that V(k, j) is not impossible, which saves scoring the helix): every exterior helix
  // takes both dangles where there are bases, except across a strand end. The
  // remaining candidate of W(0, j), base j unpaired after W(0, j-1), is
  // exterior_unpaired.
  template <class Break, class Possible, class Visit>
  void candidates_exterior(const Break& br, int j, Possible&& possible, Visit&& visit) const {
    using namespace loop_terms;
    const bool last = j == seqlen - 1;
    for (int k = j - 1; k >= 0; --k) {
      if (!possible(k, j)) continue;
      const int e = stem(tables.folding, sequence, br, k, j, k > 0, !last, as_stored{});
      visit(loop_part{e}, k > 0 ? cell_ref{sub_cell::exterior, 0, k - 1} : cell_ref::nothing(),
            cell_ref{sub_cell::pair, k, j}, k);
    }
  }
  template <class Possible, class Visit>
  void candidates_exterior(int j, Possible&& possible, Visit&& visit) const {
    with_ends([&](const auto& br) { candidates_exterior(br, j, possible, visit); });
  }
  static constexpr loop_part exterior_unpaired() { return {0}; }
  static constexpr cell_ref exterior_before(int j) {
    return j > 0 ? cell_ref{sub_cell::exterior, 0, j - 1} : cell_ref::nothing();
  }

  // C(0, j) as visit(part, before, V(k, j), k): first base j unpaired after C(0, j-1)
  // (none when a strand end follows j - 1; before = C(0, j-1), no helix, k = j), then
  // the helices of candidates_exterior in its order, none right after a strand end: a
  // helix after C(0, k-1) when a strand end lies before k, else a helix that holds a
  // strand end after W(0, k-1) (or nothing for k = 0). With two strands these are the
  // structures with a pair across the junction.
  template <class Break, class Possible, class Visit>
  void candidates_connected(const Break& br, int j, Possible&& possible, Visit&& visit) const {
    if (j > 0 && !br.after(j - 1))
      visit(exterior_unpaired(), cell_ref{sub_cell::connected, 0, j - 1}, cell_ref::nothing(), j);
    candidates_exterior(br, j, possible, [&](loop_part part, cell_ref before, cell_ref helix, int k) {
      if (k > 0 && br.after(k - 1)) return;
      if (br.encloses(0, k)) {
        visit(part, cell_ref{sub_cell::connected, 0, k - 1}, helix, k);
      } else if (br.encloses(k, j)) {
        visit(part, before, helix, k);
      }
    });
  }
  template <class Possible, class Visit>
  void candidates_connected(int j, Possible&& possible, Visit&& visit) const {
    with_ends([&](const auto& br) { candidates_connected(br, j, possible, visit); });
  }

  // V(i, j) as visit(part, a, b, kind), in the fill's rank order: the hairpin, the
  // stacked pair on V(i+1, j-1), every internal loop or bulge on V(ip, jp) (the inner
  // pairs of p_internal_loop::for_each_inner_pair that possible(ip, jp) admits: the
  // caller's test that V(ip, jp) is not impossible, which saves scoring the loop),
  // every regular multi-loop and every loop that contains the junction, the closing
  // pair's terms in part. None when i and j cannot pair. The least-energy fill reaches
  // the same candidates through the loop classes' own searches, which skip internal
  // loops that a bound shows cannot win. A loop that would hold two strand ends is none.
  template <class Break, class Possible, class Visit>
  void candidates_pair(const Break& br, int i, int j, Possible&& possible, Visit&& visit) const {
    using loop_terms::loop_kind;
    if (!loop_terms::pairs(sequence[i], sequence[j])) return;
    const cell_ref none = cell_ref::nothing();
    visit(loop_part{hairpin_energy(br, i, j)}, none, none, loop_kind::hairpin);
    if (i + 1 < j - 1)
      visit(loop_part{stack_energy(br, i, j)}, cell_ref{sub_cell::pair, i + 1, j - 1}, none,
            loop_kind::stack);
    p_internal_loop::for_each_inner_pair(i, j, [&](int ip, int jp) {
      if (ip == i + 1 && jp == j - 1) return;  // the stack
      if (!possible(ip, jp)) return;
      visit(loop_part{internal_energy(br, i, j, ip, jp)}, cell_ref{sub_cell::pair, ip, jp}, none,
            loop_kind::internal);
    });
    if (i > j - 4) return;
    const int regular = closing_regular(i, j);
    candidates_multi(br, i, j, [&](loop_part part, cell_ref a, cell_ref b, int) {
      visit(loop_part{regular + part.energy}, a, b, loop_kind::multi);
    });
    const int junction = closing_link(i, j);
    candidates_multi_link(br, i, j, [&](loop_part part, cell_ref a, cell_ref b, junction_branches, int) {
      visit(loop_part{junction + part.energy}, a, b, loop_kind::junction);
    });
  }
  template <class Possible, class Visit>
  void candidates_pair(int i, int j, Possible&& possible, Visit&& visit) const {
    with_ends([&](const auto& br) { candidates_pair(br, i, j, possible, visit); });
  }

  // The candidates of any cell as visit(part, a, b) with the strand ends br (as
  // with_ends gives them); possible as for candidates_pair.
  template <class Break, class Possible, class Visit>
  void candidates(const Break& br, cell_ref c, Possible&& possible, Visit&& visit) const {
    auto plain = [&visit](loop_part part, cell_ref a, cell_ref b, auto...) { visit(part, a, b); };
    switch (c.kind) {
      case sub_cell::pair: candidates_pair(br, c.i, c.j, possible, plain); break;
      case sub_cell::stretch: candidates_FM(br, c.i, c.j, plain); break;
      case sub_cell::branch: candidates_FM1(br, c.i, c.j, plain); break;
      // With two strands, a first strand of one base has no such stretches.
      case sub_cell::junction_stretch:
        if (link > 0 || ends.num_b > 1) candidates_FM_link(br, c.i, c.j, plain);
        break;
      case sub_cell::junction_branch:
        if (link > 0 || ends.num_b > 1) candidates_FM1_link(br, c.i, c.j, plain);
        break;
      case sub_cell::exterior:
        candidates_exterior(br, c.j, possible, plain);
        plain(exterior_unpaired(), exterior_before(c.j), cell_ref::nothing());
        break;
      case sub_cell::connected: candidates_connected(br, c.j, possible, plain); break;
      case sub_cell::none: break;
    }
  }
  template <class Possible, class Visit>
  void candidates(cell_ref c, Possible&& possible, Visit&& visit) const {
    with_ends([&](const auto& br) { candidates(br, c, possible, visit); });
  }

 private:
  // The loops of candidates_pair: through the loop classes for one or two strands, from
  // loop_energies with the junction set for more (a stack between two strand ends holds
  // both: none).
  int hairpin_energy(loop_terms::strand_break, int i, int j) const {
    return hairpin->compute_energy(i, j);
  }
  int hairpin_energy(const junction_set& br, int i, int j) const {
    return loop_energies::hairpin_of<false>(hairpin->fill_tables, i, j, sequence,
                                            hairpin->csequence, br);
  }
  int stack_energy(loop_terms::strand_break, int i, int j) const {
    return stacked->get_loop_energy(i, j);
  }
  int stack_energy(const junction_set& br, int i, int j) const {
    if (br.several(i, i + 1, j - 1, j)) return INF;
    return loop_energies::stack(stacked->fill_tables, i, j, sequence, br);
  }
  int internal_energy(loop_terms::strand_break, int i, int j, int ip, int jp) const {
    return internal->get_loop_energy(i, j, ip, jp);
  }
  int internal_energy(const junction_set& br, int i, int j, int ip, int jp) const {
    if (!loop_terms::pairs(sequence[ip], sequence[jp]) ||
        loop_energies::plain_stack(i, j, ip, jp, br))
      return INF;
    return loop_energies::internal(internal->fill_tables, i, j, ip, jp, sequence, br);
  }
};
