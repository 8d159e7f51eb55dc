// Multi-loops of two joined strands for the minimum-free-energy fold.
#include "p_multi_loop.h"

#include <algorithm>

#include "p_alloc.h"

p_multi_loop::p_multi_loop(int* seq, int link, int length)
    : sequence(seq), seqlen(length), link(link) {
  index = p_triangular_index(length, "p_multi_loop");
  const std::size_t cells = p_triangular_size(length);
  WM = p_allocate_array<int>(cells, "p_multi_loop");
  WM_link = p_allocate_array<int>(cells, "p_multi_loop");
  WM_by_column = p_allocate_array<int>(cells, "p_multi_loop");
  WM_link_by_column = p_allocate_array<int>(cells, "p_multi_loop");
  for (std::size_t k = 0; k < cells; ++k) {
    WM[k] = WM_link[k] = INF;
    WM_by_column[k] = WM_link_by_column[k] = INF;
  }
  WM_row_least = p_allocate_array<int>(length, "p_multi_loop");
  WM_column_least = p_allocate_array<int>(length, "p_multi_loop");
  WM_link_row_least = p_allocate_array<int>(length, "p_multi_loop");
  WM_link_column_least = p_allocate_array<int>(length, "p_multi_loop");
  for (int k = 0; k < length; ++k) {
    WM_row_least[k] = WM_column_least[k] = INF;
    WM_link_row_least[k] = WM_link_column_least[k] = INF;
  }
}

void p_multi_loop::set_energy_matrix(p_energy_matrix* V) { this->V = V; }

void p_multi_loop::compute_energy_WM(int j) {
  for (int i = j - 4; i >= 0; --i) {
    int best = INF;
    auto keep_least = [&best](int e, int, int) {
      if (e < best) best = e;
    };
    // Row i and column j of WM are filled for the columns before j and the rows
    // after i, which are all the cells the splits read.
    auto cannot_win = [&best](int least) { return least >= best; };
    visit_WM(i, j, keep_least, false, cannot_win);
    if (best > 799999) visit_WM(i, j, keep_least, true);  // nothing possible: the exact least
    WM[index[i] + j - i] = best;
    WM_by_column[column_start(j) + i] = best;
    if (best < WM_row_least[i]) WM_row_least[i] = best;
    if (best < WM_column_least[j]) WM_column_least[j] = best;
  }
}

void p_multi_loop::compute_energy_WM_link(int j) {
  for (int i = j - 4; i >= 0; --i) {
    int best = INF;
    auto keep_least = [&best](int e, int, int) {
      if (e < best) best = e;
    };
    auto cannot_win = [&best](int least) { return least >= best; };
    visit_WM_link(i, j, keep_least, false, cannot_win);
    if (best > 799999) visit_WM_link(i, j, keep_least, true);
    WM_link[index[i] + j - i] = best;
    WM_link_by_column[column_start(j) + i] = best;
    if (best < WM_link_row_least[i]) WM_link_row_least[i] = best;
    if (best < WM_link_column_least[j]) WM_link_column_least[j] = best;
  }
}

int p_multi_loop::compute_energy_regular(int i, int j) {
  return compute_energy_regular_below(i, j, INF);
}

int p_multi_loop::compute_energy_link(int i, int j) { return compute_energy_link_below(i, j, INF); }

int p_multi_loop::compute_energy_regular_below(int i, int j, int bound) {
  if (i == link || j - 1 == link) return INF;
  const int closing =
      misc.multi_offset + misc.multi_helix_penalty + p_au_penalty(misc, sequence[i], sequence[j]);
  if (bound < INF) {
    // A stretch from row i+1 or i+2, one ending in column j-1 or j-2, and the
    // dangles with their free bases.
    const int dt = dangle_top[sequence[i]][sequence[j]][sequence[i + 1]];
    const int db = dangle_bot[sequence[i]][sequence[j]][sequence[j - 1]];
    const int fb = misc.multi_free_base_penalty;
    const int extra = std::min({0, dt + fb, db + fb, dt + db + 2 * fb});
    const int first = std::min(WM_row_least[i + 1], WM_row_least[i + 2]);
    const int second = std::min(WM_column_least[j - 1], WM_column_least[j - 2]);
    if (first + second + extra + closing >= bound) return bound;
  }
  int best = INF;
  visit_regular(i, j, [&best](int e, int, int) {
    if (e < best) best = e;
  });
  return best + closing;
}

int p_multi_loop::compute_energy_link_below(int i, int j, int bound) {
  if (link < i || link >= j) return INF;
  const int closing = misc.intermolecular_initiation + p_au_penalty(misc, sequence[i], sequence[j]);
  if (bound < INF) {
    const int dt = dangle_top[sequence[i]][sequence[j]][sequence[i + 1]];
    const int db = dangle_bot[sequence[i]][sequence[j]][sequence[j - 1]];
    const int extra = std::min({0, dt, db, dt + db});
    // Every candidate joins a stretch from row i+1, i+2 or link+1 with one ending in
    // column j-1, j-2 or link.
    const int first =
        std::min({WM_link_row_least[i + 1], WM_link_row_least[i + 2], WM_link_row_least[link + 1]});
    const int second = std::min(
        {WM_link_column_least[j - 1], WM_link_column_least[j - 2], WM_link_column_least[link]});
    if (first + second + extra + closing >= bound) return bound;
  }
  int best = INF;
  visit_link(i, j, [&best](int e, int, int) {
    if (e < best) best = e;
  });
  return best + closing;
}
