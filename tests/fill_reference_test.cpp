// The fill skips candidates that a lower bound shows cannot win. Here every cell of
// the pair matrix is recomputed from its five candidates without any shortcut (the
// hairpin, the stack, every inner pair of the internal-loop search, every split of
// the regular and of the junction multi-loop), selected in rank order with the
// 799999 limit, and compared with the stored energy and loop letter; every cell of
// WM, WM_link and W likewise. The multi-loop and exterior candidate lists are also
// written out here apart from the visitors that the fill and the backtrack share.
// The DNA set and the RNA set unscaled and scaled, two strands and one, strands of
// one and two bases, loops at the size limit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>

#include "common.h"
#include "init.h"
#include "loop_terms.h"
#include "p_energy_matrix.h"
#include "p_hairpin_loop.h"
#include "p_internal_loop.h"
#include "p_min_folding.h"
#include "p_multi_loop.h"
#include "p_stacked_pair.h"
#include "param_tables.h"

namespace {

std::string random_strand(int length) {
  std::string s;
  for (int k = 0; k < length; ++k) s += "ACGT"[std::rand() % 4];
  return s;
}

struct Plain {
  int energy = INF;
  char type = 'N';
};

// The multi-loop candidate lists written out once more, apart from the visitors
// that the fill, the backtrack and this test share, so that a slip in a visitor
// (a missing candidate, a wrong range, a dangle read with the wrong bases) shows
// here. Each returns the least candidate on the fold's stored cells, without the
// closing terms of the loops.
struct Spelled {
  p_min_folding& f;
  const int* c = f.int_sequence.get();
  const int L = f.link;
  const int hp = misc.multi_helix_penalty;
  const int fb = misc.multi_free_base_penalty;

  int V(int i, int j) const { return f.V->get_energy(i, j); }
  int WM(int i, int j) const { return f.VM->get_energy_WM(i, j); }
  int WL(int i, int j) const { return f.VM->get_energy_WM_link(i, j); }
  int au(int x, int y) const { return loop_terms::terminal_au(misc, c[x], c[y]); }
  static void keep(int& m, int e) {
    if (e < m) m = e;
  }

