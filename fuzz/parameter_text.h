// Parameter tables written back in the layouts of their files, so that a table read
// can be read again and compared: every energy as "." (the impossible value) or in
// kcal/mol with two decimals, the exact text of its hundredths; every data line
// indented, so that no loop text that begins with '#' reads as a comment.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "structs.h"

namespace fuzz {

inline std::string energy_text(int hundredths, int inf) {
  if (hundredths == inf) return ".";
  const long magnitude = std::labs(static_cast<long>(hundredths));
  char text[32];
  std::snprintf(text, sizeof text, "%s%ld.%02ld", hundredths < 0 ? "-" : "", magnitude / 100,
                magnitude % 100);
  return text;
}

// One data line of energies.
template <typename Get>
std::string energy_line(int count, int inf, Get get) {
  std::string line;
  for (int k = 0; k < count; k++) line += " " + energy_text(get(k), inf);
  return line + "\n";
}

// The internal-loop files' pair list: AU, CG, GC, UA, GU, UG.
constexpr int kPair5[6] = {0, 1, 2, 3, 2, 3};
constexpr int kPair3[6] = {3, 2, 1, 0, 3, 2};

inline std::string stack_text(const int (*t)[4][4][4], int inf) {
  std::string text;
  for (int r = 0; r < 16; r++)
    text += energy_line(16, inf, [&](int c) { return t[r / 4][c / 4][r % 4][c % 4]; });
  return text;
}

inline std::string loop_text(const int* internal, const int* bulge, const int* hairpin, int inf) {
  std::string text;
  for (int size = 0; size <= 30; size++)
    text += " " + std::to_string(size) + energy_line(3, inf, [&](int c) {
              return c == 0 ? internal[size] : c == 1 ? bulge[size] : hairpin[size];
            });
  return text;
}

inline std::string tloop_text(const hairpin_tloop* loops, int nb_loops, int inf) {
  std::string text;
  for (int k = 0; k < nb_loops; k++)
    text += " " + std::string(loops[k].seq) + " " + energy_text(loops[k].energy, inf) + "\n";
  return text;
}

inline std::string dangle_text(const int (*top)[4][4], const int (*bottom)[4][4], int inf) {
  std::string text;
  for (int r = 0; r < 8; r++)
    text += energy_line(16, inf, [&](int c) { return (r < 4 ? top : bottom)[r % 4][c / 4][c % 4]; });
  return text;
}

inline std::string int11_text(const int (*t)[4][4][4][4][4], int inf) {
  std::string text;
  for (int r = 0; r < 24; r++)
    text += energy_line(24, inf, [&](int c) {
      const int g = r / 4, x = r % 4, b = c / 4, y = c % 4;
      return t[kPair5[g]][kPair3[g]][x][y][kPair5[b]][kPair3[b]];
    });
  return text;
}

inline std::string int21_text(const int (*t)[4][4][4][4][4][4], int inf) {
  std::string text;
  for (int r = 0; r < 96; r++)
    text += energy_line(24, inf, [&](int c) {
      const int g = r / 16, z = (r / 4) % 4, x = r % 4, b = c / 4, y = c % 4;
      return t[kPair5[g]][kPair3[g]][x][y][kPair5[b]][kPair3[b]][z];
    });
  return text;
}

inline std::string int22_text(const int (*t)[4][4][4][4][4][4][4], int inf) {
  std::string text;
  for (int r = 0; r < 576; r++)
    text += energy_line(16, inf, [&](int c) {
      const int g = r / 96, b = (r / 16) % 6, x = (r / 4) % 4, y = r % 4, u = c / 4, v = c % 4;
      return t[kPair5[g]][kPair3[g]][x][y][kPair5[b]][kPair3[b]][u][v];
    });
  return text;
}

// The twelve data lines; the unused fifth line as zeros.
inline std::string miscloop_text(const miscinfo& m, int inf) {
  std::string text;
  char coefficient[40];
  if (m.param_greater30 == inf)
    std::snprintf(coefficient, sizeof coefficient, ".");
  else
    std::snprintf(coefficient, sizeof coefficient, "%.17g", m.param_greater30);
  text += " " + std::string(coefficient) + "\n";
  auto line = [&](std::initializer_list<int> values) {
    for (int v : values) text += " " + energy_text(v, inf);
    text += "\n";
  };
  line({m.asymmetry_penalty_max_correction});
  line({m.asymmetry_penalty_array[0], m.asymmetry_penalty_array[1], m.asymmetry_penalty_array[2],
        m.asymmetry_penalty_array[3]});
  line({m.multi_offset, m.multi_free_base_penalty, m.multi_helix_penalty});
  line({0, 0, 0});
  line({m.terminal_AU_penalty});
  line({m.hairpin_GGG});
  line({m.hairpin_c1});
  line({m.hairpin_c2});
  line({m.hairpin_c3});
  line({m.intermolecular_initiation});
  text += " " + std::to_string(m.gail_rule) + "\n";
  return text;
}

}  // namespace fuzz
