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

// The search's tables. A bulge of two or more bases pays its size penalty and the AU
// penalties of its pairs; an internal loop past the small shapes its size penalty, its
// asymmetry and the mismatches of its pairs (at their least here). least_junction bounds
// the loops that contain the junction: two AU penalties, two single dangles and the two
// dangles of the far stretch; the search replaces the terms of the outer pair by their
// values.
void p_internal_loop::compute_bounds(const energy_tables& t) {
  const miscinfo& m = *t.misc;
  int top = 0;  // the most favourable dangles, 0 at worst
  int bottom = 0;
  for (int a = 0; a < 4; ++a)
    for (int b = 0; b < 4; ++b)
      for (int x = 0; x < 4; ++x) {
        top = std::min(top, t.dangle_top[a][b][x]);
        bottom = std::min(bottom, t.dangle_bot[a][b][x]);
      }
  const int au = clip(m.terminal_AU_penalty);
  // The mismatches of the pairs that can pair, at their least.
  int mismatch = INF;
  for (int a = 0; a < 4; ++a)
    for (int b = 0; b < 4; ++b) {
      if (!pairs(a, b)) continue;
      const int* entries = &t.tstacki[a][b][0][0];
      for (int k = 0; k < 16; ++k) mismatch = std::min(mismatch, entries[k]);
    }
  least_mismatch = mismatch;
  least_junction = m.intermolecular_initiation + 2 * au + 2 * top + 2 * bottom;
  least_junction_closing = m.intermolecular_initiation + au + top + bottom;
  least_top = top;
  least_bottom = bottom;
  const int asymmetry =
      std::min(clip(MAXLOOP * std::min(m.asymmetry_penalty_array[0], m.asymmetry_penalty_array[1])),
               m.asymmetry_penalty_max_correction);
  bulge_penalty[0] = internal_penalty[0] = 0;  // no loop
  least_bulge_from[MAXLOOP + 1] = least_internal_from[MAXLOOP + 1] = INF;
  for (int size = MAXLOOP; size >= 0; --size) {
    if (size > 0) {
      bulge_penalty[size] = size_penalty(t, size, 'B');
      internal_penalty[size] = size_penalty(t, size, 'I');
    }
    // The scans price bulges of two bases or more, internal loops of four or more.
    const int bulge = size >= 2 ? bulge_penalty[size] + 2 * au : INF;
    const int internal = size >= 4 ? internal_penalty[size] + asymmetry + 2 * mismatch : INF;
    least_bulge_from[size] = std::min(bulge, least_bulge_from[size + 1]);
    least_internal_from[size] = std::min(internal, least_internal_from[size + 1]);
  }
  // The rows: the bulges of the first from two bases on, the 1xn loops of the second
  // from 1x3, and in the others a bulge, an nx1 loop and larger.
  least_in_row[0] = least_bulge_from[2];
  least_in_row[1] = least_internal_from[4];
  for (int b = 2; b <= MAXLOOP + 1; ++b)
    least_in_row[b] =
        std::min(least_bulge_from[b], least_internal_from[b + 1 <= MAXLOOP ? b + 1 : MAXLOOP + 1]);
  least_in_rows_from[MAXLOOP + 1] = least_in_row[MAXLOOP + 1];
  for (int b = MAXLOOP; b >= 0; --b)
    least_in_rows_from[b] = std::min(least_in_row[b], least_in_rows_from[b + 1]);
}

p_internal_loop::p_internal_loop(int* seq, int link_position, int length, const model_tables& set)
    : tables(set), fill_tables(set.folding), sequence(seq), seqlen(length), link(link_position) {
  compute_bounds(fill_tables);
  const std::size_t stride = static_cast<std::size_t>(length) + 1;
  partners = p_allocate_array<int>(4 * stride, "p_internal_loop");
  for (int x = 0; x < 4; ++x) {
    int* of_x = &partners[x * stride];
    int last = -1;
    of_x[0] = last;
    for (int p = 0; p < length; ++p) {
      last = pick(pairs(x, seq[p]), p, last);
      of_x[p + 1] = last;
    }
  }
}

void p_internal_loop::set_energy_matrix(p_energy_matrix* matrix) { V = matrix; }

int p_internal_loop::compute_energy(int i, int j) { return compute_energy_below(i, j, INF); }

