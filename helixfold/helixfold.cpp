// helixfold: one command line over the library. Sequences come in from files or a pipe, one
// record out per sequence: the minimum free energy fold of one strand or two (mfe), the
// suboptimal structures (subopt), the energies of a given structure (eval), the duplex
// melting temperature (tm), the cross-talk matrix of a word set (crosstalk), and the
// Boltzmann ensemble: its free energy, pair probabilities, samples and the dimer
// concentrations of two strands (pf). design searches for a set of DNA words that bind their
// own complements and as little as it can reach anything else (the library's design). mfe, pf
// and eval also take complexes of three or four strands, and tube gives the equilibrium of
// every complex of a test tube's strands.
//
// Every record is checked with the library's non-exiting checks before anything is folded:
// a bad record is reported on standard error with its number, its name and what is wrong,
// and skipped; the others are still printed, and the exit status is 1 after the run.
//
// Records are read in batches and folded on several threads; each record's output goes into a
// buffer of its own and the buffers are written in input order by the main thread (the
// library's ordered loop), so the output is byte for byte that of one thread.
//
// Exit status: 0 after a clean run (and for --help, --version), 1 when a record was bad, a
// file could not be read, the parameter set could not be loaded or the output could not be
// written, 2 for a usage error.
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "common.h"
#include "constants.h"
#include "crosstalk.h"
#include "helixkit/draw.h"
#include "helixkit/design.h"
#include "helixkit/helixkit.h"
#include "init.h"
#include "ordered_parallel.h"
#include "p_min_folding.h"
#include "p_partition.h"
#include "p_specific_functions.h"
#include "p_sub_folding.h"
#include "parameter_data.h"
#include "parameter_location.h"
#include "quoted_text.h"
#include "records.h"
#include "serve.h"

namespace {

using helixfold::normalised;
using helixfold::one_line;
using helixfold::printable;
using helixfold::problem_of;
using helixfold::record;
using helixfold::record_reader;
using helixfold::split_at;
using helixfold::split_strands;
using helixfold::trim;

// The status for bad data, an unreadable parameter set and failed output alike. kUsageError is
// returned only when the command line does not parse, so a script can tell a wrong call from a
// wrong record.
constexpr int kBadInput = 1;
constexpr int kUsageError = 2;
// The bound that --threads is checked against. The count that usable_cores finds for --threads 0
// does not pass through that check.
constexpr int kMaxThreads = 1024;

using json = nlohmann::ordered_json;

// One JSON Lines object. A text that is not valid UTF-8 (a FASTA name with a Latin-1 byte)
// has each bad byte replaced by U+FFFD, so that the line is valid JSON and nothing throws.
std::string json_text(const json& object) {
  return object.dump(-1, ' ', false, json::error_handler_t::replace) + '\n';
}

struct settings {
  bool dna = false;
  bool rna = false;
  double temperature = 37.0;
  std::string format = "tsv";
  int threads = 0;
  double conc = 1e-7;  // mol/L of each strand (of strand 1 with --conc A,B)
  double conc2 = -1;   // mol/L of strand 2 with --conc A,B; below 0 the same as conc
  std::string conc_text;  // mfe and tm --conc as given
  double na = 1.0;     // mol/L of sodium
  double mg = 0.0;     // mol/L of Mg2+
  double dntp = 0.0;   // mol/L of dNTP
  std::string salt_model = "owczarzy";
  int number = 0;      // subopt -n
  double range = -1;   // subopt -e; below 0 when not given
  std::string mode = "word-complement";
  std::string measure = "mfe";  // crosstalk --measure
  int top = 0;
  bool probabilities = false;  // pf --probabilities
  int samples = 0;             // pf --sample
  std::uint64_t seed = 1;      // pf --seed
  std::string totals_text;     // pf --conc as given
  std::vector<double> totals;  // pf --conc: mol/L of strand 1 and strand 2; empty when not given
  double from = 20, to = 90, step = 1;  // melt's grid, degrees Celsius
  bool midpoint = false;                 // melt --midpoint
  std::vector<helixkit::parameter_set> grid;  // melt: a set per temperature of the grid
  std::string svg;                       // draw, crosstalk --svg: the drawing's file
  std::string dotplot;                   // pf --dotplot: the dot plot's file
  std::vector<std::string> files;
  // design: the request as the options give it, the windows and lists as typed.
  helixkit::design_request design;
  std::string gc_text, tm_text, forbid_text, keep_file, combinations_text = "all";
  int exit_status = 0;  // design: 3 when a constraint is unmet
  std::string output;  // -o FILE: written whole or not at all
  int limit = helixkit::kDefaultSuboptimalLimit;  // subopt --limit
  int max_size = 2;        // tube --max-size
  bool fractions = false;  // tube --fractions
  bool word_set = false;   // tube --words
  // The condition of every computation, loaded once the options are read.
  std::optional<helixkit::parameter_set> set;

  bool json_output() const { return format == "json"; }
  double second_conc() const { return conc2 < 0 ? conc : conc2; }
  helixkit::ions ions() const {
    helixkit::ions i;
    i.sodium = na;
    i.magnesium = mg;
    i.dntp = dntp;
    i.model = salt_model == "wetmur" ? helixkit::salt_model::wetmur : helixkit::salt_model::owczarzy;
    return i;
  }
  const helixkit::parameter_set& parameters() const { return *set; }
  const model_tables& tables() const { return set->data().tables; }
};

// ---- output ----

[[noreturn]] void output_failed(int error) {
  // The stream's error flag can be set while errno is 0, and strerror(0) would then name no
  // failure at all, hence the fallback text.
  std::fprintf(stderr, "helixfold: cannot write standard output: %s\n",
               error != 0 ? std::strerror(error) : "write error");
  // run_records writes only after compute_batch has joined its threads, so no worker is still
  // reading the static column lists when exit destroys them.
  std::exit(kBadInput);
}

// Writes the text onto standard output; false when the write fails (errno tells why).
bool put_out(const std::string& text) {
  return text.empty() ||
         (std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && !std::ferror(stdout));
}

// Writes the text onto standard error once standard output is flushed, so that the two keep
// their order; false when the flush fails (errno tells why).
bool put_err(const std::string& text) {
  if (text.empty()) return true;
  if (std::fflush(stdout) != 0) return false;
  std::fwrite(text.data(), 1, text.size(), stderr);
  return true;
}

void write_out(const std::string& text) {
  if (!put_out(text)) output_failed(errno);
}

void write_err(const std::string& text) {
  if (!put_err(text)) output_failed(errno);
}

// The flush that the runtime does at exit reports nothing, so without this call a run whose last
// lines were lost would still end with status 0.
void finish_output() {
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) output_failed(errno);
}

