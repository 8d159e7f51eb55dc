// Ions in the model: the Tm corrections by regime against hand-computed values, the 1 M
// invariance, the salt term of folding energies loop by loop, and ion values refused.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "helixkit/helixkit.h"
#include "parameter_data.h"
#include "p_specific_functions.h"
#include "program_runner.h"
#include "salt.h"

namespace {

helixkit::ions ions_of(double na, double mg = 0, double dntp = 0,
                       helixkit::salt_model model = helixkit::salt_model::owczarzy) {
  helixkit::ions i;
  i.sodium = na;
  i.magnesium = mg;
  i.dntp = dntp;
  i.model = model;
  return i;
}

// A 1 M Tm of 60 degrees moved to the ions; the expected values worked out by hand from
// the published formulas (docs/salt.md), one or two a regime of the ratio rule.
TEST(Salt, CorrectionsFollowTheRatioRule) {
  const struct {
    double gc;
    int pairs;
    double na, mg, dntp;
    salt::regime regime;
    double tm;
  } cases[] = {
      {0.5, 20, 0.05, 0, 0, salt::regime::sodium, 45.312884},
      {0.4, 15, 0.2, 0.0005, 0, salt::regime::sodium, 53.438787},  // R = 0.11
      {0.5, 20, 0.05, 0.002, 0, salt::regime::mixed, 52.166701},   // R = 0.89
      {0.6, 12, 0.01, 0.0125, 0, salt::regime::magnesium, 57.204864},  // R = 11
      {0.5, 20, 0, 0.01, 0, salt::regime::magnesium, 54.560189},      // no Na+
      {0.45, 25, 0.05, 0.003, 0.0008, salt::regime::mixed, 51.989288},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("Na " + std::to_string(c.na) + " Mg " + std::to_string(c.mg) + " dNTP " +
                 std::to_string(c.dntp));
    const helixkit::ions i = ions_of(c.na, c.mg, c.dntp);
    EXPECT_EQ(salt::regime_of(c.na, salt::free_magnesium(c.mg, c.dntp)), c.regime);
    EXPECT_NEAR(salt::corrected_tm(60.0, c.gc, c.pairs, i), c.tm, 5e-6);
  }
  // 3 mM Mg2+ with 0.8 mM dNTP leaves 2.2119 mM free.
  EXPECT_NEAR(salt::free_magnesium(0.003, 0.0008), 0.0022118771, 1e-10);
}

TEST(Salt, StandardIonsChangeNothingAndWetmurIsTheEarlierTerm) {
  char sequence[] = "GGTCAGAACTGAGCAT";
  for (const double na : {1.0, 0.05}) {
    EXPECT_EQ(salt::tm_complementary(sequence, 1e-7, 1e-7,
                                     ions_of(na, 0, 0, helixkit::salt_model::wetmur)),
              calc_Tm_complementary_with_entropy_santalucia_2004(sequence, 1e-7, 1e-7, na));
  }
  EXPECT_EQ(helixkit::melting_temperature(sequence, helixkit::ions(), 2e-7, 2e-7),
            calc_Tm_complementary_with_entropy_santalucia_2004(sequence, 2e-7, 2e-7, 1.0));
  EXPECT_EQ(salt::folding_term(37.0, helixkit::ions()), 0);
  EXPECT_EQ(salt::folding_term(37.0, ions_of(0.05, 0, 0, helixkit::salt_model::wetmur)), 0);
}

// Each loop closed by a pair pays the term once, the loop where the strands meet none: a
// structure's energies at two salts differ by exactly that.
TEST(Salt, EveryLoopOfAStructurePaysTheTermOnce) {
  const helixkit::parameter_set standard = helixkit::parameter_set::load("dna", 37.0);
  const struct {
    helixkit::ions ions;
    int term;  // hundredths of kcal/mol: -T 0.368 ln[Na+eq] / 10
  } salts[] = {{ions_of(0.05), 34}, {ions_of(0.05, 0.002), 17}, {ions_of(0.15), 22}};
  const struct {
    const char *s1, *s2, *structure;
    int loops;
  } cases[] = {
      {"GCGCAGCCGTCG", "CGACGGCTGCGC", "((((((((((((&))))))))))))", 11},  // a helix
      {"GGTCAGAACTGA", "TCAGTTTCTGACC", "((((((((((((&)))).))))))))", 11},  // a bulge of 1
      {"GGTCAGAACTGA", "TCAGTGACTGACC", "((((((.(((((&)))))..))))))", 10},  // a 1x2 loop
      {"GGTCAGAACTGA", "TCAGTTTTCTGACC", "((((((((((((&))))))..))))))", 11},  // a bulge of 2
      {"GGTCAGAACTGA", "TCAGTAAATGACC", "(((((..(((((&)))))...)))))", 9},  // a 2x3 loop
      {"CGAAAACC", "GAAGGAAGAG", "......((&...)).....", 1},  // the strands' loop is free
      // two hairpins on strand 1 in a multi-loop, strand 2 unpaired
      {"GCGCGGAAAACCGCAGCGGAAAACCGCGC", "AAAA", "((((((....)))).((((....))))))&....", 10},
  };
  for (const auto& salt_case : salts) {
    const helixkit::parameter_set salted =
        helixkit::parameter_set::load("dna", 37.0, salt_case.ions);
    EXPECT_EQ(salted.data().salt_term, salt_case.term);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.s1) + "&" + c.s2 + " " + c.structure);
      const long at_1m = std::lround(100 * helixkit::energy(standard, c.s1, c.s2, c.structure));
      const long at_salt = std::lround(100 * helixkit::energy(salted, c.s1, c.s2, c.structure));
      EXPECT_EQ(at_salt - at_1m, c.loops * salt_case.term);
      EXPECT_EQ(helixkit::enthalpy(salted, c.s1, c.s2, c.structure),
                helixkit::enthalpy(standard, c.s1, c.s2, c.structure));
    }
  }
  // The perfect duplex is the fold at both salts: the mfe moves by its stacks, and the Tm of
  // the fold is that of the 1 M fold moved by the correction of its pairs.
  const helixkit::parameter_set salted = helixkit::parameter_set::load("dna", 37.0, ions_of(0.05));
  const helixkit::fold f1 = helixkit::mfe(standard, "GCGCAGCCGTCG", "CGACGGCTGCGC");
  const helixkit::fold f2 = helixkit::mfe(salted, "GCGCAGCCGTCG", "CGACGGCTGCGC");
  EXPECT_EQ(f2.structure, f1.structure);
  EXPECT_NEAR(f2.energy - f1.energy, 11 * 0.34, 1e-9);
  EXPECT_NEAR(*helixkit::melting_temperature(salted, "GCGCAGCCGTCG", "CGACGGCTGCGC", f2),
              salt::corrected_tm(*helixkit::melting_temperature(standard, "GCGCAGCCGTCG",
                                                                "CGACGGCTGCGC", f1),
                                 10.0 / 12, 12, ions_of(0.05)),
              1e-6);
  // RNA has no salt term of its own.
  const helixkit::parameter_set rna = helixkit::parameter_set::load("rna", 37.0, ions_of(0.05));
  EXPECT_EQ(rna.data().salt_term, 0);
  EXPECT_EQ(helixkit::mfe(rna, "GGUCAGAACUGA", "UCAGUUCUGACC").energy,
            helixkit::mfe(helixkit::parameter_set::load("rna", 37.0), "GGUCAGAACUGA",
                          "UCAGUUCUGACC")
                .energy);
}

