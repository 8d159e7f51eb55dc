// The tmtable program, run on small sequence files.
#include <cstring>
#include <string>

#include "TDna.h"
#include "program_runner.h"

namespace {

program_result tmtable(const std::vector<std::string>& args) {
  return run_program(TMTABLE_PATH, args);
}

TEST(Tmtable, PrintsEachSequenceWithItsMeltingTemperature) {
  const struct {
    const char* name;
    std::string length;
    std::string file;
    std::string out;
  } cases[] = {
      {"worked examples", "12", "ACGTACGTACGT\nACGTACGTACGT*\n",
       "ACGTACGTACGT\t47.4054\nACGTACGTACGT*\t48.9255\n"},
      {"one line, no final newline", "12", "ACGTACGTACGT\tACGTACGTACGT*",
       "ACGTACGTACGT\t47.4054\nACGTACGTACGT*\t48.9255\n"},
      {"lower case echoed as read", "12", "acgtACGTacgt*\n", "acgtACGTacgt*\t48.9255\n"},
      // Only the marker decides the symmetry terms, not the bases; G first and A last.
      {"marker on a sequence that is not self-complementary", "4", "GCGA\nGCGA*\n",
       "GCGA\t-33.0075\nGCGA*\t-29.9885\n"},
      // Far below zero, but two bases have a stack: the model's value stands.
      {"two bases", "2", "AC\nGC\n", "AC\t-169.167\nGC\t-129.01\n"},
      {"byte-order mark skipped", "12",
       "\xEF\xBB\xBF"
       "ACGTACGTACGT\n",
       "ACGTACGTACGT\t47.4054\n"},
      {"empty file", "12", "", ""},
  };
  for (const auto& c : cases) {
    scratch_dir dir;
    const auto r = tmtable({dir.file("seq.txt", c.file), c.length});
    EXPECT_EQ(r.out, c.out) << c.name;
    EXPECT_EQ(r.err, "") << c.name;
    EXPECT_EQ(r.status, 0) << c.name;
  }
}

TEST(Tmtable, WrongNumberOfArguments) {
  scratch_dir dir;
  const std::string file = dir.file("seq.txt", "ACGT\n");
  for (const auto& args : std::vector<std::vector<std::string>>{{}, {file}, {file, "4", "x"}}) {
    const auto r = tmtable(args);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              "Error opening file ...\nUsage: tmtable FILE LENGTH\n  at a total strand "
              "concentration of 40 nM: ln(Ct/4) for two different strands, ln(Ct) for a "
              "self-complementary one (marked *)\n");
    EXPECT_EQ(r.status, 2);
  }
}

TEST(Tmtable, LengthMustBeAPositiveInteger) {
  scratch_dir dir;
  const std::string file = dir.file("seq.txt", "ACGT\n");
  for (const std::string length : {"0", "-4", "four", "4.5", "", "99999999999"}) {
    const auto r = tmtable({file, length});
    EXPECT_EQ(r.out, "") << length;
    EXPECT_EQ(r.err, "tmtable: LENGTH must be a positive integer, not \"" + length + "\"\n");
    EXPECT_EQ(r.status, 2) << length;
  }
}

// One base has no stack and no melting temperature: a LENGTH below 2 is refused before
// anything is read.
TEST(Tmtable, LengthOfOneIsRefused) {
  scratch_dir dir;
  const auto r = tmtable({dir.file("seq.txt", "A\nC\n"), "1"});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "tmtable: LENGTH must be at least 2, not \"1\"\n");
  EXPECT_EQ(r.status, 2);
}

TEST(Tmtable, MissingFile) {
  scratch_dir dir;
  const std::string missing = dir.path("absent.txt");
  const auto r = tmtable({missing, "12"});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Cannot open file " + missing + ": No such file or directory\n");
  EXPECT_EQ(r.status, 1);
}

