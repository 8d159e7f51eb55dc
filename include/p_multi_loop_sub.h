// Multi-loops of two joined strands for the suboptimal fold. The decomposition is
// unambiguous, so that a suboptimal backtrack can follow it and meet every
// structure once, and its dangle model is simple: every helix of a multi-loop or of
// the loop that contains the junction takes both single-base dangles, from the base
// before it and the base after it, whether those bases pair or not.
//
//   FM1(i, j)       exactly one branch, opened at i, then unpaired bases up to j;
//   FM(i, j)        one or more branches spanning i..j;
//   FM1_link(i, j), FM_link(i, j)  the same on one strand, inside the loop that
//                   contains the junction (no helix or free-base penalties).
//
// The candidates of every cell are enumerated once, by the visit_ templates below:
// the fill keeps their minimum, the suboptimal backtrack makes one child for each.
#pragma once

#include <cstddef>
#include <memory>

#include "constants.h"
#include "energy_tables.h"
#include "loop_terms.h"
#include "p_energy_matrix.h"

// The two ways of cutting a stretch of FM or FM_link: the last branch starts at
// m + 1 after a shorter stretch i..m, or the stretch holds one branch, opened at k
// after the unpaired bases i..k-1.
enum class stretch_cut { after_stretch, after_unpaired };

// Where the branches of a loop that contains the junction lie: on both strands, on
// the second strand only (the first strand's part unpaired), or on the first only.
enum class junction_branches { both_strands, second_strand, first_strand };

// A visitor that keeps the least of the candidates it is shown, whatever they carry
// beside their energy: the fill's use of a visit_ template.
struct least_candidate {
  int energy = INF;
  template <class... Where>
  void operator()(int e, Where...) {
    if (e < energy) energy = e;
  }
};

class p_multi_loop_sub {
 public:
  int* sequence;  // not owned
  int seqlen;
  int link;
  p_energy_matrix* V = nullptr;  // not owned
  std::unique_ptr<int[]> index;
  std::unique_ptr<int[]> FM;
  std::unique_ptr<int[]> FM_link;
  std::unique_ptr<int[]> FM1;
  std::unique_ptr<int[]> FM1_link;

  p_multi_loop_sub(int* seq, int last_of_strand1, int length);
  ~p_multi_loop_sub() = default;
  p_multi_loop_sub(const p_multi_loop_sub&) = delete;
  p_multi_loop_sub& operator=(const p_multi_loop_sub&) = delete;

  void set_energy_matrix(p_energy_matrix* matrix);
  // Fill column j for i = j-1 down to 0. Column j of V must be complete; FM1
  // before FM, FM1_link before FM_link.
  void compute_energy_FM1(int j);
  void compute_energy_FM(int j);
  void compute_energy_FM1_link(int j);
  void compute_energy_FM_link(int j);
  // Regular multi-loop closed by (i, j) (type M), or INF.
  int compute_energy(int i, int j);
  // Loop closed by (i, j) that contains the junction and holds two or more
  // branches (type O), or INF.
  int compute_energy_link(int i, int j);

  // The stored cells; INF when i >= j.
  int get_FM_energy(int i, int j) const { return i < j ? FM[index[i] + j - i] : INF; }
  int get_FM1_energy(int i, int j) const { return i < j ? FM1[index[i] + j - i] : INF; }
  int get_FM_link_energy(int i, int j) const { return i < j ? FM_link[index[i] + j - i] : INF; }
  int get_FM1_link_energy(int i, int j) const { return i < j ? FM1_link[index[i] + j - i] : INF; }

  // The terms of a branch (p, q) seen from the loop around it: its terminal AU
  // penalty and both dangles, the base before p (when p > 0) and the base after q
  // (when q < n - 1), as stored. These loops let a dangle reach across the break.
  int branch_terms(int p, int q) const {
    using namespace loop_terms;
    return stem(folding_tables, sequence, strand_break::none(), p, q, p > 0, q < seqlen - 1,
                as_stored{});
  }
  // The closing pair (i, j) seen from inside its loop: both dangles and its
  // terminal AU penalty.
  int closing_terms(int i, int j) const {
    using namespace loop_terms;
    return stem(folding_tables, sequence, strand_break::none(), j, i, true, true, as_stored{});
  }
  // What the regular multi-loop closed by (i, j) adds to its inner stretches: the
  // offset and the closing helix; the branches and free bases pay in FM and FM1.
  int closing_regular(int i, int j) const {
    return loop_terms::multi_loop_cost(*folding_tables.misc, 1, 0) + closing_terms(i, j);
  }
  // What the loop closed by (i, j) that contains the junction adds.
  int closing_link(int i, int j) const {
    return folding_tables.misc->intermolecular_initiation + closing_terms(i, j);
  }

