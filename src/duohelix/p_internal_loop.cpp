// Internal loops and bulges of two joined strands.
#include "p_internal_loop.h"

#include <algorithm>

#include "energy_tables.h"
#include "loop_energies.h"
#include "p_alloc.h"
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
// 1x2, 2x1 and 2x2 loops outside the junction (which the search computes first):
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
  const std::size_t stride = static_cast<std::size_t>(length) + 1;
  partners = p_allocate_array<int>(4 * stride, "p_internal_loop");
  for (int x = 0; x < 4; ++x) {
    int* of_x = &partners[x * stride];
    of_x[0] = -1;
    for (int p = 0; p < length; ++p) of_x[p + 1] = pairs(x, seq[p]) ? p : of_x[p];
  }
}

void p_internal_loop::set_energy_matrix(p_energy_matrix* matrix) { V = matrix; }

int p_internal_loop::compute_energy(int i, int j) { return compute_energy_below(i, j, INF); }

namespace {

// The search of the fill over the inner pairs of one outer pair (i, j) for the least
// loop energy plus V(ip, jp), over the ranges of for_each_inner_pair, of the inner
// pairs that can pair and were given an energy below INF. Rows reads the
// inner pairs' energies: from the matrix's band of the last columns in the fill, from
// the cells themselves otherwise. The fill needs only the least value, so the rows are
// read from the inner pair nearest to j, where the good candidates usually are, and a
// candidate that a lower bound shows cannot be smaller is skipped.
template <class Rows>
class inner_pair_search {
 public:
  inner_pair_search(const p_internal_loop& loop, Rows rows, int i, int j, int bound)
      : loop_(loop),
        v_(*loop.V),
        rows_(rows),
        c_(loop.sequence),
        link_(loop.link),
        i_(i),
        j_(j),
        best_(bound < INF ? bound : INF),
        rows_least_(loop.V->rows_least_column == j ? loop.V->rows_least_from.get() : nullptr) {
    junction_bounds();
  }

  // Rows whose inner pair starts on strand 1 with i (or that see no break): the break,
  // if inside (i, j), can only lie between jp and j.
  void scan_rows_before_break(int ip_first, int ip_last);
  // Rows past the break: every loop holds it between i and ip.
  void scan_rows_after_break(int ip_first, int ip_last);

  // The 1x1, 1x2, 2x1 and 2x2 loops, whose energies come from tables of their own that
  // the bounds of the scans do not cover: computed first, so that the scans may pass
  // over them.
  void small_shapes() {
    const int ip_last = p_internal_loop::last_ip(i_, j_);
    for (int ip = i_ + 2; ip <= i_ + 3 && ip <= ip_last; ++ip) {
      const int jp_first = p_internal_loop::first_jp(i_, j_, ip);
      for (int jp = j_ - 2; jp >= j_ - 3 && jp >= jp_first; --jp) {
        const int inner = rows_(ip, jp);
        if (inner < INF) consider(ip, jp, inner);
      }
    }
  }

  int best() const { return best_; }

 private:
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

  void consider(int ip, int jp, int inner) {
    const int e = loop_energy_of<false>(folding_tables, i_, j_, ip, jp, c_, link_) + inner;
    if (e < best_) best_ = e;
  }

