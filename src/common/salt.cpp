// Ions in the model: the Owczarzy corrections of melting temperatures and the salt term of
// DNA folding energies.
#include "salt.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "common.h"
#include "parameter_data.h"
#include "p_specific_functions.h"

namespace helixkit {

namespace {
std::string number_text(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}
}  // namespace

// Returns the text for the first check that fails, or an empty string when the ions are usable.
// names must follow the order sodium, magnesium, dNTP, as values does.
std::string ion_problem(const ions& salt, const char* const names[3]) {
  const double values[3] = {salt.sodium, salt.magnesium, salt.dntp};
  for (int k = 0; k < 3; ++k) {
    const std::string given = std::string(names[k]) + " " + number_text(values[k]);
    // NaN compares false with everything, so it would slip past the two range tests below if this
    // one did not come first.
    if (!std::isfinite(values[k])) return given + ": a concentration must be a finite number";
    if (values[k] < 0) return given + ": a concentration must not be negative";
    if (values[k] > 5) return given + ": above 5 mol/L is outside the salt corrections";
  }
  // Below 0.1 mM the sodium corrections give temperatures no duplex has (below 0 K even).
  if (salt.sodium > 0 && salt.sodium < 1e-4)
    return std::string(names[0]) + " " + number_text(salt.sodium) +
           ": below 0.0001 mol/L is outside the salt corrections";
  if (salt.model == salt_model::wetmur && salt.magnesium > 0)
    return std::string(names[1]) + " " + number_text(salt.magnesium) +
           ": the wetmur salt model has no magnesium term";
  if (salt.dntp > 0 && salt.magnesium == 0)
    return std::string(names[2]) + " " + number_text(salt.dntp) +
           ": dNTPs enter only through the Mg2+ they bind; give " + names[1] + " too";
  // Past this check either sodium is positive or Mg2+ exceeds the dNTPs, so equivalent_sodium is
  // above 0 and folding_term can take its logarithm.
  if (salt.sodium == 0 && !(salt.magnesium > salt.dntp))
    return std::string(names[0]) + " 0: without sodium the Mg2+ must exceed the dNTPs";
  return std::string();
}

}  // namespace helixkit

