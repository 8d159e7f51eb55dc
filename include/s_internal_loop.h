// Internal loops and bulges of a single strand: an outer pair (i, j) and one inner
// pair (ip, jp) with unpaired bases between them.
#pragma once

#include "energy_tables.h"

class s_energy_matrix;

class s_internal_loop {
 public:
  const model_tables& tables;  // the condition every energy is read from
  int* sequence;  // nucleotide codes; not owned
  int seqlen;
  s_energy_matrix* V = nullptr;  // not owned

  s_internal_loop(int* seq, int length, const model_tables& tables = process_tables());
  ~s_internal_loop() {}

  void set_energy_matrix(s_energy_matrix* V);
  // Least loop energy plus V(ip, jp) over the inner pairs of the two-strand search
  // (p_internal_loop::for_each_inner_pair); INF if none.
  int compute_energy(int i, int j);
  // Loop energy plus V(ip, jp) for one inner pair; INF when it cannot pair, when it
  // is a plain stack, or when the sum exceeds 799999.
  int get_energy_str(int i, int j, int ip, int jp);

  // Free energy of the loop alone; an INF table entry counts 0.
  static int get_energy(int i, int j, int ip, int jp, int* sequence);
  // Enthalpy of the loop alone.
  static int get_enthalpy(int i, int j, int ip, int jp, int* sequence);
};
