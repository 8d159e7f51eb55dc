// The thermodynamic parameter set: the global tables, the configuration file,
// the parameter file readers and the scaling to a temperature.
#include "init.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "common.h"
#include "energy_tables.h"
#include "globals.h"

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
const energy_tables folding_tables = {HELIXKIT_LOOP_TABLES(HELIXKIT_ENERGY_ENTRY) & misc,
                                      triloop,
                                      &nb_triloops,
                                      tloop,
                                      &nb_tloops,
                                      penalty_by_size,
                                      false};
const energy_tables evaluation_tables = {HELIXKIT_LOOP_TABLES(HELIXKIT_ENERGY_ENTRY) & misc,
                                         triloop,
                                         &nb_triloops,
                                         tloop,
                                         &nb_tloops,
                                         penalty_by_size,
                                         true};
const energy_tables enthalpy_tables = {
    HELIXKIT_LOOP_TABLES(HELIXKIT_ENTHALPY_ENTRY) & enthalpy_misc,
    enthalpy_triloop,
    &enthalpy_nb_triloops,
    enthalpy_tloop,
    &enthalpy_nb_tloops,
    penalty_by_size_enthalpy,
    false};

// ---- reading text files ----

namespace {

// Longest line of a configuration or parameter file, and of a sequence file.
constexpr std::size_t kMaxLine = 255;
constexpr std::size_t kMaxSequenceLine = 2999;
// Longest configuration value (a file name).
constexpr std::size_t kMaxValue = 49;
// Longest loop text of a special hairpin (closing pair included).
constexpr std::size_t kMaxLoopText = 6;

// Ends the run on a file that does not follow its layout.
[[noreturn]] void bad_line(const std::string& filename, int line, const std::string& problem) {
  std::fprintf(stderr, "%s, line %d: %s\n", filename.c_str(), line, problem.c_str());
  std::exit(1);
}

[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::exit(1);
}

struct file_closer {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// A text file read line by line. Lines that start with one of the comment characters
// and empty lines are skipped; every other line is a data line, split at white space.
class line_reader {
 public:
  line_reader(const char* filename, std::size_t max_length, const char* comment_chars)
      : filename_(filename), max_length_(max_length), comment_chars_(comment_chars) {
    file_.reset(std::fopen(filename, "r"));
    if (!file_) giveup("Cannot open file", filename);
  }

