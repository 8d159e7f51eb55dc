// Throughput of the nearest-neighbour melting temperature of complementary duplexes.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "p_specific_functions.h"

namespace {

// A fixed pool of random DNA strands of one length.
std::vector<std::string> strands(int length) {
  std::srand(2004);
  std::vector<std::string> pool(1024);
  for (auto& s : pool) {
    for (int i = 0; i < length; i++) s.push_back("ACGT"[std::rand() % 4]);
  }
  return pool;
}

void BM_MeltingTemperature(benchmark::State& state) {
  const auto pool = strands(static_cast<int>(state.range(0)));
  std::size_t next = 0;
  for (auto _ : state) {
    const double tm =
        calc_Tm_complementary_with_entropy_santalucia_2004(pool[next].c_str(), 1e-7, 1e-7, 1.0);
    benchmark::DoNotOptimize(tm);
    next = (next + 1) % pool.size();
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_MeltingTemperature)->Arg(12)->Arg(20);

}  // namespace

BENCHMARK_MAIN();
