// The fill of several strands joined end to end.
#include "m_fill.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "common.h"
#include "loop_terms.h"
#include "m_junction_list.h"
#include "multi_loop_candidates.h"

namespace {

// Folds several strands, joined end to end, into one connected structure. Both constructors end in
// allocate_space, which encodes the bases and wires the loop objects to the pair matrix V. fill
// completes V and the multi-loop tables column by column, then W, the best energy of each prefix.
// backtrack needs those tables: it enumerates the candidates of a region again, takes the first
// minimum and queues the smaller regions inside. restrict_to, if used, must come before fill.
template <class T, class... Args>
std::unique_ptr<T> allocate_object(Args&&... args) {
  std::unique_ptr<T> object(new (std::nothrow) T(std::forward<Args>(args)...));
  if (!object) giveup("Cannot allocate memory", "m_fill");
  return object;
}

void check_length(std::size_t length) {
  // Compared as size_t, before the length is narrowed to int; a length equal to the maximum
  // passes.
  if (length > static_cast<std::size_t>(m_fill::kMaxLength)) {
    std::printf("Joined sequence too long; maximum allowed: %d\n", m_fill::kMaxLength);
    std::exit(1);
  }
}

}  // namespace

m_fill::m_fill(const std::vector<std::string>& strands, const model_tables& set) : tables(set) {
  if (strands.empty()) {
    std::printf("Empty sequence\n");
    std::exit(1);
  }
  std::size_t total = 0;
  for (const std::string& strand : strands) {
    check_sequence(strand.c_str());
    total += strand.size();
  }
  check_length(total);
  for (const std::string& strand : strands) {
    // The size before appending gives the previous strand's last index: strands of 3 and 4 bases
    // store 2.
    if (!sequence.empty()) b.push_back(static_cast<int>(sequence.size()) - 1);
    sequence += strand;
  }
  allocate_space();
}

m_fill::m_fill(const std::string& joined, const std::vector<int>& junctions, const model_tables& set)
    : tables(set), sequence(joined), b(junctions) {
  check_length(sequence.size());
  check_junction_list(static_cast<int>(b.size()), b.data(), length());
  // Every strand between the ends is checked like a folded strand.
  int first = 0;
  // One round more than there are junctions, for the last strand. With b = {2} and 7 bases the
  // pieces are 0 to 2 and 3 to 6.
  for (std::size_t k = 0; k <= b.size(); ++k) {
    const int last = k < b.size() ? b[k] : length() - 1;
    check_sequence(sequence.substr(first, last - first + 1).c_str());
    first = last + 1;
  }
  allocate_space();
}

void m_fill::allocate_space() {
  const int n = length();
  codes.resize(n);
  for (int k = 0; k < n; ++k) codes[k] = nuc_to_int(sequence[k]);
  const int num_b = static_cast<int>(b.size());
  int* ends = b.data();
  H = allocate_object<m_hairpin_loop>(&sequence[0], codes.data(), num_b, ends, n, tables);
  S = allocate_object<m_stacked_pair>(codes.data(), num_b, ends, n, tables);
  VBI = allocate_object<m_internal_loop>(codes.data(), num_b, ends, n, tables);
  VM = allocate_object<m_multi_loop>(codes.data(), num_b, ends, n, tables);
  // V keeps raw pointers to the codes and strand ends, so neither vector may grow after this
  // point.
  V = allocate_object<m_energy_matrix>(codes.data(), num_b, ends, n, tables);
  S->set_energy_matrix(V.get());
  VBI->set_energy_matrix(V.get());
  VM->set_energy_matrix(V.get());
  V->set_loops(H.get(), S.get(), VBI.get(), VM.get());
  // The exterior holds connected structures only; so do the loops inside.
  V->connected_only = true;
  W.assign(n, INF);
}

// The hairpin and stack objects need no pointer because V discards their candidates by loop kind.
// The structure is only borrowed and must outlive its use here.
void m_fill::restrict_to(m_given_structure* structure) {
  given = structure;
  V->given = structure;
  VBI->given = structure;
  VM->given = structure;
}

