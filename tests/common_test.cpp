// Sequence and structure utilities: codes, pairing, complements, checks and the
// dot-bracket parser with its limits.
#include "common.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using ::testing::ExitedWithCode;

// Death-test matcher for the whole captured standard error, not a regular expression.
::testing::Matcher<const std::string&> Exactly(const std::string& text) {
  // A matcher built from a string compares for equality, so the parentheses and dots in the
  // messages stand for themselves and extra output fails the test.
  return ::testing::Matcher<const std::string&>(text);
}

// In a death test only standard error is captured: send standard output there and drop
// the original standard error, so that what is matched is exactly what went to stdout.
void stdout_only_to_captured_stream() {
  // Text still buffered must leave before the descriptors change, or it would end up in the wrong
  // stream.
  std::fflush(stdout);
  std::fflush(stderr);
  // This has to come before stderr is reopened: descriptor 2 still leads to the captured stream
  // here, and descriptor 1 keeps its own duplicate of it afterwards.
  dup2(STDERR_FILENO, STDOUT_FILENO);
  std::freopen("/dev/null", "w", stderr);
}

// Runs detect_structure_features on a copy of the structure.
std::vector<str_features> features_of(const std::string& structure) {
  // The parser removes blanks in place, so it needs a writable, terminated copy.
  std::vector<char> buffer(structure.begin(), structure.end());
  buffer.push_back('\0');
  // One entry for each character, blanks included. After blanks are removed, the entries at the
  // end are left over.
  std::vector<str_features> f(structure.size());
  detect_structure_features(buffer.data(), f.data());
  return f;
}

// Whatever is not A, C or G codes as 3, the terminator and a char that may be negative included.
TEST(NucleotideCodes, CodesAndInverse) {
  const struct {
    char c;
    int code;
  } cases[] = {{'A', 0}, {'a', 0}, {'C', 1}, {'c', 1}, {'G', 2}, {'g', 2},  {'T', 3},
               {'t', 3}, {'U', 3}, {'u', 3}, {'N', 3}, {'X', 3}, {'\0', 3}, {'\xff', 3}};
  for (const auto& c : cases) EXPECT_EQ(nuc_to_int(c.c), c.code) << "char " << int(c.c);
  // The empty string in front makes each + append a character; without it the chars would be added
  // as integers.
  EXPECT_EQ(std::string() + int_to_nuc(0) + int_to_nuc(1) + int_to_nuc(2) + int_to_nuc(3) +
                int_to_nuc(7) + int_to_nuc(-1),
            "ACGUUU");
}

TEST(NucleotideCodes, Alphabet) {
  // This check is stricter than nuc_to_int, which gives N and X a code without complaint.
  for (char c : std::string("ACGTUacgtu")) EXPECT_EQ(is_nucleotide(c), 1) << c;
  for (char c : std::string("NXn -*\t")) EXPECT_EQ(is_nucleotide(c), 0) << c;
}

// The ones in the table are A-U, C-G and G-U, in both orders.
TEST(Pairing, CanPairMatrix) {
  // Rows: first code 0..3, then out-of-range first codes that act as U.
  const int expected[4][4] = {{0, 0, 0, 1}, {0, 0, 1, 0}, {0, 1, 0, 1}, {1, 0, 1, 0}};
  for (int a = 0; a < 4; a++)
    for (int b = 0; b < 4; b++) EXPECT_EQ(can_pair(a, b), expected[a][b]) << a << "," << b;
  // Read as U, the first code 5 pairs with A, and -1 below pairs with G.
  EXPECT_EQ(can_pair(5, 0), 1);
  EXPECT_EQ(can_pair(-1, 2), 1);
  // The second code is not treated like the first: if 4 were read as U, it would pair with G and
  // give 1.
  EXPECT_EQ(can_pair(2, 4), 0);
  EXPECT_EQ(can_pair(3, -3), 0);
}

// Takes characters, not codes, and leaves out the G-U pair that can_pair accepts.
TEST(Pairing, WatsonCrickOnly) {
  EXPECT_EQ(complementary_bases('A', 'T'), 1);
  EXPECT_EQ(complementary_bases('a', 'U'), 1);
  EXPECT_EQ(complementary_bases('C', 'g'), 1);
  EXPECT_EQ(complementary_bases('G', 'C'), 1);
  EXPECT_EQ(complementary_bases('G', 'U'), 0);
  EXPECT_EQ(complementary_bases('A', 'A'), 0);
  EXPECT_EQ(complementary_bases('N', 'A'), 1);  // N codes as U
}

