// The pair matrix V of two joined strands: for every pair (i, j) the least free
// energy of the part of the structure it encloses, and the type of loop it closes.
#pragma once

#include <cstddef>
#include <memory>

#include "constants.h"
#include "globals.h"
#include "structs.h"

class p_hairpin_loop;
class p_stacked_pair;
class p_internal_loop;
class p_multi_loop;
class p_multi_loop_sub;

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
  // Row i of the triangular layout lists, in increasing order of j, the cells
  // (i, j) that have been given an energy below INF, with that energy;
  // possible_count[i] is its length. Kept by store(); the internal-loop search of
  // the fill visits only these inner pairs.
  struct possible_pair {
    int j;
    int energy;
  };
  std::unique_ptr<possible_pair[]> possible;
  std::unique_ptr<int[]> possible_count;
  std::unique_ptr<int[]> possible_least;  // no energy of row i's list is below this
  // The cells by column: (i, j) at j(j+1)/2 + i, so that the exterior and multi-loop
  // candidates read V(., j) in order and the internal-loop search finds the inner
  // pairs of an outer pair in a few short runs. The energies and the loop letters.
  std::unique_ptr<int[]> energy_by_column;
  std::unique_ptr<char[]> type_by_column;

  p_energy_matrix(int* seq, int link, int length);
  ~p_energy_matrix() = default;
  p_energy_matrix(const p_energy_matrix&) = delete;
  p_energy_matrix& operator=(const p_energy_matrix&) = delete;

  void set_loops(p_hairpin_loop* H, p_stacked_pair* S, p_internal_loop* VBI, p_multi_loop* VM,
                 p_multi_loop_sub* VM_sub);

  // Stored energy of (i, j); INF when i >= j.
  int get_energy(int i, int j) const { return i < j ? energy_by_column[cell_of(i, j)] : INF; }
  // Stored loop letter of (i, j); 'N' when i >= j.
  char get_type(int i, int j) const { return i < j ? type_by_column[cell_of(i, j)] : 'N'; }
  static std::size_t cell_of(int i, int j) {
    return static_cast<std::size_t>(j) * (j + 1) / 2 + static_cast<std::size_t>(i);
  }

  // Writes the cell (i, j). Every write goes through here, column by column
  // (j increasing), so that the lists of possible pairs stay sorted.
  void store(int i, int j, int energy, char type) {
    const std::size_t cell = cell_of(i, j);
    if (energy < INF) {
      possible_pair* last = &possible[index[i] + possible_count[i]];
      if (energy_by_column[cell] < INF && possible_count[i] > 0 && last[-1].j == j) {
        last[-1].energy = energy;  // the same cell written again
      } else {
        *last = {j, energy};
        ++possible_count[i];
      }
      if (energy < possible_least[i]) possible_least[i] = energy;
    }
    energy_by_column[cell] = energy;
    type_by_column[cell] = type;
  }
  // column(j)[i] is V(i, j) for i <= j (INF on the diagonal).
  const int* column(int j) const {
    return &energy_by_column[static_cast<std::size_t>(j) * (j + 1) / 2];
  }
  // The cells of row i given an energy below INF: [possible_begin(i), possible_end(i)).
  const possible_pair* possible_begin(int i) const { return &possible[index[i]]; }
  const possible_pair* possible_end(int i) const { return &possible[index[i] + possible_count[i]]; }

  // Computes and stores V(i, j) for the minimum-free-energy fold.
  void compute_energy(int i, int j);
  // The same for the suboptimal fold: its multi-loops, the strictly least
  // candidate with no acceptance limit, stored always ('N' with INF when none).
  void compute_energy_sub(int i, int j);
  // The same restricted to hairpins and stacked pairs.
  void compute_energy_simplified(int i, int j);
};
