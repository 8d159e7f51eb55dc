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
#include "energy_tables.h"
#include "loop_energies.h"
#include "loop_tables.h"
#include "m_junction_list.h"

namespace {

struct listed {
  std::string structure;  // with a blank after each strand but the last
  int energy;             // hundredths of kcal/mol
  // No strand end in the exterior loop: a structure of the ordered complex.
  bool connected = true;
  bool operator<(const listed& o) const {
    return energy != o.energy ? energy < o.energy : structure < o.structure;
  }
  bool operator==(const listed& o) const { return energy == o.energy && structure == o.structure; }
};

inline std::ostream& operator<<(std::ostream& out, const listed& l) {
  return out << '"' << l.structure << "\" " << l.energy;
}

// Every structure of one strand (s2 empty), of two or of more joined strands that the
// loop model allows, with its energy under the suboptimal model: hairpins, stacks and
// internal loops from loop_energies with the strand ends; multi-loops, the loop that
// holds a strand end and the exterior loop written out here. No loop but the exterior
// one holds two strand ends. Every helix of a multi-loop or of the junction loop takes
// both dangles, paired neighbours or not, even across a strand end; an exterior helix
// takes both, but none across a strand end.
class exhaustive_listing {
 public:
  exhaustive_listing(const std::string& s1, const std::string& s2)
      : exhaustive_listing(s2.empty() ? std::vector<std::string>{s1}
                                      : std::vector<std::string>{s1, s2}) {}
  explicit exhaustive_listing(const std::vector<std::string>& strands)
      : ends_(ends_of(strands)),
        joined_(joined_of(strands)),
        n_(static_cast<int>(joined_.size())),
        link_(ends_.size() == 1 ? ends_[0] : -1),
        codes_(codes_of(joined_)),
        tables_(process_tables().folding),
        pair_(n_, -1) {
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

  static std::vector<int> ends_of(const std::vector<std::string>& strands) {
    std::vector<int> ends;
    int length = 0;
    for (const std::string& s : strands) {
      if (length > 0) ends.push_back(length - 1);
      length += static_cast<int>(s.size());
    }
    return ends;
  }
  static std::string joined_of(const std::vector<std::string>& strands) {
    std::string joined;
    for (const std::string& s : strands) joined += s;
    return joined;
  }
  junction_set ends() const { return {ends_.data(), static_cast<int>(ends_.size())}; }
  bool is_end(int x) const { return ends().after(x); }
  // Strand ends after a position of first..end-1.
  int ends_between(int first, int end) const { return first < end ? ends().count(first, end) : 0; }

  int hairpin(int i, int j) const {
    return loop_energies::hairpin_of<false>(tables_, i, j, codes_.data(), joined_.c_str(), ends());
  }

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
    if (empty_inside && hairpin(i, x) >= kImpossible) return;
    open_.pop_back();
    pair_[i] = x;
    pair_[x] = i;
    place(x + 1);
    pair_[i] = pair_[x] = -1;
    open_.push_back(i);
  }

  void record() {
    int total = 0;
    bool connected = true;
    for (int k = 0; k < n_; ++k) {
      const int j = pair_[k];
      if (j < 0) {
        connected = connected && !is_end(k);
        continue;
      }
      int e = au(k, j);
      if (k > 0 && !is_end(k - 1)) e += dangle_bot[c(j)][c(k)][c(k - 1)];
      if (j < n_ - 1 && !is_end(j)) e += dangle_top[c(j)][c(k)][c(j + 1)];
      total += e;
      connected = connected && !is_end(j);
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
      if (is_end(k)) s += ' ';
    }
    all.push_back({s, total, connected});
  }

  // The loop closed by (i, j).
  int loop(int i, int j) {
    std::vector<int> b;  // 5' bases of the branches
    for (int p = i + 1; p < j; ++p)
      if (pair_[p] > p) {
        b.push_back(p);
        p = pair_[p];
      }
    // A strand end lies in the loop when it falls in one of its unpaired stretches.
    int ends_inside = b.empty() ? ends_between(i, j) : ends_between(i, b[0]);
    for (std::size_t k = 0; k < b.size(); ++k)
      ends_inside += ends_between(pair_[b[k]], k + 1 < b.size() ? b[k + 1] : j);
    if (ends_inside > 1) return kImpossible;
    if (b.empty()) return hairpin(i, j);
    if (b.size() == 1) {
      const int p = b[0], q = pair_[p];
      if (p == i + 1 && q == j - 1) return loop_energies::stack(tables_, i, j, codes_.data(), ends());
      if ((p - i - 1) + (j - q - 1) > MAXLOOP) return kImpossible;
      const int e = loop_energies::internal(tables_, i, j, p, q, codes_.data(), ends());
      return e > loop_terms::kAcceptLimit ? kImpossible : e;
    }
    const bool junction = ends_inside == 1;
    int unpaired = b[0] - i - 1;
    int branches = 0;
    for (std::size_t k = 0; k < b.size(); ++k) {
      const int q = pair_[b[k]];
      const int next = k + 1 < b.size() ? b[k + 1] : j;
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

  std::vector<int> ends_;
  std::string joined_;
  int n_;
  int link_;
  std::vector<int> codes_;
  const energy_tables& tables_;
  std::vector<int> pair_;
  std::vector<int> open_;
};

}  // namespace
