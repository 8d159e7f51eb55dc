// The ensemble with the shipped DNA set: the ensemble energy of random 12 + 24 pairs
// (one partition function each), and the pair probabilities (fill and outside pass)
// of random 1000 + 1000 strands, with the process's peak resident memory. The pair
// probabilities of 3000 + 3000 strands take many minutes: they run only when
// HELIXKIT_BENCH_LONG is set in the environment.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bench_common.h"
#include "init.h"
#include "p_partition.h"

namespace {

using bench_common::load_dna;
using bench_common::random_dna;

double peak_megabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;  // kilobytes on Linux
}

void BM_ensemble_energy(benchmark::State& state) {
  load_dna();
  std::srand(1);
  std::vector<std::string> first, second;
  for (int k = 0; k < 64; ++k) {
    first.push_back(random_dna(static_cast<int>(state.range(0))));
    second.push_back(random_dna(static_cast<int>(state.range(1))));
  }
  std::size_t k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(duohelix_ensemble_energy(&first[k][0], &second[k][0]));
    k = (k + 1) % first.size();
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_pair_probabilities(benchmark::State& state) {
  load_dna();
  std::srand(2);
  std::string a = random_dna(static_cast<int>(state.range(0)));
  std::string b = random_dna(static_cast<int>(state.range(0)));
  std::size_t pairs = 0;
  for (auto _ : state) {
    p_partition ensemble(&a[0], &b[0]);
    pairs = ensemble.pair_probabilities(1e-3).size();
    benchmark::DoNotOptimize(pairs);
  }
  state.counters["pairs_above_1e-3"] = static_cast<double>(pairs);
  state.counters["peak_MB"] = peak_megabytes();
}

BENCHMARK(BM_ensemble_energy)->Args({12, 24})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_pair_probabilities)->Arg(1000)->Iterations(1)->Unit(benchmark::kSecond);

// Registered at start-up when asked for.
const bool long_runs = [] {
  if (std::getenv("HELIXKIT_BENCH_LONG") != nullptr)
    benchmark::RegisterBenchmark("BM_pair_probabilities_long", BM_pair_probabilities)
        ->Arg(3000)
        ->Iterations(1)
        ->Unit(benchmark::kSecond);
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
