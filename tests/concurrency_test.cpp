// The library's folding and energy functions called from several threads at once, after one
// init_data: every thread gets, call for call, what one thread gets. Built with
// ThreadSanitizer (the tsan preset), the same run reports any shared write during a call.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "crosstalk.h"
#include "helixkit/helixkit.h"
#include "ordered_parallel.h"
#include "p_min_folding.h"
#include "p_partition.h"
#include "p_specific_functions.h"
#include "param_tables.h"

namespace {

std::string random_strand(std::mt19937& rng, int length) {
  std::string s(length, 'A');
  for (char& c : s) c = "ACGT"[rng() % 4];
  return s;
}

std::string reverse_complement(const std::string& s) {
  std::string r(s.rbegin(), s.rend());
  for (char& c : r) c = c == 'A' ? 'T' : c == 'C' ? 'G' : c == 'G' ? 'C' : 'A';
  return r;
}

// Everything one pair gives: folds of both kinds and the evaluations of the folded structure.
struct Results {
  std::string duplex, single;
  std::vector<double> values;
  bool operator==(const Results& o) const {
    return duplex == o.duplex && single == o.single && values == o.values;
  }
};

Results compute(std::string s1, std::string s2) {
  Results r;
  std::vector<char> buffer(s1.size() + s2.size() + 2);
  r.values.push_back(duohelix_mfe(&s1[0], &s2[0], buffer.data()));
  r.duplex = buffer.data();
  r.values.push_back(monohelix_slow(&s1[0], buffer.data()));
  r.single = buffer.data();

  std::string structure = r.duplex;
  r.values.push_back(free_energy_duohelix(&s1[0], &s2[0], &structure[0]));  // removes the blank
  r.values.push_back(enthalpy_duohelix(&s1[0], &s2[0], &structure[0]));
  structure = r.duplex;
  r.values.push_back(free_energy_duohelix_always_dangle(&s1[0], &s2[0], &structure[0]));
  structure = r.duplex;
  r.values.push_back(
      calc_Tm_from_structure(&s1[0], &s2[0], &structure[0], r.values[0], 37.0, 1e-6, 1e-6, 0, 1.0));

  std::string complement = reverse_complement(s1);
  r.values.push_back(calc_FE_complementary(&s1[0]));
  r.values.push_back(calc_Tm_complementary(&s1[0], 1e-6, 1e-6, 1.0));
  r.values.push_back(calc_FE_almost_complementary(&s1[0], &complement[0], 1, 1));
  r.values.push_back(
      calc_Tm_complementary_with_entropy_santalucia_2004(s1.c_str(), 1e-7, 1e-7, 1.0));

  // Suboptimal structures: the ordered list of 4 (9 entries of room) and those within 1 kcal/mol.
  std::unique_ptr<char[][MAXSLEN]> structures(new char[201][MAXSLEN]());
  std::vector<double> energies(201);
  r.values.push_back(static_cast<double>(
      duohelix_ordered_suboptimals(&s1[0], &s2[0], 4, structures.get(), energies.data())));
  for (int k = 0; k < 9; ++k) {
    r.single += structures[k];
    r.values.push_back(energies[k]);
  }
  const int count =
      duohelix_ordered_suboptimals_range(&s1[0], &s2[0], 1.0, structures.get(), energies.data());
  r.values.push_back(count);
  for (int k = 0; k < count; ++k) {
    r.single += structures[k];
    r.values.push_back(energies[k]);
  }

  // The ensemble: its free energy, a pair probability (the outside pass), samples and the
  // dimer concentrations (five fills).
  p_partition ensemble(&s1[0], &s2[0]);
  r.values.push_back(ensemble.ensemble_energy());
  r.values.push_back(ensemble.pair_probability(0, static_cast<int>(s1.size() + s2.size()) - 1));
  for (const std::string& drawn : ensemble.sample(3, 11)) r.single += drawn;
  r.values.push_back(duohelix_dimer_concentrations(&s1[0], &s2[0], 1e-6, 1e-6).AB);
  return r;
}

TEST(Concurrency, ThreadsGetWhatOneThreadGets) {
  for (int what : {1, 0}) {
    SCOPED_TRACE(what == 1 ? "DNA" : "RNA");
    load_shipped_set(what, 45.0);
    // Pairs of several shapes, among them junction-screen ones (12 + 24) and longer loops.
    std::mt19937 rng(what + 7);
    std::vector<std::pair<std::string, std::string>> pairs;
    for (int n = 0; n < 24; ++n) {
      const int length1 = 8 + n % 3 * 6, length2 = n % 4 == 0 ? 40 : 12 + n % 5 * 3;
      pairs.emplace_back(random_strand(rng, length1), random_strand(rng, length2));
    }
    std::vector<Results> expected;
    for (const auto& p : pairs) expected.push_back(compute(p.first, p.second));

    constexpr int kThreads = 6;
    std::vector<std::vector<Results>> got(kThreads, std::vector<Results>(pairs.size()));
    std::vector<std::thread> pool;
    for (int t = 0; t < kThreads; ++t) {
      pool.emplace_back([&, t] {
        // Each thread starts elsewhere in the list, so that different calls overlap.
        for (size_t n = 0; n < pairs.size(); ++n) {
          const size_t at = (n + t * 5) % pairs.size();
          got[t][at] = compute(pairs[at].first, pairs[at].second);
        }
      });
    }
    for (std::thread& t : pool) t.join();
    for (int t = 0; t < kThreads; ++t)
      for (size_t n = 0; n < pairs.size(); ++n)
        EXPECT_TRUE(got[t][n] == expected[n])
            << "thread " << t << ", " << pairs[n].first << " + " << pairs[n].second;
  }
}

// The cross-talk matrix of each mode: every entry is the fold of its two strands, and the
// matrix is the same on one thread, on four and on every core.
TEST(Concurrency, CrosstalkMatrixIsTheFoldOfEachPairOnAnyThreads) {
  load_shipped_set(1, 37.0);
  std::mt19937 rng(11);
  std::vector<std::string> words;
  for (int n = 0; n < 7; ++n) words.push_back(random_strand(rng, 10 + n % 3));
  const size_t n = words.size();
  const struct {
    crosstalk_mode mode;
    bool first_complemented, second_complemented;
  } kModes[] = {{crosstalk_mode::word_complement, false, true},
                {crosstalk_mode::word_word, false, false},
                {crosstalk_mode::complement_complement, true, true}};
  for (const auto& m : kModes) {
    const std::vector<double> one = crosstalk_matrix(words, m.mode, 1);
    ASSERT_EQ(one.size(), n * n);
    for (size_t i = 0; i < n; ++i)
      for (size_t j = 0; j < n; ++j) {
        std::string a = m.first_complemented ? reverse_complement(words[i]) : words[i];
        std::string b = m.second_complemented ? reverse_complement(words[j]) : words[j];
        std::vector<char> structure(a.size() + b.size() + 2);
        EXPECT_EQ(one[i * n + j], duohelix_mfe(&a[0], &b[0], structure.data()))
            << "mode " << static_cast<int>(m.mode) << ", entry " << i << ", " << j;
      }
    EXPECT_EQ(crosstalk_matrix(words, m.mode, 4), one);
    EXPECT_EQ(crosstalk_matrix(words, m.mode, 0), one);
  }
  EXPECT_TRUE(crosstalk_matrix({}, crosstalk_mode::word_complement, 4).empty());
}

// Two conditions at once: one thread folds under DNA at 37 degrees, another under RNA at
// 55, each with its own parameter set, while the process-default tables hold a third; each
// gets exactly what it gets alone.
TEST(Concurrency, TwoConditionsAtOnceGetWhatEachGetsAlone) {
  load_shipped_set(1, 25.0);
  const helixkit::parameter_set dna = helixkit::parameter_set::load("dna", 37.0);
  const helixkit::parameter_set rna = helixkit::parameter_set::load("rna", 55.0);
  std::mt19937 rng(5);
  std::vector<std::pair<std::string, std::string>> pairs;
  for (int n = 0; n < 12; ++n)
    pairs.emplace_back(random_strand(rng, 10 + n % 4 * 3), random_strand(rng, 12 + n % 3 * 5));
  auto run = [&pairs](const helixkit::parameter_set& set) {
    std::vector<std::string> out;
    for (const auto& p : pairs) {
      const helixkit::fold f = helixkit::mfe(set, p.first, p.second);
      const helixkit::ensemble_result e = helixkit::ensemble(set, p.first, p.second);
      std::ostringstream line;
      line.precision(17);
      line << f.energy << ' ' << f.structure << ' ' << f.enthalpy.value_or(0) << ' '
           << helixkit::energy(set, p.first, p.second, f.structure) << ' ' << e.energy << ' '
           << helixkit::subopt(set, p.first, p.second, 3).back().energy;
      out.push_back(line.str());
    }
    return out;
  };
  const std::vector<std::string> dna_alone = run(dna), rna_alone = run(rna);
  ASSERT_NE(dna_alone, rna_alone);
  std::vector<std::string> dna_together, rna_together;
  std::thread a([&] { dna_together = run(dna); });
  std::thread b([&] { rna_together = run(rna); });
  a.join();
  b.join();
  EXPECT_EQ(dna_together, dna_alone);
  EXPECT_EQ(rna_together, rna_alone);
}

// The ordered loop: every item worked once and emitted once, in order, with its result still in
// its ring slot; no item worked further ahead of the last emitted than the window allows; one
// thread works on the calling thread.
TEST(Concurrency, OrderedLoopEmitsInOrderWithinItsWindow) {
  constexpr std::size_t kItems = 200;
  const struct {
    int threads;
    std::size_t window;
  } kRuns[] = {{1, 1}, {1, kItems}, {3, 1}, {3, 4}, {8, 16}, {0, kItems}, {kItems + 5, 2}};
  const std::thread::id caller = std::this_thread::get_id();
  for (const auto& run : kRuns) {
    SCOPED_TRACE("threads " + std::to_string(run.threads) + ", window " +
                 std::to_string(run.window));
    std::vector<std::size_t> ring(run.window, kItems);
    std::vector<std::atomic<int>> worked(kItems);
    std::atomic<std::size_t> emitted{0}, furthest_ahead{0};
    std::atomic<bool> off_caller{false};
    std::vector<std::size_t> order;
    auto work = [&](std::size_t k) {
      const std::size_t ahead = k - emitted.load();
      std::size_t seen = furthest_ahead.load();
      while (ahead > seen && !furthest_ahead.compare_exchange_weak(seen, ahead)) {
      }
      if (std::this_thread::get_id() != caller) off_caller = true;
      // Items of uneven length, so that they are done out of order.
      std::this_thread::sleep_for(std::chrono::microseconds(k * 7919 % 13 * 20));
      ring[k % run.window] = k;
      ++worked[k];
    };
    auto emit = [&](std::size_t k) {
      EXPECT_EQ(ring[k % run.window], k);
      order.push_back(k);
      emitted = k + 1;
      return true;
    };
    EXPECT_TRUE(helixkit::ordered_parallel(kItems, run.threads, run.window, work, emit));
    ASSERT_EQ(order.size(), kItems);
    for (std::size_t k = 0; k < kItems; ++k) {
      EXPECT_EQ(order[k], k);
      EXPECT_EQ(worked[k], 1) << "item " << k;
    }
    EXPECT_LT(furthest_ahead.load(), run.window);
    EXPECT_EQ(off_caller.load(), run.threads != 1);
  }
  EXPECT_TRUE(helixkit::ordered_parallel(
      0, 4, 4, [](std::size_t) { ADD_FAILURE() << "work on no item"; }, nullptr));
}

// An emit that returns false ends the loop: nothing more is emitted, work beyond the window
// never starts, and no worker runs once the call has returned.
TEST(Concurrency, OrderedLoopStopsWhenAnEmitFails) {
  for (int threads : {1, 4}) {
    SCOPED_TRACE(threads);
    constexpr std::size_t kWindow = 3;
    std::atomic<std::size_t> worked{0};
    std::vector<std::size_t> order;
    const bool finished = helixkit::ordered_parallel(
        1000, threads, kWindow, [&](std::size_t) { ++worked; },
        [&](std::size_t k) {
          order.push_back(k);
          return k < 5;
        });
    EXPECT_FALSE(finished);
    EXPECT_EQ(order, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5}));
    const std::size_t after = worked.load();
    EXPECT_LE(after, 5 + kWindow);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(worked.load(), after);
  }
}

