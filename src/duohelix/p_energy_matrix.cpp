// The pair matrix V of two joined strands and its fill.
#include "p_energy_matrix.h"

#include <cstdio>

#include "common.h"
#include "p_alloc.h"
#include "p_hairpin_loop.h"
#include "p_internal_loop.h"
#include "p_multi_loop.h"
#include "p_multi_loop_sub.h"
#include "p_stacked_pair.h"

bool p_pair_table[4][4];

namespace {
// Fills p_pair_table from can_pair before main runs.
const bool pair_table_ready = [] {
  for (int a = 0; a < 4; ++a)
    for (int b = 0; b < 4; ++b) p_pair_table[a][b] = can_pair(a, b) != 0;
  return true;
}();

// Candidates of 800000 or more contain an impossible term.
constexpr int kAcceptLimit = 799999;
}  // namespace

p_energy_matrix::p_energy_matrix(int* seq, int link, int length)
    : sequence(seq), seqlen(length), link(link) {
  (void)pair_table_ready;
  index = p_triangular_index(length, "p_energy_matrix");
  nodes = p_allocate_array<free_energy_node>(p_triangular_size(length), "p_energy_matrix");
  possible = p_allocate_array<possible_pair>(p_triangular_size(length), "p_energy_matrix");
  possible_count = p_allocate_array<int>(length, "p_energy_matrix");
  possible_least = p_allocate_array<int>(length, "p_energy_matrix");
  const std::size_t cells = p_triangular_size(length);
  energy_by_column = p_allocate_array<int>(cells, "p_energy_matrix");
  for (std::size_t k = 0; k < cells; ++k) energy_by_column[k] = INF;
  for (int i = 0; i < length; ++i) {
    possible_count[i] = 0;
    possible_least[i] = INF;
  }
}

void p_energy_matrix::set_loops(p_hairpin_loop* H, p_stacked_pair* S, p_internal_loop* VBI,
                                p_multi_loop* VM, p_multi_loop_sub* VM_sub) {
  this->H = H;
  this->S = S;
  this->VBI = VBI;
  this->VM = VM;
  this->VM_sub = VM_sub;
}

void p_energy_matrix::compute_energy(int i, int j) {
  if (!p_can_pair(sequence[i], sequence[j])) return;
  // Candidates in rank order: hairpin, stacked pair, internal loop, regular
  // multi-loop, junction loop. One is accepted when strictly below the best so far
  // and not above 799999 (a sum with an INF term), so ties go to the lower rank;
  // the later candidates are asked only whether they beat the best so far.
  static const char kLetters[5] = {'H', 'S', 'I', 'M', 'O'};
  int best = INF;
  int rank = -1;
  auto offer = [&best, &rank](int k, int e) {
    if (e < best && e <= kAcceptLimit) {
      best = e;
      rank = k;
    }
  };
  offer(0, H->compute_energy(i, j));
  offer(1, S->compute_energy(i, j));
  // The internal-loop search computes a sum above the limit exactly (a favourable
  // loop on an impossible inner pair); none can be accepted, so it is not asked to.
  offer(2, VBI->compute_energy_below(i, j, best <= kAcceptLimit ? best : kAcceptLimit + 1));
  if (i <= j - 4) {
    offer(3, VM->compute_energy_regular_below(i, j, best));
    if (link > 0) offer(4, VM->compute_energy_link_below(i, j, best));
  }
  if (rank < 0) return;
  if (debug) std::printf("V(%d,%d) type %c energy %d\n", i, j, kLetters[rank], best);
  store(i, j, best, kLetters[rank]);
}

void p_energy_matrix::compute_energy_sub(int i, int j) {
  // The same rank order; the strictly least candidate wins, however close to INF (an
  // impossible inner term lowered by favourable table entries), so that the
  // suboptimal backtrack finds every cell as its fill left it.
  static const char kLetters[5] = {'H', 'S', 'I', 'M', 'O'};
  int best = INF;
  char type = 'N';
  if (p_can_pair(sequence[i], sequence[j])) {
    auto offer = [&best, &type](int k, int e) {
      if (e < best) {
        best = e;
        type = kLetters[k];
      }
    };
    offer(0, H->compute_energy(i, j));
    offer(1, S->compute_energy(i, j));
    offer(2, VBI->compute_energy(i, j));
    if (i <= j - 4) {
      offer(3, VM_sub->compute_energy(i, j));
      // INF by itself when the junction is not inside (i, j).
      offer(4, VM_sub->compute_energy_link(i, j));
    }
  }
  store(i, j, best, type);
}

void p_energy_matrix::compute_energy_simplified(int i, int j) {
  if (!p_can_pair(sequence[i], sequence[j])) return;
  const int hairpin = H->compute_energy(i, j);
  const int stack = S->compute_energy(i, j);
  int best = INF;
  char type = 'N';
  if (hairpin < best) {
    best = hairpin;
    type = 'H';
  }
  if (stack < best) {
    best = stack;
    type = 'S';
  }
  if (type == 'N') return;  // nothing below INF
  if (debug) std::printf("V(%d,%d) type %c energy %d\n", i, j, type, best);
  store(i, j, best, type);
}
