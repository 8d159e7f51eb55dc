// The thermodynamic parameter set: the global tables, the configuration file,
// the parameter file readers and the scaling to a temperature.
#include "init.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

#include "common.h"
#include "energy_tables.h"
#include "globals.h"
#include "parameter_data.h"

int debug = 0;
double parameter_temperature = 37.0;

int stack[4][4][4][4];
int tstackh[4][4][4][4];
int tstacki[4][4][4][4];
int int11[4][4][4][4][4][4];
int int21[4][4][4][4][4][4][4];
int int22[4][4][4][4][4][4][4][4];
int dangle_top[4][4][4];
int dangle_bot[4][4][4];
int internal_penalty_by_size[31];
int bulge_penalty_by_size[31];
int hairpin_penalty_by_size[31];
miscinfo misc;
hairpin_tloop triloop[MAX_TRILOOPS];
int nb_triloops;
hairpin_tloop tloop[MAX_TLOOPS];
int nb_tloops;

int enthalpy_stack[4][4][4][4];
int enthalpy_tstackh[4][4][4][4];
int enthalpy_tstacki[4][4][4][4];
int enthalpy_int11[4][4][4][4][4][4];
int enthalpy_int21[4][4][4][4][4][4][4];
int enthalpy_int22[4][4][4][4][4][4][4][4];
int enthalpy_dangle_top[4][4][4];
int enthalpy_dangle_bot[4][4][4];
int enthalpy_internal_penalty_by_size[31];
int enthalpy_bulge_penalty_by_size[31];
int enthalpy_hairpin_penalty_by_size[31];
miscinfo enthalpy_misc;
hairpin_tloop enthalpy_triloop[MAX_TRILOOPS];
int enthalpy_nb_triloops;
hairpin_tloop enthalpy_tloop[MAX_TLOOPS];
int enthalpy_nb_tloops;

// ---- configuration slots ----

int nb_params = NB_PARAMS;
char par_name[NB_PARAMS][100] = {"STD_DIR",
                                 "RNA_STACK_ENERGY37_V31",
                                 "RNA_STACK_ENERGY37_V23",
                                 "RNA_STACK_ENTHALPY",
                                 "RNA_LOOP_ENERGY37_V31",
                                 "RNA_LOOP_ENERGY37_V23",
                                 "RNA_LOOP_ENTHALPY",
                                 "RNA_TRILOOP_ENERGY37_V31",
                                 "RNA_TRILOOP_ENERGY37_V23",
                                 "RNA_TRILOOP_ENTHALPY",
                                 "RNA_TLOOP_ENERGY37_V31",
                                 "RNA_TLOOP_ENERGY37_V23",
                                 "RNA_TLOOP_ENTHALPY",
                                 "RNA_TSTACKH_ENERGY37_V31",
                                 "RNA_TSTACKH_ENERGY37_V23",
                                 "RNA_TSTACKH_ENTHALPY",
                                 "RNA_TSTACKI_ENERGY37_V31",
                                 "RNA_TSTACKI_ENERGY37_V23",
                                 "RNA_TSTACKI_ENTHALPY",
                                 "RNA_INT11_ENERGY37_V31",
                                 "RNA_INT11_ENERGY37_V23",
                                 "RNA_INT11_ENTHALPY",
                                 "RNA_INT21_ENERGY37_V31",
                                 "RNA_INT21_ENERGY37_V23",
                                 "RNA_INT21_ENTHALPY",
                                 "RNA_INT22_ENERGY37_V31",
                                 "RNA_INT22_ENERGY37_V23",
                                 "RNA_INT22_ENTHALPY",
                                 "RNA_MISCLOOP_ENERGY37_V31",
                                 "RNA_MISCLOOP_ENERGY37_V23",
                                 "RNA_MISCLOOP_ENTHALPY",
                                 "RNA_DANGLE_ENERGY37_V31",
                                 "RNA_DANGLE_ENERGY37_V23",
                                 "RNA_DANGLE_ENTHALPY",
                                 "DNA_STACK_ENERGY37",
                                 "DNA_STACK_ENTHALPY",
                                 "DNA_LOOP_ENERGY37",
                                 "DNA_LOOP_ENTHALPY",
                                 "DNA_TRILOOP_ENERGY37",
                                 "DNA_TRILOOP_ENTHALPY",
                                 "DNA_TLOOP_ENERGY37",
                                 "DNA_TLOOP_ENTHALPY",
                                 "DNA_TSTACKH_ENERGY37",
                                 "DNA_TSTACKH_ENTHALPY",
                                 "DNA_TSTACKI_ENERGY37",
                                 "DNA_TSTACKI_ENTHALPY",
                                 "DNA_INT11_ENERGY37",
                                 "DNA_INT11_ENTHALPY",
                                 "DNA_INT21_ENERGY37",
                                 "DNA_INT21_ENTHALPY",
                                 "DNA_INT22_ENERGY37",
                                 "DNA_INT22_ENTHALPY",
                                 "DNA_MISCLOOP_ENERGY37",
                                 "DNA_MISCLOOP_ENTHALPY",
                                 "DNA_DANGLE_ENERGY37",
                                 "DNA_DANGLE_ENTHALPY"};
char par_value[NB_PARAMS][100];

