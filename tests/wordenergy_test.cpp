// The wordenergy program, run as a separate process: its tables, junction mode, and its
// answers to bad options and bad input. Energies are checked against duohelix_mfe run
// in this process on the same parameter set.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "init.h"
#include "p_min_folding.h"
#include "program_runner.h"

namespace {

// A directory of this test process's own, removed at the end of the suite.
std::string scratch_dir() {
  static std::string dir = [] {
    std::string pattern = testing::TempDir() + "wordenergy_test_XXXXXX";
    return mkdtemp(pattern.data()) ? pattern + "/" : testing::TempDir();
  }();
  return dir;
}

struct Result {
  int status = -1;
  std::string out;
  std::string err;
};

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs the program with args; argv0 is the invocation path it is given, cwd its
// working directory (empty: this process's).
Result run(const std::vector<std::string>& args, const std::string& argv0 = WORDENERGY_PATH,
           const std::string& cwd = "") {
  std::string out_path = scratch_dir() + "out_XXXXXX";
  std::string err_path = scratch_dir() + "err_XXXXXX";
  int out_fd = mkstemp(out_path.data());
  int err_fd = mkstemp(err_path.data());
  Result result;
  if (out_fd < 0 || err_fd < 0) return result;
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out_fd, 1);
    dup2(err_fd, 2);
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(argv0.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(WORDENERGY_PATH, argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  close(out_fd);
  close(err_fd);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.out = slurp(out_path);
  result.err = slurp(err_path);
  unlink(out_path.c_str());
  unlink(err_path.c_str());
  return result;
}

std::string write_file(const std::string& name, const std::string& text) {
  std::string path = scratch_dir() + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

std::string wcc(const std::string& w) {
  std::string r(w.rbegin(), w.rend());
  for (char& c : r) c = c == 'A' ? 'T' : c == 'C' ? 'G' : c == 'G' ? 'C' : 'A';
  return r;
}

std::string fmt(double e) {
  char text[64];
  std::snprintf(text, sizeof text, "%f", e);
  return text;
}

const std::string kRule = "#" + std::string(76, '=') + "\n";

// Three words whose pairings differ, so that a swapped column or strand shows.
const std::vector<std::string> kWords3 = {"GGTCAGAACTGA", "GACAATCGACAG", "CCAATGCTAGCA"};
const std::vector<std::string> kWords4 = {"GGTCAGAACTGA", "GACAATCGACAG", "CCAATGCTAGCA",
                                          "TCAGTTCTGACC"};

std::string word_file(const std::vector<std::string>& words) {
  std::string text = std::to_string(words.size()) + " 12\n";
  for (const std::string& w : words) text += w + "\n";
  return text;
}

class WordenergyTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    static bool ready = false;
    if (ready) return;
    ready = true;
    std::string arg = WORDENERGY_PATH;
    std::string config = "Helixkit/params/helixkit.conf";
    config.resize(arg.size() + config.size() + 1, '\0');
    init_data(arg.data(), config.data(), 1, 37.0);
  }

  static void TearDownTestSuite() {
    std::error_code ignored;
    if (scratch_dir() != testing::TempDir()) std::filesystem::remove_all(scratch_dir(), ignored);
  }

  // duohelix_mfe(x, y) in this process; the structure goes to *structure if given.
  static double mfe(std::string x, std::string y, std::string* structure = nullptr) {
    std::vector<char> s(x.size() + y.size() + 2);
    double e = duohelix_mfe(x.data(), y.data(), s.data());
    if (structure) *structure = s.data();
    return e;
  }

  // "w0" names word 0 of words, "c0" its reverse complement.
  static std::string strand(const std::vector<std::string>& words, const std::string& name) {
    const std::string& w = words.at(std::stoi(name.substr(1)));
    return name[0] == 'w' ? w : wcc(w);
  }
};

struct ModeCase {
  std::vector<std::string> options;
  std::string header;
  // Each row: the four columns, then the two strands folded, first strand first.
  std::vector<std::string> rows;
};

TEST_F(WordenergyTest, DisplayModesPrintHeaderRuleAndOneLinePerPair) {
  std::string file = write_file("words3.txt", word_file(kWords3));
  const std::string h0 = "#word 1 \t word 2 \t| wcc(word 1) \t wcc(word 2) \t free energy\n";
  const std::string h1 = "#wcc(word 1) \t word 2 \t| word 1 \t wcc(word 2) \t free energy\n";
  const std::vector<std::string> direct = {"w0 w1 c0 c1 w0 w1", "w0 w2 c0 c2 w0 w2",
                                           "w1 w2 c1 c2 w1 w2"};
  const std::vector<ModeCase> cases = {
      {{}, h0, direct},
      {{"-direct"}, h0, direct},
      {{"-rev1", "-direct"}, h0, direct},     // the last mode option wins
      {{"-nucleicacid", "dna"}, h0, direct},  // the material in either case
      {{"stray", "12abc"}, h0, direct},       // arguments that are no option: ignored
      {{"-rev1"}, h1, {"c0 w1 w0 c1 c0 w1", "c0 w2 w0 c2 c0 w2", "c1 w2 w1 c2 c1 w2"}},
      {{"-rev2"},
       "#word 1 \t wcc(word 2) \t| wcc(word 1) \t word 2 \t free energy\n",
       {"w0 c1 c0 w1 w0 c1", "w0 c2 c0 w2 w0 c2", "w1 c2 c1 w2 w1 c2"}},
      {{"-self"},
       "#word 1 \t wcc(word 1) \t| wcc(word 1) \t word 1 \t free energy\n",
       {"w0 c0 c0 w0 w0 c0", "w1 c1 c1 w1 w1 c1", "w2 c2 c2 w2 w2 c2"}},
      // The first half shows the columns of -rev1 over the energy of w_i with wcc(w_j).
      {{"-rev"},
       h1,
       {"c1 w0 w1 c0 w1 c0", "c2 w0 w2 c0 w2 c0", "c2 w1 w2 c1 w2 c1", "w0 c1 c0 w1 w0 c1",
        "w0 c2 c0 w2 w0 c2", "w1 c2 c1 w2 w1 c2"}},
      {{"-tt"},
       "#wcc(word 1) \t wcc(word 2) \t| word 1 \t word 2 \t free energy\n",
       {"c0 c0 w0 w0 c0 c0", "c0 c1 w0 w1 c0 c1", "c0 c2 w0 w2 c0 c2", "c1 c1 w1 w1 c1 c1",
        "c1 c2 w1 w2 c1 c2", "c2 c2 w2 w2 c2 c2"}},
  };
  for (const ModeCase& mode : cases) {
    std::vector<std::string> args = mode.options;
    args.insert(args.end(), {"-file", file, "-words", "3", "-len", "12"});
    std::string expected = mode.header + kRule;
    for (const std::string& row : mode.rows) {
      std::istringstream in(row);
      std::string c[6];
      for (std::string& name : c) in >> name;
      expected += strand(kWords3, c[0]) + " \t " + strand(kWords3, c[1]) + " \t| " +
                  strand(kWords3, c[2]) + " \t " + strand(kWords3, c[3]) + " :\t " +
                  fmt(mfe(strand(kWords3, c[4]), strand(kWords3, c[5]))) + " \n";
    }
    Result r = run(args);
    SCOPED_TRACE(testing::PrintToString(mode.options));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, expected);
  }
}

