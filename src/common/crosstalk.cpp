// The cross-talk matrix, folded entry by entry on as many threads as asked.
//
// Every entry is one duohelix_mfe call with strands and a structure buffer of the worker
// that computes it, written into its own slot of the result: the matrix is the same
// whatever the number of threads and whichever thread computes which entry.
#include "crosstalk.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <system_error>
#include <thread>

#include "common.h"
#include "p_min_folding.h"

namespace {

// The cores this process may run on.
int usable_cores() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
  const unsigned cores = std::thread::hardware_concurrency();
  return cores > 0 ? static_cast<int>(cores) : 1;
}

std::string reverse_complement(const std::string& word) {
  std::string result(word.size(), '\0');
  reverse_complement_of_seq(word.c_str(), result.data());
  return result;
}

}  // namespace

std::vector<double> crosstalk_matrix(const std::vector<std::string>& words, crosstalk_mode mode,
                                     int threads) {
  return crosstalk_matrix(process_tables(), words, mode, threads);
}

std::vector<double> crosstalk_matrix(const model_tables& tables, const std::vector<std::string>& words,
                                     crosstalk_mode mode, int threads) {
  const std::size_t n = words.size();
  std::vector<double> matrix(n * n, 0.0);
  if (n == 0) return matrix;

  std::vector<std::string> complements(n);
  for (std::size_t i = 0; i < n; ++i) complements[i] = reverse_complement(words[i]);
  const std::vector<std::string>& first =
      mode == crosstalk_mode::complement_complement ? complements : words;
  const std::vector<std::string>& second = mode == crosstalk_mode::word_word ? words : complements;

  // Rows are handed out one at a time from a shared counter.
  std::atomic<std::size_t> next_row{0};
  auto worker = [&] {
    std::string a, b;
    std::vector<char> structure;
    for (;;) {
      const std::size_t i = next_row.fetch_add(1);
      if (i >= n) return;
      for (std::size_t j = 0; j < n; ++j) {
        // The folding takes writable strands: copies of this worker's own.
        a = first[i];
        b = second[j];
        structure.assign(a.size() + b.size() + 2, '\0');
        matrix[i * n + j] = duohelix_mfe(tables, a.data(), b.data(), structure.data());
      }
    }
  };

  const std::size_t wanted = threads == 0 ? static_cast<std::size_t>(usable_cores())
                                          : static_cast<std::size_t>(std::max(1, threads));
  const std::size_t extra = std::min(wanted, n) - 1;  // threads besides the calling one
  std::vector<std::thread> pool;
  for (std::size_t t = 0; t < extra; ++t) {
    try {
      pool.emplace_back(worker);
    } catch (const std::system_error&) {
      break;  // as many threads as the system gives; the calling thread works too
    }
  }
  worker();
  for (std::thread& t : pool) t.join();
  return matrix;
}
