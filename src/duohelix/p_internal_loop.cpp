// Internal loops and bulges of two joined strands.
#include "p_internal_loop.h"

#include <algorithm>

#include "energy_tables.h"
#include "loop_energies.h"
#include "p_energy_matrix.h"

using namespace loop_terms;

namespace {

// The loop between the outer pair (i, j) and the inner pair (ip, jp), without the inner
// pair's energy: the case list of loop_energies with the break after link.
template <bool kInfAsZero>
[[gnu::always_inline]] inline int loop_energy_of(const energy_tables& t, int i, int j, int ip,
                                                 int jp, const int* c, int link) {
  return loop_energies::internal_of<kInfAsZero>(t, i, j, ip, jp, c, strand_break{link});
}

int loop_energy(const energy_tables& t, int i, int j, int ip, int jp, const int* c, int link) {
  return loop_energies::internal(t, i, j, ip, jp, c, strand_break{link});
}

}  // namespace

// Lower bounds of the loop energies that the fill's search meets, except the 1x1,
// 1x2, 2x1 and 2x2 loops outside the junction (which the search always computes):
// least_junction for the loops that contain the junction, least_by_size[s] for the
// bulges and other internal loops of s unpaired bases. The search skips an inner
// pair whose V plus its bound cannot beat the best candidate so far.
void p_internal_loop::compute_bounds(const energy_tables& t) {
  const miscinfo& m = *t.misc;
  int top = 0;  // the most favourable dangles, 0 at worst
  int bottom = 0;
  int stacking = INF;
  int mismatch = INF;
  for (int a = 0; a < 4; ++a)
    for (int b = 0; b < 4; ++b)
      for (int x = 0; x < 4; ++x) {
        top = std::min(top, t.dangle_top[a][b][x]);
        bottom = std::min(bottom, t.dangle_bot[a][b][x]);
        for (int y = 0; y < 4; ++y) {
          stacking = std::min(stacking, t.stack[a][b][x][y]);
          mismatch = std::min(mismatch, t.tstacki[a][b][x][y]);
        }
      }
  const int au = clip(m.terminal_AU_penalty);
  // Two AU penalties, two single dangles and the two dangles of the far stretch;
  // the search replaces the terms of the outer pair by their values.
  least_junction = m.intermolecular_initiation + 2 * au + 2 * top + 2 * bottom;
  least_top = top;
  least_bottom = bottom;
  const int asymmetry =
      std::min(clip(MAXLOOP * std::min(m.asymmetry_penalty_array[0], m.asymmetry_penalty_array[1])),
               m.asymmetry_penalty_max_correction);
  least_by_size[0] = INF;
  for (int size = 1; size <= MAXLOOP; ++size) {
    const int bulge = size_penalty(t, size, 'B') + (size == 1 ? stacking : 2 * au);
    const int internal = size_penalty(t, size, 'I') + asymmetry + 2 * mismatch;
    least_by_size[size] = std::min(bulge, internal);
  }
  least_from_size[MAXLOOP] = least_by_size[MAXLOOP];
  for (int size = MAXLOOP - 1; size >= 0; --size)
    least_from_size[size] = std::min(least_by_size[size], least_from_size[size + 1]);
}

p_internal_loop::p_internal_loop(int* seq, int link_position, int length)
    : sequence(seq), seqlen(length), link(link_position) {
  compute_bounds(folding_tables);
}

void p_internal_loop::set_energy_matrix(p_energy_matrix* matrix) { V = matrix; }

int p_internal_loop::compute_energy(int i, int j) { return compute_energy_below(i, j, INF); }