// Text that would not fit in 64 characters, terminator included, is cut by snprintf and never
// written past the buffer.
std::string fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// A bound as the messages write it: 0.001, 1000, 1e-07.
std::string shortest(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// A table cell or JSON value: a number written with its decimals, or missing (NA, null), or a
// list: its TSV text as it stands (empty for an empty list), an array in JSON.
struct cell {
  std::string text;  // empty when missing
  // Tells format_line to write the text in JSON as a number, without quotes, by reading it back
  // with strtod.
  bool number = false;
  bool whole = false;  // a whole number in JSON
  bool is_list = false;
  // Used for JSON only; the TSV line takes text. Whoever builds a list cell has to fill both with
  // the same values.
  json list_value;

  cell() = default;
  cell(std::string text_, bool number_, bool whole_ = false)
      : text(std::move(text_)), number(number_), whole(whole_) {}

  static cell na() { return {}; }
  // An empty string cannot be told from a missing value: format_line writes it as NA, or null in
  // JSON.
  static cell str(std::string s) { return {std::move(s), false}; }
  // NaN and the infinities have no JSON number, so they become missing in both formats.
  static cell num(double value, int decimals) {
    if (!std::isfinite(value)) return na();
    // With two decimals -0.004 becomes "-0.00", which holds nothing but the characters "-0.", so
    // the sign is dropped and "0.00" is left. -0.01 gives "-0.01", whose 1 stops the search, and
    // the sign stays.
    std::string text = fixed(value, decimals);
    // A value that rounds to zero is written 0, without the sign of a tiny negative.
    if (text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
    return {text, true};
  }
  static cell energy(double kcal) { return num(kcal, 2); }
  static cell temperature(double celsius) { return num(celsius, 4); }
  // The third argument marks the value as whole, so that JSON shows a rank as 1 and not as 1.0.
  static cell integer(long value) { return {std::to_string(value), true, true}; }
  // Six significant digits: probabilities and concentrations, which span many decades.
  static cell significant(double value) {
    if (!std::isfinite(value)) return na();
    char text[64];
    // 0.000123456789 becomes "0.000123457" and 1e-7 becomes "1e-07": small values keep their
    // digits, which a fixed number of decimals would lose.
    std::snprintf(text, sizeof text, "%.6g", value);
    return {text, true};
  }
  // is_list keeps an empty list apart from a missing value: its TSV field is left empty instead of
  // reading NA.
  static cell list(std::string tsv_text, json array) {
    cell c;
    c.text = std::move(tsv_text);
    c.is_list = true;
    c.list_value = std::move(array);
    return c;
  }
};

// One output line of named cells, as TSV or as a JSON object whose numbers are those of the
// TSV text.
std::string format_line(const settings& s, const std::vector<const char*>& names,
                        const std::vector<cell>& cells) {
  if (!s.json_output()) {
    std::string line;
    for (size_t k = 0; k < cells.size(); ++k) {
      if (k > 0) line += '\t';
      line += cells[k].number || cells[k].is_list || !cells[k].text.empty() ? cells[k].text : "NA";
    }
    return line + '\n';
  }
  json object;
  for (size_t k = 0; k < cells.size(); ++k) {
    const cell& c = cells[k];
    if (c.is_list)
      object[names[k]] = c.list_value;
    else if (c.whole)
      object[names[k]] = std::strtol(c.text.c_str(), nullptr, 10);
    else if (c.number)
      object[names[k]] = std::strtod(c.text.c_str(), nullptr);
    else if (c.text.empty())
      object[names[k]] = nullptr;
    else
      object[names[k]] = c.text;
  }
  return json_text(object);
}

// Callers print it for TSV only, since each JSON object names its own fields.
std::string header_line(const std::vector<const char*>& names) {
  std::string line;
  for (size_t k = 0; k < names.size(); ++k) {
    if (k > 0) line += '\t';
    line += names[k];
  }
  return line + '\n';
}

// ---- checks ----

// The result of one record: its output lines, or the reason it was skipped.
struct outcome {
  std::string out;
  std::string err;
  std::string note;  // a line on standard error that is no problem of the record (a cut list)
};

// Exit status of a run whose records were all printed, but some list cut at its limit.
constexpr int kListCut = 3;
bool any_list_cut = false;

// The library marks the strand break with a space, the program's output with &. A structure
// without a space comes back unchanged.
std::string with_break(const std::string& library_structure) {
  std::string s = library_structure;
  std::replace(s.begin(), s.end(), ' ', '&');
  return s;
}

// One opening bracket is enough, because no pair can be written without one.
bool has_pair(const std::string& structure) { return structure.find('(') != std::string::npos; }

// The record's strands (one, or two written S1&S2; up to most where the command takes
// more); false, with the reason in o, when the record is skipped.
bool strands_of(const record& r, const settings& s, std::vector<std::string>& strands,
                outcome& o, size_t most = 2) {
  std::string what;
  if (split_strands(r.text, s.rna, strands, what, most)) return true;
  o.err = problem_of(r, what);
  return false;
}

// ---- the commands, one record each ----

const std::vector<const char*> kMfeColumns = {"name",      "strand1", "strand2", "dG",
                                              "structure", "dH",      "Tm"};
// These lists and the cells built in the do_ functions are matched by position alone. A column
// added, removed or moved here needs the same change in the function that fills it, or values
// appear under the wrong name.
const std::vector<const char*> kSuboptColumns = {"name", "rank", "dG", "structure"};
const std::vector<const char*> kEvalColumns = {"name", "structure", "dG", "dH", "dG_always_dangle"};
const std::vector<const char*> kTmColumns = {"name", "sequence", "Tm"};

// The strands of a complex after its first, joined by '&' (the strand2 column).
std::string later_strands(const std::vector<std::string>& strands) {
  std::string text;
  for (size_t k = 1; k < strands.size(); ++k) text += (k > 1 ? "&" : "") + strands[k];
  return text;
}

constexpr size_t kMostStrands = helixkit::max_complex_strands;

outcome do_mfe(const record& r, const settings& s) {
  outcome o;
  std::vector<std::string> strands;
  if (!strands_of(r, s, strands, o, kMostStrands)) return o;
  if (strands.size() > 2) {
    // The least connected structure of the complex in the order given; no Tm.
    const std::optional<helixkit::fold> f = helixkit::complex_mfe(s.parameters(), strands);
    o.out = format_line(
        s, kMfeColumns,
        {cell::str(r.name), cell::str(strands[0]), cell::str(later_strands(strands)),
         f ? cell::energy(f->energy) : cell::na(), f ? cell::str(f->structure) : cell::na(),
         f && f->enthalpy ? cell::energy(*f->enthalpy) : cell::na(), cell::na()});
    return o;
  }
  if (strands.size() == 1) {
    const helixkit::fold f = helixkit::mfe(s.parameters(), strands[0]);
    o.out = format_line(s, kMfeColumns,
                        {cell::str(r.name), cell::str(strands[0]), cell::na(),
                         cell::energy(f.energy), cell::str(f.structure), cell::na(), cell::na()});
    return o;
  }
  std::string s1 = strands[0], s2 = strands[1];
  // The enthalpy of the fold is taken over the joined strands, which have a limit of their own.
  const status fits = check_structure_input(s1.c_str(), s2.c_str(),
                                            std::string(s1.size() + s2.size(), '.').c_str(), false);
  if (!fits) {
    o.err = problem_of(r, one_line(fits.message()));
    return o;
  }
  const helixkit::fold f = helixkit::mfe(s.parameters(), s1, s2);
  cell tm = cell::na();
  // The two-state Tm of the folded structure from the fold's own free energy.
  if (has_pair(f.structure))
    tm = cell::temperature(*helixkit::melting_temperature(s.parameters(), s1, s2, f, s.conc,
                                                          s.second_conc()));
  o.out = format_line(s, kMfeColumns,
                      {cell::str(r.name), cell::str(s1), cell::str(s2), cell::energy(f.energy),
                       cell::str(f.structure), cell::energy(f.enthalpy.value_or(0)), tm});
  return o;
}

// Room for the suboptimal lists: an entry per structure, MAXSLEN characters each.
using entries = std::unique_ptr<char[][MAXSLEN]>;

// new leaves the characters uninitialised, so each entry needs its terminator before anything may
// read it as a string.
entries make_entries(size_t count, std::vector<double>& energies) {
  entries e(new char[count][MAXSLEN]);
  // An empty entry marks one that the library did not write.
  for (size_t k = 0; k < count; ++k) e[k][0] = '\0';
  // An energy that is never written stays NaN, which cell::energy turns into NA instead of a
  // made-up number.
  energies.assign(count, std::nan(""));
  return e;
}

// subopt -e: every structure within the range, from a search that keeps --limit structures;
// when that cut the list, the structures found and a line that says so.
outcome subopt_range_outcome(const record& r, const settings& s, const std::string& s1,
                             const std::string& s2) {
  outcome o;
  const helixkit::suboptimal_range list =
      helixkit::subopt_range(s.parameters(), s1, s2, s.range, s.limit);
  for (size_t k = 0; k < list.structures.size(); ++k)
    o.out += format_line(s, kSuboptColumns,
                         {cell::str(r.name), cell::integer(static_cast<long>(k + 1)),
                          cell::energy(list.structures[k].energy),
                          cell::str(list.structures[k].structure)});
  if (list.cut)
    o.note = problem_of(r, "the list within -e " + shortest(s.range) + " stops at " +
                               std::to_string(list.structures.size()) +
                               " structures: the search keeps at most --limit " +
                               std::to_string(s.limit) +
                               " at a time, and more may lie within the range");
  return o;
}

outcome do_subopt(const record& r, const settings& s) {
  outcome o;
  std::vector<std::string> strands;
  if (!strands_of(r, s, strands, o)) return o;
  const bool by_number = s.range < 0;
  std::vector<double> energies;
  entries e;
  size_t count = 0;
  if (strands.size() == 1) {
    // One strand: the search's own list, best first, with its energies.
    std::string s1 = strands[0];
    if (s1.size() + 1 > static_cast<size_t>(MAXSLEN)) {
      o.err = problem_of(r, "strand too long for its structures: " + std::to_string(s1.size()) +
                                " bases; maximum allowed: " + std::to_string(MAXSLEN - 1));
      return o;
    }
    if (!by_number) return subopt_range_outcome(r, s, s1, "");
    const int window = by_number ? 5000 : static_cast<int>(std::lround(s.range * 100));
    p_sub_folding search(&s1[0], window, s.tables());
    if (by_number) search.set_limit(s.number);
    double enthalpy = 0;
    search.monohelix(enthalpy);
    e = make_entries(by_number ? static_cast<size_t>(s.number) + 1 : 201, energies);
    const int got = search.return_structures(e.get(), energies.data());
    count = got > 0 ? static_cast<size_t>(got) : 0;
  } else {
    std::string s1 = strands[0], s2 = strands[1];
    const size_t bases = s1.size() + s2.size();
    if (bases + 2 > static_cast<size_t>(MAXSLEN)) {
      o.err = problem_of(r, "strands too long: " + std::to_string(bases) +
                                " bases joined; maximum allowed: " + std::to_string(MAXSLEN - 2));
      return o;
    }
    if (!by_number) return subopt_range_outcome(r, s, s1, s2);
    const std::vector<helixkit::suboptimal> list = helixkit::subopt(s.parameters(), s1, s2, s.number);
    for (size_t k = 0; k < list.size(); ++k)
      o.out += format_line(s, kSuboptColumns,
                           {cell::str(r.name), cell::integer(static_cast<long>(k + 1)),
                            cell::energy(list[k].energy), cell::str(list[k].structure)});
    return o;
  }
  if (by_number) count = std::min(count, static_cast<size_t>(s.number));
  for (size_t k = 0; k < count; ++k)
    o.out += format_line(s, kSuboptColumns,
                         {cell::str(r.name), cell::integer(static_cast<long>(k + 1)),
                          cell::energy(energies[k]), cell::str(with_break(e[k]))});
  return o;
}

// eval of a complex of three or four strands: its structure's free energy and enthalpy
// under the model of the complexes' folds; no always-dangle energy.
outcome eval_of_complex(const record& r, const settings& s, const std::vector<std::string>& strands,
                        size_t breaks) {
  outcome o;
  if (breaks != strands.size() - 1) {
    o.err = problem_of(r, "the structure \"" + printable(r.structure) + "\" needs " +
                              std::to_string(strands.size() - 1) +
                              " & at the strand breaks, not " + std::to_string(breaks));
    return o;
  }
  const double dG = helixkit::complex_energy(s.parameters(), strands, r.structure);
  const std::optional<double> dH = helixkit::complex_enthalpy(s.parameters(), strands, r.structure);
  o.out = format_line(s, kEvalColumns,
                      {cell::str(r.name), cell::str(r.structure), cell::energy(dG),
                       dH ? cell::energy(*dH) : cell::na(), cell::na()});
  return o;
}

outcome do_eval(const record& r, const settings& s) {
  outcome o;
  std::vector<std::string> strands;
  if (!strands_of(r, s, strands, o, kMostStrands)) return o;
  const bool complex = strands.size() > 2;
  if (strands.size() == 1) {
    o.err = problem_of(r, "eval takes two strands written S1&S2");
    return o;
  }
  if (!r.has_structure) {
    o.err = problem_of(r, "no structure line after the sequence");
    return o;
  }
  std::string s1 = strands[0], s2 = strands[1];
  const std::string& given = r.structure;
  // The library parses a C string, which would end at a NUL byte: the rest unchecked.
  if (given.find('\0') != std::string::npos) {
    o.err = problem_of(r, "the structure \"" + printable(given) + "\" holds a NUL byte");
    return o;
  }
  const size_t breaks = std::count(given.begin(), given.end(), '&');
  const size_t at = given.find('&');
  if (complex) return eval_of_complex(r, s, strands, breaks);
  if (breaks != 1) {
    o.err = problem_of(r, "the structure \"" + printable(given) + "\" needs one & at the strand " +
                              "break, not " + std::to_string(breaks));
    return o;
  }
  if (at != s1.size()) {
    o.err =
        problem_of(r, "the structure breaks after " + std::to_string(at) +
                          " positions, but strand 1 has " + std::to_string(s1.size()) + " bases");
    return o;
  }
  // The library's checks of the structure and of its pairs, then its energies.
  const helixkit::parameter_set& set = s.parameters();
  const double dG = helixkit::energy(set, s1, s2, given);
  const double dH = helixkit::enthalpy(set, s1, s2, given);
  const double always = helixkit::energy_always_dangle(set, s1, s2, given);
  o.out = format_line(s, kEvalColumns,
                      {cell::str(r.name), cell::str(given), cell::energy(dG), cell::energy(dH),
                       cell::energy(always)});
  return o;
}

outcome do_tm(const record& r, const settings& s) {
  outcome o;
  std::vector<std::string> strands;
  if (!strands_of(r, s, strands, o)) return o;
  if (strands.size() != 1) {
    o.err = problem_of(r,
                       "tm takes one strand (its exact complement is implied); mfe gives the "
                       "Tm of a pair's structure");
    return o;
  }
  if (strands[0].size() < 2) {
    o.err = problem_of(r, "a duplex needs at least two bases");
    return o;
  }
  const double tm = helixkit::melting_temperature(strands[0], s.ions(), s.conc, s.second_conc());
  o.out =
      format_line(s, kTmColumns, {cell::str(r.name), cell::str(strands[0]), cell::temperature(tm)});
  return o;
}

// The columns of pf: those of every record, then the concentrations, the pairs and the
// samples when asked for.
std::vector<const char*> pf_columns(const settings& s) {
  // main calls this for the header and do_pf for each record, both with the same settings, so the
  // two agree. The optional groups must be appended in the order in which do_pf appends its cells;
  // with --conc and --probabilities there are 7 + 5 + 1 = 13 columns.
  std::vector<const char*> columns = {"name",   "strand1",       "strand2", "dG",
                                      "mfe_dG", "mfe_structure", "p_mfe"};
  if (!s.totals.empty())
    columns.insert(columns.end(), {"conc_A", "conc_B", "conc_AB", "conc_AA", "conc_BB"});
  if (s.probabilities) columns.push_back("pairs");
  if (s.samples > 0) columns.push_back("samples");
  return columns;
}

// The least pair probability that pf --probabilities lists.
constexpr double kListedProbability = 1e-3;

outcome do_pf(const record& r, const settings& s) {
  outcome o;
  std::vector<std::string> strands;
  if (!strands_of(r, s, strands, o, kMostStrands)) return o;
  const bool two = strands.size() == 2;
  // Three or four strands: the connected ensemble of the complex in the order given.
  const bool complex = strands.size() > 2;
  const std::string& s1 = strands[0];
  const std::string s2 = two ? strands[1] : complex ? later_strands(strands) : std::string();
  helixkit::ensemble_options options;
  options.probabilities = s.probabilities;
  options.threshold = kListedProbability;
  options.samples = s.samples;
  options.seed = s.seed;
  if (!s.totals.empty() && !complex) {
    options.total1 = s.totals[0];
    if (two) options.total2 = s.totals[1];
  }
  const helixkit::ensemble_result e =
      complex ? helixkit::complex_ensemble(s.parameters(), strands, options)
              : helixkit::ensemble(s.parameters(), s1, s2, options);
  std::vector<cell> cells = {cell::str(r.name), cell::str(s1),
                             two || complex ? cell::str(s2) : cell::na(), cell::energy(e.energy)};
  // The least structure of the ensemble's own model (the suboptimal search's first, which
  // may differ from mfe's), while it fits in a structure entry.
  if (e.mfe_structure) {
    cells.push_back(cell::energy(*e.mfe_energy));
    cells.push_back(cell::str(*e.mfe_structure));
    cells.push_back(cell::significant(*e.mfe_probability));
  }
  cells.resize(7, cell::na());

  if (e.concentrations) {
    const helixkit::concentrations& c = *e.concentrations;
    auto value = [](const std::optional<double>& v) {
      return v ? cell::significant(*v) : cell::na();
    };
    cells.insert(cells.end(), {cell::significant(c.A), value(c.B), value(c.AB),
                               cell::significant(c.AA), value(c.BB)});
  } else if (!s.totals.empty()) {
    cells.resize(cells.size() + 5, cell::na());  // a complex: helixfold tube
  }
  if (s.probabilities) {
    std::string text;
    json array = json::array();
    for (const helixkit::pair_probability& p : e.pairs) {
      const cell probability = cell::significant(p.probability);
      if (!text.empty()) text += ';';
      text += std::to_string(p.i + 1) + ' ' + std::to_string(p.j + 1) + ' ' + probability.text;
      array.push_back({p.i + 1, p.j + 1, std::strtod(probability.text.c_str(), nullptr)});
    }
    cells.push_back(cell::list(text, array));
  }
  if (s.samples > 0) {
    std::string text;
    json array = json::array();
    for (const std::string& structure : e.samples) {
      if (!text.empty()) text += ';';
      text += structure;
      array.push_back(structure);
    }
    cells.push_back(cell::list(text, array));
  }
  o.out = format_line(s, pf_columns(s), cells);
  return o;
}

const std::vector<const char*> kMeltColumns = {"name", "temperature", "fraction"};
const std::vector<const char*> kMidpointColumns = {"name", "midpoint"};

outcome do_melt(const record& r, const settings& s) {
  outcome o;
  std::vector<std::string> strands;
  if (!strands_of(r, s, strands, o)) return o;
  const helixkit::melt_curve curve = helixkit::melt(
      s.grid, strands[0], strands.size() == 2 ? strands[1] : std::string(), s.conc, s.conc);
  if (s.midpoint) {
    o.out = format_line(s, kMidpointColumns,
                        {cell::str(r.name), curve.midpoint ? cell::temperature(*curve.midpoint)
                                                           : cell::na()});
    return o;
  }
  for (size_t k = 0; k < curve.temperatures.size(); ++k)
    o.out += format_line(s, kMeltColumns,
                         {cell::str(r.name), cell::temperature(curve.temperatures[k]),
                          cell::significant(curve.fractions[k])});
  return o;
}

// ---- records in batches ----

// Writes the problems the reader has met so far (a file that cannot be read) onto standard
// error; false when there were any.
bool report_problems(record_reader& reader) {
  const std::string problems = reader.take_problems();
  if (problems.empty()) return true;
  write_err(problems);
  return false;
}

// Reads, computes and writes the records in batches of 64 a thread, so that no more than a
// batch is held however long the input; true when every record and input was good.
template <class Work>
bool run_records(record_reader& reader, int thread_count, const Work& work) {
  bool clean = true;
  const size_t batch_size = 64 * static_cast<size_t>(thread_count);
  std::vector<record> batch;
  std::vector<outcome> results;
  bool more = true;
  while (more) {
    batch.clear();
    record r;
    while (batch.size() < batch_size && (more = reader.next(r))) batch.push_back(std::move(r));
    if (!report_problems(reader)) clean = false;
    if (batch.empty()) break;
    // Each record's outcome into its own slot, written as soon as it and those before it
    // are done; a failed write ends the run once the workers have stopped.
    results.assign(batch.size(), outcome());
    int write_error = 0;
    const bool written = helixkit::ordered_parallel(
        batch.size(), thread_count, batch.size(), [&](size_t k) { results[k] = work(batch[k]); },
        [&](size_t k) {
          const outcome o = std::move(results[k]);
          if (!o.err.empty()) clean = false;
          if (!o.note.empty()) any_list_cut = true;
          if (put_out(o.out) && put_err(o.err + o.note)) return true;
          write_error = errno;
          return false;
        });
    if (!written) output_failed(write_error);
  }
  reader.finish();
  if (!report_problems(reader)) clean = false;
  return clean;
}

// ---- crosstalk ----

crosstalk_mode mode_of(const std::string& name) {
  // The option accepts only the three names, so what falls through to the last line is
  // word-complement.
  if (name == "word-word") return crosstalk_mode::word_word;
  if (name == "complement-complement") return crosstalk_mode::complement_complement;
  return crosstalk_mode::word_complement;
}

std::string reverse_complement(const std::string& word, bool rna) {
  return helixkit::reverse_complement(word, rna ? "rna" : "dna");
}

helixkit::crosstalk_measure measure_of(const std::string& name) {
  if (name == "ensemble") return helixkit::crosstalk_measure::ensemble;
  if (name == "bound") return helixkit::crosstalk_measure::bound;
  return helixkit::crosstalk_measure::mfe;
}

// The name of a cross-talk value in the --top columns and the JSON rows.
const char* measure_column(helixkit::crosstalk_measure measure) {
  switch (measure) {
    case helixkit::crosstalk_measure::ensemble: return "dG_ensemble";
    case helixkit::crosstalk_measure::bound: return "bound";
    default: return "dG";
  }
}

// The measure as a picture's title names it.
std::string measure_title(helixkit::crosstalk_measure measure, double conc) {
  if (measure == helixkit::crosstalk_measure::ensemble) return "ensemble free energy";
  if (measure == helixkit::crosstalk_measure::mfe) return "minimum free energy";
  char text[64];
  std::snprintf(text, sizeof text, "fraction bound at %g M", conc);
  return text;
}

// Draws and writes a picture file whole; false, with the reason on standard error, when it
// cannot be drawn or written (no file is left in its place).
template <class Draw>
bool write_drawing(const std::string& path, const Draw& draw) {
  try {
    helixkit::write_file(path, draw());
  } catch (const helixkit::error& e) {
    write_err("helixfold: " + one_line(e.what()) + "\n");
    return false;
  }
  return true;
}

// The words of word files (wordenergy's, or one a line, or FASTA), each one strand; a bad
// record is reported and skipped. False when one was bad or a file could not be read.
bool read_words(const settings& s, const std::vector<std::string>& files,
                std::vector<std::string>& words, std::vector<std::string>& names) {
  record_reader reader(files, false, true);
  bool clean = true;
  record r;
  while (reader.next(r)) {
    std::vector<std::string> strands;
    std::string what;
    if (!split_strands(r.text, s.rna, strands, what)) {
      clean = false;
      write_err(problem_of(r, what));
    } else if (strands.size() != 1) {
      clean = false;
      write_err(problem_of(r, "a word is one strand, without &"));
    } else {
      words.push_back(strands[0]);
      names.push_back(r.name);
    }
    if (!report_problems(reader)) clean = false;
  }
  reader.finish();
  if (!report_problems(reader)) clean = false;
  return clean;
}

bool run_crosstalk(const settings& s, int thread_count) {
  std::vector<std::string> words, names;
  bool clean = read_words(s, s.files, words, names);

  const crosstalk_mode mode = mode_of(s.mode);
  const helixkit::crosstalk_measure measure = measure_of(s.measure);
  const bool bound = measure == helixkit::crosstalk_measure::bound;
  const std::vector<double> m =
      helixkit::crosstalk(s.parameters(), words, static_cast<helixkit::crosstalk_mode>(mode),
                          thread_count, measure, s.conc);
  // Energies with two decimals; fractions bound, which span many decades, with six digits.
  auto value = [bound](double v) { return bound ? cell::significant(v) : cell::energy(v); };
  auto text = [bound](double v) { return bound ? cell::significant(v).text : fixed(v, 2); };
  const char* value_name = measure_column(measure);
  const size_t n = words.size();
  std::vector<std::string> complements(n);
  for (size_t i = 0; i < n; ++i) complements[i] = reverse_complement(words[i], s.rna);
  const bool first_complement = mode == crosstalk_mode::complement_complement;
  const bool second_complement = mode != crosstalk_mode::word_word;

  std::string out;
  if (s.top > 0) {
    // The unintended pairs: for word-complement every entry off the diagonal (the diagonal
    // is the intended duplex); for word-word and complement-complement, whose matrices pair
    // like strands, each unordered pair once, the diagonal included: a strand with itself
    // is a homodimer, unintended too.
    struct pair_entry {
      size_t i, j;
      double energy;
    };
    std::vector<pair_entry> pairs;
    for (size_t i = 0; i < n; ++i)
      for (size_t j = 0; j < n; ++j) {
        const bool intended = mode == crosstalk_mode::word_complement && i == j;
        if (intended || (mode != crosstalk_mode::word_complement && j < i)) continue;
        pairs.push_back({i, j, m[i * n + j]});
      }
    // The strongest first: the lowest energy, or the largest fraction bound.
    std::stable_sort(pairs.begin(), pairs.end(), [bound](const pair_entry& a, const pair_entry& b) {
      return bound ? a.energy > b.energy : a.energy < b.energy;
    });
    pairs.resize(std::min(pairs.size(), static_cast<size_t>(s.top)));
    const std::vector<const char*> columns = {"rank",    "name1",   "name2",
                                              "strand1", "strand2", value_name};
    if (!s.json_output()) out += header_line(columns);
    auto label = [](const std::string& name, bool complemented) {
      return complemented ? "wcc(" + name + ")" : name;
    };
    for (size_t k = 0; k < pairs.size(); ++k) {
      const pair_entry& p = pairs[k];
      out += format_line(
          s, columns,
          {cell::integer(static_cast<long>(k + 1)), cell::str(label(names[p.i], first_complement)),
           cell::str(label(names[p.j], second_complement)),
           cell::str(first_complement ? complements[p.i] : words[p.i]),
           cell::str(second_complement ? complements[p.j] : words[p.j]), value(p.energy)});
    }
  } else if (!s.json_output()) {
    out += "name\tsequence";
    for (const std::string& name : names) out += '\t' + name;
    out += '\n';
    for (size_t i = 0; i < n; ++i) {
      out += names[i] + '\t' + words[i];
      for (size_t j = 0; j < n; ++j) out += '\t' + text(m[i * n + j]);
      out += '\n';
    }
  } else {
    for (size_t i = 0; i < n; ++i) {
      json row;
      row["name"] = names[i];
      row["sequence"] = words[i];
      json energies = json::array();
      for (size_t j = 0; j < n; ++j)
        energies.push_back(std::strtod(text(m[i * n + j]).c_str(), nullptr));
      row[value_name] = energies;
      out += json_text(row);
    }
  }
  if (!s.svg.empty() && !write_drawing(s.svg, [&] {
        return helixkit::crosstalk_svg(names, m, measure,
                                       "Cross-talk of " + std::to_string(n) + " words, " +
                                           measure_title(measure, s.conc));
      }))
    return false;
  write_out(out);
  return clean;
}

// ---- options ----

const char kExitStatus[] =
    "\nEXIT STATUS\n"
    "  0  every record was printed\n"
    "  1  a record was bad (reported on standard error with its file, line, number and name,\n"
    "     and skipped; the others are printed), a file could not be read, the parameter set\n"
    "     could not be loaded, or standard output could not be written\n"
    "  2  usage error: an unknown command or option, or an option value out of range\n"
    "  3  subopt -e: every record was printed, but a list stopped at the search's --limit\n"
    "     (said on standard error with the record); raise --limit for the rest\n";

// Shared by mfe, subopt, tm and pf. eval and crosstalk have an INPUT text of their own, because
// the first needs a structure line and the second accepts a line of counts.
const char kInput[] =
    "\nINPUT\n"
    "  Records come from the FILEs in order, or from standard input when there is none or a\n"
    "  FILE is -. A record is a line, or a FASTA entry: a >name line, then its sequence lines.\n"
    "  Blank lines and lines starting with # are skipped. Letters A, C, G, T, U in either\n"
    "  case; U is read as T for DNA and T as U for RNA.\n";

const char kComplexRecords[] =
    "\nCOMPLEXES\n"
    "  A record of three or four strands, S1&S2&S3 or S1&S2&S3&S4, is a complex in that order:\n"
    "  only its connected structures count (every strand paired into one structure, no strand\n"
    "  end in the exterior loop's unpaired part, a loop holds at most one strand end), and\n"
    "  strand2 holds the strands after the first joined by &. mfe gives the least of them\n"
    "  (dG, structure and dH NA when the strands cannot connect; no Tm), pf their ensemble\n"
    "  (no concentrations: helixfold tube gives those), eval the energies of a given one (no\n"
    "  dG_always_dangle).\n";

const char kTmFormula[] =
    "\nMELTING TEMPERATURE\n"
    "  Tm = dH / (dS + R ln k) - 273.15 at 1 M Na+, R = 1.98717 cal/(mol K), with strand 1 at A\n"
    "  and strand 2 at B (--conc C: A = B = C):\n"
    "    two different strands: k = (A + B) / 4 when A = B (C/2), k = max(A,B) - min(A,B)/2\n"
    "      otherwise;\n"
    "    one self-complementary strand (a strand with itself): k = A + B (2C).\n"
    "  Then the ions (--na, --mg, --dntp in mol/L) under --salt-model: owczarzy (default)\n"
    "  1/Tm = 1/Tm(1 M) + (4.29 fGC - 3.95) 1e-5 ln[Na+] + 9.40e-6 ln^2[Na+] while\n"
    "  sqrt([Mg2+])/[Na+] < 0.22, else the Mg2+ form of 2008 (mixed below 6) with the free\n"
    "  Mg2+ left by the dNTPs; wetmur: Tm(1 M) + 16.6 log10([Na+]/(1 + 0.7 [Na+])) + 3.825452.\n"
    "  docs/salt.md has every coefficient. The free energies of DNA folds take the salt\n"
    "  term of the ions too (owczarzy): -T 0.368 ln[Na+eq] cal/mol per loop closed by a pair.\n";

// ---- checks of the numeric options ----
//
// Each names what is wrong in words: not a number, not finite, or outside its range
// (CLI11 puts the option's name in front).

// A whole decimal number: optional blanks around it, nothing else; false otherwise.
bool parse_number(const std::string& text, double& value) {
  const char* begin = text.c_str();
  char* end = nullptr;
  errno = 0;
  value = std::strtod(begin, &end);
  if (end == begin) return false;
  while (std::isspace(static_cast<unsigned char>(*end))) ++end;
  return *end == '\0';
}

// A finite number from low to high (above low when low_open), with the unit of the range.
CLI::Validator number_from(double low, double high, bool low_open, const std::string& unit) {
  return CLI::Validator(
      [=](std::string& text) -> std::string {
        double value = 0;
        if (!parse_number(text, value)) return quoted_text::quoted(text) + " is not a number";
        if (!std::isfinite(value)) return quoted_text::quoted(text) + " is not a finite number";
        if (low_open ? value > low && value <= high : value >= low && value <= high)
          return std::string();
        if (low_open && low == 0 && value <= 0) return "must be positive, not " + quoted_text::quoted(text);
        return std::string("must be ") + (low_open ? "above " : "from ") + shortest(low) +
               (low_open ? " and at most " : " to ") + shortest(high) + unit + ", not " +
               quoted_text::quoted(text);
      },
      "");
}

// A whole number of at least low, written in decimal digits.
CLI::Validator whole_number_from(long long low) {
  return CLI::Validator(
      [=](std::string& text) -> std::string {
        long long value = 0;
        if (!CLI::detail::lexical_cast(text, value)) return quoted_text::quoted(text) + " is not a whole number";
        if (value < low)
          return "must be " + std::string(low == 1 ? "positive" : "at least " + std::to_string(low)) +
                 ", not " + quoted_text::quoted(text);
        return std::string();
      },
      "");
}

// A seed: decimal digits only, 0 to 2^64-1.
CLI::Validator seed_number() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        const bool digits = !text.empty() && text.size() <= 20 &&
                            std::all_of(text.begin(), text.end(),
                                        [](char c) { return c >= '0' && c <= '9'; });
        errno = 0;
        if (digits) (void)std::strtoull(text.c_str(), nullptr, 10);
        if (!digits || errno == ERANGE)
          return "must be a whole number from 0 to 18446744073709551615, not " + quoted_text::quoted(text);
        return std::string();
      },
      "");
}

