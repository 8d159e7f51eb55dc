// Multi-loops of a single strand for the minimum-free-energy fill: the multi-loop
// closed by a pair, which pays the linear multi-loop penalties, and the matrix WM of
// stretches inside multi-loops. The candidates are the lists of
// multi_loop_candidates.h, read with no strand end.
#pragma once

#include "energy_tables.h"

#include <memory>

#include "loop_terms.h"
#include "multi_loop_candidates.h"
#include "s_energy_matrix.h"

class s_multi_loop {
 public:
  const model_tables& tables;  // the condition every energy is read from
  const energy_tables& folding() const { return tables.folding; }
  int* sequence;  // not owned
  int seqlen;
  s_energy_matrix* V = nullptr;  // not owned
  std::unique_ptr<int[]> index;  // row starts of the triangular layout
  std::unique_ptr<int[]> WM;

  // Every cell starts at INF.
  s_multi_loop(int* seq, int length, const model_tables& tables = process_tables());
  ~s_multi_loop() = default;
  s_multi_loop(const s_multi_loop&) = delete;
  s_multi_loop& operator=(const s_multi_loop&) = delete;

  void set_energy_matrix(s_energy_matrix* V);
  // Multi-loop closed by (i, j) (type M); INF or above when impossible.
  int compute_energy(int i, int j);
  // Fill WM(i, j) for i = j-4 down to 0.
  void compute_energy_WM(int j);
  int get_energy_WM(int i, int j) const { return WM[index[i] + j - i]; }

  // The cells as the candidate lists read them; a single strand has only WM.
  struct column_view {
    const int* cells;
    const int* index;
    int j;
    int operator[](int k) const { return cells[index[k] + j - k]; }
  };
  struct v_column_view {
    const s_energy_matrix* V;
    int j;
    int operator[](int x) const { return V->get_energy(x, j); }
  };
  v_column_view v_column(int j) const { return {V, j}; }
  template <bool junction>
  const int* row(int i) const {
    static_assert(!junction, "a single strand has no loop with a strand end");
    return &WM[index[i] - i];
  }
  template <bool junction>
  column_view column(int j) const {
    static_assert(!junction, "a single strand has no loop with a strand end");
    return {WM.get(), index.get(), j};
  }
  template <bool junction>
  int cell(int i, int j) const {
    static_assert(!junction, "a single strand has no loop with a strand end");
    return get_energy_WM(i, j);
  }
  // No split is skipped: the fill takes every one.
  template <bool junction>
  int split_least(int, int) const {
    return 0;
  }
};
