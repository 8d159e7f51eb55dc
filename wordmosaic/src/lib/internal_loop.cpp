// Word-level internal loop and bulge: every inner pair with at most 30 unpaired bases,
// scored over the words of the six positions the loop reads.
#include "internal_loop.h"

#include <algorithm>
#include <cstdlib>

#include "../h/combinatorial.h"
#include "energy_matrix.h"
#include "word_parameters.h"
// MAXLOOP, the most unpaired bases of an internal loop.
#include "constants.h"

namespace mosaic {

namespace {

// Variables i, i+1, ip-1, ip, jp, jp+1, j-1, j.
int eL_help(const parameter_set& set, const energy_matrix* matrix, const int* ii, const int* bb) {
  const word_pool& p = matrix->get_pool();
  const int i = ii[0], ip = ii[3], jp = ii[4], j = ii[7];
  const int ci = p.c(i, bb[0]), ci1 = p.c(ii[1], bb[1]), cip1 = p.c(ii[2], bb[2]);
  const int cip = p.c(ip, bb[3]), cjp = p.c(jp, bb[4]), cjp1 = p.c(ii[5], bb[5]);
  const int cj1 = p.c(ii[6], bb[6]), cj = p.c(j, bb[7]);
  if (cip + cjp != 3 && cip + cjp != 5) return WORD_INF;
  const int branch1 = ip - i - 1, branch2 = j - jp - 1;
  if (branch1 == 0 && branch2 == 0) return WORD_INF;
  const int size = branch1 + branch2;
  int loop;
  if (branch1 == 1 && branch2 == 1) {
    loop = set.int11[ci][cj][ci1][cj1][cip][cjp];
  } else if (branch1 == 1 && branch2 == 2) {
    loop = set.int21[ci][cj][ci1][cj1][cip][cjp][cjp1];
  } else if (branch1 == 2 && branch2 == 1) {
    loop = set.int21[cjp][cip][cj1][cip1][cj][ci][ci1];
  } else if (branch1 == 2 && branch2 == 2) {
    loop = set.int22[ci][cj][ci1][cj1][cip][cjp][cip1][cjp1];
  } else if (branch1 == 0 || branch2 == 0) {
    if (size == 1)
      loop = set.penalty_by_size(1, 'B') + set.stack[ci][cj][cip][cjp];
    else
      loop = set.penalty_by_size(size, 'B') + AU(set, p, i, bb[0], j, bb[7]) +
             AU(set, p, ip, bb[3], jp, bb[4]);
  } else {
    const int m = std::min({branch1, branch2, 2});
    const int asymmetry =
        std::min(std::abs(branch1 - branch2) * set.misc.asymmetry_penalty_array[m - 1],
                 set.misc.asymmetry_penalty_max_correction);
    int mismatch;
    if (set.misc.gail_rule != 0 && (branch1 == 1 || branch2 == 1))
      mismatch = set.tstacki[ci][cj][0][0] + set.tstacki[cjp][cip][0][0];
    else
      mismatch = set.tstacki[ci][cj][ci1][cj1] + set.tstacki[cjp][cip][cjp1][cip1];
    loop = set.penalty_by_size(size, 'I') + asymmetry + mismatch;
  }
  return loop + matrix->get_energy(ip, jp, bb[3], bb[4]);
}

}  // namespace

int internal_loop::compute_energy(int i, int j, int bi, int bj, internal_details& details,
                                  deps_pair* deps, int& num_deps) {
  int best = WORD_INF;
  details.prime = pair{};
  const energy_matrix* matrix = V;
  const parameter_set& set = *params;
  auto energy = [&set, matrix](const int* v, const int* b) { return eL_help(set, matrix, v, b); };
  const word_pool& p = *pool;
  // The words an inner position can take: those of i or j in their groups, any other.
  auto first_word = [&](int q) { return w[q] == w[i] ? bi : w[q] == w[j] ? bj : 0; };
  auto last_word = [&](int q) {
    return w[q] == w[i] ? bi : w[q] == w[j] ? bj : p.num_words_at(q) - 1;
  };
  // Every assignment of an inner pair that cannot pair scores WORD_INF: skip it whole.
  auto inner_pair_possible = [&](int ip, int jp) {
    const bool same = w[ip] == w[jp];
    for (int bip = first_word(ip); bip <= last_word(ip); bip++)
      for (int bjp = same ? bip : first_word(jp); bjp <= (same ? bip : last_word(jp)); bjp++)
        if (matrix->get_energy(ip, jp, bip, bjp) < WORD_INF) return true;
    return false;
  };
  const int last_ip = std::min(j - 2, i + MAXLOOP + 1);
  for (int ip = i + 1; ip <= last_ip; ip++) {
    // An inner pair closer than four positions holds no hairpin: its cells stay WORD_INF.
    const int first_jp = std::max(ip + 4, j - i + ip - MAXLOOP - 2);
    for (int jp = first_jp; jp <= j - 1; jp++) {
      if (ip == i + 1 && jp == j - 1) continue;
      if (!inner_pair_possible(ip, jp)) continue;
      const int ii[8] = {i, i + 1, ip - 1, ip, jp, jp + 1, j - 1, j};
      int bb[8] = {bi, -1, -1, -1, -1, -1, -1, bj};
      const int e = combinatorial(8, ii, p, energy, bb);
      if (e < best) {
        best = e;
        details.prime = {static_cast<short>(ip), static_cast<short>(jp)};
        num_deps = 6;
        save_dependencies(8, ii, bb, deps);
      }
    }
  }
  return best;
}

}  // namespace mosaic
