// Ions in the model, each formula once: the corrections of melting temperatures for
// sodium and magnesium, and the salt term of DNA folding energies. docs/salt.md writes
// them out with their sources. Internal to the library.
#pragma once

#include <string>

#include "energy_tables.h"
#include "helixkit/parameter_set.h"

namespace helixkit::detail {
struct table_storage;
}

namespace salt {

// Mg2+ left free by the dNTPs, which bind it one to one with the association constant
// 3e4 L/mol (Owczarzy et al. 2008): the root of the binding equilibrium, in mol/L.
double free_magnesium(double magnesium, double dntp);

// The sodium correction of Owczarzy et al. (2004), 1/Tm(Na) - 1/Tm(1 M), in 1/K:
// (4.29 fGC - 3.95) 1e-5 ln[Na+] + 9.40e-6 ln^2[Na+].
double owczarzy_2004_shift(double gc_fraction, double sodium);

// The coefficients a to g (1/K) of the magnesium correction of Owczarzy et al. (2008).
struct magnesium_coefficients {
  double a, b, c, d, e, f, g;
};
// The published coefficients, and those of the mixed regime, whose a, d and g depend on
// the monovalent concentration.
magnesium_coefficients magnesium_form();
magnesium_coefficients mixed_form(double sodium);
// 1/Tm(Mg) - 1/Tm(1 M Na+) with coefficients k at free Mg2+ free_mg (mol/L), for a
// duplex of pairs base pairs: a + b ln[Mg] + fGC (c + d ln[Mg]) + (e + f ln[Mg] +
// g ln^2[Mg]) / (2 (pairs - 1)).
double owczarzy_2008_shift(const magnesium_coefficients& k, double gc_fraction, int pairs,
                           double free_mg);

// Which form the ratio R = sqrt([Mg2+]) / [Na+] chooses: sodium below 0.22 (and without
// free Mg2+), mixed from 0.22 to below 6, magnesium from 6 (and without Na+).
enum class regime { sodium, mixed, magnesium };
regime regime_of(double sodium, double free_mg);

// 1/Tm(ions) - 1/Tm(1 M Na+) in 1/K of a duplex of pairs base pairs and GC fraction
// gc_fraction under the Owczarzy corrections, by the rule above.
double inverse_tm_shift(double gc_fraction, int pairs, const helixkit::ions& salt);

// A 1 M melting temperature (degrees C) moved to the ions by the Owczarzy corrections;
// unchanged at the standard ions.
double corrected_tm(double tm_1m, double gc_fraction, int pairs, const helixkit::ions& salt);

// The two-state melting temperature (degrees C) of a duplex of the 1 M enthalpy (kcal/mol)
// and entropy (kcal/(K mol)) at the ions: the model's correction on the 1 M temperature
// of calc_Tm, or for wetmur calc_Tm itself at the sodium.
double duplex_tm(double enthalpy, double entropy, double conc1, double conc2, int self_comp,
                 double gc_fraction, int pairs, const helixkit::ions& salt);

// The melting temperature of sequence with its exact complement under the unified 2004
// duplex model at the ions.
double tm_complementary(const char* sequence, double conc1, double conc2,
                        const helixkit::ions& salt);

// The base pairs of a structure (plain dot-bracket, no blank) of the joined strands and
// how many are G-C.
struct pair_count {
  int pairs = 0;
  int gc = 0;
  bool spans_break = false;  // a pair joins the strands (link: strand 1's length)
};
pair_count count_pairs(const std::string& joined, const std::string& structure, int link);

// The loops of a structure that pay the folding salt term: one per base pair, less the
// loop where the strands meet.
int salted_loops(const pair_count& p);

// The melting temperature of a structure of s1 with s2 (plain dot-bracket) whose free
// energy at temperature is energy_1m at 1 M Na+, at the ions.
double tm_from_structure(const model_tables& t, const std::string& s1, const std::string& s2,
                         const std::string& structure, double energy_1m, double temperature,
                         double conc1, double conc2, int self_comp, const helixkit::ions& salt);

// The equivalent sodium concentration (mol/L) of von Ahsen et al. (2001):
// [Na+] + 120 sqrt([Mg2+] - [dNTP]) with both in mmol/L, none when dNTP binds all Mg2+.
double equivalent_sodium(const helixkit::ions& salt);

// The salt term of one loop's free energy at celsius in hundredths of kcal/mol: the
// per-phosphate entropy 0.368 ln[Na+eq] cal/(K mol) (SantaLucia 1998) times -T. Zero for
// wetmur and at the standard ions.
int folding_term(double celsius, const helixkit::ions& salt);

// Adds term to the free energy of every loop closed by a pair: each stack, each hairpin,
// bulge and internal loop size, the 1x1, 1x2 and 2x2 tables and the multi-loop offset;
// an impossible entry stays so. A bulge of one base reads the stack table, which then
// holds its term.
void add_folding_term(helixkit::detail::table_storage& energies, int term);

}  // namespace salt