void add_common_options(CLI::App* sub, settings& s, bool folds) {
  auto dna = sub->add_flag("--dna", s.dna, "DNA parameters (the default)");
  auto rna = sub->add_flag("--rna", s.rna, "RNA parameters");
  dna->excludes(rna);
  sub->add_option("-T,--temperature", s.temperature,
                  folds ? "degrees Celsius, 0 to 100 (default 37)"
                        : "degrees Celsius, 0 to 100; no effect on this command")
      ->check(number_from(0.0, 100.0, false, " degrees C"));
  sub->add_option("--format", s.format,
                  "tsv (a header line, then tab-separated) or json (JSON "
                  "Lines: one object per line, named fields)")
      ->check(CLI::IsMember({"tsv", "json"}));
  sub->add_option("--threads", s.threads,
                  "threads, 0 for every core (default); the output is the same for any number")
      ->check(CLI::Range(0, kMaxThreads));
  sub->add_option("-o,--output", s.output,
                  "write to this file instead of standard output: into a temporary file beside "
                  "it, renamed to FILE at the end, so that FILE is whole or absent");
  sub->add_option("FILE", s.files, "input files; standard input when none, or for -");
}

// Usage lines of the commands as they are typed: "helixfold mfe [OPTIONS] [FILE...]".
class usage_formatter : public CLI::Formatter {
 public:
  std::string make_usage(const CLI::App* app, std::string name) const override {
    std::string usage = CLI::Formatter::make_usage(app, name);
    // The top-level program already carries its full name; only subcommands need the prefix.
    if (app->get_parent() == nullptr) return usage;
    const std::string plain = "Usage: " + app->get_name();
    // If the expected text does not occur, the usage is returned as the library made it.
    if (usage.find(plain) != std::string::npos)
      usage.replace(usage.find(plain), plain.size(), "Usage: helixfold " + app->get_name());
    return usage;
  }
};

