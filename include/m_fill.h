// The fill of the pair matrix V and the multi-loop matrices of several strands joined
// end to end, for tests and callers: the loop objects, the matrices and their wiring,
// and the fill in the column order of the two-strand fold. No backtrack.
#pragma once

#include "energy_tables.h"

#include <memory>
#include <string>
#include <vector>

#include "m_energy_matrix.h"
#include "m_hairpin_loop.h"
#include "m_internal_loop.h"
#include "m_multi_loop.h"
#include "m_stacked_pair.h"

class m_fill {
 public:
  const model_tables& tables;  // the condition every energy is read from
  // Longest joined sequence: the two-strand fold's two strands of MAXSLEN bases.
  static constexpr int kMaxLength = 2 * MAXSLEN;

  // The strands joined in the order given; each is checked like a folded strand
  // (check_sequence), and the joined sequence may hold at most kMaxLength bases.
  explicit m_fill(const std::vector<std::string>& strands, const model_tables& tables = process_tables());
  // A joined sequence and its junction list (check_junction_list).
  m_fill(const std::string& joined, const std::vector<int>& junctions, const model_tables& tables = process_tables());
  m_fill(const m_fill&) = delete;
  m_fill& operator=(const m_fill&) = delete;

  // For j increasing: V(i, j) for every i < j, then WM(., j), then, when there are
  // strand ends, WM_link(., j).
  void fill();

  int length() const { return static_cast<int>(sequence.size()); }

  std::string sequence;    // the joined characters
  std::vector<int> codes;  // their nucleotide codes
  std::vector<int> b;      // the junction list
  std::unique_ptr<m_hairpin_loop> H;
  std::unique_ptr<m_stacked_pair> S;
  std::unique_ptr<m_internal_loop> VBI;
  std::unique_ptr<m_multi_loop> VM;
  std::unique_ptr<m_energy_matrix> V;

 private:
  void allocate_space();
};
