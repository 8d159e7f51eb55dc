// The helixfold program, run as a separate process: each command against the library
// functions called directly, TSV and JSON read back, the input forms, the independence of the
// output from the number of threads, bad records and usage errors.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <csignal>
#include <cstdlib>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common.h"
#include "helixkit/helixkit.h"
#include "p_min_folding.h"
#include "p_partition.h"
#include "p_specific_functions.h"
#include "p_sub_folding.h"
#include "param_tables.h"
#include "program_runner.h"

namespace {

using json = nlohmann::json;
using row = std::map<std::string, std::string>;

// Standard input comes from a file named by path, not from a string, so a test that feeds records
// through a pipe or redirects the output has to start the program itself:
// HelpThatCannotBeWrittenFails calls run_program with a path as the third argument, which this
// wrapper leaves empty.
program_result helixfold(const std::vector<std::string>& args, const std::string& stdin_path = "") {
  return run_program(HELIXFOLD_PATH, args, "", stdin_path);
}

// The lines of a TSV output as maps from the header's names to the fields.
std::vector<row> parse_tsv(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  std::vector<std::string> names;
  std::vector<row> rows;
  // getline returns no field after a trailing tab: "a\t\tb" gives three fields with an empty one
  // in the middle, but "a\t" gives one. A row whose last cell is empty is therefore one field
  // short and fails the count check below.
  auto split = [](const std::string& l) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream s(l);
    while (std::getline(s, field, '\t')) fields.push_back(field);
    return fields;
  };
  // An empty text leaves names empty and returns no rows, without a failure here. Callers have to
  // check the number of rows before they index them.
  if (std::getline(in, line)) names = split(line);
  while (std::getline(in, line)) {
    const std::vector<std::string> fields = split(line);
    // An EXPECT is used because the ASSERT macros return without a value and do not compile in a
    // function that returns one. After a mismatch the loop below stops at the shorter list, so a
    // missing column is absent from the map and a later at() on it throws.
    EXPECT_EQ(fields.size(), names.size()) << line;
    row r;
    for (size_t k = 0; k < names.size() && k < fields.size(); ++k) r[names[k]] = fields[k];
    rows.push_back(r);
  }
  return rows;
}

// A line that is not valid JSON, an empty one included, makes parse throw, and GoogleTest reports
// the exception as a failure of the running test. JsonOfANameThatIsNotUtf8IsValid parses without
// exceptions instead, so that it can print the line at fault.
std::vector<json> parse_json_lines(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  std::vector<json> objects;
  while (std::getline(in, line)) objects.push_back(json::parse(line));
  return objects;
}

// A JSON list as its TSV cell: the items joined by ';', an item that is itself a list as its
// numbers joined by blanks.
std::string tsv_of_list(const json& list) {
  // For example, [[1,24,0.98],[2,23,0.5]] becomes "1 24 0.98;2 23 0.5", and a list of strings such
  // as the samples becomes "((&));(.&.)". The number formats have to stay those of the TSV writer,
  // because expect_same_records compares the result as text.
  std::string text;
  for (const json& item : list) {
    if (!text.empty()) text += ';';
    if (item.is_string()) {
      text += item.get<std::string>();
      continue;
    }
    std::string numbers;
    for (const json& number : item) {
      char buffer[64];
      // Integers need their own format: "%.6g" would turn the position 1234567 into 1.23457e+06,
      // while probabilities are printed with six significant digits.
      if (number.is_number_integer())
        std::snprintf(buffer, sizeof buffer, "%lld", number.get<long long>());
      else
        std::snprintf(buffer, sizeof buffer, "%.6g", number.get<double>());
      numbers += (numbers.empty() ? "" : " ") + std::string(buffer);
    }
    text += numbers;
  }
  return text;
}

// The JSON objects hold the TSV rows: the same keys, numbers equal to the TSV text, null for NA,
// lists as their TSV text.
void expect_same_records(const std::vector<row>& tsv, const std::vector<json>& objects) {
  // The sizes are compared first because the loop indexes both lists with the same k. A failed
  // ASSERT leaves this helper alone, not the test that called it, so the caller goes on with its
  // next statement.
  ASSERT_EQ(tsv.size(), objects.size());
  for (size_t k = 0; k < tsv.size(); ++k) {
    // Equal sizes here, together with at(name) for each TSV column below, show that the two key
    // sets are the same: an extra JSON key changes the size and a missing one makes at() throw.
    ASSERT_EQ(objects[k].size(), tsv[k].size());
    for (const auto& [name, text] : tsv[k]) {
      // The order of the cases matters: the text NA is tested first and then demands null. Numbers
      // are compared exactly with the value read from the TSV text, so JSON has to carry the
      // rounded number: for a cell "-15.20" it must hold -15.2, not -15.2037. A record named "1"
      // is a string in JSON and reaches the last case.
      const json& value = objects[k].at(name);
      if (text == "NA")
        EXPECT_TRUE(value.is_null()) << name;
      else if (value.is_array())
        EXPECT_EQ(tsv_of_list(value), text) << name;
      else if (value.is_number())
        EXPECT_EQ(value.get<double>(), std::strtod(text.c_str(), nullptr)) << name;
      else
        EXPECT_EQ(value.get<std::string>(), text) << name;
    }
  }
}