// One concentration in mol/L: a finite number, above 0 (or 0 too when zero_allowed).
bool parse_concentration(const std::string& part, bool zero_allowed, double& value) {
  char* end = nullptr;
  errno = 0;
  value = std::strtod(part.c_str(), &end);
  return !part.empty() && *end == '\0' && errno == 0 && std::isfinite(value) &&
         (value > 0 || (zero_allowed && value == 0)) &&
         value <= helixkit::kMaxStrandConcentration &&
         !std::isspace(static_cast<unsigned char>(part[0]));
}

// mfe and tm --conc: C for each strand, or A,B for strand 1 and strand 2.
bool parse_strand_concentrations(const std::string& text, std::vector<double>& values) {
  values.clear();
  const size_t comma = text.find(',');
  const std::vector<std::string> parts =
      comma == std::string::npos ? std::vector<std::string>{text}
                                 : std::vector<std::string>{text.substr(0, comma),
                                                            text.substr(comma + 1)};
  for (const std::string& part : parts) {
    double value = 0;
    if (!parse_concentration(part, false, value)) return false;
    values.push_back(value);
  }
  return true;
}

void read_strand_concentrations(settings& s) {
  std::vector<double> values;
  if (s.conc_text.empty() || !parse_strand_concentrations(s.conc_text, values)) return;
  s.conc = values[0];
  if (values.size() == 2) s.conc2 = values[1];
}

void add_concentrations(CLI::App* sub, settings& s) {
  sub->add_option("--conc", s.conc_text,
                  "C: mol/L of each strand (default 1e-7); A,B: strand 1 at A, strand 2 (tm: "
                  "the complement) at B")
      ->check([](const std::string& text) {
        std::vector<double> values;
        return parse_strand_concentrations(text, values)
                   ? std::string()
                   : "give C or A,B in mol/L, each above 0 and at most 1, not " + text;
      });
  sub->add_option("--na", s.na, "mol/L of sodium (default 1)")
      ->check(number_from(0.0, 1e9, true, " mol/L"));  // the ions' own ranges: ion_problem
}

// The ionic conditions, the same on every command: --na where the command has none yet,
// --mg, --dntp and --salt-model.
void add_ions(CLI::App* sub, settings& s) {
  if (sub->get_option_no_throw("--na") == nullptr)
    sub->add_option("--na", s.na, "mol/L of sodium (default 1)")
      ->check(number_from(0.0, 1e9, true, " mol/L"));  // the ions' own ranges: ion_problem
  sub->add_option("--mg", s.mg, "mol/L of Mg2+ (default 0)");
  sub->add_option("--dntp", s.dntp, "mol/L of dNTP, which binds Mg2+ (default 0; needs --mg)");
  sub->add_option("--salt-model", s.salt_model,
                  "owczarzy (default): the Owczarzy 2004 sodium and 2008 magnesium corrections "
                  "of Tm and the per-phosphate salt term of DNA folding energies; wetmur: the "
                  "earlier sequence-blind sodium term 16.6 log10(Na/(1 + 0.7 Na)) on Tm only, "
                  "no magnesium (docs/salt.md)")
      ->check(CLI::IsMember({"owczarzy", "wetmur"}));
}

// The ions refused before anything is computed: the option at fault and its value.
bool ions_refused(const settings& s) {
  const char* const names[3] = {"--na", "--mg", "--dntp"};
  const std::string problem = helixkit::ion_problem(s.ions(), names);
  if (problem.empty()) return false;
  std::fprintf(stderr, "helixfold: %s\n", problem.c_str());
  return true;
}

// pf --conc A,B: two finite numbers, neither negative, and nothing else.
bool parse_totals(const std::string& text, std::vector<double>& values) {
  values.clear();
  const size_t comma = text.find(',');
  if (comma == std::string::npos) return false;
  for (const std::string& part : {text.substr(0, comma), text.substr(comma + 1)}) {
    double value = 0;
    if (!parse_concentration(part, true, value)) return false;
    values.push_back(value);
  }
  return true;
}

// ---- one record drawn ----

// The one record of the input; false, with the reason on standard error, when the input
// holds none or more than one, or cannot be read.
bool read_one_record(const settings& s, bool with_structures, record& r) {
  record_reader reader(s.files, with_structures, false);
  long count = 0;
  record next;
  while (reader.next(next))
    if (++count == 1) r = next;
  reader.finish();
  if (!report_problems(reader)) return false;
  if (count != 1) {
    write_err("helixfold: a drawing takes one record; the input holds " + std::to_string(count) +
              "\n");
    return false;
  }
  return true;
}

const std::vector<const char*> kDrawColumns = {"name", "structure", "svg"};