// Passes on the ways to finish the prefix 0 to j: leave j free, or end with a helix over i to j,
// possibly with one free base at either end, after the best prefix 0 to i - 1. fill and backtrack
// share this enumeration, so both see the same candidates in the same order.
template <class Visit>
void m_fill::visit_exterior(int j, Visit&& visit) const {
  using namespace loop_terms;
  const junction_set e{b.data(), static_cast<int>(b.size())};
  // A prefix of a given structure holds every pair it meets whole.
  if (given && !given->closed(0, j)) return;
  auto offer = [&](int energy, int candidate, int i) {
    if (!given || given->allows(letter(region::exterior), 0, j, candidate, i, -1))
      visit(energy, candidate, i);
  };
  // A base that starts a strand cannot be left free, since nothing would then tie its strand to
  // the prefix. With b = {2}, base 3 has to be covered by a helix.
  if (!e.after(j - 1)) offer(W[j - 1], free_last, 0);
  // A free end base dangles on the helix; no strand end lies between them.
  const bool j_free = e.dangles_3(j);
  for (int i = 0; i < j; ++i) {
    // The prefix must be feasible and must not finish at a strand end, or the helix would be
    // disconnected from it.
    if (i >= 1 && (e.after(i - 1) || W[i - 1] >= INF)) continue;
    const int before = i >= 1 ? W[i - 1] : 0;
    const bool i_free = e.dangles_5(i);
    const bool any = V->get_energy(i, j) < INF || (i_free && V->get_energy(i + 1, j) < INF) ||
                     (j_free && V->get_energy(i, j - 1) < INF) ||
                     (i_free && j_free && V->get_energy(i + 1, j - 1) < INF);
    if (!any) continue;
    const multi_loop_candidates::helix_sums s = multi_loop_candidates::helix_terms(*VM, e, i, j);
    // The sums cover four helix shapes at once, so each shape is offered only if its own pair has
    // a finite energy.
    if (V->get_energy(i, j) < INF) offer(s.e[0] + before, helix, i);
    if (i_free && V->get_energy(i + 1, j) < INF) offer(s.e[1] + before, helix_5, i);
    if (j_free && V->get_energy(i, j - 1) < INF) offer(s.e[2] + before, helix_3, i);
    if (i_free && j_free && V->get_energy(i + 1, j - 1) < INF)
      offer(s.e[3] + before, helix_53, i);
  }
}

void m_fill::fill() {
  const int n = length();
  for (int j = 0; j < n; ++j) {
    // V(i, j) builds on pairs ending before j, so the order of i within a column does not matter,
    // but the columns must advance in order.
    for (int i = 0; i < j; ++i) V->compute_energy(i, j);
    VM->compute_energy_WM(j);
    if (!b.empty()) VM->compute_energy_WM_link(j);
  }
  // One base has no pair and costs nothing; every later entry builds on the entries before it.
  W[0] = 0;
  for (int j = 1; j < n; ++j) {
    multi_loop_candidates::least_energy least;
    visit_exterior(j, least);
    W[j] = least.energy;
  }
}