// Expected values are compared as text, which checks the printed precision too: energies and
// enthalpies take 2 decimals, melting temperatures 4. A negative value that rounds to zero gives
// "-0.00", which differs from "0.00" here although the numbers are equal.
std::string fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// Probabilities and concentrations can be tiny, so they are compared with six significant digits
// rather than fixed decimals: 1.234567e-7 gives "1.23457e-07", where two decimals would give
// "0.00".
std::string significant(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

// The library marks the strand break in a structure with a blank and the program prints '&': "(((
// )))" becomes "(((&)))". The length stays the same, so positions in the two forms correspond.
std::string with_break(std::string structure) {
  for (char& c : structure)
    if (c == ' ') c = '&';
  return structure;
}

// enthalpy_duohelix is given the structure without the break, one character per base over both
// strands: "((( )))" becomes "((()))". The argument is a copy, so the caller keeps the form with
// the blank.
std::string without_blank(std::string structure) {
  structure.erase(std::remove(structure.begin(), structure.end(), ' '), structure.end());
  return structure;
}

// The generator is taken by reference, so successive calls give different strands. The standard
// fixes the number sequence of mt19937 for a seed, and the plain remainder keeps the letters
// independent of how a library implements its distributions.
std::string random_strand(std::mt19937& rng, int length) {
  std::string s(length, 'A');
  for (char& c : s) c = "ACGT"[rng() % 4];
  return s;
}

// The fields hold text in the program's own format, NA included, so that a test can compare them
// directly with TSV cells.
struct mfe_expected {
  std::string dG, structure, dH, Tm;
};

// What mfe prints for a pair, from the library.
mfe_expected library_mfe(std::string s1, std::string s2, double temperature, double conc,
                         double na) {
  // Room for one character per base, the blank at the strand break and the closing NUL: two
  // strands of 12 bases need 12 + 12 + 2 = 26. The strands are passed by value because the library
  // functions take writable character pointers.
  std::vector<char> buffer(s1.size() + s2.size() + 2);
  const double dG = duohelix_mfe(&s1[0], &s2[0], buffer.data());
  const std::string structure = buffer.data();
  // The two calls below want different forms of the same structure: the enthalpy takes it without
  // the blank, the melting temperature with it. Each gets a copy of its own, so the string from
  // the fold is unchanged when it is formatted at the end.
  std::string plain = without_blank(structure);
  const double dH = enthalpy_duohelix(&s1[0], &s2[0], &plain[0]);
  std::string spaced = structure;
  // Both conditions are needed. ACGCGT with itself counts as symmetric, while AAAAAA with itself
  // has equal strands but is not its own reverse complement and gives 0.
  const int symmetric = s1 == s2 && self_complementary(s1.c_str());
  const double tm = calc_Tm_from_structure(&s1[0], &s2[0], &spaced[0], dG, temperature, conc, conc,
                                           symmetric, na);
  // A structure without a single '(' has no duplex to melt, so the expected Tm is NA, as for
  // AAAAAA with itself; dG and dH are still printed as numbers.
  return {fixed(dG, 2), with_break(structure), fixed(dH, 2),
          structure.find('(') == std::string::npos ? "NA" : fixed(tm, 4)};
}

TEST(Helixfold, MfeGivesTheLibrarysFoldEnthalpyAndTm) {
  // Pairs of several shapes, the symmetric duplex, a pair that forms no base pair, one strand,
  // lower case and U read as T.
  const std::vector<std::pair<std::string, std::string>> pairs = {
      {"GGTCAGAACTGA", "TCAGTTCTGACC"},
      {"GCATGCAAGT", "ACTTGCATGC"},
      {"ACGCGT", "ACGCGT"},
      {"AAAAAA", "AAAAAA"},
      {"CGAAAACC", "GAAGGAAGAG"},
      {"GGACTGCGTTACGATCGATTAGC", "GCTAATCG"}};
  // Rows come back in input order, which the indexing below relies on: the six pairs are rows 0 to
  // 5, "single" is row 6 and "lower" row 7. New pairs go into the list above, and the last two
  // indices follow its size.
  std::string fasta;
  for (size_t k = 0; k < pairs.size(); ++k)
    fasta += ">p" + std::to_string(k + 1) + "\n" + pairs[k].first + "&" + pairs[k].second + "\n";
  fasta += ">single\nACGTACGTAGCATCGATCGA\n>lower\nggucagaacuga&tcagttctgacc\n";
  const std::string file = write_temp_file("mfe.fa", fasta);

  // The numbers beside each option list repeat what the options say, because the library calls get
  // them directly. The first run passes no options, so its 37, 1e-7 and 1.0 also pin the program's
  // defaults; change both sides together.
  const struct {
    std::vector<std::string> options;
    double temperature, conc, na;
  } runs[] = {{{}, 37.0, 1e-7, 1.0},
              {{"-T", "50", "--conc", "1e-6", "--na", "0.5", "--salt-model", "wetmur"},
               50.0, 1e-6, 0.5}};
  for (const auto& run : runs) {
    SCOPED_TRACE(run.options.empty() ? "defaults" : "-T 50 --conc 1e-6 --na 0.5");
    std::vector<std::string> args = {"mfe", file};
    args.insert(args.end(), run.options.begin(), run.options.end());
    const program_result tsv = helixfold(args);
    ASSERT_EQ(tsv.status, 0) << tsv.err;
    args.push_back("--format=json");
    const program_result jsonl = helixfold(args);
    ASSERT_EQ(jsonl.status, 0) << jsonl.err;
    // The header is compared as a whole line, since parse_tsv returns maps and would not notice a
    // changed order of columns.
    EXPECT_EQ(tsv.out.substr(0, tsv.out.find('\n')),
              "name\tstrand1\tstrand2\tdG\tstructure\tdH\tTm");
    const std::vector<row> rows = parse_tsv(tsv.out);
    expect_same_records(rows, parse_json_lines(jsonl.out));
    // The row count is asserted before the rows are indexed: six pairs and the two records
    // appended after them make 8.
    ASSERT_EQ(rows.size(), pairs.size() + 2);

    // The library functions called below take no parameter set, so they work from what this call
    // loaded last in the test process. It has to be repeated for each temperature before
    // library_mfe. The program runs in its own process and is not affected by it.
    load_shipped_set(1, run.temperature);
    for (size_t k = 0; k < pairs.size(); ++k) {
      SCOPED_TRACE(pairs[k].first + "&" + pairs[k].second);
      const mfe_expected e =
          library_mfe(pairs[k].first, pairs[k].second, run.temperature, run.conc, run.na);
      const row& r = rows[k];
      EXPECT_EQ(r.at("name"), "p" + std::to_string(k + 1));
      EXPECT_EQ(r.at("strand1"), pairs[k].first);
      EXPECT_EQ(r.at("strand2"), pairs[k].second);
      EXPECT_EQ(r.at("dG"), e.dG);
      EXPECT_EQ(r.at("structure"), e.structure);
      EXPECT_EQ(r.at("dH"), e.dH);
      EXPECT_EQ(r.at("Tm"), e.Tm);
    }
    std::string single = "ACGTACGTAGCATCGATCGA";
    // A strand alone has no break, so one extra character for the NUL is enough, and the structure
    // is compared without with_break.
    std::vector<char> buffer(single.size() + 1);
    const double dG = monohelix_slow(&single[0], buffer.data());
    const row& one = rows[pairs.size()];
    EXPECT_EQ(one.at("strand2"), "NA");
    EXPECT_EQ(one.at("dG"), fixed(dG, 2));
    EXPECT_EQ(one.at("structure"), buffer.data());
    EXPECT_EQ(one.at("dH"), "NA");
    EXPECT_EQ(one.at("Tm"), "NA");
    // This record is the first pair in lower case with U for T. It has to be printed as
    // GGTCAGAACTGA and give the same energy and Tm as row 0, which shows that letters are
    // converted before folding.
    const row& lower = rows[pairs.size() + 1];
    EXPECT_EQ(lower.at("strand1"), "GGTCAGAACTGA");
    EXPECT_EQ(lower.at("dG"), rows[0].at("dG"));
    EXPECT_EQ(lower.at("Tm"), rows[0].at("Tm"));
  }
}

TEST(Helixfold, SuboptEvalAndTmGiveTheLibrarysResults) {
  // One load serves the whole test, since the program is run at its default temperature in each of
  // the blocks below.
  load_shipped_set(1, 37.0);
  const std::vector<std::pair<std::string, std::string>> pairs = {
      {"GCATGCAAGT", "ACTTGCATGC"}, {"CGAAAACC", "GAAGGAAGAG"}, {"GGTCAGAACTGA", "TCAGTTCTGAC"}};
  std::string records;
  for (const auto& p : pairs) records += p.first + "&" + p.second + "\n";
  const std::string file = write_temp_file("pairs.txt", records);

  // subopt -n 4: the first four entries of the ordered list.
  {
    const program_result got = helixfold({"subopt", "-n", "4", file});
    ASSERT_EQ(got.status, 0) << got.err;
    const std::vector<row> rows = parse_tsv(got.out);
    expect_same_records(
        rows, parse_json_lines(helixfold({"subopt", "-n", "4", "--format", "json", file}).out));
    // The index runs on across the pairs: with four entries per pair, pair k starts at row 4k. The
    // check after the loops that it equals rows.size() catches rows beyond these.
    size_t at = 0;
    for (size_t k = 0; k < pairs.size(); ++k) {
      std::string s1 = pairs[k].first, s2 = pairs[k].second;
      // Each structure takes a fixed row of MAXSLEN characters, which is why the array is on the
      // heap, and the trailing () sets it to zero. Nine rows leave room beyond the four requested;
      // only the first four are compared.
      std::unique_ptr<char[][MAXSLEN]> structures(new char[9][MAXSLEN]());
      std::vector<double> energies(9);
      duohelix_ordered_suboptimals(&s1[0], &s2[0], 4, structures.get(), energies.data());
      for (int rank = 0; rank < 4; ++rank, ++at) {
        ASSERT_LT(at, rows.size());
        EXPECT_EQ(rows[at].at("name"), std::to_string(k + 1));
        EXPECT_EQ(rows[at].at("rank"), std::to_string(rank + 1));
        EXPECT_EQ(rows[at].at("dG"), fixed(energies[rank], 2));
        EXPECT_EQ(rows[at].at("structure"), with_break(structures[rank]));
      }
    }
    EXPECT_EQ(at, rows.size());
  }
  // subopt -e 1.5: the library's entries, the minimum first, sorted, all within the range.
  {
    const program_result got = helixfold({"subopt", "-e", "1.5", file});
    ASSERT_EQ(got.status, 0) << got.err;
    const std::vector<row> rows = parse_tsv(got.out);
    for (size_t k = 0; k < pairs.size(); ++k) {
      std::string s1 = pairs[k].first, s2 = pairs[k].second;
      std::unique_ptr<char[][MAXSLEN]> structures(new char[201][MAXSLEN]());
      std::vector<double> energies(201);
      const int taken = duohelix_ordered_suboptimals_range(&s1[0], &s2[0], 1.5, structures.get(),
                                                           energies.data());
      std::vector<row> mine;
      // The number of structures within the range differs from pair to pair, so the rows are
      // picked by record name, not by a running index. Records from plain lines are named by their
      // number, counted from 1.
      for (const row& r : rows)
        if (r.at("name") == std::to_string(k + 1)) mine.push_back(r);
      ASSERT_FALSE(mine.empty());
      // The program may print as many rows as the returned count or one more. In the second case
      // the loop below also compares the entry at index taken, so the arrays must be filled that
      // far.
      EXPECT_TRUE(mine.size() == static_cast<size_t>(taken) ||
                  mine.size() == static_cast<size_t>(taken) + 1);
      for (size_t rank = 0; rank < mine.size(); ++rank) {
        EXPECT_EQ(mine[rank].at("dG"), fixed(energies[rank], 2));
        EXPECT_EQ(mine[rank].at("structure"), with_break(structures[rank]));
        // The range is measured from the minimum, which is entry 0; 1e-9 absorbs the rounding of
        // the floating-point sum for an entry exactly at the limit.
        EXPECT_LE(energies[rank], energies[0] + 1.5 + 1e-9);
        if (rank > 0) {
          EXPECT_GE(energies[rank], energies[rank - 1]);
        }
      }
    }
  }
  // eval: the MFE structure of each pair and a structure of fewer pairs, against the three
  // energy functions.
  {
    std::string input;
    std::vector<std::tuple<std::string, std::string, std::string>> cases;
    // The strands are copied out of the const list because duohelix_mfe takes writable pointers.
    for (auto [s1, s2] : pairs) {
      std::vector<char> buffer(s1.size() + s2.size() + 2);
      duohelix_mfe(&s1[0], &s2[0], buffer.data());
      const std::string mfe = buffer.data();
      std::string opened = mfe;
      // Opening the first '(' and the last ')' removes the outermost pair: "(((( ))))" becomes
      // ".((( )))." and stays balanced because that pair encloses the others. A pair of strands
      // added to the list has to form base pairs, since the results of find and rfind are used as
      // indices.
      opened[opened.find('(')] = '.';
      opened[opened.rfind(')')] = '.';
      for (const std::string& st : {mfe, opened}) {
        cases.emplace_back(s1, s2, st);
        input += s1 + "&" + s2 + "\n" + with_break(st) + "\n";
      }
    }
    const std::string eval_file = write_temp_file("eval.txt", input);
    const program_result got = helixfold({"eval", eval_file});
    ASSERT_EQ(got.status, 0) << got.err;
    const std::vector<row> rows = parse_tsv(got.out);
    expect_same_records(rows,
                        parse_json_lines(helixfold({"eval", "--format", "json", eval_file}).out));
    ASSERT_EQ(rows.size(), cases.size());
    for (size_t k = 0; k < cases.size(); ++k) {
      auto [s1, s2, st] = cases[k];
      // Three copies, because the three energy functions take writable pointers. The two free
      // energies get the structure with the blank at the break, the enthalpy the one without it.
      std::string a = st, b = without_blank(st), c = st;
      EXPECT_EQ(rows[k].at("structure"), with_break(st));
      EXPECT_EQ(rows[k].at("dG"), fixed(free_energy_duohelix(&s1[0], &s2[0], &a[0]), 2));
      EXPECT_EQ(rows[k].at("dH"), fixed(enthalpy_duohelix(&s1[0], &s2[0], &b[0]), 2));
      EXPECT_EQ(rows[k].at("dG_always_dangle"),
                fixed(free_energy_duohelix_always_dangle(&s1[0], &s2[0], &c[0]), 2));
    }
  }
  // tm: the 2004 duplex model, a self-complementary strand among them, at two settings.
  {
    // ACGTACGT and ACGCGT are their own reverse complements and the other two strands are not, so
    // both the symmetric and the ordinary case of the model are covered.
    const std::vector<std::string> strands = {"CCCCCAAAAA", "ACGTACGT", "GGTCAGAACTGA", "ACGCGT"};
    std::string input;
    for (const std::string& s : strands) input += s + "\n";
    const std::string tm_file = write_temp_file("tm.txt", input);
    // The concentration needs eight decimals to survive as an argument: 1e-7 is passed as
    // "0.00000010" and 2e-6 as "0.00000200", while six decimals would pass 1e-7 as zero. Two
    // decimals are enough for the sodium values 1.00 and 0.05.
    for (const auto& [conc, na] : {std::pair<double, double>{1e-7, 1.0}, {2e-6, 0.05}}) {
      const program_result got =
          helixfold({"tm", "--conc", fixed(conc, 8), "--na", fixed(na, 2), "--salt-model",
                     "wetmur", tm_file});
      ASSERT_EQ(got.status, 0) << got.err;
      const std::vector<row> rows = parse_tsv(got.out);
      ASSERT_EQ(rows.size(), strands.size());
      for (size_t k = 0; k < strands.size(); ++k)
        EXPECT_EQ(rows[k].at("Tm"), fixed(calc_Tm_complementary_with_entropy_santalucia_2004(
                                              strands[k].c_str(), conc, conc, na),
                                          4));
    }
  }
}

// pf against p_partition and the suboptimal search's least structure: the ensemble energy,
// the least structure and its probability, the pair list, the samples of the seed and the
// dimer concentrations; DNA at 37 and RNA away from it, pairs and a strand alone.
TEST(Helixfold, PfGivesTheLibrarysEnsemble) {
  const std::vector<std::pair<std::string, std::string>> records = {
      {"GGTCAGAACTGA", "TCAGTTCTGACC"}, {"GCATGCAAGT", "GCATGCAAGT"}, {"ACGTACGTAGCATCGATCGA", ""}};
  std::string input;
  for (const auto& [s1, s2] : records) input += s1 + (s2.empty() ? "" : "&" + s2) + "\n";
  const std::string file = write_temp_file("pf.txt", input);
  // These totals must agree with the text "1e-6,2e-6" given to --conc below. They differ from each
  // other so that exchanged strands would show in the concentrations.
  const double total_a = 1e-6, total_b = 2e-6;
  for (const auto& [what, temperature] : {std::pair<int, double>{1, 37.0}, {0, 50.0}}) {
    SCOPED_TRACE(what == 1 ? "DNA, 37 C" : "RNA, 50 C");
    // The sample count 4 and the seed 7 are repeated in the call of pf.sample further down. Both
    // sides have to draw the same structures in the same order for the text to match.
    std::vector<std::string> args = {
        "pf", "-T",     fixed(temperature, 1), "--sample",        "4", "--seed",
        "7",  "--conc", "1e-6,2e-6",           "--probabilities", file};
    if (what == 0) args.push_back("--rna");
    const program_result tsv = helixfold(args);
    ASSERT_EQ(tsv.status, 0) << tsv.err;
    args.push_back("--format=json");
    const program_result jsonl = helixfold(args);
    ASSERT_EQ(jsonl.status, 0) << jsonl.err;
    EXPECT_EQ(tsv.out.substr(0, tsv.out.find('\n')),
              "name\tstrand1\tstrand2\tdG\tmfe_dG\tmfe_structure\tp_mfe\tconc_A\tconc_B\tconc_AB\t"
              "conc_AA\tconc_BB\tpairs\tsamples");
    const std::vector<row> rows = parse_tsv(tsv.out);
    expect_same_records(rows, parse_json_lines(jsonl.out));
    ASSERT_EQ(rows.size(), records.size());

    // Loaded after the program has run, but before the first library object is made: p_partition,
    // the search and the dimer concentrations below are all computed for this material and
    // temperature.
    load_shipped_set(what, temperature);
    for (size_t k = 0; k < records.size(); ++k) {
      std::string s1 = records[k].first, s2 = records[k].second;
      // The input file holds T in both runs, so under --rna the program has to read T as U by
      // itself. Here the change is made by hand on the copies given to the library.
      if (what == 0) std::replace(s1.begin(), s1.end(), 'T', 'U');
      if (what == 0) std::replace(s2.begin(), s2.end(), 'T', 'U');
      SCOPED_TRACE(s1 + "&" + s2);
      const row& r = rows[k];
      p_partition pf(&s1[0], &s2[0]);
      EXPECT_EQ(r.at("dG"), fixed(pf.ensemble_energy(), 2));

      // A strand alone uses the constructor for one strand, whereas p_partition above accepts the
      // empty second strand as it is.
      std::unique_ptr<p_sub_folding> least =
          s2.empty() ? std::make_unique<p_sub_folding>(&s1[0], 0)
                     : std::make_unique<p_sub_folding>(&s1[0], &s2[0], 0);
      // The limit is set before the search runs, and the results are fetched after it. With a
      // limit of one, the arrays below need a single row each, and the assertion that one
      // structure came back guards the reads of entry 0.
      least->set_limit(1);
      double enthalpy = 0;
      least->fold_sequence(enthalpy);
      char structures[1][MAXSLEN];
      double energies[1];
      ASSERT_EQ(least->return_structures(structures, energies), 1);
      EXPECT_EQ(r.at("mfe_dG"), fixed(energies[0], 2));
      EXPECT_EQ(r.at("mfe_structure"), with_break(structures[0]));
      // The probability is asked for the structure in the library's form with the blank, not for
      // the printed one with '&'.
      EXPECT_EQ(r.at("p_mfe"), significant(pf.structure_probability(structures[0])));

      std::string pairs;
      // The library counts positions from 0 and the output from 1: i = 0, j = 23 and probability
      // 0.98 give "1 24 0.98". Pairs are joined by ';', and the threshold 1e-3 has to be the one
      // the program applies for --probabilities.
      for (const base_pair_probability& p : pf.pair_probabilities(1e-3))
        pairs += (pairs.empty() ? "" : ";") + std::to_string(p.i + 1) + " " +
                 std::to_string(p.j + 1) + " " + significant(p.probability);
      EXPECT_EQ(r.at("pairs"), pairs);
      // Without this, two empty lists would compare equal and the check of the pair column would
      // show nothing.
      EXPECT_NE(pairs, "");
      std::string samples;
      for (const std::string& structure : pf.sample(4, 7))
        samples += (samples.empty() ? "" : ";") + with_break(structure);
      EXPECT_EQ(r.at("samples"), samples);

      // With two strands the library gives all five concentrations, and they are compared as text.
      // A strand alone has no such call here, so the other branch checks conservation of the total
      // instead.
      if (!s2.empty()) {
        const dimer_concentrations c =
            duohelix_dimer_concentrations(&s1[0], &s2[0], total_a, total_b);
        EXPECT_EQ(r.at("conc_A"), significant(c.A));
        EXPECT_EQ(r.at("conc_B"), significant(c.B));
        EXPECT_EQ(r.at("conc_AB"), significant(c.AB));
        EXPECT_EQ(r.at("conc_AA"), significant(c.AA));
        EXPECT_EQ(r.at("conc_BB"), significant(c.BB));
      } else {
        // A strand alone: itself and its homodimer at the first total, which they conserve.
        const double a = std::strtod(r.at("conc_A").c_str(), nullptr);
        const double aa = std::strtod(r.at("conc_AA").c_str(), nullptr);
        // Each homodimer holds two copies of the strand, so the total is a + 2 aa: 9e-7 free and
        // 5e-8 in dimers make 1e-6. The tolerance of 1e-5 is relative and allows for the six
        // significant digits of the printed values.
        EXPECT_NEAR((a + 2 * aa) / total_a, 1, 1e-5);
        for (const char* column : {"strand2", "conc_B", "conc_AB", "conc_BB"})
          EXPECT_EQ(r.at(column), "NA") << column;
      }
    }
  }
  // Without the options, only the columns of every record.
  const program_result plain = helixfold({"pf", file});
  ASSERT_EQ(plain.status, 0) << plain.err;
  // The concentration, pair and sample columns appear only on request, so scripts that read the
  // plain header depend on this exact line.
  EXPECT_EQ(plain.out.substr(0, plain.out.find('\n')),
            "name\tstrand1\tstrand2\tdG\tmfe_dG\tmfe_structure\tp_mfe");
}

TEST(Helixfold, PlainLinesFastaAndStandardInputGiveTheSameRecords) {
  const std::vector<std::string> records = {"GGTCAGAACTGA&TCAGTTCTGACC", "GCATGCAAGT&ACTTGCATGC",
                                            "ACGTACGTAGCATCGATCGA"};
  // The plain form carries what the reader has to ignore: a comment line, empty lines, leading
  // blanks and carriage returns at the line ends. None of these may change a record or its number.
  std::string plain = "# a comment line\n\n", fasta;
  for (size_t k = 0; k < records.size(); ++k) {
    plain += "  " + records[k] + "\r\n\n";
    // FASTA sequences may run over several lines.
    const std::string& r = records[k];
    // The sequence is cut after 7 characters, so for the two pairs the '&' falls on the second
    // line and has to be found after joining. The words after the first blank in the header are
    // not part of the name.
    fasta += ">n" + std::to_string(k + 1) + " a description\n" + r.substr(0, 7) + "\n" +
             r.substr(7) + "\n";
  }
  const std::string plain_file = write_temp_file("plain.txt", plain);
  const std::string fasta_file = write_temp_file("records.fa", fasta);
  const program_result from_plain = helixfold({"mfe", plain_file});
  const program_result from_fasta = helixfold({"mfe", fasta_file});
  const program_result from_stdin = helixfold({"mfe"}, plain_file);
  // A FASTA file followed by plain lines: its last record ends with its file.
  const program_result from_dash = helixfold({"mfe", fasta_file, "-"}, plain_file);
  for (const program_result* r : {&from_plain, &from_fasta, &from_stdin, &from_dash})
    ASSERT_EQ(r->status, 0) << r->err;
  // Names are part of this comparison: reading the same file as standard input must give the same
  // bytes, with no trace of where the records came from.
  EXPECT_EQ(from_stdin.out, from_plain.out);
  const std::vector<row> p = parse_tsv(from_plain.out), f = parse_tsv(from_fasta.out),
                         both = parse_tsv(from_dash.out);
  ASSERT_EQ(p.size(), records.size());
  ASSERT_EQ(f.size(), records.size());
  ASSERT_EQ(both.size(), 2 * records.size());
  for (size_t k = 0; k < records.size(); ++k) {
    EXPECT_EQ(p[k].at("name"), std::to_string(k + 1));
    EXPECT_EQ(f[k].at("name"), "n" + std::to_string(k + 1));
    EXPECT_EQ(both[k].at("name"), "n" + std::to_string(k + 1));
    // Records without a name are numbered across all inputs, not per file: after the three FASTA
    // records the plain ones are named 4, 5 and 6.
    EXPECT_EQ(both[records.size() + k].at("name"), std::to_string(records.size() + k + 1));
    // The name is left out of the list because it is the one column that differs between the input
    // forms.
    for (const char* column : {"strand1", "strand2", "dG", "structure", "dH", "Tm"}) {
      EXPECT_EQ(f[k].at(column), p[k].at(column)) << column;
      EXPECT_EQ(both[records.size() + k].at(column), p[k].at(column)) << column;
    }
  }
}

TEST(Helixfold, ThreadsOneAndFourGiveTheSameBytes) {
  // A fixed seed makes a failure repeatable. The two calls of random_strand in one expression
  // below may run in either order, depending on the compiler, but this does not matter since both
  // runs read the same file.
  std::mt19937 rng(5);
  std::string pairs, words;
  for (int k = 0; k < 300; ++k) {
    pairs += random_strand(rng, 12) + "&" + random_strand(rng, 24) + "\n";
    // True for k = 7, 57, 107, 157, 207 and 257, which puts six bad records among 300 good ones.
    // Their messages have to come out in input order with four threads too, since standard error
    // is compared as well.
    if (k % 50 == 7) pairs += "ACGTNACGT&ACGT\n";  // bad records among them
  }
  for (int k = 0; k < 24; ++k) words += random_strand(rng, 12) + "\n";
  const std::string pairs_file = write_temp_file("threads_pairs.txt", pairs);
  const std::string words_file = write_temp_file("threads_words.txt", words);
  const std::vector<std::vector<std::string>> commands = {
      {"mfe", pairs_file},
      {"mfe", "--format", "json", pairs_file},
      {"subopt", "-n", "3", pairs_file},
      {"pf", "--probabilities", "--sample", "2", "--conc", "1e-6,1e-6", pairs_file},
      {"crosstalk", words_file},
      {"crosstalk", "--top", "10", words_file}};
  for (const auto& command : commands) {
    SCOPED_TRACE(command[0] + " " + command[1]);
    std::vector<std::string> one = command, four = command;
    // The option goes directly after the command name, before the command's own options and the
    // file.
    one.insert(one.begin() + 1, {"--threads", "1"});
    four.insert(four.begin() + 1, {"--threads", "4"});
    const program_result a = helixfold(one), b = helixfold(four);
    // The status is compared between the runs and not with 0, because the pair file holds bad
    // records and its commands exit with 1. The check that the output is not empty keeps two
    // failed runs from passing as equal.
    EXPECT_EQ(a.status, b.status);
    EXPECT_FALSE(a.out.empty());
    EXPECT_EQ(a.out, b.out);
    EXPECT_EQ(a.err, b.err);
  }
}

TEST(Helixfold, BadRecordsAreReportedAndSkipped) {
  // One base more than MAXSLEN, so the strand cannot fit a buffer of that size even before the
  // closing NUL.
  const std::string too_long(MAXSLEN + 1, 'A');
  // Each message is a part of the expected line, searched for in standard error. The two records
  // with a NUL byte are built with an explicit length, 14 and 29 characters, because construction
  // from a plain literal would stop at the NUL and hide the case.
  const struct {
    const char* command;
    std::string record;  // with its structure line for eval
    const char* message;
  } cases[] = {
      {"mfe", "ACGTXACGT&ACGT", "Sequence not valid: X found"},
      {"mfe", "&ACGTACGT", "strand 1: Empty sequence"},
      {"mfe", "ACGT&", "strand 2: Empty sequence"},
      {"mfe", "ACGT&ACGT&ACGT&ACGT&ACGT", "more than three & (4)"},
      {"mfe", too_long, "Sequence too long"},
      {"subopt", "ACGT&ACGT&ACGT", "more than one &"},
      {"pf", "ACGT&ACGTX", "strand 2: Sequence not valid: X found"},
      {"tm", "ACGT&ACGT", "tm takes one strand"},
      {"tm", "ACGZ", "Sequence not valid: Z found"},
      {"eval", "GGTCAG&CTGACC\n((((((&)))))))", "13 positions for 12 bases"},
      {"eval", "GGTCAG&CTGACC\n(((((.&))))))", "more right parentheses than left"},
      {"eval", "GGTCAG&CTGACC\n(((((&.))))))", "breaks after 5 positions, but strand 1 has 6"},
      {"eval", "GGTCAG&CTGACC\n((((((.))))))", "needs one & at the strand break"},
      {"eval", "AAAAAA&AAAAAA\n((((((&))))))", "which cannot pair"},
      {"eval", "GGTCAGCTGACC\n((((((&))))))", "eval takes two strands"},
      // A structure the model gives no energy is no result (it was the impossible value).
      {"eval", "GCAT&ATGC\n()..&....", "positions 1 and 2 close a hairpin of 0 bases"},
      {"eval", "GACA&TGTC\n(.).&....", "close a hairpin of 1 bases"},
      // The library checks C strings: a NUL byte would hide the rest of a record.
      {"mfe", std::string("GGTC\0AG&CTGACC", 14), "strand 1: Sequence not valid: \\x00 found"},
      {"eval", std::string("GGTCAG&CTGACC\n((((((&))))))\0.", 29), "holds a NUL byte"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command) + ": " + c.record.substr(0, 40));
    const bool eval = std::string(c.command) == "eval";
    const std::string good = eval ? "GGTCAG&CTGACC\n((((((&))))))\n" : "GGTCAGAACTGA\n";
    const std::string file =
        write_temp_file("bad.fa", good + ">bad_one\n" + c.record + "\n>last\n" + good);
    const program_result got = helixfold({c.command, file});
    EXPECT_EQ(got.status, 1);
    std::set<std::string> printed;
    for (const row& r : parse_tsv(got.out)) printed.insert(r.at("name"));
    // The good records on both sides of the bad one must still be printed. The first has no header
    // and is named by its number, the second takes its name from the header.
    EXPECT_EQ(printed, (std::set<std::string>{"1", "last"})) << got.out;
    // The file and line of the record's first line, its number and its name.
    const std::string where = file + (eval ? ":4" : ":3") + ": record 2 (bad_one): ";
    EXPECT_NE(got.err.find(where), std::string::npos) << got.err;
    EXPECT_NE(got.err.find(c.message), std::string::npos) << got.err;
    // One bad record gives exactly one line of message, so a fault found in it must not be
    // followed by further messages about the same record.
    EXPECT_EQ(std::count(got.err.begin(), got.err.end(), '\n'), 1) << got.err;
  }
  // A word of a cross-talk set, and a file that cannot be read, are skipped the same way.
  const std::string words = write_temp_file("bad_words.txt", "ACGTACGT\nACGUUX\nTTGACCAG\n");
  // The U in the second word is accepted and the X is refused, so two of the three words remain.
  // The file that does not exist comes last and must not discard the matrix of the words already
  // read.
  const program_result crosstalk = helixfold({"crosstalk", words, "/nonexistent/words.txt"});
  EXPECT_EQ(crosstalk.status, 1);
  EXPECT_EQ(parse_tsv(crosstalk.out).size(), 2u);
  EXPECT_NE(crosstalk.err.find("record 2 (2): Sequence not valid: X found"), std::string::npos);
  EXPECT_NE(crosstalk.err.find("/nonexistent/words.txt: "), std::string::npos);
  // A directory given as a FILE: the reason, not a bare "read error".
  const program_result directory = helixfold({"mfe", "/tmp"});
  EXPECT_EQ(directory.status, 1);
  EXPECT_NE(directory.err.find("helixfold: /tmp: cannot read: Is a directory"), std::string::npos)
      << directory.err;
}

