// Folding and evaluation score the same loops alike: where the structure of minimum
// free energy has no unpaired base beside a helix in the exterior loop or a
// multi-loop (so no dangle rule applies), its evaluated energy equals the folded
// minimum exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "common.h"
#include "init.h"
#include "p_min_folding.h"
#include "p_specific_functions.h"
#include "param_tables.h"

namespace {

struct Fold {
  double energy;
  std::string structure;  // with the blank between the strands
};

Fold fold(std::string s1, std::string s2) {
  std::vector<char> structure(s1.size() + s2.size() + 2, '\0');
  const double e = duohelix_mfe(&s1[0], &s2[0], structure.data());
  return {e, structure.data()};
}

double evaluate(std::string s1, std::string s2, std::string structure) {
  return free_energy_duohelix(&s1[0], &s2[0], &structure[0]);
}

// True when no unpaired base lies in the exterior loop or in a multi-loop, where
// the folding and the evaluation treat dangles differently.
bool only_closed_loops_unpaired(std::string structure) {
  remove_space(&structure[0]);
  std::vector<int> pair(structure.size(), -1), open;
  for (size_t k = 0; k < structure.size(); k++) {
    if (structure[k] == '(') open.push_back(static_cast<int>(k));
    if (structure[k] == ')') {
      pair[k] = open.back();
      pair[open.back()] = static_cast<int>(k);
      open.pop_back();
    }
  }
  // The loop of an unpaired base is closed by the innermost pair around it; that
  // loop must hold at most one branch.
  for (size_t x = 0; x < structure.size(); x++) {
    if (structure[x] != '.') continue;
    int i = -1;
    for (int k = static_cast<int>(x) - 1; k >= 0; k--) {
      if (pair[k] > k && pair[k] > static_cast<int>(x)) {
        i = k;
        break;
      }
      if (pair[k] >= 0 && pair[k] < k) k = pair[k];  // skip a closed branch
    }
    if (i < 0) return false;
    int branches = 0;
    for (int k = i + 1; k < pair[i]; k++) {
      if (pair[k] > k) {
        branches++;
        k = pair[k];
      }
    }
    if (branches > 1) return false;
  }
  return true;
}

TEST(EvaluationMatchesFolding, SameLoopsGiveTheFoldedMinimum) {
  struct Case {
    int what;  // 0 RNA, 1 DNA
    const char *s1, *s2;
  };
  const Case cases[] = {
      // Perfect duplexes.
      {1, "GGACTTCAGTCC", "GGACTGAAGTCC"},
      {1, "CGATCGATCGATCG", "CGATCGATCGATCG"},
      {1, "GCTAGCTTAGGCATC", "GATGCCTAAGCTAGC"},
      {0, "GGCAUCGACC", "GGUCGAUGCC"},
      {0, "CAGUCGAUCGUG", "CACGAUCGACUG"},
      // Bulges of one and of three bases.
      {1, "GGACTTCAAGTCC", "GGACTGAAGTCC"},
      {1, "GGACTTCAGTCC", "GGACTGTTTAAGTCC"},
      {0, "GGCAUACGACC", "GGUCGAUGCC"},
      // Internal loops: 1x1, 2x2, 1x2.
      {1, "GGACTTCAGTCC", "GGACTAAAGTCC"},
      {1, "GGACTTCAGTCC", "GGACAAAAGTCC"},
      {0, "GGCAUCGACC", "GGUCAAUGCC"},
      {0, "GGCAUCGACC", "GGUCGAAAGCC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.s1) + " + " + c.s2);
    load_shipped_set(c.what, 37.0);
    const Fold f = fold(c.s1, c.s2);
    SCOPED_TRACE(f.structure);
    ASSERT_TRUE(only_closed_loops_unpaired(f.structure));
    EXPECT_EQ(evaluate(c.s1, c.s2, f.structure), f.energy);
  }
}

// What the always-dangle variant scores differently in a structure: directly
// adjacent helices and single bases between two helices.
}  // namespace
