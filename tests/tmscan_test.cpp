// The tmscan program, run on small sequence files.
#include <string>

#include "program_runner.h"

namespace {

program_result tmscan(const std::vector<std::string>& args) {
  return run_program(TMSCAN_PATH, args);
}

struct output_case {
  const char* name;
  std::string file;
  std::string out;
};

TEST(Tmscan, PrintsEachSequenceWithItsMeltingTemperature) {
  const output_case cases[] = {
      {"worked examples", "CCCCCAAAAA\nACGTACGT\n", "CCCCCAAAAA\t38.6292\nACGTACGT\t30.1493\n"},
      {"no final newline", "CCCCCAAAAA", "CCCCCAAAAA\t38.6292\n"},
      {"one line, blanks and tabs", "  CCCCCAAAAA ACGTACGT\tCCCCCAAAAA  \n\n",
       "CCCCCAAAAA\t38.6292\nACGTACGT\t30.1493\nCCCCCAAAAA\t38.6292\n"},
      {"lower case echoed", "cccccaaaaa\n", "cccccaaaaa\t38.6292\n"},
      {"exactly LENGTH", "ACGTACGTACGT\n", "ACGTACGTACGT\t52.4538\n"},
      {"empty file", "", ""},
      {"white space only", " \n\t\n", ""},
      {"other letters count as G", "ACNX\nACGG\n", "ACNX\t-31.2783\nACGG\t-31.2783\n"},
      // Far below zero, but two bases have a stack: the model's value stands.
      {"two bases", "AC\n", "AC\t-163.274\n"},
      {"byte-order mark skipped",
       "\xEF\xBB\xBF"
       "CCCCCAAAAA\n",
       "CCCCCAAAAA\t38.6292\n"},
      {"byte-order mark only", "\xEF\xBB\xBF", ""},
  };
  for (const auto& c : cases) {
    scratch_dir dir;
    const auto r = tmscan({dir.file("seq.txt", c.file), "12"});
    EXPECT_EQ(r.out, c.out) << c.name;
    EXPECT_EQ(r.err, "") << c.name;
    EXPECT_EQ(r.status, 0) << c.name;
  }
}

TEST(Tmscan, WrongNumberOfArguments) {
  scratch_dir dir;
  const std::string file = dir.file("seq.txt", "ACGT\n");
  for (const auto& args : std::vector<std::vector<std::string>>{{}, {file}, {file, "12", "x"}}) {
    const auto r = tmscan(args);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Error opening file ...\nUsage: tmscan FILE LENGTH\n");
    EXPECT_EQ(r.status, 2);
  }
}

TEST(Tmscan, LengthMustBeAPositiveInteger) {
  scratch_dir dir;
  const std::string file = dir.file("seq.txt", "ACGT\n");
  for (const std::string length : {"0", "-4", "abc", "12x", "", " 12", "99999999999"}) {
    const auto r = tmscan({file, length});
    EXPECT_EQ(r.out, "") << length;
    EXPECT_EQ(r.err, "tmscan: LENGTH must be a positive integer, not \"" + length + "\"\n");
    EXPECT_EQ(r.status, 2) << length;
  }
}

TEST(Tmscan, MissingFile) {
  scratch_dir dir;
  const std::string missing = dir.path("absent.txt");
  const auto r = tmscan({missing, "12"});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Cannot open file " + missing + ": No such file or directory\n");
  EXPECT_EQ(r.status, 1);
}

TEST(Tmscan, UnreadableFile) {
  scratch_dir dir;
  const auto r = tmscan({dir.path(""), "12"});  // a directory opens but cannot be read
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Cannot read file " + dir.path("") + ": Is a directory\n");
  EXPECT_EQ(r.status, 1);
}

TEST(Tmscan, TokenLongerThanLengthStopsTheRun) {
  scratch_dir dir;
  const std::string long_token(5000, 'A');
  const auto r =
      tmscan({dir.file("seq.txt", "CCCCCAAAAA\nACGTACGT " + long_token + "\nACGT\n"), "10"});
  EXPECT_EQ(r.out, "CCCCCAAAAA\t38.6292\nACGTACGT\t30.1493\n");
  EXPECT_EQ(r.err,
            "tmscan: sequence 3 (\"" + std::string(60, 'A') + "...\") is longer than LENGTH 10\n");
  EXPECT_EQ(r.status, 1);
}

// What has no melting temperature ends the run at its sequence: the lines before it stay
// printed, nothing is printed for it or after it.
TEST(Tmscan, TokenWithoutAMeltingTemperatureStopsTheRun) {
  const std::string letters = "; only letters are allowed\n";
  const struct {
    std::string token;
    std::string err;  // after "tmscan: sequence 2 "
  } cases[] = {
      {"A", "(\"A\") has 1 base; a melting temperature needs at least 2\n"},
      {"u", "(\"u\") has 1 base; a melting temperature needs at least 2\n"},
      {"AC1G", "(\"AC1G\") has '1' at position 3" + letters},
      {"ACG-T", "(\"ACG-T\") has '-' at position 4" + letters},
      {"ACGT*", "(\"ACGT*\") has '*' at position 5" + letters},
      {"AC\x01G", "(\"AC\\x01G\") has byte 0x01 at position 3" + letters},
      {std::string("AC\0G", 4), "(\"AC\\x00G\") has byte 0x00 at position 3" + letters},
      {"\x7f"
       "ELF\x02\x01",
       "(\"\\x7fELF\\x02\\x01\") has byte 0x7f at position 1" + letters},
      {"caf\xC3\xA9", "(\"caf\\xc3\\xa9\") has byte 0xc3 at position 4" + letters},
      // A byte-order mark anywhere but at the start of the file is no letter.
      {"\xEF\xBB\xBF"
       "ACGT",
       "(\"\\xef\\xbb\\xbfACGT\") has byte 0xef at position 1" + letters},
      // The message quotes the first 60 characters of a long token.
      {std::string(59, 'A') + "1",
       "(\"" + std::string(59, 'A') + "1\") has '1' at position 60" + letters},
      {std::string(70, 'A') + "1",
       "(\"" + std::string(60, 'A') + "...\") has '1' at position 71" + letters},
  };
  for (const auto& c : cases) {
    scratch_dir dir;
    const auto r = tmscan({dir.file("seq.txt", "CCCCCAAAAA\n" + c.token + "\nACGT\n"), "100"});
    EXPECT_EQ(r.out, "CCCCCAAAAA\t38.6292\n") << c.err;
    EXPECT_EQ(r.err, "tmscan: sequence 2 " + c.err);
    EXPECT_EQ(r.status, 1) << c.err;
  }
}

// Results that cannot be written are an error, whether the write fails in the middle of the
// run or at the final flush; a run that has nothing to write succeeds.
TEST(Tmscan, LostOutputIsAnError) {
  std::string many;
  for (int i = 0; i < 2000; i++) many += "ACGTACGTACGT\n";
  const struct {
    const char* name;
    std::string file;
    int status;
    std::string err;
  } cases[] = {
      {"one line", "ACGTACGTACGT\n", 1,
       "tmscan: cannot write standard output: No space left on device\n"},
      {"many lines", many, 1, "tmscan: cannot write standard output: No space left on device\n"},
      {"nothing to write", "", 0, ""},
  };
  for (const auto& c : cases) {
    scratch_dir dir;
    const auto r = run_program(TMSCAN_PATH, {dir.file("seq.txt", c.file), "12"}, "/dev/full");
    EXPECT_EQ(r.err, c.err) << c.name;
    EXPECT_EQ(r.status, c.status) << c.name;
  }
}

}  // namespace
