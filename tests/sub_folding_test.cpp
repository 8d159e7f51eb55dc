// The suboptimal folding engine against an exhaustive listing of every structure of
// short strands, scored here from the suboptimal model's description; and the
// engine's search rules: the order of its list, the size limit, the ceiling, the
// window, the output formats.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common.h"
#include "exhaustive_listing.h"
#include "globals.h"
#include "init.h"
#include "loop_tables.h"
#include "p_energy_matrix.h"
#include "p_hairpin_loop.h"
#include "p_internal_loop.h"
#include "p_min_folding.h"
#include "p_multi_loop.h"
#include "p_multi_loop_sub.h"
#include "p_stacked_pair.h"
#include "p_sub_folding.h"
#include "param_tables.h"

namespace {

// One search: its minimum W[n-1], its results in order, and its counters.
struct search {
  int least = 0;
  std::vector<listed> results;
  long thrown_away = 0;
  int ceiling = 0;

  search(std::string s1, std::string s2, int window, int limit = -1) {
    std::unique_ptr<p_sub_folding> fold =
        s2.empty() ? std::make_unique<p_sub_folding>(&s1[0], window)
                   : std::make_unique<p_sub_folding>(&s1[0], &s2[0], window);
    fold->set_limit(limit);
    double enthalpy = 0;
    const double w = s2.empty() ? fold->monohelix(enthalpy) : fold->duohelix(enthalpy);
    least = static_cast<int>(w);
    EXPECT_EQ(w, least) << "fold_sequence returns W[n-1] in hundredths";
    const std::size_t room = static_cast<std::size_t>(fold->num_complete_structures) + 1;
    std::unique_ptr<char[][MAXSLEN]> structures(new char[room][MAXSLEN]);
    std::vector<double> energies(room);
    const int count = fold->return_structures(structures.get(), energies.data());
    EXPECT_EQ(count, fold->num_complete_structures);
    for (int k = 0; k < count; ++k)
      results.push_back({structures[k], static_cast<int>(std::lround(energies[k] * 100))});
    thrown_away = fold->get_num_partial_structures_thrown_away();
    ceiling = fold->max_energy;
  }
};

class SubFolding : public ::testing::Test {
 protected:
  void SetUp() override { load_shipped_set(1, 37.0); }
};

std::string random_strand(int length, const char* alphabet) {
  std::string s;
  for (int k = 0; k < length; ++k) s += alphabet[std::rand() % 4];
  return s;
}

// Checks the listing of a search against the exhaustive one: the same structures with
// the same energies, each once, in non-decreasing order, starting at the minimum.
void expect_complete(const std::string& s1, const std::string& s2, int window) {
  SCOPED_TRACE(s1 + " + " + s2);
  const exhaustive_listing every(s1, s2);
  const std::vector<listed> expected = every.within(window);
  const search found(s1, s2, window, static_cast<int>(every.all.size()) + 10);
  ASSERT_FALSE(found.results.empty());
  EXPECT_EQ(found.least, every.least());
  EXPECT_EQ(found.results.front().energy, found.least);
  for (std::size_t k = 1; k < found.results.size(); ++k)
    EXPECT_LE(found.results[k - 1].energy, found.results[k].energy) << "at " << k;
  std::vector<listed> sorted = found.results;
  std::sort(sorted.begin(), sorted.end(),
            [](const listed& a, const listed& b) { return a.structure < b.structure; });
  const auto twice = std::adjacent_find(
      sorted.begin(), sorted.end(),
      [](const listed& a, const listed& b) { return a.structure == b.structure; });
  EXPECT_TRUE(twice == sorted.end()) << "listed twice: " << *twice;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, expected);
  EXPECT_EQ(found.thrown_away, 0);
}

// The strands where a first strand of two bases holds a pair across the junction
// inside a short exterior prefix, and where a loop of two branches has the junction
// right beside its closing pair; then short random pairs of both nucleic acids, one
// strand, and a first strand of one base.
TEST_F(SubFolding, ListsEveryStructureWithinTheWindowOnceWithItsEnergy) {
  expect_complete("GC", "GCGGGAAACCC", 100000);
  expect_complete("AG", "GCGAAACGCCGCAAAGCGC", 600);
  expect_complete("GCGCAAAGCGGCGAAACGC", "CA", 600);
  expect_complete("GGGAAACCCAGGGAAACCC", "", 500);
  expect_complete("G", "CGCAAAGCGA", 100000);
  std::srand(7);
  for (int what : {1, 0}) {
    load_shipped_set(what, 37.0);
    const char* alphabet = what == 1 ? "ACGT" : "ACGU";
    for (int trial = 0; trial < 12; ++trial) {
      const std::string s1 = random_strand(4 + std::rand() % 5, alphabet);
      const std::string s2 = random_strand(4 + std::rand() % 5, alphabet);
      expect_complete(s1, s2, 100000);
    }
  }
}