char* std_dir_par = par_value[0];
char* rna_stack_energy37_v31_par = par_value[1];
char* rna_stack_energy37_v23_par = par_value[2];
char* rna_stack_enthalpy_par = par_value[3];
char* rna_loop_energy37_v31_par = par_value[4];
char* rna_loop_energy37_v23_par = par_value[5];
char* rna_loop_enthalpy_par = par_value[6];
char* rna_triloop_energy37_v31_par = par_value[7];
char* rna_triloop_energy37_v23_par = par_value[8];
char* rna_triloop_enthalpy_par = par_value[9];
char* rna_tloop_energy37_v31_par = par_value[10];
char* rna_tloop_energy37_v23_par = par_value[11];
char* rna_tloop_enthalpy_par = par_value[12];
char* rna_tstackh_energy37_v31_par = par_value[13];
char* rna_tstackh_energy37_v23_par = par_value[14];
char* rna_tstackh_enthalpy_par = par_value[15];
char* rna_tstacki_energy37_v31_par = par_value[16];
char* rna_tstacki_energy37_v23_par = par_value[17];
char* rna_tstacki_enthalpy_par = par_value[18];
char* rna_int11_energy37_v31_par = par_value[19];
char* rna_int11_energy37_v23_par = par_value[20];
char* rna_int11_enthalpy_par = par_value[21];
char* rna_int21_energy37_v31_par = par_value[22];
char* rna_int21_energy37_v23_par = par_value[23];
char* rna_int21_enthalpy_par = par_value[24];
char* rna_int22_energy37_v31_par = par_value[25];
char* rna_int22_energy37_v23_par = par_value[26];
char* rna_int22_enthalpy_par = par_value[27];
char* rna_miscloop_energy37_v31_par = par_value[28];
char* rna_miscloop_energy37_v23_par = par_value[29];
char* rna_miscloop_enthalpy_par = par_value[30];
char* rna_dangle_energy37_v31_par = par_value[31];
char* rna_dangle_energy37_v23_par = par_value[32];
char* rna_dangle_enthalpy_par = par_value[33];
char* dna_stack_energy37_par = par_value[34];
char* dna_stack_enthalpy_par = par_value[35];
char* dna_loop_energy37_par = par_value[36];
char* dna_loop_enthalpy_par = par_value[37];
char* dna_triloop_energy37_par = par_value[38];
char* dna_triloop_enthalpy_par = par_value[39];
char* dna_tloop_energy37_par = par_value[40];
char* dna_tloop_enthalpy_par = par_value[41];
char* dna_tstackh_energy37_par = par_value[42];
char* dna_tstackh_enthalpy_par = par_value[43];
char* dna_tstacki_energy37_par = par_value[44];
char* dna_tstacki_enthalpy_par = par_value[45];
char* dna_int11_energy37_par = par_value[46];
char* dna_int11_enthalpy_par = par_value[47];
char* dna_int21_energy37_par = par_value[48];
char* dna_int21_enthalpy_par = par_value[49];
char* dna_int22_energy37_par = par_value[50];
char* dna_int22_enthalpy_par = par_value[51];
char* dna_miscloop_energy37_par = par_value[52];
char* dna_miscloop_enthalpy_par = par_value[53];
char* dna_dangle_energy37_par = par_value[54];
char* dna_dangle_enthalpy_par = par_value[55];

#define HELIXKIT_ENERGY_ENTRY(name) name,
#define HELIXKIT_ENTHALPY_ENTRY(name) enthalpy_##name,
namespace {
// Constant-initialised: the addresses of the globals are known before any code runs.
// T and U are one base in the special hairpins here too, so that RNA written with T (the
// words of wordenergy) keeps its tetraloop bonuses, as in every loaded set.
const model_tables kProcessTables = {
    {HELIXKIT_LOOP_TABLES(HELIXKIT_ENERGY_ENTRY) & misc, triloop, &nb_triloops, tloop, &nb_tloops,
     false, true},
    {HELIXKIT_LOOP_TABLES(HELIXKIT_ENERGY_ENTRY) & misc, triloop, &nb_triloops, tloop, &nb_tloops,
     true, true},
    {HELIXKIT_LOOP_TABLES(HELIXKIT_ENTHALPY_ENTRY) & enthalpy_misc, enthalpy_triloop,
     &enthalpy_nb_triloops, enthalpy_tloop, &enthalpy_nb_tloops, false, true},
    &parameter_temperature};
}  // namespace

const model_tables& process_tables() { return kProcessTables; }

// ---- reading text files ----

namespace {

// Longest line of a configuration or parameter file, and of a sequence file.
constexpr std::size_t kMaxLine = 255;
constexpr std::size_t kMaxSequenceLine = 2999;
// Longest configuration value (a file name).
constexpr std::size_t kMaxValue = 49;
// Longest loop text of a special hairpin (closing pair included).
constexpr std::size_t kMaxLoopText = 6;
// Every parameter value lies below this magnitude, in kcal/mol.
constexpr double kMaxMagnitude = 1000.0;

status failure_line(const std::string& message) { return status::failure(message + "\n"); }

struct file_closer {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// A text file read line by line. Lines that start with one of the comment characters
// and empty lines are skipped; every other line is a data line, split at white space.
// Problems are kept, not reported: next() returns false and problem() tells.
class line_reader {
 public:
  line_reader(const char* filename, std::size_t max_length, const char* comment_chars)
      : filename_(filename), max_length_(max_length), comment_chars_(comment_chars) {
    file_.reset(std::fopen(filename, "r"));
    if (!file_) problem_ = system_failure("Cannot open file", filename);
  }