  const p_internal_loop& loop_;
  const p_energy_matrix& v_;
  const Rows rows_;
  const int* c_;
  const int link_;
  const int i_;
  const int j_;
  int best_;                   // a candidate counts when strictly below
  int least_junction5_ = INF;  // junction between i and ip
  int least_junction3_ = INF;  // junction between jp and j
  // rows_least_[ip]: no inner pair in the rows ip to j - 2 is below it; null when the
  // fill gives no such bound (it is not at column j in order).
  const int* const rows_least_;
};

// The inner pairs' energies from the band of the last columns: row(ip)[jp].
struct band_rows {
  const p_energy_matrix& v;
  struct row_of {
    const int* cells;
    int operator[](int jp) const { return cells[jp & (p_energy_matrix::kBand - 1)]; }
  };
  row_of row(int ip) const { return {v.band_row(ip)}; }
  int operator()(int ip, int jp) const { return row(ip)[jp]; }
};
// The same from the cells.
struct cell_rows {
  const p_energy_matrix& v;
  struct row_of {
    const p_energy_matrix& v;
    int ip;
    int operator[](int jp) const { return v.get_energy(ip, jp); }
  };
  row_of row(int ip) const { return {v, ip}; }
  int operator()(int ip, int jp) const { return v.get_energy(ip, jp); }
};

template <class Rows>
void inner_pair_search<Rows>::scan_rows_before_break(int ip_first, int ip_last) {
  const int cut = (link_ < j_) ? link_ : -1;  // inner pairs with jp <= cut hold the break
  for (int ip = ip_first; ip <= ip_last; ++ip) {
    const int branch1 = ip - i_ - 1;
    // The whole row is skipped when none of its candidates can beat the best: bulges
    // and internal loops of at least branch1 bases, and junction loops when the
    // break lies after ip. Neither bound falls with ip: when the rows from here on
    // cannot beat the best together, none of them can.
    const int least = (cut >= ip) ? std::min(least_junction3_, loop_.least_from_size[branch1])
                                  : loop_.least_from_size[branch1];
    if (rows_least_ && rows_least_[ip] + least >= best_) break;
    if (v_.possible_least[ip] + least >= best_) continue;
    const int jp_first = p_internal_loop::first_jp(i_, j_, ip);
    const int row_least = v_.possible_least[ip];
    const int* partner = loop_.partners_of(c_[ip]);
    const auto row = rows_.row(ip);
    int jp = partner[j_ - 1];
    // From the pair nearest to j down: first the loops without the break...
    const int plain_first = cut + 1 > jp_first ? cut + 1 : jp_first;
    for (; jp >= plain_first; jp = partner[jp - 1]) {
      const int branch2 = j_ - jp - 1;
      // Past the small shapes the loops only grow: none of the rest of the stretch
      // can win once the least of the row and of the sizes from here on cannot.
      if (row_least + loop_.least_from_size[branch1 + branch2] >= best_) {
        jp = partner[plain_first - 1];
        break;
      }
      // The bound first: it turns away most impossible inner pairs (INF) as well.
      const int inner = row[jp];
      if (inner + loop_.least_by_size[branch1 + branch2] >= best_) continue;
      if (inner >= INF) continue;
      if (branch1 == 0 && branch2 == 0) continue;  // the stacked pair
      consider(ip, jp, inner);
    }
    // ... then those with the break between jp and j.
    if (row_least + least_junction3_ >= best_) continue;
    for (; jp >= jp_first; jp = partner[jp - 1]) {
      const int inner = row[jp];
      if (inner + least_junction3_ >= best_ || inner >= INF) continue;
      if (ip == i_ + 1 && jp == j_ - 1) continue;  // the stacked pair
      consider(ip, jp, inner);
    }
  }
}

template <class Rows>
void inner_pair_search<Rows>::scan_rows_after_break(int ip_first, int ip_last) {
  if (rows_least_ && ip_first <= ip_last && rows_least_[ip_first] + least_junction5_ >= best_)
    return;
  for (int ip = ip_first; ip <= ip_last; ++ip) {
    if (v_.possible_least[ip] + least_junction5_ >= best_) continue;
    const int jp_first = p_internal_loop::first_jp(i_, j_, ip);
    const int* partner = loop_.partners_of(c_[ip]);
    const auto row = rows_.row(ip);
    for (int jp = partner[j_ - 1]; jp >= jp_first; jp = partner[jp - 1]) {
      const int inner = row[jp];
      if (inner + least_junction5_ >= best_ || inner >= INF) continue;
      if (ip == i_ + 1 && jp == j_ - 1) continue;  // the stacked pair
      consider(ip, jp, inner);
    }
  }
}

// No possible candidate: the least sum over every pairable inner pair, INF terms
// included (an impossible inner pair with a favourable loop lies just below INF).
int scan_every_pair(const p_internal_loop& loop, int i, int j, int best) {
  const int* c = loop.sequence;
  p_internal_loop::for_each_inner_pair(i, j, [&](int ip, int jp) {
    if (!pairs(c[ip], c[jp]) || (ip == i + 1 && jp == j - 1)) return;
    const int e =
        loop_energy(folding_tables, i, j, ip, jp, c, loop.link) + loop.V->get_energy(ip, jp);
    if (e < best) best = e;
  });
  return best;
}

template <class Rows>
int search_inner_pairs(const p_internal_loop& loop, Rows rows, int i, int j, int bound) {
  inner_pair_search<Rows> search(loop, rows, i, j, bound);
  search.small_shapes();
  const int ip_last = p_internal_loop::last_ip(i, j);
  const strand_break b{loop.link};
  const int plain_last = b.encloses(i, ip_last) ? loop.link : ip_last;
  search.scan_rows_before_break(i + 1, plain_last);
  search.scan_rows_after_break(plain_last + 1, ip_last);
  return search.best();
}

}  // namespace

int p_internal_loop::compute_energy_below(int i, int j, int bound) {
  // The inner pairs lie in the columns j - MAXLOOP - 1 to j - 1.
  const int first = j - MAXLOOP - 1;
  V->reach_column(j - 1);
  const int best = V->band_holds(first < 0 ? 0 : first, j - 1)
                       ? search_inner_pairs(*this, band_rows{*V}, i, j, bound)
                       : search_inner_pairs(*this, cell_rows{*V}, i, j, bound);
  if (bound < INF && best >= bound) return best;  // nothing below the bound
  if (best > kAcceptLimit) return scan_every_pair(*this, i, j, best);
  return best;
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
