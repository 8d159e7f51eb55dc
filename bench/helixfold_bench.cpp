// helixfold mfe as a user runs it: 20,000 random DNA pairs of 12 + 24 bases from one file,
// on one thread and on every core (--threads 0), the output discarded. Each run is a process
// of its own; the time is its wall time, the peak memory its maximum resident set size.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench_common.h"

namespace {

constexpr int kPairs = 20000;

// The input file, written once per process.
const std::string& pairs_file() {
  static const std::string path = [] {
    const std::string file = "/tmp/helixkit_helixfold_bench_" + std::to_string(getpid()) + ".txt";
    std::mt19937 random(2026);
    std::ofstream out(file);
    auto strand = [&](int length) {
      std::string s(length, 'A');
      for (char& c : s) c = "ACGT"[random() % 4];
      return s;
    };
    for (int k = 0; k < kPairs; ++k) out << strand(12) << '&' << strand(24) << '\n';
    return file;
  }();
  return path;
}

bool run_helixfold(const std::vector<std::string>& args, double& seconds, double& peak_mb) {
  return bench_common::run_program(HELIXFOLD_PATH, args, seconds, peak_mb);
}

// state.range(0): the --threads value, 1 or 0 (every core).
void BM_MfeOfPairs(benchmark::State& state) {
  const std::string threads = std::to_string(state.range(0));
  double peak = 0;
  for (auto _ : state) {
    double seconds = 0;
    if (!run_helixfold({"mfe", "--threads", threads, pairs_file()}, seconds, peak)) {
      state.SkipWithError("helixfold failed");
      return;
    }
    state.SetIterationTime(seconds);
  }
  state.SetItemsProcessed(state.iterations() * kPairs);
  state.counters["peak_MB"] = peak;
  state.counters["cores"] = state.range(0) == 0 ? std::thread::hardware_concurrency() : 1;
}
BENCHMARK(BM_MfeOfPairs)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::remove(pairs_file().c_str());
  return 0;
}
