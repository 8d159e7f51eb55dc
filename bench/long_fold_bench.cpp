// Two-strand minimum-free-energy folds (duohelix_mfe end to end) of one pair of long
// random DNA strands, with the shipped DNA parameter set: 1000 + 1000 and 3000 + 3000
// bases (the longest strands the library takes). One fold per iteration; run a case
// alone (--benchmark_filter) under /usr/bin/time -v for its peak memory.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "bench_common.h"
#include "init.h"
#include "p_min_folding.h"

namespace {

using bench_common::load_dna;

std::string random_dna(std::mt19937& generator, int length) {
  std::uniform_int_distribution<int> letter(0, 3);
  std::string s;
  for (int k = 0; k < length; ++k) s += "ACGT"[letter(generator)];
  return s;
}

void BM_duohelix_mfe_long(benchmark::State& state) {
  load_dna();
  const int length = static_cast<int>(state.range(0));
  std::mt19937 generator(static_cast<unsigned>(length));
  std::string first = random_dna(generator, length);
  std::string second = random_dna(generator, length);
  std::vector<char> structure(2 * length + 2);
  for (auto _ : state) {
    double e = duohelix_mfe(&first[0], &second[0], structure.data());
    benchmark::DoNotOptimize(e);
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_duohelix_mfe_long)->Arg(1000)->Arg(3000)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