  // Reads the next data line into tokens (and its text into text); false at end of file.
  // A last line without a final newline is read like any other.
  bool next(std::vector<std::string>& tokens, std::string* text = nullptr) {
    std::string line;
    while (read_line(line)) {
      if (line.empty() || std::strchr(comment_chars_, line[0]) != nullptr) continue;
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

  // The number of data lines read so far.
  int data_lines() const { return data_lines_; }

  // Ends the run with the file and the (1-based) number of the current line.
  [[noreturn]] void error(const std::string& problem) const { bad_line(filename_, line_, problem); }

  // Ends the run unless the current data line holds at least count values.
  void need(const std::vector<std::string>& tokens, std::size_t count) const {
    if (tokens.size() < count)
      error("data line has " + std::to_string(tokens.size()) + " values, " + std::to_string(count) +
            " expected");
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
    if (!any) return false;
    line_++;
    if (line.size() > max_length_)
      error("line longer than " + std::to_string(max_length_) + " characters");
    return true;
  }

  std::string filename_;
  std::size_t max_length_;
  const char* comment_chars_;
  std::unique_ptr<std::FILE, file_closer> file_;
  int line_ = 0;
  int data_lines_ = 0;
};

// The pair list of the internal-loop files: AU, CG, GC, UA, GU, UG.
constexpr int kPair5[6] = {0, 1, 2, 3, 2, 3};
constexpr int kPair3[6] = {3, 2, 1, 0, 3, 2};

// Reads a file of rows × columns values and hands each value to store(row, column, value).
template <typename Store>
void read_positional(const char* filename, int rows, int columns, const char* layout, Store store) {
  line_reader reader(filename, kMaxLine, "#");
  std::vector<std::string> tokens;
  while (reader.next(tokens)) {
    const int r = reader.data_lines() - 1;
    if (r >= rows)
      reader.error(std::string("more than ") + std::to_string(rows) + " data lines (" + layout +
                   ")");
    reader.need(tokens, columns);
    for (int c = 0; c < columns; c++) store(r, c, ascii_to_int(tokens[c].c_str()));
  }
}

void fill_table(int& entry, int value) { entry = value; }
template <typename T, std::size_t N>
void fill_table(T (&table)[N], int value) {
  for (auto& entry : table) fill_table(entry, value);
}

}  // namespace

// ---- configuration file ----

void read_configuration_file(const char* filename) {
  for (auto& value : par_value) value[0] = '\0';
  line_reader reader(filename, kMaxLine, "#[");
  std::vector<std::string> tokens;
  while (reader.next(tokens)) {
    if (tokens.empty()) continue;
    for (int k = 0; k < nb_params; k++) {
      if (tokens[0] != par_name[k]) continue;
      const std::string value = tokens.size() >= 3 ? tokens[2] : std::string();
      if (value.size() > kMaxValue)
        reader.error("value of " + tokens[0] + " longer than " + std::to_string(kMaxValue) +
                     " characters");
      std::memcpy(par_value[k], value.c_str(), value.size() + 1);
      break;
    }
  }
}

int ascii_to_int(const char* string) {
  if (std::strcmp(string, ".") == 0) return INF;
  double x = std::strtod(string, nullptr);
  x = x < 0 ? x - 0.0001 : x + 0.0001;
  const double scaled = x * 100.0;
  // Values beyond the sentinel (and tokens such as "nan") cannot be energies.
  if (std::isnan(scaled) || scaled >= INF) return INF;
  if (scaled <= -INF) return -INF;
  return static_cast<int>(scaled);
}

double ascii_to_double(const char* string) {
  if (std::strcmp(string, ".") == 0) return INF;
  return std::strtod(string, nullptr);
}

// ---- parameter file readers ----

void read_stack_file(const char* filename, int (*table)[4][4][4]) {
  read_positional(filename, 16, 16, "16 lines of 16 values",
                  [&](int r, int c, int value) { table[r / 4][c / 4][r % 4][c % 4] = value; });
}

void read_loop_file(const char* filename, int* internal, int* bulge, int* hairpin) {
  line_reader reader(filename, kMaxLine, "#");
  std::vector<std::string> tokens;
  while (reader.next(tokens)) {
    reader.need(tokens, 4);
    char* end = nullptr;
    const long size = std::strtol(tokens[0].c_str(), &end, 10);
    if (*end != '\0' || size < 0 || size > 30)
      reader.error("loop size " + tokens[0] + " is not a whole number from 0 to 30");
    internal[size] = ascii_to_int(tokens[1].c_str());
    bulge[size] = ascii_to_int(tokens[2].c_str());
    hairpin[size] = ascii_to_int(tokens[3].c_str());
  }
}

void read_tloop_file(const char* filename, hairpin_tloop* loops, int& nb_loops, int capacity) {
  if (capacity <= 0)
    capacity = (loops == triloop || loops == enthalpy_triloop) ? MAX_TRILOOPS : MAX_TLOOPS;
  line_reader reader(filename, kMaxLine, "#");
  std::vector<std::string> tokens;
  int count = 0;
  while (reader.next(tokens)) {
    reader.need(tokens, 2);
    if (tokens[0].size() > kMaxLoopText)
      reader.error("loop text " + tokens[0] + " longer than " + std::to_string(kMaxLoopText) +
                   " characters");
    if (count >= capacity) reader.error("more than " + std::to_string(capacity) + " special loops");
    std::memcpy(loops[count].seq, tokens[0].c_str(), tokens[0].size() + 1);
    loops[count].energy = ascii_to_int(tokens[1].c_str());
    count++;
  }
  nb_loops = count;
}

void read_dangle_file(const char* filename, int (*top)[4][4], int (*bottom)[4][4]) {
  line_reader reader(filename, kMaxLine, "#");
  std::vector<std::string> tokens;
  // Lines 0-3 give the 3' dangles, lines 4-7 the 5' dangles; anything after is ignored.
  while (reader.data_lines() < 8 && reader.next(tokens)) {
    const int r = reader.data_lines() - 1;
    reader.need(tokens, 16);
    int(*table)[4][4] = r < 4 ? top : bottom;
    for (int c = 0; c < 16; c++) table[r % 4][c / 4][c % 4] = ascii_to_int(tokens[c].c_str());
  }
}

void read_int11_file(const char* filename, int (*table)[4][4][4][4][4]) {
  for (int i = 0; i < 4; i++) fill_table(table[i], INF);
  read_positional(filename, 24, 24, "24 lines of 24 values", [&](int r, int c, int value) {
    const int g = r / 4, x = r % 4, b = c / 4, y = c % 4;
    table[kPair5[g]][kPair3[g]][x][y][kPair5[b]][kPair3[b]] = value;
  });
}

void read_int21_file(const char* filename, int (*table)[4][4][4][4][4][4]) {
  for (int i = 0; i < 4; i++) fill_table(table[i], INF);
  read_positional(filename, 96, 24, "96 lines of 24 values", [&](int r, int c, int value) {
    const int g = r / 16, z = (r / 4) % 4, x = r % 4, b = c / 4, y = c % 4;
    table[kPair5[g]][kPair3[g]][x][y][kPair5[b]][kPair3[b]][z] = value;
  });
}

void read_int22_file(const char* filename, int (*table)[4][4][4][4][4][4][4]) {
  for (int i = 0; i < 4; i++) fill_table(table[i], INF);
  read_positional(filename, 576, 16, "576 lines of 16 values", [&](int r, int c, int value) {
    const int g = r / 96, b = (r / 16) % 6, x = (r / 4) % 4, y = r % 4, u = c / 4, v = c % 4;
    table[kPair5[g]][kPair3[g]][x][y][kPair5[b]][kPair3[b]][u][v] = value;
  });
}

void read_miscloop_file(const char* filename, miscinfo& out) {
  line_reader reader(filename, kMaxLine, "#");
  std::vector<std::string> tokens;
  auto next_line = [&](std::size_t values) {
    if (!reader.next(tokens))
      reader.error("the file ends after " + std::to_string(reader.data_lines()) +
                   " data lines, 12 expected");
    reader.need(tokens, values);
  };
  auto value = [&](int k) { return ascii_to_int(tokens[k].c_str()); };

  next_line(1);
  out.param_greater30 = ascii_to_double(tokens[0].c_str());
  next_line(1);
  out.asymmetry_penalty_max_correction = value(0);
  next_line(4);
  for (int k = 0; k < 4; k++) out.asymmetry_penalty_array[k] = value(k);
  next_line(3);
  out.multi_offset = value(0);
  out.multi_free_base_penalty = value(1);
  out.multi_helix_penalty = value(2);
  next_line(3);  // read and not used
  next_line(1);
  out.terminal_AU_penalty = value(0);
  next_line(1);
  out.hairpin_GGG = value(0);
  next_line(1);
  out.hairpin_c1 = value(0);
  next_line(1);
  out.hairpin_c2 = value(0);
  next_line(1);
  out.hairpin_c3 = value(0);
  next_line(1);
  out.intermolecular_initiation = value(0);
  next_line(1);
  // A plain switch, not an energy.
  const long rule = std::strtol(tokens[0].c_str(), nullptr, 10);
  out.gail_rule = static_cast<int>(std::clamp<long>(rule, INT_MIN, INT_MAX));
}

void read_sequence_file(const char* filename, char* sequence) {
  sequence[0] = '\0';
  line_reader reader(filename, kMaxSequenceLine, "#");
  std::vector<std::string> tokens;
  std::string text;
  std::size_t length = 0;
  while (reader.next(tokens, &text)) {
    if (length + text.size() > static_cast<std::size_t>(MAXSLEN))
      reader.error("sequence longer than " + std::to_string(MAXSLEN) + " characters");
    std::memcpy(sequence + length, text.c_str(), text.size() + 1);
    length += text.size();
  }
}

// ---- initialisation ----

namespace {

// The prefix of path up to and including its last '/' or '\', empty if it has none.
std::string directory_of(const char* path) {
  const std::string text = path;
  const std::size_t last = text.find_last_of("/\\");
  return last == std::string::npos ? std::string() : text.substr(0, last + 1);
}

// The value of a configuration key; a key without a value ends the run (its path
// would be the bare directory).
std::string slot_value(const std::string& key, const std::string& config_path) {
  for (int k = 0; k < nb_params; k++) {
    if (key != par_name[k]) continue;
    if (par_value[k][0] == '\0')
      fail("Configuration file " + config_path + " gives no value for " + par_name[k]);
    return par_value[k];
  }
  fail("No configuration key " + key);
}

// Rescales every entry of a table with the entry at the same indices of its enthalpy twin.
void scale_table(double temp, int& energy, const int& enthalpy) { formula(temp, energy, enthalpy); }
template <typename T, std::size_t N>
void scale_table(double temp, T (&energy)[N], const T (&enthalpy)[N]) {
  for (std::size_t k = 0; k < N; k++) scale_table(temp, energy[k], enthalpy[k]);
}

// The tables that one set of parameter files fills: the free energies or the enthalpies.
struct writable_set {
#define HELIXKIT_WRITABLE_FIELD(name) std::remove_extent_t<decltype(::name)>* name;
  HELIXKIT_LOOP_TABLES(HELIXKIT_WRITABLE_FIELD)
#undef HELIXKIT_WRITABLE_FIELD
  miscinfo* misc;
  hairpin_tloop* triloop;
  int* nb_triloops;
  hairpin_tloop* tloop;
  int* nb_tloops;
};
const writable_set kEnergies = {HELIXKIT_LOOP_TABLES(HELIXKIT_ENERGY_ENTRY) & misc, triloop,
                                &nb_triloops, tloop, &nb_tloops};
const writable_set kEnthalpies = {HELIXKIT_LOOP_TABLES(HELIXKIT_ENTHALPY_ENTRY) & enthalpy_misc,
                                  enthalpy_triloop, &enthalpy_nb_triloops, enthalpy_tloop,
                                  &enthalpy_nb_tloops};

// The eleven kinds of parameter file, in the order in which they are read: the key
// that names them in the configuration file and the reader that fills a set.
struct file_kind {
  const char* key;
  void (*read)(const char* path, const writable_set& t);
};
const file_kind kFileKinds[] = {
    {"STACK", [](const char* path, const writable_set& t) { read_stack_file(path, t.stack); }},
    {"LOOP",
     [](const char* path, const writable_set& t) {
       read_loop_file(path, t.internal_penalty_by_size, t.bulge_penalty_by_size,
                      t.hairpin_penalty_by_size);
     }},
    {"TRILOOP",
     [](const char* path, const writable_set& t) {
       read_tloop_file(path, t.triloop, *t.nb_triloops, MAX_TRILOOPS);
     }},
    {"TLOOP",
     [](const char* path, const writable_set& t) {
       read_tloop_file(path, t.tloop, *t.nb_tloops, MAX_TLOOPS);
     }},
    {"TSTACKH", [](const char* path, const writable_set& t) { read_stack_file(path, t.tstackh); }},
    {"TSTACKI", [](const char* path, const writable_set& t) { read_stack_file(path, t.tstacki); }},
    {"MISCLOOP",
     [](const char* path, const writable_set& t) { read_miscloop_file(path, *t.misc); }},
    {"DANGLE", [](const char* path,
                  const writable_set& t) { read_dangle_file(path, t.dangle_top, t.dangle_bot); }},
    {"INT11", [](const char* path, const writable_set& t) { read_int11_file(path, t.int11); }},
    {"INT21", [](const char* path, const writable_set& t) { read_int21_file(path, t.int21); }},
    {"INT22", [](const char* path, const writable_set& t) { read_int22_file(path, t.int22); }},
};
constexpr int kNbFileKinds = sizeof kFileKinds / sizeof kFileKinds[0];

// The file names of one parameter set, by kind.
struct parameter_files {
  std::string energy[kNbFileKinds];
  std::string enthalpy[kNbFileKinds];
};

// Resolves the configuration path beside the program (written back into config_file),
// checks the type and the temperature, and reads the configuration file.
std::string resolve_configuration(char* arg, char* config_file, int what, double temperature) {
  const std::string config_path = directory_of(arg) + config_file;
  if (config_path.size() > static_cast<std::size_t>(MAX_CONFIG_PATH))
    fail("Configuration path longer than " + std::to_string(MAX_CONFIG_PATH) +
         " characters: " + config_path);
  std::memcpy(config_file, config_path.c_str(), config_path.size() + 1);
  const std::string config_dir = directory_of(config_path.c_str());

  if (what != 0 && what != 1) {
    std::printf("Please specify what to fold: RNA or DNA\n");
    std::exit(1);
  }
  if (!(temperature >= 0 && temperature <= 100)) {
    std::printf("Temperature must be between 0 and 100 degrees Celsius\n");
    std::exit(1);
  }

  read_configuration_file(config_path.c_str());
  if (config_dir.size() >= sizeof par_value[0])
    fail("Parameter directory longer than " + std::to_string(sizeof par_value[0] - 1) +
         " characters: " + config_dir);
  std::memcpy(std_dir_par, config_dir.c_str(), config_dir.size() + 1);
  return config_path;
}

// The files of each kind that the configuration names: DNA has one free-energy file a
// kind, RNA one for 37 degrees and one for scaling to other temperatures.
parameter_files files_of(int what, double temperature, const std::string& config_path) {
  parameter_files files;
  for (int k = 0; k < kNbFileKinds; k++) {
    const std::string kind = kFileKinds[k].key;
    const std::string energy_key =
        what == 0 ? "RNA_" + kind + (temperature == 37.0 ? "_ENERGY37_V31" : "_ENERGY37_V23")
                  : "DNA_" + kind + "_ENERGY37";
    const std::string enthalpy_key = (what == 0 ? "RNA_" : "DNA_") + kind + "_ENTHALPY";
    files.energy[k] = slot_value(energy_key, config_path);
    files.enthalpy[k] = slot_value(enthalpy_key, config_path);
  }
  return files;
}

// Reads one set of parameter files, from the parameter directory, into its tables.
void read_set(const writable_set& tables, const std::string (&names)[kNbFileKinds]) {
  for (int k = 0; k < kNbFileKinds; k++)
    kFileKinds[k].read((std::string(std_dir_par) + names[k]).c_str(), tables);
}

}  // namespace

void init_data(char* arg, char* config_file, int what, double temperature) {
  const std::string config_path = resolve_configuration(arg, config_file, what, temperature);
  const parameter_files files = files_of(what, temperature, config_path);
  read_set(kEnergies, files.energy);
  read_set(kEnthalpies, files.enthalpy);
  fill_loop_size_logarithms();
  parameter_temperature = 37.0;
  if (temperature != 37.0) calculate_energies(temperature);
}

void calculate_energies(double temp) {
  parameter_temperature = temp;
#define HELIXKIT_SCALE_TABLE(name) scale_table(temp, name, enthalpy_##name);
  HELIXKIT_LOOP_TABLES(HELIXKIT_SCALE_TABLE)
#undef HELIXKIT_SCALE_TABLE
#define HELIXKIT_SCALE_MISC(field) scale_table(temp, misc.field, enthalpy_misc.field);
  HELIXKIT_MISC_ENERGIES(HELIXKIT_SCALE_MISC)
#undef HELIXKIT_SCALE_MISC
  for (int k = 0; k < enthalpy_nb_triloops; k++)
    formula(temp, triloop[k].energy, enthalpy_triloop[k].energy);
  for (int k = 0; k < enthalpy_nb_tloops; k++)
    formula(temp, tloop[k].energy, enthalpy_tloop[k].energy);
}

void formula(double temp, int& energy, int enthalpy) {
  if (energy > INF - 1) return;
  energy = round_double(enthalpy - (temp + 273.15) * (enthalpy - energy) / 310.15);
}

int round_double(double number) {
  const int t = static_cast<int>(number);
  if (number >= 0) return number - t >= 0.5 ? t + 1 : t;
  return number - t <= -0.5 ? t - 1 : t;
}