namespace {

// The search of the fill over the inner pairs of one outer pair (i, j) for the least
// loop energy plus V(ip, jp). It reads the candidates whose inner pair is possible
// from the matrix's lists of possible pairs (which hold only pairs that can pair),
// over the ranges of for_each_inner_pair. The fill needs only the least value, so
// the rows are read from the inner pair nearest to j, where the good candidates
// usually are, and a candidate that a lower bound shows cannot be smaller is skipped.
class inner_pair_search {
 public:
  inner_pair_search(const p_internal_loop& loop, int i, int j, int bound)
      : loop_(loop),
        v_(*loop.V),
        c_(loop.sequence),
        link_(loop.link),
        i_(i),
        j_(j),
        best_(bound < INF ? bound : INF) {
    junction_bounds();
  }

  // Rows whose inner pair starts on strand 1 with i (or that see no break): the break,
  // if inside (i, j), can only lie between jp and j.
  void scan_rows_before_break(int ip_first, int ip_last);
  // Rows past the break: every loop holds it between i and ip.
  void scan_rows_after_break(int ip_first, int ip_last);
  // No possible candidate: the least sum over every pairable inner pair, INF terms
  // included (an impossible inner pair with a favourable loop lies just below INF).
  void scan_every_pair();

  int best() const { return best_; }

 private:
  using pair_entry = p_energy_matrix::possible_pair;

  // Bounds of the junction loops of this outer pair: the outer pair's own AU penalty
  // and dangles as they are, the inner pair's terms at their least.
  void junction_bounds() {
    least_junction5_ = least_junction3_ = loop_.least_junction;
    const strand_break b{link_};
    if (!b.encloses(i_, j_)) return;
    const miscinfo& m = *folding_tables.misc;
    const int* c = c_;
    const int fixed =
        m.intermolecular_initiation + terminal_au(m, c[i_], c[j_]) + clip(m.terminal_AU_penalty);
    const int top = dangle_3(folding_tables, c, j_, i_);     // i + 1 on the closing pair
    const int bottom = dangle_5(folding_tables, c, j_, i_);  // j - 1 on the closing pair
    // 5' side: the top of i+1 as stored (when i is not the last base of strand 1), the
    // bottom of ip-1 at least, and the 3' stretch: its top at least and the closing
    // pair's clipped bottom, or nothing when j is the first base of strand 2.
    least_junction5_ = fixed + (b.dangles_3(i_ + 1) ? top : 0) + loop_.least_bottom +
                       loop_.least_top + (b.dangles_5(j_ - 1) ? clip(bottom) : 0);
    // 3' side: the bottom of j-1 as stored, the top of jp+1 at least, and the 5'
    // stretch: the closing pair's clipped top and its bottom at least.
    least_junction3_ = fixed + (b.dangles_5(j_ - 1) ? bottom : 0) + loop_.least_top +
                       (b.dangles_3(i_ + 1) ? clip(top) : 0) + loop_.least_bottom;
  }

  // The possible inner pairs of row ip within the search range, [*first, *last).
  void row_range(int ip, const pair_entry*& first, const pair_entry*& last) const {
    const int jp_first = p_internal_loop::first_jp(i_, j_, ip);
    first = v_.possible_begin(ip);
    last = v_.possible_end(ip);
    if (jp_first > ip + 1) {
      first = std::lower_bound(first, last, jp_first,
                               [](const pair_entry& e, int jp) { return e.j < jp; });
    }
    while (last != first && last[-1].j >= j_) --last;  // later rows lack column j in the fill
  }

  void consider(int ip, int jp, int inner) {
    const int e = loop_energy_of<false>(folding_tables, i_, j_, ip, jp, c_, link_) + inner;
    if (e < best_) best_ = e;
  }