// The first structure has the suboptimal model's own minimum, W[n-1]; with window 0
// every structure of that energy comes, and only those; limit 1 gives one of them.
TEST_F(SubFolding, WindowZeroAndLimitOneKeepTheMinimum) {
  for (const auto& strands : std::vector<std::pair<std::string, std::string>>{
           {"GCGCAAAGCGGCGAAACGC", "CA"}, {"ACGTACGT", "ACGTACGT"}, {"GGAC", "GTCC"}}) {
    SCOPED_TRACE(strands.first + " + " + strands.second);
    const exhaustive_listing every(strands.first, strands.second);
    const search ties(strands.first, strands.second, 0, 1000);
    std::vector<listed> sorted = ties.results;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, every.within(0));
    const search one(strands.first, strands.second, 500, 1);
    ASSERT_EQ(one.results.size(), 1u);
    EXPECT_EQ(one.results[0].energy, every.least());
  }
}

// The search's minimum is its own model's: here every multi-loop helix dangles on
// both sides, so it lies below the minimum free energy of the full model. A limit of
// 0 keeps nothing.
TEST_F(SubFolding, FirstStructureHasTheSuboptimalModelsOwnMinimum) {
  load_shipped_set(0, 37.0);
  std::string s1 = "CGAAAACCCGAAGGAAGAGG", s2 = "UCUAUCAUGUAAUCAUGCCC";
  std::vector<char> mfe(s1.size() + s2.size() + 2);
  const double m = duohelix_mfe(&s1[0], &s2[0], mfe.data());
  const search found(s1, s2, 300);
  EXPECT_EQ(found.results.front().energy, found.least);
  EXPECT_EQ(found.least, -390);
  EXPECT_EQ(m, -3.50);
  EXPECT_TRUE(search(s1, s2, 300, 0).results.empty());
}

// However wide the window, the ceiling stays below the sums that hold an impossible
// term: the structures are those of any window wider than every energy.
TEST_F(SubFolding, WindowBeyondEveryEnergyListsOnlyPossibleStructures) {
  const std::string s1 = "GCGCAAAGCGGCGAAACGC", s2 = "CA";
  const exhaustive_listing every(s1, s2);
  const search widest(s1, s2, std::numeric_limits<int>::max(), 100000);
  std::vector<listed> sorted = widest.results;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, every.within(100000));
}

// The traces of the search under debug, and an interval of no known kind, which is
// reported and has no children.
TEST_F(SubFolding, TracesAndUnknownIntervals) {
  char s1[] = "GCGC", s2[] = "GCGC";
  debug = 1;
  testing::internal::CaptureStdout();
  {
    p_sub_folding fold(s1, s2, 300);
    double enthalpy = 0;
    fold.duohelix(enthalpy);
  }
  debug = 0;
  const std::string trace = testing::internal::GetCapturedStdout();
  EXPECT_NE(trace.find("Min energy: "), std::string::npos);
  EXPECT_NE(trace.find("Insert node in bt_freebases"), std::string::npos);
  EXPECT_NE(trace.find("Construction of one structure has finished"), std::string::npos);

  p_sub_folding fold(s1, s2, 300);
  struct_node parent;
  seq_interval unknown;
  unknown.type = 'Z';
  fold.cur_folding = &parent;
  fold.cur_interval = &unknown;
  testing::internal::CaptureStdout();
  fold.backtrack();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR: INVALID TYPE FOR BACKTRACKING\n");
  EXPECT_EQ(fold.folding_list, nullptr);
  fold.cur_folding = nullptr;
  fold.cur_interval = nullptr;
}

TEST(SubFoldingDeathTest, EmptyStrandIsRefused) {
  char empty[] = "";
  EXPECT_EXIT(p_sub_folding(empty, 100), testing::ExitedWithCode(1), "");
}