  // Reads the next data line into tokens (and its text into text); false at end of file
  // or on a problem. A last line without a final newline is read like any other.
  bool next(std::vector<std::string>& tokens, std::string* text = nullptr) {
    if (!problem_.ok()) return false;
    std::string line;
    while (read_line(line)) {
      // strchr finds the terminator too: a line that begins with a NUL byte is no comment.
      if (line.empty() || (line[0] != '\0' && std::strchr(comment_chars_, line[0]) != nullptr))
        continue;
      tokens.clear();
      std::size_t pos = 0;
      while (pos < line.size()) {
        while (pos < line.size() && is_blank(line[pos])) pos++;
        std::size_t end = pos;
        while (end < line.size() && !is_blank(line[end])) end++;
        if (end > pos) tokens.push_back(line.substr(pos, end - pos));
        pos = end;
      }
      if (text != nullptr) *text = line;
      data_lines_++;
      return true;
    }
    return false;
  }

  // What went wrong so far: the file that cannot be opened or read, or an overlong line.
  const status& problem() const { return problem_; }
  // The number of data lines read so far.
  int data_lines() const { return data_lines_; }

  // A problem of the current line, with the file and its (1-based) line number.
  status error(const std::string& what) const {
    return failure_line(filename_ + ", line " + std::to_string(line_) + ": " + what);
  }

  // The end of the file came before the data lines that the layout needs.
  status ends_early(int expected, const std::string& layout) const {
    const std::string layout_text = layout.empty() ? "" : " (" + layout + ")";
    if (line_ == 0)
      return failure_line(filename_ + ": the file is empty; " + std::to_string(expected) +
                          " data lines expected" + layout_text);
    return error("the file ends after " + std::to_string(data_lines_) + " data lines, " +
                 std::to_string(expected) + " expected" + layout_text);
  }

  // The current data line must hold count values, or at least count when more are
  // ignored.
  status count(const std::vector<std::string>& tokens, std::size_t count,
               bool more_ignored = false) const {
    if (tokens.size() >= count && (more_ignored || tokens.size() == count)) return status();
    return error("data line has " + std::to_string(tokens.size()) + " values, " +
                 std::to_string(count) + " expected");
  }

 private:
  static bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
  }

  bool read_line(std::string& line) {
    line.clear();
    int c;
    bool any = false;
    while ((c = std::getc(file_.get())) != EOF) {
      any = true;
      if (c == '\n') break;
      line.push_back(static_cast<char>(c));
    }
    if (std::ferror(file_.get())) {
      problem_ = system_failure("Cannot read file", filename_.c_str());
      return false;
    }
    if (!any) return false;
    line_++;
    if (line.size() > max_length_) {
      problem_ = error("line longer than " + std::to_string(max_length_) + " characters");
      return false;
    }
    return true;
  }

  std::string filename_;
  std::size_t max_length_;
  const char* comment_chars_;
  std::unique_ptr<std::FILE, file_closer> file_;
  status problem_;
  int line_ = 0;
  int data_lines_ = 0;
};

// A decimal number as the parameter files write it: an optional sign, digits with at
// most one decimal point, an optional exponent. No blanks, no "inf", "nan" or hex.
bool is_decimal_number(const std::string& t) {
  std::size_t i = 0, digits = 0;
  auto digit = [&](std::size_t k) { return k < t.size() && t[k] >= '0' && t[k] <= '9'; };
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) i++;
  while (digit(i)) i++, digits++;
  if (i < t.size() && t[i] == '.') {
    i++;
    while (digit(i)) i++, digits++;
  }
  if (digits == 0) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    i++;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) i++;
    if (!digit(i)) return false;
    while (digit(i)) i++;
  }
  return i == t.size();
}

std::string format_bound(double bound) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", bound);
  return text;
}

// The largest magnitude of an energy, in kcal/mol: below 1000, and below the impossible
// value, so that no number reads as ".".
double energy_bound(int inf) { return std::min(kMaxMagnitude, inf / 100.0); }

// Token k of the current data line as a value: "." or a decimal number of magnitude
// below bound (kcal/mol).
status check_value(const line_reader& reader, const std::vector<std::string>& tokens, std::size_t k,
                   double bound) {
  const std::string& token = tokens[k];
  if (token == ".") return status();
  auto which = [&] { return "field " + std::to_string(k + 1) + " (\"" + token + "\")"; };
  if (!is_decimal_number(token)) return reader.error(which() + " is not a number or \".\"");
  const double x = std::strtod(token.c_str(), nullptr);
  // The bound holds for the hundredths that the table keeps too: 999.9999 is read as
  // 1000.00, and below the impossible value a number would read as ".".
  const double hundredths = std::trunc((x < 0 ? x - 0.0001 : x + 0.0001) * 100.0);
  if (!(std::fabs(x) < bound) || !(std::fabs(hundredths) < bound * 100.0))
    return reader.error(which() + " is out of range: its magnitude must be below " +
                        format_bound(bound) + " kcal/mol");
  return status();
}

// The first count values of the current data line as energies in hundredths.
status read_energies(const line_reader& reader, const std::vector<std::string>& tokens,
                     std::size_t first, std::size_t count, int inf, int* out) {
  const double bound = energy_bound(inf);
  for (std::size_t k = first; k < first + count; k++) {
    const status value = check_value(reader, tokens, k, bound);
    if (!value) return value;
    out[k - first] = ascii_to_int(tokens[k].c_str(), inf);
  }
  return status();
}

