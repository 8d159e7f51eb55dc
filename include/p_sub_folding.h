// Suboptimal folding of one strand, or of two strands joined end to end: the
// structures in order of increasing free energy, from a minimum up to an energy
// ceiling or a number of structures.
//
// A fill computes V, the multi-loop arrays of p_multi_loop_sub and an exterior
// array W. A best-first search then expands partial structures (struct_node): the
// one of lowest energy loses the top interval of its stack, and every way of
// decomposing that interval that stays under the ceiling becomes a child. A node's
// energy is the energy of its best completion, so complete structures reach the
// head of the sorted list, and the results, in order of energy.
#pragma once

#include "energy_tables.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "constants.h"
#include "structs.h"

class p_hairpin_loop;
class p_stacked_pair;
class p_internal_loop;
class p_multi_loop_sub;
class p_energy_matrix;

// The regions of the suboptimal search, as their letters are stored in a seq_interval.
enum class sub_region : char {
  pair = 'V',              // (i, j) pair; the loop they close is not chosen yet
  exterior = 'W',          // the exterior prefix 0..j
  multi_stretch = 'F',     // FM(i, j): one or more branches of a regular multi-loop
  multi_branch = 'A',      // FM1(i, j): one branch, opened at i
  junction_stretch = 'P',  // FM_link(i, j), in the loop that holds the junction
  junction_branch = 'Q',   // FM1_link(i, j)
};

class p_sub_folding {
 public:
  const model_tables& tables;  // the condition every energy is read from
  std::unique_ptr<char[]> structure;  // n dots: the template of the root
  std::unique_ptr<p_hairpin_loop> H;
  std::unique_ptr<p_stacked_pair> S;
  std::unique_ptr<p_internal_loop> VBI;
  std::unique_ptr<p_multi_loop_sub> VM_sub;
  std::unique_ptr<p_energy_matrix> V;
  std::unique_ptr<int[]> int_sequence;  // nucleotide codes
  int link;                             // last base of strand 1, -1 for one strand
  std::unique_ptr<minimum_fold[]> f;    // all unpaired: the root's records
  std::unique_ptr<int[]> W;             // W[j]: least energy of the exterior region 0..j
  int nb_nucleotides;
  std::unique_ptr<char[]> sequence;     // the strand, or both joined
  struct_node* folding_list = nullptr;  // partial structures, sorted by energy
  struct_node* tail_folding_list = nullptr;
  struct_node* cur_folding = nullptr;     // the partial structure being expanded
  seq_interval* cur_interval = nullptr;   // the interval being decomposed
  struct_node* result_list = nullptr;     // complete structures, in completion order
  struct_node* last_list = nullptr;
  int min_energy = 0;
  int en_var;  // energy window above min_energy
  int limit = 100;  // most structures, partial and complete, kept at a time
  int num_partial_structures = 0;
  int num_complete_structures = 0;
  int max_energy = 0;  // the ceiling; it never rises
  long num_partial_structures_thrown_away = 0;

  // One strand; it is checked by monohelix.
  p_sub_folding(char* strand, int var, const model_tables& tables = process_tables());
  // Two strands, seq1 first; both are checked here.
  p_sub_folding(char* seq1, char* seq2, int var, const model_tables& tables = process_tables());
  ~p_sub_folding();
  p_sub_folding(const p_sub_folding&) = delete;
  p_sub_folding& operator=(const p_sub_folding&) = delete;

  // Both return fold_sequence's result; enthalpy is neither read nor written.
  double monohelix(double& enthalpy);
  double duohelix(double& enthalpy);
  // Fill and search; returns W[n-1] in hundredths of kcal/mol (not divided). Once
  // per object: a second call changes nothing.
  double fold_sequence(double& enthalpy);
  // After fold_sequence: a new search over the same fill, in a window of var above the
  // minimum and keeping at most most structures (a negative most keeps the limit), as a
  // new object of that window and limit would make it. The results of the previous
  // search are released first.
  void search_again(int var, int most);
  // A negative limit is ignored.
  void set_limit(int most);
  long get_num_partial_structures_thrown_away() const { return num_partial_structures_thrown_away; }
  // Copies the results, best first: structures[k] the dot-bracket (with a blank
  // after strand 1 for two strands), energies[k] in kcal/mol. Returns their number.
  int return_structures(char (*structures)[MAXSLEN], double* energies);
  void print_result(int flag);

  // ---- the fill ----
  void compute_W(int j);
  int compute_W_br2(int j);
  // The pair candidates of W[j] as visit(energy, k) for the helices (k, j) with
  // V(k, j) below INF, from k = j - 1 down to 0: the order of the exterior step.
  template <class Visit>
  void visit_exterior(int j, Visit&& visit) const;

  // ---- the search ----
  // Decomposes cur_interval of cur_folding by its kind.
  void backtrack();
  // Takes the node into the folding list in order of energy, after every node of
  // equal energy; then applies the size limit and lowers the ceiling.
  void insert_node(struct_node* node);
  // A new child of cur_folding: its energy, pairs, structure and remaining stack.
  struct_node* copy_struct();
  void release_struct(struct_node* node);
  // Appends copies of the intervals of source, in order, to destination.
  void copy_list(const seq_interval* source, seq_interval*& destination);

