// Word-set design: every constraint of a produced set checked again with the library's own
// functions, the same set for the same seed on 1 and 4 threads, kept words kept, requests
// that cannot be met and bad input refused with a reason, a time limit that cuts the search
// short, and helixfold design's output, exit statuses and Ctrl-C.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "helixkit/design.h"
#include "helixkit/helixkit.h"
#include "program_runner.h"

namespace {

// The set is loaded on the first call and shared by the later ones. It is handed out as const, so
// no test can change it under another.
const helixkit::parameter_set& dna() {
  static const helixkit::parameter_set set = helixkit::parameter_set::load("dna", 37.0);
  return set;
}

// The reverse complement, worked out apart from the library so that it can check the library's
// own: ACCT is read backwards as TCCA and swapped to AGGT. Any letter but A, T and C turns into C,
// so the word must be in capitals and hold only A, C, G and T.
std::string wcc(const std::string& w) {
  std::string c(w.rbegin(), w.rend());
  for (char& b : c) b = b == 'A' ? 'T' : b == 'T' ? 'A' : b == 'C' ? 'G' : 'C';
  return c;
}

// A small request with every rule in use.
helixkit::design_request small_request() {
  helixkit::design_request r;
  r.count = 10;
  r.length = 10;
  r.gc_min = 0.4;
  r.gc_max = 0.6;
  r.max_run = 3;
  // One entry is in small letters, while the first test searches the words for ACGT in capitals:
  // the case of a forbidden stretch must not matter.
  r.forbidden = {"GGC", "acgt"};
  // Both kept words obey the rules above: each has 4 G or C in 10 letters, the lowest share gc_min
  // allows, and the CCC of the second is as long as max_run permits.
  r.keep = {"CTCTCTATGA", "ATTATCCCAC"};
  r.tm_min = 30;
  r.tm_max = 45;
  r.max_hairpin = -1.5;
  r.max_homodimer = -5;
  r.max_offtarget = -4.5;
  r.concentration = 1e-6;
  r.time_limit = 60;
  r.seed = 7;
  return r;
}

// One strand gives the energy held against the hairpin limit, two strands the one held against the
// homodimer and off-target limits.
double mfe(const std::string& a, const std::string& b = "") {
  return helixkit::mfe(dna(), a, b).energy;
}

TEST(Design, EveryConstraintOfTheSetHoldsWhenCheckedAgain) {
  const helixkit::design_request r = small_request();
  const helixkit::design_result d = helixkit::design(dna(), r);
  ASSERT_TRUE(d.all_met) << d.ended;
  // This stops the test on a shorter set, as words[0] to words[2] are read below without a further
  // check.
  ASSERT_EQ(d.words.size(), 10u);
  for (const helixkit::design_constraint& c : d.constraints) EXPECT_TRUE(c.met) << c.name;
  // The kept words come first, as they are.
  EXPECT_EQ(d.words[0].word, "CTCTCTATGA");
  EXPECT_EQ(d.words[1].word, "ATTATCCCAC");
  EXPECT_TRUE(d.words[0].kept && d.words[1].kept && !d.words[2].kept);

  const std::size_t n = d.words.size();
  double worst = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const helixkit::design_word& w = d.words[i];
    SCOPED_TRACE(w.word);
    EXPECT_EQ(w.complement, wcc(w.word));
    const long gc = std::count_if(w.word.begin(), w.word.end(),
                                  [](char c) { return c == 'G' || c == 'C'; });
    // Shares of 0.4 and 0.6 of 10 letters are 4 and 6. The complement has the same number of G and
    // C, so counting in the word is enough.
    EXPECT_GE(gc, 4);
    EXPECT_LE(gc, 6);
    // A run longer than max_run, 3, holds one of these. The complement needs no search of its own,
    // since AAAA there is TTTT in the word.
    for (const char* run : {"AAAA", "CCCC", "GGGG", "TTTT"})
      EXPECT_EQ(w.word.find(run), std::string::npos);
    // Both strands are searched because GGC in the complement appears as GCC in the word, which a
    // search of the word alone would miss.
    for (const std::string& s : {w.word, w.complement}) {
      EXPECT_EQ(s.find("GGC"), std::string::npos);
      EXPECT_EQ(s.find("ACGT"), std::string::npos);
      EXPECT_GE(mfe(s), -1.5);
      EXPECT_GE(mfe(s, s), -5.0);
    }
    // All ten bases of the word pair with the complement. The two 1e-6 passed below are
    // r.concentration, once for each strand.
    const std::string duplex = std::string(10, '(') + '&' + std::string(10, ')');
    const double tm = *helixkit::melting_temperature(dna(), w.word, w.complement, duplex, 1e-6, 1e-6, 1.0);
    EXPECT_NEAR(w.tm, tm, 1e-9);
    EXPECT_GE(tm, 30.0);
    EXPECT_LE(tm, 45.0);
    EXPECT_DOUBLE_EQ(w.hairpin_word, mfe(w.word));
    EXPECT_DOUBLE_EQ(w.homodimer_complement, mfe(w.complement, w.complement));
    // The worst off-target of the word over every combination with every other word.
    double own = std::min(mfe(w.word, w.word), mfe(w.complement, w.complement));
    for (std::size_t j = 0; j < n; ++j) {
      // A word with its own complement is the wanted duplex; its low energy would hide the real
      // off-targets.
      if (j == i) continue;
      const helixkit::design_word& v = d.words[j];
      // The two word-complement folds differ: w with the complement of v, and v with the
      // complement of w. Both are needed, as the partner's entry in the set does not say which way
      // round was worse.
      own = std::min({own, mfe(w.word, v.complement), mfe(v.word, w.complement),
                      mfe(w.word, v.word), mfe(w.complement, v.complement)});
    }
    ASSERT_TRUE(w.worst_offtarget.has_value());
    EXPECT_NEAR(*w.worst_offtarget, own, 1e-9);
    EXPECT_GE(own, -4.5);
    worst = std::min(worst, own);
  }
  // The figure for the whole set must be the lowest of the figures of its words.
  EXPECT_NEAR(*d.worst_offtarget, worst, 1e-9);
}

