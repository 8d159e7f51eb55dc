// Two-strand minimum-free-energy folding.
#pragma once

#include "energy_tables.h"

#include <memory>
#include <vector>

#include "structs.h"

class p_hairpin_loop;
class p_stacked_pair;
class p_internal_loop;
class p_multi_loop;
class p_energy_matrix;

// The minimum-free-energy fold of one strand, or of two strands joined end to end
// with the junction after position link. One object folds once.
class p_min_folding {
 public:
  const model_tables& tables;  // the condition every energy is read from
  std::unique_ptr<char[]> structure;  // dot-bracket result, n + 2 bytes
  std::unique_ptr<p_hairpin_loop> H;
  std::unique_ptr<p_stacked_pair> S;
  std::unique_ptr<p_internal_loop> VBI;
  std::unique_ptr<p_multi_loop> VM;
  std::unique_ptr<p_energy_matrix> V;
  std::unique_ptr<int[]> int_sequence;  // joined sequence as nucleotide codes
  int link;                             // last base of strand 1, -1 for one strand
  std::unique_ptr<minimum_fold[]> f;    // per-base result of the backtrack
  std::unique_ptr<int[]> W;             // W[j]: best exterior prefix 0..j
  std::unique_ptr<int[]> partners_of;   // per base code, the positions that pair with it
  int nb_nucleotides;
  char* sequence;  // joined characters; owned (through joined) for two strands
  int self_comp;
  std::vector<seq_interval> stack_interval;  // backtracking stack, last pushed on top

  // One strand: the caller's string is used in place and must outlive the object.
  explicit p_min_folding(char* sequence, const model_tables& tables = process_tables());
  // Two strands: strand 1 followed by strand 2.
  p_min_folding(char* sequence1, char* sequence2, const model_tables& tables = process_tables());
  ~p_min_folding();
  p_min_folding(const p_min_folding&) = delete;
  p_min_folding& operator=(const p_min_folding&) = delete;

  void allocate_space();
  double fold_sequence();
  void compute_W(int j);
  int compute_W_br2(int j);
  double duohelix();
  double monohelix_slow();
  void set_self_comp(int value) { self_comp = value; }

  // Pushes the interval (i, j) of the given kind; its energy is left 0.
  void insert_node(int i, int j, char type);
  // Decomposes one interval: marks its pairs and pushes its sub-intervals.
  void backtrack(seq_interval* cur_interval);
  // The same for each region kind: the pair (i, j) and the loop it closes, the
  // exterior prefix 0..j, and a stretch of a multi-loop or of the junction loop.
  void backtrack_pair(int i, int j);
  void backtrack_internal(int i, int j);
  void backtrack_multi(int i, int j);
  void backtrack_junction(int i, int j);
  void backtrack_exterior(int j);
  void backtrack_stretch(bool junction, int i, int j);
  void print_result();
  // Copies the result, terminator included.
  void return_structure(char* structure);

  // Visits the candidates of compute_W_br2(j) in fill order as
  // visit(energy, candidate 1-4, i); only candidates whose V term is below INF. Stops
  // before the next i once done() says so.
  template <class Visit, class Done = bool (*)()>
  void visit_W_br2(
      int j, Visit&& visit, Done&& done = [] { return false; }) const;
  // The same for the helices from i or i + 1 alone.
  template <class Visit>
  void visit_W_br2_at(int j, int i, Visit&& visit) const;

 private:
  std::unique_ptr<char[]> joined;  // storage of sequence for two strands
};

// Folds two strands together; writes the dot-bracket of strand 1, a blank and the
// dot-bracket of strand 2 into structure (room for both lengths plus 2).
// Returns the minimum free energy in kcal/mol.
double duohelix_mfe(char* sequence1, char* sequence2, char* structure);
// Folds one strand; structure needs room for its length plus 1.
double monohelix_slow(char* sequence, char* structure);
// The same two with the tables of t instead of the process-default ones.
double duohelix_mfe(const model_tables& t, char* sequence1, char* sequence2, char* structure);
double monohelix_slow(const model_tables& t, char* sequence, char* structure);