// With the lists full the ceiling falls to the highest partial structure and the
// size rule drops the rest; the energies that come out are still the lowest ones.
TEST_F(SubFolding, SizeLimitAndFallingCeilingKeepTheLowestEnergies) {
  const std::string s1 = "GCGCAAAGCGGCGAAACGC", s2 = "CA";
  const std::vector<listed> expected = exhaustive_listing(s1, s2).within(100000);
  for (int limit : {2, 5, 20, 60}) {
    SCOPED_TRACE(limit);
    const search found(s1, s2, 100000, limit);
    ASSERT_EQ(found.results.size(), static_cast<std::size_t>(limit));
    for (int k = 0; k < limit; ++k) EXPECT_EQ(found.results[k].energy, expected[k].energy);
    EXPECT_GT(found.thrown_away, 0);
    EXPECT_LT(found.ceiling, found.least + 100000);
    EXPECT_GE(found.ceiling, found.results.back().energy);
  }
}

// Every result is dot-bracket of both strands with one blank after the first strand,
// and its pairs can pair; one strand has no blank.
TEST_F(SubFolding, ResultsAreDotBracketWithOneBlankAtTheJunction) {
  std::srand(11);
  for (int trial = 0; trial < 6; ++trial) {
    const std::string s1 = random_strand(8 + std::rand() % 8, "ACGT");
    const std::string s2 = random_strand(8 + std::rand() % 8, "ACGT");
    const std::string joined = s1 + s2;
    const search found(s1, s2, 400, 100);
    for (const listed& l : found.results) {
      SCOPED_TRACE(l.structure);
      ASSERT_EQ(l.structure.size(), joined.size() + 1);
      ASSERT_EQ(l.structure[s1.size()], ' ');
      std::string db = l.structure;
      db.erase(s1.size(), 1);
      EXPECT_EQ(db.find(' '), std::string::npos);
      std::vector<int> open;
      for (int k = 0; k < static_cast<int>(db.size()); ++k) {
        if (db[k] == '(') open.push_back(k);
        if (db[k] != ')') continue;
        ASSERT_FALSE(open.empty());
        EXPECT_TRUE(can_pair(nuc_to_int(joined[open.back()]), nuc_to_int(joined[k])));
        open.pop_back();
      }
      EXPECT_TRUE(open.empty());
    }
  }
  const search single("GGGAAACCC", "", 300);
  for (const listed& l : single.results) EXPECT_EQ(l.structure.size(), 9u);
}

// The folding list: sorted by energy, each node after all of equal energy; the size
// rule drops the highest node, the new one if it is the highest; with the lists full
// the ceiling falls to the highest energy kept, and never rises.
TEST_F(SubFolding, InsertNodeKeepsOrderDropsTheHighestAndLowersTheCeiling) {
  char s1[] = "GCGC", s2[] = "GCGC";
  p_sub_folding fold(s1, s2, 1000);
  fold.set_limit(4);
  fold.max_energy = 1000;
  auto node = [](int energy, char mark) {
    struct_node* n = new struct_node;
    n->energy = energy;
    n->structure.reset(new char[2]{mark, '\0'});
    return n;
  };
  auto order = [&fold] {
    std::string s;
    for (const struct_node* p = fold.folding_list; p != nullptr; p = p->next) s += p->structure[0];
    std::string back;
    for (const struct_node* p = fold.tail_folding_list; p != nullptr; p = p->previous)
      back.insert(back.begin(), p->structure[0]);
    EXPECT_EQ(s, back) << "the two directions of the list";
    return s;
  };
  fold.insert_node(node(50, 'a'));
  fold.insert_node(node(30, 'b'));
  fold.insert_node(node(50, 'c'));
  EXPECT_EQ(order(), "bac");
  EXPECT_EQ(fold.max_energy, 1000);
  fold.insert_node(node(30, 'd'));  // the lists are full: the ceiling falls to 50
  EXPECT_EQ(order(), "bdac");
  EXPECT_EQ(fold.max_energy, 50);
  EXPECT_EQ(fold.get_num_partial_structures_thrown_away(), 0);
  fold.insert_node(node(60, 'e'));  // the highest: dropped at once
  EXPECT_EQ(order(), "bdac");
  fold.insert_node(node(10, 'f'));  // drops c, the last of energy 50
  EXPECT_EQ(order(), "fbda");
  EXPECT_EQ(fold.get_num_partial_structures_thrown_away(), 2);
  EXPECT_EQ(fold.max_energy, 50);
  fold.insert_node(node(20, 'g'));  // drops a: the ceiling falls to 30
  EXPECT_EQ(order(), "fgbd");
  EXPECT_EQ(fold.max_energy, 30);
  EXPECT_EQ(fold.num_partial_structures, 4);
  fold.set_limit(-3);  // ignored
  EXPECT_EQ(fold.limit, 4);
}