  // A stretch in a regular multi-loop (regular) or on one strand of the junction
  // loop (no penalties, no junction conditions).
  int stretch(int i, int j, bool regular) const {
    const int h = regular ? hp : 0;
    const int b = regular ? fb : 0;
    const bool i_free = !regular || i != L;
    const bool j_free = !regular || j != L + 1;
    auto cell = [&](int x, int y) { return regular ? WM(x, y) : WL(x, y); };
    int m = INF;
    keep(m, V(i, j) + h + au(i, j));
    if (i_free) keep(m, V(i + 1, j) + dangle_bot[c[j]][c[i + 1]][c[i]] + h + b + au(i + 1, j));
    if (j_free) keep(m, V(i, j - 1) + dangle_top[c[j - 1]][c[i]][c[j]] + h + b + au(i, j - 1));
    if (i_free && j_free)
      keep(m, V(i + 1, j - 1) + dangle_bot[c[j - 1]][c[i + 1]][c[i]] +
                  dangle_top[c[j - 1]][c[i + 1]][c[j]] + h + 2 * b + au(i + 1, j - 1));
    if (i_free) keep(m, cell(i + 1, j) + b);
    if (j_free) keep(m, cell(i, j - 1) + b);
    for (int k = i; k < j; ++k)
      if (!regular || k != L) keep(m, cell(i, k) + cell(k + 1, j));
    return m;
  }
  int regular(int i, int j) const {
    if (i == L || j - 1 == L) return INF;
    const int dt = dangle_top[c[i]][c[j]][c[i + 1]];
    const int db = dangle_bot[c[i]][c[j]][c[j - 1]];
    int m = INF;
    for (int k = i + 4; k <= j - 5; ++k) {
      if (k == L) continue;
      keep(m, WM(i + 1, k) + WM(k + 1, j - 1));
      if (L != i + 1) keep(m, WM(i + 2, k) + WM(k + 1, j - 1) + dt + fb);
      if (L != j - 2) keep(m, WM(i + 1, k) + WM(k + 1, j - 2) + db + fb);
      if (L != i + 1 && L != j - 2) keep(m, WM(i + 2, k) + WM(k + 1, j - 2) + dt + db + 2 * fb);
    }
    return m;
  }
  int junction(int i, int j) const {
    if (L < i || L >= j) return INF;
    const int dt = dangle_top[c[i]][c[j]][c[i + 1]];
    const int db = dangle_bot[c[i]][c[j]][c[j - 1]];
    int m = INF;
    if (i + 2 < L && L + 1 < j - 2) {
      keep(m, WL(i + 1, L) + WL(L + 1, j - 1));
      keep(m, WL(i + 2, L) + WL(L + 1, j - 1) + dt);
      keep(m, WL(i + 1, L) + WL(L + 1, j - 2) + db);
      keep(m, WL(i + 2, L) + WL(L + 1, j - 2) + dt + db);
    }
    const int dt1 = L != i ? dt : 0;      // the unpaired strand-1 part
    const int db2 = L != j - 1 ? db : 0;  // the unpaired strand-2 part
    for (int k = L + 5; k <= j - 5; ++k) keep(m, WL(L + 1, k) + WL(k + 1, j - 1) + dt1);
    for (int k = L + 5; k <= j - 6; ++k) keep(m, WL(L + 1, k) + WL(k + 1, j - 2) + db + dt1);
    for (int k = i + 5; k <= L - 4; ++k) keep(m, WL(i + 1, k) + WL(k + 1, L) + db2);
    for (int k = i + 6; k <= L - 4; ++k) keep(m, WL(i + 2, k) + WL(k + 1, L) + dt + db2);
    return m;
  }
  // The exterior prefix 0..j whose last helix ends at j or j-1.
  int exterior(int j) const {
    int m = INF;
    for (int i = 0; i + 4 <= j; ++i) {
      const int acc = i > 0 ? f.W[i - 1] : 0;
      const int di = i != L ? 1 : 0;      // base i dangles
      const int dj = j != L + 1 ? 1 : 0;  // base j dangles
      if (V(i, j) < INF) keep(m, V(i, j) + acc + au(i, j));
      if (V(i + 1, j) < INF)
        keep(m, V(i + 1, j) + acc + au(i + 1, j) + di * dangle_bot[c[j]][c[i + 1]][c[i]]);
      if (V(i, j - 1) < INF)
        keep(m, V(i, j - 1) + acc + au(i, j - 1) + dj * dangle_top[c[j - 1]][c[i]][c[j]]);
      if (V(i + 1, j - 1) < INF)
        keep(m, V(i + 1, j - 1) + acc + au(i + 1, j - 1) +
                    di * dangle_bot[c[j - 1]][c[i + 1]][c[i]] +
                    dj * dangle_top[c[j - 1]][c[i + 1]][c[j]]);
    }
    return m;
  }
};

// The cell (i, j) as the fill defines it, from the plain enumeration of every candidate.
Plain plain_cell(p_min_folding& fold, int i, int j) {
  const int* c = fold.int_sequence.get();
  const int link = fold.link;
  int candidate[5] = {INF, INF, INF, INF, INF};
  candidate[0] = fold.H->compute_energy(i, j);
  candidate[1] = fold.S->compute_energy(i, j);
  p_internal_loop::for_each_inner_pair(i, j, [&](int ip, int jp) {
    if (ip == i + 1 && jp == j - 1) return;  // the stacked pair, also across the junction
    const int e = fold.VBI->get_energy_str(i, j, ip, jp);
    if (e < candidate[2]) candidate[2] = e;
  });
  if (i <= j - 4) {
    int m = INF;
    fold.VM->visit_regular(i, j, [&m](int e, int, int) {
      if (e < m) m = e;
    });
    EXPECT_EQ(m, Spelled{fold}.regular(i, j)) << "M " << i << "," << j;
    candidate[3] =
        m + misc.multi_offset + misc.multi_helix_penalty + loop_terms::terminal_au(misc, c[i], c[j]);
    if (link > 0) {
      int o = INF;
      fold.VM->visit_link(i, j, [&o](int e, int, int) {
        if (e < o) o = e;
      });
      EXPECT_EQ(o, Spelled{fold}.junction(i, j)) << "O " << i << "," << j;
      candidate[4] = o + misc.intermolecular_initiation + loop_terms::terminal_au(misc, c[i], c[j]);
    }
  }
  Plain best;
  static const char kLetters[5] = {'H', 'S', 'I', 'M', 'O'};
  for (int k = 0; k < 5; ++k) {
    if (candidate[k] < best.energy && candidate[k] <= 799999) {
      best.energy = candidate[k];
      best.type = kLetters[k];
    }
  }
  return best;
}

// Folds the strands and compares every cell; returns how many cells closed a
// multi-loop of either kind, so that the caller can see those candidates were met.
int expect_cells_match(p_min_folding& fold) {
  const int n = fold.nb_nucleotides;
  int multi = 0;
  for (int j = 1; j < n; ++j) {
    for (int i = 0; i < j; ++i) {
      const int* c = fold.int_sequence.get();
      if (!can_pair(c[i], c[j])) {
        EXPECT_EQ(fold.V->get_energy(i, j), INF);
        continue;
      }
      const Plain plain = plain_cell(fold, i, j);
      EXPECT_EQ(fold.V->get_energy(i, j), plain.energy) << "cell " << i << "," << j;
      EXPECT_EQ(fold.V->get_type(i, j), plain.type) << "cell " << i << "," << j;
      if (plain.type == 'M' || plain.type == 'O') ++multi;
    }
  }
  // The multi-loop stretches, against every candidate and every split; WM_link is
  // filled only when strand 1 has two bases or more.
  for (int j = 4; j < n; ++j) {
    for (int i = 0; i + 4 <= j; ++i) {
      int wm = INF;
      fold.VM->visit_stretch(false, i, j, [&wm](int e, int, int) {
        if (e < wm) wm = e;
      });
      EXPECT_EQ(fold.VM->get_energy_WM(i, j), wm) << "WM " << i << "," << j;
      EXPECT_EQ(wm, Spelled{fold}.stretch(i, j, true)) << "WM " << i << "," << j;
      int wm_link = INF;
      if (fold.link > 0) {
        fold.VM->visit_stretch(true, i, j, [&wm_link](int e, int, int) {
          if (e < wm_link) wm_link = e;
        });
      }
      EXPECT_EQ(fold.VM->get_energy_WM_link(i, j), wm_link) << "WM_link " << i << "," << j;
      if (fold.link > 0 && !(i <= fold.link && fold.link < j)) {
        EXPECT_EQ(wm_link, Spelled{fold}.stretch(i, j, false)) << "WM_link " << i << "," << j;
      }
    }
  }
  for (int j = 1; j < n; ++j) {
    const int br2 = Spelled{fold}.exterior(j);
    EXPECT_EQ(fold.W[j], br2 < fold.W[j - 1] ? br2 : fold.W[j - 1]) << "W " << j;
  }
  return multi;
}

struct Case {
  const char* name;
  int what;  // 0 RNA, 1 DNA
  double temperature;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class FillReference : public ::testing::TestWithParam<Case> {};

TEST_P(FillReference, EveryCellEqualsThePlainSearch) {
  load_shipped_set(GetParam().what, GetParam().temperature);
  std::srand(2024);
  int multi = 0;
  for (int rep = 0; rep < 12; ++rep) {
    std::string s1 = random_strand(8 + (rep * 7) % 30);
    std::string s2 = random_strand(12 + (rep * 5) % 28);
    // Some pairs carry a strand against its own reverse complement with a hairpin
    // tail, so that helices, bulges and branched loops around the junction occur.
    if (rep % 3 == 0) {
      std::string rc(s1.rbegin(), s1.rend());
      for (char& ch : rc) ch = ch == 'A' ? 'T' : ch == 'C' ? 'G' : ch == 'G' ? 'C' : 'A';
      s2 = rc.substr(0, rc.size() / 2) + "GCGCAAAAGCGC" + rc.substr(rc.size() / 2);
    }
    p_min_folding fold(&s1[0], &s2[0]);
    fold.duohelix();
    multi += expect_cells_match(fold);
  }
  for (int rep = 0; rep < 4; ++rep) {
    std::string s = random_strand(40 + 10 * rep);
    p_min_folding fold(&s[0]);
    fold.monohelix_slow();
    multi += expect_cells_match(fold);
  }
  // Where the junction cuts the search ranges at their edges: a strand of one or
  // two bases on either side (link = 0 has no junction multi-loops), and loops of
  // 29 to 31 unpaired bases, across the junction and within one strand.
  for (int rep = 0; rep < 16; ++rep) {
    std::string s1 = random_strand(1 + rep % 2);
    std::string s2 = random_strand(6 + rep * 2);
    if (rep % 4 == 2) s2 = "GC" + s2 + "GC";
    p_min_folding fold(&s1[0], &s2[0]);
    fold.duohelix();
    expect_cells_match(fold);
    p_min_folding swapped(&s2[0], &s1[0]);
    swapped.duohelix();
    expect_cells_match(swapped);
  }
  for (int unpaired = MAXLOOP - 1; unpaired <= MAXLOOP + 1; ++unpaired) {
    for (int other = 0; other <= 2; ++other) {
      std::string s1 = "GGGGG" + std::string(unpaired - other, 'A') + "GCGC";
      std::string s2 = "GCGC" + std::string(other, 'A') + "CCCCC";
      p_min_folding fold(&s1[0], &s2[0]);
      fold.duohelix();
      expect_cells_match(fold);
      std::string s = s1 + "AAAA" + s2;
      p_min_folding one(&s[0]);
      one.monohelix_slow();
      expect_cells_match(one);
    }
  }
  EXPECT_GT(multi, 0) << "no multi-loop cell was met";
}

INSTANTIATE_TEST_SUITE_P(ShippedSets, FillReference,
                         ::testing::Values(Case{"Dna37", 1, 37.0}, Case{"Rna37", 0, 37.0},
                                           Case{"Rna60", 0, 60.0}, Case{"Dna50", 1, 50.0}),
                         [](const ::testing::TestParamInfo<Case>& param_info) {
                           return param_info.param.name;
                         });

}  // namespace
