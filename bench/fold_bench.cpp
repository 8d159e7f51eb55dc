// Two-strand minimum-free-energy folds (duohelix_mfe end to end) of random DNA
// pairs, with the shipped DNA parameter set.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bench_common.h"
#include "init.h"
#include "p_min_folding.h"

namespace {

using bench_common::load_dna;
using bench_common::random_dna;

// Folds a fixed pool of random pairs of the given lengths in turn.
void BM_duohelix_mfe(benchmark::State& state) {
  load_dna();
  const int len1 = static_cast<int>(state.range(0));
  const int len2 = static_cast<int>(state.range(1));
  std::srand(1);
  std::vector<std::string> first, second;
  for (int k = 0; k < 256; ++k) {
    first.push_back(random_dna(len1));
    second.push_back(random_dna(len2));
  }
  std::vector<char> structure(len1 + len2 + 2);
  std::size_t k = 0;
  for (auto _ : state) {
    double e = duohelix_mfe(&first[k][0], &second[k][0], structure.data());
    benchmark::DoNotOptimize(e);
    k = (k + 1) % first.size();
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_duohelix_mfe)->Args({12, 12})->Args({20, 20})->Args({12, 24})->Args({50, 50});

}  // namespace

BENCHMARK_MAIN();