TEST(Helixfold, UsageErrorsExitWithStatusTwo) {
  // Several of these are valid options in a combination that is refused: --dna with --rna, -n with
  // -e, and --seed without --sample. No list names an input, so the refusal cannot depend on the
  // records.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"fold"},
      {"mfe", "--bogus"},
      {"mfe", "--format", "xml"},
      {"mfe", "--threads", "-1"},
      {"mfe", "-T", "101"},
      {"mfe", "--dna", "--rna"},
      {"subopt", "-n", "0"},
      {"subopt", "-n", "3", "-e", "1"},
      {"crosstalk", "--mode", "word-self"},
      {"crosstalk", "--top", "0"},
      {"pf", "--conc", "1e-6"},
      {"pf", "--conc", "1e-6,-1"},
      {"pf", "--sample", "0"},
      {"pf", "--seed", "3"},
  };
  for (const auto& args : cases) {
    std::string text;
    for (const std::string& a : args) text += a + " ";
    SCOPED_TRACE(text);
    const program_result got = helixfold(args);
    EXPECT_EQ(got.status, 2);
    // The usage text goes to standard error and standard output stays empty, so a script that
    // pipes the result gets no stray text. Help that was asked for goes to standard output with
    // status 0, as the next loop checks.
    EXPECT_TRUE(got.out.empty());
    EXPECT_NE(got.err.find("Usage: helixfold"), std::string::npos) << got.err;
  }
  for (const char* command : {"mfe", "subopt", "eval", "tm", "crosstalk", "pf"}) {
    const program_result help = helixfold({command, "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find(std::string("Usage: helixfold ") + command), std::string::npos);
    EXPECT_NE(help.out.find("EXIT STATUS"), std::string::npos);
  }
  const program_result version = helixfold({"--version"});
  EXPECT_EQ(version.status, 0);
  // rfind with position 0 can match only at the start, so this tests for the prefix "helixfold "
  // without fixing the version number.
  EXPECT_EQ(version.out.rfind("helixfold ", 0), 0u);
}

TEST(Helixfold, CrosstalkDiagonalIsWordenergySelfAndTopListsTheStrongestOthers) {
  const std::string words_file = HELIXKIT_SOURCE_DIR "/examples/words16.txt";
  // wordenergy's -self run supplies the reference: one energy per word with its own complement,
  // which is what the diagonal of the cross-talk matrix holds in the default mode.
  const program_result self =
      run_program(WORDENERGY_PATH, {"-self", "-file", words_file, "-words", "16", "-len", "12"});
  ASSERT_EQ(self.status, 0) << self.err;
  std::vector<std::string> diagonal;
  std::istringstream lines(self.out);
  std::string line;
  while (std::getline(lines, line)) {
    if (line[0] == '#') continue;
    // The energy follows the first ':' of the line. It is read as a number and printed again with
    // two decimals, because the two programs need not print the same precision. In a line without
    // ':' npos + 1 wraps to 0 and the whole line is read.
    diagonal.push_back(fixed(std::strtod(line.substr(line.find(":") + 1).c_str(), nullptr), 2));
  }
  ASSERT_EQ(diagonal.size(), 16u);

  const program_result matrix = helixfold({"crosstalk", words_file});
  ASSERT_EQ(matrix.status, 0) << matrix.err;
  const std::vector<row> rows = parse_tsv(matrix.out);
  ASSERT_EQ(rows.size(), 16u);
  struct entry {
    double energy;
    std::string name1, name2;
  };
  std::vector<entry> off_diagonal;
  for (size_t i = 0; i < rows.size(); ++i) {
    // The words have no names of their own, so rows and columns are named 1 to 16, and the
    // diagonal cell of row i is in the column named i + 1.
    EXPECT_EQ(rows[i].at(std::to_string(i + 1)), diagonal[i]) << "word " << i + 1;
    for (size_t j = 0; j < rows.size(); ++j)
      if (j != i)
        off_diagonal.push_back({std::strtod(rows[i].at(std::to_string(j + 1)).c_str(), nullptr),
                                std::to_string(i + 1), "wcc(" + std::to_string(j + 1) + ")"});
  }
  // The energies were read back from cells with two decimals, so ties are possible. The stable
  // sort leaves tied pairs in the order of row, then column, and the name checks below require
  // --top to break ties in the same way.
  std::stable_sort(off_diagonal.begin(), off_diagonal.end(),
                   [](const entry& a, const entry& b) { return a.energy < b.energy; });

  const program_result top = helixfold({"crosstalk", "--top", "5", words_file});
  ASSERT_EQ(top.status, 0) << top.err;
  const std::vector<row> listed = parse_tsv(top.out);
  ASSERT_EQ(listed.size(), 5u);
  for (size_t k = 0; k < listed.size(); ++k) {
    EXPECT_EQ(listed[k].at("rank"), std::to_string(k + 1));
    EXPECT_EQ(listed[k].at("name1"), off_diagonal[k].name1);
    EXPECT_EQ(listed[k].at("name2"), off_diagonal[k].name2);
    EXPECT_EQ(listed[k].at("dG"), fixed(off_diagonal[k].energy, 2));
  }
  expect_same_records(
      listed,
      parse_json_lines(helixfold({"crosstalk", "--top", "5", "--format", "json", words_file}).out));
}

// Every numeric option: a value that is not a number, not finite or outside its range is
// refused naming the option and what is wrong, exit status 2, nothing computed.
TEST(Helixfold, NumericOptionsRefuseNonFiniteAndOutOfRangeValues) {
  // Each message starts with the option's name, the long one where a short one was given: -T is
  // reported as --temperature. The value of 100 digits has to be cut to 60 followed by "...", so a
  // long argument does not flood the terminal.
  const struct {
    std::vector<std::string> args;
    std::string message;
  } kCases[] = {
      {{"subopt", "-e", "nan"}, "-e: \"nan\" is not a finite number"},
      {{"subopt", "-e", "inf"}, "-e: \"inf\" is not a finite number"},
      {{"tm", "--conc", "nan"}, "--conc: give C or A,B in mol/L, each above 0 and at most 1, not nan"},
      {{"tm", "--na", "NaN"}, "--na: \"NaN\" is not a finite number"},
      {{"mfe", "--conc", "nan"}, "--conc: give C or A,B in mol/L, each above 0 and at most 1, not nan"},
      {{"mfe", "--conc", "0"}, "--conc: give C or A,B in mol/L, each above 0 and at most 1, not 0"},
      {{"mfe", "--conc", "2"}, "--conc: give C or A,B in mol/L, each above 0 and at most 1, not 2"},
      {{"tm", "--na", "1e-300"}, "--na 1e-300: below 0.0001 mol/L is outside the salt corrections"},
      {{"mfe", "-T", "37abc"}, "--temperature: \"37abc\" is not a number"},
      {{"mfe", "-T", "nan"}, "--temperature: \"nan\" is not a finite number"},
      {{"mfe", "-T", "-1"}, "--temperature: must be from 0 to 100 degrees C, not \"-1\""},
      {{"crosstalk", "--top", "0"}, "--top: must be positive, not \"0\""},
      {{"crosstalk", "--top", "1.5"}, "--top: \"1.5\" is not a whole number"},
      {{"pf", "--sample", "2", "--seed", "-1"}, "--seed: must be a whole number from 0 to"},
      {{"pf", "--sample", "2", "--seed", "18446744073709551616"},
       "--seed: must be a whole number from 0 to 18446744073709551615"},
      {{"pf", "--sample", "2", "--seed", "1e3"}, "--seed: must be a whole number"},
      {{"pf", "--conc", "1e150,1e150"},
       "--conc: give two concentrations A,B in mol/L, each from 0 to 1, not \"1e150,1e150\""},
      {{"pf", "--conc", "nan,1"}, "--conc: give two concentrations A,B in mol/L, each from 0 to 1"},
      {{"mfe", "-T", std::string(100, '7')},
       "--temperature: must be from 0 to 100 degrees C, not \"" + std::string(60, '7') + "...\""},
  };
  // The input is a valid record, so status 2 can come only from the option's value, and empty
  // output shows that the value was refused before anything was printed.
  const std::string input = write_temp_file("numeric.txt", "GGTCAGAACTGA\n");
  for (const auto& c : kCases) {
    std::string text;
    for (const std::string& a : c.args) text += a + " ";
    SCOPED_TRACE(text);
    std::vector<std::string> args = c.args;
    args.push_back(input);
    const program_result got = helixfold(args);
    EXPECT_EQ(got.status, 2);
    EXPECT_TRUE(got.out.empty()) << got.out;
    EXPECT_NE(got.err.find("helixfold: " + c.message), std::string::npos) << got.err;
    // The first line of the message must end within 200 characters. If there is no line end at
    // all, find returns npos and the check fails too.
    EXPECT_LT(got.err.find('\n'), 200u) << got.err;  // no number of 300 digits
  }
  // The edges of the ranges are accepted.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"tm", "--na", "0.0001", "--conc", "1"},
        {"pf", "--sample", "1", "--seed", "18446744073709551615"},
        {"pf", "--conc", "1,0"}, {"subopt", "-e", "0"}}) {
    // These values are the nearest accepted neighbours of refused ones: 18446744073709551615 is
    // the largest 64-bit unsigned number, and one more is in the list above. Zero is accepted for
    // one of pf's two totals and for subopt -e, but not for the concentrations of mfe.
    std::vector<std::string> with_input = args;
    with_input.push_back(input);
    EXPECT_EQ(helixfold(with_input).status, 0) << args[0] << " " << args[1];
  }
}

