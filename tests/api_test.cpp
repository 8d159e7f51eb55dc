// The C++ API: the same numbers as the entry points on the process-default tables, and
// bad input refused with the library's message, leaving the next call right.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "crosstalk.h"
#include "helixkit/helixkit.h"
#include "p_min_folding.h"
#include "p_partition.h"
#include "p_specific_functions.h"
#include "parameter_location.h"
#include "param_tables.h"

namespace {

std::string random_strand(std::mt19937& rng, int length) {
  std::string s(length, 'A');
  for (char& c : s) c = "ACGT"[rng() % 4];
  return s;
}

std::string with_blank(std::string s) {
  for (char& c : s)
    if (c == '&') c = ' ';
  return s;
}

// Under each condition, every function of the API against the entry point that the
// programs call, on the tables init_data loads for that condition.
TEST(Api, MatchesTheEntryPointsOnRandomPairs) {
  const struct {
    const char* material;
    int what;
    double celsius;
  } kConditions[] = {{"dna", 1, 37.0}, {"RNA", 0, 55.0}};
  for (const auto& c : kConditions) {
    SCOPED_TRACE(c.material);
    const helixkit::parameter_set set = helixkit::parameter_set::load(c.material, c.celsius);
    EXPECT_EQ(set.temperature(), c.celsius);
    load_shipped_set(c.what, c.celsius);
    std::mt19937 rng(c.what + 3);
    for (int n = 0; n < 10; ++n) {
      std::string s1 = random_strand(rng, 8 + n % 3 * 4), s2 = random_strand(rng, 10 + n % 4 * 3);
      SCOPED_TRACE(s1 + "&" + s2);
      std::vector<char> buffer(s1.size() + s2.size() + 2);
      const double dG = duohelix_mfe(&s1[0], &s2[0], buffer.data());
      const helixkit::fold f = helixkit::mfe(set, s1, s2);
      EXPECT_EQ(f.energy, dG);
      EXPECT_EQ(with_blank(f.structure), std::string(buffer.data()));
      std::string plain = f.structure;
      plain.erase(plain.find('&'), 1);
      EXPECT_EQ(f.enthalpy, enthalpy_duohelix(&s1[0], &s2[0], &plain[0]));
      std::string spaced = with_blank(f.structure);
      EXPECT_EQ(helixkit::energy(set, s1, s2, f.structure),
                free_energy_duohelix(&s1[0], &s2[0], &spaced[0]));

      const helixkit::fold one = helixkit::mfe(set, s1);
      EXPECT_EQ(one.energy, monohelix_slow(&s1[0], buffer.data()));
      EXPECT_EQ(one.structure, std::string(buffer.data()));

      std::unique_ptr<char[][MAXSLEN]> entries(new char[201][MAXSLEN]());
      std::vector<double> energies(201);
      int written = 0;
      duohelix_ordered_suboptimals(&s1[0], &s2[0], 4, entries.get(), energies.data(), written);
      const std::vector<helixkit::suboptimal> list = helixkit::subopt(set, s1, s2, 4);
      ASSERT_EQ(list.size(), static_cast<std::size_t>(std::min(written, 4)));
      for (std::size_t k = 0; k < list.size(); ++k) {
        EXPECT_EQ(list[k].energy, energies[k]);
        EXPECT_EQ(with_blank(list[k].structure), std::string(entries[k]));
      }
      EXPECT_EQ(helixkit::ensemble(set, s1, s2).energy,
                duohelix_ensemble_energy(&s1[0], &s2[0]));
    }
    const std::vector<std::string> words = {"GGTCAGAACTGA", "GACAATCGACAG", "TTGCGGGTAGTT"};
    EXPECT_EQ(helixkit::crosstalk(set, words, helixkit::crosstalk_mode::word_word, 2),
              crosstalk_matrix(words, crosstalk_mode::word_word, 1));
  }
}

// Each function with input it refuses: helixkit::error with the library's message, and
// the same call with good input right afterwards.
TEST(Api, BadInputThrowsTheLibrarysMessage) {
  const helixkit::parameter_set set = helixkit::parameter_set::load("dna", 37.0);
  const std::string a = "GGTCAGAACTGA", b = "TCAGTTCTGACC";
  const std::string duplex = "((((((((((((&))))))))))))";
  const struct {
    const char* what;
    std::function<void()> call;
    const char* message;  // a part of the message
  } kCases[] = {
      {"mfe", [&] { helixkit::mfe(set, "GGXA", b); }, "Sequence not valid"},
      {"mfe of one", [&] { helixkit::mfe(set, std::string(3001, 'A')); }, "too long"},
      {"subopt count", [&] { helixkit::subopt(set, a, b, 0); }, "from 1 to 100"},
      {"subopt range", [&] { helixkit::subopt_within(set, a, b, -1); }, "from 0 to 1000"},
      {"energy", [&] { helixkit::energy(set, a, b, "((((&))))"); }, "positions"},
      {"energy pairs", [&] { helixkit::energy(set, "GCAT", "ATGC", ".(..&.).."); },
       "cannot pair"},
      {"enthalpy", [&] { helixkit::enthalpy(set, a, b, "(((((((((((&())))))))))))"); },
       "the structure breaks after 11 positions"},
      {"always dangle", [&] { helixkit::energy_always_dangle(set, a, b, "x"); }, "'x' found"},
      {"Tm", [&] { helixkit::melting_temperature("A"); }, "at least two bases"},
      {"Tm conc", [&] { helixkit::melting_temperature(a, 0); }, "conc1"},
      {"Tm of structure", [&] { helixkit::melting_temperature(set, a, b, duplex, 1e-7, -1); },
       "conc2"},
      {"ensemble",
       [&] {
         helixkit::ensemble_options o;
         o.samples = -1;
         helixkit::ensemble(set, a, "", o);
       },
       "samples"},
      {"crosstalk", [&] { helixkit::crosstalk(set, {a, "GG-T"}); }, "word 1 (\"GG-T\")"},
      {"complex of five", [&] { helixkit::complex_log_partition(set, {a, b, a, b, a}); },
       "a complex holds 1 to 4 strands, not 5"},
      {"complex of none", [&] { helixkit::complex_ensemble(set, {}); }, "1 to 4 strands, not 0"},
      {"complex empty strand", [&] { helixkit::complex_log_partition(set, {a, "", b}); },
       "strand 2: empty sequence"},
      {"complex bad base", [&] { helixkit::complex_ensemble(set, {a, b, "GGXA"}); },
       "strand 3: Sequence not valid: X found"},
      {"complex length",
       [&] {
         helixkit::complex_log_partition(set, {std::string(3000, 'A'), std::string(3000, 'T'), "A"});
       },
       "the strands hold 6001 bases together; at most 6000 are allowed"},
      {"complex totals",
       [&] {
         helixkit::ensemble_options o;
         o.total1 = 1e-6;
         helixkit::complex_ensemble(set, {a, b, a}, o);
       },
       "total concentrations"},
      {"complex samples",
       [&] {
         helixkit::ensemble_options o;
         o.samples = 1000001;
         helixkit::complex_ensemble(set, {a, b, a}, o);
       },
       "complex_ensemble: samples"},
      {"material", [] { helixkit::parameter_set::load("protein", 37.0); },
       "Please specify what to fold: RNA or DNA"},
      {"temperature", [] { helixkit::parameter_set::load("dna", 101.0); },
       "Temperature must be between 0 and 100 degrees Celsius"},
      {"directory", [] { helixkit::parameter_set::load("dna", 37.0, "/nonexistent"); },
       "Cannot open file /nonexistent/helixkit.conf"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    try {
      c.call();
      ADD_FAILURE() << "no error";
    } catch (const helixkit::error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).back(), '\n');
    }
    EXPECT_EQ(helixkit::mfe(set, a, b).energy, -13.07);
  }
}