// The values of a file of exactly rows data lines of columns values each, in file
// order. Data lines after the last row are refused, or ignored when rest_ignored.
status read_values(const char* filename, int rows, int columns, const std::string& layout,
                   bool rest_ignored, int inf, std::vector<int>& values) {
  line_reader reader(filename, kMaxLine, "#");
  std::vector<std::string> tokens;
  values.assign(static_cast<std::size_t>(rows) * columns, 0);
  while (reader.data_lines() < rows || !rest_ignored) {
    if (!reader.next(tokens)) break;
    const int r = reader.data_lines() - 1;
    if (r >= rows)
      return reader.error("more than " + std::to_string(rows) + " data lines (" + layout + ")");
    status line = reader.count(tokens, columns);
    if (line) line = read_energies(reader, tokens, 0, columns, inf, &values[r * columns]);
    if (!line) return line;
  }
  if (!reader.problem()) return reader.problem();
  if (reader.data_lines() < rows) return reader.ends_early(rows, layout);
  return status();
}

// Reads a whole table of rows × columns values and, once it is read, runs preset and
// hands each value to store(row, column, value): a file refused leaves the table as it was.
template <typename Store, typename Preset>
status read_positional(const char* filename, int rows, int columns, bool rest_ignored, int inf,
                       Store store, Preset preset) {
  const std::string layout =
      std::to_string(rows) + " lines of " + std::to_string(columns) + " values";
  std::vector<int> values;
  const status read = read_values(filename, rows, columns, layout, rest_ignored, inf, values);
  if (!read) return read;
  preset();
  for (int r = 0; r < rows; r++)
    for (int c = 0; c < columns; c++) store(r, c, values[r * columns + c]);
  return status();
}
template <typename Store>
status read_positional(const char* filename, int rows, int columns, bool rest_ignored, int inf,
                       Store store) {
  return read_positional(filename, rows, columns, rest_ignored, inf, store, [] {});
}

// The pair list of the internal-loop files: AU, CG, GC, UA, GU, UG.
constexpr int kPair5[6] = {0, 1, 2, 3, 2, 3};
constexpr int kPair3[6] = {3, 2, 1, 0, 3, 2};

void fill_table(int& entry, int value) { entry = value; }
template <typename T, std::size_t N>
void fill_table(T (&table)[N], int value) {
  for (auto& entry : table) fill_table(entry, value);
}

// A loop size or a switch: an optional sign and decimal digits, within [low, high].
bool whole_number(const std::string& token, long low, long high, long& value) {
  if (token.empty()) return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtol(token.c_str(), &end, 10);
  const bool digits_only =
      token.find_first_not_of("0123456789", token[0] == '-' || token[0] == '+') ==
      std::string::npos;
  return digits_only && *end == '\0' && end != token.c_str() && errno == 0 && value >= low &&
         value <= high;
}

}  // namespace

// ---- configuration file ----

status try_read_configuration_values(const char* filename, std::vector<std::string>& values) {
  line_reader reader(filename, kMaxLine, "#[");
  std::vector<std::string> tokens;
  values.assign(NB_PARAMS, std::string());
  while (reader.next(tokens)) {
    if (tokens.empty()) continue;
    for (int k = 0; k < nb_params; k++) {
      if (tokens[0] != par_name[k]) continue;
      const std::string value = tokens.size() >= 3 ? tokens[2] : std::string();
      if (value.size() > kMaxValue)
        return reader.error("value of " + tokens[0] + " longer than " + std::to_string(kMaxValue) +
                            " characters");
      // The slot keeps the value as a C string: a NUL byte would cut it short unseen.
      if (value.find('\0') != std::string::npos)
        return reader.error("value of " + tokens[0] + " holds a NUL byte");
      values[k] = value;
      break;
    }
  }
  return reader.problem();
}

status try_read_configuration_file(const char* filename) {
  std::vector<std::string> values;
  const status s = try_read_configuration_values(filename, values);
  if (!s) return s;
  for (int k = 0; k < NB_PARAMS; k++)
    std::memcpy(par_value[k], values[k].c_str(), values[k].size() + 1);
  return status();
}

void read_configuration_file(const char* filename) {
  exit_on_failure(try_read_configuration_file(filename));
}

int ascii_to_int(const char* string, int inf) {
  if (std::strcmp(string, ".") == 0) return inf;
  double x = std::strtod(string, nullptr);
  x = x < 0 ? x - 0.0001 : x + 0.0001;
  const double scaled = x * 100.0;
  // Values beyond the sentinel (and tokens such as "nan") cannot be energies.
  if (std::isnan(scaled) || scaled >= inf) return inf;
  if (scaled <= -inf) return -inf;
  return static_cast<int>(scaled);
}

double ascii_to_double(const char* string, int inf) {
  if (std::strcmp(string, ".") == 0) return inf;
  return std::strtod(string, nullptr);
}

// ---- parameter file readers ----

status try_read_stack_file(const char* filename, int (*table)[4][4][4], int inf) {
  return read_positional(filename, 16, 16, false, inf, [&](int r, int c, int value) {
    table[r / 4][c / 4][r % 4][c % 4] = value;
  });
}

