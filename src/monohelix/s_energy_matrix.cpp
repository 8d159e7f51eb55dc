// The pair matrix V of a single strand and its fill.
#include "s_energy_matrix.h"

#include <cstdio>

#include "../duohelix/p_alloc.h"
#include "common.h"
#include "globals.h"
#include "loop_terms.h"
#include "s_hairpin_loop.h"
#include "s_internal_loop.h"
#include "s_multi_loop.h"
#include "s_stacked_pair.h"

using loop_terms::kAcceptLimit;
using loop_terms::letter;
using loop_terms::loop_kind;

// Holds, for a pair (i, j) of one strand, the least energy of a structure closed by that pair and
// the letter of the loop that gives it. set_loops must run before compute_energy, which asks the
// four loop objects for candidates. The stacked pair and the internal loop read energies back from
// this matrix, so inner pairs have to be filled before outer ones.
s_energy_matrix::s_energy_matrix(int* seq, int length, const model_tables& set) : tables(set), sequence(seq), seqlen(length) {
  index = p_triangular_index(length, "s_energy_matrix");
  nodes = p_allocate_array<free_energy_node>(p_triangular_size(length), "s_energy_matrix");
}

void s_energy_matrix::set_loops(s_hairpin_loop* hairpin, s_stacked_pair* stacked,
                                s_internal_loop* internal, s_multi_loop* multi) {
  H = hairpin;
  S = stacked;
  VBI = internal;
  VM = multi;
}

void s_energy_matrix::compute_energy(int i, int j) {
  if (!can_pair(sequence[i], sequence[j])) return;
  // Hairpin, stacked pair, internal loop and multi-loop in rank order (no junction).
  loop_terms::ranked_choice choice;
  choice.offer(0, H->compute_energy(i, j));
  choice.offer(1, S->compute_energy(i, j));
  choice.offer(2, VBI->compute_energy(i, j));
  if (i <= j - 4) choice.offer(3, VM->compute_energy(i, j));
  // Without an acceptable candidate the cell keeps the state it was allocated with, just as for
  // bases that cannot pair.
  if (!choice.chosen()) return;
  const char type = choice.type();
  if (debug) std::printf("V(%d,%d) type %c energy %d\n", i, j, type, choice.best);
  free_energy_node& node = *get_node(i, j);
  node.energy = choice.best;
  node.type = type;
}