TEST_F(WordenergyTest, GivenStrandsPrintOnlyTheEnergy) {
  Result r = run({"-str1", "GGTCAGAACTGA", "-str2", "TCAGTTCTGACCAAT"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, fmt(mfe("GGTCAGAACTGA", "TCAGTTCTGACCAAT")) + "\n");

  // Strands longer than any fixed buffer reach the strand check, which refuses them.
  Result long_strand = run({"-str1", std::string(6000, 'A'), "-str2", std::string(6000, 'T')});
  EXPECT_EQ(long_strand.status, 1);
  EXPECT_EQ(long_strand.out, "Sequence too long; maximum allowed: 3000\n");
}

// RNA words are written with T: the special hairpins still apply (GGAC UUCG GUCC's
// tetraloop), as in helixfold and the Python package.
TEST_F(WordenergyTest, RnaWordsWrittenWithTKeepTheirTetraloops) {
  for (const char* strand : {"GGACTTCGGTCC", "GGACUUCGGUCC"}) {
    Result r = run({"-str1", strand, "-str2", "AAAAA", "-nucleicacid", "RNA"});
    EXPECT_EQ(r.status, 0) << strand;
    EXPECT_EQ(r.out, "-7.100000\n") << strand;
  }
}

TEST_F(WordenergyTest, CompStrFoldsTheStrandWithItsComplement) {
  // ACGTACGTACGT is its own reverse complement.
  Result r = run({"-comp_str", "ACGTACGTACGT"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "strand1=ACGTACGTACGT\n\tcompl=ACGTACGTACGT\n" +
                       fmt(mfe("ACGTACGTACGT", "ACGTACGTACGT")) + "\n");

  Result other = run({"-len", "8", "-comp_str", "GGTCAGAA"});
  EXPECT_EQ(other.status, 0);
  EXPECT_EQ(other.out,
            "strand1=GGTCAGAA\n\tcompl=TTCTGACC\n" + fmt(mfe("GGTCAGAA", "TTCTGACC")) + "\n");
}

TEST_F(WordenergyTest, JunctionModePrintsEveryJunctionOrOnlyBadOnesWithTheCount) {
  std::string file = write_file("words4.txt", word_file(kWords4));
  // Sets {0, 1} and {2, 3}; each junction against the targets other than its own words.
  std::vector<std::string> lines;
  std::vector<double> energies;
  for (int a = 0; a < 2; ++a) {
    for (int b = 2; b < 4; ++b) {
      for (int k = 0; k < 4; ++k) {
        if (k == a || k == b) continue;
        std::string structure;
        double e = mfe(wcc(kWords4[k]), kWords4[a] + kWords4[b], &structure);
        lines.push_back("dG(-" + std::to_string(k) + "," + std::to_string(a) + ":" +
                        std::to_string(b) + ")\t" + fmt(e) + "\t" + structure + "\n");
        energies.push_back(e);
      }
    }
  }
  ASSERT_EQ(lines.size(), 8u);
  std::vector<std::string> common = {"-file", file, "-words", "4", "-ns", "2", "-nws", "2"};

  std::vector<std::string> args = common;
  args.push_back("-joints");
  Result all = run(args);
  EXPECT_EQ(all.status, 0);
  std::string expected;
  for (const std::string& line : lines) expected += line;
  EXPECT_EQ(all.out, expected);

  // A threshold equal to one of the energies: only strictly lower energies count.
  std::vector<double> sorted = energies;
  std::sort(sorted.begin(), sorted.end());
  std::string threshold = fmt(sorted[3]);
  for (bool with_joints : {false, true}) {
    args = common;
    if (with_joints) args.push_back("-joints");
    args.insert(args.end(), {"-tj", threshold});
    Result bad = run(args);
    EXPECT_EQ(bad.status, 0);
    expected.clear();
    long count = 0;
    for (size_t n = 0; n < lines.size(); ++n) {
      if (energies[n] < std::stod(threshold)) {
        expected += lines[n];
        ++count;
      }
    }
    expected +=
        "\n\n" + file + ":#(dG(x|-x,y,z) < " + threshold + ") = " + std::to_string(count) + ".\n\n";
    EXPECT_EQ(bad.out, expected);
  }
}

// The count line that ends a -tj output: its text before the count, and the count.
bool split_count_line(const std::string& out, std::string& body, std::string& head, long& count) {
  const size_t at = out.rfind("\n\n", out.size() - 3);
  const size_t equals = out.rfind(") = ");
  if (out.size() < 4 || out.compare(out.size() - 3, 3, ".\n\n") != 0 || at == std::string::npos ||
      equals == std::string::npos || equals < at)
    return false;
  body = out.substr(0, at);
  head = out.substr(at, equals + 4 - at);
  count = std::stol(out.substr(equals + 4));
  return true;
}

// Any number of threads gives the output of one, in order; the parts of -shard K/N,
// concatenated, are the whole (the header in part 1 only, each part's count summed).
TEST_F(WordenergyTest, ThreadsAndShardsKeepTheOutputOfOneRun) {
  const std::string words16 = HELIXKIT_SOURCE_DIR "/examples/words16.txt";
  const std::vector<std::vector<std::string>> screens = {
      {"-direct"},
      {"-rev"},
      {"-tt"},
      {"-self"},
      {"-joints", "-ns", "3", "-nws", "4"},
      {"-tj", "-3", "-ns", "2", "-nws", "8", "-nucleicacid", "RNA", "-temperature", "60"},
      {"-tj", "-3", "-ns", "1"},  // no junction at all: only count lines
  };
  for (const auto& screen : screens) {
    std::vector<std::string> args = screen;
    args.insert(args.end(), {"-file", words16, "-words", "16"});
    SCOPED_TRACE(testing::PrintToString(args));
    const Result whole = run(args);
    ASSERT_EQ(whole.status, 0) << whole.err;
    for (const char* threads : {"2", "5", "0"}) {
      std::vector<std::string> threaded = args;
      threaded.insert(threaded.end(), {"-threads", threads});
      const Result r = run(threaded);
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.err, "") << threads;  // no progress line where standard error is a file
      EXPECT_EQ(r.out, whole.out) << threads << " threads";
    }
    const bool counted = screen[0] == "-tj";
    std::string whole_body, whole_head;
    long whole_count = 0;
    if (counted) {
      ASSERT_TRUE(split_count_line(whole.out, whole_body, whole_head, whole_count));
    }
    // More parts than lines leave some parts empty.
    for (int parts : {1, 3, 20}) {
      std::string merged;
      long count = 0;
      for (int part = 1; part <= parts; ++part) {
        std::vector<std::string> sharded = args;
        const std::string shard = std::to_string(part) + "/" + std::to_string(parts);
        sharded.insert(sharded.end(), {"-shard", shard, "-threads", part % 2 ? "1" : "3"});
        const Result r = run(sharded);
        ASSERT_EQ(r.status, 0) << shard << r.err;
        if (!counted) {
          merged += r.out;
          continue;
        }
        std::string body, head;
        long part_count = 0;
        ASSERT_TRUE(split_count_line(r.out, body, head, part_count)) << shard << r.out;
        EXPECT_EQ(head, whole_head);
        merged += body;
        count += part_count;
      }
      if (counted) {
        EXPECT_EQ(merged, whole_body) << parts << " parts";
        EXPECT_EQ(count, whole_count) << parts << " parts";
      } else {
        EXPECT_EQ(merged, whole.out) << parts << " parts";
      }
    }
  }
}

TEST_F(WordenergyTest, CountLineFormat) {
  // No junction at all (one set): nothing but the count line.
  std::string file = write_file("w.txt", word_file(kWords4));
  Result r = run({"-tj", "-10", "-file", file, "-words", "4", "-ns", "1"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "\n\n" + file + ":#(dG(x|-x,y,z) < -10.000000) = 0.\n\n");
}

TEST_F(WordenergyTest, RunsFromAnyWorkingDirectoryAndSurvivesALongInvocationPath) {
  std::string file = write_file("words3b.txt", word_file(kWords3));
  std::string expected = run({"-self", "-file", file, "-words", "3"}).out;
  ASSERT_NE(expected, "");

  Result elsewhere = run({"-self", "-file", file, "-words", "3"}, WORDENERGY_PATH, "/");
  EXPECT_EQ(elsewhere.status, 0);
  EXPECT_EQ(elsewhere.out, expected);

  // An invocation path far longer than 256 characters, through directories of links
  // to the program and to its parameter directory: the program copies it whole, and the
  // parameter set refuses the configuration path it gives cleanly.
  std::string dir = scratch_dir() + "long";
  mkdir(dir.c_str(), 0700);
  for (int n = 0; n < 6; ++n) {
    dir += "/" + std::string(40, 'd');
    mkdir(dir.c_str(), 0700);
  }
  std::string bin = WORDENERGY_PATH;
  bin = bin.substr(0, bin.rfind('/') + 1);
  ASSERT_EQ(symlink(WORDENERGY_PATH, (dir + "/wordenergy").c_str()), 0);
  ASSERT_EQ(symlink((bin + "Helixkit").c_str(), (dir + "/Helixkit").c_str()), 0);
  std::string argv0 = dir + "/wordenergy";
  ASSERT_GT(argv0.size(), 256u);
  Result deep = run({"-self", "-file", file, "-words", "3"}, argv0);
  EXPECT_EQ(deep.status, 1);
  EXPECT_EQ(deep.out, "");
  EXPECT_EQ(deep.err, "Configuration path longer than " + std::to_string(MAX_CONFIG_PATH) +
                          " characters: " + dir + "/Helixkit/params/helixkit.conf\n");
}

// -nucleicacid names the material in either case: rna, Rna and RNA fold alike, as RNA.
TEST_F(WordenergyTest, NucleicAcidInEitherCase) {
  const std::vector<std::string> pair = {"-str1", "GGACTTCGGTCC", "-str2", "GGACCGAAGTCC"};
  auto with = [&](const char* material) {
    std::vector<std::string> args = pair;
    args.insert(args.end(), {"-nucleicacid", material});
    return run(args);
  };
  const Result rna = with("RNA"), dna = with("DNA");
  ASSERT_EQ(rna.status, 0) << rna.err;
  EXPECT_NE(rna.out, dna.out);
  for (const char* material : {"rna", "Rna"}) EXPECT_EQ(with(material).out, rna.out) << material;
  EXPECT_EQ(with("dna").out, dna.out);
}

// A UTF-8 byte-order mark at the start of a word file is skipped: the tables are those of
// the file without it.
TEST_F(WordenergyTest, ByteOrderMarkAtTheStartIsSkipped) {
  const std::string plain = word_file(kWords3);
  const std::string with_mark = write_file("bom_words.txt", "\xEF\xBB\xBF" + plain);
  const std::string without = write_file("plain_words.txt", plain);
  const Result a = run({"-file", with_mark, "-words", "3", "-len", "12"});
  const Result b = run({"-file", without, "-words", "3", "-len", "12"});
  EXPECT_EQ(a.status, 0) << a.err;
  EXPECT_EQ(a.out.substr(a.out.find('\n')), b.out.substr(b.out.find('\n')));
}

TEST_F(WordenergyTest, OptionErrorsNameTheOptionAndTheCheck) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const std::vector<Case> cases = {
      {{"-len"}, "wordenergy: option -len: missing value (k < argc)\n"},
      {{"-self", "-file"}, "wordenergy: option -file: missing value (k < argc)\n"},
      {{"-joints", "-tj"}, "wordenergy: option -tj: missing value (k < argc)\n"},
      {{"-len", "twelve"}, "wordenergy: option -len: \"twelve\" is not an integer (n == 1)\n"},
      {{"-words", "99999999999"},
       "wordenergy: option -words: \"99999999999\" is out of range (n == 1)\n"},
      {{"-temperature", "warm"},
       "wordenergy: option -temperature: \"warm\" is not a number (n == 1)\n"},
      {{"-tj", "nan"}, "wordenergy: option -tj: \"nan\" is not a finite number (n == 1)\n"},
      {{"-str1", ""}, "wordenergy: option -str1: empty value (n == 1)\n"},
      {{"-len", "0"}, "wordenergy: option -len: the word length must be from 1 to 3000, not 0\n"},
      {{"-words", "-1"}, "wordenergy: option -words: the number of words must not be negative\n"},
      {{"-nucleicacid", "RNA2"},
       "wordenergy: option -nucleicacid: the nucleic acid must be DNA or RNA (either case), not "
       "\"RNA2\"\n"},
      // One strand of a pair alone would be folded with an empty one.
      {{"-str1", "ACGT"},
       "wordenergy: option -str1: one pair needs both -str1 and -str2; -str2 is missing\n"},
      {{"-str2", "ACGT"},
       "wordenergy: option -str2: one pair needs both -str1 and -str2; -str1 is missing\n"},
      // A long value is quoted to its first 60 characters.
      {{"-len", std::string(100, '9')},
       "wordenergy: option -len: \"" + std::string(60, '9') + "...\" is out of range (n == 1)\n"},
      {{"-nucleicacid", std::string(70, 'x')},
       "wordenergy: option -nucleicacid: the nucleic acid must be DNA or RNA (either case), not \"" +
           std::string(60, 'x') + "...\"\n"},
  };
  for (const Case& c : cases) {
    Result r = run(c.args);
    SCOPED_TRACE(testing::PrintToString(c.args));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
  }
}

// -h lists every option on a line of its own, on standard output.
TEST_F(WordenergyTest, HelpListsEveryOption) {
  for (const char* help : {"-h", "-help"}) {
    Result r = run({"-len", "8", help, "-len", "bad"});  // the rest of the line is not read
    SCOPED_TRACE(help);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.rfind("Usage: wordenergy [options]\n", 0), 0u);
    for (const char* option :
         {"-file",   "-words",   "-len",      "-temperature", "-nucleicacid", "-alph",
          "-direct", "-rev1",    "-rev2",     "-self",        "-rev",         "-tt",
          "-str1",   "-str2",    "-comp_str", "-joints",      "-ns",          "-nws",
          "-tj",     "-threads", "-shard",    "-h, -help"}) {
      EXPECT_NE(r.out.find(std::string("\n  ") + option + " "), std::string::npos) << option;
    }
  }
}

