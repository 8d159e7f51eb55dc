// wordmosaic as a user runs it: the k-best list against brute force by the same model,
// the self-consistency of every printed combination, the words-file rules, the
// configuration lookup and the refusals of bad input.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "program_runner.h"

namespace {

using groups_t = std::vector<std::vector<std::string>>;

// One parsed Comb line. combination[k] is the 0-based number of the word taken from group k,
// counted in the order of the words file.
struct record {
  std::vector<int> combination;
  std::string structure;
  double energy = 0;
};

// The records in printed order, with the raw run kept beside them. Parsing does not look at the
// exit status, so a test has to check raw.status itself.
struct mosaic_result {
  std::vector<record> records;
  bool cpu_line = false;
  program_result raw;
};

// Writes a star line before each group and one word per line: {{"A", "T"}, {"AA"}} becomes
// "*\nA\nT\n*\nAA\n".
std::string words_file(const groups_t& groups) {
  std::string text;
  for (const auto& group : groups) {
    text += "*\n";
    for (const auto& word : group) text += word + "\n";
  }
  return text;
}

// Parses the records and checks that the output holds nothing else but the CPU line.
mosaic_result parse(const program_result& raw) {
  mosaic_result result;
  result.raw = raw;
  // A matching line looks like "Comb 0: (0 2 1 ) ((..)) -1.20": every word number is followed by a
  // space, also the last one, and the energy has exactly two decimals. The regexes are static, so
  // they are compiled once although parse runs for each program start.
  static const std::regex comb(R"(Comb (\d+): \(((?:\d+ )*)\) ([(.)]+) (-?\d+\.\d\d))");
  static const std::regex cpu(R"(CPU time: \d+\.\d\d)");
  std::istringstream lines(raw.out);
  std::string line;
  while (std::getline(lines, line)) {
    std::smatch m;
    if (std::regex_match(line, m, comb)) {
      // The CPU line has to come after the last record, so a record seen once the flag is set is a
      // failure.
      EXPECT_FALSE(result.cpu_line) << "record after the CPU line: " << line;
      // Records must be numbered 0, 1, 2 and so on. The size is taken before this record is added,
      // so it is the number expected here.
      EXPECT_EQ(std::stoi(m[1]), static_cast<int>(result.records.size())) << line;
      record rec;
      std::istringstream words(m[2].str());
      int word;
      while (words >> word) rec.combination.push_back(word);
      rec.structure = m[3];
      rec.energy = std::stod(m[4]);
      result.records.push_back(rec);
    } else if (std::regex_match(line, cpu)) {
      result.cpu_line = true;
    } else {
      // A non-fatal failure: parsing goes on and the other lines are still checked. Any run that
      // prints something else to standard output therefore has to bypass parse and use run_program
      // directly.
      ADD_FAILURE() << "unexpected output line: " << line;
    }
  }
  return result;
}

mosaic_result run_mosaic(const std::string& text, std::vector<std::string> args) {
  // The directory object lives until the function returns, so the words file is there for the
  // whole run.
  scratch_dir dir;
  const std::string file = dir.file("words.txt", text);
  // The file goes in front, so the caller's options follow it in the order given.
  args.insert(args.begin(), {"-f", file});
  return parse(run_program(WORDMOSAIC_PATH, args));
}

mosaic_result run_groups(const groups_t& groups, int count, std::vector<std::string> extra = {}) {
  // extra is a copy, so the caller's option list does not gain the count and can be passed on to
  // the next run.
  extra.push_back("-c");
  extra.push_back(std::to_string(count));
  return run_mosaic(words_file(groups), extra);
}

// The energy of one combination: wordmosaic on the pool of its words alone.
record fold_alone(const groups_t& groups, const std::vector<int>& combination,
                  const std::vector<std::string>& extra) {
  // Builds a pool with one word per group, so there is a single combination and no search choice
  // left. For {{"GC", "CG"}, {"AAA"}} and combination {1, 0} the pool is {{"CG"}, {"AAA"}}. The
  // combination of the returned record is thus all zeros; callers use its energy and structure
  // only. The numbers in combination must be valid for their groups, since they are used as
  // indexes unchecked.
  groups_t single;
  for (std::size_t k = 0; k < groups.size(); k++) single.push_back({groups[k][combination[k]]});
  const mosaic_result result = run_groups(single, 1, extra);
  EXPECT_EQ(result.raw.status, 0) << result.raw.err;
  EXPECT_EQ(result.records.size(), 1u);
  // Without a record the failure above is already noted; a default record lets the caller carry on
  // instead of indexing an empty vector.
  return result.records.empty() ? record{} : result.records[0];
}

// Extends every prefix by every word of the next group, so the last group varies fastest. Groups
// of 2, 2 and 3 words give 2, then 4, then 12 combinations.
std::vector<std::vector<int>> all_combinations(const groups_t& groups) {
  // Starts with one empty combination, not with none: with no prefix to extend, the loops would
  // yield nothing.
  std::vector<std::vector<int>> all{{}};
  for (const auto& group : groups) {
    std::vector<std::vector<int>> longer;
    for (const auto& prefix : all)
      for (int word = 0; word < static_cast<int>(group.size()); word++) {
        longer.push_back(prefix);
        longer.back().push_back(word);
      }
    all = longer;
  }
  return all;
}

// Every printed combination folds alone to the printed energy and structure, and no
// combination is printed twice.
void expect_self_consistent(const groups_t& groups, const mosaic_result& result,
                            const std::vector<std::string>& extra) {
  // The printed combinations checked so far. They are compared by word numbers, not by letters, so
  // two equal words of a group still count as different combinations.
  std::vector<std::vector<int>> seen;
  for (const auto& rec : result.records) {
    // These two fatal checks come before fold_alone because it uses the numbers as indexes. The
    // upper bound is enough, since the pattern in parse accepts digits only. A fatal failure
    // leaves this function but not the test that called it.
    ASSERT_EQ(rec.combination.size(), groups.size());
    for (std::size_t k = 0; k < groups.size(); k++)
      ASSERT_LT(rec.combination[k], static_cast<int>(groups[k].size()));
    const record alone = fold_alone(groups, rec.combination, extra);
    // Both energies are read back from two-decimal text, so they are compared at the precision of
    // the printout.
    EXPECT_DOUBLE_EQ(alone.energy, rec.energy) << words_file(groups) << "combination "
                                               << ::testing::PrintToString(rec.combination);
    EXPECT_EQ(alone.structure, rec.structure);
    // The count has to precede the push_back, or each combination would find itself.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), rec.combination), 0)
        << "printed twice: " << ::testing::PrintToString(rec.combination);
    seen.push_back(rec.combination);
  }
}

// The energies the search must print for count records: the best, then the others by
// rising energy until one of energy 0 has been printed.
std::vector<double> expected_list(const groups_t& groups, int count,
                                  const std::vector<std::string>& extra) {
  // One program run for each combination of the pool, which is why this is used on pools of a few
  // combinations only.
  std::vector<double> all;
  for (const auto& combination : all_combinations(groups))
    all.push_back(fold_alone(groups, combination, extra).energy);
  std::sort(all.begin(), all.end());
  std::vector<double> expected;
  for (std::size_t n = 0; n < all.size() && static_cast<int>(n) < count; n++) {
    expected.push_back(all[n]);
    // The best energy is kept even when it is 0, and one further 0 ends the list. Sorted energies
    // -3, -1, 0, 0 with count 4 give -3, -1, 0; four energies of 0 with count 3 give 0, 0.
    if (n > 0 && all[n] == 0) break;
  }
  return expected;
}

// One pool with the list lengths to ask for, each in a run of its own. extra goes to the search
// and to the single folds alike, since energies are comparable only under the same options.
struct pool_case {
  const char* name;
  groups_t groups;
  std::vector<int> counts;
  std::vector<std::string> extra;
};

const std::vector<pool_case>& small_pools() {
  // Where the list can run out, the counts reach the pool size and go one past it: 3 and 4 for
  // three words, 12 and 13 for 2 x 2 x 3, 4 and 5 for 1 x 2 x 1 x 2. The vector is static, so the
  // returned reference stays valid.
  static const std::vector<pool_case> cases = {
      {"three words of one group, then the list runs out",
       {{"GGGGAAAACCCC", "GCGCTTTTGCGC", "GGACTTTTGTCC"}},
       {1, 3, 4},
       {}},
      {"a hairpin built across groups",
       {{"GGGC", "GCAC"}, {"TTTT", "TCTT"}, {"GCCC", "GTGC", "AAAA"}},
       {1, 5, 12, 13},
       {}},
      {"groups of one word among others",
       {{"CCGA"}, {"ATCG", "TTCG"}, {"GAAA"}, {"TCGG", "CGAT"}},
       {2, 4, 5},
       {}},
      {"ties: words that differ only where the fold does not read them",
       {{"GGGGAC"}, {"AAAA", "AAAT", "AAAC"}, {"GTCCCC"}},
       {2, 3},
       {}},
      {"nothing folds: the search stops after one record of energy 0",
       {{"AAAA", "AAAT"}, {"TTAA", "ATAT"}},
       {1, 2, 3},
       {}},
      {"some combinations fold, the list stops at the first 0",
       {{"GGGGA", "AAAAA"}, {"AAACCCC", "AAAAAAA"}},
       {4},
       {}},
      {"RNA at 50 degrees, without multi-loops",
       {{"GGGAC", "GCGCA"}, {"GAAAG", "UUCGA"}, {"UCCCA", "UGCGC"}},
       {8},
       {"-w", "RNA", "-t", "50", "-s"}},
  };
  return cases;
}

TEST(WordmosaicSearch, KBestListEqualsBruteForceByTheSameModel) {
  for (const auto& c : small_pools()) {
    SCOPED_TRACE(c.name);
    for (int count : c.counts) {
      SCOPED_TRACE("-c " + std::to_string(count));
      const mosaic_result result = run_groups(c.groups, count, c.extra);
      ASSERT_EQ(result.raw.status, 0) << result.raw.err;
      EXPECT_TRUE(result.cpu_line);
      std::vector<double> printed;
      for (const auto& rec : result.records) printed.push_back(rec.energy);
      // Compares length, order and values at once. Only energies are compared, because tied
      // combinations may come in either order here; that the words match them is checked by the
      // next call.
      EXPECT_EQ(printed, expected_list(c.groups, count, c.extra));
      expect_self_consistent(c.groups, result, c.extra);
    }
  }
}

// Two words in each end group and one in the others make four combinations, so a count of 4 lists
// the whole pool and shows the complete order among ties.
TEST(WordmosaicSearch, OfEqualChildrenTheOneForTheHigherGroupComesFirst) {
  // Only the middle group folds; the letters of the end groups are read by no loop, so
  // all four combinations tie. The root's children for groups 0 and 4 tie, the one for
  // group 4 is reported first; the word numbers are those of the words file.
  const groups_t groups = {{"A", "T"}, {"AA"}, {"GGGGAAAACCCC"}, {"AA"}, {"A", "T"}};
  const mosaic_result result = run_groups(groups, 4);
  // Fatal, because the loop below indexes four records.
  ASSERT_EQ(result.records.size(), 4u);
  const std::vector<std::vector<int>> order = {
      {0, 0, 0, 0, 0}, {0, 0, 0, 0, 1}, {1, 0, 0, 0, 0}, {1, 0, 0, 0, 1}};
  for (int n = 0; n < 4; n++) {
    EXPECT_EQ(result.records[n].combination, order[n]);
    EXPECT_EQ(result.records[n].energy, result.records[0].energy);
  }
  // A negative energy shows that the middle group did fold, so the ties are between folded strands
  // and not between open ones.
  EXPECT_LT(result.records[0].energy, 0);
}

// Random pools of short groups: many group borders inside loops and at dangling bases,
// words of a group differing in their first and last letters.
TEST(WordmosaicSearch, EveryPrintedCombinationFoldsAloneToItsEnergy) {
  // A fixed seed makes each run test the same pools. The engine's numbers are set by the standard,
  // and taking remainders keeps them so, whereas the results of the library's distributions may
  // differ between implementations.
  std::mt19937 random(20261222);
  const char* letters = "ACGT";
  const std::vector<std::vector<std::string>> settings = {{}, {"-s"}, {"-w", "RNA"}, {"-t", "60"}};
  for (int trial = 0; trial < 60; trial++) {
    groups_t groups;
    // 3 to 8 groups, of 1 to 4 letters and 1 to 3 words each. A pool can reach 3^8 = 6561
    // combinations, too many to fold one by one, so the test checks the printed records and not
    // that they are the best.
    const int nb_groups = 3 + static_cast<int>(random() % 6);
    for (int k = 0; k < nb_groups; k++) {
      const int length = 1 + static_cast<int>(random() % 4);
      const int words = 1 + static_cast<int>(random() % 3);
      std::string core;
      for (int p = 0; p < length; p++) core += letters[random() % 4];
      std::vector<std::string> group;
      for (int b = 0; b < words; b++) {
        // Each word copies the core, so the words of a group have equal length and none is refused
        // as shorter than the first. Only the end letters change; in a word of one letter they are
        // the same position and the second assignment wins. Words may turn out equal.
        std::string word = core;
        word.front() = letters[(random() + b) % 4];
        word.back() = letters[(random() + 2 * b) % 4];
        group.push_back(word);
      }
      groups.push_back(group);
    }
    // The settings take turns, so 60 trials give each of the four 15 pools.
    const auto& extra = settings[trial % settings.size()];
    SCOPED_TRACE(words_file(groups));
    const mosaic_result result = run_groups(groups, 4, extra);
    ASSERT_EQ(result.raw.status, 0) << result.raw.err;
    expect_self_consistent(groups, result, extra);
  }
}

// Five groups of four words of six letters: multi-loops and nodes of nodes.
const groups_t& five_groups_of_four() {
  static const groups_t groups = {{"GGATCC", "GCTAGC", "AGGCCT", "CTGCAG"},
                                  {"TTTTTT", "GAATTC", "CCATGG", "ACGCGT"},
                                  {"AAGCTT", "GGTACC", "TCTAGA", "GTCGAC"},
                                  {"CACGTG", "GAGCTC", "ATCGAT", "TGATCA"},
                                  {"GCATGC", "CCCGGG", "AGTACT", "TTCGAA"}};
  return groups;
}

TEST(WordmosaicSearch, ReportedStrandsAndWordNumbersOfALongerPool) {
  const groups_t& groups = five_groups_of_four();
  const mosaic_result result = run_groups(groups, 8);
  ASSERT_EQ(result.raw.status, 0) << result.raw.err;
  ASSERT_EQ(result.records.size(), 8u);
  for (std::size_t n = 1; n < result.records.size(); n++)
    EXPECT_LE(result.records[n - 1].energy, result.records[n].energy);
  for (const auto& rec : result.records) EXPECT_EQ(rec.structure.size(), 30u);
  expect_self_consistent(groups, result, {});
}

// The folds of a step, and those done ahead for the nodes at the head of the list, run on
// several threads: the list is that of one thread, byte for byte, for any number of them.
TEST(WordmosaicSearch, ThreadsGiveTheListOfOneThread) {
  auto records_only = [](const std::string& out) { return out.substr(0, out.find("CPU time")); };
  for (const std::vector<std::string>& extra :
       {std::vector<std::string>{}, std::vector<std::string>{"-s", "-w", "RNA"}}) {
    SCOPED_TRACE(::testing::PrintToString(extra));
    auto with_threads = [&](const char* threads) {
      std::vector<std::string> args = extra;
      args.insert(args.end(), {"-j", threads});
      return run_groups(five_groups_of_four(), 300, args);
    };
    const mosaic_result one = with_threads("1");
    ASSERT_EQ(one.raw.status, 0) << one.raw.err;
    ASSERT_EQ(one.records.size(), 300u);
    for (const char* threads : {"2", "5", "0"}) {
      SCOPED_TRACE(std::string("-j ") + threads);
      const mosaic_result many = with_threads(threads);
      EXPECT_EQ(many.raw.status, 0) << many.raw.err;
      EXPECT_EQ(records_only(many.raw.out), records_only(one.raw.out));
    }
  }
}

TEST(WordmosaicWordsFile, ReadingRules) {
  // Separators with up to two characters before the star, comments, dropped characters,
  // a longer word cut to the group's length, lower case kept, a last line without a
  // newline, blank lines.
  const std::string messy =
      "; a comment line\n"
      "*\n"
      "G g-G 1G\r\n"
      "ccccTTT\n"
      "\n"
      "  *\n"
      "AAAA\n"
      "ab*\n"
      "#cC*cC\n"
      "  \t\n"
      " *\n"
      "aag";
  // What the messy text must be read as. "G g-G 1G\r" loses spaces, hyphen, digit and carriage
  // return and leaves GgGG; ccccTTT is cut to four letters. "ab*" has two characters before the
  // star and is a separator, while "#cC*cC" has three and is the word cCcC.
  const groups_t clean = {{"GgGG", "cccc"}, {"AAAA"}, {"cCcC"}, {"aag"}};
  // Only the first group has a choice of words, so two records list the whole pool, and equal word
  // numbers show that no dropped line was counted as a word.
  const mosaic_result a = run_mosaic(messy, {"-c", "2"});
  const mosaic_result b = run_groups(clean, 2);
  ASSERT_EQ(a.raw.status, 0) << a.raw.err;
  ASSERT_EQ(a.records.size(), 2u);
  ASSERT_EQ(b.records.size(), 2u);
  for (int n = 0; n < 2; n++) {
    EXPECT_EQ(a.records[n].combination, b.records[n].combination);
    EXPECT_EQ(a.records[n].structure, b.records[n].structure);
    EXPECT_EQ(a.records[n].energy, b.records[n].energy);
  }
  // 4 + 4 + 4 + 3 letters.
  EXPECT_EQ(a.records[0].structure.size(), 15u);
}

TEST(WordmosaicWordsFile, TetraloopBonusComparesLettersAsTyped) {
  // GGGGAC is a listed RNA tetraloop; in lower case it gets no bonus.
  const mosaic_result upper = run_groups({{"GGA"}, {"GGGGAC"}, {"UCC"}}, 1, {"-w", "RNA"});
  const mosaic_result lower = run_groups({{"GGA"}, {"gggGAC"}, {"UCC"}}, 1, {"-w", "RNA"});
  ASSERT_EQ(upper.records.size(), 1u);
  ASSERT_EQ(lower.records.size(), 1u);
  EXPECT_EQ(upper.records[0].structure, "((((....))))");
  EXPECT_LT(upper.records[0].energy, lower.records[0].energy);
}

TEST(WordmosaicWordsFile, RnaWordsWrittenWithTKeepTheirTetraloop) {
  // CUUCGG is a listed RNA tetraloop; its words written with T fold the same way.
  const mosaic_result u = run_groups({{"GGA"}, {"CUUCGG"}, {"UCC"}}, 1, {"-w", "RNA"});
  const mosaic_result t = run_groups({{"GGA"}, {"CTTCGG"}, {"TCC"}}, 1, {"-w", "RNA"});
  ASSERT_EQ(u.records.size(), 1u);
  ASSERT_EQ(t.records.size(), 1u);
  EXPECT_EQ(t.records[0].structure, u.records[0].structure);
  EXPECT_EQ(t.records[0].energy, u.records[0].energy);
}

// Characters that are no letter are dropped and letters beyond the group's first word cut,
// as before, but each such word gets a warning naming the line, the group and the word.
TEST(WordmosaicWordsFile, DroppedAndCutLettersAreWarnedAbout) {
  const mosaic_result clean = run_mosaic("*\nGGA\n*\nGAAA\nGCAA\n*\nUCC\n", {"-c", "2"});
  const mosaic_result messy =
      run_mosaic("*\nG-GA\n*\nGAAA\nGCAAT\n*\nUC C\n", {"-c", "2"});
  ASSERT_EQ(clean.raw.status, 0) << clean.raw.err;
  EXPECT_EQ(messy.raw.status, 0) << messy.raw.err;
  ASSERT_EQ(messy.records.size(), clean.records.size());
  for (std::size_t k = 0; k < clean.records.size(); ++k) {
    EXPECT_EQ(messy.records[k].structure, clean.records[k].structure);
    EXPECT_EQ(messy.records[k].energy, clean.records[k].energy);
  }
  EXPECT_EQ(clean.raw.err, "");
  for (const char* warning :
       {", line 2: group 1, word 1 \"G-GA\": 1 characters that are not A, C, G, T or U dropped\n",
        ", line 5: group 2, word 2 \"GCAAT\": cut to the 4 letters of its group's first word\n"})
    EXPECT_NE(messy.raw.err.find(warning), std::string::npos) << messy.raw.err;
  EXPECT_EQ(std::count(messy.raw.err.begin(), messy.raw.err.end(), '\n'), 2) << messy.raw.err;
}

TEST(WordmosaicWordsFile, ByteOrderMarkAtTheStartIsSkipped) {
  const mosaic_result plain = run_mosaic("*\nGGGGAAAACCCC\n", {"-c", "1"});
  const mosaic_result marked = run_mosaic("\xEF\xBB\xBF*\nGGGGAAAACCCC\n", {"-c", "1"});
  ASSERT_EQ(marked.raw.status, 0) << marked.raw.err;
  ASSERT_EQ(marked.records.size(), 1u);
  EXPECT_EQ(marked.records[0].energy, plain.records.at(0).energy);
}

TEST(WordmosaicWordsFile, ShortStrandsStayOpen) {
  // Strands of one and of five letters. The combinations of the second pool tie at energy 0, and
  // the word numbered 0 is expected from each group.
  for (const groups_t& groups : {groups_t{{"G"}}, groups_t{{"GC", "CG"}, {"AAA"}}}) {
    const mosaic_result result = run_groups(groups, 1);
    ASSERT_EQ(result.raw.status, 0) << result.raw.err;
    ASSERT_EQ(result.records.size(), 1u);
    EXPECT_EQ(result.records[0].energy, 0.0);
    EXPECT_EQ(result.records[0].combination, std::vector<int>(groups.size(), 0));
  }
}

// One bad call and what it must lead to. Status 2 stands for a faulty command line, 1 for a value
// or a file that is refused after the options have been read.
struct refusal {
  const char* name;
  std::string words;  // empty: no words file argument is added
  std::vector<std::string> args;
  int status;
  const char* message;  // expected in standard error
};

TEST(WordmosaicBadInput, RefusedWithAMessageAndNoResult) {
  const std::string good = "*\nGGGGAAAACCCC\n";
  std::string long_line = "*\n" + std::string(1000, 'A') + "\n";
  std::string many_groups;
  for (int k = 0; k < 151; k++) many_groups += "*\nA\n";
  std::string many_words = "*\n";
  for (int k = 0; k < 301; k++) many_words += "ACG\n";
  std::string too_long = "";
  for (int k = 0; k < 35; k++) too_long += "*\n" + std::string(29, 'A') + "\n";
  // Enough groups of 300 words for matrices beyond any memory.
  std::string huge;
  for (int k = 0; k < 30; k++) {
    huge += "*\n";
    for (int b = 0; b < 300; b++) huge += std::string(29, "ACGT"[(k + b) % 4]) + "\n";
  }
  const std::vector<refusal> cases = {
      {"unknown option", good, {"-x"}, 2, "unknown option -x"},
      {"missing value", good, {"-c"}, 2, "option -c needs a value"},
      {"no -f", "", {"-c", "2"}, 2, "no words file given (-f)"},
      {"argument left over", good, {"extra.txt"}, 2, "unexpected argument \"extra.txt\""},
      {"-w lower case", good, {"-w", "rna"}, 2, "-w takes DNA or RNA"},
      {"-c 0", good, {"-c", "0"}, 2, "-c needs a whole number of at least 1"},
      {"-c abc", good, {"-c", "abc"}, 2, "not \"abc\""},
      {"-t abc", good, {"-t", "abc"}, 2, "-t needs a whole number"},
      {"-t 101", good, {"-t", "101"}, 1, ""},
      {"-j below 0", good, {"-j", "-1"}, 2, "-j needs a whole number of threads from 0"},
      {"-j not a number", good, {"-j", "many"}, 2, "not \"many\""},
      {"file name too long", "", {"-f", std::string(200, 'x')}, 1, "longer than 199 characters"},
      {"missing words file", "", {"-f", "/nonexistent/words.txt"}, 1,
       "Cannot open file /nonexistent/words.txt: No such file or directory"},
      {"line too long", long_line, {}, 1, "line 2: line longer than 999 characters"},
      {"too many groups", many_groups, {}, 1, "line 301: more than 150 groups of words"},
      {"too many words", many_words, {}, 1, "line 302: more than 300 words in group 1"},
      {"word too long", "*\n" + std::string(30, 'C') + "\n", {}, 1,
       "line 2: word of 30 letters, more than 29"},
      {"strand too long", too_long, {}, 1, "longer than 999 letters"},
      {"word before a separator", "ACGT\n*\nACGT\n", {}, 1,
       "line 1: word line before the first separator line"},
      {"group without words", "*\nACGT\n*\n; nothing\n*\nACGT\n", {}, 1,
       "line 3: group 2 has no words"},
      {"empty file", "; only a comment\n", {}, 1, "no groups of words"},
      {"word without letters", "*\nACGT\n1234\n", {}, 1, "line 3: word line without any"},
      {"shorter word", "*\nACGTA\nACG\n", {}, 1,
       "line 3: word of 3 letters, shorter than the first word of its group (5 letters)"},
      {"matrices beyond memory", huge, {}, 1, "MB, more than the"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    scratch_dir dir;
    std::vector<std::string> args = c.args;
    if (!c.words.empty()) {
      args.insert(args.begin(), dir.file("words.txt", c.words));
      args.insert(args.begin(), "-f");
    }
    const program_result result = run_program(WORDMOSAIC_PATH, args);
    EXPECT_EQ(result.status, c.status) << result.err;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    if (c.status == 2) {
      EXPECT_NE(result.err.find("Usage: "), std::string::npos);
      EXPECT_EQ(result.out, "");
    } else {
      EXPECT_EQ(result.out.find("Comb"), std::string::npos) << result.out;
    }
  }
}

TEST(WordmosaicBadInput, UsageShowsTheValuesInForceAndHelpGoesToStandardOutput) {
  const program_result bad = run_program(WORDMOSAIC_PATH, {"-c", "5", "-w", "RNA", "-x"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("Number of suboptimal combinations, default: 5\n"), std::string::npos);
  EXPECT_NE(bad.err.find("type={DNA,RNA}, default: RNA\n"), std::string::npos);
  for (const char* help : {"-h", "-?"}) {
    SCOPED_TRACE(help);
    const program_result result = run_program(WORDMOSAIC_PATH, {help});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out.rfind("Usage: ", 0), 0u);
    EXPECT_NE(result.out.find("  -s \t\t\tSimplify: no multi-loops (bulges and internal loops "
                              "are kept)\n"),
              std::string::npos);
  }
}

// Help after a refused option is help still: the earlier problem is reported once, and the
// usage text goes to standard output.
TEST(WordmosaicBadInput, HelpAfterAProblemIsNotThatProblemAgain) {
  // In the second list -c 0 is a problem of its own ahead of -x; only the message for -x is
  // counted.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-x", "-?"}, std::vector<std::string>{"-c", "0", "-x", "-?"}}) {
    SCOPED_TRACE(args.back());
    const program_result result = run_program(WORDMOSAIC_PATH, args);
    EXPECT_EQ(result.status, 0);
    const std::string once = "wordmosaic: unknown option -x\n";
    EXPECT_NE(result.err.find(once), std::string::npos) << result.err;
    // The first and the last occurrence are the same one, so the message appears exactly once.
    EXPECT_EQ(result.err.find(once), result.err.rfind(once)) << result.err;
    EXPECT_EQ(result.err.find("Usage: "), std::string::npos) << result.err;
    EXPECT_EQ(result.out.rfind("Usage: ", 0), 0u);
  }
}

TEST(WordmosaicBadInput, UsageThatCannotBeWrittenFails) {
  for (const char* help : {"-h", "-?"}) {
    SCOPED_TRACE(help);
    const program_result result = run_program(WORDMOSAIC_PATH, {help}, "/dev/full");
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("wordmosaic: cannot write the output"), std::string::npos);
  }
}

