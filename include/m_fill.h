// The fold of several strands joined end to end: the loop objects, the matrices and
// their wiring, the fill of V, WM and WM_link in the column order of the two-strand
// fold, the exterior W and the backtrack. With several strands the exterior holds the
// connected structures only: no strand end lies in its unpaired part (every end lies
// under an exterior helix), and no loop holds two ends (the pair matrix leaves out the
// stack with strand ends on both sides, m_energy_matrix::connected_only). Its helices
// take their dangles as the two-strand fold's exterior does; with one strand it is the
// one-strand fold's exterior. With a given structure (restrict_to) the same fill prices
// that structure alone.
#pragma once

#include "energy_tables.h"

#include <memory>
#include <string>
#include <vector>

#include "m_energy_matrix.h"
#include "m_given_structure.h"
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

  // Only the decompositions of the given structure (which must outlive the fill and
  // have one entry per base); call before fill. The backtrack writes its choices into it.
  void restrict_to(m_given_structure* structure);

  // For j increasing: V(i, j) for every i < j, then WM(., j), then, when there are
  // strand ends, WM_link(., j); then the exterior W.
  void fill();

  // The least energy of the whole (W of the last base); INF when no structure is possible.
  int energy() const { return W.back(); }
  // The structure of that energy, dot-bracket with '&' between the strands; empty when
  // none is possible. After fill.
  std::string backtrack();

  // Visits the candidates of W(j), j >= 1, in fill order: the last base unpaired
  // (free_last), then for each i a helix from i or i + 1 to j or j - 1 after the prefix
  // 0..i-1 (helix to helix_53, split point i). No strand end lies in the unpaired part:
  // not beside an unpaired base, nor between an exterior helix and the one before it.
  template <class Visit>
  void visit_exterior(int j, Visit&& visit) const;

  int length() const { return static_cast<int>(sequence.size()); }

  std::string sequence;    // the joined characters
  std::vector<int> codes;  // their nucleotide codes
  std::vector<int> b;      // the junction list
  std::unique_ptr<m_hairpin_loop> H;
  std::unique_ptr<m_stacked_pair> S;
  std::unique_ptr<m_internal_loop> VBI;
  std::unique_ptr<m_multi_loop> VM;
  std::unique_ptr<m_energy_matrix> V;
  std::vector<int> W;  // W[j]: the least exterior prefix 0..j

 private:
  void allocate_space();
  m_given_structure* given = nullptr;  // not owned
};
