// The library's suboptimal entry points: structures re-evaluated and sorted, the
// minimum-free-energy structure placed in front, the energy range, the search's own
// order, and the refusal of arguments they cannot serve.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "constants.h"
#include "init.h"
#include "p_min_folding.h"
#include "p_specific_functions.h"
#include "p_sub_folding.h"
#include "param_tables.h"

namespace {

struct entry {
  std::string structure;
  double energy;
};

// Output arrays of the entry points, every entry marked unwritten.
struct outputs {
  static constexpr int kRoom = 202;
  std::unique_ptr<char[][MAXSLEN]> structures{new char[kRoom][MAXSLEN]};
  double energies[kRoom];
  outputs() {
    for (int k = 0; k < kRoom; ++k) {
      std::strcpy(structures[k], "unwritten");
      energies[k] = 12345;
    }
  }
  // The entries written, up to the first unwritten one.
  std::vector<entry> written() const {
    std::vector<entry> out;
    for (int k = 0; k < kRoom && std::string(structures[k]) != "unwritten"; ++k)
      out.push_back({structures[k], energies[k]});
    return out;
  }
};

entry mfe_of(std::string s1, std::string s2) {
  std::vector<char> structure(s1.size() + s2.size() + 2);
  const double e = duohelix_mfe(&s1[0], &s2[0], structure.data());
  return {structure.data(), e};
}

double evaluated(std::string s1, std::string s2, std::string structure) {
  return free_energy_duohelix(&s1[0], &s2[0], &structure[0]);
}

// The engine's own results and discarded count for a window and a limit.
struct engine_run {
  std::vector<entry> results;
  long thrown_away;
  engine_run(std::string s1, std::string s2, int window, int limit) {
    p_sub_folding fold(&s1[0], &s2[0], window);
    fold.set_limit(limit);
    double enthalpy = 0;
    fold.duohelix(enthalpy);
    outputs o;
    const int count = fold.return_structures(o.structures.get(), o.energies);
    for (int k = 0; k < count; ++k) results.push_back({o.structures[k], o.energies[k]});
    thrown_away = fold.get_num_partial_structures_thrown_away();
  }
};

// Checks a sorted list against the search that fed it: every entry re-evaluated, in
// non-decreasing order, ties in the search's order, each structure of the search once.
void expect_sorted_search(const std::string& s1, const std::string& s2,
                          const std::vector<entry>& sorted, const std::vector<entry>& searched) {
  ASSERT_LE(sorted.size(), searched.size());
  std::vector<std::size_t> rank_in_search;
  for (std::size_t k = 0; k < sorted.size(); ++k) {
    SCOPED_TRACE(sorted[k].structure);
    EXPECT_EQ(sorted[k].energy, evaluated(s1, s2, sorted[k].structure));
    if (k > 0) {
      EXPECT_LE(sorted[k - 1].energy, sorted[k].energy);
    }
    std::size_t r = 0;
    while (r < searched.size() && searched[r].structure != sorted[k].structure) ++r;
    ASSERT_LT(r, searched.size()) << "not from the search";
    for (std::size_t earlier : rank_in_search) EXPECT_NE(earlier, r) << "listed twice";
    if (k > 0 && sorted[k - 1].energy == sorted[k].energy) {
      EXPECT_LT(rank_in_search.back(), r) << "ties out of the search's order";
    }
    rank_in_search.push_back(r);
  }
}

class Suboptimals : public ::testing::Test {
 protected:
  void SetUp() override { load_shipped_set(1, 37.0); }
};

// Where the minimum-free-energy structure goes: already the first of the sorted
// list; among the entries of its energy but after others, in the search's order;
// placed in front because the sorted list's entries of its energy are other
// structures, or because no entry has its energy. Then the sorted search follows,
// whole.
TEST_F(Suboptimals, OrderedListsPlaceTheMinimumFreeEnergyStructure) {
  struct placement {
    int what;  // 1 DNA, 0 RNA
    const char *s1, *s2;
    int number;
    int mfe_rank;  // where it stands; -1: placed in front
  };
  const placement cases[] = {
      {1, "CGAAAACC", "GAAGGAAGAG", 5, 0},
      {1, "AGAATATCAG", "TCACACACGA", 5, 1},
      {1, "CGGGCAATC", "GGTGCTGCGG", 5, 2},
      {0, "GACGUUAGUUAUAGGCCAGUGU", "GGCGGACCUCUCC", 2, -1},
      {0, "GGCACCGGCGGCGGUCACGCCCA", "UGGUCUAUGCUUU", 2, -1},
  };
  for (const placement& c : cases) {
    SCOPED_TRACE(std::string(c.s1) + " + " + c.s2);
    load_shipped_set(c.what, 37.0);
    std::string s1 = c.s1, s2 = c.s2;
    const entry mfe = mfe_of(s1, s2);
    const engine_run search(s1, s2, 50000, 2 * c.number);
    outputs o;
    int entries = -1;
    EXPECT_EQ(duohelix_ordered_suboptimals(&s1[0], &s2[0], c.number, o.structures.get(), o.energies,
                                           entries),
              search.thrown_away);
    std::vector<entry> got = o.written();
    ASSERT_EQ(got.size(), search.results.size() + (c.mfe_rank < 0 ? 1 : 0));
    EXPECT_EQ(static_cast<std::size_t>(entries), got.size());
    EXPECT_EQ(got[0].energy, mfe.energy);
    if (c.mfe_rank < 0) {
      EXPECT_EQ(got[0].structure, mfe.structure);
      got.erase(got.begin());
      for (const entry& e : got) EXPECT_TRUE(e.structure != mfe.structure || e.energy != mfe.energy);
    } else {
      ASSERT_LT(static_cast<std::size_t>(c.mfe_rank), got.size());
      EXPECT_EQ(got[c.mfe_rank].structure, mfe.structure);
      EXPECT_EQ(got[c.mfe_rank].energy, mfe.energy);
    }
    expect_sorted_search(s1, s2, got, search.results);
  }
}

TEST_F(Suboptimals, OrderedListsOfRandomPairs) {
  std::srand(3);
  for (int trial = 0; trial < 8; ++trial) {
    std::string s1, s2;
    for (int k = 0, n = 8 + std::rand() % 10; k < n; ++k) s1 += "ACGT"[std::rand() % 4];
    for (int k = 0, n = 8 + std::rand() % 10; k < n; ++k) s2 += "ACGT"[std::rand() % 4];
    SCOPED_TRACE(s1 + " + " + s2);
    const int number = 1 + std::rand() % 20;
    const entry mfe = mfe_of(s1, s2);
    outputs o;
    duohelix_ordered_suboptimals(&s1[0], &s2[0], number, o.structures.get(), o.energies);
    std::vector<entry> got = o.written();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got[0].energy, mfe.energy);
    if (number == 1) {
      ASSERT_EQ(got.size(), 1u);
      EXPECT_EQ(got[0].structure, mfe.structure);
      continue;
    }
    const engine_run search(s1, s2, 50000, 2 * number);
    if (got.size() > search.results.size()) got.erase(got.begin());  // the MFE placed in front
    expect_sorted_search(s1, s2, got, search.results);
  }
}