// Results are upper case and use U, never T, whatever the case or spelling of the input.
TEST(Complements, BaseAndReverseComplement) {
  EXPECT_EQ(std::string() + complement('A') + complement('c') + complement('G') + complement('T') +
                complement('u') + complement('N'),
            "UGCAAA");
  char out[16];
  reverse_complement_of_seq("ACGT", out);
  EXPECT_STREQ(out, "ACGU");
  reverse_complement_of_seq("acgT", out);
  EXPECT_STREQ(out, "ACGU");
  // AACCC is CCCAA backwards, which complements to GGGUU. Unlike ACGT, it is not its own reverse
  // complement.
  reverse_complement_of_seq("AACCC", out);
  EXPECT_STREQ(out, "GGGUU");
  reverse_complement_of_seq("", out);
  EXPECT_STREQ(out, "");
}

TEST(Complements, SelfComplementary) {
  EXPECT_EQ(self_complementary("ACGU"), 1);
  EXPECT_EQ(self_complementary("acgt"), 1);
  EXPECT_EQ(self_complementary("ACGTACGT"), 1);
  // An empty strand has no base that could contradict it.
  EXPECT_EQ(self_complementary(""), 1);
  // An odd length cannot succeed, since the middle base would have to complement itself.
  EXPECT_EQ(self_complementary("ACG"), 0);
  EXPECT_EQ(self_complementary("GGCU"), 0);  // G-U is not Watson-Crick
  EXPECT_EQ(self_complementary("CCCCCAAAAA"), 0);
}

TEST(Strings, SubstrBlanksAndEmpty) {
  char dest[16];
  // Both bounds are zero-based and inclusive: positions 2 to 5 are G, U, A, C.
  substr("ACGUACGU", 2, 5, dest);
  EXPECT_STREQ(dest, "GUAC");
  substr("ACGUACGU", 3, 3, dest);
  EXPECT_STREQ(dest, "U");
  // A start after the end gives an empty string, not an error.
  substr("ACGUACGU", 5, 4, dest);
  EXPECT_STREQ(dest, "");

  char s[32] = " ((..) ) .";
  remove_space(s);
  EXPECT_STREQ(s, "((..)).");

  char t[32] = "((..))";
  // The blank goes after the given index, so index 2 leaves three characters before it. The string
  // grows by one, and the buffer must have room.
  insert_space(t, 2);
  EXPECT_STREQ(t, "((. .))");
  char u[32] = "((..))";
  // Index 5 is the last character, so the blank ends the string.
  insert_space(u, 5);
  EXPECT_STREQ(u, "((..)) ");

  char e[8] = "abc";
  empty_string(e);
  EXPECT_STREQ(e, "");
  // Looking past the first terminator shows that the old characters are cleared too, not merely
  // cut off.
  EXPECT_EQ(e[1], '\0');
  EXPECT_EQ(e[2], '\0');
}

TEST(Strings, RandomSequence) {
  // A fixed seed makes the sequence repeat from run to run with the same C library.
  std::srand(7);
  // 200 bases and the terminator.
  char seq[201];
  create_random_sequence(200, seq);
  EXPECT_EQ(std::string(seq).size(), 200u);
  EXPECT_EQ(std::string(seq).find_first_not_of("ACGU"), std::string::npos);
  create_random_sequence(0, seq);
  EXPECT_STREQ(seq, "");
}

TEST(GiveupDeathTest, ReportsLikePerrorAndExits1) {
  // The exit happens in a child process, so the test program goes on. errno is set right before
  // the call because giveup takes the reason after the colon from it.
  EXPECT_EXIT(
      {
        errno = ENOENT;
        giveup("Cannot open file", "params/stack.dat");
      },
      ExitedWithCode(1), Exactly("Cannot open file params/stack.dat: No such file or directory\n"));
  EXPECT_EXIT(
      {
        errno = ENOMEM;
        giveup("Cannot allocate memory", "energy");
      },
      ExitedWithCode(1), Exactly("Cannot allocate memory energy: Cannot allocate memory\n"));
}

