// helixfold tube as a user runs it: the 96 words of examples/words96.txt (12 bases) with
// their 96 complements at 0.1 uM each and complexes of at most 2 strands (18,720 complexes:
// 192 monomers, 18,336 heterodimers, 192 homodimers); and 24 random strands of 12 bases (12
// words and their complements) with complexes of at most 3. On every core (--threads 0) and
// on one. Each run is a process of its own; the time is its wall time, the peak memory its
// maximum resident set size.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench_common.h"
#include "helixkit/helixkit.h"

namespace {

// A tube file of the words and their complements, written once per process.
std::string tube_file(const std::string& name, const std::vector<std::string>& words) {
  const std::string file =
      "/tmp/helixkit_tube_bench_" + name + "_" + std::to_string(getpid()) + ".txt";
  std::ofstream out(file);
  for (std::size_t k = 0; k < words.size(); ++k) out << "w" << k << '\t' << words[k] << "\t1e-7\n";
  for (std::size_t k = 0; k < words.size(); ++k)
    out << "c" << k << '\t' << helixkit::reverse_complement(words[k]) << "\t1e-7\n";
  return file;
}

const std::string& words96() {
  static const std::string path = [] {
    std::ifstream in(std::string(HELIXKIT_SOURCE_DIR) + "/examples/words96.txt");
    std::string header, word;
    std::getline(in, header);  // "96 12"
    std::vector<std::string> words;
    while (in >> word) words.push_back(word);
    return tube_file("words96", words);
  }();
  return path;
}

const std::string& random24() {
  static const std::string path = [] {
    std::mt19937 random(24);
    std::vector<std::string> words;
    for (int k = 0; k < 12; ++k) {
      std::string s(12, 'A');
      for (char& c : s) c = "ACGT"[random() % 4];
      words.push_back(s);
    }
    return tube_file("random24", words);
  }();
  return path;
}

// state.range(0): the --threads value, 1 or 0 (every core).
void run_tube(benchmark::State& state, const std::string& file, const char* max_size) {
  const std::string threads = std::to_string(state.range(0));
  double peak = 0;
  for (auto _ : state) {
    double seconds = 0;
    if (!bench_common::run_program(HELIXFOLD_PATH,
                                   {"tube", "--max-size", max_size, "--threads", threads, file},
                                   seconds, peak)) {
      state.SkipWithError("helixfold tube failed");
      return;
    }
    state.SetIterationTime(seconds);
  }
  state.counters["peak_MB"] = peak;
  state.counters["cores"] = state.range(0) == 0 ? std::thread::hardware_concurrency() : 1;
}

void BM_Tube96WordsL2(benchmark::State& state) { run_tube(state, words96(), "2"); }
void BM_Tube24StrandsL3(benchmark::State& state) { run_tube(state, random24(), "3"); }
BENCHMARK(BM_Tube96WordsL2)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_Tube24StrandsL3)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::remove(words96().c_str());
  std::remove(random24().c_str());
  return 0;
}