status try_read_loop_file(const char* filename, int* internal, int* bulge, int* hairpin, int inf) {
  struct entry {
    long size;
    int values[3];
  };
  std::vector<entry> entries;
  line_reader reader(filename, kMaxLine, "#");
  std::vector<std::string> tokens;
  while (reader.next(tokens)) {
    entry e;
    if (!tokens.empty() && !whole_number(tokens[0], 0, 30, e.size))
      return reader.error("loop size " + tokens[0] + " is not a whole number from 0 to 30");
    status line = reader.count(tokens, 4);
    if (line) line = read_energies(reader, tokens, 1, 3, inf, e.values);
    if (!line) return line;
    entries.push_back(e);
  }
  if (!reader.problem()) return reader.problem();
  for (const entry& e : entries) {
    internal[e.size] = e.values[0];
    bulge[e.size] = e.values[1];
    hairpin[e.size] = e.values[2];
  }
  return status();
}

status try_read_tloop_file(const char* filename, hairpin_tloop* loops, int& nb_loops, int capacity,
                           int inf) {
  if (capacity <= 0)
    capacity = (loops == triloop || loops == enthalpy_triloop) ? MAX_TRILOOPS : MAX_TLOOPS;
  std::vector<hairpin_tloop> records;
  line_reader reader(filename, kMaxLine, "#");
  std::vector<std::string> tokens;
  while (reader.next(tokens)) {
    status line = reader.count(tokens, 2);
    if (!line) return line;
    if (tokens[0].size() > kMaxLoopText)
      return reader.error("loop text " + tokens[0] + " longer than " +
                          std::to_string(kMaxLoopText) + " characters");
    // The table keeps the text as a C string: a NUL byte would cut it short unseen.
    if (tokens[0].find('\0') != std::string::npos)
      return reader.error("loop text holds a NUL byte");
    if (static_cast<int>(records.size()) >= capacity)
      return reader.error("more than " + std::to_string(capacity) + " special loops");
    hairpin_tloop record;
    std::memcpy(record.seq, tokens[0].c_str(), tokens[0].size() + 1);
    line = read_energies(reader, tokens, 1, 1, inf, &record.energy);
    if (!line) return line;
    records.push_back(record);
  }
  if (!reader.problem()) return reader.problem();
  std::copy(records.begin(), records.end(), loops);
  nb_loops = static_cast<int>(records.size());
  return status();
}

status try_read_dangle_file(const char* filename, int (*top)[4][4], int (*bottom)[4][4], int inf) {
  // Lines 0-3 give the 3' dangles, lines 4-7 the 5' dangles; anything after is ignored.
  return read_positional(filename, 8, 16, true, inf, [&](int r, int c, int value) {
    int(*table)[4][4] = r < 4 ? top : bottom;
    table[r % 4][c / 4][c % 4] = value;
  });
}

status try_read_int11_file(const char* filename, int (*table)[4][4][4][4][4], int inf) {
  return read_positional(
      filename, 24, 24, false, inf,
      [&](int r, int c, int value) {
        const int g = r / 4, x = r % 4, b = c / 4, y = c % 4;
        table[kPair5[g]][kPair3[g]][x][y][kPair5[b]][kPair3[b]] = value;
      },
      [&] {
        for (int i = 0; i < 4; i++) fill_table(table[i], inf);
      });
}

status try_read_int21_file(const char* filename, int (*table)[4][4][4][4][4][4], int inf) {
  return read_positional(
      filename, 96, 24, false, inf,
      [&](int r, int c, int value) {
        const int g = r / 16, z = (r / 4) % 4, x = r % 4, b = c / 4, y = c % 4;
        table[kPair5[g]][kPair3[g]][x][y][kPair5[b]][kPair3[b]][z] = value;
      },
      [&] {
        for (int i = 0; i < 4; i++) fill_table(table[i], inf);
      });
}

status try_read_int22_file(const char* filename, int (*table)[4][4][4][4][4][4][4], int inf) {
  return read_positional(
      filename, 576, 16, false, inf,
      [&](int r, int c, int value) {
        const int g = r / 96, b = (r / 16) % 6, x = (r / 4) % 4, y = r % 4, u = c / 4, v = c % 4;
        table[kPair5[g]][kPair3[g]][x][y][kPair5[b]][kPair3[b]][u][v] = value;
      },
      [&] {
        for (int i = 0; i < 4; i++) fill_table(table[i], inf);
      });
}

status try_read_miscloop_file(const char* filename, miscinfo& out, int inf) {
  line_reader reader(filename, kMaxLine, "#");
  std::vector<std::string> tokens;
  miscinfo m = out;
  // The next of the twelve data lines, with at least count values; those after are ignored.
  auto next_line = [&](std::size_t count) -> status {
    if (!reader.next(tokens))
      return reader.problem() ? reader.ends_early(12, "") : reader.problem();
    return reader.count(tokens, count, true);
  };
  status s = next_line(1);
  if (s) s = check_value(reader, tokens, 0, kMaxMagnitude);
  if (!s) return s;
  m.param_greater30 = ascii_to_double(tokens[0].c_str(), inf);
  // The energies of data lines 2 to 11, in hundredths; line 5 is read and not used.
  int unused[3];
  const std::vector<std::vector<int*>> lines = {
      {&m.asymmetry_penalty_max_correction},
      {&m.asymmetry_penalty_array[0], &m.asymmetry_penalty_array[1], &m.asymmetry_penalty_array[2],
       &m.asymmetry_penalty_array[3]},
      {&m.multi_offset, &m.multi_free_base_penalty, &m.multi_helix_penalty},
      {&unused[0], &unused[1], &unused[2]},
      {&m.terminal_AU_penalty},
      {&m.hairpin_GGG},
      {&m.hairpin_c1},
      {&m.hairpin_c2},
      {&m.hairpin_c3},
      {&m.intermolecular_initiation}};
  for (const std::vector<int*>& fields : lines) {
    int values[4];
    s = next_line(fields.size());
    if (s) s = read_energies(reader, tokens, 0, fields.size(), inf, values);
    if (!s) return s;
    for (std::size_t k = 0; k < fields.size(); k++) *fields[k] = values[k];
  }
  s = next_line(1);
  if (!s) return s;
  // A plain switch, not an energy.
  long rule = 0;
  if (!whole_number(tokens[0], INT_MIN, INT_MAX, rule))
    return reader.error("the Gail rule switch (\"" + tokens[0] + "\") is not a whole number");
  m.gail_rule = static_cast<int>(rule);
  out = m;
  return status();
}

