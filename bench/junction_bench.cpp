// The junction screen of wordenergy on the 96-word example, through the library: every
// junction of a word of set m and a word of set m + 1 (6 sets of 16) folded against the
// reverse complement of each of the other 94 words, 120,320 folds in all.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>
#include <vector>

#include "bench_common.h"
#include "p_min_folding.h"

namespace {

// Reverses the strand, then swaps each base, so AACG gives CGTT; the last branch turns T, and any
// other character, into A.
std::string reverse_complement(const std::string& w) {
  std::string r(w.rbegin(), w.rend());
  for (char& c : r) c = c == 'A' ? 'T' : c == 'C' ? 'G' : c == 'G' ? 'C' : 'A';
  return r;
}

// The length is read only to step past the header. A file that cannot be opened leaves count at 0
// and gives an empty list, which the caller's size check catches.
std::vector<std::string> read_words(const std::string& path) {
  std::ifstream in(path);
  int count = 0, length = 0;
  in >> count >> length;
  std::vector<std::string> words(count);
  for (std::string& w : words) in >> w;
  return words;
}

void BM_JunctionScreen96(benchmark::State& state) {
  bench_common::load_dna();
  const int num_sets = 6, words_per_set = 16;
  std::vector<std::string> words = read_words(HELIXKIT_SOURCE_DIR "/examples/words96.txt");
  // Guards words[0] and the indices below, which run up to 5 * 16 + 15 = 95.
  if (words.size() != 96) {
    state.SkipWithError("examples/words96.txt does not hold 96 words");
    return;
  }
  std::vector<std::string> targets;
  for (const std::string& w : words) targets.push_back(reverse_complement(w));
  const int target_count = static_cast<int>(targets.size());

  long folds = 0;
  long bad = 0;
  // Room for one target and a two-word junction plus 2: 38 characters for words of 12, reused by
  // every fold.
  std::vector<char> structure(3 * words[0].size() + 2);
  for (auto _ : state) {
    for (int m = 0; m + 1 < num_sets; ++m) {
      for (int i = 0; i < words_per_set; ++i) {
        for (int j = 0; j < words_per_set; ++j) {
          // Set m holds the words from 16m to 16m + 15: m = 1, i = 2, j = 3 gives a = 18, b = 35.
          int a = m * words_per_set + i;
          int b = (m + 1) * words_per_set + j;
          std::string junction = words[a] + words[b];
          for (int k = 0; k < target_count; ++k) {
            // These two targets are the exact complements of the junction's own halves, so they
            // would pair by design.
            if (k == a || k == b) continue;
            double e = duohelix_mfe(targets[k].data(), junction.data(), structure.data());
            if (e < -10.0) ++bad;
            ++folds;
          }
        }
      }
    }
  }
  state.counters["folds"] = benchmark::Counter(static_cast<double>(folds) / state.iterations());
  // Takes the total over all iterations, since kIsRate divides by the elapsed time, here wall time
  // through UseRealTime.
  state.counters["folds_per_s"] =
      benchmark::Counter(static_cast<double>(folds), benchmark::Counter::kIsRate);
  state.counters["bad_junctions"] =
      benchmark::Counter(static_cast<double>(bad) / state.iterations());
}
BENCHMARK(BM_JunctionScreen96)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