// Ordered complexes: one strand is its whole ensemble, two strands the connected dimer
// of the two-strand ensemble exactly; three and four strands give a consistent result
// with '&' between strands; strands that cannot connect have Z = 0 and nothing else.
TEST(Api, ComplexesOfOneToFourStrands) {
  const helixkit::parameter_set set = helixkit::parameter_set::load("dna", 37.0);
  load_shipped_set(1, 37.0);
  std::string a = "GGTCAGAACTGA", b = "TCAGTTCTGACC";
  EXPECT_EQ(helixkit::complex_ensemble(set, {a}).energy, helixkit::ensemble(set, a).energy);
  char empty[] = "";
  EXPECT_EQ(helixkit::complex_log_partition(set, {a}), p_partition(&a[0], empty).log_partition());
  EXPECT_EQ(helixkit::complex_log_partition(set, {a, b}),
            p_partition(&a[0], &b[0]).log_connected_partition());
  helixkit::ensemble_options o;
  o.probabilities = true;
  o.threshold = 0;
  o.samples = 50;
  for (const std::vector<std::string>& strands :
       {std::vector<std::string>{a, b, "GTCA"}, std::vector<std::string>{"GCGC", a, "GCGC", b}}) {
    SCOPED_TRACE(strands[0] + "&" + strands[1] + "&" + strands[2]);
    const helixkit::ensemble_result r = helixkit::complex_ensemble(set, strands, o);
    const double log_z = helixkit::complex_log_partition(set, strands);
    EXPECT_DOUBLE_EQ(r.energy, -ensemble_rt() * log_z);
    ASSERT_TRUE(r.mfe_energy && r.mfe_structure && r.mfe_probability);
    EXPECT_GE(*r.mfe_energy, r.energy);
    EXPECT_GT(*r.mfe_probability, 0);
    EXPECT_LE(*r.mfe_probability, 1);
    const auto strand_ends = [](const std::string& s) {
      return static_cast<std::size_t>(std::count(s.begin(), s.end(), '&'));
    };
    EXPECT_EQ(strand_ends(*r.mfe_structure), strands.size() - 1);
    ASSERT_EQ(r.samples.size(), 50u);
    for (const std::string& s : r.samples) EXPECT_EQ(strand_ends(s), strands.size() - 1) << s;
    EXPECT_EQ(r.samples, helixkit::complex_ensemble(set, strands, o).samples);
    EXPECT_FALSE(r.pairs.empty());
    EXPECT_FALSE(r.concentrations);
  }
  const helixkit::ensemble_result apart = helixkit::complex_ensemble(set, {"AAA", "AAA", "AAA"}, o);
  EXPECT_EQ(apart.energy, INFINITY);
  EXPECT_EQ(helixkit::complex_log_partition(set, {"AAA", "AAA", "AAA"}), -INFINITY);
  EXPECT_FALSE(apart.mfe_energy);
  EXPECT_TRUE(apart.pairs.empty());
  EXPECT_TRUE(apart.samples.empty());
}