status try_read_sequence_file(const char* filename, char* sequence) {
  line_reader reader(filename, kMaxSequenceLine, "#");
  std::vector<std::string> tokens;
  std::string text, joined;
  while (reader.next(tokens, &text)) {
    // The caller gets a C string: a NUL byte would cut the sequence short unseen.
    if (text.find('\0') != std::string::npos) return reader.error("sequence line holds a NUL byte");
    if (joined.size() + text.size() > static_cast<std::size_t>(MAXSLEN))
      return reader.error("sequence longer than " + std::to_string(MAXSLEN) + " characters");
    joined += text;
  }
  if (!reader.problem()) return reader.problem();
  std::memcpy(sequence, joined.c_str(), joined.size() + 1);
  return status();
}

// The specified readers end the process on what their cores report.
void read_stack_file(const char* filename, int (*table)[4][4][4], int inf) {
  exit_on_failure(try_read_stack_file(filename, table, inf));
}
void read_loop_file(const char* filename, int* internal, int* bulge, int* hairpin, int inf) {
  exit_on_failure(try_read_loop_file(filename, internal, bulge, hairpin, inf));
}
void read_tloop_file(const char* filename, hairpin_tloop* loops, int& nb_loops, int capacity,
                     int inf) {
  exit_on_failure(try_read_tloop_file(filename, loops, nb_loops, capacity, inf));
}
void read_dangle_file(const char* filename, int (*top)[4][4], int (*bottom)[4][4], int inf) {
  exit_on_failure(try_read_dangle_file(filename, top, bottom, inf));
}
void read_int11_file(const char* filename, int (*table)[4][4][4][4][4], int inf) {
  exit_on_failure(try_read_int11_file(filename, table, inf));
}
void read_int21_file(const char* filename, int (*table)[4][4][4][4][4][4], int inf) {
  exit_on_failure(try_read_int21_file(filename, table, inf));
}
void read_int22_file(const char* filename, int (*table)[4][4][4][4][4][4][4], int inf) {
  exit_on_failure(try_read_int22_file(filename, table, inf));
}
void read_miscloop_file(const char* filename, miscinfo& out, int inf) {
  exit_on_failure(try_read_miscloop_file(filename, out, inf));
}
void read_sequence_file(const char* filename, char* sequence) {
  exit_on_failure(try_read_sequence_file(filename, sequence));
}

// ---- initialisation ----

namespace helixkit::detail {

writable_tables table_storage::tables() {
#define HELIXKIT_STORAGE_ENTRY(name) name,
  return {HELIXKIT_LOOP_TABLES(HELIXKIT_STORAGE_ENTRY) & misc, triloop, &nb_triloops, tloop,
          &nb_tloops};
}

energy_tables table_storage::view(bool inf_as_zero) const {
  return {HELIXKIT_LOOP_TABLES(HELIXKIT_STORAGE_ENTRY) & misc, triloop, &nb_triloops, tloop,
          &nb_tloops, inf_as_zero};
#undef HELIXKIT_STORAGE_ENTRY
}

parameter_data::parameter_data()
    : tables{energy.view(false), energy.view(true), enthalpy.view(false), &temperature} {
  // A loaded set reads T as U in its special loops, as every front end on it reads RNA.
  tables.folding.t_as_u = tables.evaluation.t_as_u = tables.enthalpy.t_as_u = true;
}

}  // namespace helixkit::detail

