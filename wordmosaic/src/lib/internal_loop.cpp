// Word-level internal loop and bulge: every inner pair with at most 30 unpaired bases,
// scored over the words of the six positions the loop reads.
#include "internal_loop.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "../h/combinatorial.h"
#include "energy_matrix.h"
#include "word_parameters.h"
// MAXLOOP, the most unpaired bases of an internal loop.
#include "constants.h"

namespace mosaic {

namespace {

// Whether the inner pair's codes pair (Watson-Crick or G-U).
bool pairs(int a, int b) { return a + b == 3 || a + b == 5; }

// The size penalty and the asymmetry of an internal loop with branch1 and branch2 unpaired
// bases on its two sides (both at least one).
int internal_size_terms(const parameter_set& set, int branch1, int branch2) {
  const int m = std::min({branch1, branch2, 2});
  const int asymmetry =
      std::min(std::abs(branch1 - branch2) * set.misc.asymmetry_penalty_array[m - 1],
               set.misc.asymmetry_penalty_max_correction);
  return set.penalty_by_size(branch1 + branch2, 'I') + asymmetry;
}

// Variables i, i+1, ip-1, ip, jp, jp+1, j-1, j.
int eL_help(const parameter_set& set, const energy_matrix* matrix, const int* ii, const int* bb) {
  const word_pool& p = matrix->get_pool();
  const int i = ii[0], ip = ii[3], jp = ii[4], j = ii[7];
  const int ci = p.c(i, bb[0]), ci1 = p.c(ii[1], bb[1]), cip1 = p.c(ii[2], bb[2]);
  const int cip = p.c(ip, bb[3]), cjp = p.c(jp, bb[4]), cjp1 = p.c(ii[5], bb[5]);
  const int cj1 = p.c(ii[6], bb[6]), cj = p.c(j, bb[7]);
  if (!pairs(cip, cjp)) return WORD_INF;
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
    int mismatch;
    if (set.misc.gail_rule != 0 && (branch1 == 1 || branch2 == 1))
      mismatch = set.tstacki[ci][cj][0][0] + set.tstacki[cjp][cip][0][0];
    else
      mismatch = set.tstacki[ci][cj][ci1][cj1] + set.tstacki[cjp][cip][cjp1][cip1];
    loop = internal_size_terms(set, branch1, branch2) + mismatch;
  }
  return loop + matrix->get_energy(ip, jp, bb[3], bb[4]);
}

// A wide loop (both sides of at least two bases, not two and two) is the sum of its size
// terms, the mismatch of its closing pair (reading i, i+1, j-1, j) and that of its inner
// pair (ip-1, ip, jp, jp+1) with the inner pair's cell. The two sides share a group only
// where ip-1 lies in the group of i+1 or jp+1 in that of j-1 (the groups are runs of
// positions); once the words of those groups are chosen, the least over all words is the
// sum of the least of each side. The fill takes these sums; the traceback asks every
// loop with its words.
bool wide(int i, int j, int ip, int jp) {
  const int branch1 = ip - i - 1, branch2 = j - jp - 1;
  return branch1 >= 2 && branch2 >= 2 && branch1 + branch2 > 4;
}

// A bulge, and under the rule that prices a loop with one base on a side by its pairs
// alone (gail_rule) any such loop beyond the tables of small loops, reads the bases of its
// two pairs only: the fill takes the least over the words of the inner pair alone.
bool pairs_only(const parameter_set& set, int i, int j, int ip, int jp) {
  const int branch1 = ip - i - 1, branch2 = j - jp - 1;
  if (branch1 == 0 || branch2 == 0) return true;
  return set.misc.gail_rule != 0 && (branch1 == 1 || branch2 == 1) && branch1 + branch2 > 3;
}

}  // namespace

int internal_loop::outer_side(int i, int j, int bi, int bj, int left, int right) const {
  const word_pool& p = *pool;
  const parameter_set& set = *params;
  const int ii[4] = {i, i + 1, j - 1, j};
  int bb[4] = {bi, left, right, bj};
  return combinatorial(
      4, ii, p,
      [&](const int* v, const int* b) {
        return set.tstacki[p.c(v[0], b[0])][p.c(v[3], b[3])][p.c(v[1], b[1])][p.c(v[2], b[2])];
      },
      bb, INT_MAX);
}

