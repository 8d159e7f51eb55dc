// The pair matrix V of two joined strands: for every pair (i, j) the least free
// energy of the part of the structure it encloses, and the type of loop it closes.
#pragma once

#include <memory>

#include "constants.h"
#include "globals.h"
#include "structs.h"

class p_hairpin_loop;
class p_stacked_pair;
class p_internal_loop;
class p_multi_loop;
class p_multi_loop_sub;

// Whether two nucleotide codes pair; a table filled once from can_pair.
extern bool p_pair_table[4][4];
inline bool p_can_pair(int code1, int code2) { return p_pair_table[code1][code2]; }

// Terminal AU penalty of a pair of codes: every pair but C-G and G-C pays it.
inline int p_au_penalty(const miscinfo& m, int code1, int code2) {
  return ((code1 == 1 && code2 == 2) || (code1 == 2 && code2 == 1)) ? 0 : m.terminal_AU_penalty;
}

class p_energy_matrix {
 public:
  p_hairpin_loop* H = nullptr;  // loop objects consulted by the fill; not owned
  p_stacked_pair* S = nullptr;
  p_internal_loop* VBI = nullptr;
  p_multi_loop* VM = nullptr;
  p_multi_loop_sub* VM_sub = nullptr;
  int* sequence;  // not owned
  int seqlen;
  std::unique_ptr<int[]> index;  // row starts of the triangular layout
  int link;
  std::unique_ptr<free_energy_node[]> nodes;  // cell (i, j) at index[i] + j - i

  p_energy_matrix(int* seq, int link, int length);
  ~p_energy_matrix() = default;
  p_energy_matrix(const p_energy_matrix&) = delete;
  p_energy_matrix& operator=(const p_energy_matrix&) = delete;

  void set_loops(p_hairpin_loop* H, p_stacked_pair* S, p_internal_loop* VBI, p_multi_loop* VM,
                 p_multi_loop_sub* VM_sub);

  // Stored energy of (i, j); INF when i >= j.
  int get_energy(int i, int j) const { return i < j ? nodes[index[i] + j - i].energy : INF; }
  // Stored loop letter of (i, j); 'N' when i >= j.
  char get_type(int i, int j) const { return i < j ? nodes[index[i] + j - i].type : 'N'; }

  // Computes and stores V(i, j) for the minimum-free-energy fold.
  void compute_energy(int i, int j);
  // The same restricted to hairpins and stacked pairs.
  void compute_energy_simplified(int i, int j);
};