TEST(Tmtable, BadTokenStopsTheRun) {
  const std::string first = "ACGTACGTACGT\t47.4054\n";
  const struct {
    std::string token;
    std::string fault;
  } cases[] = {
      {"ACGTACGTACG", "has length 11; LENGTH is 12 (13 with the '*' marker)"},
      {"ACGTACGTACGTA", "has length 13; LENGTH is 12 (13 with the '*' marker)"},
      {"ACGTACGTACGT**", "has length 14; LENGTH is 12 (13 with the '*' marker)"},
      {"ACGUACGTACGT", "has 'U' at position 4; only A, C, G and T are allowed"},
      {"ACGTACGTACGn*", "has 'n' at position 12; only A, C, G and T are allowed"},
      {"ACGT*CGTACGT", "has '*' at position 5; only A, C, G and T are allowed"},
  };
  for (const auto& c : cases) {
    scratch_dir dir;
    const auto r =
        tmtable({dir.file("seq.txt", "ACGTACGTACGT\n" + c.token + "\nACGTACGTACGT\n"), "12"});
    EXPECT_EQ(r.out, first) << c.token;
    EXPECT_EQ(r.err, "tmtable: sequence 2 (\"" + c.token + "\") " + c.fault + "\n");
    EXPECT_EQ(r.status, 1) << c.token;
  }
  // Long tokens and bytes that are not printable are quoted in part and escaped.
  const struct {
    std::string token;
    std::string err;  // after "tmtable: sequence 2 "
  } quoted[] = {
      {std::string(4000, 'A'), "(\"" + std::string(60, 'A') +
                                   "...\") has length 4000; LENGTH is 12 (13 with the '*' marker)"},
      {std::string("ACGTAC\0TACGT", 12),
       "(\"ACGTAC\\x00TACGT\") has byte 0x00 at position 7; only A, C, G and T are allowed"},
      {"\xEF\xBB\xBF"
       "ACGTACGTA",
       "(\"\\xef\\xbb\\xbfACGTACGTA\") has byte 0xef at position 1; only A, C, G and T are "
       "allowed"},
  };
  for (const auto& c : quoted) {
    scratch_dir dir;
    const auto r =
        tmtable({dir.file("seq.txt", "ACGTACGTACGT\n" + c.token + "\nACGTACGTACGT\n"), "12"});
    EXPECT_EQ(r.out, first) << c.err;
    EXPECT_EQ(r.err, "tmtable: sequence 2 " + c.err + "\n");
    EXPECT_EQ(r.status, 1) << c.err;
  }
}

// Results that cannot be written are an error, whether the write fails in the middle of the
// run or at the final flush; a run that has nothing to write succeeds.
TEST(Tmtable, LostOutputIsAnError) {
  std::string many;
  for (int i = 0; i < 2000; i++) many += "ACGTACGTACGT\n";
  const struct {
    const char* name;
    std::string file;
    int status;
    std::string err;
  } cases[] = {
      {"one line", "ACGTACGTACGT\n", 1,
       "tmtable: cannot write standard output: No space left on device\n"},
      {"many lines", many, 1, "tmtable: cannot write standard output: No space left on device\n"},
      {"nothing to write", "", 0, ""},
  };
  for (const auto& c : cases) {
    scratch_dir dir;
    const auto r = run_program(TMTABLE_PATH, {dir.file("seq.txt", c.file), "12"}, "/dev/full");
    EXPECT_EQ(r.err, c.err) << c.name;
    EXPECT_EQ(r.status, c.status) << c.name;
  }
}

// The members that the program does not call, on the shared buffer as the driver fills it.
TEST(CTDnaMembers, CountsAndSymmetries) {
  const struct {
    const char* dna;
    int gc;
    bool palindromic, self_complementary, marked;
  } cases[] = {
      {"ACGC", 2, false, false, false},  // the last base is not counted
      {"GCGC", 3, false, true, false},  {"ACCA", 2, true, false, false},
      {"ACGT", 2, false, true, false},  {"ACGT*", 2, false, true, true},
      {"GCGA*", 3, false, false, true},
  };
  for (const auto& c : cases) {
    DNA_LENGTH = 4;
    m_cDna = new char[DNA_LENGTH + 2];
    CTDna dna;
    std::strcpy(m_cDna, c.dna);
    EXPECT_EQ(dna.GetNumberOfGC(), c.gc) << c.dna;
    EXPECT_EQ(dna.IsPalindromic(), c.palindromic) << c.dna;
    EXPECT_EQ(dna.IsSelfcomplementary(true), c.self_complementary) << c.dna;
    EXPECT_EQ(dna.IsSelfcomplementary(false), c.marked) << c.dna;
  }
  EXPECT_EQ(m_cDna, nullptr);  // the destructor releases the buffer
}

TEST(CTDnaMembers, DinucleotideCodesAndTable) {
  m_cDna = new char[DNA_LENGTH + 2];
  CTDna dna;  // the first construction fills the base-pair table
  for (int code = 0; code < 16; code++) {
    EXPECT_EQ(CTDna::ReadDnaCode(CTDna::ReadDnaName(code)), code);
    // A dinucleotide and its reverse complement share a row.
    const char* name = CTDna::ReadDnaName(code);
    const char reverse[3] = {CTDna::GetBasePair(name[1]), CTDna::GetBasePair(name[0]), 0};
    const int row = SEQ2THERMO_TABLE[code];
    EXPECT_EQ(SEQ2THERMO_TABLE[CTDna::ReadDnaCode(reverse)], row) << name;
    EXPECT_EQ(CTDna::ReadThermoTable(code, 1), THERMO_TABLE[row][1]) << name;
  }
  for (const char* other : {"AU", "ac", "NA", "A*"}) EXPECT_EQ(CTDna::ReadDnaCode(other), -1);
  EXPECT_EQ(CTDna::GetBasePair('a'), 0);
  EXPECT_EQ(CTDna::GetBasePair('*'), 0);
}

}  // namespace
