// Two-strand minimum-free-energy folding: the fill of V, WM, WM_link and W, the
// backtrack, and the library entry points.
#include "p_min_folding.h"

#include <cstdio>
#include <algorithm>
#include <cstring>

#include "common.h"
#include "globals.h"
#include "loop_terms.h"
#include "multi_loop_candidates.h"
#include "p_alloc.h"
#include "p_energy_matrix.h"
#include "p_hairpin_loop.h"
#include "p_internal_loop.h"
#include "p_multi_loop.h"
#include "p_stacked_pair.h"

namespace {

template <class T, class... Args>
std::unique_ptr<T> allocate_object(Args&&... args) {
  std::unique_ptr<T> object(new (std::nothrow) T(std::forward<Args>(args)...));
  if (!object) giveup("Cannot allocate memory", "energy");
  return object;
}

}  // namespace

using namespace loop_terms;
using multi_loop_candidates::first_minimum;

p_min_folding::p_min_folding(char* strand, const model_tables& set) : tables(set) {
  check_sequence(strand);
  sequence = strand;
  link = -1;
  allocate_space();
}

p_min_folding::p_min_folding(char* sequence1, char* sequence2, const model_tables& set) : tables(set) {
  check_sequence(sequence1);
  check_sequence(sequence2);
  const std::size_t len1 = std::strlen(sequence1);
  const std::size_t len2 = std::strlen(sequence2);
  joined = p_allocate_array<char>(len1 + len2 + 1, "energy");
  std::memcpy(joined.get(), sequence1, len1);
  std::memcpy(joined.get() + len1, sequence2, len2 + 1);
  sequence = joined.get();
  link = static_cast<int>(len1) - 1;
  allocate_space();
}

p_min_folding::~p_min_folding() = default;

void p_min_folding::allocate_space() {
  self_comp = 0;
  const int n = nb_nucleotides = static_cast<int>(std::strlen(sequence));
  f = p_allocate_array<minimum_fold>(n, "energy");
  W = p_allocate_array<int>(n, "energy");
  int_sequence = p_allocate_array<int>(n, "energy");
  // Room for every base in each code's list and its end mark.
  partners_of = p_allocate_array<int>(4 * (static_cast<std::size_t>(n) + 1), "energy");
  for (int k = 0; k < n; ++k) {
    W[k] = 0;
    int_sequence[k] = nuc_to_int(sequence[k]);
  }
  int* codes = int_sequence.get();
  H = allocate_object<p_hairpin_loop>(sequence, codes, link, n, tables);
  S = allocate_object<p_stacked_pair>(codes, link, n, tables);
  VBI = allocate_object<p_internal_loop>(codes, link, n, tables);
  VM = allocate_object<p_multi_loop>(codes, link, n, tables);
  V = allocate_object<p_energy_matrix>(codes, link, n, tables);
  structure = p_allocate_array<char>(n + 2, "energy");
  std::memset(structure.get(), '.', n);
  structure[n] = '\0';
  structure[n + 1] = '\0';
  stack_interval.reserve(n + 4);
  S->set_energy_matrix(V.get());
  VBI->set_energy_matrix(V.get());
  VM->set_energy_matrix(V.get());
  V->set_loops(H.get(), S.get(), VBI.get(), VM.get(), nullptr);
}