// -s leaves out multi-loops only: a bulge is still found; -d changes nothing; -p adds each
// combination's sequence, the words of its groups joined.
TEST(WordmosaicSearch, SimplifyDebugAndSequencesDoWhatTheUsageSays) {
  const std::string bulge = "*\nGGGGAC\n*\nAGAAAC\n*\nGUCCCC\n";
  const std::string multi = "*\nGCGCGCAGGGGAAA\n*\nCCCCAGGGGAAACC\n*\nCCAGCGCGC\n";
  for (const std::string& words : {bulge, multi}) {
    const mosaic_result plain = run_mosaic(words, {"-w", "RNA"});
    const mosaic_result simple = run_mosaic(words, {"-w", "RNA", "-s"});
    const mosaic_result debug = run_mosaic(words, {"-w", "RNA", "-d"});
    ASSERT_EQ(plain.records.size(), 1u);
    ASSERT_EQ(simple.records.size(), 1u);
    EXPECT_EQ(debug.records.at(0).structure, plain.records[0].structure);
    const bool has_multi = words == multi;
    // Without multi-loops the multi-loop structure cannot form; the bulge can.
    EXPECT_EQ(simple.records[0].structure == plain.records[0].structure, !has_multi)
        << plain.records[0].structure << " " << simple.records[0].structure;
  }
  scratch_dir dir;
  const program_result listed = run_program(
      WORDMOSAIC_PATH, {"-f", dir.file("w.txt", "*\nGGA\nGCA\n*\nGAAA\n*\nUCC\n"), "-c", "2", "-p"});
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_NE(listed.out.find("\nSeq 0: GGAGAAAUCC\n"), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("\nSeq 1: GCAGAAAUCC\n"), std::string::npos) << listed.out;
}