// At salt the set's ions give the folds and the Tm alike: the Tm window holds for the Tm at
// those ions, checked again outside the search.
TEST(Design, AtSaltTheTmIsThatOfTheSetsIons) {
  helixkit::ions salt;
  salt.sodium = 0.05;
  const helixkit::parameter_set at_salt = helixkit::parameter_set::load("dna", 37.0, salt);
  helixkit::design_request r = small_request();
  r.tm_min = 20.0;
  r.tm_max = 40.0;
  r.sodium = 0.05;  // as helixfold passes its --na
  const helixkit::design_result d = helixkit::design(at_salt, r);
  // With no words the loop below would pass without checking anything.
  ASSERT_FALSE(d.words.empty());
  const std::string duplex = std::string(10, '(') + '&' + std::string(10, ')');
  for (const helixkit::design_word& w : d.words) {
    // The first test passes 1.0 as a seventh argument; here it is left out, so that the ions come
    // from at_salt.
    const double tm =
        *helixkit::melting_temperature(at_salt, w.word, w.complement, duplex, 1e-6, 1e-6);
    EXPECT_NEAR(w.tm, tm, 1e-9) << w.word;
  }
}

TEST(Design, TheSameSeedGivesTheSameSetOnOneAndFourThreads) {
  helixkit::design_request r = small_request();
  // Kept words come first whatever the seed, so with them the comparison of the first two words at
  // the end would find no difference between seeds 7 and 8.
  r.keep.clear();
  r.max_offtarget = -2.5;  // reached after some rounds of improvement
  r.count = 8;
  std::vector<std::string> sets[2];
  for (int k = 0; k < 2; ++k) {
    r.threads = k == 0 ? 1 : 4;
    const helixkit::design_result d = helixkit::design(dna(), r);
    // A search ended by the clock could stop at a different round on each run, so the two sets are
    // comparable only if both searches ended by meeting the limits.
    EXPECT_EQ(d.ended, "met");
    // Without real rounds of improvement, equal sets would say little about how the threads share
    // that work.
    EXPECT_GT(d.rounds, 10);
    for (const helixkit::design_word& w : d.words) sets[k].push_back(w.word);
  }
  EXPECT_EQ(sets[0], sets[1]);
  r.seed = 8;
  const helixkit::design_result other = helixkit::design(dna(), r);
  EXPECT_NE(other.words[0].word + other.words[1].word, sets[0][0] + sets[0][1]);
}

TEST(Design, ATimeLimitGivesTheBestSetSoFar) {
  helixkit::design_request r = small_request();
  r.count = 24;
  r.max_offtarget = -1.0;  // out of reach
  r.time_limit = 1.0;
  const helixkit::design_result d = helixkit::design(dna(), r);
  EXPECT_EQ(d.ended, "time");
  // The limit is 1 second; the rest leaves room for work under way when the time runs out.
  EXPECT_LT(d.seconds, 4.0);
  EXPECT_FALSE(d.all_met);
  ASSERT_EQ(d.words.size(), 24u);
  // The two sides must agree: max-offtarget has to be reported as unmet and each other constraint
  // as met, even in a search cut short.
  for (const helixkit::design_constraint& c : d.constraints)
    EXPECT_EQ(c.met, c.name != "max-offtarget") << c.name << ": " << c.detail;
}