  const p_internal_loop& loop_;
  const p_energy_matrix& v_;
  const int* c_;
  const int link_;
  const int i_;
  const int j_;
  int best_;                   // a candidate counts when strictly below
  int least_junction5_ = INF;  // junction between i and ip
  int least_junction3_ = INF;  // junction between jp and j
};

void inner_pair_search::scan_rows_before_break(int ip_first, int ip_last) {
  const int cut = (link_ < j_) ? link_ : -1;  // inner pairs with jp <= cut hold the break
  for (int ip = ip_first; ip <= ip_last; ++ip) {
    const int branch1 = ip - i_ - 1;
    const bool small1 = branch1 == 1 || branch1 == 2;
    // The whole row is skipped when none of its candidates can beat the best: bulges
    // and internal loops of at least branch1 bases, and junction loops when the
    // break lies after ip; the small shapes are never skipped.
    if (!small1) {
      const int least = (cut >= ip) ? std::min(least_junction3_, loop_.least_from_size[branch1])
                                    : loop_.least_from_size[branch1];
      if (v_.possible_least[ip] + least >= best_) continue;
    }
    const pair_entry* first;
    const pair_entry* p;
    row_range(ip, first, p);
    // From the pair nearest to j down: first the loops without the break...
    while (p != first && p[-1].j > cut) {
      --p;
      const int branch2 = j_ - p->j - 1;
      if (p->energy + loop_.least_by_size[branch1 + branch2] >= best_ &&
          !(small1 && (branch2 == 1 || branch2 == 2)))
        continue;
      if (branch1 == 0 && branch2 == 0) continue;  // the stacked pair
      consider(ip, p->j, p->energy);
    }
    // ... then those with the break between jp and j.
    while (p != first) {
      --p;
      if (p->energy + least_junction3_ >= best_) continue;
      if (ip == i_ + 1 && p->j == j_ - 1) continue;  // the stacked pair
      consider(ip, p->j, p->energy);
    }
  }
}

void inner_pair_search::scan_rows_after_break(int ip_first, int ip_last) {
  for (int ip = ip_first; ip <= ip_last; ++ip) {
    if (v_.possible_least[ip] + least_junction5_ >= best_) continue;
    const pair_entry* first;
    const pair_entry* p;
    row_range(ip, first, p);
    while (p != first) {
      --p;
      if (p->energy + least_junction5_ >= best_) continue;
      if (ip == i_ + 1 && p->j == j_ - 1) continue;  // the stacked pair
      consider(ip, p->j, p->energy);
    }
  }
}

void inner_pair_search::scan_every_pair() {
  p_internal_loop::for_each_inner_pair(i_, j_, [&](int ip, int jp) {
    if (!pairs(c_[ip], c_[jp]) || (ip == i_ + 1 && jp == j_ - 1)) return;
    const int e = loop_energy(folding_tables, i_, j_, ip, jp, c_, link_) + v_.get_energy(ip, jp);
    if (e < best_) best_ = e;
  });
}

}  // namespace

int p_internal_loop::compute_energy_below(int i, int j, int bound) {
  inner_pair_search search(*this, i, j, bound);
  const int ip_last = last_ip(i, j);
  const strand_break b{link};
  const int plain_last = b.encloses(i, ip_last) ? link : ip_last;
  search.scan_rows_before_break(i + 1, plain_last);
  search.scan_rows_after_break(plain_last + 1, ip_last);
  const int best = search.best();
  if (bound < INF && best >= bound) return best;  // nothing below the bound
  if (best > kAcceptLimit) search.scan_every_pair();
  return search.best();
}

int p_internal_loop::get_loop_energy(int i, int j, int ip, int jp) const {
  if (!pairs(sequence[ip], sequence[jp])) return INF;
  if (loop_energies::plain_stack(i, j, ip, jp, strand_break{link})) return INF;
  return loop_energy(folding_tables, i, j, ip, jp, sequence, link);
}

int p_internal_loop::get_energy_str(int i, int j, int ip, int jp) {
  const int loop = get_loop_energy(i, j, ip, jp);
  if (loop >= INF) return INF;
  const int e = loop + V->get_energy(ip, jp);
  return e > kAcceptLimit ? INF : e;
}

int p_internal_loop::get_energy(int i, int j, int ip, int jp, int* sequence, int link) {
  return loop_energy(evaluation_tables, i, j, ip, jp, sequence, link);
}

int p_internal_loop::get_enthalpy(int i, int j, int ip, int jp, int* sequence, int link) {
  return loop_energy(enthalpy_tables, i, j, ip, jp, sequence, link);
}
