// A given structure as a restriction of the multi-strand fill.
#include "m_given_structure.h"

#include "loop_terms.h"

m_given_structure::m_given_structure(std::vector<int> partner) : partner_(std::move(partner)) {
  const int n = static_cast<int>(partner_.size());
  next_paired_.assign(n + 1, n);
  for (int x = n - 1; x >= 0; --x) next_paired_[x] = partner_[x] >= 0 ? x : next_paired_[x + 1];
  branches_.assign(n, 0);
  for (int i = 0; i < n; ++i) {
    const int j = partner_[i];
    if (j <= i) continue;
    int count = 0;
    for (int x = i + 1; x < j && count < 2; ++x) {
      if (partner_[x] > x) {
        ++count;
        x = partner_[x];
      }
    }
    branches_[i] = count;
  }
}

bool m_given_structure::closed(int i, int j) const {
  for (int x = next_paired_[i]; x <= j; x = next_paired_[x + 1]) {
    if (partner_[x] < i || partner_[x] > j) return false;
  }
  return true;
}

bool m_given_structure::allows(char region, int i, int j, int candidate, int k, int L) const {
  using namespace loop_terms;
  if (fixed_) {
    const auto found = chosen_.find({region, i, j});
    return found != chosen_.end() && found->second == std::make_tuple(candidate, k, L);
  }
  switch (region) {
    case 'O':
      // The part before (after) the strand end is unpaired.
      if (candidate == strand2_only || candidate == strand2_only_3) return unpaired(i + 1, L);
      if (candidate == strand1_only || candidate == strand1_only_5) return unpaired(L + 1, j - 1);
      return true;
    case 'M':
      return true;
    case 'W':
      // The helix runs from k or k + 1 to j or j - 1: both k and j unpaired around it.
      return candidate != helix_53 || !is_pair(k, j);
    default:
      // A stretch: both end bases unpaired around a helix.
      return candidate != helix_53 || !is_pair(i, j);
  }
}

void m_given_structure::record(char region, int i, int j, int candidate, int k, int L) {
  chosen_[{region, i, j}] = {candidate, k, L};
}
