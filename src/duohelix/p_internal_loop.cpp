// Internal loops and bulges of two joined strands.
#include "p_internal_loop.h"

#include <cstdlib>

#include "energy_tables.h"
#include "p_energy_matrix.h"
#include "p_specific_functions.h"

namespace {

// The loop between the outer pair (i, j) and the inner pair (ip, jp), without the
// inner pair's energy, with the tables of t. A plain stack (no unpaired base, no
// junction) gives 0; the callers that search loops leave it out.
inline int loop_energy(const energy_tables& t, int i, int j, int ip, int jp, const int* c,
                       int link) {
  const miscinfo& m = *t.misc;
  if (i <= link && link < ip) {
    // The junction lies on the 5' side: the loop where the strands meet.
    int e = m.intermolecular_initiation + p_au_penalty(m, c[i], c[j]) +
            p_au_penalty(m, c[ip], c[jp]);
    if (i < link) e += t.read(t.dangle_top[c[i]][c[j]][c[i + 1]]);
    if (link + 1 < ip) e += t.read(t.dangle_bot[c[jp]][c[ip]][c[ip - 1]]);
    return e + p_dangling_stretch(t, c, link, jp, ip, j, i);
  }
  if (jp <= link && link < j) {
    // The junction lies on the 3' side.
    int e = m.intermolecular_initiation + p_au_penalty(m, c[i], c[j]) +
            p_au_penalty(m, c[ip], c[jp]);
    if (jp < link) e += t.read(t.dangle_top[c[jp]][c[ip]][c[jp + 1]]);
    if (link + 1 < j) e += t.read(t.dangle_bot[c[i]][c[j]][c[j - 1]]);
    return e + p_dangling_stretch(t, c, link, i, j, ip, jp);
  }

  const int branch1 = ip - i - 1;
  const int branch2 = j - jp - 1;
  if (branch1 == 1 && branch2 == 1)
    return t.read(t.int11[c[i]][c[j]][c[i + 1]][c[j - 1]][c[ip]][c[jp]]);
  if (branch1 == 1 && branch2 == 2)
    return t.read(t.int21[c[i]][c[j]][c[i + 1]][c[j - 1]][c[ip]][c[jp]][c[jp + 1]]);
  if (branch1 == 2 && branch2 == 1)  // the 1x2 table read from the inner pair's side
    return t.read(t.int21[c[jp]][c[ip]][c[j - 1]][c[ip - 1]][c[j]][c[i]][c[i + 1]]);
  if (branch1 == 2 && branch2 == 2)
    return t.read(t.int22[c[i]][c[j]][c[i + 1]][c[j - 1]][c[ip]][c[jp]][c[ip - 1]][c[jp + 1]]);

  const int size = branch1 + branch2;
  if (branch1 == 0 || branch2 == 0) {
    if (size == 0) return 0;
    const int penalty = t.penalty_by_size(size, 'B');
    // Across a single-base bulge the two helices stack.
    if (size == 1) return penalty + t.read(t.stack[c[i]][c[j]][c[ip]][c[jp]]);
    return penalty + p_au_penalty(m, c[i], c[j]) + p_au_penalty(m, c[ip], c[jp]);
  }

  const int penalty = t.penalty_by_size(size, 'I');
  const int shorter = branch1 < branch2 ? branch1 : branch2;
  int asymmetry = std::abs(branch1 - branch2) * m.asymmetry_penalty_array[(shorter < 2 ? shorter : 2) - 1];
  if (asymmetry > m.asymmetry_penalty_max_correction) asymmetry = m.asymmetry_penalty_max_correction;
  int mismatch;
  if (m.gail_rule != 0 && (branch1 == 1 || branch2 == 1)) {
    // Gail rule: the mismatches of a 1xn loop are taken as A.
    mismatch = t.read(t.tstacki[c[i]][c[j]][0][0]) + t.read(t.tstacki[c[jp]][c[ip]][0][0]);
  } else {
    mismatch = t.read(t.tstacki[c[i]][c[j]][c[i + 1]][c[j - 1]]) +
               t.read(t.tstacki[c[jp]][c[ip]][c[jp + 1]][c[ip - 1]]);
  }
  return penalty + asymmetry + mismatch;
}

}  // namespace

p_internal_loop::p_internal_loop(int* seq, int link, int length)
    : sequence(seq), seqlen(length), link(link) {}

void p_internal_loop::set_energy_matrix(p_energy_matrix* V) { this->V = V; }

int p_internal_loop::compute_energy(int i, int j) {
  const int* c = sequence;
  const p_energy_matrix& v = *V;
  int best = INF;
  for_each_inner_pair(i, j, [&](int ip, int jp) {
    if (!p_can_pair(c[ip], c[jp])) return;
    if (ip == i + 1 && jp == j - 1) return;  // the stacked pair
    const int e = loop_energy(folding_tables, i, j, ip, jp, c, link) + v.get_energy(ip, jp);
    if (e < best) best = e;
  });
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
