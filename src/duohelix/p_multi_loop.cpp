// Multi-loops of two joined strands for the minimum-free-energy fold.
#include "p_multi_loop.h"

#include <algorithm>

#include "p_alloc.h"

using namespace loop_terms;

p_multi_loop::p_multi_loop(int* seq, int link_position, int length)
    : sequence(seq), seqlen(length), link(link_position) {
  index = p_triangular_index(length, "p_multi_loop");
  const std::size_t cells = p_triangular_size(length);
  WM = p_allocate_array<int>(cells, "p_multi_loop");
  for (std::size_t k = 0; k < cells; ++k) WM[k] = INF;
  // The strands' triangles: 0..link and link+1..length-1 (one of them empty without a
  // junction).
  const int first = (link >= 0 && link < length) ? link + 1 : length;
  const std::size_t link_cells = p_triangular_size(first) + p_triangular_size(length - first);
  WM_link = p_allocate_array<int>(link_cells, "p_multi_loop");
  for (std::size_t k = 0; k < link_cells; ++k) WM_link[k] = INF;
  link_row_start = p_allocate_array<int>(length, "p_multi_loop");
  int start = 0;  // the cell (i, i)
  for (int i = 0; i < length; ++i) {
    if (i == first) start = static_cast<int>(p_triangular_size(first));
    link_row_start[i] = start - i;
    start += (i < first ? first : length) - i;
  }
  const std::size_t n = static_cast<std::size_t>(length);
  ring = p_allocate_array<int>(6 * n, "p_multi_loop");
  link_column = p_allocate_array<int>(n, "p_multi_loop");
  inf_column = p_allocate_array<int>(n, "p_multi_loop");
  for (std::size_t k = 0; k < 6 * n; ++k) ring[k] = INF;
  for (std::size_t k = 0; k < n; ++k) link_column[k] = inf_column[k] = INF;
  helix_column = p_allocate_array<int>(3 * n, "p_multi_loop");
  WM_row_least = p_allocate_array<int>(length, "p_multi_loop");
  WM_column_least = p_allocate_array<int>(length, "p_multi_loop");
  WM_link_row_least = p_allocate_array<int>(length, "p_multi_loop");
  WM_link_column_least = p_allocate_array<int>(length, "p_multi_loop");
  for (int k = 0; k < length; ++k) {
    WM_row_least[k] = WM_column_least[k] = INF;
    WM_link_row_least[k] = WM_link_column_least[k] = INF;
  }
}

void p_multi_loop::set_energy_matrix(p_energy_matrix* matrix) { V = matrix; }

void p_multi_loop::fill_helices(int j) {
  helix_column_of = j;
  const loop_terms::strand_break b{link};
  const fill_cells_of_v cells{*this, sequence};
  int* of_wm = helix_column.get();
  int* of_link = of_wm + seqlen;
  int* of_exterior = of_link + seqlen;
  const int* vj = V->column(j);
  const int* vj1 = V->column(j - 1);
  // The stretches of WM_link over the break are never filled.
  const int i_last = b.encloses(0, j) ? link + 1 : 0;
  for (int i = j - 4; i >= 0; --i) {
    const multi_loop_candidates::helix_sums sums = multi_loop_candidates::helix_terms(cells, i, j);
    const int e0 = vj[i] < INF ? sums.e[0] : kNoHelix;
    const int e1 = vj[i + 1] < INF ? sums.e[1] : kNoHelix;
    const int e2 = vj1[i] < INF ? sums.e[2] : kNoHelix;
    const int e3 = vj1[i + 1] < INF ? sums.e[3] : kNoHelix;
    of_exterior[i] = std::min(std::min(e0, e1), std::min(e2, e3));
    multi_loop_candidates::least_energy wm;
    multi_loop_candidates::visit_helices<false>(b, i, j, sums, wm);
    of_wm[i] = wm.energy;
    if (i >= i_last) {
      multi_loop_candidates::least_energy in_link;
      multi_loop_candidates::visit_helices<true>(b, i, j, sums, in_link);
      of_link[i] = in_link.energy;
    }
  }
}

