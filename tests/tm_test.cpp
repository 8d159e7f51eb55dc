// Nearest-neighbour duplex melting temperature.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "p_specific_functions.h"

namespace {

// The temperature as the programs print it (default stream format, six significant digits).
std::string printed(double value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

// One summing routine serves both quantities; the two tables passed in decide whether it returns
// enthalpy or entropy.
double enthalpy_of(const char* seq, int self_comp) {
  return calc_en_from_parameters_complementary(seq, self_comp, stacking_enthalpy, acc_enthalpy);
}

double entropy_of(const char* seq, int self_comp) {
  return calc_en_from_parameters_complementary(seq, self_comp, stacking_entropy, acc_entropy);
}

// A stack and its reverse complement share an index, as CA and TG share 3. Case is ignored, U
// reads as T, and N and X read as G, so AX gives 5 like AG.
TEST(StackIndex, Cases) {
  const struct {
    char a, b;
    int index;
  } cases[] = {{'A', 'A', 0}, {'t', 't', 0}, {'A', 'T', 1}, {'T', 'A', 2}, {'C', 'A', 3},
               {'T', 'G', 3}, {'G', 'T', 4}, {'A', 'C', 4}, {'C', 'T', 5}, {'A', 'G', 5},
               {'G', 'A', 6}, {'U', 'C', 6}, {'C', 'G', 7}, {'G', 'C', 8}, {'g', 'g', 9},
               {'c', 'C', 9}, {'N', 'N', 9}, {'A', 'X', 5}, {'u', 'a', 2}};
  for (const auto& c : cases) EXPECT_EQ(get_index(c.a, c.b), c.index) << c.a << c.b;
}

TEST(DuplexSums, WorkedExamples) {
  // Nine stacks, plus 0.2 for initiation and 2.2 for the single A end.
  EXPECT_NEAR(enthalpy_of("CCCCCAAAAA", 0), -68.5, 1e-9);
  EXPECT_NEAR(entropy_of("CCCCCAAAAA", 0), -186.3, 1e-9);
  EXPECT_NEAR(enthalpy_of("ACGTACGT", 1), -57.4, 1e-9);
  EXPECT_NEAR(entropy_of("ACGTACGT", 1), -158.6, 1e-9);
  // AC and CA are different stacks; both strands have one A-T end.
  EXPECT_NEAR(enthalpy_of("AAAAACCCCC", 0) - enthalpy_of("CCCCCAAAAA", 0), -8.4 - -8.5, 1e-9);
}

TEST(DuplexSums, TerminalTerms) {
  // A lone base is both the first and the last, so the end penalty is charged twice: 0.2 + 4.4 =
  // 4.6.
  EXPECT_NEAR(enthalpy_of("A", 0), 0.2 + 2 * 2.2, 1e-12);
  EXPECT_NEAR(enthalpy_of("t", 0), 0.2 + 2 * 2.2, 1e-12);
  EXPECT_NEAR(enthalpy_of("C", 0), 0.2, 1e-12);
  EXPECT_NEAR(enthalpy_of("U", 0), 0.2, 1e-12);  // a U end pays no A-T penalty
  // The self-complementary flag adds the symmetry term -1.4 to the initiation entropy -5.7.
  EXPECT_NEAR(entropy_of("G", 1), -5.7 - 1.4, 1e-12);
  EXPECT_NEAR(enthalpy_of("", 0), 0.2, 1e-12);
}

TEST(MeltingTemperature, WorkedExamples) {
  EXPECT_EQ(
      printed(calc_Tm_complementary_with_entropy_santalucia_2004("CCCCCAAAAA", 1e-7, 1e-7, 1.0)),
      "38.6292");
  // No flag is passed: the function must itself find that ACGTACGT is its own reverse complement,
  // since 30.1493 needs k = 2e-7, not 5e-8.
  EXPECT_EQ(
      printed(calc_Tm_complementary_with_entropy_santalucia_2004("ACGTACGT", 1e-7, 1e-7, 1.0)),
      "30.1493");
  // Case does not matter and U counts as T.
  EXPECT_EQ(calc_Tm_complementary_with_entropy_santalucia_2004("cccccaaaaa", 1e-7, 1e-7, 1.0),
            calc_Tm_complementary_with_entropy_santalucia_2004("CCCCCAAAAA", 1e-7, 1e-7, 1.0));
}

TEST(MeltingTemperature, ConcentrationTerm) {
  // The sums for CCCCCAAAAA, with the entropy divided by 1000 to match the enthalpy's kcal.
  const double h = -68.5, s = -0.1863;
  auto tm_for_k = [&](double k) { return h / (s + 0.00198717 * std::log(k)) - 273.15; };
  // For two different strands k is the larger concentration minus half the smaller: 1e-7 - 5e-8 =
  // 5e-8. For a self-complementary one it is their sum, 2e-7.
  EXPECT_NEAR(calc_Tm(h, s, 1e-7, 1e-7, 0, 1.0), tm_for_k(5e-8), 1e-6);
  EXPECT_NEAR(calc_Tm(h, s, 1e-7, 1e-7, 1, 1.0), tm_for_k(2e-7), 1e-6);
  EXPECT_NEAR(calc_Tm(h, s, 1e-6, 1e-7, 0, 1.0), tm_for_k(9.5e-7), 1e-6);
  // Swapping the concentrations changes nothing, because the larger is picked by value and not by
  // position.
  EXPECT_EQ(calc_Tm(h, s, 1e-6, 1e-7, 0, 1.0), calc_Tm(h, s, 1e-7, 1e-6, 0, 1.0));
  EXPECT_NEAR(calc_Tm(h, s, 1e-6, 1e-7, 1, 1.0), tm_for_k(1.1e-6), 1e-6);
}

TEST(MeltingTemperature, SodiumCorrection) {
  const double h = -68.5, s = -0.1863;
  // The constant cancels the logarithm at 1 M sodium, 16.6 * log10(1 / 1.7) being about -3.825452;
  // at 0.05 M the shift is about -18.02 degrees.
  auto correction = [](double na) { return 16.6 * std::log10(na / (1.0 + 0.7 * na)) + 3.825452; };
  const double at_one_molar = calc_Tm(h, s, 1e-7, 1e-7, 0, 1.0);
  EXPECT_NEAR(at_one_molar, h / (s + 0.00198717 * std::log(5e-8)) - 273.15, 1e-7);
  EXPECT_NEAR(calc_Tm(h, s, 1e-7, 1e-7, 0, 0.05) - at_one_molar, correction(0.05) - correction(1.0),
              1e-9);
}

TEST(MeltingTemperature, EntropyFromFreeEnergy) {
  // Entropy is (enthalpy - free energy) / kelvin: (-70 + 10) / (37 + 273.15), about -0.1935.
  EXPECT_NEAR(calc_entropy(-10.0, -70.0, 37.0), -60.0 / 310.15, 1e-12);
  EXPECT_DOUBLE_EQ(calc_entropy(-5.0, -5.0, 25.0), 0.0);
}

}  // namespace
