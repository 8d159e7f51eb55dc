// wordmosaic's records: groups of words and pools of them, matrix cells, search nodes
// and the output record.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "globals.h"

namespace mosaic {

// One group: words of one length, as typed (case and T/U kept), and their codes.
struct word_index {
  short length = 0;
  short num_words = 0;
  std::vector<std::string> word;
  std::vector<std::vector<int>> iword;
  std::vector<bool> marked;
};

// A pool of groups, with the code of every position under every word of its group
// laid out flat for the fills.
class word_pool {
 public:
  std::vector<word_index> groups;

  // Builds the code table; call once the groups are complete.
  void index_codes();
  int num_words_at(int p) const { return groups[w[p]].num_words; }
  // c(p, b): the code at position p when p's group carries word b.
  int c(int p, int b) const { return codes_[static_cast<std::size_t>(p) * stride_ + b]; }
  // The letter at position p under word b, as typed.
  char letter(int p, int b) const { return groups[w[p]].word[b][r[p]]; }

 private:
  std::vector<unsigned char> codes_;
  std::size_t stride_ = 0;
};

// A position and the word chosen for its group.
struct deps_pair {
  short i = -1;
  short bi = -1;
};

struct pair {
  short i = -1;
  short j = -1;
};

// The inner pair of a chosen internal loop or bulge.
struct internal_details {
  pair prime;
};

// The branches of a chosen multi-loop, left to right, and the words of their ends.
struct multi_details {
  std::vector<pair> branches;
  std::vector<pair> bbranches;
  void add(int i, int j, int bi, int bj) {
    branches.push_back({static_cast<short>(i), static_cast<short>(j)});
    bbranches.push_back({static_cast<short>(bi), static_cast<short>(bj)});
  }
};

// One cell of the word-level pair matrix. The words a loop chose for its inner
// positions are found again by the backtrack, which asks the same loop function.
struct free_energy_node {
  int energy = WORD_INF;
  char type = 'N';
};

// One cell of the exterior matrix: the best prefix 0..j with word bj at j.
struct W_node {
  int energy = 0;
  short num_branches = 0;
  pair rbranch;
  pair b_rbranch;
  deps_pair next_back;
  // The exterior dangling bases of the last pair, with their words.
  short num_deps = 0;
  deps_pair deps[2];
};

// How a WM cell was obtained, and the best split of its WMj cell.
struct branch_pair {
  short id = 0;
  short bi2 = -1;
  short bj2 = -1;
};
struct branch2_pair {
  short k = -1;
  short bk = -1;
  short bk2 = -1;
};

struct parameter_set;
class energy_matrix;
class hairpin_loop;
class stacked_pair;
class internal_loop;
class multi_loop;

// The matrices of one fold and its loop objects. A fold borrows the rows of its parent's
// fold for the groups after the one it changes, and keeps that fold alive as long as it
// lives; reserved is the memory counted for it against the limit of the search.
struct search_fold {
  std::shared_ptr<search_fold> parent;
  double reserved = 0;
  std::unique_ptr<hairpin_loop> H;
  std::unique_ptr<stacked_pair> S;
  std::unique_ptr<internal_loop> VBI;
  std::unique_ptr<multi_loop> VM;
  std::unique_ptr<energy_matrix> matrix;
  search_fold();
  ~search_fold();
};

// One node of the k-best search: a pool, its best combination and, while its children may
// still need them, the matrices of its fold.
struct min_comb {
  int energy = 0;
  std::vector<int> min_combination;
  // The structure of the best combination, kept until the node is reported.
  std::string structure;
  // Kept until the node's children are made (a node that is never split drops it with
  // the node).
  std::unique_ptr<word_pool> pool;
  min_comb* parent = nullptr;
  int set2change = 0;
  // The node's own fold, while it is kept: dropped when the node falls back in the list,
  // made again from the same pool and parent rows if it is split all the same.
  std::shared_ptr<search_fold> fold;
  // The fold of the parent, whose rows the node's fold borrows.
  std::shared_ptr<search_fold> parent_fold;
  // The node's children, folded ahead while it waits near the head of the list (split
  // set), inserted when it is popped.
  std::vector<std::unique_ptr<min_comb>> children;
  bool split = false;
  min_comb();
  ~min_comb();
};

// One reported combination.
struct output_wordmosaic {
  int combination[MAX_GROUPS];
  char structure[MAX_NUCLEOTIDES + 1];
  double energy;
  double time;
};

}  // namespace mosaic