// Two strands that cannot pair: one structure of dots with energy 0, in print_result's
// layout (the sequence without the blank, the structure with it).
TEST_F(SubFolding, StrandsThatCannotPairGiveOneStructureOfDots) {
  char s1[] = "AAAA", s2[] = "AAAAA";
  p_sub_folding fold(s1, s2, 500);
  double enthalpy = 0;
  EXPECT_EQ(fold.duohelix(enthalpy), 0.0);
  char structures[2][MAXSLEN];
  double energies[2];
  ASSERT_EQ(fold.return_structures(structures, energies), 1);
  EXPECT_STREQ(structures[0], ".... .....");
  EXPECT_EQ(energies[0], 0.0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(fold.duohelix(enthalpy), 0.0);  // a second search is refused
  EXPECT_NE(testing::internal::GetCapturedStderr().find("one search per object"),
            std::string::npos);
  EXPECT_EQ(fold.return_structures(structures, energies), 1);
  testing::internal::CaptureStdout();
  fold.print_result(0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Min energy is:        0.000\n\n"
            "The No.1 Structure (0.00 Kcal/mol):\n"
            "0....,....1....,....2....,....3....,....4....,....5....\n"
            "AAAAAAAAA\n"
            ".... .....\n\n");
}

// A result that would not fit an entry of MAXSLEN characters is refused, not written.
TEST_F(SubFolding, ResultsTooLongForAnEntryAreRefused) {
  std::string strand(MAXSLEN, 'A');
  p_sub_folding fold(&strand[0], 0);
  char structures[1][MAXSLEN];
  structures[0][0] = 'x';
  double energies[1] = {7};
  testing::internal::CaptureStderr();
  EXPECT_EQ(fold.return_structures(structures, energies), -1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Structures too long"), std::string::npos);
  EXPECT_EQ(structures[0][0], 'x');
  EXPECT_EQ(energies[0], 7);
}

// The suboptimal fill keeps a candidate just below INF (an impossible inner pair under
// a favourable stack) with its letter; the minimum-free-energy fill rejects it. A pair
// of bases that cannot pair keeps INF and 'N'.
class SubFill : public LoopTables {};

TEST_F(SubFill, StoresCandidatesJustBelowInfWithTheirLetter) {
  std::string s = "GAAC";
  std::vector<int> c = codes_of(s);
  p_hairpin_loop H(&s[0], c.data(), -1, 4);
  p_stacked_pair S(c.data(), -1, 4);
  p_internal_loop VBI(c.data(), -1, 4);
  p_multi_loop_sub VM(c.data(), -1, 4);
  p_energy_matrix V(c.data(), -1, 4);
  S.set_energy_matrix(&V);
  VBI.set_energy_matrix(&V);
  VM.set_energy_matrix(&V);
  V.set_loops(&H, &S, &VBI, nullptr, &VM);
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < j; ++i) V.compute_energy_sub(i, j);
  EXPECT_EQ(V.get_energy(0, 3), INF + stack[2][1][0][0]);
  EXPECT_EQ(V.get_type(0, 3), 'S');
  EXPECT_EQ(V.get_energy(0, 1), INF);
  EXPECT_EQ(V.get_type(0, 1), 'N');

  p_multi_loop VM_mfe(c.data(), -1, 4);
  p_energy_matrix V_mfe(c.data(), -1, 4);
  S.set_energy_matrix(&V_mfe);
  VBI.set_energy_matrix(&V_mfe);
  VM_mfe.set_energy_matrix(&V_mfe);
  V_mfe.set_loops(&H, &S, &VBI, &VM_mfe, nullptr);
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < j; ++i) V_mfe.compute_energy(i, j);
  EXPECT_EQ(V_mfe.get_energy(0, 3), INF);
  EXPECT_EQ(V_mfe.get_type(0, 3), 'N');
}


