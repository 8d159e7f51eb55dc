// Suboptimal folding: the fill, the best-first search over partial structures and
// its decomposition steps.
#include "p_sub_folding.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstddef>
#include <new>
#include <string>
#include <utility>

#include "common.h"
#include "energy_tables.h"
#include "globals.h"
#include "loop_terms.h"
#include "p_alloc.h"
#include "p_energy_matrix.h"
#include "p_hairpin_loop.h"
#include "p_internal_loop.h"
#include "p_multi_loop_sub.h"
#include "p_stacked_pair.h"

namespace {

// Sums of 800000 or more contain an impossible term; the ceiling stays below them,
// whatever the window, so that no such sum passes it.
constexpr int kHighestCeiling = loop_terms::kAcceptLimit;

// The most steps the lists of a search hold (12 bytes each); the intervals expanded
// after that price their alternatives each time.
constexpr std::size_t kMostSteps = std::size_t{1} << 21;

// new T[count] without parentheses default-initialises, so a char array comes back with
// indeterminate contents and the caller must fill it before reading. The nothrow form yields null
// on failure, which goes to giveup with the two texts.
template <class T>
std::unique_ptr<T[]> allocate_records(std::size_t count, const char* text, const char* name) {
  std::unique_ptr<T[]> array(new (std::nothrow) T[count]);
  if (!array) giveup(text, name);
  return array;
}

// The nothrow form covers the storage of T itself; an exception thrown inside T's constructor
// still propagates to the caller.
template <class T, class... Args>
std::unique_ptr<T> allocate_object(const char* owner, Args&&... args) {
  std::unique_ptr<T> object(new (std::nothrow) T(std::forward<Args>(args)...));
  if (!object) giveup("Cannot allocate memory", owner);
  return object;
}

}  // namespace

using loop_terms::letter;
using loop_terms::loop_kind;

// ---- construction ----

p_sub_folding::p_sub_folding(char* strand, int var, const model_tables& set) : tables(set), link(-1), en_var(var) {
  const std::size_t n = std::strlen(strand);
  // An empty strand has no arrays to fold; refuse it as the check of monohelix does.
  if (n == 0) check_sequence(strand);
  // The extra element holds the terminator, which the copy of n + 1 bytes brings along;
  // allocate_space measures the sequence with strlen and depends on it.
  sequence = p_allocate_array<char>(n + 1, "p_sub_folding");
  std::memcpy(sequence.get(), strand, n + 1);
  allocate_space("p_sub_folding", "energy");
}

p_sub_folding::p_sub_folding(char* seq1, char* seq2, int var, const model_tables& set) : tables(set), en_var(var) {
  check_sequence(seq1);
  check_sequence(seq2);
  const std::size_t len1 = std::strlen(seq1);
  const std::size_t len2 = std::strlen(seq2);
  // link is the index of the last base of the first strand. With strands of 5 and 4 bases it is 4,
  // and the second strand starts at index 5.
  link = static_cast<int>(len1) - 1;
  sequence = p_allocate_array<char>(len1 + len2 + 1, "p_sub_folding");
  std::memcpy(sequence.get(), seq1, len1);
  // The second copy starts right behind the first strand and takes len2 + 1 bytes, so the joined
  // sequence ends with a single terminator and has none between the strands.
  std::memcpy(sequence.get() + len1, seq2, len2 + 1);
  allocate_space("p_sub_folding", "p_sub_folding");
}

// Needs sequence and link to be set already, since both go into the constructors below. The loop
// objects and the energy matrix refer to each other, so all of them are built first and connected
// afterwards through plain pointers; this object keeps the ownership.
void p_sub_folding::allocate_space(const char* owner_of_arrays, const char* owner_of_objects) {
  const int n = nb_nucleotides = static_cast<int>(std::strlen(sequence.get()));
  structure = p_allocate_array<char>(n + 1, owner_of_arrays);
  std::memset(structure.get(), '.', n);
  structure[n] = '\0';
  f = p_allocate_array<minimum_fold>(n, owner_of_objects);
  W = p_allocate_array<int>(n, owner_of_objects);
  int_sequence = p_allocate_array<int>(n, owner_of_objects);
  // W[0] keeps this 0 for good: the fill starts at j = 1, as a lone base can form no pair.
  for (int k = 0; k < n; ++k) {
    W[k] = 0;
    int_sequence[k] = nuc_to_int(sequence[k]);
  }
  int* codes = int_sequence.get();
  pairing_words = (n + 63) / 64;
  // One row of bits for each base code 0 to 3. Bit q of row x says that a base of code x can pair
  // with the base at q; codes outside 0 to 3 leave their bits clear. With 70 bases a row has (70 +
  // 63) / 64 = 2 words, and base 69 is bit 5 of word 1.
  pairing_bits.assign(4 * pairing_words, 0);
  for (int x = 0; x < 4; ++x)
    for (int q = 0; q < n; ++q)
      if (codes[q] >= 0 && codes[q] < 4 && loop_terms::pairs(x, codes[q]))
        pairing_bits[static_cast<std::size_t>(x) * pairing_words + q / 64] |= std::uint64_t{1} << (q % 64);
  H = allocate_object<p_hairpin_loop>(owner_of_objects, sequence.get(), codes, link, n, tables);
  S = allocate_object<p_stacked_pair>(owner_of_objects, codes, link, n, tables);
  VBI = allocate_object<p_internal_loop>(owner_of_objects, codes, link, n, tables);
  VM_sub = allocate_object<p_multi_loop_sub>(owner_of_objects, codes, link, n, tables);
  V = allocate_object<p_energy_matrix>(owner_of_objects, codes, link, n, tables);
  S->set_energy_matrix(V.get());
  VBI->set_energy_matrix(V.get());
  VM_sub->set_energy_matrix(V.get());
  V->set_loops(H.get(), S.get(), VBI.get(), nullptr, VM_sub.get());
  VM_sub->set_loops(H.get(), S.get(), VBI.get());
}

