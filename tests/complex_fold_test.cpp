// The minimum free energy of an ordered complex of several strands: every connected
// structure of short strands listed by brute force and scored by the evaluation of a
// given structure, against the fold's least energy and its backtracked structure; one
// strand as the one-strand fold, two as the two-strand fold where its structure is
// connected; bad input refused.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numeric>
#include <random>
#include <algorithm>
#include <string>
#include <vector>

#include "common.h"
#include "helixkit/helixkit.h"

namespace {

int hundredths(double kcal) { return static_cast<int>(std::lround(kcal * 100)); }

// Every nested structure of the strands whose pairs the bases can form (a pair on one
// strand around at least 3 bases) and whose strands the pairs join into one, with '&'
// between the strands.
std::vector<std::string> connected_structures(const std::vector<std::string>& strands) {
  std::string joined;
  std::vector<int> strand_of;
  for (std::size_t k = 0; k < strands.size(); ++k) {
    joined += strands[k];
    strand_of.insert(strand_of.end(), strands[k].size(), static_cast<int>(k));
  }
  const int n = static_cast<int>(joined.size());
  std::vector<std::string> out;
  std::string dots(n, '.');
  std::function<void(int, std::vector<int>&)> place = [&](int i, std::vector<int>& open) {
    if (i == n) {
      if (!open.empty()) return;
      // The strands joined by the pairs, by a union of their groups.
      std::vector<int> group(strands.size());
      std::iota(group.begin(), group.end(), 0);
      std::function<int(int)> root = [&](int x) { return group[x] == x ? x : root(group[x]); };
      std::vector<int> stack;
      for (int x = 0; x < n; ++x) {
        if (dots[x] == '(') stack.push_back(x);
        if (dots[x] == ')') {
          group[root(strand_of[stack.back()])] = root(strand_of[x]);
          stack.pop_back();
        }
      }
      for (std::size_t k = 0; k < strands.size(); ++k)
        if (root(static_cast<int>(k)) != root(0)) return;
      std::string written;
      for (int x = 0; x < n; ++x) {
        if (x > 0 && strand_of[x] != strand_of[x - 1]) written += '&';
        written += dots[x];
      }
      out.push_back(written);
      return;
    }
    dots[i] = '.';
    place(i + 1, open);
    if (!open.empty()) {
      const int p = open.back();
      const bool one_strand = strand_of[p] == strand_of[i];
      if (can_pair(nuc_to_int(joined[p]), nuc_to_int(joined[i])) && (!one_strand || i - p > 3)) {
        open.pop_back();
        dots[i] = ')';
        place(i + 1, open);
        open.push_back(p);
      }
    }
    open.push_back(i);
    dots[i] = '(';
    place(i + 1, open);
    open.pop_back();
    dots[i] = '.';
  };
  std::vector<int> open;
  place(0, open);
  return out;
}

// The least over every listed structure that the model gives an energy equals the fold's,
// and the fold's structure is one of them with the fold's energy.
TEST(ComplexMfe, EqualsTheLeastOfEveryConnectedStructure) {
  const struct {
    const char* material;
    std::vector<std::string> strands;
  } kCases[] = {
      {"dna", {"GCAC", "GTGAC", "GTC"}},
      {"dna", {"GTC", "GTGAC", "GCAC"}},           // another order of the same strands
      {"dna", {"CGCA", "TGCG", "CGCA"}},           // identical strands
      {"rna", {"GGCU", "AGCC", "GGUU"}},
      {"dna", {"GCAT", "ATGC", "GCAT", "ATGC"}},   // four, pairwise identical
      {"rna", {"GCC", "GGC", "GCC", "GGUC"}},
      {"dna", {"CCGG", "CCGG", "CCGG", "CCGG"}},   // four identical self-complements
      {"dna", {"ACGGAC", "GTCCGT", "ACG", "CGT"}},
      {"rna", {"GGUAC", "GUACC", "GGUAC", "GUACC"}},
  };
  for (const auto& c : kCases) {
    const helixkit::parameter_set set = helixkit::parameter_set::load(c.material, 37.0);
    std::string name;
    for (const std::string& s : c.strands) name += (name.empty() ? "" : "&") + s;
    SCOPED_TRACE(std::string(c.material) + " " + name);
    const std::optional<helixkit::fold> least = helixkit::complex_mfe(set, c.strands);
    int best = INF;
    std::string best_structure;
    int scored = 0;
    for (const std::string& s : connected_structures(c.strands)) {
      int e = INF;
      try {
        e = hundredths(helixkit::complex_energy(set, c.strands, s));
        ++scored;
      } catch (const helixkit::error&) {
        continue;  // a loop the model cannot give
      }
      if (e < best) {
        best = e;
        best_structure = s;
      }
    }
    ASSERT_TRUE(least.has_value());
    EXPECT_GT(scored, 10);
    EXPECT_EQ(hundredths(least->energy), best) << best_structure << " vs " << least->structure;
    EXPECT_EQ(hundredths(helixkit::complex_energy(set, c.strands, least->structure)),
              hundredths(least->energy))
        << least->structure;
    EXPECT_EQ(hundredths(helixkit::complex_energy(set, c.strands, best_structure)), best);
    EXPECT_TRUE(least->enthalpy.has_value());
  }
}

// On longer strands, where multi-loops and the loops where strands meet hold several
// branches, the backtracked structure's evaluation is the fold's energy.
TEST(ComplexMfe, BacktrackedStructureHasTheFoldedEnergy) {
  std::mt19937 rng(11);
  for (const char* material : {"dna", "rna"}) {
    const helixkit::parameter_set set = helixkit::parameter_set::load(material, 37.0);
    for (int rep = 0; rep < 12; ++rep) {
      std::vector<std::string> strands(2 + rep % 3);
      for (std::string& s : strands) {
        s.assign(8 + rng() % 20, 'A');
        for (char& c : s) c = "ACGU"[rng() % 4];
        if (material[0] == 'd') std::replace(s.begin(), s.end(), 'U', 'T');
      }
      // Each strand's start complements the one before's end, around a hairpin.
      for (std::size_t k = 1; k < strands.size(); ++k) {
        std::string tail = strands[k - 1].substr(strands[k - 1].size() - 6), rc;
        for (auto c = tail.rbegin(); c != tail.rend(); ++c)
          rc += *c == 'A' ? (material[0] == 'd' ? 'T' : 'U') : *c == 'C' ? 'G' : *c == 'G' ? 'C' : 'A';
        strands[k] = rc + (rep % 2 ? "GCGCAAAAGCGC" : "") + strands[k];
      }
      const std::optional<helixkit::fold> least = helixkit::complex_mfe(set, strands);
      if (!least) continue;
      SCOPED_TRACE(least->structure);
      EXPECT_EQ(hundredths(helixkit::complex_energy(set, strands, least->structure)),
                hundredths(least->energy));
    }
  }
}

// One strand folds as the one-strand fold; two strands as the two-strand fold wherever its
// structure joins them, and never below it (which counts the strands apart as well).
TEST(ComplexMfe, OneAndTwoStrandsAgreeWithTheirFolds) {
  const helixkit::parameter_set dna = helixkit::parameter_set::load("dna", 37.0);
  for (const char* s : {"GGGAAACCCAAAGGGAAACCC", "ACGTTGCAATGCCGATTACG", "AAAAAAAA",
                        "GCGCAAAAGCGCTTTTGCGCAAAAGCGC"}) {
    SCOPED_TRACE(s);
    const helixkit::fold one = helixkit::mfe(dna, s);
    const std::optional<helixkit::fold> complex = helixkit::complex_mfe(dna, {s});
    ASSERT_TRUE(complex.has_value());
    EXPECT_EQ(complex->energy, one.energy);
    EXPECT_EQ(complex->structure, one.structure);
    EXPECT_EQ(hundredths(helixkit::complex_energy(dna, {s}, one.structure)), hundredths(one.energy));
  }
  int joined = 0, blunt = 0;
  for (const auto& pair : std::vector<std::vector<std::string>>{
           {"GGTCAGAACTGA", "TCAGTTCTGACC"},
           {"GCGCAAAAGCGCATTGCA", "TGCAATGG"},
           {"ACGTAGGCTAGCTTAGC", "GCTAAGCTAGCCTACGT"},
           {"AAAAAAAA", "CCCCCCCC"},
           {"GGGAAACCCAGGCTA", "TAGCCTGGGTTTCCC"},
           // A duplex around the strand end with a hairpin on either side: the loop
           // where the strands meet holds two branches.
           {"GACCTGAGGACAAAAGTCCT", "ACCTGTTTTCAGGTCAGGTC"},
           {"GACCTGAGGACGAAAGTCC", "CCTGTTTTCAGGAATCAGGTC"},
           {"GACCTGAGCGCAAAAGCGCTT", "TCAGGTC"}}) {
    SCOPED_TRACE(pair[0] + "&" + pair[1]);
    const helixkit::fold two = helixkit::mfe(dna, pair[0], pair[1]);
    const std::optional<helixkit::fold> complex = helixkit::complex_mfe(dna, pair);
    if (!complex) continue;
    EXPECT_GE(complex->energy, two.energy - 1e-9);
    // Without an unpaired base beside a helix no dangle is chosen: the enthalpy is the
    // two-strand evaluation's.
    if (two.structure.find('.') == std::string::npos) {
      ++blunt;
      EXPECT_EQ(complex->enthalpy, helixkit::enthalpy(dna, pair[0], pair[1], two.structure));
    }
    bool connected = true;
    try {
      helixkit::complex_energy(dna, pair, two.structure);
    } catch (const helixkit::error&) {
      connected = false;
    }
    if (connected) {
      ++joined;
      EXPECT_EQ(complex->energy, two.energy);
      EXPECT_EQ(hundredths(helixkit::complex_energy(dna, pair, two.structure)),
                hundredths(two.energy));
    }
  }
  EXPECT_GE(joined, 6);
  EXPECT_GE(blunt, 1);
  // Strands that cannot pair form no complex.
  EXPECT_FALSE(helixkit::complex_mfe(dna, {"AAAAA", "AAAAA", "CCCC"}).has_value());
}

TEST(ComplexMfe, RefusesBadInput) {
  const helixkit::parameter_set dna = helixkit::parameter_set::load("dna", 37.0);
  const std::vector<std::string> three = {"GGGG", "CCCCCCCC", "GGGG"};  // ((((&))))((((&))))
  const std::string long_strand(1600, 'A');
  const struct {
    std::vector<std::string> strands;
    const char* structure;  // nullptr: the fold, else the evaluation
    const char* message;    // a part of the message
  } kCases[] = {
      {{"GC", "GC", "GC", "GC", "GC"}, nullptr, "1 to 4 strands"},
      {{}, nullptr, "1 to 4 strands"},
      {{"GCAC", "", "GTC"}, nullptr, "strand 2: empty"},
      {{"GCAC", "GTXAC"}, nullptr, "strand 2"},
      {{long_strand, long_strand, long_strand, long_strand}, nullptr, "at most 6000"},
      {three, "((((&))))((((&)))).", "more positions"},
      {three, "((((&))))(((())))", "1 '&'"},
      {three, "((((&))))((((&))))&", "more '&'"},
      {three, "(((.&)))))(((&))))", "closes no pair"},
      {three, "((((&))))((((&))).", "never closed"},
      {three, "((((&))))....(&)...", "strand 2 9 positions, but it has 8"},
      {three, "(...&........&...)", "which cannot pair"},
      {three, "((((&))))x..&....", "'x' found"},
      {three, "....&........&....", "not connected"},
      {three, "((((&))))....&....", "no pair holds strand 2 to strand 3"},
      // Two strand ends in one loop: around a strand that pairs with nothing, and in a
      // stack between two duplexes that nothing joins.
      {{"GCAC", "AAAAA", "GTGC"}, "((((&.....&))))", "no energy"},
      {{"GGGG", "GC", "GC", "CCCC"}, "((((&((&))&))))", "no energy"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.structure ? c.structure : "fold");
    try {
      if (c.structure)
        helixkit::complex_energy(dna, c.strands, c.structure);
      else
        helixkit::complex_mfe(dna, c.strands);
      ADD_FAILURE() << "accepted";
    } catch (const helixkit::error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  // The next call is right.
  EXPECT_TRUE(helixkit::complex_mfe(dna, three).has_value());
}

}  // namespace
