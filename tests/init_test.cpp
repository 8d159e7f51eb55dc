// The parameter set: number conversion, configuration file, parameter file readers,
// loop-size penalty, temperature scaling and init_data.
#include "init.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>

#include "common.h"
#include "globals.h"
#include "param_tables.h"

namespace {

// The trailing slash matters: tests append a program name or a relative path directly, and the
// expected configuration path is this string followed by kConfigName.
const std::string kInitSet = std::string(HELIXKIT_FIXTURES) + "/initset/";
// Relative to the directory of the invoked program. init_data writes the full path back into the
// buffer it is given, so tests copy this constant into a writable array before a call instead of
// passing it.
const char kConfigName[] = "Helixkit/params/helixkit.conf";

// A death-test pattern that matches text literally.
std::string literal(const std::string& text) {
  // Expected messages hold file names, parentheses and dots, which a regular expression would
  // interpret. Each such character gets a backslash, so "a.dg" becomes "a\.dg" and cannot match
  // "axdg".
  std::string pattern;
  for (char c : text) {
    if (std::strchr(".^$|()[]{}*+?\\", c) != nullptr) pattern += '\\';
    pattern += c;
  }
  return pattern;
}

// n copies of value, separated by blanks, and the same as a data line.
std::string values_of(int n, const std::string& value) {
  // No blank follows the last value, so callers that continue the line supply their own.
  // values_of(3, "0") is "0 0 0", and n = 0 gives an empty text.
  std::string text;
  for (int k = 0; k < n; k++) text += (k ? " " : "") + value;
  return text;
}
std::string line_of(int n, const std::string& value) { return values_of(n, value) + "\n"; }

// n data lines of n_values zeros.
std::string zero_lines(int n, int n_values) {
  // Serves as correctly shaped filler: a test puts one line of interest between two blocks of
  // zeros, and the block sizes fix the data line number of that line.
  std::string text;
  for (int k = 0; k < n; k++) text += line_of(n_values, "0");
  return text;
}

// The parameter tables are globals shared by the whole process, so each test here starts from
// reset tables. Tests outside this fixture that depend on the tables' state have to call
// reset_parameter_tables themselves.
class InitTest : public testing::Test {
 protected:
  void SetUp() override { reset_parameter_tables(); }