int internal_loop::inner_side(int ip, int jp, int left, int right) {
  const word_pool& p = *pool;
  const parameter_set& set = *params;
  const energy_matrix* matrix = V;
  auto lowest = [&]() {
    const int ii[4] = {ip - 1, ip, jp, jp + 1};
    int bb[4] = {left, -1, -1, right};
    return combinatorial(
        4, ii, p,
        [&](const int* v, const int* b) {
          const int cip = p.c(v[1], b[1]), cjp = p.c(v[2], b[2]);
          if (!pairs(cip, cjp)) return INT_MAX;
          return set.tstacki[cjp][cip][p.c(v[3], b[3])][p.c(v[0], b[0])] +
                 matrix->get_energy(v[1], v[2], b[1], b[2]);
        },
        bb, INT_MAX);
  };
  if (inner_.empty()) return lowest();
  const std::size_t n = static_cast<std::size_t>(nb_nucleotides);
  const std::size_t at =
      ((static_cast<std::size_t>(ip) * n + jp) * inner_words_ + static_cast<std::size_t>(left + 1)) *
          inner_words_ +
      static_cast<std::size_t>(right + 1);
  int& known = inner_[at];
  if (known == INT_MIN) known = lowest();
  return known;
}

void internal_loop::keep_sides() {
  std::size_t most = 1;
  for (const word_index& group : pool->groups)
    most = std::max<std::size_t>(most, static_cast<std::size_t>(group.num_words));
  inner_words_ = most + 1;
  outer_.assign(inner_words_ * inner_words_, {-1, 0});
  // The inner sides by inner pair and the words of the shared groups (or none), when that
  // fits; else each is found again when asked.
  const std::size_t n = static_cast<std::size_t>(nb_nucleotides);
  const std::size_t size = n * n * inner_words_ * inner_words_;
  if (size <= (std::size_t{1} << 22)) inner_.assign(size, INT_MIN);
}

int internal_loop::wide_loop(int i, int j, int bi, int bj, int ip, int jp) {
  const word_pool& p = *pool;
  if (inner_words_ == 0) keep_sides();
  // The groups the two sides share, and the words they can take: that of i or j when
  // the group is theirs, any other.
  const int left_group = w[ip - 1] == w[i + 1] ? w[ip - 1] : -1;
  const int right_group = w[jp + 1] == w[j - 1] ? w[jp + 1] : -1;
  auto words = [&](int group, int& first, int& last) {
    if (group < 0) {
      first = last = -1;
    } else if (group == w[i] || group == w[j]) {
      first = last = group == w[i] ? bi : bj;
    } else {
      first = 0;
      last = p.groups[group].num_words - 1;
    }
  };
  int first_left, last_left, first_right, last_right;
  words(left_group, first_left, last_left);
  words(right_group, first_right, last_right);
  const bool one_group = left_group >= 0 && left_group == right_group;
  const int size_terms = internal_size_terms(*params, ip - i - 1, j - jp - 1);
  int best = INT_MAX;
  for (int left = first_left; left <= last_left; left++) {
    for (int right = one_group ? left : first_right; right <= (one_group ? left : last_right);
         right++) {
      const int inner = inner_side(ip, jp, left, right);
      if (inner == INT_MAX) continue;
      // The outer side depends on the cell alone: kept for the cell's other inner pairs.
      std::pair<long, int>& outer =
          outer_[static_cast<std::size_t>(left + 1) * inner_words_ + static_cast<std::size_t>(right + 1)];
      if (outer.first != cell_) outer = {cell_, outer_side(i, j, bi, bj, left, right)};
      best = std::min(best, size_terms + outer.second + inner);
    }
  }
  return best;
}

void internal_loop::release_sides() {
  std::vector<int>().swap(inner_);
  std::vector<std::pair<long, int>>().swap(outer_);
  inner_words_ = 0;
}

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
  const bool fill = deps == nullptr;
  if (fill) cell_++;
  const int last_ip = std::min(j - 2, i + MAXLOOP + 1);
  for (int ip = i + 1; ip <= last_ip; ip++) {
    // An inner pair closer than four positions holds no hairpin: its cells stay WORD_INF.
    const int first_jp = std::max(ip + 4, j - i + ip - MAXLOOP - 2);
    for (int jp = first_jp; jp <= j - 1; jp++) {
      if (ip == i + 1 && jp == j - 1) continue;
      if (!inner_pair_possible(ip, jp)) continue;
      if (fill && wide(i, j, ip, jp)) {
        const int e = wide_loop(i, j, bi, bj, ip, jp);
        if (e < best) best = e;
        continue;
      }
      if (fill && pairs_only(set, i, j, ip, jp)) {
        // The other bases are read with word 0 of their groups and counted by no term.
        const int ii[4] = {i, ip, jp, j};
        int bb[4] = {bi, -1, -1, bj};
        const int e = combinatorial(
            4, ii, p,
            [&](const int*, const int* b) {
              const int all[8] = {i, i + 1, ip - 1, ip, jp, jp + 1, j - 1, j};
              const int words[8] = {b[0], 0, 0, b[1], b[2], 0, 0, b[3]};
              return eL_help(set, matrix, all, words);
            },
            bb);
        if (e < best) best = e;
        continue;
      }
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
