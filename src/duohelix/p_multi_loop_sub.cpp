// Multi-loops of two joined strands for the suboptimal fold.
#include "p_multi_loop_sub.h"

#include <algorithm>

#include "p_alloc.h"

namespace {

// A cell whose least candidate contains an impossible term keeps INF.
int possible_or_inf(int e) { return e <= INF - 1 ? e : INF; }

// The least of least and x[k] + y[k] for k < count.
int least_of_sums(const int* x, const int* y, int count, int least) {
  for (int k = 0; k < count; ++k) least = std::min(least, x[k] + y[k]);
  return least;
}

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
  grouped_ = tables.folding.misc->multi_free_base_penalty >= 0;
  branch_column_.assign(length + 1, INF);
  for (int p = 0; p < 2; ++p) {
    stretch_[p].assign(length + 1, INF);
    link_stretch_[p].assign(length + 1, INF);
  }
  link_column_.assign(length + 1, INF);
}

void p_multi_loop_sub::set_energy_matrix(p_energy_matrix* matrix) { V = matrix; }

void p_multi_loop_sub::compute_energy_FM1(int j) {
  const loop_terms::strand_break b{link};
  const int hp = tables.folding.misc->multi_helix_penalty;
  const int fb = tables.folding.misc->multi_free_base_penalty;
  for (int i = j - 1; i >= 0; --i) {
    least_candidate least;
    if (grouped_) {
      // The branch (i, k) for k < j is FM1(i, j-1)'s with one more unpaired base, unless
      // the tail would then hold the junction.
      if (i < j - 1 && !b.after(j - 1)) least(get_FM1_energy(i, j - 1) + fb);
      least(hp + branch_terms(i, j) + V->get_energy(i, j));
    } else {
      visit_FM1(i, j, least);
    }
    FM1[index[i] + j - i] = possible_or_inf(least.energy);
  }
}

int p_multi_loop_sub::least_stretch(const std::unique_ptr<int[]>& stretch, int i, int j,
                                    bool cut) const {
  // The stretch i..k and a branch from k + 1, k = i+1 .. j-1 (FM1(j, j) is none: INF).
  const int* row = &stretch[index[i]];  // the stretch i..i+d at row[d]
  const int* column = branch_column_.data();
  auto part = [&](int a, int e, int least) {  // k from a to e - 1
    return a < e ? least_of_sums(&row[a - i], &column[a + 1], e - a, least) : least;
  };
  if (cut && i < link && link < j) return part(link + 1, j, part(i + 1, link, INF));
  return part(i + 1, j, INF);
}

void p_multi_loop_sub::compute_energy_FM(int j) {
  const loop_terms::strand_break b{link};
  const int fb = tables.folding.misc->multi_free_base_penalty;
  if (!grouped_) {
    // Descending i: FM(i, k) for k < j lies in earlier columns, FM1(k, j) in this one.
    for (int i = j - 1; i >= 0; --i) {
      least_candidate least;
      visit_FM(i, j, least);
      FM[index[i] + j - i] = possible_or_inf(least.energy);
    }
    return;
  }
  for (int k = 0; k < j; ++k) branch_column_[k] = get_FM1_energy(k, j);
  branch_column_[j] = INF;
  std::vector<int>& stretches = stretch_[j & 1];
  stretch_of_[j & 1] = j;
  int unpaired = INF;  // the branches after the unpaired bases i..k-1
  for (int i = j - 1; i >= 0; --i) {
    const int s = least_stretch(FM, i, j, true);
    stretches[i] = s;
    // No unpaired prefix holds the junction.
    unpaired = std::min(branch_column_[i], i < j - 1 && !b.after(i) ? unpaired + fb : INF);
    FM[index[i] + j - i] = possible_or_inf(std::min(s, unpaired));
  }
}

void p_multi_loop_sub::compute_energy_FM1_link(int j) {
  const loop_terms::strand_break b{link};
  for (int i = j - 1; i >= 0; --i) {
    least_candidate least;
    if (grouped_) {
      if (!b.encloses(i, j)) {
        if (i < j - 1) least(get_FM1_link_energy(i, j - 1));
        least(branch_terms(i, j) + V->get_energy(i, j));
      }
    } else {
      visit_FM1_link(i, j, least);
    }
    FM1_link[index[i] + j - i] = possible_or_inf(least.energy);
  }
}

void p_multi_loop_sub::compute_energy_FM_link(int j) {
  const int first = j <= link ? 0 : link + 1;  // the cells on the strand of j
  if (!grouped_) {
    for (int i = j - 1; i >= first; --i) {
      least_candidate least;
      visit_FM_link(i, j, least);
      FM_link[index[i] + j - i] = least.energy;
    }
    return;
  }
  for (int k = first; k < j; ++k) branch_column_[k] = get_FM1_link_energy(k, j);
  branch_column_[j] = INF;
  std::vector<int>& stretches = link_stretch_[j & 1];
  link_stretch_of_[j & 1] = j;
  int unpaired = INF;
  for (int i = j - 1; i >= first; --i) {
    const int s = least_stretch(FM_link, i, j, false);
    stretches[i] = s;
    unpaired = std::min(branch_column_[i], unpaired);
    FM_link[index[i] + j - i] = std::min(s, unpaired);
  }
  if (j == link) {
    std::copy(stretches.begin(), stretches.end(), link_column_.begin());
    link_column_done_ = true;
  }
}

int p_multi_loop_sub::compute_energy(int i, int j) {
  least_candidate least;
  const loop_terms::strand_break b{link};
  if (grouped_ && stretch_of_[(j - 1) & 1] == j - 1 && i + 2 < j - 1) {
    // FM(i+1, k) and FM1(k+1, j-1) for k = i+1 .. j-1 but the junction: S(i+1, j-1)
    // holds k = i+2 .. j-2; k = i+1 and k = j-1 meet a cell that is none.
    if (!b.after(i) && !b.after(j - 1)) {
      if (!b.after(i + 1)) least(INF + get_FM1_energy(i + 2, j - 1));
      least(stretch_[(j - 1) & 1][i + 1]);
      least(get_FM_energy(i + 1, j - 1) + INF);
    }
  } else {
    visit_multi(i, j, least);
  }
  if (least.energy > INF - 1) return INF;
  return least.energy + closing_regular(i, j);
}

int p_multi_loop_sub::compute_energy_link(int i, int j) {
  least_candidate least;
  const loop_terms::strand_break b{link};
  const int L = link;
  if (grouped_ && link_stretch_of_[(j - 1) & 1] == j - 1 && link_column_done_) {
    if (b.encloses(i, j)) {
      // Branches on both strands; two or more on the second strand (S_link(L+1, j-1)
      // holds k = L+2 .. j-2); two or more on the first (S_link(i+1, L) holds
      // k = i+2 .. L-1); the ends of each range meet a cell that is none.
      least(get_FM_link_energy(i + 1, L) + get_FM_link_energy(L + 1, j - 1));
      if (L + 1 <= j - 1) {
        least(INF + get_FM1_link_energy(L + 2, j - 1));
        if (L + 2 <= j - 2) least(link_stretch_[(j - 1) & 1][L + 1]);
        least(get_FM_link_energy(L + 1, j - 1) + INF);
      }
      if (i + 1 <= L - 1) {
        least(INF + get_FM1_link_energy(i + 2, L));
        if (i + 2 <= L - 1) least(link_column_[i + 1]);
      }
    }
  } else {
    visit_multi_link(i, j, least);
  }
  if (least.energy > INF - 1) return INF;
  return least.energy + closing_link(i, j);
}
