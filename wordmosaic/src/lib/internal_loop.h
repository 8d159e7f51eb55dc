// Word-level internal loop and bulge.
#pragma once

#include <utility>
#include <vector>

#include "../h/structs.h"

namespace mosaic {

class internal_loop {
 public:
  internal_loop(const word_pool* p, const parameter_set* set) : pool(p), params(set) {}
  void set_energy_matrix(energy_matrix* matrix) { V = matrix; }
  // The best internal loop or bulge closed by (i, j); details gets its inner pair,
  // deps the words of the six positions it read between the two pairs.
  int compute_energy(int i, int j, int bi, int bj, internal_details& details, deps_pair* deps,
                     int& num_deps);

  // Frees what the fill kept of the inner sides of loops.
  void release_sides();

  energy_matrix* V = nullptr;
  const word_pool* pool;
  const parameter_set* params;

 private:
  // The least mismatch of the closing pair (i, j) over the words of i+1 and j-1; left
  // and right, when not -1, are the words of the groups of i+1 and j-1.
  int outer_side(int i, int j, int bi, int bj, int left, int right) const;
  // The least mismatch of the inner pair (ip, jp) with its cell over the words of ip-1,
  // ip, jp and jp+1, their codes pairing (INT_MAX when none do); left and right, when not
  // -1, are the words of the groups of ip-1 and jp+1. It depends on no other outer word,
  // so the fold keeps it.
  int inner_side(int ip, int jp, int left, int right);
  // The least energy of the wide loop (i, j, ip, jp) over all words, INT_MAX when no
  // inner word pairs.
  int wide_loop(int i, int j, int bi, int bj, int ip, int jp);
  // Sizes the kept sides to the pool.
  void keep_sides();
  std::vector<int> inner_;     // by inner pair and words; INT_MIN until asked
  std::size_t inner_words_ = 0;  // the most words of a group, plus one; 0 until asked
  // The outer sides of the cell being filled (cell_ counts the cells), by shared words.
  std::vector<std::pair<long, int>> outer_;
  long cell_ = 0;
};

}  // namespace mosaic
