// Pins real results of the shipped parameter set: wordenergy's tables, junction screens
// and single folds against expected outputs committed beside tests/golden/cases.txt. The
// values were computed by an earlier build, not by code of this process, so a change
// that should not change results is checked against them.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "program_runner.h"

namespace {

const std::string kGolden = HELIXKIT_SOURCE_DIR "/tests/golden";
const std::string kExamples = HELIXKIT_SOURCE_DIR "/examples";

void replace_all(std::string& text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

struct golden_case {
  std::string name;
  std::vector<std::string> args;
};

std::vector<golden_case> read_cases() {
  std::vector<golden_case> cases;
  std::ifstream in(kGolden + "/cases.txt");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    golden_case c;
    words >> c.name;
    for (std::string arg; words >> arg;) {
      replace_all(arg, "@EX@", kExamples);
      replace_all(arg, "@GOLDEN@", kGolden);
      c.args.push_back(arg);
    }
    cases.push_back(c);
  }
  return cases;
}

TEST(GoldenOutputs, WordenergyMatchesCommittedResults) {
  const std::vector<golden_case> cases = read_cases();
  ASSERT_GE(cases.size(), 1u) << "no cases in " << kGolden << "/cases.txt";
  for (const golden_case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string expected = read_whole_file(kGolden + "/" + c.name + ".out");
    ASSERT_FALSE(expected.empty()) << "no expected output " << c.name << ".out";
    replace_all(expected, "@EX@", kExamples);
    replace_all(expected, "@GOLDEN@", kGolden);
    const program_result r = run_program(WORDENERGY_PATH, c.args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, expected);
  }
}

}  // namespace
