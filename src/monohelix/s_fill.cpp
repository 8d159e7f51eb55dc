// The fill of a single strand.
#include "s_fill.h"

#include <new>

#include "common.h"

namespace {

// Fills the energy tables of one strand. The constructor checks the strand, encodes it, creates
// the four loop objects and the pair matrix, and points them at each other; fill then works column
// by column. The objects hold raw pointers into the strand and its codes, so neither may be
// resized afterwards.
template <class T, class... Args>
std::unique_ptr<T> allocate_object(Args&&... args) {
  std::unique_ptr<T> object(new (std::nothrow) T(std::forward<Args>(args)...));
  if (!object) giveup("Cannot allocate memory", "s_fill");
  return object;
}

}  // namespace

s_fill::s_fill(const std::string& strand, const model_tables& set) : tables(set), sequence(strand) {
  check_sequence(sequence.c_str());
  const int n = length();
  codes.resize(n);
  for (int k = 0; k < n; ++k) codes[k] = nuc_to_int(sequence[k]);
  H = allocate_object<s_hairpin_loop>(&sequence[0], codes.data(), n, tables);
  S = allocate_object<s_stacked_pair>(codes.data(), n, tables);
  VBI = allocate_object<s_internal_loop>(codes.data(), n, tables);
  VM = allocate_object<s_multi_loop>(codes.data(), n, tables);
  V = allocate_object<s_energy_matrix>(codes.data(), n, tables);
  S->set_energy_matrix(V.get());
  VBI->set_energy_matrix(V.get());
  VM->set_energy_matrix(V.get());
  V->set_loops(H.get(), S.get(), VBI.get(), VM.get());
}

void s_fill::fill() {
  const int n = length();
  for (int j = 0; j < n; ++j) {
    // Pairs ending at j come first because the stretches ending at j can end in one of them.
    for (int i = 0; i < j; ++i) V->compute_energy(i, j);
    VM->compute_energy_WM(j);
  }
}
