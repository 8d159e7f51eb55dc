// Test tubes: the complexes as multisets with their cyclic orders and symmetry numbers, the
// equilibrium against the two-strand one and against hand-worked cases, mass conservation,
// and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "helixkit/helixkit.h"
#include "p_partition.h"
#include "parameter_data.h"
#include "tube.h"

namespace {

using orders = std::vector<std::vector<int>>;

const helixkit::parameter_set& dna() {
  static const helixkit::parameter_set set = helixkit::parameter_set::load("dna", 37.0);
  return set;
}

std::string random_strand(std::mt19937& rng, int length) {
  std::string s(length, 'A');
  for (char& c : s) c = "ACGT"[rng() % 4];
  return s;
}

TEST(Tube, CyclicOrdersAndSymmetryNumbers) {
  const struct {
    std::vector<int> multiset;
    orders expected;
    std::vector<int> symmetry;  // of each order
  } cases[] = {
      {{0}, {{0}}, {1}},
      {{3, 1}, {{1, 3}}, {1}},
      {{0, 0}, {{0, 0}}, {2}},
      {{0, 0, 0}, {{0, 0, 0}}, {3}},
      {{1, 0, 0}, {{0, 0, 1}}, {1}},
      {{2, 0, 1}, {{0, 1, 2}, {0, 2, 1}}, {1, 1}},
      {{1, 0, 1, 0}, {{0, 0, 1, 1}, {0, 1, 0, 1}}, {1, 2}},
      {{0, 0, 0, 0}, {{0, 0, 0, 0}}, {4}},
      {{0, 0, 0, 1}, {{0, 0, 0, 1}}, {1}},
      {{2, 0, 1, 0}, {{0, 0, 1, 2}, {0, 0, 2, 1}, {0, 1, 0, 2}}, {1, 1, 1}},
      {{3, 2, 1, 0},
       {{0, 1, 2, 3}, {0, 1, 3, 2}, {0, 2, 1, 3}, {0, 2, 3, 1}, {0, 3, 1, 2}, {0, 3, 2, 1}},
       {1, 1, 1, 1, 1, 1}},
  };
  for (const auto& c : cases) {
    const orders got = helixkit::cyclic_orders(c.multiset);
    EXPECT_EQ(got, c.expected);
    for (std::size_t k = 0; k < got.size() && k < c.symmetry.size(); ++k)
      EXPECT_EQ(helixkit::symmetry_number(got[k]), c.symmetry[k]);
  }
  // Every multiset of up to 4 of 5 strands, counted as C(n + s - 1, s).
  EXPECT_EQ(helixkit::tube_multisets(5, 4).size(), 5u + 15u + 35u + 70u);
  EXPECT_EQ(helixkit::tube_multiset_count(5, 4), 125.0);
  EXPECT_EQ(helixkit::tube_multiset_count(192, 2), 192.0 + 192 * 193 / 2);
}

// A and B with L = 2 are the complexes of helixfold pf --conc: their partition functions are
// the dimer functions' and their concentrations the same equilibrium.
TEST(Tube, TwoStrandsGiveTheDimerEquilibrium) {
  const struct {
    const char* a;
    const char* b;
    double total_a, total_b;
  } cases[] = {
      {"GGTCAGAACTGA", "TCAGTTCTGACC", 1e-6, 1e-6},
      {"GCATGCAAGT", "ACTTGCATGC", 1e-7, 3e-6},
      {"ACGCGT", "TTTTTTTT", 5e-4, 1e-8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + "&" + c.b);
    const helixkit::tube_result t =
        helixkit::tube(dna(), {{"A", c.a, c.total_a}, {"B", c.b, c.total_b}}, 2, 1);
    ASSERT_EQ(t.complexes.size(), 5u);
    const std::vector<std::string> names = {"A", "B", "A+A", "A+B", "B+B"};
    for (std::size_t k = 0; k < names.size(); ++k) EXPECT_EQ(t.complexes[k].name, names[k]);
    std::string a = c.a, b = c.b;
    const model_tables& tables = dna().data().tables;
    const dimer_constants k = duohelix_dimer_constants(tables, &a[0], &b[0]);
    const double za = t.complexes[0].log_partition, zb = t.complexes[1].log_partition;
    EXPECT_EQ(std::exp(t.complexes[3].log_partition - za - zb), k.AB);
    // The homodimers' symmetry number 2 taken off as ln 2 rather than halved: to rounding.
    EXPECT_NEAR(std::exp(t.complexes[2].log_partition - 2 * za), k.AA, 1e-13 * k.AA);
    EXPECT_NEAR(std::exp(t.complexes[4].log_partition - 2 * zb), k.BB, 1e-13 * k.BB);
    const dimer_concentrations d =
        duohelix_dimer_concentrations(tables, &a[0], &b[0], c.total_a, c.total_b);
    const double expected[5] = {d.A, d.B, d.AA, d.AB, d.BB};
    for (std::size_t n = 0; n < 5; ++n)
      EXPECT_NEAR(t.complexes[n].concentration, expected[n], 1e-9 * std::max(c.total_a, c.total_b))
          << t.complexes[n].name;
    // The energy at 1 M of the dimer, as the ensemble's of the joined strands' connected part.
    EXPECT_DOUBLE_EQ(t.complexes[3].energy,
                     -ensemble_rt(tables) * p_partition(&a[0], &b[0], tables).log_connected_partition());
  }
}

TEST(Tube, EveryStrandsMassIsConserved) {
  std::mt19937 rng(20);
  std::vector<helixkit::tube_strand> strands;
  for (int k = 0; k < 20; ++k)
    strands.push_back({"s" + std::to_string(k), random_strand(rng, 8 + k % 9),
                       std::pow(10.0, -8.0 + (k % 5))});
  // Words with their complements, so that some strands are almost all bound.
  strands[3].sequence = helixkit::reverse_complement(strands[2].sequence);
  strands[7].sequence = helixkit::reverse_complement(strands[12].sequence);
  const helixkit::tube_result t = helixkit::tube(dna(), strands, 3, 4);
  EXPECT_EQ(t.complexes.size(), 20u + 210u + 1540u);
  EXPECT_LE(t.mass_balance_error, 1e-9);
  for (std::size_t k = 0; k < strands.size(); ++k) {
    double mass = 0, fraction = 0;
    for (const helixkit::tube_complex& c : t.complexes)
      for (int s : c.strands)
        if (s == static_cast<int>(k)) mass += c.concentration;
    for (const auto& f : t.fractions[k]) fraction += f.second;
    EXPECT_NEAR(mass / strands[k].concentration, 1.0, 1e-9) << strands[k].name;
    EXPECT_NEAR(fraction, 1.0, 1e-9);
  }
}

TEST(Tube, StrandsThatCannotPairStayMonomers) {
  const helixkit::tube_result t =
      helixkit::tube(dna(), {{"a", "AAAAAAAAAA", 1e-6}, {"c", "CCCCCCCCC", 2e-6}}, 2, 1);
  ASSERT_EQ(t.complexes.size(), 5u);
  EXPECT_EQ(t.complexes[0].concentration, 1e-6);
  EXPECT_EQ(t.complexes[1].concentration, 2e-6);
  for (std::size_t c = 2; c < 5; ++c) {
    EXPECT_EQ(t.complexes[c].concentration, 0.0) << t.complexes[c].name;
    EXPECT_EQ(t.complexes[c].energy, std::numeric_limits<double>::infinity());
  }
  EXPECT_TRUE(t.words.empty());
}

// Three words and their complements, each pair with K = 1e9 L/mol and nothing else: at
// 1e-7 mol/L each, a free word a solves K a^2 + a = 1e-7, a = (sqrt(1 + 400) - 1) / 2e9,
// so that 1 - a / 1e-7 = 0.9048751 of each word is bound.
TEST(Tube, WordSetFractionsOfAHandWorkedCase) {
  helixkit::tube_problem p;
  p.totals.assign(6, 1e-7);
  for (int k = 0; k < 6; ++k) {
    p.complexes.push_back({k});
    p.log_q.push_back(0);
  }
  for (int k = 0; k < 6; ++k)
    for (int l = k; l < 6; ++l) {
      p.complexes.push_back({k, l});
      p.log_q.push_back(l == k + 3 ? std::log(1e9) : -std::numeric_limits<double>::infinity());
    }
  const helixkit::tube_solution s = helixkit::solve_tube(p);
  const double free_word = (std::sqrt(401.0) - 1) / 2e9;
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(s.concentrations[k], free_word, 1e-9 * 1e-7);
  EXPECT_NEAR(1 - free_word / 1e-7, 0.9048751, 1e-7);

  // The words of a tube find their complements wherever they stand, and their fraction is
  // that of the word in their dimer.
  const std::vector<std::string> words = {"GGTCAGAACTGA", "GACAATCGACAG", "TTGCGGGTAGTT"};
  std::vector<helixkit::tube_strand> strands = {
      {"w1", words[0], 1e-7}, {"w2", words[1], 1e-7}, {"c3", helixkit::reverse_complement(words[2]), 1e-7},
      {"c1", helixkit::reverse_complement(words[0]), 1e-7}, {"w3", words[2], 1e-7},
      {"c2", helixkit::reverse_complement(words[1]), 1e-7}};
  const helixkit::tube_result t = helixkit::tube(dna(), strands, 2, 2);
  ASSERT_EQ(t.words.size(), 3u);
  const int expected[3][2] = {{0, 3}, {1, 5}, {2, 4}};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(t.words[k].word, expected[k][0]);
    EXPECT_EQ(t.words[k].complement, expected[k][1]);
    for (const helixkit::tube_complex& c : t.complexes)
      if (c.strands == std::vector<int>{expected[k][0], expected[k][1]}) {
        EXPECT_EQ(t.words[k].bound, c.concentration / 1e-7);
      }
    // These duplexes of 12 bases bind most of each word at 0.1 uM.
    EXPECT_GT(t.words[k].bound, 0.8);
  }
}

