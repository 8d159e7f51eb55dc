// Internal loops and bulges of two joined strands.
#include "p_internal_loop.h"

#include <algorithm>
#include <cstdlib>

#include "energy_tables.h"
#include "p_energy_matrix.h"
#include "p_specific_functions.h"

namespace {

// The loop between the outer pair (i, j) and the inner pair (ip, jp), without the
// inner pair's energy, with the tables of t (kInfAsZero as t.inf_as_zero, fixed
// at compile time for the fill). A plain stack (no unpaired base, no junction)
// gives 0; the callers that search loops leave it out.
template <bool kInfAsZero>
[[gnu::always_inline]] inline int loop_energy_of(const energy_tables& t, int i, int j, int ip,
                                                 int jp, const int* c, int link) {
  auto rd = [](int v) { return (kInfAsZero && v >= INF) ? 0 : v; };
  const miscinfo& m = *t.misc;
  if (i <= link && link < ip) {
    // The junction lies on the 5' side: the loop where the strands meet.
    int e =
        m.intermolecular_initiation + p_au_penalty(m, c[i], c[j]) + p_au_penalty(m, c[ip], c[jp]);
    if (i < link) e += rd(t.dangle_top[c[i]][c[j]][c[i + 1]]);
    if (link + 1 < ip) e += rd(t.dangle_bot[c[jp]][c[ip]][c[ip - 1]]);
    return e + p_dangling_stretch(t, c, link, jp, ip, j, i);
  }
  if (jp <= link && link < j) {
    // The junction lies on the 3' side.
    int e =
        m.intermolecular_initiation + p_au_penalty(m, c[i], c[j]) + p_au_penalty(m, c[ip], c[jp]);
    if (jp < link) e += rd(t.dangle_top[c[jp]][c[ip]][c[jp + 1]]);
    if (link + 1 < j) e += rd(t.dangle_bot[c[i]][c[j]][c[j - 1]]);
    return e + p_dangling_stretch(t, c, link, i, j, ip, jp);
  }

  const int branch1 = ip - i - 1;
  const int branch2 = j - jp - 1;
  if (branch1 == 1 && branch2 == 1)
    return rd(t.int11[c[i]][c[j]][c[i + 1]][c[j - 1]][c[ip]][c[jp]]);
  if (branch1 == 1 && branch2 == 2)
    return rd(t.int21[c[i]][c[j]][c[i + 1]][c[j - 1]][c[ip]][c[jp]][c[jp + 1]]);
  if (branch1 == 2 && branch2 == 1)  // the 1x2 table read from the inner pair's side
    return rd(t.int21[c[jp]][c[ip]][c[j - 1]][c[ip - 1]][c[j]][c[i]][c[i + 1]]);
  if (branch1 == 2 && branch2 == 2)
    return rd(t.int22[c[i]][c[j]][c[i + 1]][c[j - 1]][c[ip]][c[jp]][c[ip - 1]][c[jp + 1]]);

  const int size = branch1 + branch2;
  if (branch1 == 0 || branch2 == 0) {
    if (size == 0) return 0;
    const int penalty = t.penalty_by_size(size, 'B');
    // Across a single-base bulge the two helices stack.
    if (size == 1) return penalty + rd(t.stack[c[i]][c[j]][c[ip]][c[jp]]);
    return penalty + p_au_penalty(m, c[i], c[j]) + p_au_penalty(m, c[ip], c[jp]);
  }

  const int penalty = t.penalty_by_size(size, 'I');
  const int shorter = branch1 < branch2 ? branch1 : branch2;
  int asymmetry =
      std::abs(branch1 - branch2) * m.asymmetry_penalty_array[(shorter < 2 ? shorter : 2) - 1];
  if (asymmetry > m.asymmetry_penalty_max_correction)
    asymmetry = m.asymmetry_penalty_max_correction;
  int mismatch;
  if (m.gail_rule != 0 && (branch1 == 1 || branch2 == 1)) {
    // Gail rule: the mismatches of a 1xn loop are taken as A.
    mismatch = rd(t.tstacki[c[i]][c[j]][0][0]) + rd(t.tstacki[c[jp]][c[ip]][0][0]);
  } else {
    mismatch = rd(t.tstacki[c[i]][c[j]][c[i + 1]][c[j - 1]]) +
               rd(t.tstacki[c[jp]][c[ip]][c[jp + 1]][c[ip - 1]]);
  }
  return penalty + asymmetry + mismatch;
}

int loop_energy(const energy_tables& t, int i, int j, int ip, int jp, const int* c, int link) {
  return t.inf_as_zero ? loop_energy_of<true>(t, i, j, ip, jp, c, link)
                       : loop_energy_of<false>(t, i, j, ip, jp, c, link);
}

}  // namespace