// While the calling thread waits on a slow item, it calls `waiting` (the progress line).
TEST(Concurrency, OrderedLoopCallsWaitingWhileAnItemIsSlow) {
  std::atomic<int> calls{0};
  const auto start = std::chrono::steady_clock::now();
  helixkit::ordered_parallel(
      4, 2, 4,
      [&](std::size_t k) {
        while (k == 0 && calls == 0 &&
               std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
      },
      [](std::size_t) { return true; }, [&] { ++calls; });
  EXPECT_GT(calls.load(), 0);
}

// A work item that throws: the loop ends and the calling thread gets the exception, on any
// number of threads, with nothing emitted after it.
TEST(Concurrency, OrderedLoopThrowsAWorkersExceptionOnTheCallingThread) {
  for (int threads : {1, 4}) {
    std::atomic<std::size_t> emitted_past{0};
    EXPECT_THROW(helixkit::ordered_parallel(
                     100, threads, 8,
                     [](std::size_t k) {
                       if (k == 37) throw std::runtime_error("item 37");
                     },
                     [&](std::size_t k) {
                       if (k >= 37) ++emitted_past;
                       return true;
                     }),
                 std::runtime_error)
        << threads;
    EXPECT_EQ(emitted_past.load(), 0u) << threads;
  }
}

TEST(Concurrency, ThreadCountZeroMeansEveryUsableCore) {
  EXPECT_EQ(helixkit::threads_to_use(0), helixkit::usable_cores());
  EXPECT_GE(helixkit::usable_cores(), 1);
  EXPECT_EQ(helixkit::threads_to_use(5), 5);
  EXPECT_EQ(helixkit::threads_to_use(-3), 1);
}

}  // namespace