TEST_F(Suboptimals, OneStructureIsTheMinimumFreeEnergyStructure) {
  std::string s1 = "GCATGCAAGT", s2 = "ACTTGCATGC";
  const entry mfe = mfe_of(s1, s2);
  outputs o;
  EXPECT_EQ(duohelix_ordered_suboptimals(&s1[0], &s2[0], 1, o.structures.get(), o.energies), 0);
  ASSERT_EQ(o.written().size(), 1u);
  EXPECT_EQ(o.written()[0].structure, mfe.structure);
  EXPECT_EQ(o.written()[0].energy, mfe.energy);
  outputs u;
  duohelix_unordered_suboptimals(&s1[0], &s2[0], 1, u.structures.get(), u.energies);
  ASSERT_EQ(u.written().size(), 1u);
  EXPECT_EQ(u.written()[0].structure, mfe.structure);
}

// The range: the entries within it of the minimum free energy, from a search five
// times as wide as the window and twice as long as the window's own search; the count
// does not include a minimum-free-energy entry placed in front. A range of 0 keeps
// only the entries of that energy; a range that holds one structure gives it alone.
TEST_F(Suboptimals, RangeKeepsTheEntriesWithinItOfTheMinimum) {
  struct ranged {
    int what;
    const char *s1, *s2;
    double range;
    bool in_front;
  };
  const ranged cases[] = {
      {1, "CGAAAACC", "GAAGGAAGAG", 0.0, false},
      {1, "CGAAAACC", "GAAGGAAGAG", 1.0, false},
      {1, "GCATGCAAGT", "ACTTGCATGC", 0.0, false},
      {1, "GCATGCAAGT", "ACTTGCATGC", 2.5, false},
      {0, "GACGUUAGUUAUAGGCCAGUGU", "GGCGGACCUCUCC", 0.0, true},
      {0, "GACGUUAGUUAUAGGCCAGUGU", "GGCGGACCUCUCC", 0.6, false},
      {0, "GGCACCGGCGGCGGUCACGCCCA", "UGGUCUAUGCUUU", 1.2, false},
  };
  for (const ranged& c : cases) {
    SCOPED_TRACE(std::string(c.s1) + " + " + c.s2 + " range " + std::to_string(c.range));
    load_shipped_set(c.what, 37.0);
    std::string s1 = c.s1, s2 = c.s2;
    const entry mfe = mfe_of(s1, s2);
    outputs o;
    int entries = -1;
    const int count = duohelix_ordered_suboptimals_range(&s1[0], &s2[0], c.range,
                                                         o.structures.get(), o.energies, entries);
    const std::vector<entry> got = o.written();
    EXPECT_EQ(got[0].energy, mfe.energy);
    const int window = static_cast<int>(std::lround(c.range * 100));
    const std::size_t within_window = engine_run(s1, s2, window, 100).results.size();
    // The entries written: the count and a minimum-free-energy entry placed in front.
    EXPECT_EQ(entries, within_window == 1 ? 1 : count + (c.in_front ? 1 : 0));
    if (within_window == 1) {
      EXPECT_EQ(count, 1);
      EXPECT_EQ(got[0].structure, mfe.structure);
      continue;
    }
    const engine_run wider(s1, s2, 5 * window, 2 * static_cast<int>(within_window));
    int expected = 0;
    for (const entry& e : wider.results)
      if (evaluated(s1, s2, e.structure) <= mfe.energy + c.range + 1e-9) ++expected;
    ASSERT_EQ(count, expected);
    const std::size_t first = c.in_front ? 1 : 0;
    if (c.in_front) {
      EXPECT_EQ(got[0].structure, mfe.structure);
    }
    ASSERT_GE(got.size(), first + count);
    const std::vector<entry> sorted(got.begin() + first, got.begin() + first + count);
    expect_sorted_search(s1, s2, sorted, wider.results);
    for (const entry& e : sorted) {
      EXPECT_LE(e.energy, mfe.energy + c.range + 1e-9);
      if (c.range == 0.0) {
        EXPECT_EQ(e.energy, mfe.energy);
      }
    }
  }
}