  // Candidates of FM1(i, j) as visit(energy, k): the branch (i, k), the bases
  // k+1..j unpaired, for k = i+1 .. j. No unpaired tail holds the junction.
  template <class Visit>
  void visit_FM1(int i, int j, Visit&& visit) const {
    const loop_terms::strand_break b{link};
    const int hp = folding_tables.misc->multi_helix_penalty;
    const int fb = folding_tables.misc->multi_free_base_penalty;
    for (int k = i + 1; k <= j; ++k) {
      if (b.encloses(k, j)) continue;  // the unpaired tail k+1..j would hold the junction
      visit(V->get_energy(i, k) + (j - k) * fb + hp + branch_terms(i, k), k);
    }
  }

  // Candidates of FM(i, j) as visit(energy, cut, k): first every stretch i..k
  // followed by one branch from k+1 (k = i+1 .. j-1, not at the junction), then
  // every single branch from k after the unpaired bases i..k-1 (k = i .. j-1, no
  // unpaired prefix holding the junction).
  template <class Visit>
  void visit_FM(int i, int j, Visit&& visit) const {
    const loop_terms::strand_break b{link};
    for (int k = i + 1; k <= j - 1; ++k) {
      if (b.after(k)) continue;
      visit(get_FM_energy(i, k) + get_FM1_energy(k + 1, j), stretch_cut::after_stretch, k);
    }
    const int fb = folding_tables.misc->multi_free_base_penalty;
    for (int k = i; k <= j - 1; ++k) {
      if (b.encloses(i, k)) continue;  // the unpaired prefix i..k-1 would hold the junction
      visit(get_FM1_energy(k, j) + (k - i) * fb, stretch_cut::after_unpaired, k);
    }
  }

  // Candidates of FM1_link(i, j) as visit(energy, k); none when the stretch spans
  // the junction.
  template <class Visit>
  void visit_FM1_link(int i, int j, Visit&& visit) const {
    if (loop_terms::strand_break{link}.encloses(i, j)) return;
    for (int k = i + 1; k <= j; ++k) visit(V->get_energy(i, k) + branch_terms(i, k), k);
  }

  // Candidates of FM_link(i, j) as visit(energy, cut, k), in the order of
  // visit_FM, with no penalty for unpaired bases; none when the stretch spans the
  // junction.
  template <class Visit>
  void visit_FM_link(int i, int j, Visit&& visit) const {
    if (loop_terms::strand_break{link}.encloses(i, j)) return;
    for (int k = i + 1; k <= j - 1; ++k)
      visit(get_FM_link_energy(i, k) + get_FM1_link_energy(k + 1, j), stretch_cut::after_stretch,
            k);
    for (int k = i; k <= j - 1; ++k)
      visit(get_FM1_link_energy(k, j), stretch_cut::after_unpaired, k);
  }

  // Inner candidates of the regular multi-loop closed by (i, j), without the
  // closing terms, as visit(energy, k): the stretch i+1..k, then one branch from
  // k+1 up to j-1. None when the junction lies in the loop beside the closing pair
  // (i = link or j - 1 = link): that loop is the junction loop.
  template <class Visit>
  void visit_multi(int i, int j, Visit&& visit) const {
    const loop_terms::strand_break b{link};
    if (b.after(i) || b.after(j - 1)) return;
    for (int k = i + 1; k <= j - 1; ++k) {
      if (b.after(k)) continue;
      visit(get_FM_energy(i + 1, k) + get_FM1_energy(k + 1, j - 1), k);
    }
  }

  // Inner candidates of the loop closed by (i, j) that contains the junction,
  // without the closing terms, as visit(energy, where, k): branches on both strands
  // (k = link), two or more on the second strand only (the last from k+1), two or
  // more on the first strand only (the last from k+1). None when the junction is
  // not inside (i, j).
  template <class Visit>
  void visit_multi_link(int i, int j, Visit&& visit) const {
    if (!loop_terms::strand_break{link}.encloses(i, j)) return;
    const int L = link;
    visit(get_FM_link_energy(i + 1, L) + get_FM_link_energy(L + 1, j - 1),
          junction_branches::both_strands, L);
    for (int k = L + 1; k <= j - 1; ++k)
      visit(get_FM_link_energy(L + 1, k) + get_FM1_link_energy(k + 1, j - 1),
            junction_branches::second_strand, k);
    for (int k = i + 1; k <= L - 1; ++k)
      visit(get_FM_link_energy(i + 1, k) + get_FM1_link_energy(k + 1, L),
            junction_branches::first_strand, k);
  }
};
