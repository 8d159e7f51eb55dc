// Multi-loops of several strands joined end to end.
#include "m_multi_loop.h"

#include "../duohelix/p_alloc.h"
#include "energy_tables.h"

using namespace loop_terms;

m_multi_loop::m_multi_loop(int* seq, int count, int* ends_list, int length, const model_tables& set)
    : tables(set), sequence(seq), seqlen(length), b(ends_list), num_b(count) {
  check_junction_list(num_b, b, length);
  index = p_triangular_index(length, "m_multi_loop");
  const std::size_t cells = p_triangular_size(length);
  WM = p_allocate_array<int>(cells, "m_multi_loop");
  WM_link = p_allocate_array<int>(cells, "m_multi_loop");
  for (std::size_t k = 0; k < cells; ++k) WM[k] = WM_link[k] = INF;
}

void m_multi_loop::set_energy_matrix(m_energy_matrix* matrix) { V = matrix; }

template <bool junction>
void m_multi_loop::fill_stretches(int j) {
  int* cells = junction ? WM_link.get() : WM.get();
  for (int i = j - 4; i >= 0; --i) {
    // A stretch of a given structure holds every pair it meets whole.
    if (given && !given->closed(i, j)) {
      cells[index[i] + j - i] = INF;
      continue;
    }
    multi_loop_candidates::least_energy least;
    visit_stretch<junction>(i, j, least);
    cells[index[i] + j - i] = least.energy;
  }
}

void m_multi_loop::compute_energy_WM(int j) { fill_stretches<false>(j); }

void m_multi_loop::compute_energy_WM_link(int j) { fill_stretches<true>(j); }

int m_multi_loop::compute_energy_regular(int i, int j) {
  const junction_set e = ends();
  if (e.after(i) || e.after(j - 1)) return INF;
  const miscinfo& m = *tables.folding.misc;
  multi_loop_candidates::least_energy least;
  visit_regular(i, j, least);
  // The closing helix pays one helix penalty and its terminal AU penalty.
  return least.energy + multi_loop_cost(m, 1, 0) + terminal_au(m, sequence[i], sequence[j]);
}

int m_multi_loop::compute_energy_link(int i, int j) {
  if (!ends().encloses(i, j)) return INF;
  const miscinfo& m = *tables.folding.misc;
  multi_loop_candidates::least_energy least;
  visit_link(i, j, least);
  // The loop where the strands meet pays the intermolecular initiation.
  return least.energy + m.intermolecular_initiation + terminal_au(m, sequence[i], sequence[j]);
}
