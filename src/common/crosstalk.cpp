// The cross-talk matrix, folded entry by entry on as many threads as asked.
//
// Every entry is one duohelix_mfe call with strands and a structure buffer of the worker
// that computes it, written into its own slot of the result: the matrix is the same
// whatever the number of threads and whichever thread computes which entry.
#include "crosstalk.h"

#include <cstddef>

#include "common.h"
#include "ordered_parallel.h"
#include "p_min_folding.h"

namespace {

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
  return crosstalk_matrix(words, mode, threads, [&tables](std::string& a, std::string& b) {
    std::vector<char> structure(a.size() + b.size() + 2, '\0');
    return duohelix_mfe(tables, a.data(), b.data(), structure.data());
  });
}

std::vector<double> crosstalk_matrix(const std::vector<std::string>& words, crosstalk_mode mode,
                                     int threads, const crosstalk_entry& entry) {
  const std::size_t n = words.size();
  std::vector<double> matrix(n * n, 0.0);
  if (n == 0) return matrix;

  std::vector<std::string> complements(n);
  for (std::size_t i = 0; i < n; ++i) complements[i] = reverse_complement(words[i]);
  const std::vector<std::string>& first =
      mode == crosstalk_mode::complement_complement ? complements : words;
  const std::vector<std::string>& second = mode == crosstalk_mode::word_word ? words : complements;

  // One item per row, written into its own row of the matrix.
  auto row = [&](std::size_t i) {
    std::string a, b;
    for (std::size_t j = 0; j < n; ++j) {
      // The computations take writable strands: copies of this worker's own.
      a = first[i];
      b = second[j];
      matrix[i * n + j] = entry(a, b);
    }
  };
  helixkit::ordered_parallel(n, threads, n, row, nullptr);
  return matrix;
}
