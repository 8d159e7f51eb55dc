// Internal loops and bulges of two joined strands: an outer pair (i, j) and one
// inner pair (ip, jp) with unpaired bases between them, including the loops of
// that shape that contain the junction between the strands.
#pragma once

#include "energy_tables.h"

#include <cstddef>
#include <memory>
#include <type_traits>

#include "constants.h"

class p_energy_matrix;
struct energy_tables;

class p_internal_loop {
 public:
  const model_tables& tables;  // the condition every energy is read from
  const energy_tables fill_tables;  // fill_tables, held by value: one load fewer per read
  int* sequence;  // nucleotide codes of the joined sequence; not owned
  int seqlen;
  int link;                      // index of the last base of strand 1, or -1
  p_energy_matrix* V = nullptr;  // not owned
  // The search's tables, from the parameter tables at construction: the size penalties
  // of bulges and internal loops, and lower bounds of the loops that the scans price one
  // by one, beside the inner pair's V: no bulge (least_bulge_from[s]) and no internal
  // loop past the small shapes (least_internal_from[s]) of s or more unpaired bases lies
  // below.
  int bulge_penalty[MAXLOOP + 1];
  int internal_penalty[MAXLOOP + 1];
  int least_bulge_from[MAXLOOP + 2];
  int least_internal_from[MAXLOOP + 2];
  // least_in_row[b]: the same for the loops the scans price in the row of the inner
  // pairs b bases past the closing one; least_in_rows_from[b] for that row and all after.
  int least_in_row[MAXLOOP + 2];
  int least_in_rows_from[MAXLOOP + 2];
  // The least mismatch of a pair that the internal loops count: those bounds count it
  // for both pairs.
  int least_mismatch;
  // Lower bounds of the junction loops, for the outer pairs whose inner pairs the size
  // limit cuts short: the loop at its least beside the inner pair's V, and the most
  // favourable dangle_top and dangle_bot entries (0 at worst).
  int least_junction;
  // The closing pair's part of a junction loop at its least, with the initiation.
  int least_junction_closing;
  int least_top;
  int least_bottom;
  // partner_at_or_before(x, p): the last position q <= p whose base pairs with the code
  // x, or -1. The search visits only inner pairs that can pair.
  std::unique_ptr<int[]> partners;  // 4 codes x (seqlen + 1), from p = -1
  // partners_of(x)[p] is partner_at_or_before(x, p) for p from -1 to seqlen - 1.
  const int* partners_of(int x) const {
    return &partners[static_cast<std::size_t>(x) * (seqlen + 1) + 1];
  }
  int partner_at_or_before(int x, int p) const { return partners_of(x)[p]; }

  p_internal_loop(int* seq, int link, int length, const model_tables& tables = process_tables());
  ~p_internal_loop() {}

  void set_energy_matrix(p_energy_matrix* V);
  // Least loop energy plus V(ip, jp) over the admissible inner pairs; INF if none.
  int compute_energy(int i, int j);
  // The same when the result is below bound; otherwise some value >= bound. The
  // fill passes the best candidate of the pair so far, which a loop must beat.
  int compute_energy_below(int i, int j, int bound);
  // Loop energy plus V(ip, jp) for one inner pair; INF when it cannot pair, when it
  // is a plain stack, or when the sum exceeds 799999.
  int get_energy_str(int i, int j, int ip, int jp);

  // The loop alone, entries as the fill reads them; INF when (ip, jp) cannot pair
  // or the loop is a plain stack. get_energy_str adds V(ip, jp) to it.
  int get_loop_energy(int i, int j, int ip, int jp) const;
  // Free energy of the loop alone; an INF table entry counts 0.
  static int get_energy(int i, int j, int ip, int jp, int* sequence, int link);
  // Enthalpy of the loop alone.
  static int get_enthalpy(int i, int j, int ip, int jp, int* sequence, int link);
  // The loop alone with the tables of t (an entry as t reads it).
  static int get_energy(const energy_tables& t, int i, int j, int ip, int jp, const int* sequence,
                        int link);

  void compute_bounds(const energy_tables& tables);
  // A lower bound of get_loop_energy(i, j, ip, jp) from the search's tables: for a
  // bulge of two or more bases and an internal loop past the small shapes, none of
  // which holds the junction; -INF (no bound) for the others.
  int least_loop(int i, int j, int ip, int jp) const {
    if (i <= link && link < ip) return -INF;  // the junction between i and ip
    if (jp <= link && link < j) return -INF;  // or between jp and j
    const int branch1 = ip - i - 1;
    const int branch2 = j - jp - 1;
    const int size = branch1 + branch2;
    if (branch1 == 0 || branch2 == 0) return size >= 2 ? least_bulge_from[size] : -INF;
    if (branch1 <= 2 && branch2 <= 2) return -INF;
    return least_internal_from[size];
  }

  // The inner pairs (ip, jp) that the search of an outer pair (i, j) considers,
  // with branch1 + branch2 <= MAXLOOP: ip from i + 1 to last_ip(i, j), and for each
  // ip, jp from first_jp(i, j, ip) to j - 1.
  static int last_ip(int i, int j) { return (i + MAXLOOP + 1 < j - 2) ? i + MAXLOOP + 1 : j - 2; }
  static int first_jp(int i, int j, int ip) {
    const int low = j - MAXLOOP - 2 + (ip - i);
    return (ip + 1 > low) ? ip + 1 : low;
  }
  // Visits those inner pairs, ip then jp increasing: the order of the fill and of
  // the backtrack. A visitor that returns a bool ends the visit by returning true.
  template <class Visit>
  static void for_each_inner_pair(int i, int j, Visit&& visit) {
    const int ip_last = last_ip(i, j);
    for (int ip = i + 1; ip <= ip_last; ++ip) {
      for (int jp = first_jp(i, j, ip); jp < j; ++jp) {
        if constexpr (std::is_same_v<decltype(visit(ip, jp)), bool>) {
          if (visit(ip, jp)) return;
        } else {
          visit(ip, jp);
        }
      }
    }
  }
};
