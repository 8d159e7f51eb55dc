// The pair matrix V of several strands joined end to end and its fill.
#include "m_energy_matrix.h"
#include "m_given_structure.h"

#include <cstdio>

#include "../duohelix/p_alloc.h"
#include "common.h"
#include "globals.h"
#include "loop_terms.h"
#include "m_hairpin_loop.h"
#include "m_internal_loop.h"
#include "m_junction_list.h"
#include "m_multi_loop.h"
#include "m_stacked_pair.h"

using loop_terms::kAcceptLimit;
using loop_terms::letter;
using loop_terms::loop_kind;

// Keeps the best energy and loop type of a pair (i, j) when several strands lie end to end and b
// lists the last base of every strand but the last. candidates gathers one energy per loop kind,
// and three entry points choose among them or a subset: the normal fill, a variant that stores a
// cell in every case, and a simplified one limited to hairpins and stacks. set_loops has to run
// before any of them.
m_energy_matrix::m_energy_matrix(int* seq, int count, int* ends, int length, const model_tables& set)
    : tables(set), sequence(seq), seqlen(length), b(ends), num_b(count) {
  check_junction_list(num_b, b, length);
  index = p_triangular_index(length, "m_energy_matrix");
  nodes = p_allocate_array<free_energy_node>(p_triangular_size(length), "m_energy_matrix");
}

void m_energy_matrix::set_loops(m_hairpin_loop* hairpin, m_stacked_pair* stacked,
                                m_internal_loop* internal, m_multi_loop* multi) {
  H = hairpin;
  S = stacked;
  VBI = internal;
  VM = multi;
}

void m_energy_matrix::candidates(int i, int j, int (&candidate)[5]) const {
  for (int& e : candidate) e = INF;
  if (!can_pair(sequence[i], sequence[j])) return;
  candidate[0] = H->compute_energy(i, j);
  const junction_set ends{b, num_b};
  // If strands end both after i and after j - 1, no backbone joins (i, j) to (i + 1, j - 1). With
  // ends at 3 and 9, the pair (3, 10) on (4, 9) would leave the middle strand unattached, so a
  // connected fill drops the stack.
  if (!(connected_only && ends.after(i) && ends.after(j - 1))) candidate[1] = S->compute_energy(i, j);
  candidate[2] = VBI->compute_energy(i, j);
  if (i <= j - 4) {
    candidate[3] = VM->compute_energy_regular(i, j);
    if (num_b > 0) candidate[4] = VM->compute_energy_link(i, j);
  }
}

void m_energy_matrix::compute_energy(int i, int j) {
  if (given && !given->is_pair(i, j)) return;
  int candidate[5];
  candidates(i, j, candidate);
  if (given) {
    // The kind of loop the structure closes with (i, j): a hairpin with no branch, a stack
    // or an internal loop with one, a multi-loop (regular or where strands meet) with more.
    const int branches = given->branches(i);
    // branches stops counting at 2, so 2 stands for two or more. One branch at (i + 1, j - 1)
    // keeps only the stack, one elsewhere only the internal loop, and two keep both multi-loop
    // kinds.
    const bool stacked = branches == 1 && given->is_pair(i + 1, j - 1);
    const bool keep[5] = {branches == 0, stacked, branches == 1 && !stacked, branches == 2,
                          branches == 2};
    for (int k = 0; k < 5; ++k)
      if (!keep[k]) candidate[k] = INF;
  }
  loop_terms::ranked_choice choice;
  for (int k = 0; k < 5; ++k) choice.offer(k, candidate[k]);
  if (!choice.chosen()) return;
  const char type = choice.type();
  if (debug) std::printf("V(%d,%d) type %c energy %d\n", i, j, type, choice.best);
  store(i, j, choice.best, type);
}

// Unlike compute_energy, this ignores the given structure and always writes the cell, even when
// the bases cannot pair and the candidates are all INF.
void m_energy_matrix::compute_energy_sub(int i, int j) {
  int candidate[5];
  candidates(i, j, candidate);
  loop_terms::ranked_choice choice;
  for (int k = 0; k < 5; ++k) choice.offer_any(k, candidate[k]);
  store(i, j, choice.best, choice.type());
}

void m_energy_matrix::compute_energy_simplified(int i, int j) {
  if (!can_pair(sequence[i], sequence[j])) return;
  const int hairpin = H->compute_energy(i, j);
  const int stacked = S->compute_energy(i, j);
  int best = INF;
  const loop_kind kind = loop_terms::hairpin_or_stack(hairpin, stacked, best);
  if (kind == loop_kind::none) return;  // nothing below INF
  const char type = letter(kind);
  if (debug) std::printf("V(%d,%d) type %c energy %d\n", i, j, type, best);
  store(i, j, best, type);
}
