// A given structure of several strands joined end to end, as a restriction of the
// multi-strand fill: with it the fill prices only the decompositions of that structure,
// so that its least is the structure's energy under the fill's own loops and candidate
// lists. The pair matrix then keeps only the structure's pairs, each with the loop kind
// the structure gives it; a stretch or exterior prefix is possible only when no pair
// leaves it; and a candidate that would leave both bases of one of its pairs unpaired is
// refused. A backtrack of such a fill can write down the candidate it takes in each
// region; once fixed, those choices are the only ones allowed, so that a fill with other
// tables (the enthalpies) prices the same decomposition.
#pragma once

#include <map>
#include <tuple>
#include <vector>

class m_given_structure {
 public:
  // partner[x]: the base paired with x, or -1. The pairs must nest.
  explicit m_given_structure(std::vector<int> partner);

  bool is_pair(int i, int j) const { return partner_[i] == j; }
  // Whether no base from first to last (inclusive) pairs; true when first > last.
  bool unpaired(int first, int last) const {
    return first > last || next_paired_[first] > last;
  }
  // Whether every paired base of i..j pairs inside i..j.
  bool closed(int i, int j) const;
  // The number of branches of the loop closed by the pair that i opens (2 for two or
  // more).
  int branches(int i) const { return branches_[i]; }
  // Whether (ip, jp) is the one branch of the loop closed by (i, j).
  bool only_branch(int i, int j, int ip, int jp) const {
    return is_pair(ip, jp) && unpaired(i + 1, ip - 1) && unpaired(jp + 1, j - 1);
  }

  // Whether a candidate of a region may be taken: region is the letter of a stretch
  // (loop_terms::region), 'W' for the exterior prefix 0..j, 'M' for the regular
  // multi-loop and 'O' for the loop that holds the strand end L closed by (i, j).
  bool allows(char region, int i, int j, int candidate, int k, int L) const;
  // Writes down the candidate a backtrack takes in a region.
  void record(char region, int i, int j, int candidate, int k, int L);
  // From now on only the candidates written down are allowed.
  void fix_decomposition() { fixed_ = true; }

 private:
  std::vector<int> partner_;
  std::vector<int> next_paired_;  // least paired base at or after x, n if none
  std::vector<int> branches_;     // for each base that opens a pair
  bool fixed_ = false;
  std::map<std::tuple<char, int, int>, std::tuple<int, int, int>> chosen_;
};