// Q of a complex against complex_log_partition summed over its cyclic orders by hand, each
// divided by its symmetry number: AAA (3), ABAB (2), AAB and ABC.
TEST(Tube, CyclicOrderSumsOfComplexes) {
  const std::string a = "GGTCAGAAC", b = "GTTCTGACC", c = "ACGTTGCA";
  auto z = [](const std::vector<std::string>& order) {
    return helixkit::complex_log_partition(dna(), order);
  };
  auto sum = [](std::vector<double> terms) {  // ln of the sum of the exp(terms)
    double top = terms[0], total = 0;
    for (double t : terms) top = std::max(top, t);
    for (double t : terms) total += std::exp(t - top);
    return top + std::log(total);
  };
  const helixkit::tube_result two =
      helixkit::tube(dna(), {{"A", a, 1e-6}, {"B", b, 1e-6}}, 4, 2);
  const helixkit::tube_result three =
      helixkit::tube(dna(), {{"A", a, 1e-6}, {"B", b, 1e-6}, {"C", c, 1e-6}}, 3, 2);
  auto q = [](const helixkit::tube_result& t, const std::string& name) {
    for (const helixkit::tube_complex& k : t.complexes)
      if (k.name == name) return k.log_partition;
    ADD_FAILURE() << "no complex " << name;
    return 0.0;
  };
  const struct {
    const helixkit::tube_result* tube;
    const char* name;
    double expected;
  } cases[] = {
      {&two, "A+A+A", z({a, a, a}) - std::log(3.0)},
      {&two, "A+A+A+A", z({a, a, a, a}) - std::log(4.0)},
      {&two, "A+A+B+B", sum({z({a, a, b, b}), z({a, b, a, b}) - std::log(2.0)})},
      {&two, "A+A+B", z({a, a, b})},
      {&two, "A+B+B", z({a, b, b})},
      {&two, "A+B", z({a, b})},
      {&two, "A+A", z({a, a}) - std::log(2.0)},
      {&three, "A+B+C", sum({z({a, b, c}), z({a, c, b})})},
      {&three, "B+C+C", z({b, c, c})},
  };
  for (const auto& k : cases) EXPECT_NEAR(q(*k.tube, k.name), k.expected, 1e-12) << k.name;
  EXPECT_EQ(two.complexes.size(), 2u + 3u + 4u + 5u);
  EXPECT_LE(two.mass_balance_error, 1e-9);
  EXPECT_LE(three.mass_balance_error, 1e-9);
}