// A damaged parameter directory: the reader's message, naming the file and the line.
TEST(Api, DamagedParameterDirectoryNamesTheFileAndLine) {
  const std::string dir = testing::TempDir() + "helixkit-api-damaged/";
  const helixkit::parameter_set good = helixkit::parameter_set::load("dna", 37.0);
  ASSERT_EQ(std::system(("rm -rf " + dir + " && mkdir -p " + dir + " && cp " + good.directory() +
                         "* " + dir + " && printf 'x y z\\n' > " + dir + "dna_stack.dg")
                            .c_str()),
            0);
  try {
    helixkit::parameter_set::load("dna", 37.0, dir);
    ADD_FAILURE() << "no error";
  } catch (const helixkit::error& e) {
    EXPECT_NE(std::string(e.what()).find(dir + "dna_stack.dg"), std::string::npos) << e.what();
  }
  // The set loaded before is untouched, and sets are values: a copy folds the same.
  const helixkit::parameter_set copy = good;
  EXPECT_EQ(helixkit::mfe(copy, "GGTCAGAACTGA", "TCAGTTCTGACC").energy, -13.07);
}

// RNA written with T is RNA: every computation of a strand and of its U spelling agrees,
// the special hairpins included (a tetraloop, a hairpin inside a duplex); DNA is unchanged.
TEST(Api, RnaWrittenWithTIsReadAsU) {
  const helixkit::parameter_set rna = helixkit::parameter_set::load("rna", 37.0);
  const struct {
    const char* s1;
    const char* s2;
    const char* structure;
  } kCases[] = {
      {"GGACTTCGGTCC", "", "((((....))))"},
      {"ggacttcggtcc", "", "((((....))))"},
      {"GGACTTCGGTCC", "A", "((((....))))&."},
      {"GCGGACTTCGGTCC", "GC", "..((((....))))&.."},
      {"GAGTGAAAGCTC", "AAGCTT", "((((....))))&......"},
  };
  auto as_u = [](std::string s) {
    for (char& c : s) c = c == 'T' ? 'U' : c == 't' ? 'u' : c;
    return s;
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.s1);
    const std::string t1 = c.s1, t2 = c.s2, u1 = as_u(t1), u2 = as_u(t2);
    const helixkit::fold ft = helixkit::mfe(rna, t1, t2), fu = helixkit::mfe(rna, u1, u2);
    EXPECT_EQ(ft.energy, fu.energy);
    EXPECT_EQ(ft.structure, fu.structure);
    EXPECT_EQ(helixkit::ensemble(rna, t1, t2).energy, helixkit::ensemble(rna, u1, u2).energy);
    if (!t2.empty()) {  // the functions of two strands
      EXPECT_EQ(helixkit::subopt(rna, t1, t2, 3).front().energy,
                helixkit::subopt(rna, u1, u2, 3).front().energy);
      EXPECT_EQ(helixkit::energy(rna, t1, t2, c.structure),
                helixkit::energy(rna, u1, u2, c.structure));
      EXPECT_EQ(helixkit::enthalpy(rna, t1, t2, c.structure),
                helixkit::enthalpy(rna, u1, u2, c.structure));
      EXPECT_EQ(helixkit::melting_temperature(rna, t1, t2, c.structure),
                helixkit::melting_temperature(rna, u1, u2, c.structure));
    }
  }
  // The tetraloop of the first case is worth its bonus: -7.10, not -4.10 without it.
  EXPECT_EQ(helixkit::mfe(rna, "GGACTTCGGTCC").energy, -7.10);
  const helixkit::parameter_set dna = helixkit::parameter_set::load("dna", 37.0);
  load_shipped_set(1, 37.0);
  std::string s = "GGACTTCGGTCC";
  std::vector<char> buffer(s.size() + 1);
  EXPECT_EQ(helixkit::mfe(dna, s).energy, monohelix_slow(&s[0], buffer.data()));
}