// What would be misread is refused before anything is computed: an unknown option (with
// the usage text), a value with trailing text, too few junction sets or words per set, a
// strand with a blank inside.
TEST_F(WordenergyTest, HostileOptionsAreRefused) {
  const std::string usage = run({"-h"}).out;
  ASSERT_NE(usage, "");
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const std::string blank = " holds white space; a strand is one run of letters\n";
  const std::string threads_range =
      "the number of threads must be from 0 (every core) to 1024, not ";
  const std::string not_shard = " is not K/N, two integers (n == 1)\n";
  const std::string one_pair =
      "wordenergy: option -shard: only tables and junction screens are split; -str1, -str2 and "
      "-comp_str fold one pair\n";
  const std::vector<Case> cases = {
      {{"-temp", "80"}, "wordenergy: unknown option -temp\n" + usage},
      {{"-Self", "-file", "w.txt"}, "wordenergy: unknown option -Self\n" + usage},
      {{"--help"}, "wordenergy: unknown option --help\n" + usage},
      {{"-"}, "wordenergy: unknown option -\n" + usage},
      {{"-len", "12abc"}, "wordenergy: option -len: \"12abc\" is not an integer (n == 1)\n"},
      {{"-len", "12.9"}, "wordenergy: option -len: \"12.9\" is not an integer (n == 1)\n"},
      {{"-words", "3 4"}, "wordenergy: option -words: \"3 4\" is not an integer (n == 1)\n"},
      {{"-temperature", "37abc"},
       "wordenergy: option -temperature: \"37abc\" is not a number (n == 1)\n"},
      {{"-tj", "10abc"}, "wordenergy: option -tj: \"10abc\" is not a number (n == 1)\n"},
      {{"-ns", "0"}, "wordenergy: option -ns: the number of word sets must be at least 1, not 0\n"},
      {{"-nws", "-2"},
       "wordenergy: option -nws: the number of words per set must be at least 1, not -2\n"},
      {{"-str1", "GGTCA GAACTGA", "-str2", "TCAGTTCTGACC"},
       "wordenergy: option -str1: \"GGTCA GAACTGA\"" + blank},
      {{"-str1", "GGTCAGAACTGA", "-str2", "TCAGTTC\tTGACC"},
       "wordenergy: option -str2: \"TCAGTTC\tTGACC\"" + blank},
      {{"-comp_str", "ACGTAC GTACGT"}, "wordenergy: option -comp_str: \"ACGTAC GTACGT\"" + blank},
      {{"-threads", "-1"}, "wordenergy: option -threads: " + threads_range + "-1\n"},
      {{"-threads", "1025"}, "wordenergy: option -threads: " + threads_range + "1025\n"},
      {{"-threads", "2.5"}, "wordenergy: option -threads: \"2.5\" is not an integer (n == 1)\n"},
      {{"-threads"}, "wordenergy: option -threads: missing value (k < argc)\n"},
      {{"-shard", "0/4"},
       "wordenergy: option -shard: the part K must be from 1 to N, not \"0/4\"\n"},
      {{"-shard", "5/4"},
       "wordenergy: option -shard: the part K must be from 1 to N, not \"5/4\"\n"},
      {{"-shard", "1/0"},
       "wordenergy: option -shard: the number of parts N must be at least 1, not \"1/0\"\n"},
      {{"-shard", "-1/-4"},
       "wordenergy: option -shard: the number of parts N must be at least 1, not \"-1/-4\"\n"},
      {{"-shard", "2"}, "wordenergy: option -shard: \"2\"" + not_shard},
      {{"-shard", "2/4x"}, "wordenergy: option -shard: \"2/4x\"" + not_shard},
      {{"-shard", "2/ 4"}, "wordenergy: option -shard: \"2/ 4\"" + not_shard},
      {{"-shard", "a/b"}, "wordenergy: option -shard: \"a/b\"" + not_shard},
      {{"-shard", "1/2/3"}, "wordenergy: option -shard: \"1/2/3\"" + not_shard},
      {{"-shard", "1/99999999999"},
       "wordenergy: option -shard: \"1/99999999999\" is out of range (n == 1)\n"},
      {{"-str1", "GGTCAGAACTGA", "-str2", "TCAGTTCTGACC", "-shard", "1/2"}, one_pair},
      {{"-shard", "1/1", "-str1", "GGTCAGAACTGA", "-str2", "TCAGTTCTGACC"}, one_pair},
  };
  for (const Case& c : cases) {
    Result r = run(c.args);
    SCOPED_TRACE(testing::PrintToString(c.args));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
  }

  // -comp_str echoes its strand at once, before the later options are read.
  Result echoed = run({"-comp_str", "ACGTACGTACGT", "-tempreature", "60"});
  EXPECT_EQ(echoed.status, 2);
  EXPECT_EQ(echoed.err, "wordenergy: unknown option -tempreature\n" + usage);
  EXPECT_EQ(echoed.out, "strand1=ACGTACGTACGT\n");

  // White space around a value is no trailing text.
  Result spaced = run({"-len", " 12 ", "-temperature", "37 ", "-str1", " GGTCAGAACTGA ", "-str2",
                       "TCAGTTCTGACC\n"});
  EXPECT_EQ(spaced.status, 0);
  EXPECT_EQ(spaced.err, "");
  EXPECT_EQ(spaced.out, fmt(mfe("GGTCAGAACTGA", "TCAGTTCTGACC")) + "\n");
}