// The two lists must be released first: that moves their nodes and intervals onto the spare lists,
// which the loops below then delete.
p_sub_folding::~p_sub_folding() {
  release_list(folding_list);
  release_list(result_list);
  while (spare_nodes != nullptr) {
    struct_node* rest = spare_nodes->next;
    delete spare_nodes;
    spare_nodes = rest;
  }
  while (spare_intervals != nullptr) {
    seq_interval* rest = spare_intervals->next;
    delete spare_intervals;
    spare_intervals = rest;
  }
}

// Reads next before releasing, because release_struct overwrites that link when it puts the node
// on the spare list. The caller's head is null afterwards.
void p_sub_folding::release_list(struct_node*& head) {
  while (head != nullptr) {
    struct_node* rest = head->next;
    release_struct(head);
    head = rest;
  }
}

// A negative value leaves the limit as it was, so search_again can change the energy window alone.
void p_sub_folding::set_limit(int most) {
  if (most >= 0) limit = most;
}

// ---- the fill ----

double p_sub_folding::monohelix(double& enthalpy) {
  check_sequence(sequence.get());
  return fold_sequence(enthalpy);
}

// No check here, as the two-strand constructor has already checked each strand.
double p_sub_folding::duohelix(double& enthalpy) { return fold_sequence(enthalpy); }

// Prices each way to end the exterior region 0..j with a helix (k, j): the best energy of the
// prefix, or 0 without one, plus V(k, j), plus the part's own term. A prefix of -120, a helix of
// -300 and a term of 50 give -370. The fill and the search both go through here, so the minimum
// stored in W[j] and the alternatives compared with it are priced alike.
template <class Visit>
void p_sub_folding::visit_exterior(int j, Visit&& visit) const {
  const int* vj = V->column(j);  // vj[k] = V(k, j)
  VM_sub->candidates_exterior(
      j, [vj](int k, int) { return vj[k] < INF; },
      [&](loop_part part, cell_ref before, cell_ref, int k) {
        visit((before.kind == sub_cell::none ? 0 : W[before.j]) + vj[k] + part.energy, k);
      });
}

int p_sub_folding::compute_W_br2(int j) {
  least_candidate least;
  // least is passed by reference, so the minimum gathers in this object and not in a copy.
  visit_exterior(j, least);
  return least.energy;
}

// Either a helix ends at j or base j stays unpaired, which costs W[j - 1]. Column j of V and W[j -
// 1] must be final. W therefore never rises with j.
void p_sub_folding::compute_W(int j) {
  const int br2 = compute_W_br2(j);
  W[j] = br2 < W[j - 1] ? br2 : W[j - 1];
}

// Fills the tables and searches once per object. The return value is W[n - 1] in the integer units
// of the tables; print_result divides the same number by 100.0 to show kcal/mol.
double p_sub_folding::fold_sequence(double& /*enthalpy*/) {
  const int n = nb_nucleotides;
  // The fill writes every cell once; a second search would write them again over
  // the lists of the first.
  if (searched) {
    std::fprintf(stderr, "p_sub_folding: one search per object; the results stand as they are\n");
    return W[n - 1];
  }
  searched = true;
  fill();
  search();
  return W[n - 1];
}

// Repeats the search with another window and limit over the tables already filled, which cost the
// most to build and do not depend on either value. Results of the previous search are given up, so
// they must be fetched before this call.
void p_sub_folding::search_again(int var, int most) {
  if (!searched) {
    std::fprintf(stderr, "p_sub_folding: search_again before fold_sequence; nothing searched\n");
    return;
  }
  release_list(folding_list);
  release_list(result_list);
  by_energy.clear();
  // complete_head decides by last_list whether to start or extend result_list; a stale pointer
  // would hang new results onto a released node.
  tail_folding_list = last_list = nullptr;
  num_partial_structures = num_complete_structures = 0;
  num_partial_structures_thrown_away = 0;
  en_var = var;
  set_limit(most);
  search();
}

// Columns go in rising j, since a pair (i, j) draws on intervals that end at j - 1 or earlier.
// Within a column the order is V, FM1, FM: a branch FM1(i, j) contains a pair that may end at j,
// and a stretch FM(i, j) may end with a branch FM1(k + 1, j).
void p_sub_folding::fill() {
  const int n = nb_nucleotides;
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < j; ++i) V->compute_energy_sub(i, j);
    VM_sub->compute_energy_FM1(j);
    VM_sub->compute_energy_FM(j);
    if (link > 0) {
      VM_sub->compute_energy_FM1_link(j);
      VM_sub->compute_energy_FM_link(j);
    }
  }
  for (int j = 1; j < n; ++j) compute_W(j);
}

