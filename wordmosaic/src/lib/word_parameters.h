// wordmosaic's parameter set: the tables of the word-level loops, read with the library's
// configuration and parameter-file readers with WORD_INF as the impossible value, scaled
// to the working temperature and kept here, apart from the library's own tables.
#pragma once

#include <cmath>
#include <memory>

#include "../h/globals.h"
#include "../h/structs.h"
// The library's records miscinfo and hairpin_tloop, and its table capacities.
#include "constants.h"
#include "structs.h"

namespace mosaic {

// The free-energy tables, at the working temperature once loaded (the enthalpies of a
// scaled set are read into a second one of these and dropped after the scaling).
struct parameter_set {
  int stack[4][4][4][4] = {};
  int tstackh[4][4][4][4] = {};
  int tstacki[4][4][4][4] = {};
  int int11[4][4][4][4][4][4] = {};
  int int21[4][4][4][4][4][4][4] = {};
  int int22[4][4][4][4][4][4][4][4] = {};
  int dangle_top[4][4][4] = {};
  int dangle_bot[4][4][4] = {};
  int internal_penalty_by_size[31] = {};
  int bulge_penalty_by_size[31] = {};
  int hairpin_penalty_by_size[31] = {};
  miscinfo misc;
  // Read with the others, scored by no loop.
  hairpin_tloop triloop[MAX_TRILOOPS];
  hairpin_tloop tloop[MAX_TLOOPS];
  // The tetraloops scored: the special-loop reader counts into one counter whichever table
  // it fills, so this is the count of the last such file read (the enthalpy tetraloop file
  // away from 37 degrees).
  int nb_tloops = 0;
  // ln(size / 30) of the loop sizes beyond 30 that a strand can hold.
  double size_logarithms[MAX_NUCLEOTIDES + 1] = {};

  // The size penalty of a hairpin ('H'), an internal loop ('I') or a bulge (any other
  // type); beyond 30 bases the logarithmic extrapolation from the entry of 30.
  int penalty_by_size(int size, char type) const {
    const int* table = type == 'H'   ? hairpin_penalty_by_size
                       : type == 'I' ? internal_penalty_by_size
                                     : bulge_penalty_by_size;
    if (size <= 30) return table[size];
    const double L = size <= MAX_NUCLEOTIDES ? size_logarithms[size] : std::log(size / 30.0);
    return static_cast<int>(table[30] + misc.param_greater30 * L);
  }
};

// AU(x, bx, y, by): the terminal AU penalty unless the pair is C-G or G-C.
inline int AU(const parameter_set& set, const word_pool& pool, int x, int bx, int y, int by) {
  const int cx = pool.c(x, bx), cy = pool.c(y, by);
  if ((cx == 1 && cy == 2) || (cx == 2 && cy == 1)) return 0;
  return set.misc.terminal_AU_penalty;
}

// Reads the configuration file config_file (the path used unchanged) and the parameter
// files it names, each the value of STD_DIR, as read, followed by the file's value;
// what: 1 DNA, 0 RNA; temperature in Celsius, 0 to 100. Ends the run on bad input.
std::unique_ptr<parameter_set> init_data(const char* config_file, int what, double temperature);

// The same for the configuration shipped beside the program: a relative STD_DIR is
// taken relative to the directory of config_file.
std::unique_ptr<parameter_set> init_data_shipped(const char* config_file, int what,
                                                 double temperature);

}  // namespace mosaic