namespace salt {

using helixkit::ions;

// Solves the 1:1 binding equilibrium ka x (dntp - magnesium + x) = magnesium - x for the free Mg2+
// x, taking the root that is not negative. With 1.5 mM Mg2+ and 0.8 mM dNTP, b is -20 and x about
// 0.73 mM, a little above the plain difference of 0.7 mM.
double free_magnesium(double magnesium, double dntp) {
  if (dntp <= 0) return magnesium;
  constexpr double ka = 3e4;
  const double b = ka * dntp - ka * magnesium + 1.0;
  return (-b + std::sqrt(b * b + 4.0 * ka * magnesium)) / (2.0 * ka);
}

// The result is a change of 1/Tm in 1/K relative to 1 mol/L sodium, where the logarithm and so the
// shift are 0. Sodium must be positive.
double owczarzy_2004_shift(double gc_fraction, double sodium) {
  const double ln = std::log(sodium);
  return (4.29 * gc_fraction - 3.95) * 1e-5 * ln + 9.40e-6 * ln * ln;
}

magnesium_coefficients magnesium_form() {
  return {3.92e-5, -9.11e-6, 6.26e-5, 1.42e-5, -4.82e-4, 5.25e-4, 8.31e-5};
}

// Only a, d and g depend on sodium; the other coefficients stay those of magnesium_form.
magnesium_coefficients mixed_form(double sodium) {
  magnesium_coefficients k = magnesium_form();
  const double ln = std::log(sodium);
  k.a = 3.92e-5 * (0.843 - 0.352 * std::sqrt(sodium) * ln);
  k.d = 1.42e-5 * (1.279 - 4.03e-3 * ln - 8.03e-3 * ln * ln);
  k.g = 8.31e-5 * (0.486 - 0.258 * ln + 5.25e-3 * ln * ln * ln);
  return k;
}

// The last group is divided by 2 (pairs - 1), so it matters most for short duplexes: by 18 for 10
// pairs, by 58 for 30. The formula needs pairs above 1 and free_mg above 0.
double owczarzy_2008_shift(const magnesium_coefficients& k, double gc_fraction, int pairs,
                           double free_mg) {
  const double ln = std::log(free_mg);
  return k.a + k.b * ln + gc_fraction * (k.c + k.d * ln) +
         (k.e + k.f * ln + k.g * ln * ln) / (2.0 * (pairs - 1));
}

// The two zero tests come first so that the ratio never divides by zero sodium. Both
// concentrations are in mol/L: 0.05 sodium with 0.0015 free Mg2+ gives 0.039 / 0.05 = 0.77, the
// mixed regime.
regime regime_of(double sodium, double free_mg) {
  if (free_mg <= 0) return regime::sodium;
  if (sodium <= 0) return regime::magnesium;
  const double ratio = std::sqrt(free_mg) / sodium;
  if (ratio < 0.22) return regime::sodium;
  if (ratio < 6.0) return regime::mixed;
  return regime::magnesium;
}

double inverse_tm_shift(double gc_fraction, int pairs, const ions& salt) {
  const double mg = free_magnesium(salt.magnesium, salt.dntp);
  switch (regime_of(salt.sodium, mg)) {
    case regime::sodium:
      return owczarzy_2004_shift(gc_fraction, salt.sodium);
    case regime::mixed:
      return owczarzy_2008_shift(mixed_form(salt.sodium), gc_fraction, pairs, mg);
    case regime::magnesium:
      break;
  }
  return owczarzy_2008_shift(magnesium_form(), gc_fraction, pairs, mg);
}

// The shift adds to the reciprocal temperature, hence the detour through kelvin. For 60 C at 1
// mol/L, half GC and 0.05 mol/L sodium alone, the shift is 1.38e-4 and the result about 45.3 C.
double corrected_tm(double tm_1m, double gc_fraction, int pairs, const ions& salt) {
  if (salt.standard()) return tm_1m;
  return 1.0 / (1.0 / (tm_1m + 273.15) + inverse_tm_shift(gc_fraction, pairs, salt)) - 273.15;
}

double duplex_tm(double enthalpy, double entropy, double conc1, double conc2, int self_comp,
                 double gc_fraction, int pairs, const ions& salt) {
  if (salt.model == helixkit::salt_model::wetmur)
    return calc_Tm(enthalpy, entropy, conc1, conc2, self_comp, salt.sodium);
  // The temperature is computed at 1 mol/L because the shift is relative to that; passing the real
  // sodium here would correct for salt twice.
  return corrected_tm(calc_Tm(enthalpy, entropy, conc1, conc2, self_comp, 1.0), gc_fraction,
                      pairs, salt);
}

namespace {
bool is_gc(char c) {
  // The cast keeps a negative char from reaching toupper, whose behaviour is undefined for it.
  const char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u == 'G' || u == 'C';
}
}  // namespace

// Every base counts as paired, so the length serves as the number of pairs and as the divisor of
// the GC fraction.
double tm_complementary(const char* sequence, double conc1, double conc2, const ions& salt) {
  if (salt.model == helixkit::salt_model::wetmur)
    return calc_Tm_complementary_with_entropy_santalucia_2004(sequence, conc1, conc2,
                                                              salt.sodium);
  const int n = static_cast<int>(std::strlen(sequence));
  int gc = 0;
  for (int k = 0; k < n; ++k) gc += is_gc(sequence[k]) ? 1 : 0;
  const double tm_1m =
      calc_Tm_complementary_with_entropy_santalucia_2004(sequence, conc1, conc2, 1.0);
  return corrected_tm(tm_1m, n > 0 ? static_cast<double>(gc) / n : 0.0, n, salt);
}

// joined is the two strands without a separator, indexed like structure, and link is the index of
// the second strand's first base. A stack matches the brackets; an unmatched one on either side is
// not counted.
pair_count count_pairs(const std::string& joined, const std::string& structure, int link) {
  pair_count p;
  std::vector<int> open;
  for (int k = 0; k < static_cast<int>(structure.size()); ++k) {
    if (structure[k] == '(') {
      open.push_back(k);
    } else if (structure[k] == ')' && !open.empty()) {
      const int i = open.back();
      open.pop_back();
      ++p.pairs;
      if (is_gc(joined[i]) && is_gc(joined[k])) ++p.gc;
      if (i < link && k >= link) p.spans_break = true;
    }
  }
  return p;
}

// Each pair closes one loop, but the loop holding the strand break takes no salt term. Three
// stacked pairs between two strands give 2, while a hairpin with three pairs gives 3.
int salted_loops(const pair_count& p) { return p.pairs - (p.spans_break ? 1 : 0); }

double tm_from_structure(const model_tables& t, const std::string& s1, const std::string& s2,
                         const std::string& structure, double energy_1m, double temperature,
                         double conc1, double conc2, int self_comp, const ions& salt) {
  // calc_Tm_from_structure takes pointers to writable characters, so it works on copies and the
  // caller's strings stay untouched.
  std::string a = s1, b = s2, s = structure;
  if (salt.model == helixkit::salt_model::wetmur)
    return calc_Tm_from_structure(t, &a[0], &b[0], &s[0], energy_1m, temperature, conc1, conc2,
                                  self_comp, salt.sodium);
  const pair_count p = count_pairs(s1 + s2, structure, static_cast<int>(s1.size()));
  const double tm_1m = calc_Tm_from_structure(t, &a[0], &b[0], &s[0], energy_1m, temperature,
                                              conc1, conc2, self_comp, 1.0);
  return corrected_tm(tm_1m, p.pairs > 0 ? static_cast<double>(p.gc) / p.pairs : 0.0, p.pairs,
                      salt);
}

double equivalent_sodium(const ions& salt) {
  const double free_mg = salt.magnesium - salt.dntp;
  if (free_mg <= 0) return salt.sodium;
  return salt.sodium + 120.0 * std::sqrt(free_mg * 1e3) * 1e-3;
}

// Rounded to a whole number because it is added to integer table entries. It is positive below 1
// mol/L of equivalent sodium and negative above: 0.05 at 37 C gives 34.
int folding_term(double celsius, const ions& salt) {
  if (salt.model == helixkit::salt_model::wetmur || salt.standard()) return 0;
  return static_cast<int>(
      std::lround(-(celsius + 273.15) * 0.368 * std::log(equivalent_sodium(salt)) / 10.0));
}

namespace {
template <class Table>
void add_to(Table& table, int term) {
  // An array recurses into its elements, so one template serves tables of any number of
  // dimensions.
  if constexpr (std::is_array_v<Table>) {
    for (auto& entry : table) add_to(entry, term);
  } else {
    // Entries at INF keep their value; a negative term would otherwise turn them into ordinary
    // energies.
    if (table < INF) table += term;
  }
}
}  // namespace

// Changes the tables in place, so a second call on the same storage would add the term again.
void add_folding_term(helixkit::detail::table_storage& e, int term) {
  if (term == 0) return;
  add_to(e.stack, term);
  add_to(e.int11, term);
  add_to(e.int21, term);
  add_to(e.int22, term);
  add_to(e.hairpin_penalty_by_size, term);
  add_to(e.internal_penalty_by_size, term);
  // A bulge of one base reads the stack, which holds the term already.
  for (int size = 2; size <= 30; ++size)
    if (e.bulge_penalty_by_size[size] < INF) e.bulge_penalty_by_size[size] += term;
  e.misc.multi_offset += term;
}

}  // namespace salt
