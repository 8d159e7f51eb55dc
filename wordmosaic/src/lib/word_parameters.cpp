// wordmosaic's parameter set, read with the library's configuration and parameter-file
// readers and scaled with its temperature formula, into tables of its own.
#include "word_parameters.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// The configuration slots that the library's configuration reader fills, its
// parameter-file readers and its temperature formula; the lists of the tables and of the
// miscellaneous energies that scale.
#include "globals.h"
#include "init.h"

namespace mosaic {

namespace {

// The value of a configuration key; a key without a value ends the run.
std::string value_of(const std::vector<std::string>& values, const char* key,
                     const char* config_file) {
  for (int k = 0; k < nb_params; k++) {
    if (std::string(par_name[k]) != key) continue;
    if (values[k].empty()) {
      std::fprintf(stderr, "Configuration file %s gives no value for %s\n", config_file, key);
      std::exit(1);
    }
    return values[k];
  }
  std::fprintf(stderr, "No configuration key %s\n", key);
  std::exit(1);
}

// The prefix of path up to and including its last '/', empty if it has none.
std::string directory_of(const std::string& path) {
  const std::size_t last = path.find_last_of('/');
  return last == std::string::npos ? std::string() : path.substr(0, last + 1);
}

// Reads the eleven free-energy (or enthalpy) files of one set in their order into tables.
// nb_special counts the records of each special-loop file as it is read.
void read_set(const std::vector<std::string>& values, const std::string& dir,
              const char* config_file, int what, bool energy, bool at_37, parameter_set& t,
              int& nb_special) {
  auto path = [&](const char* kind) {
    std::string key = what == 0 ? "RNA_" : "DNA_";
    key += kind;
    if (!energy)
      key += "_ENTHALPY";
    else if (what == 0)
      key += at_37 ? "_ENERGY37_V31" : "_ENERGY37_V23";
    else
      key += "_ENERGY37";
    return dir + value_of(values, key.c_str(), config_file);
  };
  read_stack_file(path("STACK").c_str(), t.stack, WORD_INF);
  read_loop_file(path("LOOP").c_str(), t.internal_penalty_by_size, t.bulge_penalty_by_size,
                 t.hairpin_penalty_by_size, WORD_INF);
  read_tloop_file(path("TRILOOP").c_str(), t.triloop, nb_special, MAX_TRILOOPS, WORD_INF);
  read_tloop_file(path("TLOOP").c_str(), t.tloop, nb_special, MAX_TLOOPS, WORD_INF);
  read_stack_file(path("TSTACKH").c_str(), t.tstackh, WORD_INF);
  read_stack_file(path("TSTACKI").c_str(), t.tstacki, WORD_INF);
  read_miscloop_file(path("MISCLOOP").c_str(), t.misc, WORD_INF);
  read_dangle_file(path("DANGLE").c_str(), t.dangle_top, t.dangle_bot, WORD_INF);
  read_int11_file(path("INT11").c_str(), t.int11, WORD_INF);
  read_int21_file(path("INT21").c_str(), t.int21, WORD_INF);
  read_int22_file(path("INT22").c_str(), t.int22, WORD_INF);
}

// Every entry of a table rescaled with the entry at the same indices of its enthalpy twin;
// an entry at WORD_INF or above stays.
void scale(double temp, int& energy, int enthalpy) { formula(temp, energy, enthalpy, WORD_INF); }
template <typename T, std::size_t N>
void scale(double temp, T (&energy)[N], const T (&enthalpy)[N]) {
  for (std::size_t k = 0; k < N; k++) scale(temp, energy[k], enthalpy[k]);
}

// The free energies of set rescaled from 37 degrees to temp. No triloop record is scaled
// (none is scored); the tetraloop records scaled are the nb_tloops that set scores.
void scale_set(double temp, parameter_set& set, const parameter_set& enthalpies) {
#define MOSAIC_SCALE_TABLE(name) scale(temp, set.name, enthalpies.name);
  HELIXKIT_LOOP_TABLES(MOSAIC_SCALE_TABLE)
#undef MOSAIC_SCALE_TABLE
#define MOSAIC_SCALE_MISC(field) scale(temp, set.misc.field, enthalpies.misc.field);
  HELIXKIT_MISC_ENERGIES(MOSAIC_SCALE_MISC)
#undef MOSAIC_SCALE_MISC
  for (int k = 0; k < set.nb_tloops; k++)
    scale(temp, set.tloop[k].energy, enthalpies.tloop[k].energy);
}

std::unique_ptr<parameter_set> init_parameter_set(const char* config_file, bool relative_to_file,
                                                  int what, double temp) {
  if (what != 0 && what != 1) {
    std::printf("Please specify what to fold: RNA or DNA\n");
    std::exit(1);
  }
  if (!(temp >= 0 && temp <= 100)) {
    std::printf("Temperature must be between 0 and 100 degrees Celsius\n");
    std::exit(1);
  }
  std::vector<std::string> values;
  exit_on_failure(try_read_configuration_values(config_file, values));
  std::string dir = values[0];  // STD_DIR
  if (relative_to_file && (dir.empty() || dir[0] != '/')) dir = directory_of(config_file) + dir;

  auto set = std::make_unique<parameter_set>();
  const bool at_37 = temp == 37.0;
  read_set(values, dir, config_file, what, true, at_37, *set, set->nb_tloops);
  if (!at_37) {
    auto enthalpies = std::make_unique<parameter_set>();
    read_set(values, dir, config_file, what, false, at_37, *enthalpies, set->nb_tloops);
    scale_set(temp, *set, *enthalpies);
  }
  for (int size = 31; size <= MAX_NUCLEOTIDES; size++)
    set->size_logarithms[size] = std::log(size / 30.0);
  return set;
}

}  // namespace

std::unique_ptr<parameter_set> init_data(const char* config_file, int what, double temp) {
  return init_parameter_set(config_file, false, what, temp);
}

std::unique_ptr<parameter_set> init_data_shipped(const char* config_file, int what, double temp) {
  return init_parameter_set(config_file, true, what, temp);
}

}  // namespace mosaic