bool run_draw(const settings& s) {
  record r;
  if (!read_one_record(s, true, r)) return false;
  outcome o;
  std::vector<std::string> strands;
  if (!strands_of(r, s, strands, o)) {
    write_err(o.err);
    return false;
  }
  try {
    helixkit::structure_drawing d;
    d.strands = strands;
    d.title = r.name;
    if (r.has_structure) {
      d.structure = r.structure;
    } else {
      const helixkit::fold f = helixkit::mfe(s.parameters(), strands[0],
                                             strands.size() == 2 ? strands[1] : std::string());
      d.structure = f.structure;
      d.title += ": MFE " + fixed(f.energy, 2) + " kcal/mol";
    }
    if (s.probabilities) {
      d.probabilities = helixkit::state_probabilities(
          s.parameters(), strands[0], strands.size() == 2 ? strands[1] : std::string(),
          d.structure);
      d.title += ", coloured by the probability of each base's state";
    }
    if (!write_drawing(s.svg, [&] { return helixkit::structure_svg(d); })) return false;
    if (!s.json_output()) write_out(header_line(kDrawColumns));
    write_out(format_line(s, kDrawColumns,
                          {cell::str(r.name), cell::str(d.structure), cell::str(s.svg)}));
  } catch (const helixkit::error& e) {
    write_err(problem_of(r, one_line(e.what())));
    return false;
  }
  return true;
}

// pf of one record with its dot plot: the line pf prints, then the file.
bool run_pf_dotplot(const settings& s) {
  record r;
  if (!read_one_record(s, false, r)) return false;
  try {
    const outcome line = do_pf(r, s);
    if (!line.err.empty()) {
      write_err(line.err);
      return false;
    }
    std::vector<std::string> strands;
    outcome o;
    // The dot plot is of one strand or two: a complex's record is refused as draw refuses it.
    if (!strands_of(r, s, strands, o)) {
      write_err(o.err);
      return false;
    }
    if (!write_drawing(s.dotplot, [&] {
          return helixkit::dotplot_svg(s.parameters(), strands[0],
                                       strands.size() == 2 ? strands[1] : std::string(), r.name);
        }))
      return false;
    if (!s.json_output()) write_out(header_line(pf_columns(s)));
    write_out(line.out);
  } catch (const helixkit::error& e) {
    write_err(problem_of(r, one_line(e.what())));
    return false;
  }
  return true;
}

// ---- the commands ----
//
// Each command adds its subcommand, its options and its help to the command line, and says
// what it runs once the options are read.

struct command {
  CLI::App* sub;
  bool needs_parameters;  // all but tm fold with the parameter set
  bool (*run)(settings& s, int thread_count);
};

// A command over records: the header line (in TSV), then each record's lines in input order.
bool run_record_command(const settings& s, int thread_count,
                        const std::vector<const char*>& columns,
                        outcome (*work)(const record&, const settings&), bool with_structures) {
  if (!s.json_output()) write_out(header_line(columns));
  record_reader reader(s.files, with_structures, false);
  return run_records(reader, thread_count, [&](const record& r) {
    // Input the library refuses skips the record with the library's reason.
    try {
      return work(r, s);
    } catch (const helixkit::error& e) {
      outcome o;
      o.err = problem_of(r, one_line(e.what()));
      return o;
    } catch (const std::exception& e) {
      // Anything else (memory ran out, say) skips the record too; nothing leaves a thread.
      outcome o;
      o.err = problem_of(r, one_line(std::string("cannot compute the record: ") + e.what()));
      return o;
    }
  });
}

command mfe_command(CLI::App& app, settings& s) {
  CLI::App* mfe = app.add_subcommand(
      "mfe",
      "minimum free energy structure of one strand, or of two written S1&S2, or of a complex "
      "of three or four written S1&S2&S3&S4");
  add_common_options(mfe, s, true);
  add_concentrations(mfe, s);
  mfe->footer(
      std::string(kInput) +
      "\nOUTPUT\n"
      "  name, strand1, strand2, dG, structure, dH, Tm: the energies in kcal/mol with two\n"
      "  decimals, the structure in dot-bracket with & at the strand break, Tm in degrees\n"
      "  Celsius with four decimals, of the structure at the strand concentration (--conc)\n"
      "  and sodium (--na). A strand alone has no strand2, dH or Tm (NA, null in JSON);\n"
      "  a pair whose structure holds no base pair has no Tm.\n" +
      std::string(kComplexRecords) + kTmFormula + kExitStatus);
  return {mfe, true, [](settings& run, int threads) {
            read_strand_concentrations(run);
            return run_record_command(run, threads, kMfeColumns, do_mfe, false);
          }};
}

command subopt_command(CLI::App& app, settings& s) {
  CLI::App* subopt =
      app.add_subcommand("subopt", "suboptimal structures of one strand or of two, best first");
  add_common_options(subopt, s, true);
  auto number = subopt->add_option("-n", s.number, "the N best structures, 1 to 100 (default 10)")
                    ->check(CLI::Range(1, 100));
  auto range = subopt
                   ->add_option("-e", s.range,
                                "every structure within RANGE kcal/mol of the minimum, 0 to 1000")
                   ->check(number_from(0.0, 1000.0, false, " kcal/mol"));
  subopt->add_option("--limit", s.limit,
                     "with -e: the most structures the search keeps at a time (default 100; "
                     "each takes about 3 kB); a list cut at it exits with status 3")
      ->check(whole_number_from(1));
  number->excludes(range);
  subopt->footer(std::string(kInput) +
                 "\nOUTPUT\n"
                 "  name, rank, dG, structure: one line per structure, best first. For two\n"
                 "  strands every structure is re-evaluated and the list sorted by that energy,\n"
                 "  the minimum free energy structure first; for one strand the list and the\n"
                 "  energies are the search's own.\n"
                 "  One strand or two only: the suboptimal search of complexes of three or four\n"
                 "  strands is not built (mfe, pf and eval take them).\n" +
                 kExitStatus);
  return {subopt, true, [](settings& run, int threads) {
            if (run.range < 0 && run.number == 0) run.number = 10;
            return run_record_command(run, threads, kSuboptColumns, do_subopt, false);
          }};
}

command eval_command(CLI::App& app, settings& s) {
  CLI::App* eval =
      app.add_subcommand("eval", "free energy and enthalpy of a given structure of two strands, "
                                 "or of a complex of three or four");
  add_common_options(eval, s, true);
  eval->footer(
      "\nINPUT\n"
      "  Each record is a line S1&S2 and the structure on the next line, in dot-bracket with\n"
      "  & at the strand break; a FASTA >name line may come before it. Blank lines and lines\n"
      "  starting with # are skipped. Standard input when there is no FILE, or for -.\n"
      "\nOUTPUT\n"
      "  name, structure, dG, dH, dG_always_dangle (kcal/mol, two decimals): the free energy,\n"
      "  the enthalpy, and the free energy with both dangles on every helix.\n" +
      std::string(kComplexRecords) + kExitStatus);
  return {eval, true, [](settings& run, int threads) {
            return run_record_command(run, threads, kEvalColumns, do_eval, true);
          }};
}

// ---- revcomp ----

const std::vector<const char*> kRevcompColumns = {"name", "sequence", "revcomp", "duplex"};

outcome do_revcomp(const record& r, const settings& s) {
  outcome o;
  std::vector<std::string> strands;
  if (!strands_of(r, s, strands, o)) return o;
  if (strands.size() != 1) {
    o.err = problem_of(r, "revcomp takes one strand");
    return o;
  }
  const std::string complement = helixkit::reverse_complement(strands[0], s.rna ? "rna" : "dna");
  o.out = format_line(s, kRevcompColumns,
                      {cell::str(r.name), cell::str(strands[0]), cell::str(complement),
                       cell::str(strands[0] + "&" + complement)});
  return o;
}

command revcomp_command(CLI::App& app, settings& s) {
  CLI::App* revcomp = app.add_subcommand(
      "revcomp", "the Watson-Crick reverse complement of each strand, and its duplex record");
  add_common_options(revcomp, s, false);
  revcomp->footer(std::string(kInput) +
                  "\nOUTPUT\n"
                  "  name, sequence, revcomp, duplex: the strand, its reverse complement wcc(S)\n"
                  "  (upper case; T for DNA, U for --rna) and the record S&wcc(S) that mfe, subopt\n"
                  "  and pf read (`cut -f4` of the TSV, without its header).\n" +
                  kExitStatus);
  return {revcomp, false, [](settings& run, int threads) {
            return run_record_command(run, threads, kRevcompColumns, do_revcomp, false);
          }};
}

command tm_command(CLI::App& app, settings& s) {
  CLI::App* tm = app.add_subcommand(
      "tm", "melting temperature of each strand's duplex with its exact complement");
  add_common_options(tm, s, false);
  add_concentrations(tm, s);
  tm->footer(std::string(kInput) +
             "\nOUTPUT\n"
             "  name, sequence, Tm: degrees Celsius with four decimals, under the unified\n"
             "  nearest-neighbour DNA model of 2004 at --conc of each strand and --na sodium;\n"
             "  self-complementary strands get the symmetry term. The parameter set, --rna and -T\n"
             "  do not enter; mfe gives the Tm of any pair's structure.\n" +
             kTmFormula + kExitStatus);
  return {tm, false, [](settings& run, int threads) {
            read_strand_concentrations(run);
            return run_record_command(run, threads, kTmColumns, do_tm, false);
          }};
}

command crosstalk_command(CLI::App& app, settings& s) {
  CLI::App* crosstalk = app.add_subcommand(
      "crosstalk", "the cross-talk matrix of a word set: every word with every complement");
  add_common_options(crosstalk, s, true);
  crosstalk
      ->add_option("--mode", s.mode,
                   "word-complement (default): M[i][j] = dG(w_i, wcc(w_j)); word-word: "
                   "dG(w_i, w_j); complement-complement: dG(wcc(w_i), wcc(w_j))")
      ->check(CLI::IsMember({"word-complement", "word-word", "complement-complement"}));
  crosstalk->add_option("--top", s.top, "list only the K strongest unintended pairs")
      ->check(whole_number_from(1));
  crosstalk
      ->add_option("--measure", s.measure,
                   "mfe (default): the minimum free energy; ensemble: the ensemble free energy "
                   "of the pair; bound: the fraction of the first strand in the pair's dimer at "
                   "--conc")
      ->check(CLI::IsMember({"mfe", "ensemble", "bound"}));
  crosstalk->add_option("--conc", s.conc, "mol/L of each strand for --measure bound (default 1e-7)")
      ->check(number_from(0.0, helixkit::kMaxStrandConcentration, true, " mol/L"));
  crosstalk->add_option("--svg", s.svg,
                        "also write the heatmap of the matrix to this SVG file, whole or not at all");
  crosstalk->footer(
      "\nINPUT\n"
      "  Words, one a line or as FASTA; a first line of two numbers (a word file's \"N L\")\n"
      "  gives the number of words, which must match. Blank lines and lines starting with #\n"
      "  are skipped. wcc(w) is the Watson-Crick reverse complement of w.\n"
      "\nOUTPUT\n"
      "  The matrix: a header line name, sequence and the word names, then a line per word:\n"
      "  its name, its sequence and row i of M (kcal/mol). The diagonal of the default mode is\n"
      "  each word with its own complement, the intended duplex; everything else is\n"
      "  cross-talk. JSON: an object per word with name, sequence and dG, the row.\n"
      "  With --top K: rank, name1, name2, strand1, strand2, dG of the K most stable\n"
      "  unintended pairs (off the diagonal; for word-word and complement-complement each\n"
      "  pair once, each strand with itself included), strongest first.\n"
      "  --measure ensemble gives -RT ln Z of each pair (kcal/mol, two decimals; the column\n"
      "  and the JSON field dG_ensemble); --measure bound the fraction of the first strand in\n"
      "  the pair's dimer at equilibrium, each strand at --conc total and the homodimers\n"
      "  competing (six significant digits; the column and the JSON field bound), ranked by\n"
      "  --top from the largest.\n" +
      std::string(kExitStatus));
  return {crosstalk, true, [](settings& run, int threads) { return run_crosstalk(run, threads); }};
}

