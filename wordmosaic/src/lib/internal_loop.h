// Word-level internal loop and bulge.
#pragma once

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

  energy_matrix* V = nullptr;
  const word_pool* pool;
  const parameter_set* params;
};

}  // namespace mosaic
