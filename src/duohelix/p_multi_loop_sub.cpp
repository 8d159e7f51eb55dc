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
  branch_least = p_allocate_array<int>(static_cast<std::size_t>(length) + 1, "p_multi_loop_sub");
  branch_column = p_allocate_array<int>(static_cast<std::size_t>(length) + 1, "p_multi_loop_sub");
  branch_link_least = p_allocate_array<int>(static_cast<std::size_t>(length) + 1, "p_multi_loop_sub");
  for (int p = 0; p < 2; ++p) {
    stretch_[p].assign(length + 1, INF);
    link_stretch_[p].assign(length + 1, INF);
  }
  link_column_.assign(length + 1, INF);
}

// Keeps only the pointer, so the matrix must outlive its use here.
void p_multi_loop_sub::set_energy_matrix(p_energy_matrix* matrix) { V = matrix; }

// The candidates of FM1(i, j) (candidates_FM1) are the branches (i, k), each
// (j - k) * fb + hp + branch_terms(i, k) + V(i, k), for the k from i + 1 to j whose
// unpaired tail k+1..j does not hold the junction: those of (i, j - 1), each one free
// base dearer, and the branch (i, j); only the branch (i, j) when the junction lies
// between j - 1 and j. So the least of (i, j) follows from that of (i, j - 1), exactly:
// the sums are whole numbers.
void p_multi_loop_sub::compute_energy_FM1(int j) {
  const int hp = tables.folding.misc->multi_helix_penalty;
  const int fb = tables.folding.misc->multi_free_base_penalty;
  const int* vj = V->column(j);
  const bool after_junction = loop_terms::strand_break{link}.after(j - 1);
  for (int i = j - 1; i >= 0; --i) {
    const int branch = hp + branch_terms(i, j) + vj[i];
    int least = branch;
    if (i < j - 1 && !after_junction) {
      const int longer = branch_least[i] + fb;
      if (longer < least) least = longer;
    }
    branch_least[i] = least;
    FM1[index[i] + j - i] = possible_or_inf(least);
  }
}

int p_multi_loop_sub::least_stretch(const std::unique_ptr<int[]>& stretch, int i, int j,
                                    bool cut) const {
  // The stretch i..k and a branch from k + 1, k = i+1 .. j-1 (FM1(j, j) is none: INF).
  const int* row = &stretch[index[i]];  // the stretch i..i+d at row[d]
  const int* column = branch_column.get();
  auto part = [&](int a, int e, int least) {  // k from a to e - 1
    return a < e ? least_of_sums(&row[a - i], &column[a + 1], e - a, least) : least;
  };
  if (cut && i < link && link < j) return part(link + 1, j, part(i + 1, link, INF));
  return part(i + 1, j, INF);
}

// The candidates of FM(i, j) (candidates_FM): the stretches FM(i, k) and a last branch
// FM1(k + 1, j), and the single branches FM1(k, j) after k - i unpaired bases, for the
// k from i to j - 1 whose unpaired prefix i..k-1 does not hold the junction: those of
// (i + 1, j), each one free base dearer, and FM1(i, j); only FM1(i, j) when i is the
// last base of strand 1. The least of the single branches follows from that of
// (i + 1, j), exactly, as for FM1.
void p_multi_loop_sub::compute_energy_FM(int j) {
  const loop_terms::strand_break b{link};
  const int fb = tables.folding.misc->multi_free_base_penalty;
  int* column = branch_column.get();
  for (int k = 0; k < j; ++k) column[k] = FM1[index[k] + j - k];
  column[j] = INF;
  int single = INF;  // the least single branch of (i + 1, j)
  // Descending i: FM(i, k) for k < j lies in earlier columns, FM1(k, j) in this one.
  std::vector<int>& stretches = stretch_[j & 1];
  stretch_of_[j & 1] = j;
  for (int i = j - 1; i >= 0; --i) {
    int least = least_stretch(FM, i, j, true);
    stretches[i] = least;
    if (i == j - 1 || b.after(i)) {
      single = column[i];
    } else if (single + fb < column[i]) {
      single += fb;
    } else {
      single = column[i];
    }
    if (single < least) least = single;
    FM[index[i] + j - i] = possible_or_inf(least);
  }
}

// The same running forms on one strand, in the loop that holds the junction: no
// penalties, and no candidates for a stretch that spans the junction (candidates_FM1_link,
// candidates_FM_link), so that a stretch that does not span it has none that does.
void p_multi_loop_sub::compute_energy_FM1_link(int j) {
  const loop_terms::strand_break b{link};
  const int* vj = V->column(j);
  for (int i = j - 1; i >= 0 && !b.encloses(i, j); --i) {
    int least = branch_terms(i, j) + vj[i];
    if (i < j - 1 && branch_link_least[i] < least) least = branch_link_least[i];
    branch_link_least[i] = least;
    FM1_link[index[i] + j - i] = possible_or_inf(least);
  }
}

void p_multi_loop_sub::compute_energy_FM_link(int j) {
  const loop_terms::strand_break b{link};
  int* column = branch_column.get();
  for (int k = 0; k < j; ++k) column[k] = FM1_link[index[k] + j - k];
  column[j] = INF;
  int single = INF;  // the least single branch of (i + 1, j)
  std::vector<int>& stretches = link_stretch_[j & 1];
  link_stretch_of_[j & 1] = j;
  for (int i = j - 1; i >= 0 && !b.encloses(i, j); --i) {  // the others keep INF
    int least = least_stretch(FM_link, i, j, false);
    stretches[i] = least;
    single = i == j - 1 || column[i] < single ? column[i] : single;
    if (single < least) least = single;
    FM_link[index[i] + j - i] = least;
  }
  if (j == link) {
    std::copy(stretches.begin(), stretches.end(), link_column_.begin());
    link_column_done_ = true;
  }
}

int p_multi_loop_sub::compute_energy(int i, int j) {
  least_candidate least;
  const loop_terms::strand_break b{link};
  if (stretch_of_[(j - 1) & 1] == j - 1 && i + 2 < j - 1) {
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
  if (link_stretch_of_[(j - 1) & 1] == j - 1 && link_column_done_) {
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