TEST(Design, RequestsThatCannotBeMetAndBadInputAreRefusedWithTheReason) {
  struct bad_case {
    const char* expected;
    // Edits a valid request, so that the refusal comes from this change; expected is a part of the
    // message.
    std::function<void(helixkit::design_request&)> change;
  };
  const bad_case cases[] = {
      {"alphabet \"ACGX\": X", [](auto& r) { r.alphabet = "ACGX"; }},
      {"alphabet \"A\"", [](auto& r) { r.alphabet = "A"; }},
      {"alphabet \"ACCT\": C comes twice", [](auto& r) { r.alphabet = "ACCT"; }},
      {"length 3", [](auto& r) { r.length = 3; }},
      {"length 61", [](auto& r) { r.length = 61; }},
      {"count 0", [](auto& r) { r.count = 0; }},
      {"count 2001", [](auto& r) { r.count = 2001; }},
      {"gc: the minimum 0.60 is above the maximum 0.40",
       [](auto& r) { r.gc_min = 0.6; r.gc_max = 0.4; }},
      {"tm: the minimum 50.00 is above the maximum 40.00",
       [](auto& r) { r.tm_min = 50; r.tm_max = 40; }},
      {"forbid \"GGN\": N", [](auto& r) { r.forbidden = {"GGN"}; }},
      {"keep: word 2 \"ACGTAC\" has 6 letters, not 10",
       [](auto& r) { r.keep = {"ACTGTCAGTA", "ACGTAC"}; }},
      {"keep: word 1 \"CTCTCTATGA\": G is not in the alphabet ACT",
       [](auto& r) { r.alphabet = "ACT"; r.gc_min = 0; }},
      {"combinations", [](auto& r) { r.combinations = 0; }},
      // More words than the rules allow: 6 of 4 bases with GC exactly 2.
      {"count 200: at most 48 words", [](auto& r) {
         // The two G or C can sit in 6 ways and each of the 4 places then has 2 letters: 6 x 16 =
         // 96 words. The bound of 48 is half of that, as each word brings its complement. The kept
         // words have 10 letters and would not fit length 4, so they are cleared.
         r.length = 4; r.count = 200; r.gc_min = r.gc_max = 0.5; r.keep.clear(); r.forbidden.clear(); }},
      {"tm: no word reaches the window 90.00 to 95.00", [](auto& r) { r.tm_min = 90; r.tm_max = 95; }},
  };
  for (const bad_case& c : cases) {
    // A fresh request for each case keeps the changes from adding up.
    helixkit::design_request r = small_request();
    c.change(r);
    try {
      helixkit::design(dna(), r);
      ADD_FAILURE() << "accepted: " << c.expected;
    } catch (const helixkit::error& e) {
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos)
          << e.what() << "\nexpected: " << c.expected;
    }
  }
  EXPECT_THROW(helixkit::parse_design_combinations("word-word,hetero"), helixkit::error);
  EXPECT_EQ(helixkit::parse_design_combinations("word-word,homodimer"),
            helixkit::design_word_word | helixkit::design_homodimer);
}

