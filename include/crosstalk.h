// The cross-talk matrix of a set of words: the minimum free energy of every word, or its
// Watson-Crick reverse complement wcc, with every other word or complement.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "energy_tables.h"

// Which strands are paired: word_complement folds w_i with wcc(w_j), so that the diagonal
// is each word with its own complement (the intended duplex) and the rest is cross-talk;
// word_word folds w_i with w_j; complement_complement folds wcc(w_i) with wcc(w_j).
enum class crosstalk_mode { word_complement, word_word, complement_complement };

// Row-major n x n matrix in kcal/mol: M[i*n+j] = duohelix_mfe(a_i, b_j) where for
// word_complement a=w_i, b=wcc(w_j) (reverse complement: diagonal = each word with its own
// complement); word_word a=w_i, b=w_j; complement_complement a=wcc(w_i), b=wcc(w_j).
// The words must already be valid (checked by the caller) and init_data done.
// threads: 1 = calling thread only, 0 = every core the process may use, N = N threads.
// Result independent of threads.
std::vector<double> crosstalk_matrix(const std::vector<std::string>& words, crosstalk_mode mode,
                                     int threads);
// The same with the tables of t instead of the process-default ones.
std::vector<double> crosstalk_matrix(const model_tables& t, const std::vector<std::string>& words,
                                     crosstalk_mode mode, int threads);

// The matrix of any measure of a pair: M[i*n+j] = entry(a_i, b_j) with a and b as above,
// given as the worker's own writable copies. entry is called from several threads at once.
using crosstalk_entry = std::function<double(std::string& a, std::string& b)>;
std::vector<double> crosstalk_matrix(const std::vector<std::string>& words, crosstalk_mode mode,
                                     int threads, const crosstalk_entry& entry);