namespace {

// The lesser of best and e, a loop's sum with the inner cell's V, when that cell is
// possible (below INF); without a branch on the cell.
[[gnu::always_inline]] inline int least_if_possible(int best, int inner, int e) {
  const int sum = pick(inner < INF, e, INF);
  return sum < best ? sum : best;
}

// The inner pairs' V: from the band of the last columns in the fill, from the cells
// themselves otherwise. row(ip)[jp].
struct band_rows {
  const p_energy_matrix& v;
  struct row_of {
    const int* cells;
    int operator[](int jp) const { return cells[jp & (p_energy_matrix::kBand - 1)]; }
  };
  row_of row(int ip) const { return {v.band_row(ip)}; }
};
struct cell_rows {
  const p_energy_matrix& v;
  struct row_of {
    const p_energy_matrix& v;
    int ip;
    int operator[](int jp) const { return v.get_energy(ip, jp); }
  };
  row_of row(int ip) const { return {v, ip}; }
};

// The bulges of one base and the 1x1, 1x2, 2x1 and 2x2 loops of (i, j) whose inner pair
// lies no more than room5 bases past i and room3 bases before j (3: all of them), each
// from its own table: offer(ip, jp, price), price(ip, jp) the loop without V(ip, jp).
template <class Offer>
[[gnu::always_inline]] inline void visit_small_loops(const p_internal_loop& loop, int i, int j,
                                                     int room5, int room3, Offer&& offer) {
  const energy_tables& t = loop.fill_tables;
  const int* c = loop.sequence;
  auto bulge = [&](int ip, int jp) __attribute__((always_inline)) {
    return loop.bulge_penalty[1] + loop_energies::bulge_terms<false>(t, i, j, ip, jp, c, 1);
  };
  auto shape = [&](int ip, int jp) __attribute__((always_inline)) {
    return loop_energies::small_internal<false>(t, i, j, ip, jp, c, ip - i - 1, j - jp - 1);
  };
  if (room5 >= 1 && room3 >= 2) offer(i + 1, j - 2, bulge);
  if (room5 < 2 || room3 < 1) return;
  offer(i + 2, j - 1, bulge);
  if (room3 < 2) return;
  offer(i + 2, j - 2, shape);
  if (room3 >= 3) offer(i + 2, j - 3, shape);
  if (room5 < 3) return;
  offer(i + 3, j - 2, shape);
  if (room3 >= 3) offer(i + 3, j - 3, shape);
}

// The least loop over the break of (i, j), from the matrix's least inner sums, every inner
// pair of (i, j) in range. The break between i and ip (j >= link + 3): inner pairs on
// strand 2, by the free bases between jp and j; with none, the inner pair (i + 1, j - 1)
// would be the stack.
int junction_least_5(const p_internal_loop& loop, int i, int j) {
  const energy_tables& t = loop.fill_tables;
  const int link = loop.link;
  p_energy_matrix& v = *loop.V;
  const loop_energies::junction_part o =
      loop_energies::junction_closing_5(t, loop.sequence, strand_break{link}, i, j, as_stored{});
  const int base = t.misc->intermolecular_initiation + o.stem;
  const p_energy_matrix::junction_least& one = v.junction[j - 2];
  return base + std::min({i == link ? v.junction[j - 1].past5 : v.junction[j - 1].stem5,
                          one.stretch5, o.stretch + one.stem5,
                          o.stretch + v.junction5_up_to(j - 3)});
}
// The break between jp and j (i + 2 <= link): inner pairs on strand 1, by the free bases
// between i and ip.
int junction_least_3(const p_internal_loop& loop, int i, int j) {
  const energy_tables& t = loop.fill_tables;
  const int link = loop.link;
  p_energy_matrix& v = *loop.V;
  const loop_energies::junction_part o =
      loop_energies::junction_closing_3(t, loop.sequence, strand_break{link}, i, j, as_stored{});
  const int base = t.misc->intermolecular_initiation + o.stem;
  const p_energy_matrix::junction_least& one = v.junction[i + 2];
  return base + std::min({j == link + 1 ? v.junction[i + 1].before3 : v.junction[i + 1].stem3,
                          one.stretch3, o.stretch + one.stem3,
                          o.stretch + v.junction3_from_row(i + 3)});
}

// The search of the fill over the inner pairs of one outer pair (i, j), over the ranges
// of for_each_inner_pair, for the least loop energy plus V(ip, jp). The fill needs only
// the least value, and only when it lies below the bound.
// - The bulges of one base and the 1x1, 1x2, 2x1 and 2x2 loops, each with a table of its
//   own, are computed one by one.
// - The other bulges and internal loops (plain loops: no strand end inside) are their
//   size terms, the closing pair's AU penalty or mismatch, and the inner pair's sum of
//   the band; the rows are read from the pair nearest to j, where the good candidates
//   usually are, and a run of candidates whose lower bound cannot beat the best is
//   passed over.
// - The loops that hold the break are the closing pair's part plus the inner pair's part
//   and V (loop_energies::junction_loop); the matrix keeps the least inner sums by column
//   and by row, so when the size limit does not cut the inner pairs short, each side of
//   the break takes three reads. Otherwise the rows are scanned with a lower bound.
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
    const strand_break b{link_};
    encloses_ = b.encloses(i, j);
    const int ip_last = p_internal_loop::last_ip(i, j);
    plain_ip_last_ = (encloses_ && link_ < ip_last) ? link_ : ip_last;
    plain_jp_first_ = encloses_ ? link_ + 1 : i + 2;
  }
  bool encloses() const { return encloses_; }
  int best() const { return best_; }

  // The bulges of one base and the 1x1, 1x2, 2x1 and 2x2 loops.
  [[gnu::always_inline]] void small_loops() {
    if (i_ + 3 <= plain_ip_last_ && j_ - 3 >= plain_jp_first_ && i_ + 3 < j_ - 3) {
      // All six in range: no check but whether the inner pair is possible.
      visit_small_loops(loop_, i_, j_, 3, 3, [&](int ip, int jp, auto price) {
        const int inner = rows_.row(ip)[jp];
        best_ = least_if_possible(best_, inner, price(ip, jp) + inner);
      });
      return;
    }
    visit_small_loops(loop_, i_, j_, 3, 3, [&](int ip, int jp, auto price) {
      offer_plain(ip, jp, [&] { return price(ip, jp); });
    });
  }

  // Whether the rows of the plain loops may hold a candidate below the best.
  bool plain_rows_may_win() const {
    const int ip = i_ + 1;
    if (ip > plain_ip_last_) return false;
    return !rows_least_ || rows_least_[ip] + loop_.least_in_rows_from[0] < best_;
  }

  // The other plain loops, row by row.
  void plain_rows() {
    const energy_tables& t = loop_.fill_tables;
    const miscinfo& m = *t.misc;
    const int* c = c_;
    const int i = i_;
    const int j = j_;
    const p_internal_loop& loop = loop_;
    // The best so far in a local: the stores to it then alias none of the tables read.
    int best = best_;
    // The bounds count the closing pair's terms at their least over every pair; this
    // pair's own lie above that by over_bulge (its AU penalty) and over_internal (its
    // mismatch), and every loop of the rows by at least the lesser of the two.
    const int over_bulge = terminal_au(m, c[i], c[j]) - clip(m.terminal_AU_penalty);
    const int mismatch = m.gail_rule != 0 ? std::min(closing_mismatch(false), closing_mismatch(true))
                                          : closing_mismatch(false);
    const int over_internal = mismatch - loop.least_mismatch;
    const int over = std::min(over_bulge, over_internal);
    for (int ip = i + 1; ip <= plain_ip_last_; ++ip) {
      const int b1 = ip - i - 1;
      if (rows_least_ && rows_least_[ip] + loop.least_in_rows_from[b1] + over >= best) break;
      const int row_least = v_.possible_least[ip];
      if (row_least + loop.least_in_row[b1] + over >= best) continue;
      const int jp_first = std::max(p_internal_loop::first_jp(i, j, ip), plain_jp_first_);
      const int* partner = loop.partners_of(c[ip]);
      const auto row = rows_.row(ip);
      auto bulge = [&](int size, int jp, int x) {
        return loop.bulge_penalty[size] + x +
               loop_energies::bulge_terms<false>(t, i, j, ip, jp, c, size);
      };
      auto internal = [&](int b2, int jp, int x) {
        const bool as_a = loop_energies::mismatches_as_a(m, b1, b2);
        return loop.internal_penalty[b1 + b2] + loop_energies::asymmetry(m, b1, b2) + x +
               closing_mismatch(as_a) + loop_energies::inner_mismatch<false>(t, c, ip, jp, as_a);
      };
      if (b1 == 0) {  // bulges on the 3' side
        run(best, partner, row, j - 3, jp_first, b1, row_least, loop.least_bulge_from, over_bulge,
            [&](int b2, int jp, int x) { return bulge(b2, jp, x); });
        continue;
      }
      if (b1 == 1) {  // 1xn loops
        run(best, partner, row, j - 4, jp_first, b1, row_least, loop.least_internal_from,
            over_internal, internal);
        continue;
      }
      if (j - 1 >= jp_first) {  // a bulge on the 5' side
        offer(best, row[j - 1], loop.least_bulge_from[b1] + over_bulge,
              [&](int x) { return bulge(b1, j - 1, x); });
      }
      if (b1 >= 3 && j - 2 >= jp_first) {  // an nx1 loop
        offer(best, row[j - 2], loop.least_internal_from[b1 + 1] + over_internal,
              [&](int x) { return internal(1, j - 2, x); });
      }
      run(best, partner, row, b1 == 2 ? j - 4 : j - 3, jp_first, b1, row_least,
          loop.least_internal_from, over_internal, internal);
    }
    best_ = best;
  }

  // The loops that hold the break from the matrix's least inner sums: every inner pair
  // of (i, j) in range.
  void junction_least() {
    if (j_ >= link_ + 3) keep(junction_least_5(loop_, i_, j_));
    if (i_ + 2 <= link_) keep(junction_least_3(loop_, i_, j_));
  }

  // The same by scanning the rows, each loop computed whole where a lower bound does
  // not turn it away.
  void junction_rows() {
    junction_bounds();
    const int ip_last = p_internal_loop::last_ip(i_, j_);
    // The break between jp and j: the rows to link, their pairs to link.
    for (int ip = i_ + 1; ip <= ip_last && ip <= link_; ++ip) {
      if (v_.possible_least[ip] + least_junction3_ >= best_) continue;
      scan_junction_row(ip, link_, least_junction3_);
    }
    // The break between i and ip: the rows past link.
    for (int ip = link_ + 1; ip <= ip_last; ++ip) {
      if (v_.possible_least[ip] + least_junction5_ >= best_) continue;
      scan_junction_row(ip, j_ - 1, least_junction5_);
    }
  }

 private:
  // The closing pair's mismatch (as A or not), worked out when first asked for.
  int closing_mismatch(bool as_a) {
    int& m = closing_mismatch_[as_a ? 1 : 0];
    if (m == kNotYet) m = loop_energies::closing_mismatch<false>(loop_.fill_tables, c_, i_, j_, as_a);
    return m;
  }
  void keep(int e) {
    if (e < best_) best_ = e;
  }
  // The plain loop (ip, jp) of the given energy beside V(ip, jp), when in range and
  // possible.
  template <class Loop>
  void offer_plain(int ip, int jp, Loop loop) {
    if (ip >= jp || ip > plain_ip_last_ || jp < plain_jp_first_) return;
    const int inner = rows_.row(ip)[jp];
    if (inner < INF) keep(loop() + inner);
  }
  // A candidate on the inner pair's V = x, priced by cost(x) when the least of its loop
  // does not turn it away.
  template <class Cost>
  static void offer(int& best, int x, int least, Cost cost) {
    if (x + least >= best || x >= INF) return;
    const int e = cost(x);
    if (e < best) best = e;
  }
  // The candidates of one row from jp_from down to jp_to, those that can pair, priced
  // by cost(branch2, jp, V(ip, jp)); least_from[size] + over bounds their loops.
  template <class Row, class Cost>
  void run(int& best, const int* partner, Row row, int jp_from, int jp_to, int b1, int row_least,
           const int* least_from, int over, Cost cost) const {
    if (jp_from < jp_to) return;
    const int j = j_;
    for (int jp = partner[jp_from]; jp >= jp_to; jp = partner[jp - 1]) {
      const int b2 = j - jp - 1;
      const int least = least_from[b1 + b2] + over;
      // Past here the loops only grow: none of the rest of the row can win.
      if (row_least + least >= best) break;
      const int x = row[jp];
      if ((x + least >= best) | (x >= INF)) continue;  // one branch for the two
      const int e = cost(b2, jp, x);
      if (e < best) best = e;
    }
  }

  // Bounds of the junction loops of this outer pair: the outer pair's own AU penalty
  // and dangles as they are, the inner pair's terms at their least.
  void junction_bounds() {
    const strand_break b{link_};
    const miscinfo& m = *loop_.fill_tables.misc;
    const int* c = c_;
    const int fixed =
        m.intermolecular_initiation + terminal_au(m, c[i_], c[j_]) + clip(m.terminal_AU_penalty);
    const int top = dangle_3(loop_.fill_tables, c, j_, i_);     // i + 1 on the closing pair
    const int bottom = dangle_5(loop_.fill_tables, c, j_, i_);  // j - 1 on the closing pair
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

  void scan_junction_row(int ip, int jp_last, int least) {
    const int jp_first = p_internal_loop::first_jp(i_, j_, ip);
    const int* partner = loop_.partners_of(c_[ip]);
    const auto row = rows_.row(ip);
    for (int jp = partner[jp_last]; jp >= jp_first; jp = partner[jp - 1]) {
      const int inner = row[jp];
      if (inner + least >= best_ || inner >= INF) continue;
      if (ip == i_ + 1 && jp == j_ - 1) continue;  // the stacked pair
      keep(loop_energy_of<false>(loop_.fill_tables, i_, j_, ip, jp, c_, link_) + inner);
    }
  }

  const p_internal_loop& loop_;
  const p_energy_matrix& v_;
  const Rows rows_;
  const int* c_;
  const int link_;
  const int i_;
  const int j_;
  int best_;  // a candidate counts when strictly below
  // rows_least_[ip]: no sum of the band in the rows ip to j - 2 is below it; null when
  // the fill gives no such bound (it is not at column j in order).
  const int* const rows_least_;
  static constexpr int kNotYet = -INF;
  int closing_mismatch_[2] = {kNotYet, kNotYet};
  bool encloses_;
  int plain_ip_last_;          // the plain loops: ip up to this...
  int plain_jp_first_;         // ... and jp from this
  int least_junction5_ = INF;  // junction between i and ip
  int least_junction3_ = INF;  // junction between jp and j
};

