// The word-level pair matrix: construction with shared rows, and one cell as the best of
// the hairpin, the stack, the internal loop and the multi-loop it closes.
#include "energy_matrix.h"

#include <algorithm>
#include <new>

#include "allocation.h"
#include "hairpin_loop.h"
#include "internal_loop.h"
#include "multi_loop.h"
#include "stacked_pair.h"
// The pairing rule.
#include "common.h"

namespace mosaic {

energy_matrix::energy_matrix(const word_pool* p, const parameter_set* set, energy_matrix* parent,
                             int set2change)
    : pool(p), params(set) {
  nw_.resize(nb_nucleotides);
  cum_.resize(nb_nucleotides + 1, 0);
  for (int q = 0; q < nb_nucleotides; q++) {
    nw_[q] = p->num_words_at(q);
    cum_[q + 1] = cum_[q] + nw_[q];
  }
  rows_.resize(nb_nucleotides, nullptr);
  own_.resize(nb_nucleotides);
  for (int i = 0; i < nb_nucleotides; i++) {
    if (parent != nullptr && w[i] > set2change) {
      rows_[i] = parent->rows_[i];
      continue;
    }
    const std::size_t size =
        static_cast<std::size_t>(nw_[i]) * (cum_[nb_nucleotides] - cum_[i + 1]);
    if (size == 0) continue;
    own_[i].reset(new (std::nothrow) free_energy_node[size]);
    if (!own_[i]) allocation_failed("Cannot allocate memory for V matrix");
    rows_[i] = own_[i].get();
  }
  structure.assign(nb_nucleotides, '.');
  W.resize(nb_nucleotides);
  for (int q = 0; q < nb_nucleotides; q++) {
    W[q].resize(nw_[q]);
    for (auto& cell : W[q]) cell.energy = WORD_INF;
  }
  f.assign(nb_nucleotides, ::minimum_fold{});
  codon.assign(nb_nucleotides, -1);
}

double energy_matrix::estimate_bytes(const word_pool& p, int set2change) {
  // Words of the positions from each position to the end.
  std::vector<double> tail(nb_nucleotides + 1, 0);
  for (int q = nb_nucleotides - 1; q >= 0; q--) tail[q] = tail[q + 1] + p.num_words_at(q);
  double cells = 0, multi_cells = 0;
  for (int i = 0; i < nb_nucleotides; i++) {
    if (w[i] > set2change) continue;
    cells += p.num_words_at(i) * tail[i + 1];
    multi_cells += p.num_words_at(i) * tail[i];
  }
  const double per_position = sizeof(W_node) * tail[0] + 64.0 * nb_nucleotides;
  return cells * sizeof(free_energy_node) +
         (simplify ? 0.0 : multi_cells * sizeof(multi_loop::cell)) + per_position +
         node_bytes(p);
}

double energy_matrix::node_bytes(const word_pool& p) {
  // What the heap adds to each block it gives out (its header and rounding).
  const double block = 32;
  // Each position: the row tables of the pair and the multi-loop matrix, the row of the
  // exterior matrix, the backtrack records, a block for each of the three rows.
  const double per_position = 2 * (sizeof(int) + sizeof(std::size_t) + 2 * sizeof(void*)) +
                              sizeof(std::vector<W_node>) + sizeof(::minimum_fold) +
                              sizeof(short) + 1 + 3 * block;
  // The child pool: its groups, each word as text and as codes, and the code table.
  double pool_bytes = 0;
  std::size_t stride = 1;
  for (const word_index& group : p.groups) {
    const double letters = static_cast<double>(group.length);
    pool_bytes += sizeof(word_index) + 3 * block +
                  group.num_words * (sizeof(std::string) + sizeof(std::vector<int>) +
                                     letters * sizeof(int) + letters + 2 * block);
    stride = std::max<std::size_t>(stride, static_cast<std::size_t>(group.num_words));
  }
  pool_bytes += static_cast<double>(stride) * nb_nucleotides;
  // The search node, its loop objects and the vectors they hold.
  const double objects = 16 * (sizeof(energy_matrix) + block);
  return per_position * nb_nucleotides + pool_bytes + objects;
}

void energy_matrix::release_traceback() {
  std::string().swap(structure);
  std::vector<std::vector<W_node>>().swap(W);
  std::vector<::minimum_fold>().swap(f);
  std::vector<short>().swap(codon);
}

void energy_matrix::set_loops(hairpin_loop* h, stacked_pair* s, internal_loop* vbi,
                              multi_loop* vm) {
  H = h;
  S = s;
  VBI = vbi;
  VM = vm;
}

void energy_matrix::compute_energy(int i, int j, int bi, int bj) {
  // The cell keeps its initial WORD_INF and type N.
  if (!can_pair(pool->c(i, bi), pool->c(j, bj))) return;
  int n = 0, nexti = 0, nextj = 0, nextbi = 0, nextbj = 0;
  internal_details details;
  int best = WORD_INF;
  char type = 'N';
  auto consider = [&](int e, char kind) {
    // On a tie the loop tried first keeps the cell, in the order H, S, I, M.
    if (e < best) {
      best = e;
      type = kind;
    }
  };
  consider(H->compute_energy(i, j, bi, bj, nullptr, n), 'H');
  consider(S->compute_energy(i, j, bi, bj, nullptr, n), 'S');
  consider(VBI->compute_energy(i, j, bi, bj, details, nullptr, n), 'I');
  consider(VM->compute_energy(i, j, bi, bj, nextbi, nextbj, nexti, nextj, nullptr, n), 'M');
  if (best >= WORD_INF) return;
  free_energy_node* cell = get_node(i, j, bi, bj);
  cell->energy = best;
  cell->type = type;
}

}  // namespace mosaic