// Best-first search. Each partial structure holds its pairs so far and a list of intervals still
// to be decided. The head of folding_list, the one of lowest energy, gives up its first interval,
// and backtrack inserts one child per alternative within the ceiling. A structure without
// intervals moves to result_list when it reaches the head. As a child costs its parent's energy
// plus e - opt, where opt is the best for the interval, results come out in rising energy.
void p_sub_folding::search() {
  const int n = nb_nucleotides;
  // The per-base records f are read by the debug listing in insert_node, so without debug the
  // search saves the work of copying and marking them.
  keep_records = debug != 0;
  // Each search works out its lists anew.
  step_lists.clear();
  steps.clear();
  list_map.clear();
  // -1 means that no list has been worked out yet for that kind and interval. Longer sequences use
  // list_map, because this table grows with the square of n.
  if (n <= kTabledBases) list_table.assign(static_cast<std::size_t>(kStepKinds) * n * n, -1);
  // The root: all bases unpaired, the whole sequence as one exterior interval.
  seq_interval* root_interval = new_interval("p_sub_folding", "no memeory");
  struct_node* root = new_node();
  root_interval->i = 0;
  root_interval->j = n - 1;
  // A partial structure carries the energy of its best completion, so the root starts at the
  // minimum for the whole sequence.
  root_interval->energy = W[n - 1];
  root_interval->type = static_cast<char>(sub_region::exterior);
  root_interval->next = nullptr;
  root->energy = W[n - 1];
  std::memcpy(root->structure.get(), structure.get(), n + 1);
  std::copy(f.get(), f.get() + n, root->f.get());
  root->intervals = root_interval;
  folding_list = tail_folding_list = root;
  by_energy.clear();
  // by_energy mirrors folding_list in the same order, and every change to one must be made to the
  // other.
  by_energy.insert(0, {root->energy, root});
  num_partial_structures = 1;

  min_energy = W[n - 1];
  if (debug) std::printf("Min energy: %d\n", min_energy);
  // Added in 64 bits, so a very large window cannot overflow before the ceiling is clamped. A
  // minimum of -500 and a window of 300 give a ceiling of -200.
  const long long ceiling = static_cast<long long>(min_energy) + en_var;
  max_energy = static_cast<int>(ceiling < kHighestCeiling ? ceiling : kHighestCeiling);

  while (folding_list != nullptr) {
    if (folding_list->intervals != nullptr) {
      if (debug)
        std::printf("========\nPop the next partial structure from folding_list\n=========\n");
      cur_folding = unlink_head();
      --num_partial_structures;
      cur_interval = cur_folding->intervals;
      // The interval is detached before backtrack runs, so copy_struct gives the children just the
      // intervals that remain, and each step adds the parts it splits off.
      cur_folding->intervals = cur_interval->next;
      cur_interval->next = nullptr;
      backtrack();
      // Children own copies of everything they need, so parent and interval can be recycled at
      // once. If no alternative was within the ceiling, the partial structure ends here without a
      // successor.
      release_interval(cur_interval);
      release_struct(cur_folding);
      cur_interval = nullptr;
      cur_folding = nullptr;
    }
    // Tested separately from the block above, so a child that is finished and now leads the list
    // is completed in the same pass. Each pass completes at most one structure; further finished
    // ones wait for the next pass.
    if (folding_list != nullptr && folding_list->intervals == nullptr) {
      if (debug)
        std::printf("------\nConstruction of one structure has finished ---- 2 \n------\n");
      complete_head();
      ++num_complete_structures;
      --num_partial_structures;
      // Partial structures left over at this point stay in folding_list until search_again or the
      // destructor releases them.
      if (num_complete_structures >= limit) break;
    }
  }
}

// ---- the lists ----

struct_node* p_sub_folding::unlink_head() {
  struct_node* node = folding_list;
  folding_list = node->next;
  if (folding_list != nullptr) {
    folding_list->previous = nullptr;
  } else {
    tail_folding_list = nullptr;
  }
  node->previous = node->next = nullptr;
  by_energy.pop_head();
  return node;
}

// Appending at the end keeps result_list in the order of completion. unlink_head has already
// cleared the node's next, so the list stays terminated.
void p_sub_folding::complete_head() {
  struct_node* node = unlink_head();
  if (last_list == nullptr) {
    result_list = node;
  } else {
    last_list->next = node;
  }
  last_list = node;
}

// Counts the entries whose energy is at most e; the entries must be in rising order. For -500,
// -480, -480, -450 and e = -480 the answer is 3, so a new node lands behind its equals.
std::size_t p_sub_folding::energy_order::not_above(int e) const {
  // Children of the head mostly stand near it: the first entries one by one, then
  // halves of the rest.
  const int* first = energies.data() + head;
  const std::size_t count = size();
  std::size_t k = 0;
  for (; k < count && k < 8; ++k)
    if (first[k] > e) return k;
  const int* base = first + k;
  std::size_t left = count - k;  // the answer lies in base[0 .. left]
  while (left > 0) {
    // half is below left, so base[half] is a valid entry. With left = 4 and half = 2, an entry
    // above e leaves 2 candidates before it; otherwise base moves on by 3 and 1 candidate is left.
    const std::size_t half = left / 2;
    const bool above = base[half] > e;
    base = above ? base : base + half + 1;
    left = above ? half : left - half - 1;
  }
  return static_cast<std::size_t>(base - first);
}

// Makes the gap by moving the entries in front of it one slot towards the beginning, so an
// insertion near the head moves few entries however long the list is. Needs a free slot before the
// head.
void p_sub_folding::energy_order::insert(std::size_t at, ranked r) {
  if (head == 0) {
    // Room before the head, as much as the entries take.
    const std::size_t room = std::max<std::size_t>(64, size());
    // The room doubles the entries or adds at least 64 slots, which makes this costly shift of the
    // whole array rare.
    energies.insert(energies.begin(), room, 0);
    nodes.insert(nodes.begin(), room, nullptr);
    head = room;
  }
  const auto from = static_cast<std::ptrdiff_t>(head);
  const auto to = static_cast<std::ptrdiff_t>(head + at);
  // With head = 10 and at = 2, entries 10 and 11 move to 9 and 10, head becomes 9, and the new
  // entry goes to slot 11. A forward copy suits the overlap because the destination starts before
  // the source.
  std::copy(energies.begin() + from, energies.begin() + to, energies.begin() + from - 1);
  std::copy(nodes.begin() + from, nodes.begin() + to, nodes.begin() + from - 1);
  --head;
  energies[head + at] = r.energy;
  nodes[head + at] = r.node;
}

