// The word-level pair matrix V(i, j, bi, bj), the exterior matrix W and the traceback
// state of one fold.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "../h/globals.h"
#include "../h/structs.h"
// The library's per-base record minimum_fold.
#include "structs.h"

namespace mosaic {

class energy_matrix {
 public:
  // With a parent, the rows of positions in groups after set2change are the parent's.
  energy_matrix(const word_pool* pool, const parameter_set* set, energy_matrix* parent,
                int set2change);

  void set_loops(hairpin_loop* h, stacked_pair* s, internal_loop* vbi, multi_loop* vm);
  // Fills the cell when (i, j) can pair under the two words.
  void compute_energy(int i, int j, int bi, int bj);

  free_energy_node* get_node(int i, int j, int bi, int bj) {
    return rows_[i] + offset(i, j, bi, bj);
  }
  int get_energy(int i, int j, int bi, int bj) const {
    return rows_[i][offset(i, j, bi, bj)].energy;
  }
  const word_pool& get_pool() const { return *pool; }
  const parameter_set& get_params() const { return *params; }
  multi_loop* get_VM() { return VM; }

  // Memory of the cells that a matrix for this pool owns, and of the node that holds it.
  static double estimate_bytes(const word_pool& pool, int set2change);
  // Memory that a search node for this pool keeps beside the cells of its matrices.
  static double node_bytes(const word_pool& pool);

  // Frees the exterior matrix and the traceback state once the fold is over; the rows,
  // which children borrow, stay.
  void release_traceback();

  std::string structure;
  std::vector<std::vector<W_node>> W;
  std::vector<::minimum_fold> f;
  std::vector<short> codon;
  hairpin_loop* H = nullptr;
  stacked_pair* S = nullptr;
  internal_loop* VBI = nullptr;
  multi_loop* VM = nullptr;

 private:
  std::size_t offset(int i, int j, int bi, int bj) const {
    return static_cast<std::size_t>(nw_[i]) * (cum_[j] - cum_[i + 1]) +
           static_cast<std::size_t>(bi) * nw_[j] + bj;
  }

  const word_pool* pool;
  const parameter_set* params;
  std::vector<int> nw_;            // words of each position's group
  std::vector<std::size_t> cum_;   // words of the positions before each position
  std::vector<free_energy_node*> rows_;
  std::vector<std::unique_ptr<free_energy_node[]>> own_;
};

}  // namespace mosaic