// The ensemble and bound measures of the cross-talk matrix run through the same ordered loop:
// the same matrix on one thread and on four, under two conditions at once.
TEST(Concurrency, CrosstalkMeasuresDoNotDependOnThreads) {
  const std::vector<std::string> words = {"GGTCAGAACTGA", "GACAATCGACAG", "TTGCGGGTAGTT",
                                          "CTCAACGTCAGA", "ACGTACGTACGT"};
  const helixkit::parameter_set dna = helixkit::parameter_set::load("dna", 37.0);
  const helixkit::parameter_set warm = helixkit::parameter_set::load("dna", 50.0);
  for (const helixkit::crosstalk_measure measure :
       {helixkit::crosstalk_measure::ensemble, helixkit::crosstalk_measure::bound}) {
    const auto mode = helixkit::crosstalk_mode::word_complement;
    const std::vector<double> one = helixkit::crosstalk(dna, words, mode, 1, measure, 1e-6);
    const std::vector<double> warm_one = helixkit::crosstalk(warm, words, mode, 1, measure, 1e-6);
    std::vector<double> four, warm_four;
    std::thread other([&] { warm_four = helixkit::crosstalk(warm, words, mode, 4, measure, 1e-6); });
    four = helixkit::crosstalk(dna, words, mode, 4, measure, 1e-6);
    other.join();
    EXPECT_EQ(four, one);
    EXPECT_EQ(warm_four, warm_one);
    EXPECT_NE(one, warm_one);
  }
}