command pf_command(CLI::App& app, settings& s) {
  CLI::App* pf =
      app.add_subcommand("pf",
                         "the Boltzmann ensemble of one strand or of two (or of a complex of up "
                         "to four): its free energy, pair probabilities, samples and dimer "
                         "concentrations");
  add_common_options(pf, s, true);
  pf->add_flag("--probabilities", s.probabilities,
               "list every base pair of probability at least 0.001");
  auto sample = pf->add_option("--sample", s.samples,
                               "K structures drawn from the Boltzmann distribution, 1 to 1000000")
                    ->check(CLI::Range(1, 1000000));
  pf->add_option("--seed", s.seed, "seed of the samples' generator, 0 to 2^64-1 (default 1)")
      ->check(seed_number())
      ->needs(sample);
  pf->add_option("--conc", s.totals_text,
                 "A,B: total mol/L of strand 1 (A) and strand 2 (B), each 0 to 1; the "
                 "equilibrium concentrations of A, B, AB, AA and BB")
      ->check([](const std::string& text) {
        std::vector<double> values;
        return parse_totals(text, values) ? std::string()
                                          : "give two concentrations A,B in mol/L, each "
                                            "from 0 to 1, not " +
                                                quoted_text::quoted(text);
      });
  pf->add_option("--dotplot", s.dotplot,
                 "write the dot plot of the one record to this SVG file, whole or not at all: "
                 "pair probabilities above the diagonal, the MFE structure below");
  pf->footer(
      std::string(kInput) +
      "\nOUTPUT\n"
      "  One line per record: name, strand1, strand2, dG, mfe_dG, mfe_structure, p_mfe.\n"
      "  dG is the ensemble free energy -RT ln Z (kcal/mol, two decimals), Z summed over every\n"
      "  structure of the suboptimal model (subopt's structure space, each structure once),\n"
      "  RT from the temperature (-T). mfe_dG and mfe_structure are the least structure of\n"
      "  that model, which may differ from mfe's, and p_mfe its probability in the ensemble.\n"
      "  Two strands of more than 2998 bases together (one of more than 2999) have no\n"
      "  mfe_dG, mfe_structure or p_mfe (NA, null in JSON). Probabilities and concentrations\n"
      "  carry six significant digits.\n"
      "  --conc A,B adds conc_A, conc_B, conc_AB, conc_AA, conc_BB: the equilibrium\n"
      "  concentrations (mol/L) of the free strands and of the three dimers, from the totals\n"
      "  A of strand 1 and B of strand 2 (A = [A] + [AB] + 2 [AA], B = [B] + [AB] + 2 [BB]).\n"
      "  A strand alone gives conc_A and conc_AA with itself at total A; the others NA.\n"
      "  --probabilities adds pairs: every pair i j of probability p >= 0.001, positions of\n"
      "  the joined strands from 1 (strand 2 starts after strand 1's last base), by i then j,\n"
      "  as \"i j p\" joined by ';' (empty for none); in JSON an array of [i, j, p].\n"
      "  --sample K adds samples: K structures drawn from the distribution, with & at the\n"
      "  strand break, joined by ';' (in JSON an array). Each record's samples come from the\n"
      "  generator seeded with --seed, so a record draws the same wherever it stands.\n" +
      std::string(kComplexRecords) + kExitStatus);
  return {pf, true, [](settings& run, int threads) {
            if (!run.totals_text.empty()) parse_totals(run.totals_text, run.totals);
            if (!run.dotplot.empty()) return run_pf_dotplot(run);
            return run_record_command(run, threads, pf_columns(run), do_pf, false);
          }};
}

command melt_command(CLI::App& app, settings& s) {
  CLI::App* melt = app.add_subcommand(
      "melt", "melting curves: the fraction of strands in a duplex (or folded) over temperature");
  add_common_options(melt, s, false);
  melt->add_option("--from", s.from, "first temperature of the grid, 0 to 100 (default 20)")
      ->check(number_from(0.0, 100.0, false, " degrees C"));
  melt->add_option("--to", s.to, "last temperature of the grid, 0 to 100 (default 90)")
      ->check(number_from(0.0, 100.0, false, " degrees C"));
  melt->add_option("--step", s.step, "degrees between the grid's temperatures (default 1)")
      ->check([](const std::string& text) {
        char* end = nullptr;
        const double value = std::strtod(text.c_str(), &end);
        return *end == '\0' && value > 0 ? std::string()
                                         : "the step must be more than 0 degrees, not " + text;
      });
  melt->add_option("--conc", s.conc, "mol/L of each strand (default 1e-7)")
      ->check(number_from(0.0, helixkit::kMaxStrandConcentration, true, " mol/L"));
  melt->add_flag("--midpoint", s.midpoint,
                 "a line per record: the temperature where half is bound (or folded)");
  melt->footer(
      std::string(kInput) +
      "\nOUTPUT\n"
      "  name, temperature, fraction: a line per record and temperature of the grid (--from,\n"
      "  --to, --step; degrees Celsius with four decimals), the parameter set loaded at each.\n"
      "  For two strands S1&S2, each at --conc, fraction is the share of the strands in a\n"
      "  dimer (AB, AA or BB) at the equilibrium of the ensemble (pf --conc); for one strand,\n"
      "  the probability that it is folded (any structure but the open chain). Six\n"
      "  significant digits.\n"
      "  With --midpoint: name, midpoint, the first temperature where the fraction falls\n"
      "  through 0.5, interpolated linearly on the grid (NA when it does not on the grid).\n"
      "  A grid whose --to lies below --from is refused (exit status 1).\n" +
      kExitStatus);
  return {melt, true, [](settings& run, int threads) {
            try {
              run.grid = helixkit::parameter_sets_at(
                  run.parameters(), helixkit::temperature_grid(run.from, run.to, run.step));
            } catch (const helixkit::error& e) {
              std::fprintf(stderr, "helixfold melt: %s\n", one_line(e.what()).c_str());
              return false;
            }
            return run_record_command(run, threads, run.midpoint ? kMidpointColumns : kMeltColumns,
                                      do_melt, false);
          }};
}

command draw_command(CLI::App& app, settings& s) {
  CLI::App* draw = app.add_subcommand(
      "draw", "an SVG drawing of one record's structure (given, or its MFE)");
  add_common_options(draw, s, true);
  draw->add_option("--svg", s.svg, "the SVG file to write")->required();
  draw->add_flag("--probabilities", s.probabilities,
                 "colour each base by the probability of its state in the ensemble");
  draw->footer(
      "\nINPUT\n"
      "  One record: a line of one strand or S1&S2 (a FASTA >name line may come before it),\n"
      "  and optionally the structure to draw on the next line (dot-bracket, & at the strand\n"
      "  break); without one, the MFE structure is drawn. Blank lines and lines starting with\n"
      "  # are skipped. Standard input when there is no FILE, or for -.\n"
      "\nOUTPUT\n"
      "  The SVG file: the bases on a radial loop layout, each strand in its colour with its\n"
      "  5' and 3' ends marked, the pairs as lines; with --probabilities each base filled by\n"
      "  the probability, in the ensemble (pf), of its state in the drawn structure (paired\n"
      "  with its partner, or unpaired). The file is written whole or not at all. On\n"
      "  standard output: name, structure, svg.\n" +
      std::string(kExitStatus));
  return {draw, true, [](settings& run, int) { return run_draw(run); }};
}

command design_command(CLI::App& app, settings& s);  // below, with the design

// The commands over records, in the order of the help, each with the ionic conditions.
std::vector<command> record_commands(CLI::App& app, settings& s) {
  std::vector<command> commands = {mfe_command(app, s),       subopt_command(app, s),
                                   eval_command(app, s),      tm_command(app, s),
                                   crosstalk_command(app, s), pf_command(app, s),
                                   melt_command(app, s)};
  for (const command& c : commands) add_ions(c.sub, s);
  return commands;
}

// The options of serve, which runs no record command itself.
struct serve_settings {
  std::string host = "127.0.0.1";
  int port = 8080;
  helixfold::serve_limits limits;
};
serve_settings& serve_options() {
  static serve_settings options;
  return options;
}

// What the API serves: every record command with its options by their long names (subopt's
// -n and -e by their letters), but those that read or write files or that the server sets
// itself.
std::vector<helixfold::served_command> served_commands() {
  settings probe;
  CLI::App app;
  std::vector<helixfold::served_command> served;
  const std::vector<std::string> kNotServed = {"help",   "format", "threads", "svg",
                                               "dotplot", "output", "keep"};
  std::vector<command> served_list = record_commands(app, probe);
  served_list.push_back(design_command(app, probe));
  add_ions(served_list.back().sub, probe);
  for (const command& c : served_list) {
    helixfold::served_command sc{c.sub->get_name(), {}};
    for (const CLI::Option* o : c.sub->get_options()) {
      if (o->get_positional()) continue;
      const std::vector<std::string>& longs = o->get_lnames();
      const std::vector<std::string>& shorts = o->get_snames();
      const std::string name = !longs.empty() ? longs[0] : (!shorts.empty() ? shorts[0] : "");
      if (name.empty() ||
          std::find(kNotServed.begin(), kNotServed.end(), name) != kNotServed.end())
        continue;
      sc.options.push_back({name, (longs.empty() ? "-" : "--") + name, o->get_expected_max() != 0});
    }
    served.push_back(sc);
  }
  return served;
}

command serve_command(CLI::App& app, settings&) {
  CLI::App* serve = app.add_subcommand(
      "serve", "a web page and a JSON API of these commands on this machine");
  serve_settings& o = serve_options();
  serve->add_option("--host", o.host, "address to listen on (default 127.0.0.1: this machine only)");
  serve->add_option("--port", o.port, "port to listen on (default 8080; 0: any free port)")
      ->check(CLI::Range(0, 65535));
  serve->add_option("--max-request", o.limits.max_request, "bytes of one request (default 1048576)")
      ->check(CLI::Range(std::size_t{1}, std::size_t{1} << 30));
  serve->add_option("--max-records", o.limits.max_records, "records of one request (default 1000)")
      ->check(CLI::Range(1, 1000000));
  serve->add_option("--max-length", o.limits.max_length,
                    "bases of one record, its strands together (default 500)")
      ->check(CLI::Range(1, 6000));
  serve->add_option("--max-jobs", o.limits.max_jobs, "jobs at once (default 2)")
      ->check(CLI::Range(1, 1024));
  serve->add_option("--job-time", o.limits.job_seconds, "seconds of one job (default 60)")
      ->check(number_from(0.01, 86400.0, false, " s"));
  serve->add_option("--job-threads", o.limits.job_threads, "threads of one job (default 1)")
      ->check(CLI::Range(1, kMaxThreads));
  serve->footer(
      "\nSERVES\n"
      "  GET / : the page (word sets, pairs, design); POST /api/COMMAND for mfe, subopt, eval,\n"
      "  tm, crosstalk, pf, melt and design with a JSON body {\"records\": [...], \"options\":\n"
      "  {...}}: the\n"
      "  records as the command reads them, the options by the command's long names\n"
      "  (subopt's n and e by their letters), switches as true or false. The answer is\n"
      "  {\"results\": [...], \"errors\": [...]}: each result the object that the command's\n"
      "  --format json prints, each error the record and the reason. A request refused\n"
      "  gets {\"error\": \"...\"} with a 4xx status (413 over a limit, 422 a bad option),\n"
      "  503 when the jobs are all taken or a job is past its time (it is stopped).\n"
      "  Options that read or write files are not served. docs/web.md has the limits.\n" +
      std::string(kExitStatus));
  return {serve, false, [](settings&, int) {
            const serve_settings& options = serve_options();
            std::vector<char> self(4096);
            const ssize_t length = readlink("/proc/self/exe", self.data(), self.size() - 1);
            const std::string program =
                length > 0 ? std::string(self.data(), static_cast<std::size_t>(length)) : "";
            return helixfold::serve(options.host, options.port, options.limits, served_commands(),
                                    program) == 0;
          }};
}

// ---- design ----

constexpr int kConstraintUnmet = 3;