// Takes over the node, links it in by energy and then enforces the size limit. The node may be
// dropped again before this returns, so a caller must not touch it afterwards; the steps below
// print their debug lines first for that reason.
void p_sub_folding::insert_node(struct_node* node) {
  ++num_partial_structures;
  // After the last node whose energy is not greater.
  const std::size_t at = by_energy.not_above(node->energy);
  // The neighbours are looked up before the insertion into by_energy; after it, position at would
  // hold the new node itself.
  struct_node* before = at > 0 ? by_energy.node(at - 1) : nullptr;
  struct_node* after = at < by_energy.size() ? by_energy.node(at) : nullptr;
  by_energy.insert(at, {node->energy, node});
  node->previous = before;
  node->next = after;
  if (before != nullptr) {
    before->next = node;
  } else {
    folding_list = node;
  }
  if (after != nullptr) {
    after->previous = node;
  } else {
    tail_folding_list = node;
  }

  // The size limit drops the highest partial structure, perhaps the new one.
  while (num_partial_structures > 0 && num_partial_structures + num_complete_structures > limit) {
    // With a limit of 100, 40 complete and 61 partial structures exceed it by one, and the tail
    // goes. Complete structures are never dropped here, because they were the best when they left
    // the list.
    struct_node* tail = tail_folding_list;
    tail_folding_list = tail->previous;
    if (tail_folding_list != nullptr) {
      tail_folding_list->next = nullptr;
    } else {
      folding_list = nullptr;
    }
    by_energy.pop_tail();
    --num_partial_structures;
    release_struct(tail);
    ++num_partial_structures_thrown_away;
  }
  // With the lists full, nothing above the highest partial structure can enter.
  if (num_partial_structures + num_complete_structures == limit && num_partial_structures > 0 &&
      tail_folding_list->energy < max_energy)
    max_energy = tail_folding_list->energy;

  if (!debug) return;
  std::printf(
      "The stack of substructures folding_list:\n%d partial structures\n%d complete "
      "structures:\nMax energy: %d\n",
      num_partial_structures, num_complete_structures, max_energy);
  std::printf("0....,....1....,....2....,....3....,....4....,....5\n");
  std::printf("%s\n", sequence.get());
  for (const struct_node* p = folding_list; p != nullptr; p = p->next) {
    std::printf("%s\t%d\nInts: ", p->structure.get(), p->energy);
    for (const seq_interval* s = p->intervals; s != nullptr; s = s->next)
      std::printf("(%d,%d,%c) ", s->i, s->j, s->type);
    std::printf("\nPins: ");
    // Each pair is recorded at both of its ends; the test for a partner above i prints it once.
    for (int i = 0; i < nb_nucleotides; ++i)
      if (p->f[i].pair > i) std::printf("(%d,%d,%c)", i, p->f[i].pair, p->f[i].type);
    std::printf("\n");
  }
  std::printf("\n");
}

// Copies the structure being expanded, with its remaining intervals, as the start of a child.
// Interval records are duplicated and not shared, since parent and child are released
// independently.
struct_node* p_sub_folding::copy_struct() {
  const int n = nb_nucleotides;
  struct_node* node = new_node();
  node->energy = cur_folding->energy;
  std::memcpy(node->structure.get(), cur_folding->structure.get(), n + 1);
  // Without records, a recycled node keeps whatever its former use left in f, so f must not be
  // read unless keep_records is set.
  if (keep_records) std::copy(cur_folding->f.get(), cur_folding->f.get() + n, node->f.get());
  copy_list(cur_folding->intervals, node->intervals);
  return node;
}

// Prefers a recycled node, which saves allocating its two arrays. Such a node has null links and
// no intervals, but its energy, structure and f are leftovers that the caller must overwrite.
struct_node* p_sub_folding::new_node() {
  if (spare_nodes != nullptr) {
    struct_node* node = spare_nodes;
    spare_nodes = node->next;
    node->next = nullptr;
    return node;
  }
  const int n = nb_nucleotides;
  struct_node* node = new (std::nothrow) struct_node;
  if (node == nullptr) giveup("p_sub_folding", "no memeory");
  node->structure = allocate_records<char>(n + 1, "p_sub_folding", "no memeory");
  node->f = allocate_records<minimum_fold>(n, "p_sub_folding", "no memeory");
  // Remembers the array length, by which release_struct recognises nodes that can be reused.
  node->bases = n;
  return node;
}

// A node of this search waits, without its intervals, for the next child; any other
// node (made elsewhere, with other arrays) is deleted.
void p_sub_folding::release_struct(struct_node* node) {
  if (node->bases != nb_nucleotides) {
    delete node;
    return;
  }
  while (node->intervals != nullptr) {
    seq_interval* rest = node->intervals->next;
    release_interval(node->intervals);
    node->intervals = rest;
  }
  node->previous = nullptr;
  node->next = spare_nodes;
  spare_nodes = node;
}

// The fields are not reset: a recycled interval still has next pointing into the spare list, so
// the caller must set that link as well as the bounds and the type.
seq_interval* p_sub_folding::new_interval(const char* owner, const char* failure) {
  if (spare_intervals != nullptr) {
    seq_interval* interval = spare_intervals;
    spare_intervals = interval->next;
    return interval;
  }
  seq_interval* interval = new (std::nothrow) seq_interval;
  if (interval == nullptr) giveup(owner, failure);
  return interval;
}

void p_sub_folding::release_interval(seq_interval* interval) {
  interval->next = spare_intervals;
  spare_intervals = interval;
}

