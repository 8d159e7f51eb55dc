// wordmosaic as a user runs it, on examples/groups10x4.txt (10 groups of 4 words of 6
// letters): the search for the 20 best combinations, and beside it brute force by the
// same model, wordmosaic on the one-word pool of each combination of a fixed sample,
// extrapolated to all 4^10 combinations; and the search for 20 to 1,000 combinations on one
// thread and on every usable core (-j). Each run is a process of its own; peak memory is
// its maximum resident set size.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench_common.h"

namespace {

const char* kGroups = HELIXKIT_SOURCE_DIR "/examples/groups10x4.txt";

// Runs wordmosaic with the arguments, its output discarded; returns the wall seconds and
// the peak memory in MB, or false when it did not exit with 0.
bool run_wordmosaic(const std::vector<std::string>& args, double& seconds, double& peak_mb) {
  return bench_common::run_program(WORDMOSAIC_PATH, args, seconds, peak_mb);
}

std::vector<std::vector<std::string>> read_groups() {
  std::ifstream in(kGroups);
  std::vector<std::vector<std::string>> groups;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '*')
      groups.emplace_back();
    else if (!groups.empty())
      groups.back().push_back(line);
  }
  return groups;
}

void BM_SearchTwentyBest(benchmark::State& state) {
  double peak = 0;
  for (auto _ : state) {
    double seconds = 0;
    if (!run_wordmosaic({"-f", kGroups, "-c", "20"}, seconds, peak)) {
      state.SkipWithError("wordmosaic failed");
      return;
    }
    state.SetIterationTime(seconds);
  }
  state.counters["peak_MB"] = peak;
}
BENCHMARK(BM_SearchTwentyBest)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

// The k-best search for range(0) combinations on range(1) threads (0: every usable core).
void BM_SearchBest(benchmark::State& state) {
  const std::string count = std::to_string(state.range(0));
  const std::string threads = std::to_string(state.range(1));
  double peak = 0;
  for (auto _ : state) {
    double seconds = 0;
    if (!run_wordmosaic({"-f", kGroups, "-c", count, "-j", threads}, seconds, peak)) {
      state.SkipWithError("wordmosaic failed");
      return;
    }
    state.SetIterationTime(seconds);
  }
  state.counters["peak_MB"] = peak;
}
BENCHMARK(BM_SearchBest)
    ->ArgsProduct({{20, 100, 300, 1000}, {1, 0}})
    ->ArgNames({"c", "j"})
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

// The same model by brute force: one run per combination of a fixed random sample.
void BM_BruteForceSample(benchmark::State& state) {
  const auto groups = read_groups();
  if (groups.size() != 10) {
    state.SkipWithError("examples/groups10x4.txt does not hold 10 groups");
    return;
  }
  const int sample = static_cast<int>(state.range(0));
  const std::string file = "/tmp/helixkit_mosaic_bench_" + std::to_string(getpid()) + ".txt";
  std::mt19937 random(4242);
  double total = 0, peak = 0;
  for (auto _ : state) {
    total = 0;
    for (int n = 0; n < sample; n++) {
      {
        std::ofstream out(file);
        for (const auto& group : groups) out << "*\n" << group[random() % group.size()] << "\n";
      }
      double seconds = 0, mb = 0;
      if (!run_wordmosaic({"-f", file}, seconds, mb)) {
        state.SkipWithError("wordmosaic failed");
        std::remove(file.c_str());
        return;
      }
      total += seconds;
      peak = std::max(peak, mb);
    }
    state.SetIterationTime(total);
  }
  std::remove(file.c_str());
  const double per_combination = total / sample;
  state.counters["per_combination_s"] = per_combination;
  state.counters["all_4^10_s"] = per_combination * std::pow(4.0, 10);
  state.counters["peak_MB"] = peak;
}
BENCHMARK(BM_BruteForceSample)->Arg(200)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

// The fixed cost of one run: start-up and the parameter files, on a pool of one letter.
void BM_StartUp(benchmark::State& state) {
  const std::string file = "/tmp/helixkit_mosaic_bench_one_" + std::to_string(getpid()) + ".txt";
  { std::ofstream(file) << "*\nA\n"; }
  double total = 0, peak = 0;
  const int runs = 200;
  for (auto _ : state) {
    total = 0;
    for (int n = 0; n < runs; n++) {
      double seconds = 0;
      if (!run_wordmosaic({"-f", file}, seconds, peak)) {
        state.SkipWithError("wordmosaic failed");
        break;
      }
      total += seconds;
    }
    state.SetIterationTime(total / runs);
  }
  std::remove(file.c_str());
  state.counters["peak_MB"] = peak;
}
BENCHMARK(BM_StartUp)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