// No possible candidate: the least sum over every pairable inner pair, INF terms
// included (an impossible inner pair with a favourable loop lies just below INF).
[[gnu::noinline]] int scan_every_pair(const p_internal_loop& loop, int i, int j) {
  const int* c = loop.sequence;
  int best = INF;
  p_internal_loop::for_each_inner_pair(i, j, [&](int ip, int jp) {
    if (!pairs(c[ip], c[jp]) || (ip == i + 1 && jp == j - 1)) return;
    const int e =
        loop_energy(loop.fill_tables, i, j, ip, jp, c, loop.link) + loop.V->get_energy(ip, jp);
    if (e < best) best = e;
  });
  return best;
}

template <class Rows>
[[gnu::always_inline]] inline int search_inner_pairs(const p_internal_loop& loop, Rows rows, int i,
                                                     int j, int bound) {
  inner_pair_search<Rows> search(loop, rows, i, j, bound);
  search.small_loops();
  if (search.encloses()) {
    if (j - i <= MAXLOOP + 3 && loop.V->junction_least_exact) {
      search.junction_least();
    } else {
      search.junction_rows();
    }
  }
  if (search.plain_rows_may_win()) search.plain_rows();
  return search.best();
}

// The fill's search of a short outer pair, with the same candidates as search_inner_pairs:
// no more than MAXLOOP + 3 bases from i to j, so that the size limit cuts no inner pair
// short, the band holding the inner pairs, the fill at column j in order and a bound.
// The six small loops each read their inner pair's cell where the break allows; the loops
// that hold the break are priced on each side of it when a bound over that side (the
// initiation, the most favourable AU penalty and dangles of the closing pair and the
// least inner sum of the side that the matrix keeps) can win; the plain rows when the
// least of their rows can.
int search_short(const p_internal_loop& loop, int i, int j, int bound) {
  p_energy_matrix& v = *loop.V;
  const int link = loop.link;
  const band_rows rows{v};
  int best = bound;
  auto keep = [&best](int e) {
    if (e < best) best = e;
  };
  const strand_break b{link};
  const bool encloses = b.encloses(i, j);
  // The plain loops lie on one side of the break: ip up to link and jp past it. The
  // small loops are room5 bases or fewer past i and room3 or fewer before j.
  const int room5 = encloses ? link - i : 3;
  const int room3 = encloses ? j - 1 - link : 3;
  // A cell with ip >= jp holds INF, and so does one on one strand with jp - ip < 4: the
  // fill in column order asks no such pair.
  // Each loop priced whether its inner pair is possible or not (least_if_possible).
  visit_small_loops(loop, i, j, room5, room3, [&](int ip, int jp, auto price) {
    const int inner = rows.row(ip)[jp];
    best = least_if_possible(best, inner, price(ip, jp) + inner);
  });
  if (encloses) {
    const bool side5 = j >= link + 3;  // the break between i and ip
    const bool side3 = i + 2 <= link;  // the break between jp and j
    // Each side is priced when its bound can win: the closing pair's part at its least
    // (least_junction_closing) and the least inner sum of that side.
    if (side5 && loop.least_junction_closing + v.junction5_up_to(j - 1) < best)
      keep(junction_least_5(loop, i, j));
    if (side3 && loop.least_junction_closing + v.junction3_from_row(i + 1) < best)
      keep(junction_least_3(loop, i, j));
  }
  const int plain_ip_last = (encloses && link < j - 2) ? link : j - 2;
  if (i + 1 <= plain_ip_last && v.rows_least_from[i + 1] + loop.least_in_rows_from[0] < best) {
    inner_pair_search<band_rows> search(loop, rows, i, j, best);
    search.plain_rows();
    best = search.best();
  }
  return best;
}

