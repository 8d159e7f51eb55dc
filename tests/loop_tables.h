// A small table set for the loop tests: every entry of a multi-index table holds
// a value that encodes its indices, so a test can tell which entry a loop read.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common.h"
#include "globals.h"

// Codes of a sequence, one int per base.
inline std::vector<int> codes_of(const std::string& s) {
  std::vector<int> c;
  for (char ch : s) c.push_back(nuc_to_int(ch));
  return c;
}

// Entry values: the indices read as base-4 digits, plus an offset that tells the tables apart.
inline int enc(std::initializer_list<int> idx, int offset) {
  // The first index is the most significant digit: {2, 1, 0} gives (2 * 4 + 1) * 4 + 0 = 36, so
  // with offset 100 the result is 136. Indices must stay in 0..3, or two entries could share a
  // value.
  int v = 0;
  for (int x : idx) v = v * 4 + x;
  return offset + v;
}

// Fixture that refills the global tables before each test, so an entry one test overwrites, say
// with INF, does not leak into the next.
class LoopTables : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int a = 0; a < 4; ++a)
      for (int b = 0; b < 4; ++b)
        for (int x = 0; x < 4; ++x) {
          // Negative, because a dangle counts only when it is favourable.
          dangle_top[a][b][x] = -enc({a, b, x}, 100);
          dangle_bot[a][b][x] = -enc({a, b, x}, 200);
          enthalpy_dangle_top[a][b][x] = -enc({a, b, x}, 300);
          enthalpy_dangle_bot[a][b][x] = -enc({a, b, x}, 400);
          for (int y = 0; y < 4; ++y) {
            stack[a][b][x][y] = -enc({a, b, x, y}, 1000);
            tstackh[a][b][x][y] = -enc({a, b, x, y}, 2000);
            tstacki[a][b][x][y] = -enc({a, b, x, y}, 3000);
            enthalpy_stack[a][b][x][y] = -enc({a, b, x, y}, 4000);
            enthalpy_tstackh[a][b][x][y] = -enc({a, b, x, y}, 5000);
            enthalpy_tstacki[a][b][x][y] = -enc({a, b, x, y}, 6000);
            for (int p = 0; p < 4; ++p)
              for (int q = 0; q < 4; ++q) {
                int11[a][b][x][y][p][q] = enc({a, b, x, y, p, q}, 10000);
                enthalpy_int11[a][b][x][y][p][q] = enc({a, b, x, y, p, q}, 20000);
                for (int r = 0; r < 4; ++r) {
                  // Seven indices span 16384 values, 30000 to 46383, so the enthalpy table starts
                  // at 50000 to stay clear of them.
                  int21[a][b][x][y][p][q][r] = enc({a, b, x, y, p, q, r}, 30000);
                  enthalpy_int21[a][b][x][y][p][q][r] = enc({a, b, x, y, p, q, r}, 50000);
                  for (int s = 0; s < 4; ++s) {
                    int22[a][b][x][y][p][q][r][s] = enc({a, b, x, y, p, q, r, s}, 100000);
                    enthalpy_int22[a][b][x][y][p][q][r][s] = enc({a, b, x, y, p, q, r, s}, 200000);
                  }
                }
              }
          }
        }
    // Size 30 is included; the three loop kinds and their enthalpies sit 100 apart, so a penalty
    // shows which table it came from.
    for (int k = 0; k <= 30; ++k) {
      hairpin_penalty_by_size[k] = 300 + k;
      internal_penalty_by_size[k] = 100 + k;
      bulge_penalty_by_size[k] = 200 + k;
      enthalpy_hairpin_penalty_by_size[k] = 600 + k;
      enthalpy_internal_penalty_by_size[k] = 400 + k;
      enthalpy_bulge_penalty_by_size[k] = 500 + k;
    }
    // Start from a fresh object so that fields not set below keep nothing from an earlier test.
    misc = miscinfo();
    misc.terminal_AU_penalty = 50;
    misc.hairpin_GGG = -220;
    misc.hairpin_c1 = 30;
    misc.hairpin_c2 = 160;
    misc.hairpin_c3 = 140;
    misc.asymmetry_penalty_max_correction = 300;
    // Multiplied by the branch difference: a 1x5 loop costs 4 * 40 = 160, under the cap of 300.
    misc.asymmetry_penalty_array[0] = 40;
    misc.asymmetry_penalty_array[1] = 50;
    misc.gail_rule = 1;
    misc.multi_offset = 340;
    misc.multi_helix_penalty = 40;
    misc.multi_free_base_penalty = 7;
    misc.intermolecular_initiation = 410;
    // Only the two fields set next differ from the free-energy values.
    enthalpy_misc = misc;
    enthalpy_misc.terminal_AU_penalty = 370;
    enthalpy_misc.intermolecular_initiation = 1000;
    // A zero count is enough to hide special loops left by an earlier test, since entries beyond
    // it are not read.
    nb_triloops = 0;
    nb_tloops = 0;
    enthalpy_nb_triloops = 0;
    enthalpy_nb_tloops = 0;
  }
};