// A FASTA name that is not valid UTF-8 (a Latin-1 byte) in JSON: every command writes valid
// JSON Lines with the byte replaced by U+FFFD, every record, exit 0.
TEST(Helixfold, JsonOfANameThatIsNotUtf8IsValid) {
  // The bytes are wrong in different ways: 0xe9 and 0xc3 start a multi-byte character that the
  // line end cuts short, and 0xff cannot occur in UTF-8 at all. The second record shows that
  // output goes on after the bad name.
  const struct {
    const char* command;
    const char* records;
  } kCases[] = {
      {"mfe", ">b\xe9\nGCGCAAAGCGC\n>ok\nGCGC&GCGC\n"},
      {"subopt", ">b\xe9\nGCGCAAAGCGC&GCGC\n>ok\nGCGC&GCGC\n"},
      {"eval", ">b\xe9\nGCGC&GCGC\n((((&))))\n>ok\nGCGC&GCGC\n....&....\n"},
      {"tm", ">b\xe9\xff\nGCGCAAAGCGC\n>ok\nGCGC\n"},
      {"crosstalk", ">b\xc3\nGCGCAAAGCGC\n>ok\nGCGCTTAGCGC\n"},
      {"pf", ">b\xe9\nGCGCAAAGCGC\n>ok\nGCGC\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.command);
    const std::string file = write_temp_file("latin1.fa", c.records);
    const program_result got = helixfold({c.command, "--format", "json", file});
    EXPECT_EQ(got.status, 0) << got.err;
    std::vector<std::string> names;
    std::istringstream lines(got.out);
    for (std::string line; std::getline(lines, line);) {
      // With the last argument false, parse returns a discarded value instead of throwing, so the
      // assertion can show the line. The parser also rejects invalid UTF-8 inside strings, which
      // is what would happen if the byte were copied through unchanged.
      const json object = json::parse(line, nullptr, false);
      ASSERT_FALSE(object.is_discarded()) << line;
      // subopt prints several objects for one record, so a name is added only when it differs from
      // the one before. Every command then ends with two names, whatever its number of lines.
      if (names.empty() || names.back() != object.at("name")) names.push_back(object.at("name"));
    }
    ASSERT_EQ(names.size(), 2u) << got.out;
    // The three bytes are U+FFFD in UTF-8. Only the start of the name is compared, because the tm
    // case has two bad bytes and so may have more than one replacement.
    EXPECT_EQ(names[0].rfind("b\xef\xbf\xbd", 0), 0u);
    EXPECT_EQ(names[1], "ok");
  }
}

// Help and version are output like any other: when standard output cannot be written, the
// reason on standard error and exit status 1.
TEST(Helixfold, HelpThatCannotBeWrittenFails) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"},
                                               {"mfe", "--help"}, {"pf", "--help"}, {"--version"}}) {
    SCOPED_TRACE(args[0]);
    // Every write to /dev/full fails for lack of space. Buffered text may not reach the device
    // until it is flushed, so the program has to check the flush as well before it chooses its
    // exit status.
    const program_result got = run_program(HELIXFOLD_PATH, args, "/dev/full");
    EXPECT_EQ(got.status, 1);
    EXPECT_NE(got.err.find("helixfold: cannot write standard output"), std::string::npos);
    // The same arguments succeed with an ordinary output, so the failure above is due to the
    // destination alone.
    EXPECT_EQ(helixfold(args).status, 0);
  }
}

