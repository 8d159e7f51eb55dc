// Word-level internal loop and bulge.
#pragma once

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
  // The least mismatch of the closing pair (i, j) over the words of i+1 and j-1.
  int outer_side(int i, int j, int bi, int bj) const;
  // The least mismatch of the inner pair (ip, jp) with its cell, over the words of ip-1,
  // ip, jp and jp+1 (their codes pairing); INT_MAX when no cell of the pair is below
  // WORD_INF. Kept for the fold, since it depends on no outer word.
  int inner_side(int ip, int jp);
  std::vector<int> inner_;  // by ip * nb_nucleotides + jp; INT_MIN until asked
};

}  // namespace mosaic
