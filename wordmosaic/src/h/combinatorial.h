// The word enumeration of a loop: the positions a loop reads are variables, the words
// of the closing pair's groups are given, and the words of every other group touched
// are tried in turn; the assignment of lowest energy wins, the first one on ties.
#pragma once

#include "globals.h"
#include "structs.h"

namespace mosaic {

// variables: entries of ii (positions, -1 for an absent variable) and bb (words, -1 for
// a free one). All variables whose positions lie in one group take one word, whatever
// their order in the list. The groups left free are enumerated as nested loops in the
// order of their first variable, the outermost first, words in increasing order.
// energy(ii, bb) scores one complete assignment. Returns the lowest energy found below
// ceiling (WORD_INF unless given) with its words in bb, or ceiling (bb then holds nothing
// of use).
template <typename Energy>
int combinatorial(int variables, const int* ii, const word_pool& pool, Energy&& energy, int* bb,
                  int ceiling = WORD_INF) {
  int fixed_group[MAX_VARIABLES];
  int fixed_word[MAX_VARIABLES];
  int nb_fixed = 0;
  for (int k = 0; k < variables; k++) {
    if (ii[k] < 0 || bb[k] < 0) continue;
    const int grp = w[ii[k]];
    int f = 0;
    while (f < nb_fixed && fixed_group[f] != grp) f++;
    if (f == nb_fixed) nb_fixed++;
    fixed_group[f] = grp;
    fixed_word[f] = bb[k];
  }

  int run_group[MAX_VARIABLES];
  int run_limit[MAX_VARIABLES];
  int run_size[MAX_VARIABLES];
  int run_member[MAX_VARIABLES][MAX_VARIABLES];
  int nb_runs = 0;
  for (int k = 0; k < variables; k++) {
    if (ii[k] < 0) continue;
    const int grp = w[ii[k]];
    int f = 0;
    while (f < nb_fixed && fixed_group[f] != grp) f++;
    if (f < nb_fixed) {
      bb[k] = fixed_word[f];
      continue;
    }
    int run = 0;
    while (run < nb_runs && run_group[run] != grp) run++;
    if (run == nb_runs) {
      run_group[run] = grp;
      run_limit[run] = pool.groups[grp].num_words;
      run_size[run] = 0;
      nb_runs++;
    }
    run_member[run][run_size[run]++] = k;
  }

  int best = ceiling;
  if (nb_runs == 0) {
    const int e = energy(ii, bb);
    return e < best ? e : best;
  }
  int choice[MAX_VARIABLES] = {0};
  int best_choice[MAX_VARIABLES] = {0};
  bool found = false;
  for (int run = 0; run < nb_runs; run++)
    for (int m = 0; m < run_size[run]; m++) bb[run_member[run][m]] = 0;
  for (;;) {
    const int e = energy(ii, bb);
    if (e < best) {
      best = e;
      found = true;
      for (int run = 0; run < nb_runs; run++) best_choice[run] = choice[run];
    }
    // Next assignment: the innermost run that has words left advances, the runs inside
    // it start again from word 0.
    int run = nb_runs - 1;
    while (run >= 0 && choice[run] + 1 == run_limit[run]) {
      choice[run] = 0;
      for (int m = 0; m < run_size[run]; m++) bb[run_member[run][m]] = 0;
      run--;
    }
    if (run < 0) break;
    choice[run]++;
    for (int m = 0; m < run_size[run]; m++) bb[run_member[run][m]] = choice[run];
  }
  if (found) {
    for (int run = 0; run < nb_runs; run++)
      for (int m = 0; m < run_size[run]; m++) bb[run_member[run][m]] = best_choice[run];
  }
  return best;
}

// Writes every variable but the first and the last, with its word, into deps
// (nothing when deps is null).
inline void save_dependencies(int num, const int* ii, const int* bb, deps_pair* deps) {
  if (deps == nullptr) return;
  for (int k = 1; k < num - 1; k++)
    deps[k - 1] = {static_cast<short>(ii[k]), static_cast<short>(bb[k])};
}

}  // namespace mosaic
