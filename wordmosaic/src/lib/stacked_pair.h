// Word-level stacked pair.
#pragma once

#include "../h/structs.h"

namespace mosaic {

class stacked_pair {
 public:
  stacked_pair(const word_pool* p, const parameter_set* set) : pool(p), params(set) {}
  void set_energy_matrix(energy_matrix* matrix) { V = matrix; }
  // (i, j) stacked on (i+1, j-1); deps gets the words of the inner pair.
  int compute_energy(int i, int j, int bi, int bj, deps_pair* deps, int& num_deps);

  int* sequence = nullptr;
  int seqlen = 0;
  energy_matrix* V = nullptr;
  const word_pool* pool;
  const parameter_set* params;
};

}  // namespace mosaic