template <bool junction>
void p_multi_loop::fill_stretches_of(int j) {
  if (helix_column_of != j) fill_helices(j);
  int* cells = junction ? WM_link.get() : WM.get();
  const int slot = j % 3;
  int* by_column = &ring[static_cast<std::size_t>(3 * junction + slot) * seqlen];
  for (int i = j < 3 ? 0 : j - 3; i <= j; ++i) by_column[i] = INF;
  ring_column[junction][slot] = j;
  const fill_cells fill(*this);
  const loop_terms::strand_break b{link};
  int* row_least = junction ? WM_link_row_least.get() : WM_row_least.get();
  int* column_least = junction ? WM_link_column_least.get() : WM_column_least.get();
  // A stretch of WM_link lies on one strand.
  const int i_last = (junction && b.encloses(0, j)) ? link + 1 : 0;
  for (int i = 0; i < i_last && i < j - 3; ++i) by_column[i] = INF;
  for (int i = j - 4; i >= i_last; --i) {
    multi_loop_candidates::least_energy least;
    // Row i and column j are filled for the columns before j and the rows after i,
    // which are all the cells the splits read.
    auto cannot_win = [&least](int bound) { return bound >= least.energy; };
    multi_loop_candidates::stretch<junction>(b, fill, i, j, least, false, cannot_win);
    // Nothing possible: the exact least, over every split.
    if (least.energy > loop_terms::kAcceptLimit) {
      multi_loop_candidates::stretch<junction>(b, fill, i, j, least, true,
                                               [](int) { return false; });
    }
    const int best = least.energy;
    if (junction) {
      cells[link_row_start[i] + j] = best;
    } else {
      cells[index[i] + j - i] = best;
    }
    by_column[i] = best;
    if (junction && j == link) link_column[i] = best;
    if (best < row_least[i]) row_least[i] = best;
    if (best < column_least[j]) column_least[j] = best;
  }
}

template void p_multi_loop::fill_stretches_of<false>(int j);
template void p_multi_loop::fill_stretches_of<true>(int j);

int p_multi_loop::compute_energy_regular(int i, int j) {
  return compute_energy_regular_below(i, j, INF);
}

int p_multi_loop::compute_energy_link(int i, int j) { return compute_energy_link_below(i, j, INF); }

int p_multi_loop::compute_energy_regular_below(int i, int j, int bound) {
  const strand_break b{link};
  if (b.after(i) || b.after(j - 1)) return INF;
  const energy_tables& t = folding_tables;
  const miscinfo& m = *t.misc;
  const int* c = sequence;
  // The closing helix pays one helix penalty and its terminal AU penalty.
  const int closing = multi_loop_cost(m, 1, 0) + terminal_au(m, c[i], c[j]);
  if (bound < INF) {
    // A stretch from row i+1 or i+2, one ending in column j-1 or j-2, and the
    // dangles with their free bases.
    const int dt = dangle_3(t, c, j, i);
    const int db = dangle_5(t, c, j, i);
    const int fb = m.multi_free_base_penalty;
    const int extra = std::min({0, dt + fb, db + fb, dt + db + 2 * fb});
    const int first = std::min(WM_row_least[i + 1], WM_row_least[i + 2]);
    const int second = std::min(WM_column_least[j - 1], WM_column_least[j - 2]);
    if (first + second + extra + closing >= bound) return bound;
  }
  multi_loop_candidates::least_energy least;
  multi_loop_candidates::regular(strand_break{link}, fill_cells(*this), i, j, least);
  return least.energy + closing;
}

int p_multi_loop::compute_energy_link_below(int i, int j, int bound) {
  if (!strand_break{link}.encloses(i, j)) return INF;
  const energy_tables& t = folding_tables;
  const miscinfo& m = *t.misc;
  const int* c = sequence;
  // The loop where the strands meet pays the intermolecular initiation.
  const int closing = m.intermolecular_initiation + terminal_au(m, c[i], c[j]);
  if (bound < INF) {
    const int dt = dangle_3(t, c, j, i);
    const int db = dangle_5(t, c, j, i);
    const int extra = std::min({0, dt, db, dt + db});
    // Every candidate joins a stretch from row i+1, i+2 or link+1 with one ending in
    // column j-1, j-2 or link.
    const int first =
        std::min({WM_link_row_least[i + 1], WM_link_row_least[i + 2], WM_link_row_least[link + 1]});
    const int second = std::min(
        {WM_link_column_least[j - 1], WM_link_column_least[j - 2], WM_link_column_least[link]});
    if (first + second + extra + closing >= bound) return bound;
  }
  multi_loop_candidates::least_energy least;
  multi_loop_candidates::junction_loop(strand_break{link}, fill_cells(*this), link, i, j, least);
  return least.energy + closing;
}