TEST_F(WordenergyTest, UnreadableOrMissingWordFileStopsBeforeAnyTable) {
  Result missing = run({"-file", scratch_dir() + "no_such_words.txt", "-words", "3"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "Error reading file ...\n");
  EXPECT_NE(missing.err.find("no_such_words.txt: No such file or directory"), std::string::npos);

  // A name longer than any fixed buffer reaches the system, which refuses it.
  std::string long_name = scratch_dir() + std::string(400, 'f');
  Result too_long = run({"-file", long_name, "-words", "3"});
  EXPECT_EQ(too_long.status, 1);
  EXPECT_EQ(too_long.out, "Error reading file ...\n");
  EXPECT_EQ(too_long.err, "wordenergy: " + long_name + ": File name too long\n");

  Result none = run({"-self"});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.out, "Error reading file ...\n");
  EXPECT_EQ(none.err, "wordenergy: no word file given (-file)\n");

  Result no_junction_words = run({"-joints"});
  EXPECT_EQ(no_junction_words.status, 1);
  EXPECT_EQ(no_junction_words.out, "No initial set of words have been specified.\n");
}

TEST_F(WordenergyTest, BadWordFilesAreRefusedWithFileAndRecord) {
  struct Case {
    std::string text;
    std::string err;  // after "wordenergy: <file>"
  };
  const std::vector<Case> cases = {
      {"4 12\nGGTCAGAACTGA\nGACAATCGACAG\nCCAATGCTAGCA\nTCAGTTCTGACC\n",
       ": the file holds 4 words, but -words gives 3\n"},
      {"3 12\nGGTCAGAACTGA\nGACAATCGACAG\n", ": the file ends after 2 of 3 words\n"},
      {"3 12\nGGTCAGAACTGA\nGACAATCGACA\nCCAATGCTAGCA\n",
       ": line 3 (word 2): \"GACAATCGACA\" has 11 letters, but -len gives 12\n"},
      {"3 12\nGGTCAGAACTGA\nGACAATCGACAG\nCCAATGCTAGCAT\n",
       ": line 4 (word 3): \"CCAATGCTAGCAT\" has 13 letters, but -len gives 12\n"},
      {"3 12\r\nGGTCAGAACTGA\r\nGACAATCGACAG\r\nCCAATGCTAGCA\r\n",
       ": line 2 (word 1): carriage return before the newline (lines must end in a single "
       "newline)\n"},
      {"3 12\nGGTCAGAACTGA\nGACAATCGACAG\nCCAATGCTAGCa\n",
       ": line 4 (word 3): 'a' at position 12 is not one of A, C, G, T\n"},
      {"3 12\nGGTCAGAACTGA\nGACAATCGNCAG\nCCAATGCTAGCA\n",
       ": line 3 (word 2): 'N' at position 9 is not one of A, C, G, T\n"},
      {"3 12\nGGTCAGAACTGA\n\nGACAATCGACAG\nCCAATGCTAGCA\n",
       ": line 3 (word 2): \"\" has 0 letters, but -len gives 12\n"},
      {"three 12\nGGTCAGAACTGA\n", ": line 1: expected the number of words and the word length\n"},
      {"3 12\n" + std::string(1000, 'A') + "\n",
       ": line 2 (word 1): \"" + std::string(60, 'A') + "...\" has 1000 letters, but -len gives 12\n"},
      // A third field on the header's line was read as word 1.
      {"3 12 GGTCAGAACTGA\nGACAATCGACAG\nCCAATGCTAGCA\n",
       ": line 1: the header holds more than the number of words and the word length: "
       "\"GGTCAGAACTGA\"\n"},
      // A byte-order mark is skipped only at the very start.
      {"\xEF\xBB\xBF\xEF\xBB\xBF" "3 12\nGGTCAGAACTGA\n",
       ": line 1: expected the number of words and the word length\n"},
      // A NUL byte in a quoted record: the whole message is printed, up to its newline.
      {std::string("3 12\nGGTCAGAACTGA\nGACA\0TCGACA\nCCAATGCTAGCA\n", 43),
       std::string(": line 3 (word 2): \"GACA\0TCGACA\" has 11 letters, but -len gives 12\n", 67)},
      // More words than the header counts: the extra words would be dropped.
      {"3 12\nGGTCAGAACTGA\nGACAATCGACAG\nCCAATGCTAGCA\nTCAGTTCTGACC\n",
       ": line 5: a word line after the 3 words that the header gives\n"},
      {"3 12\nGGTCAGAACTGA\nGACAATCGACAG\nCCAATGCTAGCA\n\n \nTCAGTTCTGACC",
       ": line 7: a word line after the 3 words that the header gives\n"},
  };
  for (const Case& c : cases) {
    std::string file = write_file("bad_words.txt", c.text);
    for (const char* mode : {"-direct", "-tt", "-joints"}) {
      Result r = run({mode, "-file", file, "-words", "3", "-ns", "1"});
      SCOPED_TRACE(c.text + mode);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, "wordenergy: " + file + c.err);
    }
  }
}