TEST(WordmosaicBadInput, LongArgumentsAreQuotedToSixtyCharacters) {
  const std::string long_value(5000, 'x');
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-f", "w.txt", "-w", long_value},
        std::vector<std::string>{"-f", "w.txt", "-c", long_value},
        std::vector<std::string>{"-f", "w.txt", long_value}}) {
    const program_result result = run_program(WORDMOSAIC_PATH, args);
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("\"" + std::string(60, 'x') + "...\""), std::string::npos);
    EXPECT_EQ(result.err.find(std::string(61, 'x')), std::string::npos);
  }
}

TEST(WordmosaicBadInput, TemperatureLimitsAreInclusive) {
  for (const char* t : {"0", "100"}) {
    const mosaic_result result = run_groups({{"GGGGAAAACCCC"}}, 1, {"-t", t});
    EXPECT_EQ(result.raw.status, 0) << t << result.raw.err;
    EXPECT_EQ(result.records.size(), 1u);
  }
  scratch_dir dir;
  // Started directly and not through run_groups: the refusal is printed on standard output, where
  // parse would count it as an unexpected line.
  const program_result hot = run_program(
      WORDMOSAIC_PATH, {"-f", dir.file("words.txt", "*\nGGGGAAAACCCC\n"), "-t", "101"});
  EXPECT_EQ(hot.status, 1);
  EXPECT_EQ(hot.out, "Temperature must be between 0 and 100 degrees Celsius\n");
}

