// Multi-loops of two joined strands for the minimum-free-energy fold.
#include "p_multi_loop.h"

#include "p_alloc.h"

p_multi_loop::p_multi_loop(int* seq, int link, int length)
    : sequence(seq), seqlen(length), link(link) {
  index = p_triangular_index(length, "p_multi_loop");
  const std::size_t cells = p_triangular_size(length);
  WM = p_allocate_array<int>(cells, "p_multi_loop");
  WM_link = p_allocate_array<int>(cells, "p_multi_loop");
  for (std::size_t k = 0; k < cells; ++k) {
    WM[k] = INF;
    WM_link[k] = INF;
  }
}

void p_multi_loop::set_energy_matrix(p_energy_matrix* V) { this->V = V; }

void p_multi_loop::compute_energy_WM(int j) {
  for (int i = j - 4; i >= 0; --i) {
    int best = INF;
    visit_WM(i, j, [&best](int e, int, int) {
      if (e < best) best = e;
    });
    WM[index[i] + j - i] = best;
  }
}

void p_multi_loop::compute_energy_WM_link(int j) {
  for (int i = j - 4; i >= 0; --i) {
    int best = INF;
    visit_WM_link(i, j, [&best](int e, int, int) {
      if (e < best) best = e;
    });
    WM_link[index[i] + j - i] = best;
  }
}

int p_multi_loop::compute_energy_regular(int i, int j) {
  if (i == link || j - 1 == link) return INF;
  int best = INF;
  visit_regular(i, j, [&best](int e, int, int) {
    if (e < best) best = e;
  });
  return best + misc.multi_offset + misc.multi_helix_penalty +
         p_au_penalty(misc, sequence[i], sequence[j]);
}

int p_multi_loop::compute_energy_link(int i, int j) {
  if (link < i || link >= j) return INF;
  int best = INF;
  visit_link(i, j, [&best](int e, int, int) {
    if (e < best) best = e;
  });
  return best + misc.intermolecular_initiation + p_au_penalty(misc, sequence[i], sequence[j]);
}