TEST(HelixfoldDesign, OutputsAndExitStatuses) {
  const std::vector<std::string> base = {"design", "-n", "6", "-l", "10", "--gc", "0.4:0.6",
                                         "--max-run", "3", "--max-hairpin", "-1.5", "--seed", "3"};
  auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> args = base;
    args.insert(args.end(), more.begin(), more.end());
    return run_program(HELIXFOLD_PATH, args);
  };
  // Every constraint met: the table, the summary on standard error.
  const program_result tsv = with({"--max-offtarget", "-6"});
  EXPECT_EQ(tsv.status, 0) << tsv.err;
  EXPECT_EQ(tsv.out.substr(0, tsv.out.find('\n')),
            "name\tword\tcomplement\tTm\tdG_duplex\thairpin_word\thairpin_complement\t"
            "homodimer_word\thomodimer_complement\tworst_offtarget\tpartner\tcombination");
  // One heading line and 6 words.
  EXPECT_EQ(std::count(tsv.out.begin(), tsv.out.end(), '\n'), 7);
  EXPECT_NE(tsv.err.find("max-offtarget met"), std::string::npos) << tsv.err;

  // The same set as a word file, and in JSON with the summary last.
  const program_result words = with({"--max-offtarget", "-6", "--format", "words"});
  EXPECT_EQ(words.out.substr(0, 5), "6 10\n");
  EXPECT_EQ(std::count(words.out.begin(), words.out.end(), '\n'), 7);
  // The heading "6 10" and its newline take 5 characters, so the first word starts at 5. In the
  // table, "\n1\t" finds the row named 1, and 3 more characters lead to its word.
  EXPECT_EQ(words.out.substr(5, 10), tsv.out.substr(tsv.out.find("\n1\t") + 3, 10));
  const program_result json_run = with({"--max-offtarget", "-6", "--format", "json"});
  std::vector<nlohmann::json> lines;
  // Each line must parse as JSON by itself. Text after the last newline is not read, so an
  // unfinished last line would show up as a missing one in the count below.
  for (std::size_t at = 0, end; (end = json_run.out.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(nlohmann::json::parse(json_run.out.substr(at, end - at)));
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0]["word"], words.out.substr(5, 10));
  EXPECT_EQ(lines[6]["summary"], true);
  EXPECT_EQ(lines[6]["all_met"], true);

  // Out of reach in the time: the best set, the unmet constraint named, status 3.
  const program_result unmet = with({"--max-offtarget", "-0.5", "--time", "0.5"});
  // Status 3 still comes with a full table, which tells it apart from refused input, where nothing
  // is printed.
  EXPECT_EQ(unmet.status, 3) << unmet.err;
  EXPECT_EQ(std::count(unmet.out.begin(), unmet.out.end(), '\n'), 7);
  EXPECT_NE(unmet.err.find("max-offtarget UNMET"), std::string::npos) << unmet.err;

  // Bad input (1) and usage errors (2), each naming what is wrong.
  scratch_dir dir;
  // The first word has the 10 letters that base asks for and the second only 8, so the message
  // must name word 2.
  const std::string kept = dir.file("kept.txt", "ACTGTCAGTA\nACTGTCAG\n");
  const struct {
    std::vector<std::string> more;
    int status;
    const char* expected;
  } cases[] = {
      {{"--alphabet", "ACGZ"}, 1, "alphabet \"ACGZ\": Z"},
      {{"--forbid", "GG,AXA"}, 1, "forbid \"AXA\""},
      {{"--keep", kept}, 1, "word 2 \"ACTGTCAG\" has 8 letters"},
      {{"--tm", "50:40"}, 1, "tm: the minimum"},
      {{"--tm", "10:20:30"}, 2, "--tm"},
      {{"-l", "100"}, 2, "--length"},
      {{"-n", "0"}, 2, "--count"},
      {{"--combinations", "word-word,other"}, 1, "\"other\""},
  };
  for (const auto& c : cases) {
    const program_result p = with(c.more);
    EXPECT_EQ(p.status, c.status) << c.expected << "\n" << p.err;
    EXPECT_NE(p.err.find(c.expected), std::string::npos) << p.err;
    if (c.status == 1) {
      EXPECT_EQ(p.out, "");
    }
  }
}

TEST(HelixfoldDesign, CtrlCEndsTheSearchWithTheBestSetSoFar) {
  scratch_dir dir;
  // The files are made before the fork because the child opens them without O_CREAT.
  const std::string out = dir.file("out", ""), err = dir.file("err", "");
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(open(out.c_str(), O_WRONLY | O_TRUNC), STDOUT_FILENO);
    dup2(open(err.c_str(), O_WRONLY | O_TRUNC), STDERR_FILENO);
    // The path is given twice, as the program to run and as its argv[0]. The list of arguments
    // needs a null of pointer type at its end, hence the cast.
    execl(HELIXFOLD_PATH, HELIXFOLD_PATH, "design", "-n", "40", "-l", "12", "--max-offtarget",
          "-0.5", "--time", "100", "--threads", "2", static_cast<char*>(nullptr));
    // Reached only if execl fails. _exit leaves out the exit handlers and buffers copied from the
    // test process, and 127 fails the check for status 3.
    _exit(127);
  }
  // Well inside the folds of the pool's pairs, which take several seconds on two threads.
  usleep(1500000);
  kill(pid, SIGINT);
  int status = 0;
  // Waiting for the end also makes sure that both files are complete before they are read.
  waitpid(pid, &status, 0);
  // A process killed by SIGINT would not count as exited, so this shows that the program caught
  // the signal and ended by itself.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
  const std::string table = read_whole_file(out);
  // One heading line and the 40 words asked for: an interrupted search still prints a full set.
  EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 41);
  EXPECT_NE(read_whole_file(err).find("ended: stopped"), std::string::npos) << read_whole_file(err);
}

}  // namespace
