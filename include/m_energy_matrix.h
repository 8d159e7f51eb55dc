// The pair matrix V of several strands joined end to end: for every pair (i, j) the
// least free energy of the part of the structure it encloses, and the type of loop it
// closes. The strand ends are the junction list b of num_b positions.
#pragma once

#include "energy_tables.h"

#include <memory>

#include "constants.h"
#include "structs.h"

class m_hairpin_loop;
class m_stacked_pair;
class m_internal_loop;
class m_multi_loop;
class m_given_structure;

class m_energy_matrix {
 public:
  const model_tables& tables;  // the condition every energy is read from
  m_hairpin_loop* H = nullptr;  // loop objects consulted by the fill; not owned
  m_stacked_pair* S = nullptr;
  m_internal_loop* VBI = nullptr;
  m_multi_loop* VM = nullptr;
  int* sequence;  // not owned
  int seqlen;
  std::unique_ptr<int[]> index;               // row starts of the triangular layout
  std::unique_ptr<free_energy_node[]> nodes;  // cell (i, j) at index[i] + j - i
  int* b;                                     // junction list, not owned
  int num_b;
  // When set, only the given structure's pairs, each with the loop kind it closes there.
  const m_given_structure* given = nullptr;
  // Whether only loops that join their strands count: the stack whose two pairs have a
  // strand end on both sides (ends after i and after j - 1) holds two ends, and the two
  // helices it would join belong to strands that nothing else joins, so it is left out.
  // Off, the stack takes that loop as the loop where the strands meet.
  bool connected_only = false;

  // Refuses a junction list that does not fit length bases (check_junction_list);
  // every cell starts at INF with letter N.
  m_energy_matrix(int* seq, int num_b, int* b, int length, const model_tables& tables = process_tables());
  ~m_energy_matrix() = default;
  m_energy_matrix(const m_energy_matrix&) = delete;
  m_energy_matrix& operator=(const m_energy_matrix&) = delete;

  void set_loops(m_hairpin_loop* H, m_stacked_pair* S, m_internal_loop* VBI, m_multi_loop* VM);

  // Stored energy of (i, j); INF when i >= j.
  int get_energy(int i, int j) const { return i < j ? nodes[index[i] + j - i].energy : INF; }
  // Stored loop letter of (i, j); 'N' when i >= j.
  char get_type(int i, int j) const { return i < j ? nodes[index[i] + j - i].type : 'N'; }

  // Computes and stores V(i, j) for the minimum-free-energy fold: the least candidate
  // not above 799999, ties to the earlier of hairpin, stack, internal loop, regular
  // multi-loop and (with strand ends) the loop that holds one.
  void compute_energy(int i, int j);
  // The same candidates kept as the suboptimal fill keeps them: the strictly least
  // with no limit, always stored (INF and N when every candidate is INF).
  void compute_energy_sub(int i, int j);
  // The same restricted to hairpins and stacked pairs.
  void compute_energy_simplified(int i, int j);

 private:
  // The five candidates of (i, j) in rank order; INF where none applies.
  void candidates(int i, int j, int (&candidate)[5]) const;
  void store(int i, int j, int energy, char type) {
    nodes[index[i] + j - i].energy = energy;
    nodes[index[i] + j - i].type = type;
  }
};
