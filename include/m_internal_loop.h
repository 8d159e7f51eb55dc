// Internal loops and bulges of several strands joined end to end: an outer pair
// (i, j) and one inner pair (ip, jp) with unpaired bases between them, including the
// loops of that shape that hold one strand end. A loop that would hold two or more
// strand ends is impossible.
#pragma once

#include "energy_tables.h"
#include "loop_energies.h"
#include "loop_terms.h"
#include "m_energy_matrix.h"
#include "m_given_structure.h"
#include "m_junction_list.h"
#include "p_internal_loop.h"

class m_internal_loop {
 public:
  const model_tables& tables;  // the condition every energy is read from
  int* sequence;  // nucleotide codes of the joined sequence; not owned
  int seqlen;
  m_energy_matrix* V = nullptr;  // not owned
  int* b;                        // junction list, not owned
  int num_b;
  const m_given_structure* given = nullptr;  // when set, only the structure's one branch

  // Refuses a junction list that does not fit length bases (check_junction_list).
  m_internal_loop(int* seq, int num_b, int* b, int length, const model_tables& tables = process_tables());
  ~m_internal_loop() {}

  void set_energy_matrix(m_energy_matrix* V);
  // Least loop energy plus V(ip, jp) over the inner pairs of the two-strand search
  // (p_internal_loop::for_each_inner_pair); INF if none.
  int compute_energy(int i, int j);
  // Visits visit(energy, ip, jp) for the inner pairs of the two-strand search
  // (p_internal_loop::for_each_inner_pair) that can pair, the plain stack left out: the
  // loop energy plus V(ip, jp). The fill keeps the least, the backtrack the first that
  // reaches it.
  template <class Visit>
  void visit_inner(int i, int j, Visit&& visit) const {
    const junction_set ends{b, num_b};
    const int* c = sequence;
    p_internal_loop::for_each_inner_pair(i, j, [&](int ip, int jp) {
      // The pair right inside (i, j) is the stacked pair, across a strand end as well.
      if (ip == i + 1 && jp == j - 1) return;
      if (!loop_terms::pairs(c[ip], c[jp])) return;
      if (given && !given->only_branch(i, j, ip, jp)) return;
      visit(loop_energies::internal_of<false>(tables.folding, i, j, ip, jp, c, ends) +
                V->get_energy(ip, jp),
            ip, jp);
    });
  }
  // Loop energy plus V(ip, jp) for one inner pair; INF when it cannot pair, when it
  // is a plain stack, or when the sum exceeds 799999.
  int get_valid_energy(int i, int j, int ip, int jp);

  // Free energy of the loop alone; an INF table entry counts 0.
  static int get_energy(int i, int j, int ip, int jp, int* sequence, int num_b, int* b);
  // Enthalpy of the loop alone.
  static int get_enthalpy(int i, int j, int ip, int jp, int* sequence, int num_b, int* b);
};
