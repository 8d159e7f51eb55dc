// Multi-loops of two joined strands for the suboptimal fold.
#include "p_multi_loop_sub.h"

#include "p_alloc.h"

namespace {

// A cell whose least candidate contains an impossible term keeps INF.
int possible_or_inf(int e) { return e <= INF - 1 ? e : INF; }

}  // namespace

p_multi_loop_sub::p_multi_loop_sub(int* seq, int last_of_strand1, int length, const model_tables& set)
    : p_sub_recurrences(seq, last_of_strand1, length, set) {
  index = p_triangular_index(length, "p_multi_loop_sub");
  const std::size_t cells = p_triangular_size(length);
  FM = p_allocate_array<int>(cells, "p_multi_loop_sub");
  FM_link = p_allocate_array<int>(cells, "p_multi_loop_sub");
  FM1 = p_allocate_array<int>(cells, "p_multi_loop_sub");
  FM1_link = p_allocate_array<int>(cells, "p_multi_loop_sub");
  for (std::size_t k = 0; k < cells; ++k) FM[k] = FM_link[k] = FM1[k] = FM1_link[k] = INF;
}

void p_multi_loop_sub::set_energy_matrix(p_energy_matrix* matrix) { V = matrix; }

void p_multi_loop_sub::compute_energy_FM1(int j) {
  for (int i = j - 1; i >= 0; --i) {
    least_candidate least;
    visit_FM1(i, j, least);
    FM1[index[i] + j - i] = possible_or_inf(least.energy);
  }
}

void p_multi_loop_sub::compute_energy_FM(int j) {
  // Descending i: FM(i, k) for k < j lies in earlier columns, FM1(k, j) in this one.
  for (int i = j - 1; i >= 0; --i) {
    least_candidate least;
    visit_FM(i, j, least);
    FM[index[i] + j - i] = possible_or_inf(least.energy);
  }
}

void p_multi_loop_sub::compute_energy_FM1_link(int j) {
  for (int i = j - 1; i >= 0; --i) {
    least_candidate least;
    visit_FM1_link(i, j, least);
    FM1_link[index[i] + j - i] = possible_or_inf(least.energy);
  }
}

void p_multi_loop_sub::compute_energy_FM_link(int j) {
  for (int i = j - 1; i >= 0; --i) {
    if (loop_terms::strand_break{link}.encloses(i, j)) continue;  // keeps INF
    least_candidate least;
    visit_FM_link(i, j, least);
    FM_link[index[i] + j - i] = least.energy;
  }
}

int p_multi_loop_sub::compute_energy(int i, int j) {
  least_candidate least;
  visit_multi(i, j, least);
  if (least.energy > INF - 1) return INF;
  return least.energy + closing_regular(i, j);
}

int p_multi_loop_sub::compute_energy_link(int i, int j) {
  least_candidate least;
  visit_multi_link(i, j, least);
  if (least.energy > INF - 1) return INF;
  return least.energy + closing_link(i, j);
}
