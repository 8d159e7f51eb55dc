// Stacked pair of two joined strands: the pair (i, j) directly on (i+1, j-1).
#pragma once

#include "energy_tables.h"
#include "loop_energies.h"
#include "p_energy_matrix.h"

class p_stacked_pair {
 public:
  const model_tables& tables;  // the condition every energy is read from
  const energy_tables fill_tables;  // fill_tables, held by value: one load fewer per read
  int* sequence;  // nucleotide codes of the joined sequence; not owned
  int seqlen;
  int link;                      // index of the last base of strand 1, or -1
  p_energy_matrix* V = nullptr;  // not owned

  p_stacked_pair(int* seq, int link, int length, const model_tables& tables = process_tables());
  ~p_stacked_pair() {}

  void set_energy_matrix(p_energy_matrix* V);
  // Stacking energy of (i, j) on (i+1, j-1) plus V(i+1, j-1).
  int compute_energy(int i, int j);

  // The stack of (i, j) on (i+1, j-1) alone, entries as the fill reads them; INF when
  // i + 1 >= j - 1.
  int get_loop_energy(int i, int j) const;
  // Free energy of the stack alone (without the inner pair); an INF entry counts 0.
  static int get_energy(int i, int j, int* sequence, int link);
  // Enthalpy of the stack alone.
  static int get_enthalpy(int i, int j, int* sequence, int link);
};

// Inline: the fill asks for every pair.
inline int p_stacked_pair::get_loop_energy(int i, int j) const {
  return loop_energies::stack(fill_tables, i, j, sequence, loop_terms::strand_break{link});
}

inline int p_stacked_pair::compute_energy(int i, int j) {
  if (i + 1 >= j - 1) return INF;
  return get_loop_energy(i, j) + V->get_energy(i + 1, j - 1);
}