// Bad ions: the API throws, helixfold ends with status 2 before reading a record; each
// message names the quantity and its value.
TEST(Salt, BadIonsAreRefusedByName) {
  const double inf = INFINITY;
  const struct {
    helixkit::ions ions;
    std::vector<std::string> options;
    std::string api, cli;
  } cases[] = {
      {ions_of(-0.1), {"--na", "-0.1"}, "sodium -0.1", "--na"},
      {ions_of(inf), {"--na", "inf"}, "sodium inf", "--na: \"inf\" is not a finite number"},
      {ions_of(6), {"--na", "6"}, "sodium 6: above 5", "--na 6: above 5"},
      {ions_of(0.05, -0.002), {"--mg", "-0.002"}, "magnesium -0.002", "--mg -0.002"},
      {ions_of(0.05, 0.002, 0, helixkit::salt_model::wetmur),
       {"--mg", "0.002", "--salt-model", "wetmur"}, "magnesium 0.002: the wetmur",
       "--mg 0.002: the wetmur"},
      {ions_of(0.05, 0, 0.001), {"--dntp", "0.001"}, "dntp 0.001", "--dntp 0.001"},
  };
  scratch_dir dir;
  const std::string input = dir.file("in.txt", "GGTCAGAACTGA&TCAGTTCTGACC\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.api);
    try {
      helixkit::parameter_set::load("dna", 37.0, c.ions);
      ADD_FAILURE() << "loaded";
    } catch (const helixkit::error& e) {
      EXPECT_NE(std::string(e.what()).find(c.api), std::string::npos) << e.what();
    }
    EXPECT_THROW(helixkit::melting_temperature("GGTCAGAACTGA", c.ions), helixkit::error);
    for (const char* command : {"mfe", "tm", "pf"}) {
      std::vector<std::string> args = {command};
      args.insert(args.end(), c.options.begin(), c.options.end());
      args.push_back(input);
      const program_result r = run_program(HELIXFOLD_PATH, args);
      EXPECT_EQ(r.status, 2) << command;
      EXPECT_EQ(r.out, "") << command;
      EXPECT_NE(r.err.find(c.cli), std::string::npos) << command << ": " << r.err;
    }
  }
}

}  // namespace
