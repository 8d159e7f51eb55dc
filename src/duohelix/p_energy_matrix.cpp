// The pair matrix V of two joined strands and its fill.
#include "p_energy_matrix.h"

#include <cstdio>
#include <cstring>

#include "common.h"
#include "energy_tables.h"
#include "loop_energies.h"
#include "loop_terms.h"
#include "p_alloc.h"
#include "p_hairpin_loop.h"
#include "p_internal_loop.h"
#include "p_multi_loop.h"
#include "p_multi_loop_sub.h"
#include "p_stacked_pair.h"

using loop_terms::kAcceptLimit;
using loop_terms::letter;
using loop_terms::loop_kind;

p_energy_matrix::p_energy_matrix(int* seq, int link_position, int length, const model_tables& set)
    : tables(set), fill_tables(set.folding), sequence(seq), seqlen(length), link(link_position) {
  band_stride = length < kBand ? length : kBand;
  const std::size_t band_cells = static_cast<std::size_t>(length) * band_stride;
  band = p_allocate_array<int>(band_cells, "p_energy_matrix");
  for (std::size_t k = 0; k < band_cells; ++k) band[k] = INF;
  possible_least = p_allocate_array<int>(length, "p_energy_matrix");
  rows_least_from = p_allocate_array<int>(length, "p_energy_matrix");
  junction = p_allocate_array<junction_least>(length, "p_energy_matrix");
  const std::size_t cells = p_triangular_size(length);
  energy_by_column = p_allocate_array<int>(cells, "p_energy_matrix");
  type_by_column = p_allocate_array<char>(cells, "p_energy_matrix");
  for (std::size_t k = 0; k < cells; ++k) energy_by_column[k] = INF;
  std::memset(type_by_column.get(), 'N', cells);
  for (int i = 0; i < length; ++i) possible_least[i] = INF;
}

void p_energy_matrix::advance_band(int j) {
  // The first kBand columns take slots that nothing was written to since the
  // construction, which left them INF.
  int first = (band_column + 1 > j - kBand + 1) ? band_column + 1 : j - kBand + 1;
  if (first < kBand) first = kBand;
  for (int column = first; column <= j; ++column) {
    int* cell = &band[column & (kBand - 1)];
    for (int i = 0; i < seqlen; ++i) cell[static_cast<std::size_t>(i) * band_stride] = INF;
  }
  band_column = j;
}

void p_energy_matrix::store_junction(int i, int j, int energy) {
  // No loop closes on a pair at an end of the sequence.
  if (i == 0 || j == seqlen - 1) return;
  const loop_terms::strand_break b{link};
  const energy_tables& t = fill_tables;
  auto keep = [](int& least_value, int e) { least_value = e < least_value ? e : least_value; };
  if (i > link) {
    if (j <= junction5_upto_last) junction5_upto_last = j - 1;
    const loop_energies::junction_part p =
        loop_energies::junction_inner_5(t, sequence, b, i, j, loop_terms::as_stored{});
    junction_least& at = junction[j];
    keep(at.stem5, energy + p.stem);
    keep(at.stretch5, energy + p.stem + p.stretch);
    if (i > link + 1) keep(at.past5, energy + p.stem);
  } else {
    junction3_from_ready = false;
    const loop_energies::junction_part p =
        loop_energies::junction_inner_3(t, sequence, b, i, j, loop_terms::as_stored{});
    junction_least& at = junction[i];
    keep(at.stem3, energy + p.stem);
    keep(at.stretch3, energy + p.stem + p.stretch);
    if (j < link) keep(at.before3, energy + p.stem);
  }
}

void p_energy_matrix::set_loops(p_hairpin_loop* hairpin, p_stacked_pair* stacked,
                                p_internal_loop* internal, p_multi_loop* multi,
                                p_multi_loop_sub* multi_sub) {
  H = hairpin;
  S = stacked;
  VBI = internal;
  VM = multi;
  VM_sub = multi_sub;
}

void p_energy_matrix::compute_energy(int i, int j) {
  if (!loop_terms::pairs(sequence[i], sequence[j])) return;
  // Candidates in rank order: hairpin, stacked pair, internal loop, regular multi-loop,
  // junction loop; the later candidates are asked only whether they beat the best so far.
  loop_terms::ranked_choice choice;
  choice.offer(0, H->compute_energy(i, j));
  choice.offer(1, S->compute_energy(i, j));
  // The internal-loop search computes a sum above the limit exactly (a favourable
  // loop on an impossible inner pair); none can be accepted, so it is not asked to.
  const int best = choice.best;
  choice.offer(2, VBI->compute_energy_below(i, j, best <= kAcceptLimit ? best : kAcceptLimit + 1));
  if (i <= j - 4) {
    choice.offer(3, VM->compute_energy_regular_below(i, j, choice.best));
    if (link > 0) choice.offer(4, VM->compute_energy_link_below(i, j, choice.best));
  }
  if (!choice.chosen()) return;
  const char type = choice.type();
  if (debug) std::printf("V(%d,%d) type %c energy %d\n", i, j, type, choice.best);
  store(i, j, choice.best, type);
}

void p_energy_matrix::compute_energy_sub(int i, int j) {
  // The same rank order; the strictly least candidate wins. The cell is always written,
  // 'N' with INF when nothing is possible.
  loop_terms::ranked_choice choice;
  if (loop_terms::pairs(sequence[i], sequence[j])) {
    choice.offer_any(0, H->compute_energy(i, j));
    choice.offer_any(1, S->compute_energy(i, j));
    choice.offer_any(2, VBI->compute_energy(i, j));
    if (i <= j - 4) {
      choice.offer_any(3, VM_sub->compute_energy(i, j));
      // INF by itself when the junction is not inside (i, j).
      choice.offer_any(4, VM_sub->compute_energy_link(i, j));
    }
  }
  store(i, j, choice.best, choice.type());
}

void p_energy_matrix::compute_energy_simplified(int i, int j) {
  if (!loop_terms::pairs(sequence[i], sequence[j])) return;
  const int hairpin = H->compute_energy(i, j);
  const int stacked = S->compute_energy(i, j);
  int best = INF;
  const loop_kind kind = loop_terms::hairpin_or_stack(hairpin, stacked, best);
  if (kind == loop_kind::none) return;  // nothing below INF
  const char type = letter(kind);
  if (debug) std::printf("V(%d,%d) type %c energy %d\n", i, j, type, best);
  store(i, j, best, type);
}