// Appends copies of the source in order behind whatever the destination holds. end points at the
// link to be written next, so an empty destination needs no special case.
void p_sub_folding::copy_list(const seq_interval* source, seq_interval*& destination) {
  seq_interval** end = &destination;
  while (*end != nullptr) end = &(*end)->next;
  for (; source != nullptr; source = source->next) {
    seq_interval* copy = new_interval("copy_list", "no memory");
    source->copy(copy);
    *end = copy;
    end = &copy->next;
  }
  *end = nullptr;
}

// ---- results ----

int p_sub_folding::return_structures(char (*structures)[MAXSLEN], double* energies) {
  const int n = nb_nucleotides;
  // Strands of 10 and 12 bases need 23 characters with the blank, and 24 with the terminator,
  // which must fit in MAXSLEN.
  const int length = link >= 0 ? n + 1 : n;  // with the blank between two strands
  if (length + 1 > MAXSLEN) {
    std::fprintf(stderr,
                 "Structures too long to return: %d characters; an entry holds at most %d\n",
                 length, MAXSLEN - 1);
    return -1;
  }
  int k = 0;
  for (const struct_node* node = result_list; node != nullptr; node = node->next, ++k) {
    energies[k] = node->energy / 100.0;
    std::memcpy(structures[k], node->structure.get(), n + 1);
    if (link >= 0) insert_space(structures[k], link);
  }
  return k;
}

void p_sub_folding::print_result(int /*flag*/) {
  std::printf("Min energy is:        %5.3f\n\n", W[nb_nucleotides - 1] / 100.0);
  int number = 1;
  for (const struct_node* node = result_list; node != nullptr; node = node->next, ++number) {
    std::string shown = node->structure.get();
    // The blank goes behind the last base of the first strand: with link = 4 it is inserted at
    // index 5.
    if (link >= 0) shown.insert(static_cast<std::size_t>(link) + 1, 1, ' ');
    std::printf("The No.%d Structure (%.2f Kcal/mol):\n", number, node->energy / 100.0);
    std::printf("0....,....1....,....2....,....3....,....4....,....5....\n");
    std::printf("%s\n", sequence.get());
    std::printf("%s\n\n", shown.c_str());
  }
}

// ---- the decomposition steps ----

void p_sub_folding::backtrack() {
  const int i = cur_interval->i;
  const int j = cur_interval->j;
  switch (static_cast<sub_region>(cur_interval->type)) {
    case sub_region::exterior:
      backtrack_freebases(i, j);
      break;
    case sub_region::pair:
      backtrack_hairpin(i, j);
      backtrack_VBI(i, j);
      backtrack_stack(i, j);
      backtrack_multi(i, j);
      if (loop_terms::strand_break{link}.encloses(i, j)) backtrack_multi_link(i, j);
      break;
    case sub_region::multi_stretch:
      backtrack_MFM(i, j);
      break;
    case sub_region::multi_branch:
      backtrack_MFM1(i, j);
      break;
    case sub_region::junction_stretch:
      backtrack_MFM_link(i, j);
      break;
    case sub_region::junction_branch:
      backtrack_MFM1_link(i, j);
      break;
    default:
      std::printf("ERROR: INVALID TYPE FOR BACKTRACKING\n");
      break;
  }
}

// The parent's energy already counts this interval at its best value opt, so choosing an
// alternative e adds just the difference. A parent at -900 with opt = -300 and e = -250 gives a
// child at -850.
struct_node* p_sub_folding::make_child(int e, int opt) {
  struct_node* child = copy_struct();
  child->energy = cur_folding->energy + (e - opt);
  return child;
}

void p_sub_folding::mark_pair(struct_node* node, int a, int b, char letter) {
  node->structure[a] = '(';
  node->structure[b] = ')';
  if (!keep_records) return;
  node->f[a].pair = static_cast<short>(b);
  node->f[a].filled = 'Y';
  node->f[a].type = letter;
  node->f[b].pair = static_cast<short>(a);
  node->f[b].filled = 'Y';
  node->f[b].type = letter;
}

// Puts the interval at the front, so the one pushed last is expanded first. Its energy stays 0
// because the steps read the best value from the tables by kind and bounds.
void p_sub_folding::push_interval(struct_node* node, int i, int j, sub_region kind,
                                  const char* failure) {
  seq_interval* interval = new_interval("p_sub_folding", failure);
  interval->i = i;
  interval->j = j;
  interval->energy = 0;
  interval->type = static_cast<char>(kind);
  interval->next = node->intervals;
  node->intervals = interval;
}