// The unordered list is the search's own, energies included; a window of 50 kcal/mol.
TEST_F(Suboptimals, UnorderedListIsTheSearchs) {
  std::string s1 = "GGACTTCAGTCC", s2 = "GGACTGAAGTCC";
  const engine_run search(s1, s2, 5000, 30);
  outputs o;
  duohelix_unordered_suboptimals(&s1[0], &s2[0], 30, o.structures.get(), o.energies);
  const std::vector<entry> got = o.written();
  ASSERT_EQ(got.size(), search.results.size());
  for (std::size_t k = 0; k < got.size(); ++k) {
    EXPECT_EQ(got[k].structure, search.results[k].structure);
    EXPECT_EQ(got[k].energy, search.results[k].energy);
  }
}

TEST(SortedPositions, AscendingWithTiesInIndexOrder) {
  struct sorting {
    std::vector<double> numbers;
    std::vector<int> positions;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const sorting cases[] = {
      {{}, {}},
      {{-1.5}, {0}},
      {{3, 1, 2}, {1, 2, 0}},
      {{-2, -3, -2, -3, -2}, {1, 3, 0, 2, 4}},
      // Never selected: values of INF or more, and NaN, come last in index order.
      {{2e6, 5, nan, 1.6e6, -1}, {4, 1, 0, 2, 3}},
  };
  for (const sorting& c : cases) {
    std::vector<double> numbers = c.numbers;
    std::vector<int> positions(numbers.size(), -7);
    get_sorted_positions(static_cast<int>(numbers.size()), numbers.data(), positions.data());
    EXPECT_EQ(positions, c.positions);
  }
}

// Arguments the functions cannot serve: a message on standard error, nothing written,
// -1 where there is a result. Strands too long for an entry are refused before any
// fold, so the call returns at once.
TEST_F(Suboptimals, RefusesArgumentsItCannotServe) {
  std::string s1 = "GCATGCAAGT", s2 = "ACTTGCATGC";
  std::string long1(1500, 'A'), long2(1499, 'C');
  struct refusal {
    const char* name;
    std::function<long(outputs&)> call;
    status core;  // the check's core, for the ordered functions: the message printed
  };
  const refusal cases[] = {
      {"number 0", [&](outputs& o) { return duohelix_ordered_suboptimals(&s1[0], &s2[0], 0, o.structures.get(), o.energies); },
       check_ordered_suboptimals_input(s1.c_str(), s2.c_str(), 0)},
      {"number 101", [&](outputs& o) { return duohelix_ordered_suboptimals(&s1[0], &s2[0], 101, o.structures.get(), o.energies); },
       check_ordered_suboptimals_input(s1.c_str(), s2.c_str(), 101)},
      {"number -4", [&](outputs& o) { return duohelix_ordered_suboptimals(&s1[0], &s2[0], -4, o.structures.get(), o.energies); },
       check_ordered_suboptimals_input(s1.c_str(), s2.c_str(), -4)},
      {"long strands", [&](outputs& o) { return duohelix_ordered_suboptimals(&long1[0], &long2[0], 5, o.structures.get(), o.energies); },
       check_ordered_suboptimals_input(long1.c_str(), long2.c_str(), 5)},
      {"range -0.01", [&](outputs& o) { return static_cast<long>(duohelix_ordered_suboptimals_range(&s1[0], &s2[0], -0.01, o.structures.get(), o.energies)); },
       check_ordered_suboptimals_range_input(s1.c_str(), s2.c_str(), -0.01)},
      {"range NaN", [&](outputs& o) { return static_cast<long>(duohelix_ordered_suboptimals_range(&s1[0], &s2[0], std::nan(""), o.structures.get(), o.energies)); },
       check_ordered_suboptimals_range_input(s1.c_str(), s2.c_str(), std::nan(""))},
      {"range 1000.5", [&](outputs& o) { return static_cast<long>(duohelix_ordered_suboptimals_range(&s1[0], &s2[0], 1000.5, o.structures.get(), o.energies)); },
       check_ordered_suboptimals_range_input(s1.c_str(), s2.c_str(), 1000.5)},
      {"range, long strands", [&](outputs& o) { return static_cast<long>(duohelix_ordered_suboptimals_range(&long1[0], &long2[0], 1, o.structures.get(), o.energies)); },
       check_ordered_suboptimals_range_input(long1.c_str(), long2.c_str(), 1)},
      {"unordered 0", [&](outputs& o) { duohelix_unordered_suboptimals(&s1[0], &s2[0], 0, o.structures.get(), o.energies); return -1L; },
       status()},
      {"unordered, long strands", [&](outputs& o) { duohelix_unordered_suboptimals(&long1[0], &long2[0], 3, o.structures.get(), o.energies); return -1L; },
       status()},
  };
  for (const refusal& c : cases) {
    SCOPED_TRACE(c.name);
    outputs o;
    testing::internal::CaptureStderr();
    const long result = c.call(o);
    const std::string message = testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, -1);
    EXPECT_NE(message.find("suboptimals"), std::string::npos) << message;
    EXPECT_TRUE(o.written().empty());
    if (!c.core.ok()) {
      EXPECT_EQ(c.core.message(), message);
    }
  }
  EXPECT_TRUE(check_ordered_suboptimals_input(s1.c_str(), s2.c_str(), 100).ok());
  EXPECT_TRUE(check_ordered_suboptimals_range_input(s1.c_str(), s2.c_str(), 1000).ok());
  outputs o;  // the largest number and range are accepted
  EXPECT_GE(duohelix_ordered_suboptimals(&s1[0], &s2[0], 100, o.structures.get(), o.energies), 0);
  EXPECT_GE(duohelix_ordered_suboptimals_range(&s1[0], &s2[0], 1000, o.structures.get(), o.energies), 1);
}

}  // namespace
