// The fill of the pair matrix V and the multi-loop matrix WM of a single strand, for
// tests and callers: the loop objects, the matrices and their wiring, and the fill in
// the column order of the two-strand fold. No backtrack.
#pragma once

#include "energy_tables.h"

#include <memory>
#include <string>
#include <vector>

#include "s_energy_matrix.h"
#include "s_hairpin_loop.h"
#include "s_internal_loop.h"
#include "s_multi_loop.h"
#include "s_stacked_pair.h"

class s_fill {
 public:
  const model_tables& tables;  // the condition every energy is read from
  // The strand is checked like a folded strand (check_sequence).
  explicit s_fill(const std::string& strand, const model_tables& tables = process_tables());
  s_fill(const s_fill&) = delete;
  s_fill& operator=(const s_fill&) = delete;

  // For j increasing: V(i, j) for every i < j, then WM(., j).
  void fill();

  int length() const { return static_cast<int>(sequence.size()); }

  std::string sequence;
  std::vector<int> codes;
  std::unique_ptr<s_hairpin_loop> H;
  std::unique_ptr<s_stacked_pair> S;
  std::unique_ptr<s_internal_loop> VBI;
  std::unique_ptr<s_multi_loop> VM;
  std::unique_ptr<s_energy_matrix> V;
};