// Blank lines after the last word are no word lines.
TEST_F(WordenergyTest, BlankLinesAfterTheLastWordAreAccepted) {
  const std::string expected =
      run({"-self", "-file", write_file("plain.txt", word_file(kWords3)), "-words", "3"}).out;
  ASSERT_NE(expected, "");
  Result r = run({"-self", "-file", write_file("blank_tail.txt", word_file(kWords3) + "\n \n\t\n"),
                  "-words", "3"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, expected);
}

// A header count far beyond the words that follow is refused as a short file, not
// taken as the size of a pool to set aside first.
TEST_F(WordenergyTest, HugeCountInTheHeaderIsAShortFile) {
  const std::string w(3000, 'A');
  std::string file = write_file("huge_count.txt", "2147483647 3000\n" + w + "\n");
  Result r = run({"-file", file, "-words", "2147483647", "-len", "3000"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "wordenergy: " + file + ": the file ends after 1 of 2147483647 words\n");
}

TEST_F(WordenergyTest, JunctionIndicesBeyondThePoolAreRefused) {
  std::string file = write_file("words4j.txt", word_file(kWords4));
  Result sets = run({"-joints", "-file", file, "-words", "4", "-ns", "3", "-nws", "2"});
  EXPECT_EQ(sets.status, 1);
  EXPECT_EQ(sets.out, "");
  EXPECT_EQ(sets.err,
            "wordenergy: junction mode needs 3 sets of 2 words (-ns, -nws), but the pool holds "
            "4 (-words)\n");

  // Without -words the pool holds 5 words and the targets stay at 96.
  std::string five = write_file(
      "words5.txt",
      word_file({"GGTCAGAACTGA", "GACAATCGACAG", "CCAATGCTAGCA", "TCAGTTCTGACC", "GACAATCGACAG"}));
  Result targets = run({"-tj", "-10", "-file", five, "-ns", "2", "-nws", "2"});
  EXPECT_EQ(targets.status, 1);
  EXPECT_EQ(targets.out, "");
  EXPECT_EQ(targets.err,
            "wordenergy: junction mode tests 96 target words, but the pool holds 5 (-words)\n");
}

TEST_F(WordenergyTest, CompStrOfAnotherLengthOrAlphabetIsRefused) {
  struct Case {
    std::vector<std::string> args;
    std::string strand;
    std::string err;
  };
  const std::vector<Case> cases = {
      {{"-comp_str", "ACGTACGTAC"},
       "ACGTACGTAC",
       "wordenergy: -comp_str: \"ACGTACGTAC\" has 10 letters, but -len gives 12\n"},
      {{"-comp_str", std::string(6000, 'A')},
       std::string(6000, 'A'),
       "wordenergy: -comp_str: \"" + std::string(6000, 'A') +
           "\" has 6000 letters, but -len gives 12\n"},
      {{"-comp_str", "ACGTACGUACGT"},
       "ACGTACGUACGT",
       "wordenergy: -comp_str: 'U' at position 8 is not one of A, C, G, T\n"},
  };
  for (const Case& c : cases) {
    Result r = run(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "strand1=" + c.strand + "\n");
    EXPECT_EQ(r.err, c.err);
  }
}

// Results that cannot be written are an error, whether the write fails in the middle of a
// table or at the final flush.
// A damaged parameter file stops the program before it computes anything, with the file,
// the line and what is wrong. The program runs beside a copy of the shipped set in which
// one file is damaged.
TEST_F(WordenergyTest, DamagedParameterFileStopsBeforeAnyResult) {
  std::string bin = WORDENERGY_PATH;
  bin = bin.substr(0, bin.rfind('/') + 1);
  const std::string shipped = bin + "Helixkit/params/";
  // Drops the last data line of text.
  auto cut = [](std::string text) {
    text.pop_back();
    return text.substr(0, text.rfind('\n') + 1);
  };
  // Replaces the first whole line equal to line by replacement.
  auto replace_line = [](std::string text, const std::string& line, const std::string& by) {
    const std::size_t at = text.find("\n" + line + "\n");
    return at == std::string::npos ? text : text.replace(at + 1, line.size(), by);
  };
  const std::string misc = slurp(shipped + "dna_miscloop.dg");
  const struct {
    const char* file;
    std::string text;
    std::string problem;
  } cases[] = {
      {"dna_stack.dg", cut(slurp(shipped + "dna_stack.dg")),
       "the file ends after 15 data lines, 16 expected (16 lines of 16 values)"},
      {"dna_int22.dh", "", ""},
      {"dna_miscloop.dg", replace_line(misc, "0.05", "nan"),
       "field 1 (\"nan\") is not a number or \".\""},
  };
  int k = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string dir = scratch_dir() + "damaged" + std::to_string(k++);
    std::filesystem::create_directories(dir + "/Helixkit/params");
    for (const auto& entry : std::filesystem::directory_iterator(shipped)) {
      const std::string name = entry.path().filename().string();
      if (name != c.file)
        std::filesystem::create_symlink(entry.path(), dir + "/Helixkit/params/" + name);
    }
    const std::string damaged = dir + "/Helixkit/params/" + c.file;
    std::ofstream(damaged, std::ios::binary) << c.text;
    std::filesystem::create_symlink(WORDENERGY_PATH, dir + "/wordenergy");
    const Result r =
        run({"-str1", "GGTCAGAACTGA", "-str2", "TCAGTTCTGACCAAT"}, dir + "/wordenergy");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    if (c.text.empty()) {
      EXPECT_EQ(r.err, damaged +
                           ": the file is empty; 576 data lines expected (576 lines of 16 "
                           "values)\n");
    } else {
      EXPECT_EQ(r.err.rfind(damaged + ", line ", 0), 0u) << r.err;
      EXPECT_NE(r.err.find(": " + c.problem + "\n"), std::string::npos) << r.err;
    }
  }
}

TEST_F(WordenergyTest, LostOutputIsAnError) {
  const std::string words16 = HELIXKIT_SOURCE_DIR "/examples/words16.txt";
  const std::vector<std::vector<std::string>> cases = {
      {"-comp_str", "ACGTACGTACGT"},
      {"-str1", "GGTCAGAACTGA", "-str2", "TCAGTTCTGACC"},
      {"-file", words16, "-words", "16"},  // a table of 120 lines, beyond one buffer
      {"-file", words16, "-words", "16", "-threads", "4"},  // the workers stop, then the run ends
      {"-joints", "-ns", "2", "-nws", "8", "-file", words16, "-words", "16", "-threads", "3",
       "-shard", "2/2"},
      {"-h"},
  };
  for (const auto& args : cases) {
    const program_result r = run_program(WORDENERGY_PATH, args, "/dev/full");
    SCOPED_TRACE(testing::PrintToString(args));
    EXPECT_EQ(r.err, "wordenergy: cannot write standard output: No space left on device\n");
    EXPECT_EQ(r.status, 1);
  }
}

}  // namespace
