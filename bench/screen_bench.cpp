// Whole wordenergy screens, the program run as it is shipped, output discarded: the 96-word
// junction screen (120,320 folds of 12 + 24 bases) and the -direct table of 1,000 words
// (499,500 folds of 12 + 12) on 1, 2, 4, 8 threads and every core (argument 0), and the same
// junction screen as 4 parts through workflows/Snakefile (snakemake, 4 local cores). Wall time;
// one iteration each.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

const std::string kWordenergy = HELIXKIT_BIN_DIR "/wordenergy";
const std::string kWords96 = HELIXKIT_SOURCE_DIR "/examples/words96.txt";

// Runs the program (looked up on the PATH when it has no slash), standard output to
// /dev/null; its exit status, -1 when it did not exit.
int run(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// A scratch directory of this process.
const std::string& scratch() {
  static const std::string dir = [] {
    std::string pattern = "/tmp/screen_bench_XXXXXX";
    return std::string(mkdtemp(pattern.data()) ? pattern.c_str() : "/tmp");
  }();
  return dir;
}

// 1,000 random words of 12 letters, the same every run.
const std::string& words1000() {
  static const std::string path = [] {
    std::string file = scratch() + "/words1000.txt";
    std::ofstream out(file);
    out << "1000 12\n";
    std::mt19937 rng(1000);
    for (int w = 0; w < 1000; ++w) {
      std::string word(12, 'A');
      for (char& c : word) c = "ACGT"[rng() % 4];
      out << word << "\n";
    }
    return file;
  }();
  return path;
}

void report(benchmark::State& state, double folds) {
  state.counters["folds"] = folds;
  state.counters["folds_per_s"] = benchmark::Counter(folds, benchmark::Counter::kIsRate);
}

std::string threads_of(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  state.SetLabel(threads == 0 ? "all " + std::to_string(std::thread::hardware_concurrency())
                              : std::to_string(threads));
  return std::to_string(threads);
}

void BM_JunctionScreen96(benchmark::State& state) {
  const std::string threads = threads_of(state);
  for (auto _ : state) {
    if (run({kWordenergy, "-joints", "-file", kWords96, "-words", "96", "-len", "12", "-threads",
             threads}) != 0)
      state.SkipWithError("wordenergy failed");
  }
  report(state, 120320.0);
}

void BM_DirectTable1000(benchmark::State& state) {
  const std::string threads = threads_of(state);
  const std::string& words = words1000();
  for (auto _ : state) {
    if (run({kWordenergy, "-direct", "-file", words, "-words", "1000", "-len", "12", "-threads",
             threads}) != 0)
      state.SkipWithError("wordenergy failed");
  }
  report(state, 499500.0);
}

void BM_JunctionScreen96Snakefile4Parts(benchmark::State& state) {
  for (auto _ : state) {
    if (run({"snakemake", "-s", HELIXKIT_SOURCE_DIR "/workflows/Snakefile", "--directory",
             scratch(), "--cores", "4", "--forceall", "--config", "wordenergy=" + kWordenergy,
             "shards=4", "out=screen96.txt",
             "args=-joints -file " + kWords96 + " -words 96 -len 12"}) != 0)
      state.SkipWithError("the workflow failed (is snakemake installed?)");
  }
  report(state, 120320.0);
}

BENCHMARK(BM_JunctionScreen96)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Arg(0)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK(BM_DirectTable1000)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Arg(0)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK(BM_JunctionScreen96Snakefile4Parts)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