// A fold of one strand (s2 empty) or two, filled and searched in the window.
std::unique_ptr<p_sub_folding> filled(std::string& s1, std::string& s2, int window) {
  std::unique_ptr<p_sub_folding> fold =
      s2.empty() ? std::make_unique<p_sub_folding>(&s1[0], window)
                 : std::make_unique<p_sub_folding>(&s1[0], &s2[0], window);
  double enthalpy = 0;
  fold->fold_sequence(enthalpy);
  return fold;
}

// The fill's running forms of the multi-loop stretches hold in every cell the least of
// the cell's candidates as stored (FM_link as it is, the others kept below INF): on both
// strands, next to the junction and across it, and for one strand.
TEST_F(SubFolding, MultiLoopStretchesHoldTheLeastOfTheirCandidates) {
  auto stored = [](int e) { return e <= INF - 1 ? e : INF; };
  std::srand(29);
  for (int what : {1, 0}) {
    load_shipped_set(what, 37.0);
    const char* alphabet = what == 1 ? "ACGT" : "ACGU";
    for (int trial = 0; trial < 8; ++trial) {
      std::string s1 = random_strand(1 + std::rand() % 20, alphabet);
      std::string s2 = trial % 4 == 3 ? "" : random_strand(1 + std::rand() % 20, alphabet);
      SCOPED_TRACE(s1 + " + " + s2);
      const std::unique_ptr<p_sub_folding> fold = filled(s1, s2, 0);
      const p_multi_loop_sub& m = *fold->VM_sub;
      for (int j = 0; j < fold->nb_nucleotides; ++j)
        for (int i = 0; i < j; ++i) {
          least_candidate fm1, fm, fm1_link, fm_link;
          m.visit_FM1(i, j, fm1);
          m.visit_FM(i, j, fm);
          m.visit_FM1_link(i, j, fm1_link);
          m.visit_FM_link(i, j, fm_link);
          ASSERT_EQ(m.get_FM1_energy(i, j), stored(fm1.energy)) << "FM1 " << i << ", " << j;
          ASSERT_EQ(m.get_FM_energy(i, j), stored(fm.energy)) << "FM " << i << ", " << j;
          if (fold->link <= 0) continue;  // no junction loop arrays: one strand, or one base first
          ASSERT_EQ(m.get_FM1_link_energy(i, j), stored(fm1_link.energy))
              << "FM1_link " << i << ", " << j;
          ASSERT_EQ(m.get_FM_link_energy(i, j), fm_link.energy) << "FM_link " << i << ", " << j;
        }
    }
  }
}

// A search again over the same fill lists, in order and with the same counters, what a
// new search of that window and limit lists: wider after narrower, narrower after wider,
// a limit that cuts and one that does not.
TEST_F(SubFolding, SearchAgainListsWhatANewSearchLists) {
  std::srand(31);
  for (int trial = 0; trial < 6; ++trial) {
    std::string s1 = random_strand(10 + std::rand() % 15, "ACGT");
    std::string s2 = trial == 5 ? "" : random_strand(10 + std::rand() % 15, "ACGT");
    SCOPED_TRACE(s1 + " + " + s2);
    const std::unique_ptr<p_sub_folding> fold = filled(s1, s2, 300);
    for (const auto& [window, limit] :
         std::vector<std::pair<int, int>>{{1500, 200}, {200, 30}, {800, 5000}, {0, 100}}) {
      SCOPED_TRACE(window);
      fold->search_again(window, limit);
      const search fresh(s1, s2, window, limit);
      const std::size_t room = static_cast<std::size_t>(fold->num_complete_structures) + 1;
      std::unique_ptr<char[][MAXSLEN]> structures(new char[room][MAXSLEN]);
      std::vector<double> energies(room);
      const int count = fold->return_structures(structures.get(), energies.data());
      std::vector<listed> again;
      for (int k = 0; k < count; ++k)
        again.push_back({structures[k], static_cast<int>(std::lround(energies[k] * 100))});
      EXPECT_EQ(again, fresh.results);
      EXPECT_EQ(fold->get_num_partial_structures_thrown_away(), fresh.thrown_away);
      EXPECT_EQ(fold->max_energy, fresh.ceiling);
    }
  }
}

}  // namespace