namespace {

using helixkit::detail::parameter_data;
using helixkit::detail::table_storage;
using helixkit::detail::writable_tables;

// The prefix of path up to and including its last '/' or '\', empty if it has none.
std::string directory_of(const char* path) {
  const std::string text = path;
  const std::size_t last = text.find_last_of("/\\");
  return last == std::string::npos ? std::string() : text.substr(0, last + 1);
}

// The value of a configuration key; a key without a value is refused (its path would
// be the bare directory).
status slot_value(const std::string& key, const std::string& config_path,
                  const std::vector<std::string>& values, std::string& value) {
  for (int k = 0; k < nb_params; k++) {
    if (key != par_name[k]) continue;
    if (values[k].empty())
      return failure_line("Configuration file " + config_path + " gives no value for " +
                          par_name[k]);
    value = values[k];
    return status();
  }
  return failure_line("No configuration key " + key);
}

// Rescales every entry of a table with the entry at the same indices of its enthalpy twin.
void scale_table(double temp, int& energy, const int& enthalpy, int inf) {
  formula(temp, energy, enthalpy, inf);
}
template <typename T, std::size_t N>
void scale_table(double temp, T (&energy)[N], const T (&enthalpy)[N], int inf) {
  for (std::size_t k = 0; k < N; k++) scale_table(temp, energy[k], enthalpy[k], inf);
}
void scale_entries(double temp, int* energy, const int* enthalpy, std::size_t count, int inf) {
  for (std::size_t k = 0; k < count; k++) formula(temp, energy[k], enthalpy[k], inf);
}

// Rescales every free-energy table of a set from 37 degrees to temp with its enthalpies.
void scale_tables(double temp, const writable_tables& energy, const writable_tables& enthalpy,
                  int inf) {
  // Every table is a block of ints, whatever its shape.
#define HELIXKIT_SCALE_TABLE(name)                                                              \
  scale_entries(temp, reinterpret_cast<int*>(energy.name),                                      \
                reinterpret_cast<const int*>(enthalpy.name), sizeof(::name) / sizeof(int), inf);
  HELIXKIT_LOOP_TABLES(HELIXKIT_SCALE_TABLE)
#undef HELIXKIT_SCALE_TABLE
#define HELIXKIT_SCALE_MISC(field) scale_table(temp, energy.misc->field, enthalpy.misc->field, inf);
  HELIXKIT_MISC_ENERGIES(HELIXKIT_SCALE_MISC)
#undef HELIXKIT_SCALE_MISC
  for (int k = 0; k < *enthalpy.nb_triloops; k++)
    formula(temp, energy.triloop[k].energy, enthalpy.triloop[k].energy, inf);
  for (int k = 0; k < *enthalpy.nb_tloops; k++)
    formula(temp, energy.tloop[k].energy, enthalpy.tloop[k].energy, inf);
}

// The global tables, as one set of pointers each.
const writable_tables kEnergies = {HELIXKIT_LOOP_TABLES(HELIXKIT_ENERGY_ENTRY) & misc, triloop,
                                   &nb_triloops, tloop, &nb_tloops};
const writable_tables kEnthalpies = {HELIXKIT_LOOP_TABLES(HELIXKIT_ENTHALPY_ENTRY) & enthalpy_misc,
                                     enthalpy_triloop, &enthalpy_nb_triloops, enthalpy_tloop,
                                     &enthalpy_nb_tloops};

void copy_set(const writable_tables& to, const writable_tables& from) {
#define HELIXKIT_COPY_TABLE(name) std::memcpy(to.name, from.name, sizeof(::name));
  HELIXKIT_LOOP_TABLES(HELIXKIT_COPY_TABLE)
#undef HELIXKIT_COPY_TABLE
  *to.misc = *from.misc;
  std::copy(from.triloop, from.triloop + MAX_TRILOOPS, to.triloop);
  *to.nb_triloops = *from.nb_triloops;
  std::copy(from.tloop, from.tloop + MAX_TLOOPS, to.tloop);
  *to.nb_tloops = *from.nb_tloops;
}

// The eleven kinds of parameter file, in the order in which they are read: the key
// that names them in the configuration file and the reader that fills a set.
struct file_kind {
  const char* key;
  status (*read)(const char* path, const writable_tables& t, int inf);
};
const file_kind kFileKinds[] = {
    {"STACK", [](const char* path, const writable_tables& t,
                 int inf) { return try_read_stack_file(path, t.stack, inf); }},
    {"LOOP",
     [](const char* path, const writable_tables& t, int inf) {
       return try_read_loop_file(path, t.internal_penalty_by_size, t.bulge_penalty_by_size,
                                 t.hairpin_penalty_by_size, inf);
     }},
    {"TRILOOP",
     [](const char* path, const writable_tables& t, int inf) {
       return try_read_tloop_file(path, t.triloop, *t.nb_triloops, MAX_TRILOOPS, inf);
     }},
    {"TLOOP",
     [](const char* path, const writable_tables& t, int inf) {
       return try_read_tloop_file(path, t.tloop, *t.nb_tloops, MAX_TLOOPS, inf);
     }},
    {"TSTACKH", [](const char* path, const writable_tables& t,
                   int inf) { return try_read_stack_file(path, t.tstackh, inf); }},
    {"TSTACKI", [](const char* path, const writable_tables& t,
                   int inf) { return try_read_stack_file(path, t.tstacki, inf); }},
    {"MISCLOOP", [](const char* path, const writable_tables& t,
                    int inf) { return try_read_miscloop_file(path, *t.misc, inf); }},
    {"DANGLE", [](const char* path, const writable_tables& t,
                  int inf) { return try_read_dangle_file(path, t.dangle_top, t.dangle_bot, inf); }},
    {"INT11", [](const char* path, const writable_tables& t,
                 int inf) { return try_read_int11_file(path, t.int11, inf); }},
    {"INT21", [](const char* path, const writable_tables& t,
                 int inf) { return try_read_int21_file(path, t.int21, inf); }},
    {"INT22", [](const char* path, const writable_tables& t,
                 int inf) { return try_read_int22_file(path, t.int22, inf); }},
};
constexpr int kNbFileKinds = sizeof kFileKinds / sizeof kFileKinds[0];

// The file names of one parameter set, by kind.
struct parameter_files {
  std::string energy[kNbFileKinds];
  std::string enthalpy[kNbFileKinds];
};

// Resolves the configuration path beside the program (written back into config_file),
// checks the type and the temperature, and reads the configuration file.
status resolve_configuration(char* arg, char* config_file, int what, double temperature,
                             std::string& config_path) {
  config_path = directory_of(arg) + config_file;
  if (config_path.size() > static_cast<std::size_t>(MAX_CONFIG_PATH))
    return failure_line("Configuration path longer than " + std::to_string(MAX_CONFIG_PATH) +
                        " characters: " + config_path);
  std::memcpy(config_file, config_path.c_str(), config_path.size() + 1);
  const std::string config_dir = directory_of(config_path.c_str());

  status s = check_type_and_temperature(what, temperature);
  if (s) s = try_read_configuration_file(config_path.c_str());
  if (!s) return s;
  if (config_dir.size() >= sizeof par_value[0])
    return failure_line("Parameter directory longer than " +
                        std::to_string(sizeof par_value[0] - 1) + " characters: " + config_dir);
  std::memcpy(std_dir_par, config_dir.c_str(), config_dir.size() + 1);
  return status();
}

// The files of each kind that the configuration names: DNA has one free-energy file a
// kind, RNA one for 37 degrees and one for scaling to other temperatures.
status files_of(int what, double temperature, const std::string& config_path,
                const std::vector<std::string>& values, parameter_files& files) {
  for (int k = 0; k < kNbFileKinds; k++) {
    const std::string kind = kFileKinds[k].key;
    const std::string energy_key =
        what == 0 ? "RNA_" + kind + (temperature == 37.0 ? "_ENERGY37_V31" : "_ENERGY37_V23")
                  : "DNA_" + kind + "_ENERGY37";
    const std::string enthalpy_key = (what == 0 ? "RNA_" : "DNA_") + kind + "_ENTHALPY";
    status s = slot_value(energy_key, config_path, values, files.energy[k]);
    if (s) s = slot_value(enthalpy_key, config_path, values, files.enthalpy[k]);
    if (!s) return s;
  }
  return status();
}

// Reads one set of parameter files, from the parameter directory, into its tables.
status read_set(const writable_tables& tables, const std::string& directory,
                const std::string (&names)[kNbFileKinds], int inf) {
  for (int k = 0; k < kNbFileKinds; k++) {
    const status s = kFileKinds[k].read((directory + names[k]).c_str(), tables, inf);
    if (!s) return s;
  }
  return status();
}

// Reads both sets of files into data's storage and scales its free energies to
// temperature.
status read_and_scale(const parameter_files& files, const std::string& directory,
                      double temperature, parameter_data& data) {
  const writable_tables energies = data.energy.tables(), enthalpies = data.enthalpy.tables();
  status s = read_set(energies, directory, files.energy, INF);
  if (s) s = read_set(enthalpies, directory, files.enthalpy, INF);
  if (!s) return s;
  fill_loop_size_logarithms();
  if (temperature != 37.0) scale_tables(temperature, energies, enthalpies, INF);
  data.temperature = temperature;
  return status();
}

}  // namespace