// Runs wordmosaic in the working directory dir.
program_result run_in(const std::string& dir, const std::vector<std::string>& args) {
  // exec replaces the shell, so the status and output are those of wordmosaic. WORDMOSAIC_PATH has
  // to be absolute, as it is resolved after the cd. The directory and the arguments stand between
  // single quotes and must not contain one.
  std::string command = "cd '" + dir + "' && exec '" + WORDMOSAIC_PATH + "'";
  for (const auto& a : args) command += " '" + a + "'";
  return run_program("/bin/sh", {"-c", command});
}

TEST(WordmosaicConfiguration, WorkingDirectoryFileFirstThenTheShippedOne) {
  scratch_dir dir;
  dir.file("words.txt", "*\nGGGGAAAACCCC\n");
  // From a directory without params/, the configuration beside the program serves.
  const program_result shipped = run_in(dir.path(""), {"-f", "words.txt"});
  EXPECT_EQ(shipped.status, 0) << shipped.err;
  // The energy is left out of the comparison; word number and structure are enough to show that
  // the parameters were found.
  EXPECT_EQ(shipped.out.rfind("Comb 0: (0 ) ((((....)))) ", 0), 0u) << shipped.out;

  // A params/wordmosaic.conf of the working directory takes precedence, its STD_DIR as
  // read: here a directory that does not hold the files.
  const std::string params = dir.path("params");
  ASSERT_EQ(mkdir(params.c_str(), 0755), 0);
  const std::string conf = params + "/wordmosaic.conf";
  std::string text = read_whole_file(std::string(HELIXKIT_SOURCE_DIR) +
                                     "/wordmosaic/params/wordmosaic.conf");
  // The pattern stops at the end of the line, so only this value changes and the other keys stay
  // as shipped.
  text = std::regex_replace(text, std::regex("STD_DIR = [^\n]*"), "STD_DIR = nowhere/");
  // The temporary stream is closed at the end of the statement, so the file is complete before the
  // next run reads it. Each such write replaces the former contents.
  std::ofstream(conf) << text;
  const program_result local = run_in(dir.path(""), {"-f", "words.txt"});
  EXPECT_EQ(local.status, 1);
  EXPECT_NE(local.err.find("Cannot open file nowhere/dna_stack.dg: No such file or directory"),
            std::string::npos)
      << local.err;
  EXPECT_EQ(local.out, "");

  // With the library's parameter directory it serves; a key without a value names the
  // file and the key.
  const std::string library_params = std::string(HELIXKIT_SOURCE_DIR) + "/Helixkit/params/";
  // text still holds the line written above, so the same pattern finds it again.
  text = std::regex_replace(text, std::regex("STD_DIR = [^\n]*"), "STD_DIR = " + library_params);
  std::ofstream(conf) << text;
  // The records without the CPU time, which may differ between two runs.
  const std::string records = shipped.out.substr(0, shipped.out.find("CPU time"));
  EXPECT_EQ(run_in(dir.path(""), {"-f", "words.txt"}).out.rfind(records, 0), 0u);
  // Drops the equals sign together with the value. STD_DIR still names the library's directory, so
  // this key is the only change from the run that succeeded.
  text = std::regex_replace(text, std::regex("DNA_LOOP_ENERGY37 = [^\n]*"), "DNA_LOOP_ENERGY37");
  std::ofstream(conf) << text;
  const program_result no_value = run_in(dir.path(""), {"-f", "words.txt"});
  EXPECT_EQ(no_value.status, 1);
  EXPECT_NE(no_value.err.find("params/wordmosaic.conf gives no value for DNA_LOOP_ENERGY37"),
            std::string::npos)
      << no_value.err;
  // The file goes first, because rmdir removes only an empty directory.
  unlink(conf.c_str());
  rmdir(params.c_str());
}

}  // namespace

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define WORDMOSAIC_TEST_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define WORDMOSAIC_TEST_SANITIZED 1
#endif