TEST(Tube, BadTubesAreRefused) {
  using strands = std::vector<helixkit::tube_strand>;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Too large for the machine, and within memory but more than a day on one thread: refused
  // from the estimate, before anything is computed.
  strands huge(400, {"x", std::string(3000, 'A'), 1e-6});
  for (std::size_t k = 0; k < huge.size(); ++k) huge[k].name = std::to_string(k);
  const strands slow(huge.begin(), huge.begin() + 60);
  EXPECT_GT(helixkit::tube_estimate(huge, 4, 1).complexes, 1e9);
  const struct {
    strands given;
    int max_size;
    const char* message;
  } cases[] = {
      {{{"a", "ACGT", 1e-6}}, 0, "1 to 4 strands, not 0"},
      {{{"a", "ACGT", 1e-6}}, 5, "1 to 4 strands, not 5"},
      {{}, 2, "at least one strand"},
      {{{"a", "ACGT", 1e-6}, {"a", "GGCC", 1e-6}}, 2, "strand 2 (\"a\"): the name is given twice"},
      {{{"", "ACGT", 1e-6}}, 2, "strand 1 has no name"},
      {{{"a+b", "ACGT", 1e-6}}, 2, "must not hold '+'"},
      {{{"a", "", 1e-6}}, 2, "Empty sequence"},
      {{{"a", "ACXT", 1e-6}}, 2, "Sequence not valid: X found"},
      {{{"a", "ACGT", 0}}, 2, "positive number of mol/L, not 0"},
      {{{"a", "ACGT", -1e-6}}, 2, "positive number of mol/L, not -1e-06"},
      {{{"a", "ACGT", nan}}, 2, "positive number of mol/L, not nan"},
      {{{"a", "ACGT", std::numeric_limits<double>::infinity()}}, 2, "not inf"},
      {{{"a", "ACGT", 2}}, 2, "at most 1 mol/L, not 2"},
      {huge, 4, "complexes of at most 4 strands would take about"},
      {slow, 2, "1890 complexes of at most 2 strands would take about"},
      {slow, 2, "hours on these threads, more than a day"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    try {
      helixkit::tube(dna(), c.given, c.max_size, 1);
      ADD_FAILURE() << "not refused";
    } catch (const helixkit::error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  // A problem without a strand's monomer cannot be solved.
  helixkit::tube_problem p{{{0, 1}}, {0.0}, {1e-6, 1e-6}};
  EXPECT_THROW(helixkit::solve_tube(p), helixkit::error);
}

}  // namespace