// The exterior region 0..j: a helix (k, j) after the region 0..k-1, from the helix
// nearest to j outwards, then base j unpaired.
void p_sub_folding::backtrack_freebases(int i, int j) {
  const loop_terms::strand_break b{link};
  // Fewer than two positions hold no pair, nor do two unless the junction lies
  // between them.
  if (j - i <= 1 && !b.encloses(i, j)) {
    // Nothing is left to decide here, so the child is the parent without this interval and at the
    // same energy.
    struct_node* child = copy_struct();
    if (debug) std::printf("Insert node in bt_freebases, i=%d, j=%d\n", i, j);
    insert_node(child);
    return;
  }
  // W[j] is the best for 0..j, so i must be 0, as it is in every exterior interval this class
  // creates.
  const int opt = W[j];
  auto produce = [&](auto&& offer) { visit_exterior(j, [&](int e, int k) { offer(e, k, 0); }); };
  replay(step_kind::exterior, i, j, reach_of(opt), produce, [&](int e, int k, int) {
    if (!within_ceiling(e, opt)) return;
    struct_node* child = make_child(e, opt);
    // The loop that (k, j) closes is not known yet; the step that expands the pair interval marks
    // the pair again with its real letter.
    mark_pair(child, k, j, kUnchosen);
    // The prefix 0..k-1 keeps an interval whenever it can hold a pair: five
    // positions or more, or the junction inside it.
    if (k - 1 > 3 || b.encloses(0, k - 1)) push_interval(child, 0, k - 1, sub_region::exterior, "no memory");
    push_interval(child, k, j, sub_region::pair, "no memory");
    if (debug) std::printf("Insert node in bt_freebases, i=%d, j=%d, k=%d\n", i, j, k);
    insert_node(child);
  });
  if (W[j - 1] >= INF) return;
  // Leaving base j unpaired costs nothing in itself, so the rise is W[j - 1] - W[j], which is 0 if
  // the best fold of 0..j does not need base j.
  const int e = W[j - 1];
  if (!within_ceiling(e, opt)) return;
  struct_node* child = make_child(e, opt);
  if (keep_records) {
    child->f[j].pair = -1;
    child->f[j].filled = 'Y';
    child->f[j].type = letter(loop_kind::none);
  }
  child->structure[j] = '.';
  push_interval(child, 0, j - 1, sub_region::exterior, "no memeory");
  if (debug)
    std::printf("Insert node in bt_freebases last, i=%d, j=%d, en=%d\n", i, j, child->energy);
  insert_node(child);
}

// A hairpin has no inner pair, so the child gets no new interval; this step is where a branch of
// the decomposition ends.
void p_sub_folding::backtrack_hairpin(int i, int j) {
  if (j < i || j < 0) return;
  const int opt = V->get_energy(i, j);
  const int e = H->compute_energy(i, j);
  if (e >= INF || opt >= INF || !within_ceiling(e, opt)) return;
  struct_node* child = make_child(e, opt);
  mark_pair(child, i, j, letter(loop_kind::hairpin));
  if (debug) std::printf("Insert node in bt_hairpin, i=%d, j=%d\n", i, j);
  insert_node(child);
}

// Visits the inner pairs (ip, jp) whose loop closed by (i, j), inner pair included, costs at most
// reach. Cheap lower bounds discard rows and single pairs before the full scoring, and the result
// is the same as scoring every one of them.
template <class Visit>
void p_sub_folding::visit_internal(int i, int j, long long reach, Visit&& visit) const {
  const p_internal_loop& loop = *VBI;
  const int* c = int_sequence.get();
  // Without the junction inside (i, j), a row of inner pairs b bases past i, b >= 3,
  // holds plain loops only: none lies below least_in_row[b] beside the row's least V.
  const bool junction = loop_terms::strand_break{link}.encloses(i, j);
  // The inner pairs of for_each_inner_pair, in its order.
  const int ip_last = p_internal_loop::last_ip(i, j);
  for (int ip = i + 1; ip <= ip_last; ++ip) {
    // The number of unpaired bases between i and ip: i = 10 and ip = 14 give 3.
    const int b = ip - i - 1;
    if (!junction && b >= 3 &&
        static_cast<long long>(loop.least_in_row[b]) + V->possible_least[ip] > reach)
      continue;
    // Only the jp that can pair with ip: the others make the loop impossible.
    for_each_partner(c[ip], p_internal_loop::first_jp(i, j, ip), j - 1, [&](int jp) {
      if (ip == i + 1 && jp == j - 1) return;  // the stacked pair's step
      // An impossible inner pair makes the loop impossible: no need to score it; nor a
      // loop whose least energy beside the inner pair's lies above reach.
      const int inner = V->get_energy(ip, jp);
      if (inner >= INF || inner + loop.least_loop(i, j, ip, jp) > reach) return;
      const int e = VBI->get_energy_str(i, j, ip, jp);
      if (e < INF && e <= reach) visit(e, ip, jp);
    });
  }
}

// Visits, in rising order, the positions from first to last that can pair with a base of code x,
// skipping the others 64 at a time. A code outside 0 to 3 pairs with nothing and has no row.
template <class Visit>
void p_sub_folding::for_each_partner(int x, int first, int last, Visit&& visit) const {
  if (first > last || x < 0 || x > 3) return;
  const std::uint64_t* bits = &pairing_bits[static_cast<std::size_t>(x) * pairing_words];
  const int first_word = first >> 6, last_word = last >> 6;
  for (int w = first_word; w <= last_word; ++w) {
    std::uint64_t m = bits[w];
    // Clears the bits below first in its word.
    if (w == first_word) m &= ~std::uint64_t{0} << (first & 63);
    // Clears the bits above last: for last = 69 the mask is (1 << 6) - 1 and keeps bits 0 to 5. If
    // last is bit 63 the word is kept whole, since a shift by 64 is undefined.
    if (w == last_word && (last & 63) < 63) m &= (std::uint64_t{1} << ((last & 63) + 1)) - 1;
    // Takes the lowest set bit each time, and m &= m - 1 then removes it. Bit 5 of word 1 is
    // position 69.
    for (; m != 0; m &= m - 1) visit(w * 64 + __builtin_ctzll(m));
  }
}

// Returns the slot with the index of the interval's step list, -1 if there is none. The key is
// unique for i and j below n: with n = 100, kind 1, i = 2 and j = 3 give 10203.
std::int32_t& p_sub_folding::list_of(step_kind kind, int i, int j) {
  const std::int64_t key =
      (static_cast<std::int64_t>(kind) * nb_nucleotides + i) * nb_nucleotides + j;
  if (nb_nucleotides <= kTabledBases) return list_table[static_cast<std::size_t>(key)];
  return list_map.try_emplace(key, -1).first->second;
}

