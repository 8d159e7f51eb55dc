// wordmosaic's parameter set on top of the library's readers and scaling.
#include "word_parameters.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "../h/globals.h"
#include "globals.h"
#include "common.h"
#include "init.h"

namespace mosaic {

namespace {

// The value of a configuration key; a key without a value ends the run.
std::string value_of(const char* key, const char* config_file) {
  for (int k = 0; k < nb_params; k++) {
    if (std::string(par_name[k]) != key) continue;
    if (par_value[k][0] == '\0') {
      std::fprintf(stderr, "Configuration file %s gives no value for %s\n", config_file, key);
      std::exit(1);
    }
    return par_value[k];
  }
  std::fprintf(stderr, "No configuration key %s\n", key);
  std::exit(1);
}

// The prefix of path up to and including its last '/', empty if it has none.
std::string directory_of(const std::string& path) {
  const std::size_t last = path.find_last_of('/');
  return last == std::string::npos ? std::string() : path.substr(0, last + 1);
}

// Reads the eleven free-energy (or enthalpy) files of one set in their order. The
// special-loop reader leaves its count in nb_tloops whichever table it fills.
void read_set(const std::string& dir, const char* config_file, int what, bool energy,
              bool at_37) {
  auto path = [&](const char* kind) {
    std::string key = what == 0 ? "RNA_" : "DNA_";
    key += kind;
    if (!energy)
      key += "_ENTHALPY";
    else if (what == 0)
      key += at_37 ? "_ENERGY37_V31" : "_ENERGY37_V23";
    else
      key += "_ENERGY37";
    return dir + value_of(key.c_str(), config_file);
  };
  if (energy) {
    read_stack_file(path("STACK").c_str(), stack, WORD_INF);
    read_loop_file(path("LOOP").c_str(), internal_penalty_by_size, bulge_penalty_by_size,
                   hairpin_penalty_by_size, WORD_INF);
    read_tloop_file(path("TRILOOP").c_str(), triloop, nb_tloops, MAX_TRILOOPS, WORD_INF);
    read_tloop_file(path("TLOOP").c_str(), tloop, nb_tloops, MAX_TLOOPS, WORD_INF);
    read_stack_file(path("TSTACKH").c_str(), tstackh, WORD_INF);
    read_stack_file(path("TSTACKI").c_str(), tstacki, WORD_INF);
    read_miscloop_file(path("MISCLOOP").c_str(), misc, WORD_INF);
    read_dangle_file(path("DANGLE").c_str(), dangle_top, dangle_bot, WORD_INF);
    read_int11_file(path("INT11").c_str(), int11, WORD_INF);
    read_int21_file(path("INT21").c_str(), int21, WORD_INF);
    read_int22_file(path("INT22").c_str(), int22, WORD_INF);
  } else {
    read_stack_file(path("STACK").c_str(), enthalpy_stack, WORD_INF);
    read_loop_file(path("LOOP").c_str(), enthalpy_internal_penalty_by_size,
                   enthalpy_bulge_penalty_by_size, enthalpy_hairpin_penalty_by_size, WORD_INF);
    read_tloop_file(path("TRILOOP").c_str(), enthalpy_triloop, nb_tloops, MAX_TRILOOPS, WORD_INF);
    read_tloop_file(path("TLOOP").c_str(), enthalpy_tloop, nb_tloops, MAX_TLOOPS, WORD_INF);
    read_stack_file(path("TSTACKH").c_str(), enthalpy_tstackh, WORD_INF);
    read_stack_file(path("TSTACKI").c_str(), enthalpy_tstacki, WORD_INF);
    read_miscloop_file(path("MISCLOOP").c_str(), enthalpy_misc, WORD_INF);
    read_dangle_file(path("DANGLE").c_str(), enthalpy_dangle_top, enthalpy_dangle_bot, WORD_INF);
    read_int11_file(path("INT11").c_str(), enthalpy_int11, WORD_INF);
    read_int21_file(path("INT21").c_str(), enthalpy_int21, WORD_INF);
    read_int22_file(path("INT22").c_str(), enthalpy_int22, WORD_INF);
  }
}

void init_parameter_set(const char* config_file, bool relative_to_file, int what,
                        double temp) {
  if (what != 0 && what != 1) {
    std::printf("Please specify what to fold: RNA or DNA\n");
    std::exit(1);
  }
  if (!(temp >= 0 && temp <= 100)) {
    std::printf("Temperature must be between 0 and 100 degrees Celsius\n");
    std::exit(1);
  }
  read_configuration_file(config_file);
  std::string dir = std_dir_par;
  if (relative_to_file && (dir.empty() || dir[0] != '/')) dir = directory_of(config_file) + dir;

  const bool at_37 = temp == 37.0;
  nb_triloops = 0;
  nb_tloops = 0;
  read_set(dir, config_file, what, true, at_37);
  fill_loop_size_logarithms();
  if (!at_37) {
    read_set(dir, config_file, what, false, at_37);
    // No triloop bonus is scored, so no triloop record is scaled; the tetraloop
    // records scaled are those the last special-loop file held.
    enthalpy_nb_triloops = nb_triloops;
    enthalpy_nb_tloops = nb_tloops;
    calculate_energies(temp, WORD_INF);
  }
}

}  // namespace

void init_data(char* config_file, int what, double temp) {
  init_parameter_set(config_file, false, what, temp);
}

void init_data_shipped(const char* config_file, int what, double temp) {
  init_parameter_set(config_file, true, what, temp);
}

}  // namespace mosaic