std::string m_fill::backtrack() {
  using namespace loop_terms;
  using multi_loop_candidates::first_minimum;
  const int n = length();
  // An empty string, as opposed to a row of dots, reports that no admissible structure exists.
  if (energy() >= INF) return {};
  std::string structure(n, '.');
  struct region_of {
    char kind;
    int i, j;
  };
  std::vector<region_of> todo;
  todo.reserve(n + 4);
  todo.push_back({letter(region::exterior), 0, n - 1});
  auto note = [this](char kind, int i, int j, const first_minimum& best, int L) {
    if (given) given->record(kind, i, j, best.candidate, best.k, L);
  };
  while (!todo.empty()) {
    // Copied, because the pushes below may reuse or move the storage of the popped entry.
    const region_of r = todo.back();
    todo.pop_back();
    const int i = r.i, j = r.j;
    switch (static_cast<region>(r.kind)) {
      case region::exterior: {
        if (j == 0) break;
        first_minimum best;
        visit_exterior(j, best);
        // A fixed given structure compares candidate, k and L together, so the -1 must match what
        // visit_exterior passes to allows.
        note(r.kind, 0, j, best, -1);
        if (best.candidate == free_last) {
          todo.push_back({r.kind, 0, j - 1});
        } else if (best.candidate != 0) {
          const int h = best.k;
          // best.k is where the region with its free bases starts, not always the pair itself. For
          // j = 20, k = 5 and helix_53, the pair is (6, 19) and the prefix 0 to 4 remains.
          todo.push_back({letter(region::pair), h + frees_first(best.candidate),
                          j - frees_last(best.candidate)});
          if (h >= 1) todo.push_back({r.kind, 0, h - 1});
        }
        break;
      }
      case region::pair: {
        structure[i] = '(';
        structure[j] = ')';
        // Stored types select the loop, but not its inner pair or split, which are searched for
        // again.
        switch (static_cast<loop_kind>(V->get_type(i, j))) {
          case loop_kind::stack:
            todo.push_back({r.kind, i + 1, j - 1});
            break;
          case loop_kind::internal: {
            first_minimum best;  // the inner pair as (candidate, k) = (ip, jp)
            VBI->visit_inner(i, j, best);
            if (best.energy < INF) todo.push_back({r.kind, best.candidate, best.k});
            break;
          }
          case loop_kind::multi: {
            first_minimum best;
            VM->visit_regular(i, j, best);
            note('M', i, j, best, 0);
            const char stretch = letter(region::multi_stretch);
            // Each half holds at least one helix. For i = 2, j = 30, k = 14 and a free first base,
            // the stretches are 4 to 14 and 15 to 29.
            todo.push_back({stretch, i + 1 + frees_first(best.candidate), best.k});
            todo.push_back({stretch, best.k + 1, j - 1 - frees_last(best.candidate)});
            break;
          }
          case loop_kind::junction: {
            first_minimum best;
            int L = -1, best_L = -1;
            VM->visit_link(
                i, j,
                [&](int e, int c, int k) {
                  // The strand end is saved only when the candidate improves, because L moves on
                  // with the enumeration; a tie keeps the earlier candidate together with its own
                  // end.
                  if (e < best.energy) {
                    best(e, c, k);
                    best_L = L;
                  }
                },
                [&L](int end) { L = end; });
            note('O', i, j, best, best_L);
            const char stretch = letter(region::junction_stretch);
            const int k = best.k;
            switch (best.candidate) {
              case both_strands:
              case both_strands_5:
              case both_strands_3:
              case both_strands_53:  // split at the strand end
                todo.push_back({stretch, i + 1 + frees_first(best.candidate), best_L});
                todo.push_back({stretch, best_L + 1, j - 1 - frees_last(best.candidate)});
                break;
              // No helix lies before the strand end, so the part after it is split at k, less a
              // free base next to j for strand2_only_3.
              case strand2_only:
              case strand2_only_3:
                todo.push_back({stretch, best_L + 1, k});
                todo.push_back({stretch, k + 1, j - 1 - (best.candidate == strand2_only_3)});
                break;
              // The mirror case: the helices lie between i and the strand end, again split at k.
              case strand1_only:
              case strand1_only_5:
                todo.push_back({stretch, i + 1 + (best.candidate == strand1_only_5), k});
                todo.push_back({stretch, k + 1, best_L});
                break;
            }
            break;
          }
          default:  // a hairpin
            break;
        }
        break;
      }
      case region::multi_stretch:
      case region::junction_stretch: {
        // The two stretch kinds have separate tables and candidates, so the regions pushed below
        // for a stretch keep the same kind.
        const bool junction = r.kind == letter(region::junction_stretch);
        first_minimum best;
        if (junction)
          VM->visit_stretch<true>(i, j, best);
        else
          VM->visit_stretch<false>(i, j, best);
        note(r.kind, i, j, best, 0);
        switch (best.candidate) {
          case helix:
          case helix_5:
          case helix_3:
          case helix_53:
            todo.push_back({letter(region::pair), i + frees_first(best.candidate),
                            j - frees_last(best.candidate)});
            break;
          case free_first:
            todo.push_back({r.kind, i + 1, j});
            break;
          case free_last:
            todo.push_back({r.kind, i, j - 1});
            break;
          case split:
            todo.push_back({r.kind, i, best.k});
            todo.push_back({r.kind, best.k + 1, j});
            break;
        }
        break;
      }
    }
  }
  // '&' after the last base of every strand but the last.
  std::string written;
  written.reserve(n + b.size());
  // One forward index is enough if the ends ascend: with b = {2}, (((.))) is written as (((&.))).
  std::size_t next_end = 0;
  for (int x = 0; x < n; ++x) {
    written += structure[x];
    if (next_end < b.size() && b[next_end] == x) {
      written += '&';
      ++next_end;
    }
  }
  return written;
}