// Many partial structures share an interval, so its alternatives are priced once, kept up to
// reach, and handed to consume for each of them. A list made for -200 serves a request for -250
// but is worked out again for -150. Since it may hold steps above the present reach, and since
// max_energy can fall while children are inserted, every consume must test within_ceiling itself.
template <class Produce, class Consume>
void p_sub_folding::replay(step_kind kind, int i, int j, long long reach, Produce&& produce,
                           Consume&& consume) {
  std::int32_t& at = list_of(kind, i, j);
  if (at < 0 || step_lists[static_cast<std::size_t>(at)].reach < reach) {
    // Once the store is full, the alternatives go straight to consume, in the same order but
    // without being kept.
    if (steps.size() >= kMostSteps) {
      produce([&](int e, int k, int l) {
        if (e <= reach) consume(e, k, l);
      });
      return;
    }
    // Worked out (again) for every step up to reach; the steps of an earlier list stay
    // behind, unused.
    step_list list{static_cast<std::uint32_t>(steps.size()), 0, reach};
    produce([&](int e, int k, int l) {
      if (e <= reach) steps.push_back({e, k, l});
    });
    list.count = static_cast<std::uint32_t>(steps.size()) - list.first;
    // A first list gets a new index, which is written through the reference into the table or map;
    // a list made again keeps its index and just replaces the entry.
    if (at < 0) {
      at = static_cast<std::int32_t>(step_lists.size());
      step_lists.push_back(list);
    } else {
      step_lists[static_cast<std::size_t>(at)] = list;
    }
  }
  // The steps are read by index: a child's insertion never adds to them.
  const step_list list = step_lists[static_cast<std::size_t>(at)];
  for (std::uint32_t k = list.first; k < list.first + list.count; ++k) {
    const step s = steps[k];
    consume(s.energy, s.k, s.l);
  }
}

// The pair (i, j) closes an internal loop or bulge around (ip, jp). e covers the loop and the best
// fold inside the inner pair, so it compares directly with V(i, j), and the child still has to
// expand the inner pair.
void p_sub_folding::backtrack_VBI(int i, int j) {
  const int opt = V->get_energy(i, j);
  const long long reach = reach_of(opt);
  auto produce = [&](auto&& offer) { visit_internal(i, j, reach, offer); };
  replay(step_kind::internal, i, j, reach, produce, [&](int e, int ip, int jp) {
    if (!within_ceiling(e, opt)) return;
    struct_node* child = make_child(e, opt);
    mark_pair(child, i, j, letter(loop_kind::internal));
    push_interval(child, ip, jp, sub_region::pair, "no memeory");
    if (debug)
      std::printf(
          "Insert node in bt_VBI, i=%d, j=%d, ip=%d, jp=%d, i_energy=%d, increment=%d, "
          "V(i,j)=%d, V(ip,jp)=%d, type=%c\n",
          i, j, ip, jp, e, e - opt, opt, V->get_energy(ip, jp), V->get_type(ip, jp));
    insert_node(child);
  });
}

// Handles the one inner pair that visit_internal leaves out, (i + 1, j - 1), so that no structure
// is produced twice.
void p_sub_folding::backtrack_stack(int i, int j) {
  const int opt = V->get_energy(i, j);
  const int e = S->compute_energy(i, j);
  if (e >= INF || !within_ceiling(e, opt)) return;
  struct_node* child = make_child(e, opt);
  mark_pair(child, i, j, letter(loop_kind::stack));
  push_interval(child, i + 1, j - 1, sub_region::pair, "no memeory");
  if (debug) std::printf("Insert node in bt_stack, i=%d, j=%d\n", i, j);
  insert_node(child);
}

// Splits the inside of the loop at k into a stretch of one or more branches and a last single
// branch, so at least two helices lie inside. As the last branch is always the one split off, a
// given structure arises in one way.
void p_sub_folding::backtrack_multi(int i, int j) {
  const int opt = V->get_energy(i, j);
  // The closing terms depend on (i, j) and not on k, so they are worked out once and added to
  // every split.
  const int closing = VM_sub->closing_regular(i, j);
  auto produce = [&](auto&& offer) {
    VM_sub->visit_multi(i, j, [&](int inner, int k) { offer(inner + closing, k, 0); });
  };
  replay(step_kind::multi, i, j, reach_of(opt), produce, [&](int e, int k, int) {
    if (!within_ceiling(e, opt)) return;
    struct_node* child = make_child(e, opt);
    mark_pair(child, i, j, letter(loop_kind::multi));
    push_interval(child, i + 1, k, sub_region::multi_stretch, "no memeory");
    push_interval(child, k + 1, j - 1, sub_region::multi_branch, "no memeory");
    if (debug) std::printf("Insert node in bt_multi, i=%d, j=%d\n", i, j);
    insert_node(child);
  });
}