// MIN:MAX, two finite numbers; false for anything else.
bool parse_window(const std::string& text, double& low, double& high) {
  const size_t colon = text.find(':');
  if (colon == std::string::npos) return false;
  double values[2];
  const std::string parts[2] = {text.substr(0, colon), text.substr(colon + 1)};
  for (int k = 0; k < 2; ++k) {
    char* end = nullptr;
    errno = 0;
    values[k] = std::strtod(parts[k].c_str(), &end);
    if (parts[k].empty() || *end != '\0' || errno != 0 || !std::isfinite(values[k]) ||
        std::isspace(static_cast<unsigned char>(parts[k][0])))
      return false;
  }
  low = values[0];
  high = values[1];
  return true;
}

std::string window_check(const std::string& text) {
  double low = 0, high = 0;
  return parse_window(text, low, high) ? std::string() : "give MIN:MAX, two numbers, not " + text;
}

// Set by Ctrl-C while a design runs: the search ends with the best set so far.
std::atomic<bool> design_interrupted{false};

extern "C" void interrupt_design(int) {
  design_interrupted = true;
  // A second Ctrl-C ends the program.
  std::signal(SIGINT, SIG_DFL);
}

const std::vector<const char*> kDesignColumns = {
    "name",           "word",           "complement",         "Tm",
    "dG_duplex",      "hairpin_word",   "hairpin_complement", "homodimer_word",
    "homodimer_complement", "worst_offtarget", "partner", "combination"};

std::string design_summary_text(const helixkit::design_result& d, int length) {
  std::string text = "helixfold design: " + std::to_string(d.words.size()) + " words of " +
                     std::to_string(length) + " bases; worst off-target " +
                     (d.worst_offtarget ? fixed(*d.worst_offtarget, 2) + " kcal/mol (" +
                                              d.worst_pair + ")"
                                        : std::string("none")) +
                     "; ended: " + d.ended + " after " + fixed(d.seconds, 1) + " s, " +
                     std::to_string(d.rounds) + " rounds, " + std::to_string(d.candidates) +
                     " candidates, " + std::to_string(d.folds) + " folds\n";
  text += "helixfold design: constraints:";
  for (size_t k = 0; k < d.constraints.size(); ++k) {
    const helixkit::design_constraint& c = d.constraints[k];
    text += std::string(k == 0 ? " " : "; ") + c.name + (c.met ? " met" : " UNMET") + " (" +
            c.detail + ")";
  }
  return text + '\n';
}