// Lower bounds of the loop energies that the fill's search meets, except the 1x1,
// 1x2, 2x1 and 2x2 loops outside the junction (which the search always computes):
// least_junction for the loops that contain the junction, least_by_size[s] for the
// bulges and other internal loops of s unpaired bases. The search skips an inner
// pair whose V plus its bound cannot beat the best candidate so far.
void p_internal_loop::compute_bounds(const energy_tables& t) {
  const miscinfo& m = *t.misc;
  auto negative = [](int v) { return v < 0 ? v : 0; };
  int top = 0;  // the most favourable dangles, 0 at worst
  int bottom = 0;
  int stacking = INF;
  int mismatch = INF;
  for (int a = 0; a < 4; ++a)
    for (int b = 0; b < 4; ++b)
      for (int x = 0; x < 4; ++x) {
        top = std::min(top, t.dangle_top[a][b][x]);
        bottom = std::min(bottom, t.dangle_bot[a][b][x]);
        for (int y = 0; y < 4; ++y) {
          stacking = std::min(stacking, t.stack[a][b][x][y]);
          mismatch = std::min(mismatch, t.tstacki[a][b][x][y]);
        }
      }
  const int au = negative(m.terminal_AU_penalty);
  // Two AU penalties, two single dangles and the two dangles of the far stretch;
  // the search replaces the terms of the outer pair by their values.
  least_junction = m.intermolecular_initiation + 2 * au + 2 * top + 2 * bottom;
  least_top = top;
  least_bottom = bottom;
  const int asymmetry = std::min(
      negative(MAXLOOP * std::min(m.asymmetry_penalty_array[0], m.asymmetry_penalty_array[1])),
      m.asymmetry_penalty_max_correction);
  least_by_size[0] = INF;
  for (int size = 1; size <= MAXLOOP; ++size) {
    const int bulge = t.penalty_by_size(size, 'B') + (size == 1 ? stacking : 2 * au);
    const int internal = t.penalty_by_size(size, 'I') + asymmetry + 2 * mismatch;
    least_by_size[size] = std::min(bulge, internal);
  }
  least_from_size[MAXLOOP] = least_by_size[MAXLOOP];
  for (int size = MAXLOOP - 1; size >= 0; --size)
    least_from_size[size] = std::min(least_by_size[size], least_from_size[size + 1]);
}

namespace {}  // namespace

p_internal_loop::p_internal_loop(int* seq, int link, int length)
    : sequence(seq), seqlen(length), link(link) {
  compute_bounds(folding_tables);
}

void p_internal_loop::set_energy_matrix(p_energy_matrix* V) { this->V = V; }

int p_internal_loop::compute_energy(int i, int j) { return compute_energy_below(i, j, INF); }

