// Loop energies of two joined strands on a fixture table set whose entries encode
// their indices: hairpin, stacked pair, internal loop, the dangling energy of a
// free stretch, the multi-loop matrices and the pair-matrix selection.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common.h"
#include "globals.h"
#include "loop_tables.h"
#include "p_energy_matrix.h"
#include "p_hairpin_loop.h"
#include "p_internal_loop.h"
#include "p_min_folding.h"
#include "p_multi_loop.h"
#include "p_specific_functions.h"
#include "p_stacked_pair.h"

namespace {

constexpr int A = 0, C = 1, G = 2, U = 3;

int hairpin(const std::string& s, int i, int j, int link) {
  std::vector<int> c = codes_of(s);
  std::string text = s;
  return p_hairpin_loop::get_energy(i, j, c.data(), text.data(), link);
}

int hairpin_enthalpy(const std::string& s, int i, int j, int link) {
  std::vector<int> c = codes_of(s);
  std::string text = s;
  return p_hairpin_loop::get_enthalpy(i, j, c.data(), text.data(), link);
}

int internal(const std::string& s, int i, int j, int ip, int jp, int link) {
  std::vector<int> c = codes_of(s);
  return p_internal_loop::get_energy(i, j, ip, jp, c.data(), link);
}

using HairpinLoop = LoopTables;

TEST_F(HairpinLoop, JunctionLoopHasNoMinimumSize) {
  // (0,3) encloses the junction after 1: initiation, both dangles, no AU for G-C.
  EXPECT_EQ(hairpin("GAAC", 0, 3, 1), 410 + dangle_top[G][C][A] + dangle_bot[G][C][A]);
  // i = link: base i+1 lies on strand 2, no 3' dangle on the pair.
  EXPECT_EQ(hairpin("GAAC", 0, 3, 0), 410 + dangle_bot[G][C][A]);
  // j = link + 1: no 5' dangle.
  EXPECT_EQ(hairpin("GAAC", 0, 3, 2), 410 + dangle_top[G][C][A]);
  // The pair (link, link+1) with nothing between: initiation and the AU penalty.
  EXPECT_EQ(hairpin("AU", 0, 1, 0), 410 + 50);
  EXPECT_EQ(hairpin_enthalpy("AU", 0, 1, 0), 1000 + 370);
  // The same pairs outside a junction are too small.
  EXPECT_EQ(hairpin("GAAC", 0, 3, -1), INF);
  EXPECT_EQ(hairpin("AU", 0, 1, -1), INF);
  EXPECT_EQ(hairpin_enthalpy("GAAC", 0, 3, -1), INF);
  EXPECT_EQ(hairpin("GAAC", 0, 3, 3), INF);  // junction after j: not inside
}

TEST_F(HairpinLoop, InfDangleCountsZeroOnlyInEvaluation) {
  dangle_top[G][C][A] = INF;
  std::vector<int> c = codes_of("GAAC");
  char text[] = "GAAC";
  p_hairpin_loop loop(text, c.data(), 1, 4);
  EXPECT_EQ(p_hairpin_loop::get_energy(0, 3, c.data(), text, 1), 410 + dangle_bot[G][C][A]);
  EXPECT_GE(loop.compute_energy(0, 3), INF);
}

TEST_F(HairpinLoop, TerminalTermsBySize) {
  // Three bases: AU penalty, no mismatch.
  EXPECT_EQ(hairpin("AGGGU", 0, 4, -1), 50 + penalty_by_size(3, 'H'));
  // Four or more: the mismatch, no AU penalty.
  EXPECT_EQ(hairpin("AGAGAU", 0, 5, -1), tstackh[A][U][G][A] + penalty_by_size(4, 'H'));
  EXPECT_EQ(hairpin_enthalpy("AGAGAU", 0, 5, -1),
            enthalpy_tstackh[A][U][G][A] + penalty_by_size_enthalpy(4, 'H'));
  tstackh[A][U][G][A] = INF;
  EXPECT_EQ(hairpin("AGAGAU", 0, 5, -1), penalty_by_size(4, 'H'));
}

TEST_F(HairpinLoop, SpecialLoopsMatchExactLetters) {
  std::strcpy(triloop[0].seq, "CAAAG");
  triloop[0].energy = -150;
  std::strcpy(triloop[1].seq, "CAAAG");
  triloop[1].energy = -170;  // the last matching entry wins
  nb_triloops = 2;
  std::strcpy(tloop[0].seq, "GAAAAC");
  tloop[0].energy = -300;
  nb_tloops = 1;
  EXPECT_EQ(hairpin("CAAAG", 0, 4, -1), -170 + penalty_by_size(3, 'H'));
  EXPECT_EQ(hairpin("caaag", 0, 4, -1), penalty_by_size(3, 'H'));
  EXPECT_EQ(hairpin("GAAAAC", 0, 5, -1), tstackh[G][C][A][A] - 300 + penalty_by_size(4, 'H'));
  nb_tloops = 0;  // entries beyond the count are not read
  EXPECT_EQ(hairpin("GAAAAC", 0, 5, -1), tstackh[G][C][A][A] + penalty_by_size(4, 'H'));
}

TEST_F(HairpinLoop, GggAndPolyCRules) {
  // GGG before the loop with U closing it, i >= 2.
  EXPECT_EQ(hairpin("GGGAAAAU", 2, 7, -1), tstackh[G][U][A][A] - 220 + penalty_by_size(4, 'H'));
  EXPECT_EQ(hairpin("GGAAAAU", 1, 6, -1), tstackh[G][U][A][A] + penalty_by_size(4, 'H'));
  EXPECT_EQ(hairpin("GCCCC", 0, 4, -1), 140 + penalty_by_size(3, 'H'));
  EXPECT_EQ(hairpin("GCCCCCC", 0, 6, -1),
            tstackh[G][C][C][C] + 5 * 30 + 160 + penalty_by_size(5, 'H'));
  EXPECT_EQ(hairpin("GCCACCC", 0, 6, -1), tstackh[G][C][C][C] + penalty_by_size(5, 'H'));
}

using StackedPair = LoopTables;

TEST_F(StackedPair, ClassLevelEnergies) {
  std::vector<int> c = codes_of("GAUC");
  EXPECT_EQ(p_stacked_pair::get_energy(0, 3, c.data(), -1), stack[G][C][A][U]);
  EXPECT_EQ(p_stacked_pair::get_enthalpy(0, 3, c.data(), -1), enthalpy_stack[G][C][A][U]);
  // Across the junction: initiation and two AU penalties, no stacking.
  EXPECT_EQ(p_stacked_pair::get_energy(0, 3, c.data(), 0), 410 + 50);
  EXPECT_EQ(p_stacked_pair::get_energy(0, 3, c.data(), 2), 410 + 50);
  EXPECT_EQ(p_stacked_pair::get_enthalpy(0, 3, c.data(), 0), 1000 + 370);
  EXPECT_EQ(p_stacked_pair::get_energy(0, 2, c.data(), -1), INF);
  EXPECT_EQ(p_stacked_pair::get_energy(0, 1, c.data(), -1), INF);
  stack[G][C][A][U] = INF;
  enthalpy_stack[G][C][A][U] = INF;
  EXPECT_EQ(p_stacked_pair::get_energy(0, 3, c.data(), -1), 0);
  EXPECT_EQ(p_stacked_pair::get_enthalpy(0, 3, c.data(), -1), INF);
}

TEST_F(StackedPair, FillAddsTheInnerPair) {
  std::vector<int> c = codes_of("GAUC");
  p_energy_matrix V(c.data(), -1, 4);
  p_stacked_pair S(c.data(), -1, 4);
  S.set_energy_matrix(&V);
  EXPECT_GT(S.compute_energy(0, 3), 799999);  // V(1,2) impossible, nothing clamped
  V.store(1, 2, -77, 'H');
  EXPECT_EQ(S.compute_energy(0, 3), stack[G][C][A][U] - 77);
  EXPECT_EQ(S.compute_energy(0, 2), INF);
}

using InternalLoop = LoopTables;

TEST_F(InternalLoop, SmallLoopTablesAndTheirOrientation) {
  // 1x1: outer pair first.
  EXPECT_EQ(internal("GACGUC", 0, 5, 2, 3, -1), int11[G][C][A][U][C][G]);
  // 1x2: outer pair first.
  EXPECT_EQ(internal("GACGUUC", 0, 6, 2, 3, -1), int21[G][C][A][U][C][G][U]);
  // 2x1: the same table read from the inner pair.
  EXPECT_EQ(internal("GAACGUC", 0, 6, 3, 4, -1), int21[G][C][U][A][C][G][A]);
  // 2x2.
  EXPECT_EQ(internal("GAACGUUC", 0, 7, 3, 4, -1), int22[G][C][A][U][C][G][A][U]);
  std::vector<int> c = codes_of("GACGUC");
  EXPECT_EQ(p_internal_loop::get_enthalpy(0, 5, 2, 3, c.data(), -1),
            enthalpy_int11[G][C][A][U][C][G]);
  int11[G][C][A][U][C][G] = INF;
  EXPECT_EQ(internal("GACGUC", 0, 5, 2, 3, -1), 0);
}

TEST_F(InternalLoop, Bulges) {
  // One base: the helices stack across it, no AU penalties.
  EXPECT_EQ(internal("AAAUU", 0, 4, 2, 3, -1), stack[A][U][A][U] + penalty_by_size(1, 'B'));
  // Two bases: AU penalties of both pairs, no stacking.
  EXPECT_EQ(internal("AAAUUU", 0, 5, 3, 4, -1), 2 * 50 + penalty_by_size(2, 'B'));
  EXPECT_EQ(internal("GCGGC", 0, 4, 1, 2, -1), stack[G][C][C][G] + penalty_by_size(1, 'B'));
  // A plain stack is no loop.
  EXPECT_EQ(internal("GAUC", 0, 3, 1, 2, -1), 0);
}

TEST_F(InternalLoop, GeneralLoopsGailRuleAndAsymmetry) {
  // 1x3 with the Gail rule: both mismatches read as A.
  const std::string s13 = "GACGUUUC";  // (0,7) on (2,3), branches 1 and 3
  EXPECT_EQ(internal(s13, 0, 7, 2, 3, -1),
            penalty_by_size(4, 'I') + 2 * 40 + tstacki[G][C][A][A] + tstacki[G][C][A][A]);
  misc.gail_rule = 0;
  EXPECT_EQ(internal(s13, 0, 7, 2, 3, -1),
            penalty_by_size(4, 'I') + 2 * 40 + tstacki[G][C][A][U] + tstacki[G][C][U][A]);
  misc.gail_rule = 1;
  // 2x3 never uses the Gail rule; asymmetry 1 x the second entry.
  const std::string s23 = "GAACGUUUC";  // (0,8) on (3,4)
  EXPECT_EQ(internal(s23, 0, 8, 3, 4, -1),
            penalty_by_size(5, 'I') + 50 + tstacki[G][C][A][U] + tstacki[G][C][U][A]);
  // 1x5: asymmetry 4 x entry 0 = 160; 3x7: 4 x entry 1 = 200.
  const std::string s15 = "GACGUUUUUC";  // (0,9) on (2,3)
  EXPECT_EQ(internal(s15, 0, 9, 2, 3, -1), penalty_by_size(6, 'I') + 160 + 2 * tstacki[G][C][A][A]);
  const std::string s37 = "GAAACGUUUUUUUC";  // (0,13) on (4,5)
  EXPECT_EQ(internal(s37, 0, 13, 4, 5, -1),
            penalty_by_size(10, 'I') + 200 + tstacki[G][C][A][U] + tstacki[G][C][U][A]);
  misc.asymmetry_penalty_max_correction = 150;  // the cap
  EXPECT_EQ(internal(s15, 0, 9, 2, 3, -1), penalty_by_size(6, 'I') + 150 + 2 * tstacki[G][C][A][A]);
}

TEST_F(InternalLoop, JunctionCases) {
  // 5' side: junction after 1 between i = 0 and ip = 3 of "GAAC|GUUC"-like loop.
  const std::string s = "GAACGUUC";  // (0,7) on (3,4), branches 2 and 2
  std::vector<int> c = codes_of(s);
  const int au = 0;  // G-C and C-G
  EXPECT_EQ(internal(s, 0, 7, 3, 4, 1), 410 + au + dangle_top[G][C][A] + dangle_bot[G][C][A] +
                                            p_dangling_energy(c.data(), 1, 3, 4, 7, 0));
  // i = link: no 3' dangle of base i+1; ip = link + 1: no 5' dangle of ip-1.
  EXPECT_EQ(internal(s, 0, 7, 3, 4, 0),
            410 + dangle_bot[G][C][A] + p_dangling_energy(c.data(), 0, 3, 4, 7, 0));
  EXPECT_EQ(internal(s, 0, 7, 3, 4, 2),
            410 + dangle_top[G][C][A] + p_dangling_energy(c.data(), 2, 3, 4, 7, 0));
  // 3' side: junction after 5, between jp = 4 and j = 7.
  EXPECT_EQ(internal(s, 0, 7, 3, 4, 5), 410 + dangle_top[G][C][U] + dangle_bot[G][C][U] +
                                            p_dangling_energy(c.data(), 5, 7, 0, 3, 4));
  // A 1x1 shape that contains the junction is the junction loop, not int11.
  const std::string t = "GACGUC";
  std::vector<int> ct = codes_of(t);
  EXPECT_EQ(internal(t, 0, 5, 2, 3, 0),
            410 + dangle_bot[G][C][A] + p_dangling_energy(ct.data(), 0, 2, 3, 5, 0));
  // Two pairs directly across the junction: as the stacked pair across it.
  EXPECT_EQ(internal("GAUC", 0, 3, 1, 2, 0), 410 + 50);
  std::vector<int> cs = codes_of("GAUC");
  EXPECT_EQ(p_internal_loop::get_enthalpy(0, 3, 1, 2, cs.data(), 0), 1000 + 370);
}

// An outer pair and a matrix in which only the inner pairs the test sets are possible.
struct SearchFixture {
  std::vector<int> c;
  p_energy_matrix V;
  p_internal_loop VBI;
  SearchFixture(const std::string& s, int link)
      : c(codes_of(s)),
        V(c.data(), link, static_cast<int>(s.size())),
        VBI(c.data(), link, static_cast<int>(s.size())) {
    VBI.set_energy_matrix(&V);
  }
  void set(int i, int j, int e) { V.store(i, j, e, 'H'); }
};

TEST_F(InternalLoop, SearchStopsAtMaxloop) {
  // G G C A*30 C C: inner pair (1,2); outer (0,33) has branch2 30, outer (0,34) 31.
  const std::string s = "GGC" + std::string(30, 'A') + "CC";
  SearchFixture fx(s, -1);
  fx.set(1, 2, -1000);
  EXPECT_EQ(fx.VBI.compute_energy(0, 33), penalty_by_size(30, 'B') - 1000);
  EXPECT_EQ(fx.VBI.get_energy_str(0, 33, 1, 2), penalty_by_size(30, 'B') - 1000);
  EXPECT_GE(fx.VBI.compute_energy(0, 34), INF - 2000);  // only the stack (1,33) is in range
  // get_energy_str has no size limit.
  EXPECT_EQ(fx.VBI.get_energy_str(0, 34, 1, 2), penalty_by_size(31, 'B') - 1000);
}

TEST_F(InternalLoop, SearchAndSingleCandidate) {
  const std::string s = "GACGUC";
  SearchFixture fx(s, -1);
  EXPECT_EQ(fx.VBI.compute_energy(0, 2), INF);  // no room
  fx.set(2, 3, -500);
  EXPECT_EQ(fx.VBI.compute_energy(0, 5), int11[G][C][A][U][C][G] - 500);
  EXPECT_EQ(fx.VBI.get_energy_str(0, 5, 1, 3), INF);  // A-G cannot pair
  fx.set(1, 4, -900);
  EXPECT_EQ(fx.VBI.get_energy_str(0, 5, 1, 4), INF);  // a plain stack
  fx.set(2, 3, INF);
  EXPECT_EQ(fx.VBI.get_energy_str(0, 5, 2, 3), INF);  // above 799999
}

TEST_F(InternalLoop, SearchKeepsSumsWithAnImpossibleInnerPair) {
  // (0,10) on (2,6), the only inner pair that can pair: a 1x3 loop, favourable in
  // these tables, on an inner pair that is impossible. The sum is not clamped: it
  // lies just below INF (the pair matrix turns it away by its 799999 limit).
  const std::string s = "GACAAAGAAAC";
  SearchFixture fx(s, -1);
  const int loop = penalty_by_size(4, 'I') + 2 * 40 + 2 * tstacki[G][C][A][A];
  ASSERT_LT(loop, 0);
  EXPECT_EQ(fx.VBI.compute_energy(0, 10), INF + loop);
}

TEST_F(InternalLoop, SearchFindsJunctionLoopsByTheirFreeStretch) {
  // One possible inner pair, on strand 2 (the break between i and ip) or on strand 1
  // (between jp and j), with none, one or two free bases in the stretch beyond it, and
  // beside the break or not: the search finds the loop that get_energy_str prices.
  struct Case {
    const char* s;
    int link, i, j, ip, jp;
  };
  const Case cases[] = {
      {"GGAAACAAC", 0, 0, 8, 1, 5},  // strand 2, two free bases
      {"GGAAACAC", 0, 0, 7, 1, 5},   // one
      {"GAGAAACC", 0, 0, 7, 2, 6},   // none, i just before the break
      {"GAGAAACC", 1, 0, 7, 2, 6},   // none, ip just after it
      {"GGAAACAC", 6, 0, 7, 1, 5},   // strand 1, none, j just after the break
      {"GGAAACAAC", 6, 0, 8, 1, 5},  // none
      {"GAGAAACC", 6, 0, 7, 2, 6},   // one, jp just before the break
      {"GAAGAAACC", 7, 0, 8, 3, 7},  // two
  };
  for (const Case& k : cases) {
    SearchFixture fx(k.s, k.link);
    fx.set(k.ip, k.jp, -500);
    const int e = fx.VBI.get_energy_str(k.i, k.j, k.ip, k.jp);
    ASSERT_LT(e, INF) << k.s << " " << k.link;
    EXPECT_EQ(fx.VBI.compute_energy(k.i, k.j), e) << k.s << " " << k.link;
    // Stored again with a higher energy: the search no longer finds the lower one.
    fx.set(k.ip, k.jp, INF);
    EXPECT_GT(fx.VBI.compute_energy(k.i, k.j), 799999) << k.s << " " << k.link;
  }
  // The inner pair right inside, with the break on either side of it: the stacked pair
  // across the break, not an internal loop.
  for (int link : {0, 5}) {
    SearchFixture fx("GGAAACC", link);
    fx.set(1, 5, -500);
    EXPECT_GT(fx.VBI.compute_energy(0, 6), 799999) << link;
  }
}

using DanglingStretch = LoopTables;

TEST_F(DanglingStretch, GapsAndTheStrandBreak) {
  // Helices (0,9)...: the stretch between the helix ends 2 (paired with 0) and 6
  // (paired with 9), as p_dangling_energy(seq, link, 0, 2, 6, 9).
  std::vector<int> c = codes_of("GACGAAGCAC");
  int* s = c.data();
  const int top = dangle_top[c[2]][c[0]][c[3]];  // base 3 dangling 3' of 2 (paired with 0)
  const int bot = dangle_bot[c[9]][c[6]][c[5]];  // base 5 dangling 5' of 6 (paired with 9)
  EXPECT_EQ(p_dangling_energy(s, -1, 0, 2, 6, 9), top + bot);
  EXPECT_EQ(p_dangling_energy(s, 2, 0, 2, 6, 9), bot);  // begins at the break
  EXPECT_EQ(p_dangling_energy(s, 5, 0, 2, 6, 9), top);  // ends at the break (R = link + 1)
  // No base between: 0. One base: the more favourable dangle, once.
  EXPECT_EQ(p_dangling_energy(s, -1, 0, 2, 3, 9), 0);
  const int t1 = dangle_top[c[2]][c[0]][c[3]];
  const int b1 = dangle_bot[c[9]][c[4]][c[3]];
  EXPECT_EQ(p_dangling_energy(s, -1, 0, 2, 4, 9), t1 < b1 ? t1 : b1);
  EXPECT_EQ(p_dangling_energy(s, 2, 0, 2, 4, 9), b1);
  EXPECT_EQ(p_dangling_energy(s, 3, 0, 2, 4, 9), t1);
  // Left and right members map their arguments to the helix ends.
  EXPECT_EQ(p_dangling_energy_left(s, -1, 0, 9, 3, 6),
            dangle_top[c[0]][c[9]][c[1]] + dangle_bot[c[6]][c[3]][c[2]]);
  EXPECT_EQ(p_dangling_energy_right(s, -1, 0, 9, 3, 6),
            dangle_top[c[6]][c[3]][c[7]] + dangle_bot[c[0]][c[9]][c[8]]);
  EXPECT_EQ(p_dangling_enthalpy(s, -1, 0, 2, 6, 9),
            enthalpy_dangle_top[c[2]][c[0]][c[3]] + enthalpy_dangle_bot[c[9]][c[6]][c[5]]);
}

TEST_F(DanglingStretch, OnlyFavourableEntriesCount) {
  std::vector<int> c = codes_of("GACGAAGCAC");
  int* s = c.data();
  dangle_top[c[2]][c[0]][c[3]] = INF;
  dangle_bot[c[9]][c[6]][c[5]] = 25;
  EXPECT_EQ(p_dangling_energy(s, -1, 0, 2, 6, 9), 0);
  enthalpy_dangle_top[c[2]][c[0]][c[3]] = 40;  // positive enthalpy: 0 whatever the free energy
  enthalpy_dangle_bot[c[9]][c[6]][c[5]] = -90;
  EXPECT_EQ(p_dangling_enthalpy(s, -1, 0, 2, 6, 9), -90);
}

// A fold object wires the loop objects and the matrices; the tests fill cells by hand.
struct Wired {
  std::string s1, s2;
  p_min_folding fold;
  Wired(std::string a, std::string b) : s1(a), s2(b), fold(&s1[0], &s2[0]) {}
  explicit Wired(std::string a) : s1(a), fold(&s1[0]) {}
};

using PairMatrix = LoopTables;

TEST_F(PairMatrix, CellsAndTheirLetters) {
  Wired w("AG", "C");  // joined AGC, junction after 1
  p_energy_matrix& V = *w.fold.V;
  EXPECT_EQ(V.get_energy(0, 2), INF);  // fresh
  EXPECT_EQ(V.get_type(0, 2), 'N');
  V.compute_energy(0, 1);  // A-G cannot pair
  EXPECT_EQ(V.get_energy(0, 1), INF);
  EXPECT_EQ(V.get_type(0, 1), 'N');
  // The pair (link, link+1) gets only the junction hairpin: initiation, no AU for G-C.
  V.compute_energy(1, 2);
  EXPECT_EQ(V.get_energy(1, 2), 410);
  EXPECT_EQ(V.get_type(1, 2), 'H');
  EXPECT_EQ(V.get_energy(2, 1), INF);
  EXPECT_EQ(V.get_type(1, 1), 'N');
  // For one strand the same pair is too small.
  Wired one("GC");
  one.fold.V->compute_energy(0, 1);
  EXPECT_EQ(one.fold.V->get_type(0, 1), 'N');
}

TEST_F(PairMatrix, TiesGoToTheLowerRank) {
  std::string s = "GAAGACAAC";  // (0,8) closes a hairpin of 7, or a 2x2 loop on (3,5)
  std::vector<int> c = codes_of(s);
  const int hairpin = p_hairpin_loop::get_energy(0, 8, c.data(), &s[0], -1);
  const int loop = p_internal_loop::get_energy(0, 8, 3, 5, c.data(), -1);
  for (int shift : {0, -1}) {
    Wired w(s);
    p_energy_matrix& V = *w.fold.V;
    V.store(3, 5, hairpin - loop + shift, 'H');
    V.compute_energy(0, 8);
    EXPECT_EQ(V.get_energy(0, 8), hairpin + shift);
    EXPECT_EQ(V.get_type(0, 8), shift == 0 ? 'H' : 'I');
  }
}

TEST_F(PairMatrix, BacktrackOfAnInternalLoopTakesTheFirstMinimum) {
  // (0,11) with the inner pairs (2,9) and (3,9) scoring alike: the smaller ip wins.
  std::string s = "GAGGAAAACCAC";
  std::vector<int> c = codes_of(s);
  Wired w(s);
  p_energy_matrix& V = *w.fold.V;
  const int first = p_internal_loop::get_energy(0, 11, 2, 9, c.data(), -1);
  const int second = p_internal_loop::get_energy(0, 11, 3, 9, c.data(), -1);
  V.store(2, 9, -2000 - first, 'H');
  V.store(3, 9, -2000 - second, 'H');
  V.store(0, 11, -2000, 'I');
  seq_interval interval;
  interval.i = 0;
  interval.j = 11;
  interval.type = 'V';
  w.fold.backtrack(&interval);
  ASSERT_EQ(w.fold.stack_interval.size(), 1u);
  EXPECT_EQ(w.fold.stack_interval.back().i, 2);
  EXPECT_EQ(w.fold.stack_interval.back().j, 9);
  EXPECT_EQ(w.fold.structure[0], '(');
  EXPECT_EQ(w.fold.structure[11], ')');
  EXPECT_EQ(w.fold.f[0].type, 'I');
}

using MultiLoop = LoopTables;

TEST_F(MultiLoop, JunctionKeepsOutOfTheLoopPart) {
  // Nothing pairs in A..A; the test gives V(4,9) an energy by hand.
  const int alone = -500 + 40 + 50;  // V + helix penalty + AU of A-A
  Wired one("AAAAAAAAAA");
  one.fold.V->store(4, 9, -500, 'H');
  one.fold.VM->compute_energy_WM(9);
  EXPECT_EQ(one.fold.VM->get_energy_WM(4, 9), alone);
  // Base 3 unpaired, dangling on the branch, with its free-base penalty.
  EXPECT_EQ(one.fold.VM->get_energy_WM(3, 9), alone + dangle_bot[A][A][A] + 7);
  EXPECT_EQ(one.fold.VM->get_energy_WM(4, 8), INF);     // never computed: width 4
  EXPECT_GT(one.fold.VM->get_energy_WM(5, 9), 799999);  // no branch

  // Junction after 3: base 3 may not stay unpaired in the loop part.
  Wired two("AAAA", "AAAAAA");
  two.fold.V->store(4, 9, -500, 'H');
  two.fold.VM->compute_energy_WM(9);
  EXPECT_EQ(two.fold.VM->get_energy_WM(4, 9), alone);
  EXPECT_GT(two.fold.VM->get_energy_WM(3, 9), 799999);
  // Junction after 4: base 5 = link + 1 may not stay unpaired as the stretch's end.
  Wired three("AAAAA", "AAAAA");
  three.fold.V->store(0, 4, -500, 'H');
  three.fold.VM->compute_energy_WM(4);
  three.fold.VM->compute_energy_WM(5);
  EXPECT_EQ(three.fold.VM->get_energy_WM(0, 4), alone);
  EXPECT_GT(three.fold.VM->get_energy_WM(0, 5), 799999);
  Wired four("AAAAAA", "AAAA");
  four.fold.V->store(0, 4, -500, 'H');
  four.fold.VM->compute_energy_WM(4);
  four.fold.VM->compute_energy_WM(5);
  EXPECT_EQ(four.fold.VM->get_energy_WM(0, 5), alone + dangle_top[A][A][A] + 7);
}

TEST_F(MultiLoop, JunctionCandidates) {
  Wired w("AAAAAAAAAA", "AAAAAAAAAA");  // junction after 9
  p_multi_loop& VM = *w.fold.VM;
  EXPECT_EQ(VM.compute_energy_regular(9, 19), INF);  // i = link
  EXPECT_EQ(VM.compute_energy_regular(0, 10), INF);  // j = link + 1
  EXPECT_EQ(VM.compute_energy_link(10, 19), INF);    // junction not inside
  // WM_link never spans the junction, even with a helix on each strand.
  w.fold.V->store(5, 9, -300, 'H');
  w.fold.V->store(10, 14, -300, 'H');
  for (int j = 0; j < 20; ++j) VM.compute_energy_WM_link(j);
  EXPECT_EQ(VM.get_energy_WM_link(5, 9), -300 + 50);
  EXPECT_EQ(VM.get_energy_WM_link(10, 14), -300 + 50);
  EXPECT_EQ(VM.get_energy_WM_link(5, 14), INF);
  // Two branches (10,14) and (15,19) on strand 2.
  const int two_branches = 2 * (-300 + 50);
  Wired x("AAAAAAAAAA", "AAAAAAAAAAAA");  // junction after 9, n = 22
  p_multi_loop& XM = *x.fold.VM;
  x.fold.V->store(10, 14, -300, 'H');
  x.fold.V->store(15, 19, -300, 'H');
  for (int j = 0; j < 22; ++j) XM.compute_energy_WM_link(j);
  // Closing pair (9, 20), link = i: the strand-1 part is empty, so only the
  // strand-2 splits count, without the 3' dangle of the closing pair.
  EXPECT_EQ(XM.compute_energy_link(9, 20), two_branches + 410 + 50);
  // Closing pair (8, 20): the strand-1 part holds base 9, which dangles (dt) on (8,20).
  EXPECT_EQ(XM.compute_energy_link(8, 20), two_branches + dangle_top[A][A][A] + 410 + 50);
}

}  // namespace
