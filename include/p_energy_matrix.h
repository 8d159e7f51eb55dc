// The pair matrix V of two joined strands: for every pair (i, j) the least free
// energy of the part of the structure it encloses, and the type of loop it closes.
#pragma once

#include "energy_tables.h"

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
  const model_tables& tables;  // the condition every energy is read from
  const energy_tables fill_tables;  // fill_tables, held by value: one load fewer per read
  p_hairpin_loop* H = nullptr;  // loop objects consulted by the fill; not owned
  p_stacked_pair* S = nullptr;
  p_internal_loop* VBI = nullptr;
  p_multi_loop* VM = nullptr;
  p_multi_loop_sub* VM_sub = nullptr;
  int* sequence;  // not owned
  int seqlen;
  int link;
  // The last kBand columns stored, by row: V(i, j) at band[i * band_stride + j % kBand]
  // for j from band_column - kBand + 1 to band_column (INF where nothing was stored);
  // band_stride is kBand, or the length when shorter (the columns then never wrap).
  // The internal-loop search reads its inner pairs here, a short run of each row; they
  // lie within MAXLOOP + 2 columns of the outer pair's. Kept by store().
  static constexpr int kBand = 64;
  static_assert(kBand >= MAXLOOP + 3 && (kBand & (kBand - 1)) == 0, "a power of two past MAXLOOP");
  int band_stride;
  std::unique_ptr<int[]> band;
  int band_column = -1;
  std::unique_ptr<int[]> possible_least;  // no energy stored in row i is below this
  // While the fill is at column rows_least_column, visiting i = 0, 1, ...: no energy
  // stored in the rows x to rows_least_column - 2 is below rows_least_from[x], for x
  // past the i being filled (those rows receive their cell of the column later).
  std::unique_ptr<int[]> rows_least_from;
  int rows_least_column = -1;

  // The sums of V(ip, jp) with the inner pair's terms in a loop that holds the break
  // (loop_energies::junction_inner_5 / _3): its stem term alone (stem) and with the
  // dangle it gives the free stretch (stretch). store() folds them into least values,
  // for the pairs on strand 2 by column jp (stem5 and stretch5 over ip > link, past5
  // the stem over ip > link + 1) and for those on strand 1 by row ip (stem3 and
  // stretch3 over jp <= link, before3 the stem over jp < link).
  struct junction_least {
    int stem5 = INF;
    int stretch5 = INF;
    int past5 = INF;
    int upto5 = INF;  // see junction5_up_to
    int stem3 = INF;
    int stretch3 = INF;
    int before3 = INF;
    int from3 = INF;  // see junction3_from_row
  };
  std::unique_ptr<junction_least[]> junction;
  // Whether those least values are exact: no cell was stored twice with a higher energy.
  bool junction_least_exact = true;
  // The least stretch5 in the columns up to B.
  int junction5_up_to(int B) {
    if (B < 0) return INF;
    while (junction5_upto_last < B) {
      const int k = ++junction5_upto_last;
      const int before = k > 0 ? junction[k - 1].upto5 : INF;
      const int here = junction[k].stretch5;
      junction[k].upto5 = here < before ? here : before;
    }
    return junction[B].upto5;
  }
  // The least stretch3 in the rows from x on.
  int junction3_from_row(int x) {
    if (x > link) return INF;
    if (!junction3_from_ready) {
      int least = INF;
      for (int r = link; r >= 0; --r) {
        if (junction[r].stretch3 < least) least = junction[r].stretch3;
        junction[r].from3 = least;
      }
      junction3_from_ready = true;
    }
    return junction[x].from3;
  }

  // The cells by column, the energies and the loop letters: (i, j) at j(j+1)/2 + i, so
  // that the exterior and multi-loop candidates read V(., j) in order.
  std::unique_ptr<int[]> energy_by_column;
  std::unique_ptr<char[]> type_by_column;

  p_energy_matrix(int* seq, int link, int length, const model_tables& tables = process_tables());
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

  // Writes the cell (i, j). The fill writes column by column (j increasing).
  void store(int i, int j, int energy, char type) {
    const std::size_t cell = cell_of(i, j);
    if (j > band_column) advance_band(j);
    if (j > band_column - kBand) {
      band[static_cast<std::size_t>(i) * band_stride + (j & (kBand - 1))] = energy;
    }
    possible_least[i] = energy < possible_least[i] ? energy : possible_least[i];
    if (energy > energy_by_column[cell]) junction_least_exact = false;
    if (link >= 0 && (i > link || j <= link)) store_junction(i, j, energy);
    energy_by_column[cell] = energy;
    type_by_column[cell] = type;
  }
  // Moves the band on to column j when it is behind: the columns not stored yet hold INF.
  void reach_column(int j) {
    if (j > band_column) advance_band(j);
  }
  // Whether the band holds the columns first to last of every row.
  bool band_holds(int first, int last) const {
    return first > band_column - kBand && last <= band_column;
  }
  // band_row(i)[j % kBand] is V(i, j) for the columns the band holds.
  const int* band_row(int i) const { return &band[static_cast<std::size_t>(i) * band_stride]; }
  // column(j)[i] is V(i, j) for i <= j (INF on the diagonal).
  const int* column(int j) const {
    return &energy_by_column[static_cast<std::size_t>(j) * (j + 1) / 2];
  }
  // Starts the column j of a fill that then visits i = 0, 1, ... in order: works out
  // rows_least_from for it.
  void begin_column(int j) {
    int least = INF;
    for (int x = j - 2; x >= 0; --x) {
      if (possible_least[x] < least) least = possible_least[x];
      rows_least_from[x] = least;
    }
    rows_least_column = j;
  }
  // Computes and stores V(i, j) for the minimum-free-energy fold.
  void compute_energy(int i, int j);
  // The same for the suboptimal fold: its multi-loops, the strictly least
  // candidate with no acceptance limit, stored always ('N' with INF when none).
  void compute_energy_sub(int i, int j);
  // The same restricted to hairpins and stacked pairs.
  void compute_energy_simplified(int i, int j);

 private:
  // Moves the band on to column j: the columns after band_column up to j start empty.
  void advance_band(int j);
  // The junction loops' least values with the cell (i, j), a pair on one strand.
  void store_junction(int i, int j, int energy);
  int junction5_upto_last = -1;
  bool junction3_from_ready = false;
};