double p_min_folding::fold_sequence() {
  const int n = nb_nucleotides;
  const int* c = int_sequence.get();
  // partners_of[x * (n + 1) + k] is the k-th position, in order, whose base pairs with
  // the code x, n after the last: the cells of column j to compute are those of the
  // bases that pair with j.
  const int stride = n + 1;
  // Each position is written and kept when it pairs, without a branch: whether a base
  // pairs with the code is as hard to guess as the bases.
  int count[4] = {0, 0, 0, 0};
  for (int p = 0; p < n; ++p)
    for (int x = 0; x < 4; ++x) {
      partners_of[x * stride + count[x]] = p;
      count[x] += pairs(x, c[p]) ? 1 : 0;
    }
  for (int x = 0; x < 4; ++x) partners_of[x * stride + count[x]] = n;
  for (int j = 0; j < n; ++j) {
    V->begin_column(j);
    const int* partner = &partners_of[c[j] * stride];
    // A pair of bases less than four apart on one strand closes no loop (a hairpin needs
    // three unpaired bases, and every other loop a pair inside): only the pairs over the
    // break are asked so close.
    const int last = (link >= 0 && link < j && link > j - 4) ? link : j - 4;
    for (int k = 0; partner[k] <= last; ++k) V->compute_energy(partner[k], j);
    VM->compute_energy_WM(j);
    if (link > 0) VM->compute_energy_WM_link(j);
    // W reads the helix sums of the column, which the WM fill has just worked out.
    if (j >= 1) compute_W(j);
  }
  const double energy = W[n - 1] / 100.0;

  insert_node(0, n - 1, letter(region::exterior));
  stack_interval.back().energy = W[n - 1];
  while (!stack_interval.empty()) {
    seq_interval current = stack_interval.back();
    stack_interval.pop_back();
    backtrack(&current);
  }
  if (debug) print_result();
  return energy;
}

template <class Visit>
void p_min_folding::visit_W_br2_at(int j, int i, Visit&& visit) const {
  const strand_break b{link};
  const p_multi_loop::fill_cells_of_v cells{*VM, int_sequence.get()};
  const int* vj = V->column(j);
  const int* vj1 = V->column(j - 1);
  // A helix from h to j or j - 1 after the prefix 0..h-1, h = i or i + 1; the free end
  // bases beside it dangle on it (none across the break).
  const int acc = (i >= 1) ? W[i - 1] : 0;
  const multi_loop_candidates::helix_sums s = multi_loop_candidates::helix_terms(cells, b, i, j);
  if (vj[i] < INF) visit(s.e[0] + acc, helix, i);
  if (vj[i + 1] < INF) visit(s.e[1] + acc, helix_5, i);
  if (vj1[i] < INF) visit(s.e[2] + acc, helix_3, i);
  if (vj1[i + 1] < INF) visit(s.e[3] + acc, helix_53, i);
}

template <class Visit, class Done>
void p_min_folding::visit_W_br2(int j, Visit&& visit, Done&& done) const {
  for (int i = 0; i <= j - 4 && !done(); ++i) visit_W_br2_at(j, i, visit);
  // A pair over the break may close fewer than three bases: its helix, from i or i + 1 to
  // j or j - 1, then starts closer to j (the loop where the strands meet has no size).
  for (int i = std::max(0, j - 3); i <= j - 2 && !done(); ++i)
    if (i <= link && link < j) visit_W_br2_at(j, i, visit);
}

int p_min_folding::compute_W_br2(int j) {
  // The least helix candidate of each i, as the multi-loop fill worked it out for the
  // column (the exterior loop's own terms, without a dangle across the break).
  if (VM->helix_column_of != j) {
    int best = INF;
    visit_W_br2(j, [&best](int e, int, int) {
      if (e < best) best = e;
    });
    return best;
  }
  const int* helices = VM->exterior_helix_column();
  // Where no helix is present the column holds kNoHelix: with the prefix W[i - 1] added
  // it stays above INF, and in any case above W[i - 1] >= W[j - 1], so it never sets
  // W[j]. No test per i is needed.
  const int* w = W.get();
  int best = (j >= 4 && helices[0] < INF) ? helices[0] : INF;
  for (int i = 1; i <= j - 4; ++i) {
    const int e = helices[i] + w[i - 1];
    best = e < best ? e : best;
  }
  // The helices over the break that start closer to j than the column holds.
  for (int i = std::max(0, j - 3); i <= j - 2; ++i)
    if (i <= link && link < j)
      visit_W_br2_at(j, i, [&best](int e, int, int) { best = e < best ? e : best; });
  return best;
}