status check_type_and_temperature(int what, double temperature) {
  if (what != 0 && what != 1)
    return status::failure("Please specify what to fold: RNA or DNA\n",
                           message_stream::standard_output);
  if (!(temperature >= 0 && temperature <= 100))
    return status::failure("Temperature must be between 0 and 100 degrees Celsius\n",
                           message_stream::standard_output);
  return status();
}

namespace helixkit::detail {

status load_parameter_data(const std::string& config_path, int what, double temperature,
                           parameter_data& data) {
  std::vector<std::string> values;
  parameter_files files;
  status s = check_type_and_temperature(what, temperature);
  if (s) s = try_read_configuration_values(config_path.c_str(), values);
  // As for init_data, every parameter file lies in the configuration file's directory.
  const std::string directory = directory_of(config_path.c_str());
  if (s) s = files_of(what, temperature, config_path, values, files);
  if (s) s = read_and_scale(files, directory, temperature, data);
  if (!s) return s;
  data.what = what;
  data.directory = directory;
  return status();
}

}  // namespace helixkit::detail

status try_init_data(char* arg, char* config_file, int what, double temperature) {
  std::string config_path;
  status s = resolve_configuration(arg, config_file, what, temperature, config_path);
  if (!s) return s;
  std::vector<std::string> values(par_value, par_value + NB_PARAMS);
  parameter_files files;
  s = files_of(what, temperature, config_path, values, files);
  if (!s) return s;

  // The set is read in full before it replaces the tables, so that a set refused leaves
  // the tables as they were. It starts from the tables as they are: a loop size that the
  // loop file omits keeps its value.
  std::unique_ptr<parameter_data> staged(new (std::nothrow) parameter_data);
  if (!staged) return system_failure("Cannot allocate memory", "parameter tables");
  copy_set(staged->energy.tables(), kEnergies);
  copy_set(staged->enthalpy.tables(), kEnthalpies);
  s = read_and_scale(files, std_dir_par, temperature, *staged);
  if (!s) return s;
  // Published: the process-default set.
  copy_set(kEnergies, staged->energy.tables());
  copy_set(kEnthalpies, staged->enthalpy.tables());
  parameter_temperature = temperature;
  return status();
}

void init_data(char* arg, char* config_file, int what, double temperature) {
  exit_on_failure(try_init_data(arg, config_file, what, temperature));
}

void calculate_energies(double temp, int inf) {
  parameter_temperature = temp;
  scale_tables(temp, kEnergies, kEnthalpies, inf);
}

void formula(double temp, int& energy, int enthalpy, int inf) {
  if (energy > inf - 1) return;
  energy = round_double(enthalpy - (temp + 273.15) * (enthalpy - energy) / 310.15);
}

int round_double(double number) {
  const int t = static_cast<int>(number);
  if (number >= 0) return number - t >= 0.5 ? t + 1 : t;
  return number - t <= -0.5 ? t - 1 : t;
}