// A tube's complexes on threads, two tubes at once under two conditions: every complex and
// concentration as on one thread.
TEST(Concurrency, TubesDoNotDependOnThreads) {
  std::mt19937 rng(7);
  std::vector<helixkit::tube_strand> strands;
  for (int k = 0; k < 8; ++k)
    strands.push_back({"s" + std::to_string(k), random_strand(rng, 6 + k), 1e-6});
  const helixkit::parameter_set dna = helixkit::parameter_set::load("dna", 37.0);
  const helixkit::parameter_set warm = helixkit::parameter_set::load("dna", 50.0);
  const helixkit::tube_result one = helixkit::tube(dna, strands, 3, 1);
  const helixkit::tube_result warm_one = helixkit::tube(warm, strands, 3, 1);
  helixkit::tube_result warm_four;
  std::thread other([&] { warm_four = helixkit::tube(warm, strands, 3, 4); });
  const helixkit::tube_result four = helixkit::tube(dna, strands, 3, 4);
  other.join();
  ASSERT_EQ(one.complexes.size(), four.complexes.size());
  ASSERT_EQ(warm_one.complexes.size(), warm_four.complexes.size());
  for (std::size_t c = 0; c < one.complexes.size(); ++c) {
    EXPECT_EQ(four.complexes[c].log_partition, one.complexes[c].log_partition);
    EXPECT_EQ(four.complexes[c].concentration, one.complexes[c].concentration);
    EXPECT_EQ(warm_four.complexes[c].concentration, warm_one.complexes[c].concentration);
  }
  EXPECT_NE(one.complexes[8].log_partition, warm_one.complexes[8].log_partition);
}