void p_min_folding::compute_W(int j) {
  const int br2 = compute_W_br2(j);
  W[j] = (br2 < W[j - 1]) ? br2 : W[j - 1];
}

double p_min_folding::duohelix() {
  double e = fold_sequence();
  insert_space(structure.get(), link);
  if (self_comp) e += 0.43;  // correction for a self-complementary duplex
  return e;
}

double p_min_folding::monohelix_slow() { return fold_sequence(); }

void p_min_folding::insert_node(int i, int j, char type) {
  seq_interval interval;
  interval.i = i;
  interval.j = j;
  interval.type = type;
  stack_interval.push_back(interval);
}

void p_min_folding::backtrack(seq_interval* cur_interval) {
  switch (static_cast<region>(cur_interval->type)) {
    case region::pair:
      backtrack_pair(cur_interval->i, cur_interval->j);
      break;
    case region::exterior:
      backtrack_exterior(cur_interval->j);
      break;
    case region::multi_stretch:
      backtrack_stretch(false, cur_interval->i, cur_interval->j);
      break;
    case region::junction_stretch:
      backtrack_stretch(true, cur_interval->i, cur_interval->j);
      break;
  }
}

void p_min_folding::backtrack_pair(int i, int j) {
  f[i].pair = static_cast<short>(j);
  f[j].pair = static_cast<short>(i);
  structure[i] = '(';
  structure[j] = ')';
  const char type = V->get_type(i, j);
  if (debug) std::printf("\t(%d,%d) LOOP - type %c\n", i, j, type);
  const loop_kind kind = static_cast<loop_kind>(type);
  if (kind != loop_kind::none) {
    f[i].type = type;
    f[j].type = type;
  }
  switch (kind) {
    case loop_kind::stack:
      insert_node(i + 1, j - 1, letter(region::pair));
      break;
    case loop_kind::internal:
      backtrack_internal(i, j);
      break;
    case loop_kind::multi:
      backtrack_multi(i, j);
      break;
    case loop_kind::junction:
      backtrack_junction(i, j);
      break;
    case loop_kind::hairpin:
    case loop_kind::none:
      break;
  }
}

void p_min_folding::backtrack_internal(int i, int j) {
  // The first inner pair that reaches the least, in the fill's order. The least is the
  // pair's own energy, which the fill took from this loop: the search ends at the first
  // inner pair that reaches it.
  const int target = V->get_energy(i, j);
  int best_ip = -1;
  int best_jp = -1;
  int least = INF;
  p_internal_loop::for_each_inner_pair(i, j, [&](int ip, int jp) {
    const int e = VBI->get_energy_str(i, j, ip, jp);
    if (e < least) {
      least = e;
      best_ip = ip;
      best_jp = jp;
    }
    return least <= target;
  });
  if (best_ip >= 0) insert_node(best_ip, best_jp, letter(region::pair));
}

void p_min_folding::backtrack_multi(int i, int j) {
  first_minimum best;
  VM->visit_regular(i, j, best);
  if (best.candidate == 0) return;
  // The candidates differ in whether i + 1 and j - 1 dangle on the closing pair.
  const char stretch = letter(region::multi_stretch);
  insert_node(i + 1 + frees_first(best.candidate), best.k, stretch);
  insert_node(best.k + 1, j - 1 - frees_last(best.candidate), stretch);
}

void p_min_folding::backtrack_junction(int i, int j) {
  first_minimum best;
  VM->visit_link(i, j, best);
  const int L = link;
  const int k = best.k;
  const char stretch = letter(region::junction_stretch);
  switch (best.candidate) {
    case both_strands:
    case both_strands_5:
    case both_strands_3:
    case both_strands_53:  // split at the break
      insert_node(i + 1 + frees_first(best.candidate), L, stretch);
      insert_node(L + 1, j - 1 - frees_last(best.candidate), stretch);
      break;
    case strand2_only:
      insert_node(L + 1, k, stretch);
      insert_node(k + 1, j - 1, stretch);
      break;
    case strand2_only_3:
      insert_node(L + 1, k, stretch);
      insert_node(k + 1, j - 2, stretch);
      break;
    case strand1_only:
      insert_node(i + 1, k, stretch);
      insert_node(k + 1, L, stretch);
      break;
    case strand1_only_5:
      insert_node(i + 2, k, stretch);
      insert_node(k + 1, L, stretch);
      break;
  }
}