  // init_data as a program in the fixture directory would call it.
  void load(int what, double temperature) {
    // No program of this name has to exist: the argument supplies the directory against which the
    // configuration name is resolved. It is a std::string because init_data takes a writable char
    // pointer, which data() provides.
    std::string arg = kInitSet + "anyprogram";
    // 200 characters is the buffer size init_data counts on, since it replaces the short name here
    // with the full path. A smaller array could be overrun.
    char config[200];
    std::strcpy(config, kConfigName);
    init_data(arg.data(), config, what, temperature);
  }
};

// Energies are held as whole hundredths of a kcal/mol. "0.29" guards against cutting off the
// product, because 0.29 * 100 is slightly below 29 in binary. "1e9" would be 1e11 hundredths and
// is held at INF. "abc" gives 0 here, whereas the file readers check their tokens and refuse such
// a text.
TEST(NumberConversion, AsciiToInt) {
  const struct {
    const char* token;
    int expected;
  } cases[] = {{".", INF},    {"1.2", 120},   {"-3.3", -330},  {"0", 0},   {"0.29", 29},
               {"-0.5", -50}, {"2.345", 234}, {"-2.40", -240}, {"abc", 0}, {"1e9", INF}};
  for (const auto& c : cases) EXPECT_EQ(ascii_to_int(c.token), c.expected) << c.token;
  // The double conversion does not multiply by 100: "107.856" comes back as it is, and "." gives
  // the impossible value as a double.
  EXPECT_EQ(ascii_to_double("."), 1600000.0);
  EXPECT_DOUBLE_EQ(ascii_to_double("107.856"), 107.856);
}

// Halves go away from zero on both sides, so -2.5 becomes -3 and -374.5 becomes -375. Plain
// truncation or adding 0.5 before a cast would fail on the negative cases.
TEST(Scaling, RoundDoubleAndFormula) {
  EXPECT_EQ(round_double(2.5), 3);
  EXPECT_EQ(round_double(-2.5), -3);
  EXPECT_EQ(round_double(2.49), 2);
  EXPECT_EQ(round_double(-374.5), -375);
  EXPECT_EQ(round_double(374.5), 375);
  EXPECT_EQ(round_double(-0.4), 0);

  // The expected values follow g(T) = h - (h - g37) * (T + 273.15) / 310.15. At 25 degrees, h -
  // g37 is -1490 + 330 = -1160, times 298.15 / 310.15 is about -1115.1, and -1490 + 1115.1 is
  // -374.9, rounded to -375. At 37 the factor is 1 and -330 stays.
  const struct {
    double temperature;
    int expected;
  } cases[] = {{25, -375}, {0, -468}, {100, -94}, {37, -330}};
  for (const auto& c : cases) {
    int g = -330;
    formula(c.temperature, g, -1490);
    EXPECT_EQ(g, c.expected) << c.temperature;
  }
  for (double t : {0.0, 25.0, 100.0}) {
    // Two entries that no temperature may move. With energy equal to enthalpy the
    // temperature-dependent term is zero, and INF marks an impossible loop, not an energy, so
    // scaling it would turn it into an ordinary number.
    int same = -250, inf = INF;
    formula(t, same, -250);
    formula(t, inf, -1000);
    EXPECT_EQ(same, -250);
    EXPECT_EQ(inf, INF);
  }
}

TEST_F(InitTest, ConfigurationFile) {
  // Each line probes one rule: keys are case-sensitive, so the lower-case one sets nothing; blanks
  // before a key are allowed; section headers, empty lines and unknown keys are passed over; and a
  // key given twice keeps the later value.
  const std::string path =
      write_temp_file("config.conf",
                      "# comment\n[section]\n\nRNA_STACK_ENERGY37_V31 = first.dg\n"
                      "rna_loop_energy37_v31 = lower.dg\n"
                      "  RNA_LOOP_ENTHALPY = indented.dh\n"
                      "UNKNOWN_KEY = x\n"
                      "RNA_STACK_ENERGY37_V31 = second.dg\n"
                      "DNA_DANGLE_ENTHALPY = last.dh");  // no final newline: still read
  read_configuration_file(path.c_str());
  EXPECT_STREQ(par_value[1], "second.dg");
  EXPECT_STREQ(rna_stack_energy37_v31_par, "second.dg");
  EXPECT_STREQ(rna_loop_energy37_v31_par, "");
  EXPECT_STREQ(rna_loop_enthalpy_par, "indented.dh");
  EXPECT_STREQ(dna_dangle_enthalpy_par, "last.dh");
  // One slot for STD_DIR, then eleven table kinds with three RNA keys each in slots 1 to 33, then
  // the same kinds with two DNA keys each in slots 34 to 55: 1 + 33 + 22 = 56.
  EXPECT_EQ(nb_params, 56);
  EXPECT_STREQ(par_name[0], "STD_DIR");
  EXPECT_STREQ(par_name[33], "RNA_DANGLE_ENTHALPY");
  EXPECT_STREQ(par_name[34], "DNA_STACK_ENERGY37");
  // This compares addresses, not text: the named variable and the numbered slot must be the same
  // storage, so that a value stored through the slot is seen by code that uses the name.
  EXPECT_EQ(dna_dangle_enthalpy_par, par_value[55]);
}

TEST_F(InitTest, StackFile) {
  // Data line r, token c: [r/4][c/4][r%4][c%4]; comments and empty lines do not count.
  const std::string text = "# header\n\n. 1.5 " + line_of(14, "0") + "# comment\n" +
                           zero_lines(5, 16) + "0 0 0 0 0 0 0 0 0 -2.40 " + line_of(6, "0") +
                           zero_lines(8, 16) + "0 " + line_of(15, "+.5e1");
  // The text holds sixteen data lines, 1 + 5 + 1 + 8 + 1, so the line with -2.40 is number 6
  // counted from 0. Its token 9 lands at [6/4][9/4][6%4][9%4] = [1][2][2][1]. The last token,
  // "+.5e1", shows that a sign, a missing leading digit and an exponent are accepted: 5 kcal/mol
  // is stored as 500.
  read_stack_file(write_temp_file("stack.dg", text).c_str(), stack);
  EXPECT_EQ(stack[0][0][0][0], INF);
  EXPECT_EQ(stack[0][0][0][1], 150);
  EXPECT_EQ(stack[1][2][2][1], -240);  // line 6, token 9
  EXPECT_EQ(stack[3][3][3][3], 500);   // line 15, token 15
}

TEST_F(InitTest, LoopFile) {
  // The sizes run downwards, so a reader that used the line number as index instead of the first
  // column would fail. Size 13 carries 1.3 in the internal column and must end up at index 13 as
  // 130. There is no record for size 0, whose entries must read 0 afterwards.
  std::string text = "# size internal bulge hairpin\n";
  for (int size = 30; size >= 1; size--)
    text += std::to_string(size) + " 1." + std::to_string(size % 10) + " 2.00 .\n";
  read_loop_file(write_temp_file("loop.dg", text).c_str(), internal_penalty_by_size,
                 bulge_penalty_by_size, hairpin_penalty_by_size);
  EXPECT_EQ(internal_penalty_by_size[0], 0);
  EXPECT_EQ(bulge_penalty_by_size[0], 0);
  EXPECT_EQ(hairpin_penalty_by_size[0], 0);
  EXPECT_EQ(internal_penalty_by_size[13], 130);
  EXPECT_EQ(bulge_penalty_by_size[30], 200);
  EXPECT_EQ(hairpin_penalty_by_size[1], INF);
}

TEST_F(InitTest, TloopFile) {
  const std::string path =
      write_temp_file("tloop.dg", "# loops\nGGGGAC -3.00\n\nCUUCGG -2.50\nGAAA .\n");
  // The count comes back through nb_tloops and covers records only, not the comment or the empty
  // line. Records keep their file order, and a text shorter than six characters is accepted.
  read_tloop_file(path.c_str(), tloop, nb_tloops);
  ASSERT_EQ(nb_tloops, 3);
  EXPECT_STREQ(tloop[0].seq, "GGGGAC");
  EXPECT_EQ(tloop[0].energy, -300);
  EXPECT_STREQ(tloop[1].seq, "CUUCGG");
  EXPECT_EQ(tloop[1].energy, -250);
  EXPECT_STREQ(tloop[2].seq, "GAAA");
  EXPECT_EQ(tloop[2].energy, INF);
}

TEST_F(InitTest, DangleFile) {
  // Lines 0-3: dangle_top[r][c/4][c%4]; lines 4-7: dangle_bot; a ninth line is ignored.
  std::string text = zero_lines(2, 16) + "0 0 0 0 0 0 0 0 0 0 0 -0.70 " + line_of(4, "0") +
                     zero_lines(3, 16) + "0 -0.20 " + line_of(14, "0") + zero_lines(2, 16) +
                     "this line is ignored\n";
  read_dangle_file(write_temp_file("dangle.dg", text).c_str(), dangle_top, dangle_bot);
  EXPECT_EQ(dangle_top[2][2][3], -70);
  EXPECT_EQ(dangle_bot[2][0][1], -20);
  EXPECT_EQ(dangle_bot[3][3][3], 0);
}

TEST_F(InitTest, Int11FileIndexExample) {
  // Data line 5, token 9 goes to int11[1][2][1][1][2][1]; everything else stays INF.
  std::string text = zero_lines(5, 24) + "# a comment line\n";
  text += values_of(9, "0") + " 1.10 " + line_of(14, "0") + zero_lines(18, 24);
  // Changed from its reset value on purpose: finding INF here after the read proves that the
  // reader itself presets the table, and not just that the entry was left alone.
  int11[0][0][0][0][0][0] = 0;
  read_int11_file(write_temp_file("int11.dg", text).c_str(), int11);
  EXPECT_EQ(int11[1][2][1][1][2][1], 110);
  EXPECT_EQ(int11[0][3][0][0][0][3], 0);    // line 0, token 0: AU / AU
  EXPECT_EQ(int11[0][0][0][0][0][0], INF);  // not a pair of the list: preset
  EXPECT_EQ(int11[3][2][3][3][3][2], 0);    // UG / UG, line 23, token 23
}

TEST_F(InitTest, Int21FileIndexExample) {
  // Data line 17: outer CG (17 / 16 = 1), z = 0, x = 1; token 5: inner CG, y = 1.
  std::string text =
      zero_lines(17, 24) + values_of(5, "0") + " 2.20 " + line_of(18, ".") + zero_lines(78, 24);
  // Sixteen lines belong to an outer pair, and 17%16 = 1 splits into z = 1/4 = 0 and x = 1%4 = 1.
  // In the table z is the last index, after the inner pair. The file has 17 + 1 + 78 = 96 lines,
  // six outer pairs of sixteen.
  read_int21_file(write_temp_file("int21.dg", text).c_str(), int21);
  EXPECT_EQ(int21[1][2][1][1][1][2][0], 220);
  EXPECT_EQ(int21[0][3][0][0][0][3][0], 0);
  // Token 6 has the same inner pair as token 5, since 6/4 = 1, but y = 6%4 = 2.
  EXPECT_EQ(int21[1][2][1][2][1][2][0], INF);  // token 6, "."
  EXPECT_EQ(int21[0][0][0][0][0][0][0], INF);  // not a pair of the list: preset
}

TEST_F(InitTest, Int22FileIndexExample) {
  // Data line 100: outer CG, inner AU, x = 1, y = 0; token 6: u = 1, v = 2.
  std::string text =
      zero_lines(100, 16) + "0 0 0 0 0 0 -0.50 " + line_of(9, "0") + zero_lines(475, 16);
  read_int22_file(write_temp_file("int22.dg", text).c_str(), int22);
  EXPECT_EQ(int22[1][2][1][0][0][3][1][2], -50);
  EXPECT_EQ(int22[0][3][0][0][0][3][0][0], 0);
  EXPECT_EQ(int22[0][0][0][0][0][0][0][0], INF);
}

TEST_F(InitTest, MiscloopFileLastLineWithoutNewline) {
  // The position of a data line decides its meaning; comments do not count. The fourth line has a
  // surplus word that is ignored, the fifth (9 9 9) is read but stored in no field checked here,
  // and the twelfth ends without a newline and must still count.
  const std::string text =
      "# extrapolation\n.\n3.00\n# asymmetry\n0.1 0.2 0.3 0.4\n3.4 0.1 0.4 extra\n"
      "9 9 9\n0.5\n-2.2\n0.3\n1.6\n1.4\n4.1\n1";
  read_miscloop_file(write_temp_file("misc.dg", text).c_str(), misc);
  // Kept as an unscaled double, unlike the energies below, which are whole hundredths.
  EXPECT_EQ(misc.param_greater30, 1600000.0);
  EXPECT_EQ(misc.asymmetry_penalty_max_correction, 300);
  EXPECT_EQ(misc.asymmetry_penalty_array[3], 40);
  EXPECT_EQ(misc.multi_offset, 340);
  EXPECT_EQ(misc.multi_free_base_penalty, 10);
  EXPECT_EQ(misc.multi_helix_penalty, 40);
  EXPECT_EQ(misc.terminal_AU_penalty, 50);
  EXPECT_EQ(misc.hairpin_GGG, -220);
  EXPECT_EQ(misc.hairpin_c1, 30);
  EXPECT_EQ(misc.hairpin_c2, 160);
  EXPECT_EQ(misc.hairpin_c3, 140);
  EXPECT_EQ(misc.intermolecular_initiation, 410);
  // A switch, not an energy: the 1 in the file stays 1 and does not become 100.
  EXPECT_EQ(misc.gail_rule, 1);
}

TEST_F(InitTest, SequenceFileJoinsLines) {
  // The old content shows that the result replaces the buffer instead of being appended to it. The
  // extra element is for the terminating NUL of a sequence of MAXSLEN letters.
  char sequence[MAXSLEN + 1] = "previous";
  read_sequence_file(write_temp_file("seq.txt", "# name\nACGT\n\nUUGG\nCC").c_str(), sequence);
  EXPECT_STREQ(sequence, "ACGTUUGGCC");
}

TEST_F(InitTest, PenaltyBySize) {
  // The entries for size 30 are the base of the extrapolation to larger loops, so they and the
  // factor are set before the first call. Results are also cached by size, which is another reason
  // not to change these inputs between calls.
  hairpin_penalty_by_size[30] = 769;
  internal_penalty_by_size[30] = 369;
  bulge_penalty_by_size[30] = 609;
  misc.param_greater30 = 107.856;
  enthalpy_hairpin_penalty_by_size[30] = -1410;
  enthalpy_misc.param_greater30 = 50.0;
  EXPECT_EQ(penalty_by_size(30, 'H'), 769);
  // Above 30 the penalty is the size-30 entry plus param_greater30 * ln(size / 30), cut to a whole
  // number. For 31 this is 769 + 107.856 * 0.0328 = 772.54, giving 772; rounding would give 773.
  EXPECT_EQ(penalty_by_size(31, 'H'), static_cast<int>(769 + 107.856 * std::log(31 / 30.0)));
  EXPECT_EQ(penalty_by_size(31, 'H'), 772);
  EXPECT_EQ(penalty_by_size(31, 'H'), 772);  // from the cache
  EXPECT_EQ(penalty_by_size(60, 'I'), static_cast<int>(369 + 107.856 * std::log(2.0)));
  EXPECT_EQ(penalty_by_size(60, 'B'), static_cast<int>(609 + 107.856 * std::log(2.0)));
  // A size far beyond the usual range must still be computed by the formula, whatever sizes the
  // cache holds.
  EXPECT_EQ(penalty_by_size(2000000, 'B'),
            static_cast<int>(609 + 107.856 * std::log(2000000 / 30.0)));
  // The enthalpy variant uses its own tables and its own factor. The cut goes towards zero, so
  // -1410 + 34.66 = -1375.34 gives -1375 and not -1376.
  EXPECT_EQ(penalty_by_size_enthalpy(60, 'H'), static_cast<int>(-1410 + 50.0 * std::log(2.0)));
  EXPECT_EQ(penalty_by_size_enthalpy(30, 'H'), -1410);
}

TEST_F(InitTest, RnaAt37ReadsV31AndScalesNothing) {
  // At exactly 37 degrees the V31 energies are used as read. The -200 identifies that file, since
  // the V23 file holds -330 in the same place.
  load(0, 37.0);
  EXPECT_EQ(stack[0][0][0][0], -200);
  EXPECT_EQ(enthalpy_stack[0][0][0][0], -1490);
  EXPECT_EQ(hairpin_penalty_by_size[30], 300);
  EXPECT_EQ(nb_tloops, 1);
  EXPECT_EQ(tloop[0].energy, -300);
  EXPECT_EQ(int22[0][3][0][0][0][3][0][0], INF);
  EXPECT_EQ(misc.intermolecular_initiation, 410);
}

TEST_F(InitTest, RnaAwayFrom37ReadsV23AndScales) {
  // The 37.5 case shows that a small distance from 37 already selects the V23 file and the
  // scaling: -330 becomes -328, whereas -200 from V31 would give -198. Enthalpies are the input of
  // the scaling and stay at -1490.
  const struct {
    double temperature;
    int expected;
  } cases[] = {{37.5, -328}, {25, -375}, {0, -468}, {100, -94}};
  for (const auto& c : cases) {
    // The previous load left energies scaled to another temperature in the global tables. The
    // reset ensures that each expected value can come only from the load that follows.
    reset_parameter_tables();
    load(0, c.temperature);
    EXPECT_EQ(stack[0][0][0][0], c.expected) << c.temperature;
    EXPECT_EQ(enthalpy_stack[0][0][0][0], -1490);
  }
}

// Every key names a file of its own whose entry holds the key's slot number: each set
// reads its eleven free-energy keys and its eleven enthalpy keys, each into its table.
TEST_F(InitTest, EachSetReadsItsOwnKeysIntoTheirTables) {
  // The order is part of the test: these numbers are used to calculate slot numbers, so they have
  // to follow the order of the table kinds in par_name.
  enum { STACK, LOOP, TRILOOP, TLOOP, TSTACKH, TSTACKI, INT11, INT21, INT22, MISCLOOP, DANGLE };
  auto content = [](int kind, int slot) {
    // Hundredths turn the text back into the slot number: slot 12 writes "12e-2", which is 0.12
    // kcal/mol and is stored as 12. A value found in a table therefore names the key it was read
    // from.
    const std::string v = std::to_string(slot) + "e-2";  // slot / 100 kcal/mol
    switch (kind) {
      case LOOP:
        return "0 " + v + " " + v + " " + v + "\n";
      case TRILOOP:
        return "AAAAA " + v + "\n";
      case TLOOP:
        return "AAAAAA " + v + "\n";
      case INT11:
        return v + " " + line_of(23, "0") + zero_lines(23, 24);
      case INT21:
        return v + " " + line_of(23, "0") + zero_lines(95, 24);
      case INT22:
        return v + " " + line_of(15, "0") + zero_lines(575, 16);
      case MISCLOOP:
        // Ten filler lines, then the slot value on the eleventh, which is
        // intermolecular_initiation, and the Gail rule switch on the twelfth. The number of values
        // per line must fit the layout or the reader refuses the file.
        return "0\n0\n0 0 0 0\n0 0 0\n0 0 0\n0\n0\n0\n0\n0\n" + v + "\n1\n";
      case DANGLE:
        return v + " " + line_of(15, "0") + zero_lines(7, 16);
      default:
        return v + " " + line_of(15, "0") + zero_lines(15, 16);  // stack-shaped
    }
  };
  std::string conf;
  // Starts at 1 because slot 0 is STD_DIR, which init_data sets from the configuration file's
  // directory and which names no table.
  for (int k = 1; k < NB_PARAMS; k++) {
    // RNA slots come in threes per kind (V31 energy, V23 energy, enthalpy) and DNA slots in twos
    // (energy, enthalpy). Slot 5 gives (5-1)/3 = 1, LOOP; slot 55 gives (55-34)/2 = 10, DANGLE.
    const int kind = k <= 33 ? (k - 1) / 3 : (k - 34) / 2;
    const std::string path = write_temp_file("slot" + std::to_string(k), content(kind, k));
    // Only the file name goes into the configuration: init_data puts the configuration's directory
    // in front, and a value may have at most 49 characters. This relies on write_temp_file placing
    // the files in one directory.
    conf += std::string(par_name[k]) + " = " + path.substr(path.find_last_of('/') + 1) + "\n";
  }
  const std::string conf_path = write_temp_file("slots.conf", conf);
  const std::string dir = conf_path.substr(0, conf_path.find_last_of('/') + 1);

  // Reads the one cell that the first value written by content ends up in, so both switches must
  // be changed together. For the internal-loop tables that is [0][3] for both pairs, because the
  // first pair of their list is AU.
  auto entry = [](int kind, bool enthalpy) {
    switch (kind) {
      case STACK:
        return (enthalpy ? enthalpy_stack : stack)[0][0][0][0];
      case LOOP:
        return (enthalpy ? enthalpy_internal_penalty_by_size : internal_penalty_by_size)[0];
      case TRILOOP:
        return (enthalpy ? enthalpy_triloop : triloop)[0].energy;
      case TLOOP:
        return (enthalpy ? enthalpy_tloop : tloop)[0].energy;
      case TSTACKH:
        return (enthalpy ? enthalpy_tstackh : tstackh)[0][0][0][0];
      case TSTACKI:
        return (enthalpy ? enthalpy_tstacki : tstacki)[0][0][0][0];
      case INT11:
        return (enthalpy ? enthalpy_int11 : int11)[0][3][0][0][0][3];
      case INT21:
        return (enthalpy ? enthalpy_int21 : int21)[0][3][0][0][0][3][0];
      case INT22:
        return (enthalpy ? enthalpy_int22 : int22)[0][3][0][0][0][3][0][0];
      case MISCLOOP:
        return (enthalpy ? enthalpy_misc : misc).intermolecular_initiation;
      default:
        return (enthalpy ? enthalpy_dangle_top : dangle_top)[0][0][0];
    }
  };
  const struct {
    int what;
    double temperature;
    // The slot for kind 0 and the distance to the next kind. RNA starts its energies at slot 1 for
    // 37 degrees and at slot 2 for other temperatures, with enthalpies from 3 in both cases; DNA
    // has one energy set, used at 37 and at 60.
    int first_energy_slot, first_enthalpy_slot, step;
  } sets[] = {{0, 37.0, 1, 3, 3}, {0, 25.0, 2, 3, 3}, {1, 37.0, 34, 35, 2}, {1, 60.0, 34, 35, 2}};
  for (const auto& set : sets) {
    reset_parameter_tables();
    std::string arg = dir + "prog";
    char config[200];
    std::strcpy(config, conf_path.c_str() + dir.size());
    init_data(arg.data(), config, set.what, set.temperature);
    for (int kind = STACK; kind <= DANGLE; kind++) {
      // For DANGLE, kind 10, the DNA set expects enthalpy slot 35 + 2 * 10 = 55 and energy slot 34
      // + 2 * 10 = 54, the last two keys.
      const int h = set.first_enthalpy_slot + set.step * kind;
      int g = set.first_energy_slot + set.step * kind;
      // Away from 37 the energy tables hold scaled values, so the expected slot number goes
      // through the same formula, together with the enthalpy slot of its kind.
      if (set.temperature != 37.0) formula(set.temperature, g, h);
      EXPECT_EQ(entry(kind, false), g) << set.what << " " << set.temperature << " kind " << kind;
      EXPECT_EQ(entry(kind, true), h) << set.what << " " << set.temperature << " kind " << kind;
    }
  }
}

TEST_F(InitTest, DnaReadsTheDnaKeys) {
  load(1, 37.0);
  EXPECT_EQ(stack[0][0][0][0], -200);
  EXPECT_EQ(enthalpy_stack[0][0][0][0], -1490);
}

TEST_F(InitTest, PathFromInvocationWithDirectory) {
  std::string arg = kInitSet + "wordenergy";
  char config[200];
  std::strcpy(config, kConfigName);
  init_data(arg.data(), config, 0, 37.0);
  // The caller's buffer is changed in place to the full path. The directory part, with its final
  // slash, goes into the STD_DIR slot, so that parameter file names can be appended to it.
  EXPECT_EQ(std::string(config), kInitSet + kConfigName);
  EXPECT_EQ(std::string(std_dir_par), kInitSet + "Helixkit/params/");
}

// The change of working directory happens in the child process that EXPECT_EXIT starts, so other
// tests keep theirs. The exit codes tell the outcomes apart: 3 if the directory cannot be entered,
// 2 if a path or the table is wrong, 0 if everything fits.
TEST(InitDeathTest, PathFromInvocationWithoutDirectory) {
  // Invoked as a bare name: both paths are relative to the working directory.
  EXPECT_EXIT(
      {
        reset_parameter_tables();
        if (chdir(kInitSet.c_str()) != 0) std::exit(3);
        char arg[] = "wordenergy";
        char config[200];
        std::strcpy(config, kConfigName);
        init_data(arg, config, 0, 37.0);
        const bool ok = std::strcmp(config, kConfigName) == 0 &&
                        std::strcmp(std_dir_par, "Helixkit/params/") == 0 &&
                        stack[0][0][0][0] == -200;
        std::exit(ok ? 0 : 2);
      },
      testing::ExitedWithCode(0), "");
}

TEST(InitDeathTest, TypeAndTemperatureChecks) {
  char config[200];
  // The exit with 0 marks a normal return from init_data, so an accepted input is distinguishable
  // from a refusal, which exits with 1.
  auto run = [&](int what, double temperature) {
    std::string arg = kInitSet + "anyprogram";
    std::strcpy(config, kConfigName);
    init_data(arg.data(), config, what, temperature);
    std::exit(0);
  };
  const char* kType = "Please specify what to fold: RNA or DNA\n";
  const char* kTemperature = "Temperature must be between 0 and 100 degrees Celsius\n";
  // The type is checked before the temperature: {2, 150} is wrong in both and must report the
  // type. NAN compares false with both limits, so a test written as t < 0 || t > 100 would let it
  // pass.
  const struct {
    int what;
    double temperature;
    const char* message;
  } cases[] = {{2, 37, kType},          {2, 150, kType},          {-1, 37, kType},
               {0, -0.1, kTemperature}, {1, 100.1, kTemperature}, {0, NAN, kTemperature}};
  // The messages themselves, on standard output.
  for (const auto& c : cases) {
    EXPECT_EXIT(
        {
          dup2(2, 1);  // the messages go to standard output; let the death test see them
          run(c.what, c.temperature);
        },
        testing::ExitedWithCode(1), literal(c.message))
        << c.what << " " << c.temperature;
  }
  // Both ends of the range are accepted: 0 here with RNA and 100 below with DNA. The reset is
  // needed in the child because this test does not use the fixture.
  EXPECT_EXIT(
      {
        reset_parameter_tables();
        run(0, 0.0);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EXIT(
      {
        reset_parameter_tables();
        run(1, 100.0);
      },
      testing::ExitedWithCode(0), "");
}

TEST(InitDeathTest, MissingOrEmptyKeyNamesKeyAndFile) {
  // Every key named except DNA_INT22_ENTHALPY, and RNA_LOOP_ENTHALPY without a value.
  std::string text;
  // The value "file" names nothing that this test creates. Getting the message about the key, and
  // not one about opening a file, shows that the keys of the chosen set are checked before any
  // table is read.
  for (int k = 0; k < NB_PARAMS; k++) {
    const std::string key = par_name[k];
    if (key == "DNA_INT22_ENTHALPY") continue;
    text += key + (key == "RNA_LOOP_ENTHALPY" ? " =\n" : " = file\n");
  }
  const std::string conf = write_temp_file("missing.conf", text);
  const std::string dir = conf.substr(0, conf.find_last_of('/') + 1);
  const std::string name = conf.substr(dir.size());
  auto run = [&](int what) {
    std::string arg = dir + "prog";
    char config[200];
    std::strcpy(config, name.c_str());
    init_data(arg.data(), config, what, 37.0);
  };
  // RNA complains about its own empty key and not about the absent DNA key; DNA does the reverse.
  // A set is thus not refused for a gap in the other one.
  EXPECT_EXIT(run(0), testing::ExitedWithCode(1),
              literal("Configuration file " + conf + " gives no value for RNA_LOOP_ENTHALPY"));
  EXPECT_EXIT(run(1), testing::ExitedWithCode(1),
              literal("Configuration file " + conf + " gives no value for DNA_INT22_ENTHALPY"));
}

TEST(InitDeathTest, UnopenableFilesAndOverlongPath) {
  EXPECT_EXIT(read_stack_file("/nonexistent/stack.dg", stack), testing::ExitedWithCode(1),
              "Cannot open file /nonexistent/stack.dg: No such file or directory");
  EXPECT_EXIT(read_configuration_file("/nonexistent/x.conf"), testing::ExitedWithCode(1),
              "Cannot open file /nonexistent/x.conf");
  // The configuration path must fit the caller's 200-character buffer.
  EXPECT_EXIT(
      {
        std::string arg = "/" + std::string(180, 'd') + "/prog";
        char config[200];
        std::strcpy(config, kConfigName);
        init_data(arg.data(), config, 0, 37.0);
      },
      testing::ExitedWithCode(1), "Configuration path longer than 199 characters");
  // The configuration directory must fit the STD_DIR slot.
  const std::string long_dir = write_temp_file("dir", "") + std::string(100, 'd');
  // The 100 added letters alone push the directory over 99 characters wherever temporary files
  // live. The whole configuration path must still stay below 200, or the check on that path could
  // answer instead. Directory and file really exist, so a failure to open them cannot be the
  // reason for the exit.
  mkdir(long_dir.c_str(), 0700);
  std::ofstream(long_dir + "/helixkit.conf") << "STD_DIR = x\n";
  temp_files::instance().add(long_dir);
  temp_files::instance().add(long_dir + "/helixkit.conf");
  EXPECT_EXIT(
      {
        std::string arg = long_dir + "/prog";
        char config[200] = "helixkit.conf";
        init_data(arg.data(), config, 0, 37.0);
      },
      testing::ExitedWithCode(1), "Parameter directory longer than 99 characters");
}

// The parameter tables as bytes, to show that a refused file changed none of them.
std::string table_bytes() {
  std::string bytes;
  auto add = [&](const void* p, std::size_t size) {
    bytes.append(static_cast<const char*>(p), size);
  };
// Token pasting adds each table together with its enthalpy_ twin, so a table added to
// HELIXKIT_LOOP_TABLES is covered here without further change, provided that the twin exists.
#define HELIXKIT_ADD_TABLE(name) \
  add(&name, sizeof name);       \
  add(&enthalpy_##name, sizeof enthalpy_##name);
  HELIXKIT_LOOP_TABLES(HELIXKIT_ADD_TABLE)
#undef HELIXKIT_ADD_TABLE
  for (const miscinfo* m : {&misc, &enthalpy_misc}) {
    // The members are added one by one instead of the whole struct, because padding between
    // members has no defined value and could make equal tables look different.
    add(&m->param_greater30, sizeof m->param_greater30);
    add(&m->gail_rule, sizeof m->gail_rule);
#define HELIXKIT_ADD_FIELD(field) add(&m->field, sizeof m->field);
    HELIXKIT_MISC_ENERGIES(HELIXKIT_ADD_FIELD)
#undef HELIXKIT_ADD_FIELD
  }
  for (const hairpin_tloop* t : {triloop, tloop, enthalpy_triloop, enthalpy_tloop})
    for (int k = 0; k < MAX_TRILOOPS; k++) {
      add(t[k].seq, sizeof t[k].seq);
      add(&t[k].energy, sizeof t[k].energy);
    }
  for (const int* count : {&nb_triloops, &nb_tloops, &enthalpy_nb_triloops, &enthalpy_nb_tloops})
    add(count, sizeof *count);
  return bytes;
}

// Every table whole, every value a number or ".": the cores report the file, the line and
// what is wrong, leave the tables as they were, and the process goes on.
TEST_F(InitTest, IncompleteTablesAndBadValuesAreRefused) {
  // The try_ readers return a status where the plain readers end the process, so these cases can
  // run one after another in the same process and look at the tables afterwards.
  auto stack_file = [](const char* f) { return try_read_stack_file(f, stack); };
  auto misc_file = [](const char* f) { return try_read_miscloop_file(f, misc); };
  // A miscloop file whose data line k (1-based) is replaced by line.
  auto misc_with = [](int k, const std::string& line) {
    // The smallest valid file: twelve lines, with four values on the third, three on the fourth
    // and fifth, and one on the others. Replacing a single line makes that line the only possible
    // cause of a refusal.
    std::string lines[12] = {"1", "1", "1 1 1 1", "1 1 1", "1 1 1", "1",
                             "1", "1", "1",       "1",     "1",     "1"};
    lines[k - 1] = line;
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    return text;
  };
  // Follows a specially made first line, so that the file has its sixteen lines and only the first
  // one can be at fault.
  const std::string whole_rest = zero_lines(15, 16);
  const struct {
    const char* what;
    // Texts with a NUL byte are built with an explicit length, since a plain literal would end at
    // the NUL. The length must match the literal: "GGGGAC -3\n" and "GG\0GAC -3\n" have 10
    // characters each, hence 20.
    std::string text;
    // A plain function pointer gives readers with different arguments one shape. The lambdas
    // convert to it only as long as they capture nothing, which works because the tables are
    // globals.
    status (*read)(const char*);
    std::string message;
  } cases[] = {
      {"stack cut at a line boundary", "# h\n" + zero_lines(15, 16), stack_file,
       ", line 16: the file ends after 15 data lines, 16 expected (16 lines of 16 values)"},
      {"stack emptied", "", stack_file,
       ": the file is empty; 16 data lines expected (16 lines of 16 values)"},
      {"stack of comments only", "# a\n\n# b\n", stack_file,
       ", line 3: the file ends after 0 data lines, 16 expected (16 lines of 16 values)"},
      {"stack line of 17 values", line_of(17, "0") + whole_rest, stack_file,
       ", line 1: data line has 17 values, 16 expected"},
      {"abc", "0 0 abc " + line_of(13, "0") + whole_rest, stack_file,
       ", line 1: field 3 (\"abc\") is not a number or \".\""},
      {"-1.x0", zero_lines(4, 16) + "-1.x0 " + line_of(15, "0") + zero_lines(11, 16), stack_file,
       ", line 5: field 1 (\"-1.x0\") is not a number or \".\""},
      {"nan", "nan " + line_of(15, "0") + whole_rest, stack_file,
       ", line 1: field 1 (\"nan\") is not a number or \".\""},
      {"inf", "-inf " + line_of(15, "0") + whole_rest, stack_file,
       ", line 1: field 1 (\"-inf\") is not a number or \".\""},
      {"-1e308", "-1e308 " + line_of(15, "0") + whole_rest, stack_file,
       ", line 1: field 1 (\"-1e308\") is out of range: its magnitude must be below 1000 "
       "kcal/mol"},
      {"1000", values_of(15, "0") + " 1000\n" + whole_rest, stack_file,
       ", line 1: field 16 (\"1000\") is out of range: its magnitude must be below 1000 "
       "kcal/mol"},
      {"1e3", "1e3 " + line_of(15, "0") + whole_rest, stack_file,
       ", line 1: field 1 (\"1e3\") is out of range: its magnitude must be below 1000 kcal/mol"},
      // Numbers below the bound that round to it in hundredths.
      {"999.9999", values_of(3, "0") + " -999.9999 " + line_of(12, "0") + whole_rest, stack_file,
       ", line 1: field 4 (\"-999.9999\") is out of range: its magnitude must be below 1000 "
       "kcal/mol"},
      {"int11 of 23 lines", zero_lines(23, 24),
       [](const char* f) { return try_read_int11_file(f, int11); },
       ", line 23: the file ends after 23 data lines, 24 expected (24 lines of 24 values)"},
      {"int21 of 95 lines", zero_lines(95, 24),
       [](const char* f) { return try_read_int21_file(f, int21); },
       ", line 95: the file ends after 95 data lines, 96 expected (96 lines of 24 values)"},
      {"int22 of 575 lines", zero_lines(575, 16),
       [](const char* f) { return try_read_int22_file(f, enthalpy_int22); },
       ", line 575: the file ends after 575 data lines, 576 expected (576 lines of 16 values)"},
      {"dangle of 7 lines", zero_lines(7, 16),
       [](const char* f) { return try_read_dangle_file(f, dangle_top, dangle_bot); },
       ", line 7: the file ends after 7 data lines, 8 expected (8 lines of 16 values)"},
      {"dangle, bad value in the eighth line", zero_lines(7, 16) + "x " + line_of(15, "0"),
       [](const char* f) { return try_read_dangle_file(f, dangle_top, dangle_bot); },
       ", line 8: field 1 (\"x\") is not a number or \".\""},
      {"loop value", "1 1 1 1\n5 1 abc 1\n",
       [](const char* f) {
         return try_read_loop_file(f, internal_penalty_by_size, bulge_penalty_by_size,
                                   hairpin_penalty_by_size);
       },
       ", line 2: field 3 (\"abc\") is not a number or \".\""},
      {"tloop value", "GGGGAC -3\nCUUCGG 1.2.3\n",
       [](const char* f) { return try_read_tloop_file(f, tloop, nb_tloops); },
       ", line 2: field 2 (\"1.2.3\") is not a number or \".\""},
      {"tloop record with more", "GGGGAC -3 -4\n",
       [](const char* f) { return try_read_tloop_file(f, tloop, nb_tloops); },
       ", line 1: data line has 3 values, 2 expected"},
      // Tables and slots keep C strings: a NUL byte would cut a text short unseen.
      {"tloop text with a NUL byte", std::string("GGGGAC -3\nGG\0GAC -3\n", 20),
       [](const char* f) { return try_read_tloop_file(f, tloop, nb_tloops); },
       ", line 2: loop text holds a NUL byte"},
      {"miscloop emptied", "", misc_file, ": the file is empty; 12 data lines expected"},
      {"miscloop energy", misc_with(6, "abc"), misc_file,
       ", line 6: field 1 (\"abc\") is not a number or \".\""},
      {"miscloop unused values", misc_with(5, "1 1 nan"), misc_file,
       ", line 5: field 3 (\"nan\") is not a number or \".\""},
      {"miscloop extrapolation", misc_with(1, "1e4"), misc_file,
       ", line 1: field 1 (\"1e4\") is out of range: its magnitude must be below 1000 kcal/mol"},
      {"Gail rule", misc_with(12, "yes"), misc_file,
       ", line 12: the Gail rule switch (\"yes\") is not a whole number"},
      {"Gail rule is no energy", misc_with(12, "."), misc_file,
       ", line 12: the Gail rule switch (\".\") is not a whole number"},
      {"configuration value", "RNA_STACK_ENTHALPY = " + std::string(50, 'x') + "\n",
       [](const char* f) { return try_read_configuration_file(f); },
       ", line 1: value of RNA_STACK_ENTHALPY longer than 49 characters"},
      {"configuration value with a NUL byte", std::string("RNA_STACK_ENTHALPY = a\0b\n", 25),
       [](const char* f) { return try_read_configuration_file(f); },
       ", line 1: value of RNA_STACK_ENTHALPY holds a NUL byte"},
      {"sequence with a NUL byte", std::string("ACGU\nAC\0GU\n", 11),
       [](const char* f) {
         // The content before the call must survive the refusal, although the first line of the
         // file is valid: the reader may not hand over a partial sequence.
         char sequence[MAXSLEN + 1] = "before";
         const status s = try_read_sequence_file(f, sequence);
         EXPECT_STREQ(sequence, "before");
         return s;
       },
       ", line 2: sequence line holds a NUL byte"},
      {"sequence line that begins with a NUL byte", std::string("ACGU\n\0GU\n", 9),
       [](const char* f) {
         char sequence[MAXSLEN + 1];
         return try_read_sequence_file(f, sequence);
       },
       ", line 2: sequence line holds a NUL byte"},
  };
  // Tables that hold something already.
  std::memset(&stack, 0x11, sizeof stack);
  // Patterns that no case would write make an overwritten or freshly preset table visible. This
  // table is the target of the int22 case, where a preset to INF before the refusal would show up.
  std::memset(&enthalpy_int22, 0x22, sizeof enthalpy_int22);
  misc.gail_rule = 7;
  nb_tloops = 2;
  // Taken once before the loop: every case must leave the same bytes, so a change made by one case
  // cannot become the accepted state for the next.
  const std::string before = table_bytes();
  int k = 0;
  for (const auto& c : cases) {
    const std::string path = write_temp_file("refused" + std::to_string(k++), c.text);
    const status s = c.read(path.c_str());
    EXPECT_FALSE(s.ok()) << c.what;
    // The whole message is compared, including its final newline, unlike the death tests, which
    // look for a matching part.
    EXPECT_EQ(s.message(), path + c.message + "\n") << c.what;
    EXPECT_EQ(s.stream(), message_stream::standard_error) << c.what;
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both byte strings, the size of all
    // tables, on a failure.
    EXPECT_TRUE(table_bytes() == before) << c.what << ": a table changed";
  }
  // A directory opens but cannot be read.
  const std::string dir = testing::TempDir();
  EXPECT_EQ(try_read_stack_file(dir.c_str(), stack).message(),
            "Cannot read file " + dir + ": Is a directory\n");
}

// What the formats allow: special-hairpin and loop files of no records, values just below
// 1000 kcal/mol, and the tokens that the miscloop and dangle formats ignore.
TEST_F(InitTest, WhatTheLayoutsAllowIsRead) {
  // Starts at 3 so that the 0 below shows that a file of no records empties the list. A loop file
  // of no records behaves differently: sizes it does not name keep their entries, as the 560
  // shows.
  nb_tloops = 3;
  ASSERT_TRUE(
      try_read_tloop_file(write_temp_file("none.dg", "# no loops\n").c_str(), tloop, nb_tloops));
  EXPECT_EQ(nb_tloops, 0);
  hairpin_penalty_by_size[4] = 560;
  ASSERT_TRUE(try_read_loop_file(write_temp_file("noloops.dg", "").c_str(),
                                 internal_penalty_by_size, bulge_penalty_by_size,
                                 hairpin_penalty_by_size));
  EXPECT_EQ(hairpin_penalty_by_size[4], 560);
  // The extreme values that pass: 999.99 is 99999 hundredths, one below the bound of 100000, on
  // either side of zero.
  const std::string text = "999.99 -999.99 " + line_of(14, "0") + zero_lines(15, 16);
  ASSERT_TRUE(try_read_stack_file(write_temp_file("edge.dg", text).c_str(), stack));
  EXPECT_EQ(stack[0][0][0][0], 99999);
  EXPECT_EQ(stack[0][0][0][1], -99999);
  // Once the eighth data line is read, what follows is neither counted nor checked, so wrong
  // widths and words that are not numbers do no harm.
  const std::string dangle = zero_lines(8, 16) + "not a data line\n" + line_of(3, "x");
  EXPECT_TRUE(
      try_read_dangle_file(write_temp_file("dangle9.dg", dangle).c_str(), dangle_top, dangle_bot));
}

// "." and the preset of the internal-loop tables take the impossible value passed, numbers
// stay below it, and the scaling leaves the entries at it alone.
TEST_F(InitTest, ImpossibleValueIsASetting) {
  // In hundredths, so the bound on numbers in a file drops from 1000 to 160 kcal/mol. Numbers have
  // to stay below the impossible value, or a real energy could not be told from ".".
  const int kWordInf = 16000;
  const std::string path =
      write_temp_file("inf.dg", ". 159.99 " + line_of(14, "0") + zero_lines(15, 16));
  ASSERT_TRUE(try_read_stack_file(path.c_str(), stack, kWordInf));
  EXPECT_EQ(stack[0][0][0][0], kWordInf);
  EXPECT_EQ(stack[0][0][0][1], 15999);
  // The same file read without the extra argument gives INF for ".", so the setting belongs to the
  // call and does not persist from the one before.
  read_stack_file(path.c_str(), enthalpy_stack);
  EXPECT_EQ(enthalpy_stack[0][0][0][0], INF);

  const std::string high =
      write_temp_file("high.dg", "160 " + line_of(15, "0") + zero_lines(15, 16));
  const status refused = try_read_stack_file(high.c_str(), stack, kWordInf);
  EXPECT_EQ(refused.message(),
            high +
                ", line 1: field 1 (\"160\") is out of range: its magnitude must be below 160 "
                "kcal/mol\n");
  // The file refused above is accepted under the default bound, where 16000 is an ordinary energy.
  EXPECT_TRUE(try_read_stack_file(high.c_str(), stack));
  EXPECT_EQ(stack[0][0][0][0], 16000);
  // Just below the bound, but 160.00 in hundredths: it would read as ".".
  const std::string near =
      write_temp_file("near.dg", "159.9999 " + line_of(15, "0") + zero_lines(15, 16));
  EXPECT_EQ(try_read_stack_file(near.c_str(), stack, kWordInf).message(),
            near +
                ", line 1: field 1 (\"159.9999\") is out of range: its magnitude must be below "
                "160 kcal/mol\n");

  ASSERT_TRUE(try_read_int11_file(write_temp_file("int11.dg", zero_lines(24, 24)).c_str(), int11,
                                  kWordInf));
  EXPECT_EQ(int11[0][0][0][0][0][0], kWordInf);
  EXPECT_EQ(int11[0][3][0][0][0][3], 0);
  EXPECT_EQ(ascii_to_double(".", kWordInf), 16000.0);

  // Both cells get the same enthalpy, so the impossible value is the only reason why the first
  // stays while the second goes from -330 to -375.
  stack[0][0][0][0] = kWordInf;
  stack[0][0][0][1] = -330;
  enthalpy_stack[0][0][0][0] = enthalpy_stack[0][0][0][1] = -1490;
  calculate_energies(25, kWordInf);
  EXPECT_EQ(stack[0][0][0][0], kWordInf);
  EXPECT_EQ(stack[0][0][0][1], -375);
  // One below the impossible value is an ordinary number and must be scaled: -1490 + 17489 *
  // 298.15 / 310.15 gives about 15322. The exemption is an exact comparison, not a range.
  int entry = kWordInf - 1;
  formula(25, entry, -1490, kWordInf);
  EXPECT_NE(entry, kWordInf - 1);
}

// init_data's core: a set refused in its last file leaves every table as the last set
// read, and the process can load a set after the refusal.
TEST_F(InitTest, InitDataCoreReportsWithoutExiting) {
  load(1, 37.0);
  const std::string loaded = table_bytes();
  std::string arg = kInitSet + "anyprogram";
  char config[200] = "Helixkit/params/refused.conf";
  // The faulty int22 file is found only after other tables of the set have been read, and 50
  // degrees would also require scaling. Unchanged bytes mean that neither step has touched the
  // live tables before the whole set was accepted.
  const status refused = try_init_data(arg.data(), config, 1, 50.0);
  EXPECT_EQ(refused.message(),
            kInitSet +
                "Helixkit/params/int22_cut.dg, line 576: the file ends after 575 data "
                "lines, 576 expected (576 lines of 16 values)\n");
  EXPECT_TRUE(table_bytes() == loaded);
  EXPECT_EQ(stack[0][0][0][0], -200);

  // The name is copied in again before each call, because a call may leave the full path in the
  // buffer, and that would then be taken as a name relative to the program's directory.
  std::strcpy(config, kConfigName);
  const status type = try_init_data(arg.data(), config, 2, 37.0);
  EXPECT_EQ(type.message(), "Please specify what to fold: RNA or DNA\n");
  // Refusals of the type go to standard output, while those of the file readers go to standard
  // error, so a caller has to respect the stream stored in the status.
  EXPECT_EQ(type.stream(), message_stream::standard_output);
  EXPECT_EQ(check_type_and_temperature(0, 100.5).message(),
            "Temperature must be between 0 and 100 degrees Celsius\n");
  EXPECT_TRUE(check_type_and_temperature(1, 0.0));

  std::strcpy(config, kConfigName);
  EXPECT_TRUE(try_init_data(arg.data(), config, 0, 37.0));
  EXPECT_EQ(std::string(config), kInitSet + kConfigName);
  EXPECT_EQ(stack[0][0][0][0], -200);
  EXPECT_EQ(nb_tloops, 1);
}

// Files outside their layouts: the run ends with the file and line at fault.
TEST(InitDeathTest, BadParameterFiles) {
  // 250 blanks and sixteen values make more than 255 characters, yet the number of values is
  // right, so only the length can be the reason for the refusal.
  const std::string long_line = std::string(250, ' ') + line_of(16, "0");
  const struct {
    const char* what;
    std::string text;
    void (*read)(const char*);
    std::string message;
  } cases[] = {
      {"stack, too few values", "# h\n" + line_of(15, "0"),
       [](const char* f) { read_stack_file(f, stack); },
       ", line 2: data line has 15 values, 16 expected"},
      {"stack, too many lines", zero_lines(17, 16),
       [](const char* f) { read_stack_file(f, tstackh); }, ", line 17: more than 16 data lines"},
      {"stack, line too long", long_line, [](const char* f) { read_stack_file(f, stack); },
       ", line 1: line longer than 255 characters"},
      {"int11, too many lines", zero_lines(25, 24),
       [](const char* f) { read_int11_file(f, int11); }, ", line 25: more than 24 data lines"},
      {"int21, too few values", zero_lines(3, 24) + line_of(23, "0"),
       [](const char* f) { read_int21_file(f, int21); }, ", line 4: data line has 23 values"},
      {"int22, too many lines", zero_lines(577, 16),
       [](const char* f) { read_int22_file(f, int22); }, ", line 577: more than 576 data lines"},
      {"dangle, too few values", "0 0 0\n",
       [](const char* f) { read_dangle_file(f, dangle_top, dangle_bot); },
       ", line 1: data line has 3 values, 16 expected"},
      {"loop, size 31", "1 1 1 1\n31 1 1 1\n",
       [](const char* f) {
         read_loop_file(f, internal_penalty_by_size, bulge_penalty_by_size,
                        hairpin_penalty_by_size);
       },
       ", line 2: loop size 31 is not a whole number from 0 to 30"},
      {"loop, size -1", "-1 1 1 1\n",
       [](const char* f) {
         read_loop_file(f, internal_penalty_by_size, bulge_penalty_by_size,
                        hairpin_penalty_by_size);
       },
       ", line 1: loop size -1"},
      {"loop, indented comment is data", "  # size internal bulge hairpin\n",
       [](const char* f) {
         read_loop_file(f, internal_penalty_by_size, bulge_penalty_by_size,
                        hairpin_penalty_by_size);
       },
       ", line 1: loop size # is not a whole number"},
      {"loop, too few values", "3 1 1\n",
       [](const char* f) {
         read_loop_file(f, internal_penalty_by_size, bulge_penalty_by_size,
                        hairpin_penalty_by_size);
       },
       ", line 1: data line has 3 values, 4 expected"},
      {"tloop, text too long", "GGGGAAC -3\n",
       [](const char* f) { read_tloop_file(f, tloop, nb_tloops); },
       ", line 1: loop text GGGGAAC longer than 6 characters"},
      {"tloop, no value", "GGGGAC\n", [](const char* f) { read_tloop_file(f, tloop, nb_tloops); },
       ", line 1: data line has 1 values, 2 expected"},
      {"triloop, more than 100", zero_lines(101, 2),
       [](const char* f) { read_tloop_file(f, triloop, nb_triloops); },
       ", line 101: more than 100 special loops"},
      {"tloop, more than 400", zero_lines(401, 2),
       [](const char* f) { read_tloop_file(f, tloop, nb_tloops); },
       ", line 401: more than 400 special loops"},
      {"miscloop, eleven lines", zero_lines(2, 1) + line_of(4, "0") + zero_lines(8, 3),
       [](const char* f) { read_miscloop_file(f, misc); },
       ", line 11: the file ends after 11 data lines, 12 expected"},
      {"miscloop, too few values", "1\n1\n0 0 0\n",
       [](const char* f) { read_miscloop_file(f, misc); },
       ", line 3: data line has 3 values, 4 expected"},
      {"configuration, value too long", "RNA_STACK_ENTHALPY = " + std::string(50, 'x') + "\n",
       [](const char* f) { read_configuration_file(f); },
       ", line 1: value of RNA_STACK_ENTHALPY longer than 49 characters"},
      {"sequence, too long",
       line_of(1, std::string(2000, 'A')) + line_of(1, std::string(1001, 'C')),
       [](const char* f) {
         char sequence[MAXSLEN + 1];
         read_sequence_file(f, sequence);
       },
       ", line 2: sequence longer than 3000 characters"},
  };
  int k = 0;
  for (const auto& c : cases) {
    const std::string path = write_temp_file("bad" + std::to_string(k++), c.text);
    // Each reader runs in a child process, so its exit ends only that case and the parent's tables
    // stay as they are. The path is part of the pattern, which is why literal must cover the file
    // name as well.
    EXPECT_EXIT(c.read(path.c_str()), testing::ExitedWithCode(1), literal(path + c.message))
        << c.what;
  }
}

}  // namespace
