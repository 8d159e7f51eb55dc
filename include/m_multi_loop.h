// Multi-loops of several strands joined end to end, for the minimum-free-energy fill:
// the regular multi-loop, whose unpaired part holds no strand end and which pays the
// linear multi-loop penalties, and the loop with two or more branches whose unpaired
// part holds exactly one strand end, which pays the intermolecular initiation instead.
// WM holds stretches inside regular multi-loops, WM_link stretches inside the loop
// that holds a strand end; a stretch's unpaired part never holds a strand end, while
// its branches may hold any number. The candidates are the lists of
// multi_loop_candidates.h, read with the junction list.
#pragma once

#include "energy_tables.h"

#include <memory>

#include "loop_terms.h"
#include "m_energy_matrix.h"
#include "m_given_structure.h"
#include "m_junction_list.h"
#include "multi_loop_candidates.h"

class m_multi_loop {
 public:
  const model_tables& tables;  // the condition every energy is read from
  const energy_tables& folding() const { return tables.folding; }
  int* sequence;  // not owned
  int seqlen;
  int* b;  // junction list, not owned
  int num_b;
  m_energy_matrix* V = nullptr;  // not owned
  // When set, only the decompositions of the given structure (m_given_structure).
  const m_given_structure* given = nullptr;
  std::unique_ptr<int[]> index;  // row starts of the triangular layout
  std::unique_ptr<int[]> WM;
  std::unique_ptr<int[]> WM_link;

  // Refuses a junction list that does not fit length bases (check_junction_list);
  // every cell starts at INF.
  m_multi_loop(int* seq, int num_b, int* b, int length, const model_tables& tables = process_tables());
  ~m_multi_loop() = default;
  m_multi_loop(const m_multi_loop&) = delete;
  m_multi_loop& operator=(const m_multi_loop&) = delete;

  void set_energy_matrix(m_energy_matrix* V);
  // Regular multi-loop closed by (i, j) (type M); INF or above when impossible.
  int compute_energy_regular(int i, int j);
  // Loop closed by (i, j) that holds one strand end and two or more branches (type O);
  // INF or above when impossible.
  int compute_energy_link(int i, int j);
  // Fill WM(i, j), respectively WM_link(i, j), for i = j-4 down to 0.
  void compute_energy_WM(int j);
  void compute_energy_WM_link(int j);
  int get_energy_WM(int i, int j) const { return WM[index[i] + j - i]; }
  int get_energy_WM_link(int i, int j) const { return WM_link[index[i] + j - i]; }

  // Visit the candidates of the stretch (i, j), of the regular multi-loop and of the
  // loop that holds a strand end closed by (i, j), as the fill considers them.
  template <bool junction, class Visit>
  void visit_stretch(int i, int j, Visit&& visit) const {
    const char region = loop_terms::letter(junction ? loop_terms::region::junction_stretch
                                                    : loop_terms::region::multi_stretch);
    with_given(region, i, j, 0, visit, [&](auto&& v) {
      multi_loop_candidates::stretch<junction>(ends(), *this, i, j, v, true,
                                               [](int) { return false; });
    });
  }
  template <class Visit>
  void visit_regular(int i, int j, Visit&& visit) const {
    with_given('M', i, j, 0, visit,
               [&](auto&& v) { multi_loop_candidates::regular(ends(), *this, i, j, v); });
  }
  // at_end(L) is called before the candidates of each strand end L the loop may hold.
  template <class Visit, class AtEnd = void (*)(int)>
  void visit_link(
      int i, int j, Visit&& visit, AtEnd&& at_end = [](int) {}) const {
    const junction_set e = ends();
    e.for_each_end(i, j, [&](int L) {
      at_end(L);
      with_given('O', i, j, L, visit, [&](auto&& v) {
        multi_loop_candidates::junction_loop(e, *this, L, i, j, v);
      });
    });
  }

  // The visitor as it is, or, with a given structure, only for the candidates it allows.
  template <class Visit, class List>
  void with_given(char region, int i, int j, int L, Visit& visit, List&& list) const {
    if (!given) {
      list(visit);
      return;
    }
    list([&](int e, int candidate, int k) {
      if (given->allows(region, i, j, candidate, k, L)) visit(e, candidate, k);
    });
  }

  // The cells as the candidate lists read them: WM, or WM_link when junction is set.
  // A column is read through the row index, cell (k, j) at index[k] + j - k.
  struct column_view {
    const int* cells;
    const int* index;
    int j;
    int operator[](int k) const { return cells[index[k] + j - k]; }
  };
  struct v_column_view {
    const m_energy_matrix* V;
    int j;
    int operator[](int x) const { return V->get_energy(x, j); }
  };
  v_column_view v_column(int j) const { return {V, j}; }
  template <bool junction>
  const int* row(int i) const {
    return &(junction ? WM_link : WM)[index[i] - i];
  }
  template <bool junction>
  column_view column(int j) const {
    return {(junction ? WM_link : WM).get(), index.get(), j};
  }
  template <bool junction>
  int cell(int i, int j) const {
    return junction ? get_energy_WM_link(i, j) : get_energy_WM(i, j);
  }
  // No split is skipped: the fill takes every one.
  template <bool junction>
  int split_least(int, int) const {
    return 0;
  }

 private:
  junction_set ends() const { return {b, num_b}; }
  template <bool junction>
  void fill_stretches(int j);
};