// The second strand has exactly MAXSLEN bases, the longest length accepted.
TEST(CheckSequence, AcceptsValidStrands) {
  // A valid strand returns, and nothing is printed.
  for (const std::string& strand : {std::string("ACGTUacgtu"), std::string(MAXSLEN, 'a')}) {
    testing::internal::CaptureStdout();
    // Returning is part of the test: a refusal would exit and end the whole test program.
    check_sequence(strand.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << strand.substr(0, 12);
  }
}

// The scan stops at the first bad character, so ACXGZ reports X and not Z. A blank is named in
// words.
TEST(CheckSequenceDeathTest, MessagesOnStandardOutput) {
  const struct {
    std::string sequence;
    std::string message;
  } cases[] = {
      {"", "Empty sequence\n"},
      {std::string(MAXSLEN + 1, 'A'), "Sequence too long; maximum allowed: 3000\n"},
      {"ACXGZ", "Sequence not valid: X found\nOnly acgtuACGTU are allowed\n"},
      {"ACG T", "Sequence not valid: a blank found\nOnly acgtuACGTU are allowed\n"},
      // The length test comes before the character scan.
      {std::string(MAXSLEN + 1, 'X'), "Sequence too long; maximum allowed: 3000\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EXIT(
        {
          stdout_only_to_captured_stream();
          check_sequence(c.sequence.c_str());
        },
        ExitedWithCode(1), Exactly(c.message))
        << c.message;
  }
}

TEST(Parentheses, PairTable) {
  char s[] = "((. .)).(.)";
  int p[16];
  // Indices count positions after the blanks are gone, so the last pair is 7 and 9. An unpaired
  // position holds -1.
  detect_original_pairs(s, p);
  EXPECT_STREQ(s, "((..)).(.)");  // blanks removed in place
  const int expected[] = {5, 4, -1, -1, 1, 0, -1, 9, -1, 7};
  for (int i = 0; i < 10; i++) EXPECT_EQ(p[i], expected[i]) << i;
}

TEST(Parentheses, StackPushPop) {
  stack_ds st;
  init(&st);
  push(&st, 4);
  push(&st, 9);
  // top is the number of values held, 2 after two pushes and 0 once both are popped.
  EXPECT_EQ(st.top, 2);
  EXPECT_EQ(pop(&st), 9);
  EXPECT_EQ(pop(&st), 4);
  EXPECT_EQ(st.top, 0);
}

// Positions in the messages start at 1 and skip blanks: in "(( ..[]))" the bracket is the sixth
// character but position 5. The string ")(" has equal counts and still fails, because its first
// parenthesis closes nothing.
TEST(ParenthesesDeathTest, UnbalancedAndForeignCharacters) {
  const struct {
    std::string structure;
    std::string message;
  } cases[] = {
      {"((...)",
       "The given structure is not valid: 1 more left parentheses than right parentheses\n"},
      {"(((..)",
       "The given structure is not valid: 2 more left parentheses than right parentheses\n"},
      {"(...))",
       "The given structure is not valid: more right parentheses than left parentheses\n"},
      {")(", "The given structure is not valid: more right parentheses than left parentheses\n"},
      {"((.x))",
       "The given structure is not valid: character 'x' at position 4; only '(', ')', '.' and "
       "blanks are allowed\n"},
      {"(( ..[]))",
       "The given structure is not valid: character '[' at position 5; only '(', ')', '.' and "
       "blanks are allowed\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EXIT(
        {
          std::vector<char> s(c.structure.begin(), c.structure.end());
          s.push_back('\0');
          std::vector<int> p(s.size());
          detect_original_pairs(s.data(), p.data());
        },
        ExitedWithCode(1), Exactly(c.message))
        << c.structure;
  }
}

// Popping an empty stack gives the parser's message, since it means a right parenthesis without a
// partner.
TEST(ParenthesesDeathTest, EmptyStackPop) {
  stack_ds st;
  init(&st);
  EXPECT_EXIT(pop(&st), ExitedWithCode(1),
              Exactly("The given structure is not valid: more right parentheses than left "
                      "parentheses\n"));
}

TEST(ParenthesesDeathTest, FullStackPush) {
  // The loop pushes MAXSLEN + 1 values; the first MAXSLEN fit and the last one exits.
  EXPECT_EXIT(
      {
        stack_ds st;
        init(&st);
        for (int i = 0; i <= MAXSLEN; i++) push(&st, i);
      },
      ExitedWithCode(1),
      Exactly("The given structure is too long: more than 3000 open positions\n"));
}

TEST(StructureLimits, LongestStructureIsParsed) {
  // MAXSLEN positions, blanks not counted: one long helix.
  const std::string structure = std::string(MAXSLEN / 2, '(') + " " + std::string(MAXSLEN / 2, ')');
  const auto f = features_of(structure);
  // The outermost pair joins the first and last of the 3000 positions, 0 and 2999.
  EXPECT_EQ(f[0].pair, MAXSLEN - 1);
  EXPECT_EQ(f[0].type, 'S');
  // The innermost pair, 1499 and 1500, has nothing between its bases and counts as a hairpin.
  EXPECT_EQ(f[MAXSLEN / 2 - 1].pair, MAXSLEN / 2);
  EXPECT_EQ(f[MAXSLEN / 2 - 1].type, 'H');
}

TEST(StructureLimitsDeathTest, TooLongStructure) {
  // With dots alone, neither balance nor stack depth can fail, so the length is what gets refused.
  EXPECT_EXIT(
      {
        std::string s = std::string(MAXSLEN + 1, '.');
        std::vector<int> p(s.size());
        detect_original_pairs(&s[0], p.data());
      },
      ExitedWithCode(1),
      Exactly("The given structure is too long: 3001 positions; maximum allowed: 3000\n"));
}

// One outer pair around n hairpins of one base: n = 2 gives "((.)(.))".
std::string loop_with_branches(int n) {
  std::string s = "(";
  for (int i = 0; i < n; i++) s += "(.)";
  return s + ")";
}

TEST(StructureLimits, FiftyBranchesInOneLoop) {
  const auto f = features_of(loop_with_branches(MAX_BRANCHES));
  EXPECT_EQ(f[0].type, 'M');
  EXPECT_EQ(f[0].num_branches, MAX_BRANCHES);
  EXPECT_EQ(f[0].bri[0], 1);
  // Branch k opens at 1 + 3k, as each "(.)" takes three positions; the fiftieth, k = 49, opens at
  // 148.
  EXPECT_EQ(f[0].bri[MAX_BRANCHES - 1], 1 + 3 * (MAX_BRANCHES - 1));
}

// The outer pair opens at index 0, which the message calls position 1.
TEST(StructureLimitsDeathTest, FiftyOneBranchesInOneLoop) {
  EXPECT_EXIT(features_of(loop_with_branches(MAX_BRANCHES + 1)), ExitedWithCode(1),
              Exactly("The given structure is not valid: the loop closed by position 1 has more "
                      "than 50 branches\n"));
}

// The cores of the checks report the problem that their wrappers print, on the wrapper's
// stream, and the process goes on.
TEST(Cores, ReportTheProblemWithoutExiting) {
  const status sequence = try_check_sequence("ACXGZ");
  EXPECT_FALSE(sequence.ok());
  EXPECT_EQ(sequence.message(), "Sequence not valid: X found\nOnly acgtuACGTU are allowed\n");
  // Sequence problems belong to standard output, while the structure and system ones below belong
  // to standard error.
  EXPECT_EQ(sequence.stream(), message_stream::standard_output);
  EXPECT_EQ(try_check_sequence("").message(), "Empty sequence\n");
  // A status converts to true when there is no problem.
  EXPECT_TRUE(try_check_sequence(std::string(MAXSLEN, 'u').c_str()));

  errno = ENOENT;
  const status open = system_failure("Cannot open file", "params/stack.dat");
  EXPECT_EQ(open.message(), "Cannot open file params/stack.dat: No such file or directory\n");
  EXPECT_EQ(open.stream(), message_stream::standard_error);

  stack_ds st;
  init(&st);
  // A value that no position can have shows whether a failed pop writes to its output.
  int el = -7;
  EXPECT_EQ(try_pop(&st, el).message(),
            "The given structure is not valid: more right parentheses than left parentheses\n");
  EXPECT_EQ(el, -7);

  const struct {
    std::string structure;
    std::string message;
  } cases[] = {
      {"((. .)",
       "The given structure is not valid: 1 more left parentheses than right parentheses\n"},
      {"(.))", "The given structure is not valid: more right parentheses than left parentheses\n"},
      {"(.x)",
       "The given structure is not valid: character 'x' at position 3; only '(', ')', '.' and "
       "blanks are allowed\n"},
      {std::string(MAXSLEN + 1, '.'),
       "The given structure is too long: 3001 positions; maximum allowed: 3000\n"},
      {loop_with_branches(MAX_BRANCHES + 1),
       "The given structure is not valid: the loop closed by position 1 has more than 50 "
       "branches\n"},
  };
  for (const auto& c : cases) {
    std::string s = c.structure;
    // Fresh features for each case, so that nothing written for an earlier structure can be
    // mistaken for a write by this one.
    std::vector<str_features> f(s.size());
    const status parsed = try_detect_structure_features(&s[0], f.data());
    EXPECT_EQ(parsed.message(), c.message) << c.structure.substr(0, 20);
    EXPECT_EQ(parsed.stream(), message_stream::standard_error);
    // A refused structure writes no feature.
    for (const str_features& x : f) EXPECT_EQ(x.type, 'N') << c.structure.substr(0, 20);
  }
  // After all of them, a good structure still parses.
  std::string good = "((.))";
  // The refusals must leave no state behind that would spoil a later parse.
  std::vector<str_features> f(good.size());
  EXPECT_TRUE(try_detect_structure_features(&good[0], f.data()));
  EXPECT_EQ(f[0].type, 'S');
}

// A pair directly around another is S, and the innermost pair is H; both of its positions carry
// the type. A stack reports 0 branches although it encloses a pair.
TEST(StructureFeatures, StacksHairpinsAndUnpaired) {
  const auto f = features_of("((..)).((...))");
  const std::string types = "SHNNHSNSHNNNHS";
  const int pairs[] = {5, 4, -1, -1, 1, 0, -1, 13, 12, -1, -1, -1, 8, 7};
  for (int i = 0; i < 14; i++) {
    EXPECT_EQ(f[i].type, types[i]) << i;
    EXPECT_EQ(f[i].pair, pairs[i]) << i;
    EXPECT_EQ(f[i].num_branches, 0) << i;
  }
}

// Pair 1-10 closes the loop, and its branches are listed by their opening positions, 2 and 6. Only
// the opening side carries the list, so position 10 has 0 branches.
TEST(StructureFeatures, MultiLoop) {
  const auto f = features_of("(((..)(..)))");
  EXPECT_EQ(f[0].type, 'S');
  EXPECT_EQ(f[11].type, 'S');
  EXPECT_EQ(f[1].type, 'M');
  EXPECT_EQ(f[10].type, 'M');
  EXPECT_EQ(f[1].num_branches, 2);
  EXPECT_EQ(f[1].bri[0], 2);
  EXPECT_EQ(f[1].bri[1], 6);
  EXPECT_EQ(f[10].num_branches, 0);
  for (int i : {2, 5, 6, 9}) EXPECT_EQ(f[i].type, 'H') << i;
}

TEST(StructureFeatures, InternalLoopBulgeAndEmptyHairpin) {
  // An internal loop (1-8 around 3-6), a bulge (11-16 around 13-15) and a pair with nothing
  // inside.
  const auto f = features_of("((.(..).))((.(.)))()");
  // Both sides of the pair are typed I, and the one inner pair is recorded as a branch.
  EXPECT_EQ(f[1].type, 'I');
  EXPECT_EQ(f[8].type, 'I');
  EXPECT_EQ(f[1].num_branches, 1);
  EXPECT_EQ(f[1].bri[0], 3);
  // A bulge has no type of its own: it is I, like an internal loop with unpaired bases on both
  // sides.
  EXPECT_EQ(f[11].type, 'I');
  EXPECT_EQ(f[11].bri[0], 13);
  EXPECT_EQ(f[10].type, 'S');
  EXPECT_EQ(f[9].type, 'S');
  // The parser accepts a hairpin of no bases; it sets no smallest size.
  EXPECT_EQ(f[18].type, 'H');
  EXPECT_EQ(f[19].type, 'H');
  EXPECT_EQ(f[18].pair, 19);
}

}  // namespace
