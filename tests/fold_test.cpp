// Two-strand minimum-free-energy folding with the shipped DNA parameter set:
// strands that cannot pair, a perfect duplex whose energy is summed from the
// tables, a hairpin beside an unrelated strand, and the validity of the structures
// and of the fill's shortcuts over many random pairs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common.h"
#include "globals.h"
#include "init.h"
#include "p_energy_matrix.h"
#include "p_hairpin_loop.h"
#include "p_internal_loop.h"
#include "p_min_folding.h"
#include "p_multi_loop.h"
#include "param_tables.h"

namespace {

// Loads the shipped DNA set at 37 degrees (nothing rescaled, so reloading is harmless).
class ShippedDna : public ::testing::Test {
 protected:
  void SetUp() override { load_shipped_set(1, 37.0); }
};

struct Fold {
  double energy;
  std::string structure;
};

Fold fold(std::string s1, std::string s2) {
  std::vector<char> structure(s1.size() + s2.size() + 2, 'x');
  const double e = duohelix_mfe(&s1[0], &s2[0], structure.data());
  return {e, structure.data()};
}

std::string reverse_complement_dna(const std::string& s) {
  std::string r(s.rbegin(), s.rend());
  for (char& ch : r) ch = ch == 'A' ? 'T' : ch == 'C' ? 'G' : ch == 'G' ? 'C' : 'A';
  return r;
}

std::string random_dna(int length) {
  std::string s;
  for (int k = 0; k < length; ++k) s += "ACGT"[std::rand() % 4];
  return s;
}

TEST_F(ShippedDna, StrandsThatCannotPair) {
  const Fold f = fold("AAAA", "AAAA");
  EXPECT_EQ(f.energy, 0.0);
  EXPECT_EQ(f.structure, ".... ....");
  const Fold g = fold("AAAAAAAAAAAA", "AAAAAAAAAAAAAAAAAAAAAAAA");
  EXPECT_EQ(g.energy, 0.0);
  EXPECT_EQ(g.structure, std::string(12, '.') + " " + std::string(24, '.'));
  // One base against one base: no room for anything but the junction pair, which
  // alone costs more than the unpaired strands.
  const Fold h = fold("G", "C");
  EXPECT_EQ(h.energy, 0.0);
  EXPECT_EQ(h.structure, ". .");
}

TEST_F(ShippedDna, PerfectDuplexIsTheSumOfItsStacks) {
  for (const std::string s1 : {"GCATGACTGC", "CGTTAGCATCAGTG", "GACCTTAGCTAGGATCCAGC"}) {
    const std::string s2 = reverse_complement_dna(s1);
    const Fold f = fold(s1, s2);
    const int L = static_cast<int>(s1.size());
    EXPECT_EQ(f.structure, std::string(L, '(') + " " + std::string(L, ')')) << s1;
    // Joined sequence: pair (i, 2L-1-i). The innermost pair closes the junction
    // loop (initiation, no stack); every other pair stacks on the next one.
    const std::string joined = s1 + s2;
    int expected = misc.intermolecular_initiation;
    for (int i = 0; i + 1 < L; ++i) {
      const int j = 2 * L - 1 - i;
      expected += stack[nuc_to_int(joined[i])][nuc_to_int(joined[j])][nuc_to_int(joined[i + 1])]
                       [nuc_to_int(joined[j - 1])];
    }
    // G-C or C-G at both ends and at the junction: no terminal AU penalty.
    EXPECT_DOUBLE_EQ(f.energy, expected / 100.0) << s1;
  }
}

TEST_F(ShippedDna, HairpinBesideAnUnrelatedStrand) {
  // Strand 2 holds only A, which pairs with nothing in either strand.
  std::string s1 = "GGGGAAACCCC";
  const Fold f = fold(s1, "AAAAAAAA");
  EXPECT_EQ(f.structure, "((((...)))) ........");
  std::vector<int> c;
  for (char ch : s1) c.push_back(nuc_to_int(ch));
  // Three G-C stacks on the triloop closed by (3, 7); base 11 starts strand 2 and
  // does not dangle on the helix.
  const int expected =
      3 * stack[2][1][2][1] + p_hairpin_loop::get_energy(3, 7, c.data(), &s1[0], -1);
  EXPECT_DOUBLE_EQ(f.energy, expected / 100.0);
}

// Checks a two-strand result: a blank after strand 1, balanced parentheses, pairs
// that can pair, and a hairpin of at least three bases unless it holds the junction.
void expect_valid(const std::string& s1, const std::string& s2, const Fold& f) {
  const int L = static_cast<int>(s1.size());
  ASSERT_EQ(f.structure.size(), s1.size() + s2.size() + 1);
  ASSERT_EQ(f.structure[L], ' ');
  std::string db = f.structure;
  db.erase(L, 1);
  const std::string joined = s1 + s2;
  std::vector<int> open;
  for (int k = 0; k < static_cast<int>(db.size()); ++k) {
    ASSERT_TRUE(db[k] == '(' || db[k] == ')' || db[k] == '.') << f.structure;
    if (db[k] == '(') open.push_back(k);
    if (db[k] != ')') continue;
    ASSERT_FALSE(open.empty()) << f.structure;
    const int i = open.back();
    open.pop_back();
    EXPECT_TRUE(can_pair(nuc_to_int(joined[i]), nuc_to_int(joined[k]))) << f.structure;
    const bool junction_inside = i <= L - 1 && L - 1 < k;
    bool empty = true;
    for (int x = i + 1; x < k; ++x) empty = empty && db[x] == '.';
    if (empty && !junction_inside) {
      EXPECT_GE(k - i - 1, 3) << f.structure;
    }
  }
  EXPECT_TRUE(open.empty()) << f.structure;
  EXPECT_LE(f.energy, 0.0);
}

TEST_F(ShippedDna, RandomPairsGiveValidStructures) {
  std::srand(4);
  const int lengths[][2] = {{12, 12}, {12, 24}, {20, 20}, {1, 9}, {30, 7}, {40, 40}};
  for (const auto& len : lengths) {
    for (int rep = 0; rep < 40; ++rep) {
      const std::string s1 = random_dna(len[0]);
      const std::string s2 = random_dna(len[1]);
      expect_valid(s1, s2, fold(s1, s2));
    }
  }
}

// The fill takes shortcuts (it visits only possible inner pairs, skips those a lower
// bound rules out, and leaves out multi-loop splits with an impossible side); over
// random pairs every possible cell must equal the plain search of its candidates.
TEST_F(ShippedDna, FillShortcutsKeepThePlainMinimum) {
  std::srand(11);
  for (int rep = 0; rep < 30; ++rep) {
    std::string s1 = random_dna(6 + rep % 20);
    std::string s2 = random_dna(10 + rep % 17);
    p_min_folding fold(&s1[0], &s2[0]);
    fold.duohelix();
    const int n = fold.nb_nucleotides;
    for (int j = 0; j < n; ++j) {
      for (int i = 0; i < j; ++i) {
        if (!can_pair(fold.int_sequence[i], fold.int_sequence[j])) continue;
        int plain = INF;
        p_internal_loop::for_each_inner_pair(i, j, [&](int ip, int jp) {
          if (ip == i + 1 && jp == j - 1) return;  // the stack, also across the junction
          const int e = fold.VBI->get_energy_str(i, j, ip, jp);
          if (e < plain) plain = e;
        });
        const int searched = fold.VBI->compute_energy(i, j);
        if (plain <= 799999 || searched <= 799999) {
          EXPECT_EQ(searched, plain) << i << "," << j;
        }
        if (j - i < 4) continue;
        int wm = INF;
        fold.VM->visit_stretch(false, i, j, [&wm](int e, int, int) {
          if (e < wm) wm = e;
        });
        if (wm <= 799999) {
          EXPECT_EQ(fold.VM->get_energy_WM(i, j), wm) << i << "," << j;
        }
        int wm_link = INF;
        fold.VM->visit_stretch(true, i, j, [&wm_link](int e, int, int) {
          if (e < wm_link) wm_link = e;
        });
        if (wm_link <= 799999) {
          EXPECT_EQ(fold.VM->get_energy_WM_link(i, j), wm_link);
        }
      }
    }
  }
}

TEST_F(ShippedDna, OneStrandFolds) {
  std::string tiny = "GCAG";
  std::vector<char> structure(16, 'x');
  EXPECT_EQ(monohelix_slow(&tiny[0], structure.data()), 0.0);
  EXPECT_STREQ(structure.data(), "....");
  std::string hairpin = "GGGGAAACCCC";
  EXPECT_LT(monohelix_slow(&hairpin[0], structure.data()), 0.0);
  EXPECT_STREQ(structure.data(), "((((...))))");
}

TEST_F(ShippedDna, DebugTraceAndListing) {
  debug = 1;
  testing::internal::CaptureStdout();
  const Fold f = fold("GGGGAAACCCC", "AAAA");
  const std::string out = testing::internal::GetCapturedStdout();
  debug = 0;
  EXPECT_EQ(f.structure, "((((...)))) ....");
  char minimum[64];
  std::snprintf(minimum, sizeof minimum, "Minimum energy: %d\n",
                static_cast<int>(std::lround(f.energy * 100)));
  EXPECT_NE(out.find(minimum), std::string::npos) << out;
  EXPECT_NE(out.find("V(3,7) type H energy "), std::string::npos);
  EXPECT_NE(out.find("\t(0,14) FREE\n"), std::string::npos);
  EXPECT_NE(out.find("\t(0,10) LOOP - type S\n"), std::string::npos);
  EXPECT_NE(out.find("Pair (0,10), type S,\tenergy "), std::string::npos);
  EXPECT_NE(out.find("0....,....1....,....2....,....3....,....4....,....5....,....6....,....7....,"
                     "....8\nGGGGAAACCCCAAAA\n((((...))))....\n"),
            std::string::npos)
      << out;
}

TEST_F(ShippedDna, InvalidStrandEndsTheProcess) {
  // The check's message goes to standard output: sent to the death test's stream.
  auto fold_to_stderr = [](const std::string& s1, const std::string& s2) {
    std::fflush(stdout);
    dup2(STDERR_FILENO, STDOUT_FILENO);
    fold(s1, s2);
  };
  EXPECT_EXIT(fold_to_stderr("ACGX", "ACGT"), ::testing::ExitedWithCode(1),
              "Sequence not valid: X found\nOnly acgtuACGTU are allowed");
  EXPECT_EXIT(fold_to_stderr("ACGT", ""), ::testing::ExitedWithCode(1), "Empty sequence");
}

}  // namespace
