// Energy of a given two-strand structure on small fixture tables: every table is
// zero but the few dangles and loop terms a case sets, so each expected value is
// the sum of the terms that the rule under test must (or must not) add.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "constants.h"
#include "globals.h"
#include "p_specific_functions.h"

namespace {

class StructureEnergy : public ::testing::Test {
 protected:
  void SetUp() override {
#define HELIXKIT_ZERO(table)           \
  std::memset(table, 0, sizeof table); \
  std::memset(enthalpy_##table, 0, sizeof enthalpy_##table);
    HELIXKIT_LOOP_TABLES(HELIXKIT_ZERO)
#undef HELIXKIT_ZERO
    misc = miscinfo();
    enthalpy_misc = miscinfo();
    nb_triloops = nb_tloops = enthalpy_nb_triloops = enthalpy_nb_tloops = 0;
    misc.terminal_AU_penalty = 50;
    enthalpy_misc.terminal_AU_penalty = 370;
    debug = 0;
  }
  void TearDown() override { debug = 0; }

  // The three entry points on copies of the arguments (the structure changes).
  static double energy(std::string s1, std::string s2, std::string structure) {
    return free_energy_duohelix(&s1[0], &s2[0], &structure[0]);
  }
  static double always_dangle(std::string s1, std::string s2, std::string structure) {
    return free_energy_duohelix_always_dangle(&s1[0], &s2[0], &structure[0]);
  }
  static double enthalpy(std::string s1, std::string s2, std::string structure) {
    return enthalpy_duohelix(&s1[0], &s2[0], &structure[0]);
  }
};

constexpr int A = 0, C = 1, G = 2, U = 3;

TEST_F(StructureEnergy, DotsOnlyScoreZero) {
  for (auto& row : dangle_top)
    for (auto& col : row)
      for (int& v : col) v = -50;
  for (auto& row : dangle_bot)
    for (auto& col : row)
      for (int& v : col) v = -50;
  misc.intermolecular_initiation = 410;
  EXPECT_EQ(energy("GGGAAACCC", "GGGUUUCCC", "......... ........."), 0.0);
  EXPECT_EQ(energy("A", "C", ". ."), 0.0);
  EXPECT_EQ(always_dangle("ACGU", "ACGU", ".... ...."), 0.0);
  EXPECT_EQ(enthalpy("ACGU", "ACGU", "........"), 0.0);
}

TEST_F(StructureEnergy, BlankBetweenStrandsMakesNoDifference) {
  dangle_top[C][G][A] = -30;
  dangle_bot[C][G][A] = -50;
  dangle_bot[G][C][A] = -40;
  misc.intermolecular_initiation = 410;
  struct Case {
    const char *s1, *s2, *with_blank, *without_blank;
  };
  const Case cases[] = {
      {"AGGGAAACCCA", "AGGGAAACCCA", ".(((...))). .(((...))).",
       ".(((...)))."
       ".(((...)))."},
      {"AGGGAA", "UUCCCA", ".((((( ))))).", ".((((()))))."},
      {"GGGAAACCCA", "GGGAAACCC", "(((...))). (((...)))",
       "(((...)))."
       "(((...)))"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.with_blank);
    EXPECT_EQ(energy(c.s1, c.s2, c.with_blank), energy(c.s1, c.s2, c.without_blank));
    EXPECT_EQ(always_dangle(c.s1, c.s2, c.with_blank), always_dangle(c.s1, c.s2, c.without_blank));
  }
  // Dangles -0.50 and -0.30 on the duplex, initiation and A-U at the break.
  EXPECT_DOUBLE_EQ(energy("AGGGAA", "UUCCCA", ".((((( )))))."), 3.80);
}

// Strand 1 holds two hairpins with one base between them; strand 2 stays unpaired.
TEST_F(StructureEnergy, SingleBaseBetweenExteriorHelicesDanglesOnce) {
  struct Case {
    int top, bot;
    double standard, always;
  };
  const Case cases[] = {
      {-30, -50, -0.50, -0.80}, {-70, -20, -0.70, -0.90}, {20, -20, -0.20, -0.20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.top);
    // Base 9 dangles 3' of the pair 0-8 and 5' of the pair 10-18, both G-C.
    dangle_top[C][G][A] = c.top;
    dangle_bot[C][G][A] = c.bot;
    EXPECT_DOUBLE_EQ(energy("GGGAAACCCAGGGAAACCC", "AAAA", "(((...))).(((...))) ...."), c.standard);
    EXPECT_DOUBLE_EQ(always_dangle("GGGAAACCCAGGGAAACCC", "AAAA", "(((...))).(((...))) ...."),
                     c.always);
  }
}

TEST_F(StructureEnergy, NoDangleAcrossTheStrandBreak) {
  struct Case {
    const char *s1, *s2, *structure;
    int top, bot;  // dangle_top and dangle_bot [C][G][A]
    double expected;
  };
  const Case cases[] = {
      // The last base of strand 1 between two helices dangles only on its own strand.
      {"GGGAAACCCA", "GGGAAACCC", "(((...))). (((...)))", -30, -100, -0.30},
      // The first base of strand 2 between two helices.
      {"GGGAAACCC", "AGGGAAACCC", "(((...))) .(((...)))", -100, -30, -0.30},
      // Strands of one unpaired base beside a helix of the other strand: the helix
      // pays its A-U term once and takes no dangle.
      {"A", "AGGAAACCU", ". (((...)))", -100, -100, 0.50},
      {"AGGAAACCU", "A", "(((...))) .", -100, -100, 0.50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.structure);
    dangle_top[C][G][A] = c.top;
    dangle_bot[C][G][A] = c.bot;
    dangle_top[U][A][A] = c.top;
    dangle_bot[U][A][A] = c.bot;
    EXPECT_DOUBLE_EQ(energy(c.s1, c.s2, c.structure), c.expected);
    EXPECT_DOUBLE_EQ(always_dangle(c.s1, c.s2, c.structure), c.expected);
  }
}

// With every dangle entry at -0.10, the always-dangle variant gives each helix end
// both neighbours even where there is no unpaired base between them.
TEST_F(StructureEnergy, AlwaysDangleLetsEveryHelixEndDangle) {
  for (auto& row : dangle_top)
    for (auto& col : row)
      for (int& v : col) v = -10;
  for (auto& row : dangle_bot)
    for (auto& col : row)
      for (int& v : col) v = -10;
  misc.multi_offset = 340;
  misc.multi_helix_penalty = 40;
  struct Case {
    const char *s1, *structure;
    double standard, always;
  };
  const Case cases[] = {
      // Two directly adjacent exterior helices dangle on each other.
      {"GGGAAACCCGGGAAACCC", "(((...)))(((...))) ....", 0.0, -0.20},
      // A multi-loop without unpaired bases: two dangles in each of its three gaps.
      {"GGGGAAACCCGGGAAACCCC", "((((...)))(((...)))) ....", 4.60, 4.00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.structure);
    EXPECT_DOUBLE_EQ(energy(c.s1, "AAAA", c.structure), c.standard);
    EXPECT_DOUBLE_EQ(always_dangle(c.s1, "AAAA", c.structure), c.always);
  }
}

// A multi-loop closed by A-U with two G-C hairpins inside, one unpaired base after
// the closing A and an unpaired stretch between the branches.
TEST_F(StructureEnergy, MultiLoopHoldingTheBreakPaysTheInitiation) {
  misc.multi_offset = 340;
  misc.multi_helix_penalty = 40;
  misc.multi_free_base_penalty = 10;
  misc.intermolecular_initiation = 410;
  enthalpy_misc.multi_offset = 100;
  enthalpy_misc.multi_helix_penalty = 20;
  enthalpy_misc.multi_free_base_penalty = 7;
  enthalpy_misc.intermolecular_initiation = 360;
  // Base 1 between the closing pair and the first branch: its better dangle counts.
  dangle_top[A][U][A] = -20;
  enthalpy_dangle_top[A][U][A] = -90;

  // The closing A-U pays its terminal term in the exterior loop and in the
  // multi-loop. With the break between the branches: initiation, AU terms, dangle.
  EXPECT_DOUBLE_EQ(energy("AAGGGAAACCCA", "AGGGAAACCCAU", "(.(((...))). .(((...))).)"),
                   (410 + 2 * 50 - 20) / 100.0);
  EXPECT_DOUBLE_EQ(enthalpy("AAGGGAAACCCA", "AGGGAAACCCAU", "(.(((...)))..(((...))).)"),
                   (360 + 2 * 370 - 90) / 100.0);
  // The same loop on one strand: 4 unpaired bases, 3 helices, offset.
  EXPECT_DOUBLE_EQ(energy("AAGGGAAACCCAAGGGAAACCCAU", "AAAA", "(.(((...)))..(((...))).) ...."),
                   (4 * 10 + 340 + 3 * 40 + 2 * 50 - 20) / 100.0);
  EXPECT_DOUBLE_EQ(enthalpy("AAGGGAAACCCAAGGGAAACCCAU", "AAAA", "(.(((...)))..(((...))).)...."),
                   (4 * 7 + 100 + 3 * 20 + 2 * 370 - 90) / 100.0);
}

TEST_F(StructureEnergy, TraceLinesUnderDebug) {
  misc.intermolecular_initiation = 410;
  dangle_bot[C][G][A] = -30;
  debug = 1;
  testing::internal::CaptureStdout();
  const double e = energy("AGG", "CC", ".(( ))");
  const std::string trace = testing::internal::GetCapturedStdout();
  EXPECT_DOUBLE_EQ(e, 3.80);
  EXPECT_EQ(trace,
            "0 - dangle1 \t- add energy    -30\n"
            "0 - AUpen3 \t- add energy      0\n"
            "1 stack \t- add energy      0\n"
            "2 - hairpin \t- add energy    410\n");
}

using StructureEnergyDeathTest = StructureEnergy;

TEST_F(StructureEnergyDeathTest, MalformedInputEndsWithAMessage) {
  struct Case {
    const char *s1, *s2, *structure, *message;
  };
  const Case cases[] = {
      {"GGGAAACCC", "A", "((((...)) .", "2 more left parentheses than right"},
      {"GGGAAACCC", "A", "((...)))) .", "more right parentheses than left"},
      {"GGGAAACCC", "A", "(((...)))", "9 positions for 10 bases"},
      {"GGGAAACCC", "A", "(((...))) ..", "11 positions for 10 bases"},
      {"GGGAAACCC", "A", "(((.x.))) .", "'x' found"},
      {"GGGAAACCC", "A", "(((.\t.))) .", "found; only \\(, \\) and \\. are allowed"},
      {"GGGAAACCC", "A", "(((...)))  .", "more than one blank"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.structure);
    EXPECT_EXIT(energy(c.s1, c.s2, c.structure), testing::ExitedWithCode(1), c.message);
    EXPECT_EXIT(always_dangle(c.s1, c.s2, c.structure), testing::ExitedWithCode(1), c.message);
    // The core reports the same problem, and the process goes on.
    const status s = check_structure_input(c.s1, c.s2, c.structure, true);
    EXPECT_FALSE(s.ok());
    std::string text;  // the pattern's text, its escapes removed
    for (const char* ch = c.message; *ch; ch++)
      if (*ch != '\\') text += *ch;
    EXPECT_NE(s.message().find(text), std::string::npos) << s.message();
  }
  EXPECT_TRUE(check_structure_input("GGGAAACCC", "A", "(((...))) .", true));
  EXPECT_EQ(check_structure_input("GGGAAACCC", "A", "(((...))) .", false).message(),
            "The given structure is not valid: remove the blank between the strands first\n");
  EXPECT_EXIT(enthalpy("GGGAAACCC", "A", "(((...))) ."), testing::ExitedWithCode(1),
              "remove the blank between the strands first");
  EXPECT_EXIT(enthalpy("GGGAAACCC", "A", "(((...)))"), testing::ExitedWithCode(1),
              "9 positions for 10 bases");

  const std::string half(1500, 'A');
  EXPECT_EXIT(energy(half, half, std::string(3000, '.')), testing::ExitedWithCode(1),
              "Sequences too long: 3000 bases joined; maximum allowed: 2999");
}

TEST_F(StructureEnergyDeathTest, ScoringRefusesMoreThanMaxslenPositions) {
  std::string text(MAXSLEN + 1, 'A');
  std::vector<int> codes(text.size(), 0);
  std::vector<str_features> f(text.size());
  EXPECT_EXIT(p_calculate_energy(1500, codes.data(), &text[0], f.data()),
              testing::ExitedWithCode(1), "3001 positions; maximum allowed: 3000");
  text.pop_back();
  EXPECT_EQ(p_calculate_enthalpy(1500, codes.data(), &text[0], f.data()), 0);
}

TEST_F(StructureEnergyDeathTest, AlmostComplementaryNeedsMatchingStrands) {
  std::string s1 = "GGGAAA", s2 = "UUUCC";
  EXPECT_EXIT(calc_FE_almost_complementary(&s1[0], &s2[0], 0, 0), testing::ExitedWithCode(1),
              "same length: 6 and 5 bases");
  s2 = "UUUCCC";
  EXPECT_EXIT(calc_FE_almost_complementary(&s1[0], &s2[0], 7, 0), testing::ExitedWithCode(1),
              "out of range");
  EXPECT_EXIT(calc_FE_almost_complementary(&s1[0], &s2[0], 0, -1), testing::ExitedWithCode(1),
              "out of range");
  EXPECT_EQ(calc_FE_almost_complementary(&s1[0], &s2[0], 6, 6), 0.0);
  EXPECT_EQ(check_almost_complementary_input("GGGAAA", "UUUCC", 0, 0).message(),
            "Almost complementary strands must have the same length: 6 and 5 bases\n");
  EXPECT_TRUE(check_almost_complementary_input("GGGAAA", "UUUCCC", 6, 0));
}

}  // namespace
