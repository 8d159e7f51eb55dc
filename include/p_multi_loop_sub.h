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
// The candidates of every cell are enumerated once, by p_sub_recurrences: the fill
// keeps their minimum, the suboptimal backtrack makes one child for each, and the
// partition function (p_partition) sums their Boltzmann weights.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "constants.h"
#include "energy_tables.h"
#include "loop_terms.h"
#include "p_energy_matrix.h"
#include "p_sub_recurrences.h"

// A visitor that keeps the least of the candidates it is shown, whatever they carry
// beside their energy: the fill's use of a visit_ template.
struct least_candidate {
  int energy = INF;
  template <class... Where>
  void operator()(int e, Where...) {
    if (e < energy) energy = e;
  }
};

// The recurrences are those of p_sub_recurrences; this class keeps their least
// energies and reads them in the algebra of sums: a candidate's energy is its own part
// plus the energies of the cells it is built on.
class p_multi_loop_sub : public p_sub_recurrences {
 public:
  p_energy_matrix* V = nullptr;  // not owned
  std::unique_ptr<int[]> index;
  std::unique_ptr<int[]> FM;
  std::unique_ptr<int[]> FM_link;
  std::unique_ptr<int[]> FM1;
  std::unique_ptr<int[]> FM1_link;
  // The fill's running values: for FM1 and FM1_link, the least candidate of (i, j - 1)
  // before it is stored, by i; for FM and FM_link, FM1(k, j) or FM1_link(k, j) of the
  // column, by k, and INF at j.
  std::unique_ptr<int[]> branch_least;
  std::unique_ptr<int[]> branch_link_least;
  std::unique_ptr<int[]> branch_column;

  p_multi_loop_sub(int* seq, int last_of_strand1, int length, const model_tables& tables = process_tables());
  ~p_multi_loop_sub() = default;
  p_multi_loop_sub(const p_multi_loop_sub&) = delete;
  p_multi_loop_sub& operator=(const p_multi_loop_sub&) = delete;

  void set_energy_matrix(p_energy_matrix* matrix);
  // Fill column j for i = j-1 down to 0. Column j of V must be complete; FM1
  // before FM, FM1_link before FM_link. Each takes its least candidate in a running
  // form, each cell as the least of its candidates (tests/sub_folding_test.cpp compares
  // them): FM1 and FM1_link from column j - 1, so their columns go in order from 0.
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

  // The least energy of a cell of the fill (W cells are not kept here); 0 for none.
  int energy_of(cell_ref c) const {
    switch (c.kind) {
      case sub_cell::pair: return V->get_energy(c.i, c.j);
      case sub_cell::stretch: return get_FM_energy(c.i, c.j);
      case sub_cell::branch: return get_FM1_energy(c.i, c.j);
      case sub_cell::junction_stretch: return get_FM_link_energy(c.i, c.j);
      case sub_cell::junction_branch: return get_FM1_link_energy(c.i, c.j);
      default: return 0;
    }
  }

  // The candidates of the recurrences as visit(energy, where...): the candidate's own
  // part plus the least energies of the cells it is built on. One or two strands: the
  // strand ends are link's.
  template <class Visit>
  void visit_FM1(int i, int j, Visit&& visit) const {
    candidates_FM1(loop_terms::strand_break{link}, i, j, in_energies(visit));
  }
  template <class Visit>
  void visit_FM(int i, int j, Visit&& visit) const {
    candidates_FM(loop_terms::strand_break{link}, i, j, in_energies(visit));
  }
  template <class Visit>
  void visit_FM1_link(int i, int j, Visit&& visit) const {
    candidates_FM1_link(loop_terms::strand_break{link}, i, j, in_energies(visit));
  }
  template <class Visit>
  void visit_FM_link(int i, int j, Visit&& visit) const {
    candidates_FM_link(loop_terms::strand_break{link}, i, j, in_energies(visit));
  }
  template <class Visit>
  void visit_multi(int i, int j, Visit&& visit) const {
    candidates_multi(loop_terms::strand_break{link}, i, j, in_energies(visit));
  }
  template <class Visit>
  void visit_multi_link(int i, int j, Visit&& visit) const {
    candidates_multi_link(loop_terms::strand_break{link}, i, j, in_energies(visit));
  }
  // The exterior helices of p_sub_recurrences with link's strand end.
  template <class Possible, class Visit>
  void candidates_exterior(int j, Possible&& possible, Visit&& visit) const {
    p_sub_recurrences::candidates_exterior(loop_terms::strand_break{link}, j, possible, visit);
  }

 private:
  // The multi-loops closed in column j come from the least stretches S (FM's candidates
  // after a shorter stretch) of column j - 1 and, for the loops that contain the junction,
  // of FM_link in the column before and in the junction's column: each S column is kept
  // with the column it is of.
  std::vector<int> stretch_[2];  // S of the columns by parity
  int stretch_of_[2] = {-1, -1};
  std::vector<int> link_stretch_[2];  // S of FM_link, by parity
  int link_stretch_of_[2] = {-1, -1};
  std::vector<int> link_column_;  // S of FM_link in the junction's column
  bool link_column_done_ = false;
  // The least of the candidates of the stretch i..j after a shorter one: a row of FM (or
  // FM_link) beside branch_column, with no cut at the junction when cut.
  int least_stretch(const std::unique_ptr<int[]>& stretch, int i, int j, bool cut) const;

  template <class Visit>
  auto in_energies(Visit& visit) const {
    return [this, &visit](loop_part part, cell_ref a, cell_ref b, auto... where) {
      visit(part.energy + energy_of(a) + energy_of(b), where...);
    };
  }
};