// The multiloop whose unpaired part contains the strand junction. With i = 3, L = 9 and j = 20,
// branches on both strands take 4..9 and 10..19; otherwise one strand holds at least two branches,
// split at k, and the other strand's part stays unpaired.
void p_sub_folding::backtrack_multi_link(int i, int j) {
  const int opt = V->get_energy(i, j);
  const int closing = VM_sub->closing_link(i, j);
  const int L = link;
  auto produce = [&](auto&& offer) {
    VM_sub->visit_multi_link(i, j, [&](int inner, junction_branches where, int k) {
      // The case travels in the third field of the step as an integer and is turned back into the
      // enumeration when the list is replayed.
      offer(inner + closing, k, static_cast<int>(where));
    });
  };
  replay(step_kind::junction, i, j, reach_of(opt), produce, [&](int e, int k, int at) {
    const junction_branches where = static_cast<junction_branches>(at);
    if (!within_ceiling(e, opt)) return;
    struct_node* child = make_child(e, opt);
    mark_pair(child, i, j, letter(loop_kind::junction));
    switch (where) {
      case junction_branches::both_strands:
        push_interval(child, i + 1, L, sub_region::junction_stretch, "no memeory");
        push_interval(child, L + 1, j - 1, sub_region::junction_stretch, "no memeory");
        break;
      case junction_branches::second_strand:
        push_interval(child, L + 1, k, sub_region::junction_stretch, "no memeory");
        push_interval(child, k + 1, j - 1, sub_region::junction_branch, "no memeory");
        break;
      case junction_branches::first_strand:
        push_interval(child, i + 1, k, sub_region::junction_stretch, "no memeory");
        push_interval(child, k + 1, L, sub_region::junction_branch, "no memeory");
        break;
    }
    if (debug) std::printf("Insert node in bt_multi, i=%d, j=%d\n", i, j);
    insert_node(child);
  });
}

// Either a shorter stretch i..k is followed by a last branch in k + 1..j, or a single branch
// starts at k and the bases i..k - 1 stay unpaired. No pair is marked here; that is left to the
// pair interval reached later.
void p_sub_folding::backtrack_MFM(int i, int j) {
  const int opt = VM_sub->get_FM_energy(i, j);
  auto produce = [&](auto&& offer) {
    VM_sub->visit_FM(i, j, [&](int e, stretch_cut cut, int k) { offer(e, k, static_cast<int>(cut)); });
  };
  replay(step_kind::stretch, i, j, reach_of(opt), produce, [&](int e, int k, int how) {
    const stretch_cut cut = static_cast<stretch_cut>(how);
    if (!within_ceiling(e, opt)) return;
    if (cut == stretch_cut::after_stretch && e - opt < 0)
      std::printf("SO WEIRED, %d, %d, %d\n", VM_sub->get_FM_energy(i, k),
                  VM_sub->get_FM1_energy(k + 1, j), opt);
    struct_node* child = make_child(e, opt);
    if (cut == stretch_cut::after_stretch) {
      push_interval(child, i, k, sub_region::multi_stretch, "no memeory");
      push_interval(child, k + 1, j, sub_region::multi_branch, "no memeory");
    } else {
      // The bases before k already show as dots in the structure, so they need no interval.
      push_interval(child, k, j, sub_region::multi_branch, "no memeory");
    }
    if (debug) std::printf("Insert node in bt_MFM, i=%d, j=%d\n", i, j);
    insert_node(child);
  });
}

// A branch starts with the pair (i, k), and the bases k + 1..j after it stay unpaired. The pair is
// marked when its own interval is expanded.
void p_sub_folding::backtrack_MFM1(int i, int j) {
  const int opt = VM_sub->get_FM1_energy(i, j);
  auto produce = [&](auto&& offer) { VM_sub->visit_FM1(i, j, [&](int e, int k) { offer(e, k, 0); }); };
  replay(step_kind::branch, i, j, reach_of(opt), produce, [&](int e, int k, int) {
    if (!within_ceiling(e, opt)) return;
    struct_node* child = make_child(e, opt);
    push_interval(child, i, k, sub_region::pair, "no memeory");
    if (debug) std::printf("Insert node in bt_MFM1, i=%d, j=%d\n", i, j);
    insert_node(child);
  });
}

// Same splits as backtrack_MFM, but priced from the junction tables and kept under a separate step
// kind, so the two lists for equal bounds do not mix. The parts must keep the junction kinds for
// the same reason.
void p_sub_folding::backtrack_MFM_link(int i, int j) {
  const int opt = VM_sub->get_FM_link_energy(i, j);
  auto produce = [&](auto&& offer) {
    VM_sub->visit_FM_link(i, j, [&](int e, stretch_cut cut, int k) { offer(e, k, static_cast<int>(cut)); });
  };
  replay(step_kind::junction_stretch, i, j, reach_of(opt), produce, [&](int e, int k, int how) {
    const stretch_cut cut = static_cast<stretch_cut>(how);
    if (!within_ceiling(e, opt)) return;
    if (cut == stretch_cut::after_stretch && e - opt < 0)
      std::printf("SO WEIRED, %d, %d, %d\n", VM_sub->get_FM_link_energy(i, k),
                  VM_sub->get_FM1_link_energy(k + 1, j), opt);
    struct_node* child = make_child(e, opt);
    if (cut == stretch_cut::after_stretch) {
      push_interval(child, i, k, sub_region::junction_stretch, "no memeory");
      push_interval(child, k + 1, j, sub_region::junction_branch, "no memeory");
    } else {
      push_interval(child, k, j, sub_region::junction_branch, "no memeory");
    }
    if (debug) std::printf("Insert node in bt_MFM, i=%d, j=%d\n", i, j);
    insert_node(child);
  });
}

// Once the branch is reduced to its pair (i, k), the junction kind ends: the pair interval is
// expanded like any other.
void p_sub_folding::backtrack_MFM1_link(int i, int j) {
  const int opt = VM_sub->get_FM1_link_energy(i, j);
  auto produce = [&](auto&& offer) {
    VM_sub->visit_FM1_link(i, j, [&](int e, int k) { offer(e, k, 0); });
  };
  replay(step_kind::junction_branch, i, j, reach_of(opt), produce, [&](int e, int k, int) {
    if (!within_ceiling(e, opt)) return;
    struct_node* child = make_child(e, opt);
    push_interval(child, i, k, sub_region::pair, "no memeory");
    if (debug) std::printf("Insert node in bt_MFM1, i=%d, j=%d\n", i, j);
    insert_node(child);
  });
}