// Every other search: the cells from the band or from the matrix, any bound.
[[gnu::noinline]] int search_any(const p_internal_loop& loop, int i, int j, int bound) {
  p_energy_matrix& v = *loop.V;
  // The inner pairs lie in the columns j - MAXLOOP - 1 to j - 1.
  const int first = j - MAXLOOP - 1;
  v.reach_column(j - 1);
  const int best = v.band_holds(first < 0 ? 0 : first, j - 1)
                       ? search_inner_pairs(loop, band_rows{v}, i, j, bound)
                       : search_inner_pairs(loop, cell_rows{v}, i, j, bound);
  if (bound < INF && best >= bound) return best;  // nothing below the bound
  if (best > kAcceptLimit) return scan_every_pair(loop, i, j);
  return best;
}

}  // namespace

int p_internal_loop::compute_energy_below(int i, int j, int bound) {
  if (j - i > MAXLOOP + 3) return search_any(*this, i, j, bound);
  // Two bases or fewer between i and j: no inner pair but the stacked one.
  if (j - i <= 3) return bound < INF ? bound : INF;
  // The inner pairs lie in the columns j - MAXLOOP - 1 to j - 1.
  const int first = j - MAXLOOP - 1;
  V->reach_column(j - 1);
  if (V->band_holds(first < 0 ? 0 : first, j - 1) && bound < INF && V->rows_least_column == j &&
      V->junction_least_exact) {
    const int best = search_short(*this, i, j, bound);
    if (best < bound && best > kAcceptLimit) return scan_every_pair(*this, i, j);
    return best;
  }
  return search_any(*this, i, j, bound);
}

