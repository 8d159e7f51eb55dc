// Internal loops and bulges of two joined strands: an outer pair (i, j) and one
// inner pair (ip, jp) with unpaired bases between them, including the loops of
// that shape that contain the junction between the strands.
#pragma once

#include "constants.h"

class p_energy_matrix;

class p_internal_loop {
 public:
  int* sequence;  // nucleotide codes of the joined sequence; not owned
  int seqlen;
  int link;  // index of the last base of strand 1, or -1
  p_energy_matrix* V = nullptr;  // not owned

  p_internal_loop(int* seq, int link, int length);
  ~p_internal_loop() {}

  void set_energy_matrix(p_energy_matrix* V);
  // Least loop energy plus V(ip, jp) over the admissible inner pairs; INF if none.
  int compute_energy(int i, int j);
  // Loop energy plus V(ip, jp) for one inner pair; INF when it cannot pair, when it
  // is a plain stack, or when the sum exceeds 799999.
  int get_energy_str(int i, int j, int ip, int jp);

  // Free energy of the loop alone; an INF table entry counts 0.
  static int get_energy(int i, int j, int ip, int jp, int* sequence, int link);
  // Enthalpy of the loop alone.
  static int get_enthalpy(int i, int j, int ip, int jp, int* sequence, int link);

  // Visits the inner pairs (ip, jp) that the search of an outer pair (i, j)
  // considers, ip then jp increasing, with branch1 + branch2 <= MAXLOOP. The fill
  // and the backtrack share this order.
  template <class Visit>
  static void for_each_inner_pair(int i, int j, Visit&& visit) {
    const int ip_last = (i + MAXLOOP + 1 < j - 2) ? i + MAXLOOP + 1 : j - 2;
    for (int ip = i + 1; ip <= ip_last; ++ip) {
      const int low = j - MAXLOOP - 2 + (ip - i);
      for (int jp = (ip + 1 > low) ? ip + 1 : low; jp < j; ++jp) visit(ip, jp);
    }
  }
};
