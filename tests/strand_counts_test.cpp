// Several strands joined end to end and a single strand: the pair matrices against the
// two-strand and the one-strand fill, the loops that hold one strand end, two, or ends
// inside their branches, the single-strand stack, and the junction-list check.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "common.h"
#include "globals.h"
#include "loop_tables.h"
#include "m_fill.h"
#include "m_junction_list.h"
#include "p_energy_matrix.h"
#include "p_hairpin_loop.h"
#include "p_internal_loop.h"
#include "p_min_folding.h"
#include "p_multi_loop.h"
#include "p_stacked_pair.h"
#include "param_tables.h"
#include "s_fill.h"

namespace {

constexpr int A = 0, C = 1, G = 2, U = 3;

std::string random_strand(int length) {
  std::string s;
  for (int k = 0; k < length; ++k) s += "ACGT"[std::rand() % 4];
  return s;
}

std::string reverse_complement(const std::string& s) {
  std::string rc(s.rbegin(), s.rend());
  for (char& ch : rc) ch = ch == 'A' ? 'T' : ch == 'C' ? 'G' : ch == 'G' ? 'C' : 'A';
  return rc;
}

// Letters of the cells of a fill, counted so that a test can see which loops it met.
struct letter_counts {
  int multi = 0;
  int junction = 0;
  void count(char type) {
    multi += type == 'M';
    junction += type == 'O';
  }
};

// Every cell (i, j) of the multi-strand fill m against the cell (i - offset, j - offset)
// of the two-strand fold p, over the cells of m from first to last; WM too, and WM_link
// where the stretch holds no strand end (the two-strand WM_link is INF over the break).
void expect_cells_match(const p_min_folding& p, const m_fill& m, int first, int last,
                        letter_counts& seen) {
  const int offset = first;
  for (int j = first + 1; j <= last; ++j) {
    for (int i = first; i < j; ++i) {
      const int pi = i - offset, pj = j - offset;
      ASSERT_EQ(m.V->get_energy(i, j), p.V->get_energy(pi, pj)) << "V " << i << "," << j;
      ASSERT_EQ(m.V->get_type(i, j), p.V->get_type(pi, pj)) << "V " << i << "," << j;
      seen.count(m.V->get_type(i, j));
      if (j - i < 4) continue;
      ASSERT_EQ(m.VM->get_energy_WM(i, j), p.VM->get_energy_WM(pi, pj)) << "WM " << i << "," << j;
      if (p.link > 0 && !(pi <= p.link && p.link < pj)) {
        ASSERT_EQ(m.VM->get_energy_WM_link(i, j), p.VM->get_energy_WM_link(pi, pj))
            << "WM_link " << i << "," << j;
      }
    }
  }
}

void expect_one_strand_match(const p_min_folding& p, const s_fill& s) {
  const int n = s.length();
  for (int j = 1; j < n; ++j) {
    for (int i = 0; i < j; ++i) {
      ASSERT_EQ(s.V->get_energy(i, j), p.V->get_energy(i, j)) << "V " << i << "," << j;
      ASSERT_EQ(s.V->get_type(i, j), p.V->get_type(i, j)) << "V " << i << "," << j;
      if (j - i >= 4) {
        ASSERT_EQ(s.VM->get_energy_WM(i, j), p.VM->get_energy_WM(i, j)) << "WM " << i << "," << j;
      }
    }
  }
}

struct Case {
  const char* name;
  int what;  // 0 RNA, 1 DNA
  double temperature;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class StrandCounts : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override { load_shipped_set(GetParam().what, GetParam().temperature); }
};

// One strand end equals the two-strand fill (a first strand of two bases or more: with
// a first strand of one base the two-strand fill offers no junction multi-loop), no
// strand end the one-strand fill, and the single-strand classes the same.
TEST_P(StrandCounts, MatricesEqualTheTwoStrandAndOneStrandFills) {
  std::srand(77);
  letter_counts seen;
  for (int rep = 0; rep < 14; ++rep) {
    std::string s1 = random_strand(2 + (rep * 7) % 30);
    std::string s2 = random_strand(6 + (rep * 5) % 28);
    // A strand against its own reverse complement with a hairpin inside, so that
    // helices, bulges and branched loops around the strand end occur.
    if (rep % 3 == 0) {
      const std::string rc = reverse_complement(s1);
      s2 = rc.substr(0, rc.size() / 2) + "GCGCAAAAGCGC" + rc.substr(rc.size() / 2);
    }
    p_min_folding p(&s1[0], &s2[0]);
    p.duohelix();
    m_fill m({s1, s2});
    m.fill();
    expect_cells_match(p, m, 0, m.length() - 1, seen);
  }
  for (int rep = 0; rep < 4; ++rep) {
    std::string s = random_strand(30 + 10 * rep);
    if (rep % 2 == 0) s += "GCGCAAAAGCGC" + reverse_complement(s.substr(0, 12));
    p_min_folding p(&s[0]);
    p.monohelix_slow();
    m_fill m({s});
    m.fill();
    expect_cells_match(p, m, 0, m.length() - 1, seen);
    s_fill one(s);
    one.fill();
    expect_one_strand_match(p, one);
  }
  EXPECT_GT(seen.multi, 0);
  EXPECT_GT(seen.junction, 0);
}

// With three strands, a cell whose pair encloses one strand end or none depends only
// on its own bases: it equals the two-strand fill of the two strands it covers.
TEST_P(StrandCounts, ThreeStrandCellsWithOneEndEqualTheTwoStrandFill) {
  std::srand(5);
  letter_counts seen;
  for (int rep = 0; rep < 8; ++rep) {
    std::string a = random_strand(3 + rep * 3);
    std::string b = random_strand(8 + (rep * 5) % 17);
    std::string c = random_strand(4 + (rep * 7) % 20);
    // Helices across both strand ends with a hairpin on either side of each end, so
    // that the loops that hold one end have two branches.
    if (rep % 2 == 0) {
      const std::string hairpin = "GCGCAAAAGCGC", p = random_strand(8), q = random_strand(8);
      a = p + hairpin;
      b = hairpin + reverse_complement(p) + "AA" + q + hairpin;
      c = hairpin + reverse_complement(q);
    }
    m_fill m({a, b, c});
    m.fill();
    const int end_a = static_cast<int>(a.size()) - 1;
    const int end_b = end_a + static_cast<int>(b.size());
    p_min_folding ab(&a[0], &b[0]);
    ab.duohelix();
    expect_cells_match(ab, m, 0, end_b, seen);
    p_min_folding bc(&b[0], &c[0]);
    bc.duohelix();
    expect_cells_match(bc, m, end_a + 1, m.length() - 1, seen);
  }
  EXPECT_GT(seen.junction, 0);
}

INSTANTIATE_TEST_SUITE_P(ShippedSets, StrandCounts,
                         ::testing::Values(Case{"Dna37", 1, 37.0}, Case{"Rna37", 0, 37.0},
                                           Case{"Dna50", 1, 50.0}),
                         [](const ::testing::TestParamInfo<Case>& param_info) {
                           return param_info.param.name;
                         });

class ThreeStrands : public ::testing::Test {
 protected:
  void SetUp() override { load_shipped_set(1, 37.0); }
};

// A middle strand that pairs with nothing: every pair of the outer strands would close
// a loop over both strand ends, so none is possible, even where the outer strands could
// give that loop two branches on either side; without the middle strand they pair.
TEST_F(ThreeStrands, LoopOverTwoStrandEndsIsImpossible) {
  const std::string hairpin = "GCGCAAAAGCGC";
  const std::string a = "G" + hairpin + hairpin, lone = "AAAAA", c = hairpin + hairpin + "C";
  const int na = static_cast<int>(a.size());
  m_fill two({a, c});
  two.fill();
  EXPECT_LT(two.V->get_energy(0, two.length() - 1), 0);
  m_fill three({a, lone, c});
  three.fill();
  const int n = three.length();
  for (int i = 0; i < na; ++i) {
    for (int j = na + 5; j < n; ++j) {
      EXPECT_EQ(three.V->get_energy(i, j), INF) << i << "," << j;
      EXPECT_EQ(three.V->get_type(i, j), 'N') << i << "," << j;
    }
  }
}

// Strand ends inside the branches of a loop do not count against it: the helix of the
// outer strands closes a loop whose branches hold the other strand ends. The loop holds
// one end with one branch (an internal loop), one end with two branches (the junction
// loop), or no end with two branches each over one end (a regular multi-loop).
TEST_F(ThreeStrands, StrandEndsInsideBranches) {
  const std::string x = "GGACTGCGTC", y1 = "CCTAGCGG", y2 = "GTCGAGCA";
  const std::string hairpin = "GCGCAAAAGCGC";
  const struct {
    std::vector<std::string> strands;
    char type;
  } cases[] = {
      {{x + y1, reverse_complement(y1) + "TT", reverse_complement(x)}, 'I'},
      {{x + y1, reverse_complement(y1) + hairpin + "TT", reverse_complement(x)}, 'O'},
      {{x + y1, reverse_complement(y1) + y2, reverse_complement(y2) + reverse_complement(x)}, 'M'},
  };
  for (const auto& c : cases) {
    m_fill m(c.strands);
    m.fill();
    const int n = m.length();
    const int inner = static_cast<int>(x.size()) - 1;  // the last pair of the outer helix
    EXPECT_EQ(m.V->get_type(inner, n - 1 - inner), c.type) << c.type;
    EXPECT_LT(m.V->get_energy(0, n - 1), m.V->get_energy(inner, n - 1 - inner)) << c.type;
  }
}

// A candidate of 800000 or more is never chosen: the stack of (0,3) on the pair (1,2),
// which closes no loop, is INF plus a favourable entry; with a strand end after 1 the
// inner pair is the loop where the strands meet.
TEST_F(ThreeStrands, CandidateAboveTheLimitIsNeverChosen) {
  m_fill one(std::string("GGCC"), {});
  one.fill();
  EXPECT_GE(one.S->compute_energy(0, 3), 800000);
  EXPECT_LT(one.S->compute_energy(0, 3), INF);
  EXPECT_EQ(one.V->get_energy(0, 3), INF);
  EXPECT_EQ(one.V->get_type(0, 3), 'N');
  s_fill single("GGCC");
  single.fill();
  EXPECT_EQ(single.V->get_energy(0, 3), INF);
  EXPECT_EQ(single.V->get_type(0, 3), 'N');
  m_fill joined(std::string("GGCC"), {1});
  joined.fill();
  EXPECT_EQ(joined.V->get_type(1, 2), 'H');
  EXPECT_EQ(joined.V->get_energy(1, 2), misc.intermolecular_initiation);  // G-C: no AU penalty
  EXPECT_EQ(joined.V->get_type(0, 3), 'S');
  EXPECT_EQ(joined.V->get_energy(0, 3), stack[G][C][G][C] + misc.intermolecular_initiation);
}

using StrandCountLoops = LoopTables;

// Three strands "GAAC" "AUGC" "GCAU": strand ends after 3 and 7. A loop over one of
// them scores as the two-strand loop with that end as its junction; a loop over both
// is INF; an end inside the inner pair of an internal loop is no end of the loop.
TEST_F(StrandCountLoops, OneEndLikeTwoStrandsTwoEndsImpossible) {
  std::string s = "GAACAUGCGCAU";
  std::vector<int> c = codes_of(s);
  int ends[] = {3, 7};
  const struct {
    int i, j, link;  // link: the end the loop holds, -1 none, -2 both
  } hairpins[] = {{0, 3, -1}, {2, 5, 3}, {3, 4, 3}, {6, 9, 7}, {2, 9, -2}, {3, 8, -2}};
  for (const auto& h : hairpins) {
    const int m = m_hairpin_loop::get_energy(h.i, h.j, c.data(), &s[0], 2, ends);
    const int mh = m_hairpin_loop::get_enthalpy(h.i, h.j, c.data(), &s[0], 2, ends);
    if (h.link == -2) {
      EXPECT_EQ(m, INF) << h.i << "," << h.j;
      EXPECT_EQ(mh, INF) << h.i << "," << h.j;
    } else {
      EXPECT_EQ(m, p_hairpin_loop::get_energy(h.i, h.j, c.data(), &s[0], h.link));
      EXPECT_EQ(mh, p_hairpin_loop::get_enthalpy(h.i, h.j, c.data(), &s[0], h.link));
    }
  }
  const struct {
    int i, j, ip, jp, link;
  } internals[] = {
      {0, 11, 4, 7, -2},   // one end on either side
      {0, 11, 8, 10, -2},  // both on the 5' side
      {0, 11, 1, 2, -2},   // both on the 3' side
      {0, 11, 2, 5, 7},    // one on the 3' side, one inside the inner pair
      {2, 11, 5, 10, 3},   // one on the 5' side, one inside
      {1, 10, 3, 8, -1},   // both inside the inner pair
      {1, 10, 4, 8, 3},    // the inner pair starts right after an end
  };
  for (const auto& l : internals) {
    const int m = m_internal_loop::get_energy(l.i, l.j, l.ip, l.jp, c.data(), 2, ends);
    const int mh = m_internal_loop::get_enthalpy(l.i, l.j, l.ip, l.jp, c.data(), 2, ends);
    if (l.link == -2) {
      EXPECT_EQ(m, INF) << l.i << "," << l.j << " on " << l.ip << "," << l.jp;
      EXPECT_EQ(mh, INF);
    } else {
      EXPECT_EQ(m, p_internal_loop::get_energy(l.i, l.j, l.ip, l.jp, c.data(), l.link))
          << l.i << "," << l.j << " on " << l.ip << "," << l.jp;
      EXPECT_EQ(mh, p_internal_loop::get_enthalpy(l.i, l.j, l.ip, l.jp, c.data(), l.link));
    }
  }
}

// A stack across a strand end pays the initiation and both terminal penalties, also
// when ends follow both i and j - 1; INF without room for the inner pair.
TEST_F(StrandCountLoops, StackAcrossStrandEnds) {
  std::vector<int> c = codes_of("GAUAUC");  // (1,4) A-U on (2,3) U-A
  const int au2 = 2 * misc.terminal_AU_penalty, hau2 = 2 * enthalpy_misc.terminal_AU_penalty;
  const struct {
    std::vector<int> ends;
    int energy, enthalpy;
  } cases[] = {
      {{}, stack[A][U][U][A], enthalpy_stack[A][U][U][A]},
      {{0, 4}, stack[A][U][U][A], enthalpy_stack[A][U][U][A]},  // ends outside the stack
      {{1}, 410 + au2, 1000 + hau2},
      {{3}, 410 + au2, 1000 + hau2},
      {{1, 3}, 410 + au2, 1000 + hau2},
  };
  for (auto x : cases) {
    const int n = static_cast<int>(x.ends.size());
    EXPECT_EQ(m_stacked_pair::get_energy(1, 4, c.data(), n, x.ends.data()), x.energy) << n;
    EXPECT_EQ(m_stacked_pair::get_enthalpy(1, 4, c.data(), n, x.ends.data()), x.enthalpy) << n;
  }
  int end[] = {1};
  EXPECT_EQ(m_stacked_pair::get_energy(1, 3, c.data(), 1, end), INF);
  stack[A][U][U][A] = INF;
  EXPECT_EQ(m_stacked_pair::get_energy(1, 4, c.data(), 0, nullptr), 0);
}

// One strand: the stack entry as stored, an impossible one included, plus V(i+1, j-1)
// whatever it holds; no stack without room for the inner pair.
TEST_F(StrandCountLoops, SingleStrandStackKeepsTheEntry) {
  std::vector<int> c = codes_of("GAUC");
  EXPECT_EQ(s_stacked_pair::get_energy(0, 3, c.data()), stack[G][C][A][U]);
  EXPECT_EQ(s_stacked_pair::get_enthalpy(0, 3, c.data()), enthalpy_stack[G][C][A][U]);
  EXPECT_EQ(s_stacked_pair::get_energy(0, 2, c.data()), INF);
  EXPECT_EQ(s_stacked_pair::get_enthalpy(0, 2, c.data()), INF);
  stack[G][C][A][U] = INF;
  EXPECT_EQ(s_stacked_pair::get_energy(0, 3, c.data()), INF);
  EXPECT_EQ(p_stacked_pair::get_energy(0, 3, c.data(), -1), 0);  // the two-strand rule
  s_energy_matrix V(c.data(), 4);
  s_stacked_pair S(c.data(), 4);
  S.set_energy_matrix(&V);
  V.get_node(1, 2)->energy = -77;
  stack[G][C][A][U] = -5;
  EXPECT_EQ(S.compute_energy(0, 3), -5 - 77);
  EXPECT_EQ(S.compute_energy(0, 2), INF);
}

// Death-test matcher for the whole captured standard error, not a regular expression.
::testing::Matcher<const std::string&> Exactly(const std::string& text) {
  return ::testing::Matcher<const std::string&>(text);
}

void stdout_only_to_captured_stream() {
  std::fflush(stdout);
  std::fflush(stderr);
  dup2(STDERR_FILENO, STDOUT_FILENO);
  std::freopen("/dev/null", "w", stderr);
}

TEST(JunctionListDeathTest, RefusedWithTheEntryAndExitStatus1) {
  using testing::ExitedWithCode;
  const struct {
    std::vector<int> b;
    int length;
    std::string message;
  } cases[] = {
      {{3, 3}, 10, "Junction list not valid: b[1] = 3 does not ascend from b[0] = 3\n"},
      {{5, 2}, 10, "Junction list not valid: b[1] = 2 does not ascend from b[0] = 5\n"},
      {{-1}, 10, "Junction list not valid: b[0] = -1 lies outside 0 to 8\n"},
      {{2, 9}, 10, "Junction list not valid: b[1] = 9 lies outside 0 to 8\n"},
      {{0}, 1, "Junction list not valid: a sequence of 1 bases has no strand end\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EXIT(
        {
          stdout_only_to_captured_stream();
          check_junction_list(static_cast<int>(c.b.size()), c.b.data(), c.length);
        },
        ExitedWithCode(1), Exactly(c.message));
  }
  // Every object built on a junction list checks it, and the fill driver too.
  std::vector<int> codes(10, 0);
  int unordered[] = {5, 2};
  EXPECT_EXIT(
      {
        stdout_only_to_captured_stream();
        m_energy_matrix V(codes.data(), 2, unordered, 10);
      },
      ExitedWithCode(1),
      Exactly("Junction list not valid: b[1] = 2 does not ascend from b[0] = 5\n"));
  EXPECT_EXIT(
      {
        stdout_only_to_captured_stream();
        m_fill m(std::string("ACGUACGUAC"), {9});
      },
      ExitedWithCode(1), Exactly("Junction list not valid: b[0] = 9 lies outside 0 to 8\n"));
  EXPECT_EXIT(
      {
        stdout_only_to_captured_stream();
        m_fill m(std::vector<std::string>{"ACGT", "", "ACGT"});
      },
      ExitedWithCode(1), Exactly("Empty sequence\n"));
}

TEST(JunctionList, AcceptedAndAnswered) {
  testing::internal::CaptureStdout();
  int b[] = {0, 4, 8};
  check_junction_list(3, b, 10);
  check_junction_list(0, nullptr, 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(forall_not_equal(3, b, 4), 0);
  EXPECT_NE(forall_not_equal(3, b, 5), 0);
  EXPECT_NE(forall_not_equal(0, b, 0), 0);
}

}  // namespace
