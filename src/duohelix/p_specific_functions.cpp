// Two-strand energy functions.
#include "p_specific_functions.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common.h"
#include "energy_tables.h"
#include "globals.h"

// ---- nearest-neighbour duplex melting temperature ----

namespace {

// A, C, G, T as 0..3 for the stack table; U is T and anything else is G.
int stack_base(char c) {
  switch (c) {
    case 'A':
    case 'a':
      return 0;
    case 'C':
    case 'c':
      return 1;
    case 'T':
    case 't':
    case 'U':
    case 'u':
      return 3;
    default:
      return 2;
  }
}

bool is_at_end(char c) { return c == 'A' || c == 'T' || c == 'a' || c == 't'; }

}  // namespace

int get_index(char s1, char s2) {
  // Rows: first base A, C, G, T; columns: second base. A dinucleotide and its reverse
  // complement share a stack.
  static constexpr int kStack[4][4] = {{0, 4, 5, 1}, {3, 9, 7, 5}, {6, 8, 9, 4}, {2, 6, 3, 0}};
  return kStack[stack_base(s1)][stack_base(s2)];
}

double calc_en_from_parameters_complementary(const char* sequence, int self_comp,
                                             const double* stacking, const double* acc) {
  const std::size_t length = std::strlen(sequence);
  double sum = 0;
  for (std::size_t i = 0; i + 1 < length; i++)
    sum += stacking[get_index(sequence[i], sequence[i + 1])];
  sum += acc[0];
  if (length > 0 && is_at_end(sequence[0])) sum += acc[1];
  if (length > 0 && is_at_end(sequence[length - 1])) sum += acc[1];
  if (self_comp) sum += acc[2];
  return sum;
}

double calc_Tm_complementary_with_entropy_santalucia_2004(const char* sequence, double target_conc1,
                                                          double target_conc2, double salt_conc) {
  const int self_comp = self_complementary(sequence);
  const double enthalpy =
      calc_en_from_parameters_complementary(sequence, self_comp, stacking_enthalpy, acc_enthalpy);
  const double entropy =
      calc_en_from_parameters_complementary(sequence, self_comp, stacking_entropy, acc_entropy) /
      1000;
  return calc_Tm(enthalpy, entropy, target_conc1, target_conc2, self_comp, salt_conc);
}

double calc_entropy(double energy, double enthalpy, double temperature) {
  return (enthalpy - energy) / (temperature + 273.15);
}

double calc_Tm(double enthalpy, double entropy, double target_conc1, double target_conc2,
               int self_comp, double salt_conc) {
  double k;
  if (self_comp) {
    k = target_conc1 + target_conc2;
  } else if (target_conc1 == target_conc2) {
    k = (target_conc1 + target_conc2) / 4.0;
  } else {
    const double max_conc = std::max(target_conc1, target_conc2);
    const double min_conc = std::min(target_conc1, target_conc2);
    k = max_conc - min_conc / 2.0;
  }
  const double tm_kelvin = enthalpy / (entropy + 0.00198717 * std::log(k));
  // Sodium correction; zero (to within 1e-7) at 1 mol/L.
  const double salt_correction = 16.6 * std::log10(salt_conc / (1.0 + 0.7 * salt_conc)) + 3.825452;
  return tm_kelvin + (salt_correction - 273.15);
}

// ---- dangling energy of a free stretch ----

int p_dangling_stretch(const energy_tables& tables, const int* sequence, int link, int L, int PL,
                       int R, int PR) {
  // Only favourable dangles count; an INF entry is positive and so counts 0.
  auto clip = [](int v) { return v > 0 ? 0 : v; };
  const int gap = R - L - 1;
  if (gap <= 0) return 0;
  const int top = (L == link) ? 0 : clip(tables.dangle_top[sequence[L]][sequence[PL]][sequence[L + 1]]);
  const int bot = (R == link + 1) ? 0 : clip(tables.dangle_bot[sequence[PR]][sequence[R]][sequence[R - 1]]);
  if (gap >= 2) return top + bot;
  // One base: it dangles on the side where it is more favourable, never across the break.
  if (L == link) return bot;
  if (R - 1 == link) return top;
  return top < bot ? top : bot;
}

int p_dangling_energy(int* sequence, int link, int i1, int i2, int i3, int i4) {
  return p_dangling_stretch(folding_tables, sequence, link, i2, i1, i3, i4);
}

int p_dangling_energy_left(int* sequence, int link, int i1, int i2, int i3, int i4) {
  return p_dangling_stretch(folding_tables, sequence, link, i1, i2, i3, i4);
}

int p_dangling_energy_right(int* sequence, int link, int i1, int i2, int i3, int i4) {
  return p_dangling_stretch(folding_tables, sequence, link, i4, i3, i2, i1);
}

int p_dangling_enthalpy(int* sequence, int link, int i1, int i2, int i3, int i4) {
  return p_dangling_stretch(enthalpy_tables, sequence, link, i2, i1, i3, i4);
}

int p_dangling_enthalpy_left(int* sequence, int link, int i1, int i2, int i3, int i4) {
  return p_dangling_stretch(enthalpy_tables, sequence, link, i1, i2, i3, i4);
}

int p_dangling_enthalpy_right(int* sequence, int link, int i1, int i2, int i3, int i4) {
  return p_dangling_stretch(enthalpy_tables, sequence, link, i4, i3, i2, i1);
}

// ---- energy of a given structure ----

// ---- duplex free-energy and melting-temperature helpers ----