bool run_design(settings& s, int thread_count) {
  helixkit::design_request& r = s.design;
  if (!s.gc_text.empty()) parse_window(s.gc_text, r.gc_min, r.gc_max);
  if (!s.tm_text.empty()) {
    double low = 0, high = 0;
    parse_window(s.tm_text, low, high);
    r.tm_min = low;
    r.tm_max = high;
  }
  for (size_t start = 0; !s.forbid_text.empty();) {
    const size_t comma = s.forbid_text.find(',', start);
    r.forbidden.push_back(s.forbid_text.substr(start, comma == std::string::npos ? comma : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  if (!s.keep_file.empty()) {
    std::vector<std::string> names;
    if (!read_words(s, {s.keep_file}, r.keep, names)) return false;
  }
  r.threads = thread_count;
  r.concentration = s.conc;
  r.sodium = s.na;
  r.seed = s.seed;
  r.stop = &design_interrupted;
  const bool terminal = isatty(STDERR_FILENO) == 1;
  if (terminal)
    r.progress = [](const helixkit::design_progress& p) {
      std::fprintf(stderr, "\r%6.1f s  %-12s %5d words  worst %7s  constraints %d/%d  round %ld   ",
                   p.seconds, p.phase, p.words,
                   p.worst_offtarget ? fixed(*p.worst_offtarget, 2).c_str() : "-",
                   p.constraints_met, p.constraints, p.rounds);
      std::fflush(stderr);
    };

  helixkit::design_result d;
  design_interrupted = false;
  std::signal(SIGINT, interrupt_design);
  try {
    r.combinations = helixkit::parse_design_combinations(s.combinations_text);
    d = helixkit::design(s.parameters(), r);
  } catch (const helixkit::error& e) {
    std::signal(SIGINT, SIG_DFL);
    if (terminal) std::fprintf(stderr, "\r%80s\r", "");
    write_err("helixfold: design: " + one_line(e.what()) + '\n');
    return false;
  }
  std::signal(SIGINT, SIG_DFL);
  if (terminal) std::fprintf(stderr, "\r%100s\r", "");

  std::string out;
  if (s.format == "words") {
    out = std::to_string(d.words.size()) + ' ' + std::to_string(r.length) + '\n';
    for (const helixkit::design_word& w : d.words) out += w.word + '\n';
  } else {
    if (!s.json_output()) out += header_line(kDesignColumns);
    for (const helixkit::design_word& w : d.words) {
      const bool any = w.worst_offtarget.has_value();
      out += format_line(
          s, kDesignColumns,
          {cell::str(w.name), cell::str(w.word), cell::str(w.complement), cell::temperature(w.tm),
           cell::energy(w.duplex), cell::energy(w.hairpin_word),
           cell::energy(w.hairpin_complement), cell::energy(w.homodimer_word),
           cell::energy(w.homodimer_complement),
           any ? cell::energy(*w.worst_offtarget) : cell::na(),
           any ? cell::str(w.partner) : cell::na(), any ? cell::str(w.combination) : cell::na()});
    }
    if (s.json_output()) {
      json summary;
      summary["summary"] = true;
      summary["words"] = d.words.size();
      summary["length"] = r.length;
      summary["worst_offtarget"] =
          d.worst_offtarget ? json(std::strtod(fixed(*d.worst_offtarget, 2).c_str(), nullptr))
                            : json(nullptr);
      summary["worst_pair"] = d.worst_pair;
      json constraints = json::array();
      for (const helixkit::design_constraint& c : d.constraints)
        constraints.push_back({{"name", c.name}, {"met", c.met}, {"detail", c.detail}});
      summary["constraints"] = constraints;
      summary["all_met"] = d.all_met;
      summary["ended"] = d.ended;
      summary["seconds"] = std::strtod(fixed(d.seconds, 1).c_str(), nullptr);
      summary["rounds"] = d.rounds;
      summary["candidates"] = d.candidates;
      summary["folds"] = d.folds;
      out += summary.dump() + '\n';
    }
  }
  write_out(out);
  write_err(design_summary_text(d, r.length));
  if (!d.all_met) s.exit_status = kConstraintUnmet;
  return true;
}

command design_command(CLI::App& app, settings& s) {
  CLI::App* design = app.add_subcommand(
      "design", "design a set of DNA words that bind their own complements and nothing else");
  helixkit::design_request& r = s.design;
  design->add_option("-n,--count", r.count, "N words in the set, kept words included")
      ->required()
      ->check(CLI::Range(1, helixkit::kDesignMaxCount));
  design->add_option("-l,--length", r.length, "L bases a word")
      ->required()
      ->check(CLI::Range(helixkit::kDesignMinLength, helixkit::kDesignMaxLength));
  design->add_option("--alphabet", r.alphabet, "the letters of the words (default ACGT; ACT, say)");
  design->add_option("--gc", s.gc_text, "MIN:MAX, the fraction of G and C in a word (0.4:0.6)")
      ->check(window_check);
  design->add_option("--max-run", r.max_run, "K: the longest run of one base allowed")
      ->check(whole_number_from(1));
  design->add_option("--forbid", s.forbid_text,
                     "SEQ,...: subsequences in no word and no complement");
  design->add_option("--keep", s.keep_file,
                     "FILE: words to keep in the set (a word file, one a line, or FASTA)");
  design->add_option("--tm", s.tm_text,
                     "MIN:MAX degrees Celsius: each word's duplex with its complement")
      ->check(window_check);
  design->add_option("--max-hairpin", r.max_hairpin,
                     "DG: the strongest hairpin (one-strand MFE) of a word or complement")
      ->check(number_from(-1000.0, 1000.0, false, " kcal/mol"));
  design->add_option("--max-homodimer", r.max_homodimer,
                     "DG: the strongest dimer of a word or complement with itself")
      ->check(number_from(-1000.0, 1000.0, false, " kcal/mol"));
  design->add_option("--max-offtarget", r.max_offtarget,
                     "DG: the strongest off-target of the set; without it the search lowers "
                     "the worst off-target as far as it can in the time")
      ->check(number_from(-1000.0, 1000.0, false, " kcal/mol"));
  design->add_option("--combinations", s.combinations_text,
                     "all (default), or word-complement,word-word,complement-complement,homodimer");
  design->add_option("--time", r.time_limit, "SECONDS the search may take (default 60)")
      ->check(number_from(0.0, 1e7, true, " s"));
  design->add_option("--seed", s.seed, "seed of the search (default 1)")->check(seed_number());
  design->add_option("--threads", s.threads,
                     "threads, 0 for every core (default); the set is the same for any number")
      ->check(CLI::Range(0, kMaxThreads));
  design->add_option("-T,--temperature", s.temperature, "degrees Celsius, 0 to 100 (default 37)")
      ->check(number_from(0.0, 100.0, false, " degrees C"));
  add_concentrations(design, s);
  design
      ->add_option("--format", s.format,
                   "tsv (a header line, then tab-separated), json (one object per line, the "
                   "summary last) or words (a word file: \"N L\", then a word a line)")
      ->check(CLI::IsMember({"tsv", "json", "words"}));
  design->footer(
      "\nOUTPUT\n"
      "  One line per word: name, word, complement, Tm (of the word's perfect duplex with its\n"
      "  complement at --conc each and --na sodium), dG_duplex, hairpin_word,\n"
      "  hairpin_complement, homodimer_word, homodimer_complement, worst_offtarget, partner\n"
      "  and combination (the strongest interaction with another word of the set over the\n"
      "  combinations asked: word-complement is this word with wcc(partner), complement-word\n"
      "  wcc(this word) with the partner). Energies in kcal/mol; a bound DG holds when the\n"
      "  value is at or above it. The kept words come first. The summary (the worst\n"
      "  off-target and which constraints hold) goes to standard error; in JSON it is also\n"
      "  the last object, marked \"summary\": true. On a terminal a progress line is shown;\n"
      "  Ctrl-C ends the search with the best set so far.\n"
      "\nEXIT STATUS\n"
      "  0  every constraint met\n"
      "  3  some constraint unmet when the search ended (time, Ctrl-C, or nothing better\n"
      "     found): the best set is printed and the unmet constraints named\n"
      "  1  bad input (a bad alphabet, kept word or forbidden subsequence, a window whose\n"
      "     minimum is above its maximum), a request no set can meet, or a kept-word file\n"
      "     that cannot be read\n"
      "  2  usage error: an unknown option, or a value out of range\n");
  return {design, true, [](settings& run, int threads) { return run_design(run, threads); }};
}

// ---- tube ----

// The strands of a tube: one a line, name<TAB>sequence<TAB>concentration. A bad line is
// reported with its file and line and skipped; false when one was bad or a file could not
// be read.
bool read_tube_strands(const settings& s, std::vector<helixkit::tube_strand>& strands) {
  record_reader reader(s.files, false, false);
  bool clean = true;
  std::vector<std::string> where;  // of each strand taken
  record r;
  while (reader.next(r)) {
    std::vector<std::string> fields = split_at(r.text, '\t');
    for (std::string& field : fields) field = trim(field);
    if (!fields[0].empty()) r.name = fields[0];
    std::string what;
    std::vector<std::string> sequence;
    double concentration = 0;
    const auto same_name = std::find_if(strands.begin(), strands.end(),
                                        [&](const helixkit::tube_strand& t) { return t.name == r.name; });
    if (fields.size() != 3)
      what = "a strand is a line of three fields, name<TAB>sequence<TAB>concentration, not " +
             std::to_string(fields.size());
    else if (fields[0].empty())
      what = "the strand has no name";
    else if (fields[0].find('+') != std::string::npos)
      what = "a name must not hold '+', which joins the names of a complex";
    else if (same_name != strands.end())
      what = "the name is given twice (first at " + where[same_name - strands.begin()] + ")";
    else if (fields[1].find('&') != std::string::npos)
      what = "a strand of a tube is one strand, without &";
    else if (split_strands(fields[1], s.rna, sequence, what) &&
             !parse_concentration(fields[2], false, concentration))
      what = "the concentration must be a number of mol/L above 0 and at most " +
             shortest(helixkit::kMaxStrandConcentration) + ", not " + quoted_text::quoted(fields[2]);
    if (what.empty()) {
      strands.push_back({r.name, sequence[0], concentration});
      where.push_back(r.where);
    } else {
      clean = false;
      write_err(problem_of(r, what));
    }
    if (!report_problems(reader)) clean = false;
  }
  reader.finish();
  if (!report_problems(reader)) clean = false;
  return clean;
}

const std::vector<const char*> kTubeColumns = {"complex", "size", "dG", "conc"};
const std::vector<const char*> kTubeWordColumns = {"word", "complement", "bound"};

bool run_tube(const settings& s, int thread_count) {
  std::vector<helixkit::tube_strand> strands;
  bool clean = read_tube_strands(s, strands);
  if (strands.empty()) {
    write_err("helixfold: tube: no strand to put in the tube\n");
    return false;
  }
  const bool terminal = isatty(STDERR_FILENO) == 1;
  helixkit::tube_result t;
  try {
    t = helixkit::tube(s.parameters(), strands, s.max_size, thread_count,
                       [terminal](std::size_t done, std::size_t total) {
                         if (!terminal) return;
                         std::fprintf(stderr, "\r%zu of %zu ordered complexes   ", done, total);
                         std::fflush(stderr);
                       });
  } catch (const helixkit::error& e) {
    if (terminal) std::fprintf(stderr, "\r%60s\r", "");
    write_err("helixfold: " + one_line(e.what()) + "\n");
    return false;
  }
  if (terminal) std::fprintf(stderr, "\r%60s\r", "");

  std::string out;
  if (s.word_set) {
    if (!s.json_output()) out += header_line(kTubeWordColumns);
    for (const helixkit::tube_word& w : t.words)
      out += format_line(s, kTubeWordColumns,
                         {cell::str(strands[w.word].name), cell::str(strands[w.complement].name),
                          cell::significant(w.bound)});
    write_out(out);
    return clean;
  }
  std::vector<const char*> columns = kTubeColumns;
  if (s.fractions) columns.push_back("fractions");
  if (!s.json_output()) out += header_line(columns);
  // Each strand's fraction in each complex, by complex.
  std::vector<std::vector<std::pair<int, double>>> in_complex(t.complexes.size());
  for (size_t k = 0; k < t.fractions.size(); ++k)
    for (const std::pair<std::size_t, double>& f : t.fractions[k])
      in_complex[f.first].emplace_back(static_cast<int>(k), f.second);
  for (size_t c = 0; c < t.complexes.size(); ++c) {
    const helixkit::tube_complex& complex = t.complexes[c];
    std::vector<cell> cells = {cell::str(complex.name),
                               cell::integer(static_cast<long>(complex.strands.size())),
                               cell::energy(complex.energy), cell::significant(complex.concentration)};
    if (s.fractions) {
      std::string text;
      json array = json::array();
      for (const std::pair<int, double>& f : in_complex[c]) {
        const cell fraction = cell::significant(f.second);
        if (!text.empty()) text += ';';
        text += strands[f.first].name + ' ' + fraction.text;
        array.push_back({strands[f.first].name, std::strtod(fraction.text.c_str(), nullptr)});
      }
      cells.push_back(cell::list(text, array));
    }
    out += format_line(s, columns, cells);
  }
  write_out(out);
  return clean;
}

command tube_command(CLI::App& app, settings& s) {
  CLI::App* tube = app.add_subcommand(
      "tube", "the equilibrium of a test tube: every complex of its strands and its concentration");
  add_common_options(tube, s, true);
  tube->add_option("--max-size", s.max_size,
                   "L: complexes of 1 to L strands, L from 1 to 4 (default 2)")
      ->check(CLI::Range(1, 4));
  auto fractions = tube->add_flag("--fractions",
                                  s.fractions, "add to each complex the fraction of each of its "
                                               "strands that it holds");
  tube->add_flag("--words", s.word_set,
                 "instead of the complexes, a line per word whose complement is in the tube: "
                 "the fraction of the word bound to it")
      ->excludes(fractions);
  tube->footer(
      "\nINPUT\n"
      "  One strand a line: name<TAB>sequence<TAB>concentration (its total, mol/L, above 0 and\n"
      "  at most 1), from the FILEs in order or standard input (when there is none, or for -).\n"
      "  Names are unique and hold no '+'. Blank lines and lines starting with # are skipped.\n"
      "  Letters A, C, G, T, U in either case; U is read as T for DNA and T as U for RNA.\n"
      "\nOUTPUT\n"
      "  complex, size, dG, conc: a line for every complex of at most --max-size strands, by\n"
      "  size, then by its strands in input order. complex is the names of its strands joined\n"
      "  by + (in input order), dG its free energy -RT ln Q (kcal/mol, two decimals) at the\n"
      "  standard state of 1 mol/L, Q summed over its distinct cyclic orders, each order's\n"
      "  connected structures divided by its symmetry number (NA when no structure connects\n"
      "  its strands), conc its equilibrium concentration (mol/L, six significant digits) by\n"
      "  mass action: every strand's total is the sum of its copies in every complex.\n"
      "  --fractions adds fractions: for each strand of the complex, the share of its total\n"
      "  that the complex holds, as \"name fraction\" joined by ';' (in JSON an array of\n"
      "  [name, fraction]).\n"
      "  --words gives instead word, complement, bound: each strand whose reverse complement\n"
      "  is a later strand of the tube (the first such one), and the fraction of it in their\n"
      "  dimer. On a terminal a progress line is shown on standard error.\n"
      "  A tube whose estimated memory or time is too large, or whose equilibrium cannot be\n"
      "  solved, is refused (exit status 1).\n" +
      std::string(kExitStatus));
  return {tube, true, [](settings& run, int threads) { return run_tube(run, threads); }};
}

// ---- the shared set-up ----

// A command line that does not parse: --help and --version print and exit 0; anything else
// is reported with the usage of the command given (or of helixfold) on standard error.
int parse_failed(CLI::App& app, const CLI::ParseError& e, int argc, char** argv) {
  if (e.get_exit_code() == 0) {  // --help, --version: written and checked like any output
    std::ostringstream text, unused;
    const int status = app.exit(e, text, unused);
    write_out(text.str());
    finish_output();
    return status;
  }
  CLI::App* used = &app;
  if (app.get_subcommands().empty() && argc > 1 && argv[1][0] != '-')
    std::fprintf(stderr, "helixfold: unknown command %s\n", argv[1]);
  else
    std::fprintf(stderr, "helixfold: %s\n", e.what());
  for (CLI::App* sub : app.get_subcommands()) used = sub;
  std::fprintf(stderr, "%s", used->help().c_str());
  return kUsageError;
}

// ---- -o FILE ----
//
// Standard output goes to a temporary file in FILE's directory, renamed to FILE once
// everything is written and flushed: a run stopped half-way (killed, a full disk) leaves no
// FILE that looks complete. The temporary file is removed on every exit before the rename.

std::string pending_output;  // the temporary file, until it is renamed

void remove_pending_output() {
  if (!pending_output.empty()) std::remove(pending_output.c_str());
}

// Points standard output at a new temporary file beside path; false, with the reason.
bool open_output(const std::string& path) {
  std::string name = path + ".tmp-XXXXXX";
  const int fd = mkstemp(&name[0]);
  if (fd < 0) {
    std::fprintf(stderr, "helixfold: %s: %s\n", path.c_str(), std::strerror(errno));
    return false;
  }
  // The permissions of a file the program had created itself (mkstemp gives 0600).
  const mode_t mask = umask(0);
  umask(mask);
  (void)fchmod(fd, 0666 & ~mask);
  std::fflush(stdout);
  const bool moved = dup2(fd, STDOUT_FILENO) >= 0;
  const int saved = errno;
  close(fd);
  pending_output = name;
  std::atexit(remove_pending_output);
  if (!moved) {
    std::fprintf(stderr, "helixfold: %s: %s\n", path.c_str(), std::strerror(saved));
    return false;
  }
  return true;
}

// After finish_output: the data on disk, then the rename; false, with the reason.
bool close_output(const std::string& path) {
  if (fsync(STDOUT_FILENO) != 0 && errno != EINVAL) {
    std::fprintf(stderr, "helixfold: %s: %s\n", path.c_str(), std::strerror(errno));
    return false;
  }
  if (std::rename(pending_output.c_str(), path.c_str()) != 0) {
    std::fprintf(stderr, "helixfold: %s: %s\n", path.c_str(), std::strerror(errno));
    return false;
  }
  pending_output.clear();
  return true;
}

// Loads the parameter set of the run; false, with the reason on standard error, when it
// cannot be loaded.
bool load_parameter_set(settings& s) {
  // The parameter set beside the program file itself, so that a run through PATH or a
  // symlink finds it too; where there is none, the installed set (parameter_location.h).
  const std::string configuration = helixkit::program_configuration(
      helixkit::executable_directory(), "Helixkit/params/helixkit.conf");
  const std::size_t slash = configuration.rfind('/');
  const std::string directory =
      slash == std::string::npos ? std::string() : configuration.substr(0, slash + 1);
  try {
    s.set = helixkit::parameter_set::load(s.rna ? "rna" : "dna", s.temperature, s.ions(),
                                          directory);
  } catch (const helixkit::error& e) {
    std::fprintf(stderr, "helixfold: %s\n", one_line(e.what()).c_str());
    return false;
  }
  return true;
}

}  // namespace

int run_helixfold(int argc, char** argv) {
  settings s;
  CLI::App app{
      "helixfold: folding, ensembles, energies and melting temperatures of DNA and RNA strands, "
      "one record out per sequence in."};
  app.name("helixfold");
  app.set_version_flag("--version", std::string("helixfold ") + HELIXKIT_VERSION);
  app.require_subcommand(1, 1);
  app.formatter(std::make_shared<usage_formatter>());
  app.footer("\nRun helixfold COMMAND --help for the input, output and options of a command.\n" +
             std::string(kExitStatus));
  // In the order of the help.
  std::vector<command> commands = record_commands(app, s);
  commands.push_back(tube_command(app, s));
  add_ions(commands.back().sub, s);
  commands.push_back(revcomp_command(app, s));
  commands.push_back(draw_command(app, s));
  add_ions(commands.back().sub, s);
  commands.push_back(design_command(app, s));
  add_ions(commands.back().sub, s);
  commands.push_back(serve_command(app, s));

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return parse_failed(app, e, argc, argv);
  }
  // The command line holds exactly one command.
  const command* chosen = nullptr;
  for (const command& c : commands)
    if (c.sub->parsed()) chosen = &c;
  if (chosen == nullptr) return kUsageError;

  if (ions_refused(s)) return kUsageError;
  const int thread_count = helixkit::threads_to_use(s.threads);
  if (chosen->needs_parameters && !load_parameter_set(s)) return kBadInput;

  if (!s.output.empty() && !open_output(s.output)) return kBadInput;
  // Standard input is read through std::cin alone, the output written through stdio.
  std::ios::sync_with_stdio(false);
  const bool clean = chosen->run(s, thread_count);
  finish_output();
  if (!s.output.empty() && !close_output(s.output)) return kBadInput;
  return clean ? (any_list_cut ? kListCut : s.exit_status) : kBadInput;
}

int main(int argc, char** argv) {
  // No exception leaves the program: one that no command caught ends it with its reason.
  try {
    return run_helixfold(argc, argv);
  } catch (const std::exception& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "helixfold: %s\n", one_line(e.what()).c_str());
    return kBadInput;
  }
}
