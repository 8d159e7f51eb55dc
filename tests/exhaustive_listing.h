// Every structure of short strands that the suboptimal model allows, listed by brute
// force and scored from the model's description: the reference of the suboptimal
// search and of the partition function.
#pragma once

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "common.h"
#include "constants.h"
#include "globals.h"
#include "loop_tables.h"
#include "p_energy_matrix.h"
#include "p_hairpin_loop.h"
#include "p_internal_loop.h"
#include "p_stacked_pair.h"

namespace {

struct listed {
  std::string structure;  // with the blank after strand 1 for two strands
  int energy;             // hundredths of kcal/mol
  bool operator<(const listed& o) const {
    return energy != o.energy ? energy < o.energy : structure < o.structure;
  }
  bool operator==(const listed& o) const { return energy == o.energy && structure == o.structure; }
};

inline std::ostream& operator<<(std::ostream& out, const listed& l) {
  return out << '"' << l.structure << "\" " << l.energy;
}

// Every structure of one strand (s2 empty) or of two joined strands that the loop
// model allows, with its energy under the suboptimal model: hairpins, stacks and
// internal loops from the loop classes (on a pair matrix that holds 0 for every
// inner pair, so that they give the loop alone); multi-loops, the loop that holds
// the junction and the exterior loop written out here. Every helix of a multi-loop
// or of the junction loop takes both dangles, paired neighbours or not, even across
// the junction; an exterior helix takes both, but none across the junction.
class exhaustive_listing {
 public:
  exhaustive_listing(const std::string& s1, const std::string& s2)
      : joined_(s1 + s2),
        n_(static_cast<int>(joined_.size())),
        link_(s2.empty() ? -1 : static_cast<int>(s1.size()) - 1),
        codes_(codes_of(joined_)),
        inner_(codes_.data(), link_, n_),
        hairpin_(&joined_[0], codes_.data(), link_, n_),
        stack_(codes_.data(), link_, n_),
        internal_(codes_.data(), link_, n_),
        pair_(n_, -1) {
    for (int j = 0; j < n_; ++j)
      for (int i = 0; i < j; ++i) inner_.store(i, j, 0, 'S');
    stack_.set_energy_matrix(&inner_);
    internal_.set_energy_matrix(&inner_);
    place(0);
  }

  std::vector<listed> all;

  int least() const {
    int m = INF;
    for (const listed& l : all) m = std::min(m, l.energy);
    return m;
  }
  // The structures within window of the least energy, sorted.
  std::vector<listed> within(int window) const {
    std::vector<listed> out;
    for (const listed& l : all)
      if (l.energy <= least() + window) out.push_back(l);
    std::sort(out.begin(), out.end());
    return out;
  }

 private:
  static constexpr int kImpossible = 800000;

  int c(int x) const { return codes_[x]; }
  int au(int x, int y) const {
    const bool gc = (c(x) == 1 && c(y) == 2) || (c(x) == 2 && c(y) == 1);
    return gc ? 0 : misc.terminal_AU_penalty;
  }
  // The branch (p, q) seen from its loop: AU and both dangles where bases exist.
  int branch(int p, int q) const {
    int e = au(p, q);
    if (p > 0) e += dangle_bot[c(q)][c(p)][c(p - 1)];
    if (q < n_ - 1) e += dangle_top[c(q)][c(p)][c(q + 1)];
    return e;
  }

  // Positions from x on: unpaired, opening a pair, or closing the innermost open one.
  void place(int x) {
    if (static_cast<int>(open_.size()) > n_ - x) return;
    if (x == n_) {
      record();
      return;
    }
    place(x + 1);
    open_.push_back(x);
    place(x + 1);
    open_.pop_back();
    if (open_.empty()) return;
    const int i = open_.back();
    if (!can_pair(c(i), c(x))) return;
    bool empty_inside = true;
    for (int k = i + 1; k < x && empty_inside; ++k) empty_inside = pair_[k] < 0;
    if (empty_inside && hairpin_.compute_energy(i, x) >= kImpossible) return;
    open_.pop_back();
    pair_[i] = x;
    pair_[x] = i;
    place(x + 1);
    pair_[i] = pair_[x] = -1;
    open_.push_back(i);
  }

  void record() {
    int total = 0;
    for (int k = 0; k < n_; ++k) {
      const int j = pair_[k];
      if (j <= k) continue;
      int e = au(k, j);
      if (k > 0 && k - 1 != link_) e += dangle_bot[c(j)][c(k)][c(k - 1)];
      if (j < n_ - 1 && j != link_) e += dangle_top[c(j)][c(k)][c(j + 1)];
      total += e;
      k = j;
    }
    for (int i = 0; i < n_; ++i) {
      if (pair_[i] <= i) continue;
      const int e = loop(i, pair_[i]);
      if (e >= kImpossible) return;
      total += e;
    }
    std::string s;
    for (int k = 0; k < n_; ++k) {
      s += pair_[k] < 0 ? '.' : pair_[k] > k ? '(' : ')';
      if (k == link_) s += ' ';
    }
    all.push_back({s, total});
  }

  // The loop closed by (i, j).
  int loop(int i, int j) {
    std::vector<int> b;  // 5' bases of the branches
    for (int p = i + 1; p < j; ++p)
      if (pair_[p] > p) {
        b.push_back(p);
        p = pair_[p];
      }
    if (b.empty()) return hairpin_.compute_energy(i, j);
    if (b.size() == 1) {
      const int p = b[0], q = pair_[p];
      if (p == i + 1 && q == j - 1) return stack_.compute_energy(i, j);
      if ((p - i - 1) + (j - q - 1) > MAXLOOP) return kImpossible;
      return internal_.get_energy_str(i, j, p, q);
    }
    // The junction lies in the loop when it falls in one of its unpaired stretches.
    bool junction = link_ >= i && link_ < b[0];
    int unpaired = b[0] - i - 1;
    int branches = 0;
    for (std::size_t k = 0; k < b.size(); ++k) {
      const int q = pair_[b[k]];
      const int next = k + 1 < b.size() ? b[k + 1] : j;
      junction = junction || (link_ >= q && link_ < next);
      unpaired += next - q - 1;
      branches += misc.multi_helix_penalty + branch(b[k], q);
    }
    const int closing = dangle_top[c(i)][c(j)][c(i + 1)] + dangle_bot[c(i)][c(j)][c(j - 1)] + au(i, j);
    if (junction) {
      // A first strand of one base has no junction loops of two or more branches.
      if (link_ == 0) return kImpossible;
      return misc.intermolecular_initiation + closing + branches -
             static_cast<int>(b.size()) * misc.multi_helix_penalty;
    }
    return misc.multi_offset + misc.multi_helix_penalty + closing + branches +
           unpaired * misc.multi_free_base_penalty;
  }

  std::string joined_;
  int n_;
  int link_;
  std::vector<int> codes_;
  p_energy_matrix inner_;
  p_hairpin_loop hairpin_;
  p_stacked_pair stack_;
  p_internal_loop internal_;
  std::vector<int> pair_;
  std::vector<int> open_;
};

}  // namespace