int p_internal_loop::compute_energy_below(int i, int j, int bound) {
  const int* c = sequence;
  const p_energy_matrix& v = *V;
  int best = bound < INF ? bound : INF;  // a candidate counts when strictly below
  // Bounds of the junction loops of this outer pair: the outer pair's own AU
  // penalty and dangles as they are, the inner pair's terms at their least.
  int least_junction5 = least_junction;  // junction between i and ip
  int least_junction3 = least_junction;  // junction between jp and j
  if (i <= link && link < j) {
    const miscinfo& m = misc;
    const int fixed = m.intermolecular_initiation + p_au_penalty(m, c[i], c[j]) +
                      (m.terminal_AU_penalty < 0 ? m.terminal_AU_penalty : 0);
    const int top = dangle_top[c[i]][c[j]][c[i + 1]];
    const int bottom = dangle_bot[c[i]][c[j]][c[j - 1]];
    auto clip = [](int v) { return v > 0 ? 0 : v; };
    // 5' side: dt of i+1 as stored (when i < link), db of ip-1 at least, and the
    // 3' stretch: its top at least and the outer pair's clipped db, or nothing.
    least_junction5 = fixed + (i < link ? top : 0) + least_bottom + least_top +
                      (link + 1 == j ? 0 : clip(bottom));
    // 3' side: db of j-1 as stored (when link + 1 < j), dt of jp+1 at least, and
    // the 5' stretch: the outer pair's clipped dt and its bottom at least.
    least_junction3 = fixed + (link + 1 < j ? bottom : 0) + least_top +
                      (i == link ? 0 : clip(top)) + least_bottom;
  }
  // The candidates whose inner pair is possible, from the matrix's lists of
  // possible pairs (which hold only pairs that can pair), over the ranges of
  // for_each_inner_pair. The fill needs only the least value, so the rows are read
  // from the inner pair nearest to j, where the good candidates usually are, and a
  // candidate that the lower bound shows cannot be smaller is skipped.
  using pair_entry = p_energy_matrix::possible_pair;
  // The possible inner pairs of row ip within the search range, [*first, *last).
  auto row_range = [&](int ip, const pair_entry*& first, const pair_entry*& last) {
    const int jp_first = first_jp(i, j, ip);
    first = v.possible_begin(ip);
    last = v.possible_end(ip);
    if (jp_first > ip + 1) {
      first = std::lower_bound(first, last, jp_first,
                               [](const pair_entry& e, int jp) { return e.j < jp; });
    }
    while (last != first && last[-1].j >= j) --last;  // later rows lack column j in the fill
  };
  auto consider = [&](int ip, int jp, int inner) {
    const int e = loop_energy_of<false>(folding_tables, i, j, ip, jp, c, link) + inner;
    if (e < best) best = e;
  };
  const int ip_last = last_ip(i, j);
  // Rows whose inner pair starts on strand 1 with i (or that see no junction): the
  // junction, if inside (i, j), can only lie between jp and j.
  const int plain_last = (i <= link && link < ip_last) ? link : ip_last;
  const int cut = (link < j) ? link : -1;  // inner pairs with jp <= cut hold the junction
  for (int ip = i + 1; ip <= plain_last; ++ip) {
    const int branch1 = ip - i - 1;
    const bool small1 = branch1 == 1 || branch1 == 2;
    // The whole row is skipped when none of its candidates can beat the best: bulges
    // and internal loops of at least branch1 bases, and junction loops when the
    // junction lies after ip; the small shapes are never skipped.
    if (!small1) {
      const int least = (cut >= ip) ? std::min(least_junction3, least_from_size[branch1])
                                    : least_from_size[branch1];
      if (v.possible_least[ip] + least >= best) continue;
    }
    const pair_entry* first;
    const pair_entry* p;
    row_range(ip, first, p);
    // From the pair nearest to j down: first the loops without the junction...
    while (p != first && p[-1].j > cut) {
      --p;
      const int branch2 = j - p->j - 1;
      if (p->energy + least_by_size[branch1 + branch2] >= best &&
          !(small1 && (branch2 == 1 || branch2 == 2)))
        continue;
      if (branch1 == 0 && branch2 == 0) continue;  // the stacked pair
      consider(ip, p->j, p->energy);
    }
    // ... then those with the junction between jp and j.
    while (p != first) {
      --p;
      if (p->energy + least_junction3 >= best) continue;
      if (ip == i + 1 && p->j == j - 1) continue;  // the stacked pair
      consider(ip, p->j, p->energy);
    }
  }
  // Rows past the junction: every loop holds it between i and ip.
  for (int ip = plain_last + 1; ip <= ip_last; ++ip) {
    if (v.possible_least[ip] + least_junction5 >= best) continue;
    const pair_entry* first;
    const pair_entry* p;
    row_range(ip, first, p);
    while (p != first) {
      --p;
      if (p->energy + least_junction5 >= best) continue;
      if (ip == i + 1 && p->j == j - 1) continue;  // the stacked pair
      consider(ip, p->j, p->energy);
    }
  }
  if (bound < INF && best >= bound) return best;  // nothing below the bound
  if (best > 799999) {
    // No possible candidate: the least sum over every pairable inner pair, INF
    // terms included (an impossible inner pair with a favourable loop lies just
    // below INF).
    for_each_inner_pair(i, j, [&](int ip, int jp) {
      if (!p_can_pair(c[ip], c[jp]) || (ip == i + 1 && jp == j - 1)) return;
      const int e = loop_energy(folding_tables, i, j, ip, jp, c, link) + v.get_energy(ip, jp);
      if (e < best) best = e;
    });
  }
  return best;
}

int p_internal_loop::get_energy_str(int i, int j, int ip, int jp) {
  if (!p_can_pair(sequence[ip], sequence[jp])) return INF;
  const bool junction = (i <= link && link < ip) || (jp <= link && link < j);
  if (!junction && ip == i + 1 && jp == j - 1) return INF;
  const int e = loop_energy(folding_tables, i, j, ip, jp, sequence, link) + V->get_energy(ip, jp);
  return e > 799999 ? INF : e;
}

int p_internal_loop::get_energy(int i, int j, int ip, int jp, int* sequence, int link) {
  return loop_energy(evaluation_tables, i, j, ip, jp, sequence, link);
}

int p_internal_loop::get_enthalpy(int i, int j, int ip, int jp, int* sequence, int link) {
  return loop_energy(enthalpy_tables, i, j, ip, jp, sequence, link);
}
