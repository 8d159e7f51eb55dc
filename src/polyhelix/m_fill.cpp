// The fill of several strands joined end to end.
#include "m_fill.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "common.h"
#include "m_junction_list.h"

namespace {

template <class T, class... Args>
std::unique_ptr<T> allocate_object(Args&&... args) {
  std::unique_ptr<T> object(new (std::nothrow) T(std::forward<Args>(args)...));
  if (!object) giveup("Cannot allocate memory", "m_fill");
  return object;
}

void check_length(std::size_t length) {
  if (length > static_cast<std::size_t>(m_fill::kMaxLength)) {
    std::printf("Joined sequence too long; maximum allowed: %d\n", m_fill::kMaxLength);
    std::exit(1);
  }
}

}  // namespace

m_fill::m_fill(const std::vector<std::string>& strands, const model_tables& set) : tables(set) {
  if (strands.empty()) {
    std::printf("Empty sequence\n");
    std::exit(1);
  }
  std::size_t total = 0;
  for (const std::string& strand : strands) {
    check_sequence(strand.c_str());
    total += strand.size();
  }
  check_length(total);
  for (const std::string& strand : strands) {
    if (!sequence.empty()) b.push_back(static_cast<int>(sequence.size()) - 1);
    sequence += strand;
  }
  allocate_space();
}

m_fill::m_fill(const std::string& joined, const std::vector<int>& junctions, const model_tables& set)
    : tables(set), sequence(joined), b(junctions) {
  check_length(sequence.size());
  check_junction_list(static_cast<int>(b.size()), b.data(), length());
  // Every strand between the ends is checked like a folded strand.
  int first = 0;
  for (std::size_t k = 0; k <= b.size(); ++k) {
    const int last = k < b.size() ? b[k] : length() - 1;
    check_sequence(sequence.substr(first, last - first + 1).c_str());
    first = last + 1;
  }
  allocate_space();
}

void m_fill::allocate_space() {
  const int n = length();
  codes.resize(n);
  for (int k = 0; k < n; ++k) codes[k] = nuc_to_int(sequence[k]);
  const int num_b = static_cast<int>(b.size());
  int* ends = b.data();
  H = allocate_object<m_hairpin_loop>(&sequence[0], codes.data(), num_b, ends, n, tables);
  S = allocate_object<m_stacked_pair>(codes.data(), num_b, ends, n, tables);
  VBI = allocate_object<m_internal_loop>(codes.data(), num_b, ends, n, tables);
  VM = allocate_object<m_multi_loop>(codes.data(), num_b, ends, n, tables);
  V = allocate_object<m_energy_matrix>(codes.data(), num_b, ends, n, tables);
  S->set_energy_matrix(V.get());
  VBI->set_energy_matrix(V.get());
  VM->set_energy_matrix(V.get());
  V->set_loops(H.get(), S.get(), VBI.get(), VM.get());
}

void m_fill::fill() {
  const int n = length();
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < j; ++i) V->compute_energy(i, j);
    VM->compute_energy_WM(j);
    if (!b.empty()) VM->compute_energy_WM_link(j);
  }
}