// Values that are no answer are refused, never returned: a structure the model gives no
// energy, concentrations outside their ranges (not-a-number included), and so a melting
// temperature below absolute zero; the same call with good input works afterwards.
TEST(Api, ImpossibleResultsAreRefused) {
  const helixkit::parameter_set set = helixkit::parameter_set::load("dna", 37.0);
  const std::string a = "GGTCAGAACTGA", b = "TCAGTTCTGACC";
  const std::string duplex = "((((((((((((&))))))))))))";
  const double nan = std::nan("");
  helixkit::ensemble_options huge;
  huge.total1 = huge.total2 = 1e150;
  const struct {
    const char* what;
    std::function<void()> call;
    const char* message;
  } kCases[] = {
      {"hairpin of 0", [&] { helixkit::energy(set, "GCAT", "ATGC", "()..&...."); },
       "positions 1 and 2 close a hairpin of 0 bases; a hairpin needs at least 3"},
      {"hairpin of 2 in strand 2",
       [&] { helixkit::enthalpy(set, "GCAT", "GAACA", "....&(..)."); }, "a hairpin of 2 bases"},
      {"always dangle", [&] { helixkit::energy_always_dangle(set, "GACA", "ATGC", "(.).&...."); },
       "a hairpin of 1 bases"},
      {"Tm of it", [&] { helixkit::melting_temperature(set, "GCAT", "ATGC", "()..&...."); },
       "a hairpin of 0 bases"},
      {"sodium tiny", [&] { helixkit::melting_temperature(a, 1e-7, 1e-7, 1e-300); },
       "sodium 1e-300: below 0.0001 mol/L is outside the salt corrections"},
      {"sodium nan", [&] { helixkit::melting_temperature(set, a, b, duplex, 1e-7, 1e-7, nan); },
       "sodium must be a positive concentration"},
      {"strand nan", [&] { helixkit::melting_temperature(a, nan); }, "conc1 must be a positive"},
      {"strand above 1 M", [&] { helixkit::melting_temperature(set, a, b, duplex, 2.0); },
       "conc1 must be at most 1 mol/L, not 2"},
      {"ensemble totals", [&] { helixkit::ensemble(set, a, b, huge); },
       "a total concentration must be at most 1 mol/L, not 1e+150"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    try {
      c.call();
      ADD_FAILURE() << "no error";
    } catch (const helixkit::error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  // The largest totals and the smallest sodium are still computed, and stay physical.
  huge.total1 = huge.total2 = 1.0;
  const helixkit::concentrations k = *helixkit::ensemble(set, a, b, huge).concentrations;
  EXPECT_LE(k.AB.value() + k.AA * 2, 1.0 + 1e-9);
  EXPECT_GT(helixkit::melting_temperature(a, 1e-7, 1e-7, 1e-3), -273.15);
  EXPECT_GT(helixkit::energy(set, "GCAT", "ATGC", "(...&...)"), -100.0);
}

// subopt_range says when the search's limit cut the list within the range, and a larger
// limit lists more; a list that holds everything within the range is not cut.
TEST(Api, SuboptimalRangeSaysWhenItsLimitCutTheList) {
  const helixkit::parameter_set set = helixkit::parameter_set::load("dna", 37.0);
  const std::string big1 = "GGGAAACCCAAAGGGAAACCC", big2 = "GGGTTTCCC";
  const struct {
    std::string s1, s2;
    double range;
    int limit;
    bool cut;
    std::size_t at_least;  // structures listed
  } kCases[] = {
      {"GCGC", "GCGC", 1000, 100, false, 2},
      {big1, big2, 1000, 100, true, 200},
      {big1, big2, 1000, 400, true, 800},
      {big1, big2, 0.5, 100, false, 1},
      {big1 + "AAA", "", 1000, 100, true, 100},
      {big1 + "AAA", "", 1000, 300, true, 300},
      {"GCGCAAAGCGC", "", 1000, 100, false, 2},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.s1 + "&" + c.s2 + " limit " + std::to_string(c.limit));
    const helixkit::suboptimal_range got = helixkit::subopt_range(set, c.s1, c.s2, c.range, c.limit);
    EXPECT_EQ(got.cut, c.cut);
    EXPECT_GE(got.structures.size(), c.at_least);
    for (std::size_t k = 1; k < got.structures.size(); ++k)
      EXPECT_GE(got.structures[k].energy, got.structures[k - 1].energy - 1e-9);
    if (!c.s2.empty() && c.limit == helixkit::kDefaultSuboptimalLimit) {
      const std::vector<helixkit::suboptimal> same = helixkit::subopt_within(set, c.s1, c.s2, c.range);
      ASSERT_EQ(same.size(), got.structures.size());
      for (std::size_t k = 0; k < same.size(); ++k)
        EXPECT_EQ(same[k].structure, got.structures[k].structure);
    }
  }
  EXPECT_THROW(helixkit::subopt_range(set, "GCGC", "GCGC", 1.0, 0), helixkit::error);
}

// Every pair of strands of 2 and 3 bases: the minimum free energy is the least energy of the
// structures the suboptimal list gives (a pair over the break may close fewer than three
// bases, and the fill finds it as the evaluation scores it), and the list is sorted and
// holds each structure once.
TEST(Api, TinyStrandsAgreeInMfeSuboptimalsAndEvaluation) {
  const helixkit::parameter_set set = helixkit::parameter_set::load("dna", 37.0);
  std::vector<std::string> strands;
  for (int length = 2; length <= 3; ++length)
    for (int code = 0; code < (1 << (2 * length)); ++code) {
      std::string s;
      for (int k = 0; k < length; ++k) s += "ACGT"[(code >> (2 * k)) & 3];
      strands.push_back(s);
    }
  int disagreements = 0;
  for (const std::string& a : strands)
    for (const std::string& b : strands) {
      const helixkit::fold f = helixkit::mfe(set, a, b);
      EXPECT_EQ(helixkit::energy(set, a, b, f.structure), f.energy) << a << "&" << b;
      const std::vector<helixkit::suboptimal> list = helixkit::subopt(set, a, b, 3);
      std::set<std::string> seen;
      for (std::size_t k = 0; k < list.size(); ++k) {
        if (list[k].energy < f.energy - 1e-9) ++disagreements;
        if (k > 0 && list[k].energy < list[k - 1].energy - 1e-9) ++disagreements;
        if (!seen.insert(list[k].structure).second) ++disagreements;
      }
      if (disagreements > 0) {
        ADD_FAILURE() << a << "&" << b << ": mfe " << f.energy << " " << f.structure;
        return;
      }
    }
}

}  // namespace