// --top in word-word and complement-complement mode lists each strand with itself too (a
// homodimer is unintended); only word-complement's diagonal, the intended duplex, is left out.
TEST(Helixfold, CrosstalkTopIncludesHomodimersWhereTheyAreUnintended) {
  // GGCGCGCC is its own complement: its homodimer is the strongest pair of like strands.
  const std::string words =
      write_temp_file("homodimer.txt", ">a\nGGCGCGCC\n>b\nATTGACAT\n>c\nTTAGCATA\n");
  // The counts agree but are reached differently. For like strands, order does not matter and a
  // strand may pair with itself, giving 3 * 4 / 2 = 6. A word with another word's complement is an
  // ordered pair without the diagonal, giving 3 * 2 = 6.
  const struct {
    const char* mode;
    std::size_t listed;     // of 3 words, all pairs listed
    const char* strongest;  // name1 and name2 of rank 1
  } kCases[] = {
      {"word-word", 6, "a a"},
      {"complement-complement", 6, "wcc(a) wcc(a)"},
      {"word-complement", 6, nullptr},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.mode);
    // The limit of 100 is above the number of pairs, so the whole list is printed and can be
    // counted.
    const program_result got = helixfold({"crosstalk", "--mode", c.mode, "--top", "100", words});
    ASSERT_EQ(got.status, 0) << got.err;
    const std::vector<row> listed = parse_tsv(got.out);
    EXPECT_EQ(listed.size(), c.listed);
    bool self = false;
    // GGCGCGCC equals its own complement, so in word-complement mode its diagonal entry would also
    // have two equal strands. The flag therefore detects a diagonal that was listed by mistake in
    // that mode as well.
    for (const row& r : listed) self = self || r.at("strand1") == r.at("strand2");
    if (c.strongest != nullptr) {
      EXPECT_EQ(listed.at(0).at("name1") + " " + listed.at(0).at("name2"), c.strongest);
    } else {
      // name2 has the form "wcc(a)", and the character at position 4 is the word's name. This
      // works because the names in this test are one letter long.
      for (const row& r : listed) EXPECT_NE(r.at("name1"), r.at("name2").substr(4, 1));
    }
    EXPECT_EQ(self, c.strongest != nullptr);
  }
}

