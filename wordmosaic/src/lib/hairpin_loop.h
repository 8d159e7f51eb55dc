// Word-level hairpin loop.
#pragma once

#include "../h/structs.h"

namespace mosaic {

class hairpin_loop {
 public:
  hairpin_loop(const word_pool* p, const parameter_set* set) : pool(p), params(set) {}
  void set_energy_matrix(energy_matrix* matrix) { V = matrix; }
  // The hairpin closed by (i, j) under words (bi, bj); deps (null in the fill) gets the
  // words chosen for the loop's bases.
  int compute_energy(int i, int j, int bi, int bj, deps_pair* deps, int& num_deps);

  energy_matrix* V = nullptr;
  const word_pool* pool;
  const parameter_set* params;
};

}  // namespace mosaic
