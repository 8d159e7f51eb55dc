// Suboptimal structures of random 20 + 20 DNA pairs with the shipped DNA set: the
// ordered entry point for 100 structures (a minimum-free-energy fold, a search of 200
// structures in a window of 500 kcal/mol, each result re-evaluated, the sort), the
// engine alone (fill and search) with a window of 3 kcal/mol and its default limit, and
// the lists of helixfold subopt -e 3 through the API (two searches on one fill, the
// minimum-free-energy fold, the re-evaluation and the sort) for 500 pairs, with the time
// per structure listed.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <helixkit/helixkit.h>

#include "constants.h"
#include "bench_common.h"
#include "init.h"
#include "p_specific_functions.h"
#include "p_sub_folding.h"

namespace {

using bench_common::load_dna;
using bench_common::random_dna;

struct pool {
  std::vector<std::string> first, second;
  explicit pool(int length) {
    std::srand(1);
    for (int k = 0; k < 64; ++k) {
      first.push_back(random_dna(length));
      second.push_back(random_dna(length));
    }
  }
};

void BM_ordered_suboptimals(benchmark::State& state) {
  load_dna();
  pool strands(static_cast<int>(state.range(0)));
  const int number = static_cast<int>(state.range(1));
  std::unique_ptr<char[][MAXSLEN]> structures(new char[2 * number + 1][MAXSLEN]);
  std::vector<double> energies(2 * number + 1);
  std::size_t k = 0;
  for (auto _ : state) {
    long thrown = duohelix_ordered_suboptimals(&strands.first[k][0], &strands.second[k][0], number,
                                               structures.get(), energies.data());
    benchmark::DoNotOptimize(thrown);
    k = (k + 1) % strands.first.size();
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_sub_folding(benchmark::State& state) {
  load_dna();
  pool strands(static_cast<int>(state.range(0)));
  const int window = static_cast<int>(state.range(1));
  std::size_t k = 0;
  long structures = 0;
  for (auto _ : state) {
    p_sub_folding fold(&strands.first[k][0], &strands.second[k][0], window);
    double enthalpy = 0;
    benchmark::DoNotOptimize(fold.duohelix(enthalpy));
    structures += fold.num_complete_structures;
    k = (k + 1) % strands.first.size();
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["structures"] =
      benchmark::Counter(static_cast<double>(structures), benchmark::Counter::kAvgIterations);
}

void BM_subopt_within(benchmark::State& state) {
  const helixkit::parameter_set set = helixkit::parameter_set::load("dna", 37.0);
  const int pairs = static_cast<int>(state.range(0));
  std::srand(1);
  std::vector<std::string> first, second;
  for (int k = 0; k < pairs; ++k) {
    first.push_back(random_dna(20));
    second.push_back(random_dna(20));
  }
  long structures = 0;
  for (auto _ : state) {
    for (int k = 0; k < pairs; ++k) {
      const helixkit::suboptimal_range list = helixkit::subopt_range(
          set, first[k], second[k], 3.0, helixkit::kDefaultSuboptimalLimit);
      structures += static_cast<long>(list.structures.size());
    }
  }
  state.counters["structures"] =
      benchmark::Counter(static_cast<double>(structures), benchmark::Counter::kAvgIterations);
  // Seconds per structure listed.
  state.counters["per_structure"] = benchmark::Counter(
      static_cast<double>(structures), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_ordered_suboptimals)->Args({20, 100})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_sub_folding)->Args({20, 300})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_subopt_within)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