namespace {

// The loop (i, j) on the inner pair (ip, jp) as the fill reads it; INF when the inner
// bases cannot pair or the loop is a plain stack.
[[gnu::always_inline]] inline int loop_of_pair(const p_internal_loop& loop, int i, int j, int ip,
                                               int jp) {
  const int* c = loop.sequence;
  if (!pairs(c[ip], c[jp])) return INF;
  if (loop_energies::plain_stack(i, j, ip, jp, strand_break{loop.link})) return INF;
  return loop_energy(loop.fill_tables, i, j, ip, jp, c, loop.link);
}

}  // namespace

int p_internal_loop::get_loop_energy(int i, int j, int ip, int jp) const {
  return loop_of_pair(*this, i, j, ip, jp);
}

int p_internal_loop::get_energy_str(int i, int j, int ip, int jp) {
  const int loop = loop_of_pair(*this, i, j, ip, jp);
  if (loop >= INF) return INF;
  const int e = loop + V->get_energy(ip, jp);
  return e > kAcceptLimit ? INF : e;
}

int p_internal_loop::get_energy(const energy_tables& t, int i, int j, int ip, int jp,
                                const int* sequence, int link) {
  return loop_energy(t, i, j, ip, jp, sequence, link);
}

int p_internal_loop::get_energy(int i, int j, int ip, int jp, int* sequence, int link) {
  return loop_energy(process_tables().evaluation, i, j, ip, jp, sequence, link);
}

int p_internal_loop::get_enthalpy(int i, int j, int ip, int jp, int* sequence, int link) {
  return loop_energy(process_tables().enthalpy, i, j, ip, jp, sequence, link);
}
