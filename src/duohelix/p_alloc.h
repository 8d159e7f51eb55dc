// Allocation of the fold's arrays: a failed allocation ends the process with the
// library's "Cannot allocate memory" message naming the object.
#pragma once

#include <cstddef>
#include <memory>
#include <new>

#include "common.h"

template <class T>
std::unique_ptr<T[]> p_allocate_array(std::size_t count, const char* owner) {
  std::unique_ptr<T[]> array(new (std::nothrow) T[count]);
  if (!array) giveup("Cannot allocate memory", owner);
  return array;
}

// Row starts of the triangular layout: index[0] = 0, index[i] = index[i-1] + n - i + 1,
// so that the cell (i, j), i <= j, lies at index[i] + j - i.
inline std::unique_ptr<int[]> p_triangular_index(int n, const char* owner) {
  std::unique_ptr<int[]> index = p_allocate_array<int>(n, owner);
  index[0] = 0;
  for (int i = 1; i < n; ++i) index[i] = index[i - 1] + n - i + 1;
  return index;
}

inline std::size_t p_triangular_size(int n) { return static_cast<std::size_t>(n) * (n + 1) / 2; }
