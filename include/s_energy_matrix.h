// The pair matrix V of a single strand: for every pair (i, j) the least free energy
// of the part of the structure it encloses, and the type of loop it closes.
#pragma once

#include "energy_tables.h"

#include <memory>

#include "constants.h"
#include "structs.h"

class s_hairpin_loop;
class s_stacked_pair;
class s_internal_loop;
class s_multi_loop;

class s_energy_matrix {
 public:
  const model_tables& tables;  // the condition every energy is read from
  s_hairpin_loop* H = nullptr;  // loop objects consulted by the fill; not owned
  s_stacked_pair* S = nullptr;
  s_internal_loop* VBI = nullptr;
  s_multi_loop* VM = nullptr;
  int* sequence;  // not owned
  int seqlen;
  std::unique_ptr<int[]> index;               // row starts of the triangular layout
  std::unique_ptr<free_energy_node[]> nodes;  // cell (i, j) at index[i] + j - i

  // Every cell starts at INF with letter N.
  s_energy_matrix(int* seq, int length, const model_tables& tables = process_tables());
  ~s_energy_matrix() = default;
  s_energy_matrix(const s_energy_matrix&) = delete;
  s_energy_matrix& operator=(const s_energy_matrix&) = delete;

  void set_loops(s_hairpin_loop* H, s_stacked_pair* S, s_internal_loop* VBI, s_multi_loop* VM);

  // Computes and stores V(i, j): the least candidate not above 799999, ties to the
  // earlier of hairpin, stack, internal loop and multi-loop.
  void compute_energy(int i, int j);
  // Stored energy of (i, j); INF when i >= j, a cell that does not exist.
  int get_energy(int i, int j) const { return i < j ? nodes[index[i] + j - i].energy : INF; }
  // The cell (i, j), i <= j.
  free_energy_node* get_node(int i, int j) { return &nodes[index[i] + j - i]; }
  // Stored loop letter of (i, j); 'N' when i >= j.
  char get_type(int i, int j) const { return i < j ? nodes[index[i] + j - i].type : 'N'; }
};