// A search of many combinations under an address-space limit: it stops where memory runs
// out, either because the estimate of the next fold is too large or because an allocation
// fails all the same, and keeps the combinations found so far, each as the run without
// the limit lists it.
TEST(WordmosaicSearch, SearchThatRunsOutOfMemoryKeepsTheCombinationsFound) {
#ifdef WORDMOSAIC_TEST_SANITIZED
  GTEST_SKIP() << "a sanitizer reserves more address space than the limits allow";
#else
  const std::string file = std::string(HELIXKIT_SOURCE_DIR) + "/examples/groups10x4.txt";
  const mosaic_result full = parse(run_program(WORDMOSAIC_PATH, {"-f", file, "-c", "60"}));
  ASSERT_EQ(full.raw.status, 0) << full.raw.err;
  ASSERT_EQ(full.records.size(), 60u);
  static const std::regex stopped(
      R"(wordmosaic: the search stopped after (\d+) combinations: (memory ran out|the matrices of the next fold would exceed)[^\n]*\n)");
  // Limits in kB: the first folds fit in each, the 60th does not (the search holds the
  // folds of the nodes it may still split, not one for every node it made).
  for (int limit : {11000, 13000, 16000}) {
    SCOPED_TRACE("ulimit -v " + std::to_string(limit));
    const mosaic_result run = parse(run_program(
        "/bin/bash", {"-c", "ulimit -v " + std::to_string(limit) + " && exec \"$0\" -f \"$1\" -c 60",
                      WORDMOSAIC_PATH, file}));
    EXPECT_EQ(run.raw.status, 1);
    EXPECT_EQ(run.raw.err.find("Cannot allocate memory"), std::string::npos) << run.raw.err;
    std::smatch m;
    ASSERT_TRUE(std::regex_match(run.raw.err, m, stopped)) << run.raw.err;
    const std::size_t found = std::stoul(m[1]);
    EXPECT_GE(found, 1u);
    EXPECT_LT(found, 60u);
    EXPECT_TRUE(run.cpu_line);
    ASSERT_EQ(run.records.size(), found);
    for (std::size_t n = 0; n < found; n++) {
      EXPECT_EQ(run.records[n].combination, full.records[n].combination) << "Comb " << n;
      EXPECT_EQ(run.records[n].structure, full.records[n].structure) << "Comb " << n;
      EXPECT_EQ(run.records[n].energy, full.records[n].energy) << "Comb " << n;
    }
  }
#endif
}