  // The decomposition steps of an interval (i, j).
  void backtrack_freebases(int i, int j);
  void backtrack_hairpin(int i, int j);
  void backtrack_VBI(int i, int j);
  void backtrack_stack(int i, int j);
  void backtrack_multi(int i, int j);
  void backtrack_multi_link(int i, int j);
  void backtrack_MFM(int i, int j);
  void backtrack_MFM1(int i, int j);
  void backtrack_MFM_link(int i, int j);
  void backtrack_MFM1_link(int i, int j);

 private:
  bool searched = false;  // one search per object
  // Whether the nodes keep their per-base records f: only the trace reads them, so a
  // search without it leaves them as they were.
  bool keep_records = true;
  void allocate_space(const char* owner_of_arrays, const char* owner_of_objects);
  void fill();
  // The best-first search from the root, the fill done.
  void search();

  // Nodes and intervals the search released, kept for its next children: a node of
  // this search keeps its arrays. Linked through next.
  struct_node* spare_nodes = nullptr;
  seq_interval* spare_intervals = nullptr;
  struct_node* new_node();
  seq_interval* new_interval(const char* owner, const char* failure);
  void release_interval(seq_interval* interval);

  // The alternatives of an interval that the search can take, each with its energy,
  // in the order of its decomposition step: worked out at the first expansion of the
  // interval for every energy up to the reach of that expansion (what the ceiling then
  // admits, opt + max_energy - the node's energy), which a later expansion of the same
  // interval exceeds only if the ceiling allows it, and then worked out again. An
  // interval expanded again replays its list instead of pricing every alternative.
  enum class step_kind : int {
    internal,
    multi,
    junction,
    exterior,
    stretch,
    branch,
    junction_stretch,
    junction_branch
  };
  static constexpr int kStepKinds = 8;
  struct step {
    int energy;
    int k;  // where the alternative cuts (for an internal loop, ip)
    int l;  // and how (for an internal loop, jp)
  };
  struct step_list {
    std::uint32_t first;
    std::uint32_t count;
    long long reach;
  };
  std::vector<step_list> step_lists;
  std::vector<step> steps;
  // Where the list of an interval stands in step_lists, -1 for none: a table of every
  // interval for up to kTabledBases bases, a hash map beyond.
  static constexpr int kTabledBases = 512;
  std::vector<std::int32_t> list_table;
  std::unordered_map<std::int64_t, std::int32_t> list_map;
  std::int32_t& list_of(step_kind kind, int i, int j);
  // consume(energy, k, l) for every alternative of (kind, i, j) of energy up to reach,
  // from its list; produce(offer) offers them all, offer(energy, k, l), in order.
  template <class Produce, class Consume>
  void replay(step_kind kind, int i, int j, long long reach, Produce&& produce, Consume&& consume);
  // The reach of an expansion of an interval of optimum opt by cur_folding.
  long long reach_of(int opt) const {
    return static_cast<long long>(opt) + max_energy - cur_folding->energy;
  }
  // pairing_bits[x * pairing_words + q / 64], bit q % 64: whether base q pairs with code
  // x; for_each_partner(x, first, last, visit) visits those q from first to last, upwards.
  std::vector<std::uint64_t> pairing_bits;
  std::size_t pairing_words = 0;
  template <class Visit>
  void for_each_partner(int x, int first, int last, Visit&& visit) const;
  // The internal loops and bulges of (i, j) as visit(energy, ip, jp), every inner pair
  // possible, in the order of for_each_inner_pair, those of energy up to reach.
  template <class Visit>
  void visit_internal(int i, int j, long long reach, Visit&& visit) const;
  // Whether an alternative of energy e of an interval of optimum opt keeps the child
  // of cur_folding under the ceiling as it stands now.
  bool within_ceiling(int e, int opt) const {
    return static_cast<long long>(cur_folding->energy) + e - opt <= max_energy;
  }
  // The child of an alternative that passed: copy, energy set.
  struct_node* make_child(int e, int opt);
  void mark_pair(struct_node* node, int a, int b, char letter);
  // The letter of an exterior pair whose loop is not chosen yet.
  static constexpr char kUnchosen = 'V';
  // Pushes (i, j, type) onto the node's stack; the failure texts as given.
  void push_interval(struct_node* node, int i, int j, sub_region kind, const char* failure);
  // Moves the head of the folding list to the end of the result list.
  void complete_head();
  // Takes the head out of the folding list.
  struct_node* unlink_head();
  // The energies of the folding list beside its nodes, from the head, with room before
  // the head: where a node enters is read from contiguous energies, without a walk
  // along the list, and the nodes ahead of it move back by one.
  struct ranked {
    int energy;
    struct_node* node;
  };
  class energy_order {
   public:
    void clear() {
      energies.clear();
      nodes.clear();
      head = 0;
    }
    std::size_t size() const { return nodes.size() - head; }
    struct_node* node(std::size_t k) const { return nodes[head + k]; }
    // The number of entries, from the head, of energy e or less.
    std::size_t not_above(int e) const;
    void insert(std::size_t at, ranked r);
    void pop_head() { ++head; }
    void pop_tail() {
      energies.pop_back();
      nodes.pop_back();
    }

   private:
    std::vector<int> energies;
    std::vector<struct_node*> nodes;
    std::size_t head = 0;  // entry head is the head's
  };
  energy_order by_energy;
  void release_list(struct_node*& head);
};
