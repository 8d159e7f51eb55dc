// The fill skips candidates that a lower bound shows cannot win. Here every cell of
// the pair matrix is recomputed from its five candidates without any shortcut (the
// hairpin, the stack, every inner pair of the internal-loop search, every split of
// the regular and of the junction multi-loop), selected in rank order with the
// 799999 limit, and compared with the stored energy and loop letter; the DNA set and
// the RNA set unscaled and scaled, two strands and one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>

#include "common.h"
#include "init.h"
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
    candidate[3] =
        m + misc.multi_offset + misc.multi_helix_penalty + p_au_penalty(misc, c[i], c[j]);
    if (link > 0) {
      int o = INF;
      fold.VM->visit_link(i, j, [&o](int e, int, int) {
        if (e < o) o = e;
      });
      candidate[4] = o + misc.intermolecular_initiation + p_au_penalty(misc, c[i], c[j]);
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
  EXPECT_GT(multi, 0) << "no multi-loop cell was met";
}

INSTANTIATE_TEST_SUITE_P(ShippedSets, FillReference,
                         ::testing::Values(Case{"Dna37", 1, 37.0}, Case{"Rna37", 0, 37.0},
                                           Case{"Rna60", 0, 60.0}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return info.param.name;
                         });

}  // namespace