// revcomp: each strand's reverse complement, in upper case with the material's letters, and
// the duplex record S&wcc(S), which mfe reads as the strand with its exact complement.
TEST(Helixfold, RevcompGivesTheComplementAndTheDuplexRecord) {
  // The reversed complement of ACGU is ACGT for DNA and ACGU for RNA: the material, not the input,
  // decides between T and U, and lower case is raised.
  const struct {
    const char* material;
    const char* strand;
    const char* complement;
  } kCases[] = {
      {"--dna", "GGTCAGaactga", "TCAGTTCTGACC"},
      {"--dna", "ACGU", "ACGT"},
      {"--rna", "ACGT", "ACGU"},
      {"--rna", "g", "C"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.strand);
    const std::string file = write_temp_file("revcomp.txt", std::string(c.strand) + "\n");
    const program_result got = helixfold({"revcomp", c.material, file});
    ASSERT_EQ(got.status, 0) << got.err;
    const std::vector<row> rows = parse_tsv(got.out);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at("revcomp"), c.complement);
    EXPECT_EQ(rows[0].at("duplex"), rows[0].at("sequence") + "&" + c.complement);
    // Skipping two characters turns "--dna" into "dna", the name the API expects. The API gets the
    // strand as written, in lower case too, and must convert it in the same way as the program.
    EXPECT_EQ(helixkit::reverse_complement(c.strand, c.material + 2), c.complement);
  }
  // The duplex record folds to the full duplex; two strands and bad letters are refused.
  const std::string duplex = write_temp_file("duplex.txt", "GGTCAGAACTGA&TCAGTTCTGACC\n");
  EXPECT_EQ(parse_tsv(helixfold({"mfe", duplex}).out).at(0).at("structure"),
            "((((((((((((&))))))))))))");
  const std::string bad = write_temp_file("bad_revcomp.txt", "ACGT&ACGT\nACGX\nACGT\n");
  const program_result refused = helixfold({"revcomp", bad});
  // Two of the three records are refused for different reasons and the third is still printed: one
  // row, two messages, status 1.
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(parse_tsv(refused.out).size(), 1u);
  EXPECT_NE(refused.err.find("revcomp takes one strand"), std::string::npos);
  EXPECT_NE(refused.err.find("Sequence not valid: X found"), std::string::npos);
  EXPECT_THROW(helixkit::reverse_complement("ACGT", "xna"), helixkit::error);
}

