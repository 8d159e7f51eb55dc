// Energies of given structures with the shipped parameter set: the duplex helpers
// against the published nearest-neighbour values, and melting temperatures.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "common.h"
#include "init.h"
#include "p_specific_functions.h"
#include "param_tables.h"

namespace {

// Loads the shipped set at 37 degrees, where nothing is rescaled, so loading it
// again for every test is harmless.
class ShippedDna : public ::testing::Test {
 protected:
  void SetUp() override { load_shipped_set(1, 37.0); }
};

// The unified nearest-neighbour free energy (kcal/mol, 37 degrees) of the duplex of a
// DNA strand with its complement: the published Watson-Crick stacks, the initiation
// and the terminal A-T term at each A or T end.
double unified_free_energy(const std::string& s) {
  static const std::map<std::string, double> dg = {
      {"AA", -1.00}, {"TT", -1.00}, {"AT", -0.88}, {"TA", -0.58}, {"CA", -1.45}, {"TG", -1.45},
      {"GT", -1.44}, {"AC", -1.44}, {"CT", -1.28}, {"AG", -1.28}, {"GA", -1.30}, {"TC", -1.30},
      {"CG", -2.17}, {"GC", -2.24}, {"GG", -1.84}, {"CC", -1.84}};
  double sum = 1.96;
  for (size_t i = 0; i + 1 < s.size(); i++) sum += dg.at(s.substr(i, 2));
  auto at_end = [](char c) { return c == 'A' || c == 'T'; };
  if (at_end(s.front())) sum += 0.05;
  if (at_end(s.back())) sum += 0.05;
  return sum;
}

TEST_F(ShippedDna, ComplementaryDuplexIsTheUnifiedNearestNeighbourEnergy) {
  const char* strands[] = {
      "ACGTCA",
      "GCGCGC",
      "TTTTTTT",
      "CATGCATG",
      "GGACTTCAGT",
      "AAAAACCCCC",
      "CGATCGATCGAT",
      "TGCAGGTCCTAGCA",
      "ATATATATATATATATAT",
      "GATTACAGATTACAGATTACA",
      "CCGGTTAACCGGTTAACCGGTTAA",
      "AGCTTGCACTGACGTACGTTGCAATGCA",
      "GTCAGTCAGGCCTTAAGGCTAGCTAGCATCGA",
      "ACGATCGATTTAGCGCGCATATCCGGAGTCTCAGTCTGAC",
  };
  for (const char* s : strands) {
    SCOPED_TRACE(s);
    std::string strand = s;
    EXPECT_NEAR(calc_FE_complementary(&strand[0]), unified_free_energy(s), 0.01);
  }
}

TEST_F(ShippedDna, AlmostComplementaryStrandsOpenTheirMismatchesAndEnds) {
  std::string s1 = "GGACTTCAGTCA", s2 = "TGACTGAAGTCC";  // s2 is the complement of s1
  EXPECT_EQ(calc_FE_almost_complementary(&s1[0], &s2[0], 0, 0), calc_FE_complementary(&s1[0]));

  struct Case {
    const char *s2, *structure;
    int right, left;
  };
  const Case cases[] = {
      // Two frayed pairs at the junction end, one at the outer end.
      {"TGACTGAAGTCC", ".(((((((((.. ..))))))))).", 2, 1},
      // A C.A mismatch in the middle opens into a 1x1 internal loop.
      {"TGACTAAAGTCC", "((((((.((((( ))))).))))))", 0, 0},
      // A G-T wobble stays paired.
      {"TGACTGAAGTCT", "(((((((((((( ))))))))))))", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.structure);
    std::string a = s1, b = c.s2, st = c.structure;
    const double direct = free_energy_duohelix(&a[0], &b[0], &st[0]);
    a = s1;
    b = c.s2;
    EXPECT_EQ(calc_FE_almost_complementary(&a[0], &b[0], c.right, c.left), direct);
  }
}

// Two-state melting temperature at 1 mol/L sodium (no salt correction) from the
// free energy and enthalpy of the perfect duplex.
double two_state_tm(double dg, double dh, double k) {
  const double entropy = (dh - dg) / 310.15;
  return dh / (entropy + 0.00198717 * std::log(k)) - 273.15;
}

TEST_F(ShippedDna, MeltingTemperatureOfTheComplementaryDuplex) {
  struct Case {
    const char* strand;
    bool self_complementary;
  };
  const Case cases[] = {
      {"ACGTACGT", true}, {"GCATATGC", true}, {"CCCCCAAAAA", false}, {"GGACTTCAGT", false}};
  const double c1 = 1e-6, c2 = 1e-6;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.strand);
    std::string s = c.strand, comp(s.size(), '\0'), structure;
    reverse_complement_of_seq(s.c_str(), &comp[0]);
    structure = std::string(s.size(), '(') + std::string(s.size(), ')');
    const double dg = calc_FE_complementary(&s[0]);
    const double dh = enthalpy_duohelix(&s[0], &comp[0], &structure[0]);
    // A self-complementary duplex pays the symmetry term and counts k = c1 + c2.
    const double expected = c.self_complementary ? two_state_tm(dg + 0.43, dh, c1 + c2)
                                                 : two_state_tm(dg, dh, (c1 + c2) / 4.0);
    EXPECT_NEAR(calc_Tm_complementary(&s[0], c1, c2, 1.0), expected, 1e-5);
  }
}

TEST_F(ShippedDna, MeltingTemperatureFromAStructure) {
  std::string s1 = "GGACTTCAGT", s2 = "ACTGAAGTCC", structure = "(((((((((( ))))))))))";
  std::string without_blank = "(((((((((())))))))))";
  const double dh = enthalpy_duohelix(&s1[0], &s2[0], &without_blank[0]);
  const double dg = calc_FE_complementary(&s1[0]);
  const double tm =
      calc_Tm_from_structure(&s1[0], &s2[0], &structure[0], dg, 37.0, 1e-6, 1e-6, 0, 1.0);
  EXPECT_STREQ(structure.c_str(), without_blank.c_str());  // the blank is removed in place
  EXPECT_NEAR(tm, two_state_tm(dg, dh, 0.5e-6), 1e-5);
  std::string s = s1;
  EXPECT_NEAR(tm, calc_Tm_complementary(&s[0], 1e-6, 1e-6, 1.0), 1e-9);
}

}  // namespace