void p_min_folding::backtrack_exterior(int j) {
  // Below four bases only a pair over the break can form.
  if (j <= 3 && !(link >= 0 && link < j)) return;
  if (debug) std::printf("\t(0,%d) FREE\n", j);
  first_minimum best;
  best(W[j - 1], 0, 0);  // the last base unpaired
  // A helix wins only when strictly below W[j - 1], which W[j] then is: the first
  // helix that reaches W[j] is the one, and no later i need be asked.
  if (W[j] < W[j - 1]) visit_W_br2(j, best, [&] { return best.energy <= W[j]; });
  if (best.candidate == 0) {
    insert_node(0, j - 1, letter(region::exterior));
    return;
  }
  const int h = best.k;  // the helix's 5' end region starts at h
  insert_node(h + frees_first(best.candidate), j - frees_last(best.candidate),
              letter(region::pair));
  if (h - 1 > 3 || (h - 1 > 0 && link < h - 1)) insert_node(0, h - 1, letter(region::exterior));
}

void p_min_folding::backtrack_stretch(bool junction, int i, int j) {
  if (debug) std::printf(junction ? "\t (%d,%d) M_WM_LINK\n" : "\t (%d,%d) M_WM\n", i, j);
  first_minimum best;
  VM->visit_stretch(junction, i, j, best);
  const char kind = letter(junction ? region::junction_stretch : region::multi_stretch);
  switch (best.candidate) {
    case helix:
    case helix_5:
    case helix_3:
    case helix_53:
      insert_node(i + frees_first(best.candidate), j - frees_last(best.candidate),
                  letter(region::pair));
      break;
    case free_first:
      if (j - i - 1 > 3) insert_node(i + 1, j, kind);
      break;
    case free_last:
      if (j - i - 1 > 3) insert_node(i, j - 1, kind);
      break;
    case split:
      if (best.k - i > 3) insert_node(i, best.k, kind);
      if (j - best.k - 1 > 3) insert_node(best.k + 1, j, kind);
      break;
  }
}

void p_min_folding::print_result() {
  const int n = nb_nucleotides;
  std::printf("Minimum energy: %d\n", W[n - 1]);
  for (int i = 0; i < n; ++i) {
    const int j = f[i].pair;
    if (j <= i) continue;
    int energy = V->get_energy(i, j);
    if (f[i].type == 'S' && i + 1 < n && f[i + 1].pair >= 0)
      energy -= V->get_energy(i + 1, f[i + 1].pair);
    std::printf("Pair (%d,%d), type %c,\tenergy %6d\n", i, j, f[i].type, energy);
  }
  std::printf(
      "0....,....1....,....2....,....3....,....4....,....5....,....6....,....7....,....8\n");
  std::printf("%s\n", sequence);
  std::printf("%s\n", structure.get());
}

void p_min_folding::return_structure(char* out) { std::strcpy(out, structure.get()); }

double duohelix_mfe(const model_tables& t, char* sequence1, char* sequence2, char* structure) {
  p_min_folding fold(sequence1, sequence2, t);
  const double energy = fold.duohelix();
  fold.return_structure(structure);
  return energy;
}

double monohelix_slow(const model_tables& t, char* sequence, char* structure) {
  p_min_folding fold(sequence, t);
  const double energy = fold.monohelix_slow();
  fold.return_structure(structure);
  return energy;
}

double duohelix_mfe(char* sequence1, char* sequence2, char* structure) {
  return duohelix_mfe(process_tables(), sequence1, sequence2, structure);
}

double monohelix_slow(char* sequence, char* structure) {
  return monohelix_slow(process_tables(), sequence, structure);
}