// -o FILE: the same bytes as standard output, nothing left beside it; a run killed half-way
// leaves no FILE at all (the output went to a temporary file, renamed only at the end).
TEST(Helixfold, OutputFileIsWholeOrAbsent) {
  const std::string input = write_temp_file("o_input.txt", "GGTCAGAACTGA\nGCGCAAAGCGC\n");
  char dir_template[] = "/tmp/helixkit_o_XXXXXX";
  // mkdtemp writes the chosen name over the X characters, which is why the template is an array
  // and not a pointer to a literal. The name is copied only after the call.
  ASSERT_NE(mkdtemp(dir_template), nullptr);
  const std::string dir = dir_template, target = dir + "/out.tsv";
  for (const char* command : {"mfe", "pf"}) {
    SCOPED_TRACE(command);
    const program_result direct = helixfold({command, input});
    const program_result to_file = helixfold({command, "-o", target, input});
    EXPECT_EQ(to_file.status, 0) << to_file.err;
    EXPECT_EQ(to_file.out, "");
    std::ifstream in(target);
    std::stringstream written;
    written << in.rdbuf();
    EXPECT_EQ(written.str(), direct.out);
    // The file is removed so that the next command has to create it, and so that its absence after
    // the killed run below means something.
    std::remove(target.c_str());
  }
  // Killed while it waits for more records: no FILE, whole or cut.
  int feed[2];
  ASSERT_EQ(pipe(feed), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child reads its records from the pipe. It closes its copy of the write end so that the
    // parent alone holds the pipe open. _exit after a failed execl leaves without running the test
    // program's exit handlers or flushing its buffers a second time.
    dup2(feed[0], STDIN_FILENO);
    close(feed[1]);
    execl(HELIXFOLD_PATH, "helixfold", "mfe", "--threads", "1", "-o", target.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  close(feed[0]);
  const std::string records = "GGTCAGAACTGA\nGCGCAAAGCGC\n";
  // The records are written but the pipe is not closed, so the program sees no end of input and
  // keeps waiting with its output unfinished.
  ASSERT_EQ(write(feed[1], records.data(), records.size()), static_cast<ssize_t>(records.size()));
  // The pause gives the child time to start, read the two records and open its output. The test
  // relies on the open pipe, not on the length of the pause, to keep the program from finishing
  // before the kill.
  usleep(300000);
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  close(feed[1]);
  // Death by the signal shows that the program was still running. A failed start would have ended
  // with exit status 127, and the missing file below would then prove nothing.
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_NE(access(target.c_str(), F_OK), 0);
  // A directory that does not exist: the reason, exit 1.
  const program_result nowhere = helixfold({"mfe", "-o", dir + "/no/out.tsv", input});
  EXPECT_EQ(nowhere.status, 1);
  EXPECT_NE(nowhere.err.find("No such file or directory"), std::string::npos);
  EXPECT_EQ(std::system(("rm -rf " + dir).c_str()), 0);
}

// subopt -e: a list that the search's limit cut is printed whole, with a line that says so,
// and exit status 3; --limit raises it; a list not cut exits 0 without a word.
TEST(Helixfold, SuboptRangeSaysWhenItsLimitCutTheList) {
  const std::string big = write_temp_file("big.txt", "GGGAAACCCAAAGGGAAACCC&GGGTTTCCC\n");
  const std::string small = write_temp_file("small.txt", "GCGC&GCGC\nGCGCAAAGCGC\n");
  // The cut list is twice the limit here: the default of 100 gives 200 structures, and 150 gives
  // 300. The small input has no note, so its line count is not used; for it the test requires
  // status 0 and an empty standard error.
  const struct {
    std::string file;
    std::vector<std::string> options;
    int status;
    std::size_t lines;  // structures printed
    const char* note;   // in standard error, or nothing
  } kCases[] = {
      {big, {}, 3, 200, "record 1 (1): the list within -e 1000 stops at 200 structures: the "
                        "search keeps at most --limit 100 at a time"},
      {big, {"--limit", "150"}, 3, 300, "stops at 300 structures"},
      {big, {"--format", "json"}, 3, 200, "stops at 200 structures"},
      {small, {}, 0, 0, nullptr},
  };
  for (const auto& c : kCases) {
    std::vector<std::string> args = {"subopt", "-e", "1000"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(c.file);
    const program_result got = helixfold(args);
    EXPECT_EQ(got.status, c.status) << got.err;
    if (c.note != nullptr) {
      EXPECT_NE(got.err.find(c.note), std::string::npos) << got.err;
      // TSV has a header line and JSON has none, so the comparison adds one unless the options
      // start with --format: 200 structures are 201 lines of TSV and 200 of JSON.
      EXPECT_EQ(std::count(got.out.begin(), got.out.end(), '\n'),
                static_cast<long>(c.lines) + (c.options.empty() || c.options[0] != "--format"));
    } else {
      EXPECT_EQ(got.err, "");
    }
  }
  EXPECT_EQ(helixfold({"subopt", "-e", "1", "--limit", "0", small}).status, 2);
}

}  // namespace

// --conc C gives each strand C, --conc A,B strand 1 A and strand 2 (tm: the complement) B,
// in mfe and tm alike; the ions enter tm as the API takes them.
TEST(Helixfold, ConcentrationsAndIonsMeanTheSameInMfeAndTm) {
  const std::string file = write_temp_file("conc.txt", "GGTCAGAACTGA\nACGTACGT\n");
  // The third case gives strand 1 the smaller total where the second gives it the larger, and it
  // adds sodium and magnesium, so it covers the order of the two values and the passing of the
  // ions.
  const struct {
    std::vector<std::string> options;
    double conc1, conc2, na, mg;
  } cases[] = {{{"--conc", "1e-6"}, 1e-6, 1e-6, 1.0, 0},
               {{"--conc", "1e-6,2e-7"}, 1e-6, 2e-7, 1.0, 0},
               {{"--conc", "2e-7,1e-6", "--na", "0.05", "--mg", "0.002"}, 2e-7, 1e-6, 0.05, 0.002}};
  for (const auto& c : cases) {
    std::vector<std::string> args = {"tm", file};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const program_result got = helixfold(args);
    ASSERT_EQ(got.status, 0) << got.err;
    const std::vector<row> rows = parse_tsv(got.out);
    ASSERT_EQ(rows.size(), 2u);
    // The salt object is filled from the numbers that stand beside the options, so the expected Tm
    // does not depend on the program's parsing. The sequence is taken from the printed row,
    // already in its normal form.
    helixkit::ions salt;
    salt.sodium = c.na;
    salt.magnesium = c.mg;
    for (const row& r : rows)
      EXPECT_EQ(r.at("Tm"), fixed(helixkit::melting_temperature(r.at("sequence"), salt, c.conc1,
                                                                c.conc2),
                                  4));
  }
  // Zero, an empty second value, a third value and a word all give the same message, which ends
  // with the argument as it was typed.
  for (const char* bad : {"0", "1e-6,", "1e-6,2e-7,3e-7", "x"}) {
    const program_result got = helixfold({"mfe", "--conc", bad, file});
    EXPECT_EQ(got.status, 2) << bad;
    EXPECT_NE(got.err.find(std::string("--conc: give C or A,B in mol/L, each above 0 and at most 1, not ") + bad),
              std::string::npos)
        << got.err;
  }
}

namespace {

// The library function writes through the pointer, so the result must have the word's full length
// before the call; an empty string would have no room for the letters.
std::string reverse_complement_of(const std::string& word) {
  std::string result(word.size(), '\0');
  reverse_complement_of_seq(word.c_str(), &result[0]);
  return result;
}

}  // namespace

// The ensemble and bound measures of crosstalk are pf's free energy and its fraction of
// strand 1 in the dimer AB at the same totals, pair by pair; --top ranks bound from the
// largest.
TEST(Helixfold, CrosstalkMeasuresArePfsEnsembleAndBoundFraction) {
  const std::string words_file = HELIXKIT_SOURCE_DIR "/examples/words16.txt";
  const std::string conc = "1e-06";
  scratch_dir dir;
  const program_result ensemble = helixfold({"crosstalk", "--measure", "ensemble", words_file});
  const program_result bound =
      helixfold({"crosstalk", "--measure", "bound", "--conc", conc, words_file});
  ASSERT_EQ(ensemble.status, 0) << ensemble.err;
  ASSERT_EQ(bound.status, 0) << bound.err;
  const std::vector<row> energies = parse_tsv(ensemble.out), fractions = parse_tsv(bound.out);
  ASSERT_EQ(fractions.size(), 16u);
  // Two of the pairs, {0, 0} and {7, 7}, lie on the diagonal, where a word meets its own
  // complement. The other three are unintended pairs, so strong and weak binding are both
  // compared.
  const struct {
    size_t i, j;
  } kPairs[] = {{0, 0}, {0, 5}, {3, 11}, {15, 2}, {7, 7}};
  for (const auto& p : kPairs) {
    const std::string word = fractions[p.i].at("sequence");
    // Column j of the matrix stands for the complement of word j, so the pair given to pf is word
    // i with that reverse complement. Using word j itself would compute a different cell.
    const std::string other = reverse_complement_of(fractions[p.j].at("sequence"));
    const program_result pf = helixfold(
        {"pf", "--conc", conc + "," + conc, dir.file("pair.txt", word + "&" + other + "\n")});
    ASSERT_EQ(pf.status, 0) << pf.err;
    const row r = parse_tsv(pf.out).at(0);
    const std::string column = std::to_string(p.j + 1);
    EXPECT_EQ(energies[p.i].at(column), r.at("dG")) << p.i << ", " << p.j;
    // Strand 1 has a total of 1e-6, so the share of it in the dimer is conc_AB divided by 1e-6:
    // 9.5e-7 gives 0.95. The comparison is relative because both numbers were printed with limited
    // precision.
    const double expected = std::strtod(r.at("conc_AB").c_str(), nullptr) / 1e-6;
    EXPECT_NEAR(std::strtod(fractions[p.i].at(column).c_str(), nullptr), expected,
                1e-5 * expected)
        << p.i << ", " << p.j;
  }

  const program_result top =
      helixfold({"crosstalk", "--measure", "bound", "--conc", conc, "--top", "4", words_file});
  ASSERT_EQ(top.status, 0) << top.err;
  const std::vector<row> listed = parse_tsv(top.out);
  ASSERT_EQ(listed.size(), 4u);
  // The diagonal is skipped because --top leaves out the intended duplexes in the default mode.
  // Exact equality with the first listed value works since both numbers are read from the
  // program's text.
  double largest = 0;
  for (size_t i = 0; i < 16; ++i)
    for (size_t j = 0; j < 16; ++j)
      if (i != j)
        largest = std::max(largest,
                           std::strtod(fractions[i].at(std::to_string(j + 1)).c_str(), nullptr));
  EXPECT_EQ(std::strtod(listed[0].at("bound").c_str(), nullptr), largest);
  for (size_t k = 1; k < listed.size(); ++k)
    EXPECT_GE(std::strtod(listed[k - 1].at("bound").c_str(), nullptr),
              std::strtod(listed[k].at("bound").c_str(), nullptr));
}

// A duplex melts: its fractions lie in [0, 1] and fall with the temperature, and the
// midpoint lies where they pass 0.5; a hairpin alone gives its fraction folded. JSON holds
// the TSV's values. A grid that is empty or has no step is refused with nothing printed.
TEST(Helixfold, MeltGivesFallingFractionsAndTheirMidpoint) {
  scratch_dir dir;
  const std::string input =
      dir.file("melt.txt", ">duplex\nGGTCAGAACTGA&TCAGTTCTGACC\n>hairpin\nGGGGAAAACCCC\n");
  const std::vector<std::string> grid = {"--from", "20", "--to", "70", "--step", "2.5"};
  std::vector<std::string> args = {"melt"};
  args.insert(args.end(), grid.begin(), grid.end());
  args.push_back(input);
  const program_result curve = helixfold(args);
  ASSERT_EQ(curve.status, 0) << curve.err;
  const std::vector<row> rows = parse_tsv(curve.out);
  // Both ends of the grid belong to it: (70 - 20) / 2.5 + 1 = 21 temperatures for each of the two
  // records, with the whole curve of one record before the next.
  ASSERT_EQ(rows.size(), 2u * 21u);
  // Starting at 1 makes the first comparison check the upper bound of the fraction, and the later
  // ones check that the curve does not rise.
  double previous = 1, below = 0, above = 0;
  for (size_t k = 0; k < 21; ++k) {
    const row& r = rows[k];
    EXPECT_EQ(r.at("name"), "duplex");
    EXPECT_EQ(r.at("temperature"), fixed(20 + 2.5 * k, 4));
    const double f = std::strtod(r.at("fraction").c_str(), nullptr);
    EXPECT_GE(f, 0);
    EXPECT_LE(f, previous) << r.at("temperature");
    // This finds the grid step in which the curve passes one half. If the fraction first drops
    // under 0.5 at k = 11, the step runs from 45 to 47.5, and the midpoint asked for below must
    // lie strictly between them.
    if (previous >= 0.5 && f < 0.5) {
      below = 20 + 2.5 * (k - 1);
      above = 20 + 2.5 * k;
    }
    previous = f;
  }
  EXPECT_EQ(rows[21].at("name"), "hairpin");
  args.insert(args.begin() + 1, {"--format", "json"});
  expect_same_records(rows, parse_json_lines(helixfold(args).out));

  // After the insertion the arguments are melt, --midpoint, --format, json and the grid. Erasing
  // positions 2 and 3 removes the format again, so the midpoints come as TSV over the same grid.
  args.insert(args.begin() + 1, "--midpoint");
  args.erase(args.begin() + 2, args.begin() + 4);
  const std::vector<row> midpoints = parse_tsv(helixfold(args).out);
  ASSERT_EQ(midpoints.size(), 2u);
  const double midpoint = std::strtod(midpoints[0].at("midpoint").c_str(), nullptr);
  EXPECT_GT(midpoint, below);
  EXPECT_LT(midpoint, above);
  EXPECT_EQ(midpoints[1].at("midpoint"), "NA");  // the hairpin is still folded at 70

  // The exit status separates two kinds of refusal. 60 and 50 are each valid temperatures and the
  // empty grid between them gives status 1, while a step of 0 or an end of 101 is a bad option
  // value and gives status 2.
  const struct {
    std::vector<std::string> args;
    int status;
    const char* message;
  } kBad[] = {{{"melt", "--from", "60", "--to", "50", input}, 1, "grid is empty"},
              {{"melt", "--step", "0", input}, 2, "more than 0 degrees"},
              {{"melt", "--to", "101", input}, 2, "--to"}};
  for (const auto& bad : kBad) {
    const program_result r = helixfold(bad.args);
    EXPECT_EQ(r.status, bad.status) << bad.message;
    EXPECT_EQ(r.out, "") << bad.message;
    EXPECT_NE(r.err.find(bad.message), std::string::npos) << r.err;
  }
}

// draw, pf --dotplot and crosstalk --svg write their SVG whole; a structure that does not fit
// its strands, more than one record, or a file that cannot be written: a message, exit
// status 1, and no file (nor a temporary one) in the requested place.
TEST(Helixfold, DrawingsAreWrittenWholeOrNotAtAll) {
  scratch_dir dir;
  const std::string pair = "GGTCAGAACTGA&TCAGTTCTGACC";
  const std::string record = dir.file("pair.txt", ">p\n" + pair + "\n");
  const std::string given = dir.file("given.txt", ">p\n" + pair + "\n.(((((((((((&))))))))))).\n");
  const std::string words = HELIXKIT_SOURCE_DIR "/examples/words16.txt";
  const std::string svg = dir.path("picture.svg");
  // The counts follow from the input: 12 + 12 = 24 bases, 11 pairs in the given structure whose
  // outer pair is open, 12 pairs in the full duplex of the dot plot, and 16 * 16 = 256 cells for
  // the words.
  const struct {
    std::vector<std::string> args;
    const char* element;  // one per base, pair or cell
    std::size_t count;
  } kGood[] = {{{"draw", "--svg", svg, record}, "class=\"base\"", 24},
               {{"draw", "--svg", svg, "--probabilities", given}, "class=\"pair\"", 11},
               {{"pf", "--dotplot", svg, record}, "class=\"structure\"", 12},
               {{"crosstalk", "--svg", svg, "--measure", "bound", words}, "class=\"cell\"", 256}};
  for (const auto& good : kGood) {
    const program_result r = helixfold(good.args);
    EXPECT_EQ(r.status, 0) << good.args[0] << ": " << r.err;
    const std::string text = read_whole_file(svg);
    EXPECT_EQ(text.rfind("<?xml", 0), 0u) << good.args[0];
    EXPECT_NE(text.find("</svg>\n"), std::string::npos) << good.args[0];
    std::size_t count = 0;
    for (std::size_t at = text.find(good.element); at != std::string::npos;
         at = text.find(good.element, at + 1))
      ++count;
    EXPECT_EQ(count, good.count) << good.args[0];
    // The same path is used for each command, so the picture is removed to make sure that the next
    // one is not judged by an old file.
    unlink(svg.c_str());
  }
  const program_result draw = helixfold({"draw", "--svg", svg, given});
  EXPECT_EQ(parse_tsv(draw.out).at(0).at("structure"), ".(((((((((((&))))))))))).");
  unlink(svg.c_str());

  // This structure has 12 + 11 = 23 positions for 24 bases. The message must give that number.
  const std::string misfit = dir.file("misfit.txt", pair + "\n((((((((((((&)))))))))))\n");
  const std::string two = dir.file("two.txt", pair + "\n" + pair + "\n" + pair + "\n");
  const struct {
    std::vector<std::string> args;
    const char* message;
  } kBad[] = {{{"draw", "--svg", svg, misfit}, "23 positions"},
              {{"pf", "--dotplot", svg, two}, "one record; the input holds 3"},
              {{"draw", "--svg", dir.path("no/such/dir/picture.svg"), record}, "cannot write"},
              {{"crosstalk", "--svg", dir.path("no/such/dir/h.svg"), words}, "cannot write"},
              {{"pf", "--dotplot", "/proc/version", record}, "cannot write"}};
  for (const auto& bad : kBad) {
    const program_result r = helixfold(bad.args);
    EXPECT_EQ(r.status, 1) << bad.message;
    EXPECT_NE(r.err.find(bad.message), std::string::npos) << r.err;
    // The usual path was emptied above, so a picture found here would come from the failing run,
    // either unfinished or drawn despite the error.
    struct stat st;
    EXPECT_NE(stat(svg.c_str(), &st), 0) << bad.message;
  }
  // Only the inputs are left: no temporary file beside them.
  DIR* listing = opendir(dir.path("").c_str());
  ASSERT_NE(listing, nullptr);
  std::set<std::string> left;
  while (const dirent* entry = readdir(listing)) left.insert(entry->d_name);
  closedir(listing);
  // The whole directory is compared, not just the target, because a temporary file left by a
  // failed run would have a name that the test cannot know.
  EXPECT_EQ(left, (std::set<std::string>{".", "..", "pair.txt", "given.txt", "misfit.txt",
                                         "two.txt"}));
}

namespace {

std::string fixed_text(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

// Records of three and four strands: mfe, pf and eval give the complex's numbers, as the
// API computes them, in the columns of two strands; subopt refuses them.
TEST(HelixfoldComplex, ThreeAndFourStrands) {
  // The API carries its parameters in an object, so these calls do not depend on what an earlier
  // test loaded with load_shipped_set.
  const helixkit::parameter_set set = helixkit::parameter_set::load("dna", 37.0);
  const std::vector<std::vector<std::string>> complexes = {
      {"GGTCAGAAC", "GTTCTGACC", "ACGTTGCA"}, {"GCATGC", "GCATGC", "ACGTAC", "GTACGT"}};
  std::string records;
  for (const auto& c : complexes) records += c[0] + "&" + c[1] + "&" + c[2] + (c.size() == 4 ? "&" + c[3] : "") + "\n";
  const std::string file = write_temp_file("complexes.txt", records);
  const std::vector<row> mfe = parse_tsv(helixfold({"mfe", file}).out);
  const std::vector<row> pf = parse_tsv(helixfold({"pf", "--conc", "1e-6,1e-6", file}).out);
  ASSERT_EQ(mfe.size(), 2u);
  ASSERT_EQ(pf.size(), 2u);
  std::string eval_records;
  for (size_t k = 0; k < complexes.size(); ++k) {
    const std::vector<std::string>& c = complexes[k];
    SCOPED_TRACE(mfe[k].at("strand2"));
    const std::optional<helixkit::fold> f = helixkit::complex_mfe(set, c);
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ(mfe[k].at("strand1"), c[0]);
    // With more than two strands, strand2 holds all strands after the first, joined by '&':
    // "GTTCTGACC&ACGTTGCA" for the first complex. The check takes the second strand and the '&'
    // that follows it.
    EXPECT_EQ(mfe[k].at("strand2").substr(0, c[1].size() + 1), c[1] + "&");
    EXPECT_EQ(mfe[k].at("dG"), fixed_text(f->energy));
    EXPECT_EQ(mfe[k].at("structure"), f->structure);
    // The enthalpy is optional in the API, and a missing one is printed as NA, so both outcomes
    // are matched with the same column.
    EXPECT_EQ(mfe[k].at("dH"), f->enthalpy ? fixed_text(*f->enthalpy) : "NA");
    EXPECT_EQ(mfe[k].at("Tm"), "NA");
    EXPECT_EQ(pf[k].at("dG"), fixed_text(helixkit::complex_ensemble(set, c).energy));
    EXPECT_EQ(pf[k].at("conc_AB"), "NA");
    // The records text is used up one line at a time: its first line is copied in front of the
    // predicted structure and then erased, so the next round finds the next complex at the front.
    // The input file was written before, so this does not change it.
    eval_records += records.substr(0, records.find('\n', 0) + 1);
    eval_records += f->structure + "\n";
    records.erase(0, records.find('\n') + 1);
  }
  const std::vector<row> eval =
      parse_tsv(helixfold({"eval", write_temp_file("complex_eval.txt", eval_records)}).out);
  ASSERT_EQ(eval.size(), 2u);
  for (size_t k = 0; k < 2; ++k) {
    // eval has to give back the energy that mfe reported for the same structure, so the folding
    // and the evaluation of complexes are checked against each other.
    EXPECT_EQ(eval[k].at("dG"), mfe[k].at("dG"));
    EXPECT_EQ(eval[k].at("dG_always_dangle"), "NA");
  }
  const program_result bad = helixfold(
      {"eval", write_temp_file("complex_bad.txt", "ACGT&ACGT&ACGT\n((((&))))....\n")});
  // Three strands have two breaks, and the structure marks one, which the message must state with
  // both numbers.
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("needs 2 & at the strand breaks, not 1"), std::string::npos) << bad.err;
  const program_result none = helixfold({"mfe", write_temp_file("complex_none.txt", "AAAA&AAAA&AAAA\n")});
  // Strands of A alone cannot form a connected complex. This is a result and not an error: the row
  // is printed with NA for the structure and the status is 0.
  EXPECT_EQ(none.status, 0);
  EXPECT_EQ(parse_tsv(none.out).at(0).at("structure"), "NA");
  EXPECT_NE(helixfold({"subopt", "--help"}).out.find("not built"), std::string::npos);
  // The dot plot is of one strand or two.
  const program_result dotplot = helixfold(
      {"pf", "--dotplot", ::testing::TempDir() + "complex_dotplot.svg",
       write_temp_file("complex_one.txt", "ACGTAC&GTACGT&ACGTAC\n")});
  EXPECT_EQ(dotplot.status, 1);
  EXPECT_NE(dotplot.err.find("more than one &"), std::string::npos) << dotplot.err;
}

// A tube of A and B gives the concentrations that pf --conc prints for the pair, whatever
// the threads; JSON holds the TSV's numbers, and --words the word's fraction in its dimer.
TEST(HelixfoldTube, TwoStrandsGivePfsConcentrations) {
  const std::string a = "GGTCAGAACTGA", b = "TCAGTTCTGACC";
  const std::string tube = write_temp_file("tube_ab.txt", "# a duplex\nA\t" + a + "\t1e-6\n\nB\t" +
                                                            b + "\t2e-6\n");
  const std::string pair = write_temp_file("tube_pair.txt", a + "&" + b + "\n");
  const program_result t = helixfold({"tube", "--threads", "1", "--fractions", tube});
  const program_result pf = helixfold({"pf", "--conc", "1e-6,2e-6", pair});
  ASSERT_EQ(t.status, 0) << t.err;
  const std::vector<row> rows = parse_tsv(t.out), conc = parse_tsv(pf.out);
  // Two strands with complexes of up to two give five: A and B alone, A+A, A+B and B+B. The arrays
  // below pair each with the column of pf that holds the same concentration, in the order of the
  // output.
  ASSERT_EQ(rows.size(), 5u);
  const char* const names[5] = {"A", "B", "A+A", "A+B", "B+B"};
  const char* const columns[5] = {"conc_A", "conc_B", "conc_AA", "conc_AB", "conc_BB"};
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(rows[k].at("complex"), names[k]);
    EXPECT_EQ(rows[k].at("size"), k < 2 ? "1" : "2");
    // The text is compared, so tube and pf have to agree in all printed digits although they reach
    // the numbers by different commands.
    EXPECT_EQ(rows[k].at("conc"), conc.at(0).at(columns[k])) << names[k];
  }
  EXPECT_EQ(rows[3].at("fractions").substr(0, 2), "A ");
  EXPECT_NE(rows[3].at("fractions").find(";B "), std::string::npos);
  EXPECT_EQ(helixfold({"tube", "--threads", "4", "--fractions", tube}).out, t.out);

  const program_result j = helixfold({"tube", "--format", "json", "--fractions", tube});
  const std::vector<json> objects = parse_json_lines(j.out);
  ASSERT_EQ(objects.size(), 5u);
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(objects[k]["complex"], names[k]);
    EXPECT_EQ(objects[k]["conc"].get<double>(), std::strtod(rows[k].at("conc").c_str(), nullptr));
    std::string fractions;
    // In JSON a fraction is a pair of strand name and number. Formatting the number with "%.6g"
    // and joining with ';' rebuilds the TSV cell, such as "A 0.95;B 0.475".
    for (const json& f : objects[k]["fractions"]) {
      char number[32];
      std::snprintf(number, sizeof number, "%.6g", f[1].get<double>());
      fractions += (fractions.empty() ? "" : ";") + f[0].get<std::string>() + " " + number;
    }
    EXPECT_EQ(fractions, rows[k].at("fractions"));
  }
  // --words recognises from the sequences that B is the complement of A and prints one line for
  // the two. The bound share is conc_AB over the total of A, 1e-6.
  const std::vector<row> words = parse_tsv(helixfold({"tube", "--words", tube}).out);
  ASSERT_EQ(words.size(), 1u);
  EXPECT_EQ(words[0].at("word"), "A");
  EXPECT_EQ(words[0].at("complement"), "B");
  EXPECT_NEAR(std::strtod(words[0].at("bound").c_str(), nullptr),
              std::strtod(conc.at(0).at("conc_AB").c_str(), nullptr) / 1e-6, 1e-6);
}

TEST(HelixfoldTube, BadStrandsAreReportedAndSkipped) {
  const struct {
    std::string line;
    const char* message;
  } cases[] = {
      {"first\tACGT\t1e-6", "the name is given twice (first at "},
      {"x\tACGT", "three fields, name<TAB>sequence<TAB>concentration, not 2"},
      {"x\tACGT\t1e-6\t4", "not 4"},
      {"x\t\t1e-6", "Empty sequence"},
      {"x\tACGZ\t1e-6", "Sequence not valid: Z found"},
      {"x\tAC&GT\t1e-6", "one strand, without &"},
      {"x+y\tACGT\t1e-6", "must not hold '+'"},
      {"x\tACGT\t0", "above 0 and at most 1, not \"0\""},
      {"x\tACGT\t-1e-6", "not \"-1e-6\""},
      {"x\tACGT\tinf", "not \"inf\""},
      {"x\tACGT\tnan", "not \"nan\""},
      {"x\tACGT\t2", "not \"2\""},
      {"x\tACGT\tmuch", "not \"much\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const std::string file =
        write_temp_file("tube_bad.txt", "first\tGGTCAGAACTGA\t1e-6\n#\n" + c.line + "\nlast\tACGT\t1e-6\n");
    const program_result got = helixfold({"tube", file});
    EXPECT_EQ(got.status, 1);
    std::set<std::string> complexes;
    for (const row& r : parse_tsv(got.out)) complexes.insert(r.at("complex"));
    // The two strands left give all five complexes of a tube of two, so a refused strand takes
    // part in none of them. In the first case this also shows that the earlier strand of the
    // repeated name is kept.
    EXPECT_EQ(complexes, (std::set<std::string>{"first", "last", "first+first", "first+last",
                                                "last+last"}));
    EXPECT_NE(got.err.find(file + ":3: record 2 ("), std::string::npos) << got.err;
    EXPECT_NE(got.err.find(c.message), std::string::npos) << got.err;
    EXPECT_EQ(std::count(got.err.begin(), got.err.end(), '\n'), 1) << got.err;
  }
  const std::string good = write_temp_file("tube_good.txt", "a\tACGTAC\t1e-6\n");
  // Sizes of 1 to 4 lie between the two refused numbers, and 4 is the size used for the large tube
  // below.
  for (const char* size : {"0", "5", "two"}) {
    const program_result usage = helixfold({"tube", "--max-size", size, good});
    EXPECT_EQ(usage.status, 2) << size;
    EXPECT_NE(usage.err.find("--max-size"), std::string::npos) << usage.err;
  }
  // Nothing to compute, and a tube too large, computed from the estimate alone.
  const program_result none = helixfold({"tube", "/dev/null"});
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.err.find("no strand"), std::string::npos);
  std::string strands;
  // Choosing 4 of 400 strands with repetition gives about 1.08 billion combinations, each of 12000
  // bases. The program has to refuse from an estimate, since starting the work would never let the
  // test finish.
  for (int k = 0; k < 400; ++k) strands += "s" + std::to_string(k) + "\t" + std::string(3000, 'A') + "\t1e-6\n";
  const program_result huge = helixfold({"tube", "--max-size", "4", write_temp_file("tube_huge.txt", strands)});
  EXPECT_EQ(huge.status, 1);
  EXPECT_NE(huge.err.find("helixfold: tube: "), std::string::npos) << huge.err;
  EXPECT_NE(huge.err.find("complexes of at most 4 strands would take about"), std::string::npos);
  // A header may already have been written when the tube is refused, but no row of results may
  // follow it.
  EXPECT_TRUE(huge.out.empty() || huge.out == "complex\tsize\tdG\tconc\n") << huge.out;
}

}  // namespace
