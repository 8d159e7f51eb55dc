// Word-level multi-loop: the matrices WM (one or more branches in a stretch) and WMj (a
// stretch split into two parts of branches), and the pair closing a multi-loop.
#pragma once

#include <memory>
#include <vector>

#include "../h/structs.h"

namespace mosaic {

class multi_loop {
 public:
  // With a parent, the rows of positions in groups after set2change are the parent's.
  // Without filled (the -s option) no matrix is allocated and every cell reads WORD_INF.
  multi_loop(const word_pool* p, const parameter_set* set, multi_loop* parent, int set2change,
             bool filled);

  void set_energy_matrix(energy_matrix* matrix) { V = matrix; }
  // Fills column j for word bj (V of the column is complete).
  void compute_energy_WM(int j, int bj, int set2change);
  int compute_energy_WM_help(int i, int j, int bi, int bj);
  // (i, j) closing a multi-loop: the best of the four dangle variants, with the stretch
  // inside and its end words; deps (null in the fill) gets the positions read.
  int compute_energy(int i, int j, int bi, int bj, int& nextbi, int& nextbj, int& nexti,
                     int& nextj, deps_pair* deps, int& num_deps);
  branch2_pair get_k(int i, int j, int bi, int bj) const { return at(i, j, bi, bj).branch2; }
  // Appends the branches of the WM cell to det and the words they fixed to deps.
  void get_branches(int i, int j, int bi, int bj, multi_details& det,
                    std::vector<deps_pair>& deps) const;
  int get_WM(int i, int j, int bi, int bj) const {
    return rows_.empty() ? WORD_INF : at(i, j, bi, bj).WM;
  }
  int get_WMj(int i, int j, int bi, int bj) const {
    return rows_.empty() ? WORD_INF : at(i, j, bi, bj).WMj;
  }
  const word_pool& get_pool() const { return *pool; }

  // Bytes of one cell of the four matrices.
  struct cell {
    int WM = WORD_INF;
    int WMj = WORD_INF;
    branch_pair branch;
    branch2_pair branch2;
  };

  energy_matrix* V = nullptr;

 private:
  std::size_t offset(int i, int j, int bi, int bj) const {
    return static_cast<std::size_t>(nw_[i]) * (cum_[j] - cum_[i]) +
           static_cast<std::size_t>(bi) * nw_[j] + bj;
  }
  const cell& at(int i, int j, int bi, int bj) const { return rows_[i][offset(i, j, bi, bj)]; }
  cell& at(int i, int j, int bi, int bj) { return rows_[i][offset(i, j, bi, bj)]; }

  const word_pool* pool;
  const parameter_set* params;
  std::vector<int> nw_;
  std::vector<std::size_t> cum_;
  std::vector<cell*> rows_;
  std::vector<std::unique_ptr<cell[]>> own_;
};

}  // namespace mosaic
