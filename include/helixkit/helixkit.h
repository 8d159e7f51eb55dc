// The Helixkit library for C++ callers: strings in, plain structs out.
//
//   #include <helixkit/helixkit.h>
//   const auto dna = helixkit::parameter_set::load("dna", 37.0);
//   const helixkit::fold f = helixkit::mfe(dna, "GGTCAGAACTGA", "TCAGTTCTGACC");
//
// Every function takes the condition as a parameter_set, so that one process may compute
// under as many conditions as it likes, on as many threads as it likes: a set is never
// changed, and nothing here reads or writes a process-wide table. Two strands are a pair
// s1, s2 (s2 empty for one strand); structures are dot-bracket with '&' at the strand
// break, as helixfold and the Python package write them. Energies are in kcal/mol,
// temperatures in degrees Celsius, concentrations in mol/L. Bad input throws
// helixkit::error with the library's message; nothing here ends the process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "complex_limits.h"
#include "parameter_set.h"

namespace helixkit {

// A structure and its free energy; the enthalpy of that structure when the evaluation
// takes it (two strands of at most 2999 bases together; none for one strand).
struct fold {
  double energy;
  std::string structure;
  std::optional<double> enthalpy;
};

// The structure of minimum free energy of s1 alone, or of s1 with s2.
fold mfe(const parameter_set& set, std::string_view s1, std::string_view s2 = {});

// ---- minimum free energy of an ordered complex ----
// An ordered complex: 1 to max_complex_strands strands joined in the order given (at most
// 6000 bases together). With two or more strands only connected structures count: no
// strand end lies in the exterior loop's unpaired part, and a loop holds at most one
// strand end. One strand folds as mfe(set, s) does. Structures are dot-bracket with '&'
// between the strands. Not the two-strand mfe above, which counts the structures where
// the strands stay apart as well.

// The least connected structure of the complex, nullopt when there is none; its enthalpy
// with the dangles its free energy takes, when the enthalpy tables price every loop.
std::optional<fold> complex_mfe(const parameter_set& set, const std::vector<std::string>& strands);
// The free energy (kcal/mol) of a given structure of the complex under the same model:
// the least over the ways the minimum-free-energy fold prices it (which dangles its
// unpaired bases take). Throws on a structure the model cannot give (not connected, a
// loop with two strand ends, a hairpin under three bases, ...).
double complex_energy(const parameter_set& set, const std::vector<std::string>& strands,
                      std::string_view structure);
// The enthalpy (kcal/mol) of the same decomposition; nullopt when the enthalpy tables do
// not price one of its loops.
std::optional<double> complex_enthalpy(const parameter_set& set,
                                       const std::vector<std::string>& strands,
                                       std::string_view structure);

// One structure of a suboptimal list.
struct suboptimal {
  double energy;
  std::string structure;
};
// The count (1 to 100) structures of lowest free energy of s1 with s2, lowest first.
std::vector<suboptimal> subopt(const parameter_set& set, std::string_view s1, std::string_view s2,
                               int count);
// Every structure within range kcal/mol (0 to 1000) of the minimum, lowest first.
std::vector<suboptimal> subopt_within(const parameter_set& set, std::string_view s1,
                                      std::string_view s2, double range);

// Every structure within range kcal/mol (0 to 1000) of the minimum of s1 (with s2, or
// alone when s2 is empty), lowest first, from a search that keeps up to limit structures at
// a time (subopt_within keeps 100; a larger limit takes more memory, about 3 kB a
// structure). cut: the search held as many as it may, so that the list may lack some.
struct suboptimal_range {
  std::vector<suboptimal> structures;
  bool cut = false;
};
inline constexpr int kDefaultSuboptimalLimit = 100;
suboptimal_range subopt_range(const parameter_set& set, std::string_view s1, std::string_view s2,
                              double range, int limit = kDefaultSuboptimalLimit);

// The free energy and the enthalpy of a given structure of s1 with s2 (one '&' after
// strand 1's bases, or none); every pair must be one the bases can form.
double energy(const parameter_set& set, std::string_view s1, std::string_view s2,
              std::string_view structure);
// The same with every helix end taking both neighbours as dangles.
double energy_always_dangle(const parameter_set& set, std::string_view s1, std::string_view s2,
                            std::string_view structure);
double enthalpy(const parameter_set& set, std::string_view s1, std::string_view s2,
                std::string_view structure);

// The strand concentrations every function takes, in mol/L (conc1, conc2 and the totals of
// an ensemble): above 0 and at most kMaxStrandConcentration; the ions as ion_problem says
// (parameter_set.h). Anything else, not-a-number included, is refused; and a melting
// temperature below absolute zero is never returned (refused as well).
inline constexpr double kMaxStrandConcentration = 1.0;

// The melting temperature of sequence with its exact complement under the unified DNA
// duplex model of 2004 (no parameter set: the model has its own table), at the strand
// concentrations conc1 and conc2 and the sodium concentration; a sequence of at least two
// bases. The sodium enters through the Owczarzy correction (the default salt model).
double melting_temperature(std::string_view sequence, double conc1 = 1e-7, double conc2 = 1e-7,
                           double sodium = 1.0);
// The same at the ionic conditions salt (sodium, magnesium, dNTP and the salt model).
// Concentration term: ln(Ct / 4) for two different strands of Ct = conc1 = conc2 each
// (conc1 + conc2 over 4), ln(conc1 + conc2) for one self-complementary strand.
double melting_temperature(std::string_view sequence, const ions& salt, double conc1 = 1e-7,
                           double conc2 = 1e-7);
// The two-state melting temperature of a given structure of s1 with s2: its free energy
// at the set's temperature and its enthalpy from the set. The duplex counts as
// self-complementary when s1 and s2 are the same self-complementary strand. None for a
// structure without a base pair.
std::optional<double> melting_temperature(const parameter_set& set, std::string_view s1,
                                          std::string_view s2, std::string_view structure,
                                          double conc1 = 1e-7, double conc2 = 1e-7,
                                          double sodium = 1.0);
// The same for a fold of s1 with s2 under the set, as mfe gives it, from its own free
// energy. Both take the ions of the set: the structure's free energy at 1 M Na+ (the set's
// less its salt term, docs/salt.md) gives the 1 M temperature, which the set's salt model
// moves to its ions. The sodium argument above is for a set at 1 M Na+ and no Mg2+: another
// value is then the sodium of the Tm alone, under the set's salt model; with a set at other
// ions it must be 1.
std::optional<double> melting_temperature(const parameter_set& set, std::string_view s1,
                                          std::string_view s2, const fold& folded,
                                          double conc1 = 1e-7, double conc2 = 1e-7);

// What the ensemble computes beside its free energy.
struct ensemble_options {
  bool probabilities = false;     // list the pairs of probability at least threshold
  double threshold = 1e-3;
  int samples = 0;                // draw that many structures (0 to 1000000)
  std::uint64_t seed = 1;         // the same seed draws the same structures
  // The total concentrations of s1 and s2 (of s1 alone for one strand), for the
  // equilibrium concentrations of the monomers and dimers.
  std::optional<double> total1, total2;
};
// A pair of the joined strands (positions from 0 over s1 then s2) and its probability.
struct pair_probability {
  int i;
  int j;
  double probability;
};
// Equilibrium concentrations of the free strands A (s1) and B (s2) and of the dimers AB,
// AA and BB; for one strand B, AB and BB are none.
struct concentrations {
  double A;
  std::optional<double> B;
  std::optional<double> AB;
  double AA;
  std::optional<double> BB;
};
// The ensemble of s1 alone or of s1 with s2, as helixfold pf gives it: -RT ln Z, the
// least structure of the ensemble's model (none for strands too long for a structure
// entry) with its energy and probability, and what the options ask for.
struct ensemble_result {
  double energy;
  std::optional<double> mfe_energy;
  std::optional<std::string> mfe_structure;
  std::optional<double> mfe_probability;
  std::vector<pair_probability> pairs;
  std::vector<std::string> samples;
  std::optional<helixkit::concentrations> concentrations;
};
ensemble_result ensemble(const parameter_set& set, std::string_view s1, std::string_view s2 = {},
                         const ensemble_options& options = {});

// ---- the ensemble of an ordered complex ----
// The strands of an ordered complex as for complex_mfe, under the ensemble's model.
// ln Z of the ordered complex: for one strand its whole ensemble (the ln Z of ensemble's
// energy), for two or more its connected structures only (no strand end in the exterior
// loop; for two strands the dimer of the dimer constants). No symmetry correction, no
// sum over orders; -infinity when the strands cannot connect.
double complex_log_partition(const parameter_set& set, const std::vector<std::string>& strands);
// The ensemble of the ordered complex: energy -RT ln Z as above (+infinity when the strands
// cannot connect), the least structure of that ensemble with its energy and probability
// (while the strands with their separators fit in 3000 characters, as for ensemble), and
// the pair probabilities (positions from 0 over the joined strands) and samples of
// the connected ensemble; structures with '&' between strands. The total concentrations
// are refused (the tube computes those), as are the options ensemble refuses.
ensemble_result complex_ensemble(const parameter_set& set, const std::vector<std::string>& strands,
                                 const ensemble_options& options = {});

// The Watson-Crick reverse complement of strand (1 to 3000 letters A, C, G, T, U in either
// case), in upper case with T for "dna" and U for "rna" (either case): the strand that
// strand binds as a duplex, so that strand + "&" + reverse_complement(strand) is its record.
std::string reverse_complement(std::string_view strand, std::string_view material = "dna");

// Which strands the cross-talk matrix pairs: word_complement folds w_i with the reverse
// complement of w_j (the diagonal holds each word's intended duplex), word_word w_i with
// w_j, complement_complement the complements of both.
enum class crosstalk_mode { word_complement, word_word, complement_complement };
// The row-major n x n matrix of minimum free energies; threads 0 for every usable core.
// The result does not depend on threads.
std::vector<double> crosstalk(const parameter_set& set, const std::vector<std::string>& words,
                              crosstalk_mode mode = crosstalk_mode::word_complement,
                              int threads = 0);

// What a cross-talk entry measures: mfe, the minimum free energy (kcal/mol); ensemble, the
// ensemble free energy -RT ln Z of the two strands (kcal/mol); bound, the fraction of the
// first strand found in the dimer of the two at equilibrium, both strands at the total
// concentration conc (mol/L), the homodimers of each competing.
enum class crosstalk_measure { mfe, ensemble, bound };
// The row-major n x n matrix of that measure, through the same loop as the one above (which
// is crosstalk_measure::mfe); conc is read by bound only.
std::vector<double> crosstalk(const parameter_set& set, const std::vector<std::string>& words,
                              crosstalk_mode mode, int threads, crosstalk_measure measure,
                              double conc = 1e-7);

}  // namespace helixkit

namespace helixkit {

// ---- melting curves ----

// The temperatures from, from + step, from + 2 step, ... up to to (to itself when it falls
// on the grid, within a millionth of a step): at least one, at most 10001. Throws on a
// step that is not positive, on to below from and on temperatures outside 0 to 100.
std::vector<double> temperature_grid(double from, double to, double step);
// The set of like's material and ionic conditions from like's directory at every
// temperature, each loaded once.
std::vector<parameter_set> parameter_sets_at(const parameter_set& like,
                                             const std::vector<double>& temperatures);

// A melting curve: the temperatures of its sets, the fraction at each, and the midpoint,
// the first temperature where the fraction falls through 1/2, interpolated linearly
// between the grid temperatures around it (none when it never does on the grid).
struct melt_curve {
  std::vector<double> temperatures;
  std::vector<double> fractions;
  std::optional<double> midpoint;
};
// For two strands, the fraction of the strands that are in a dimer at the equilibrium of
// the ensemble, s1 at total conc1 and s2 at total conc2 (mol/L): 1 - ([A] + [B]) /
// (conc1 + conc2), the homodimers included. For one strand (s2 empty), the fraction
// folded: 1 - 1/Z, the probability of any structure besides the open chain; conc1 and
// conc2 do not enter. One value per set, each at its set's temperature.
melt_curve melt(const std::vector<parameter_set>& sets, std::string_view s1,
                std::string_view s2 = {}, double conc1 = 1e-7, double conc2 = 1e-7);
// The first temperature where fractions fall through 1/2, interpolated linearly.
std::optional<double> melt_midpoint(const std::vector<double>& temperatures,
                                    const std::vector<double>& fractions);

// ---- test tubes ----
//
// A tube holds strands at total concentrations and every complex of at most max_size of
// them (1 to 4). A complex is a multiset of strands; its partition function Q sums its
// distinct cyclic orders, each ordered complex's connected structures (one strand: all of
// its structures) divided by the order's symmetry number, at the standard state of 1 mol/L
// (every loop that holds a strand end pays the intermolecular initiation). The equilibrium
// of mass action gives each complex's concentration (docs/ensemble.md).

// One strand of a tube: its name (not empty, without '+', each name once), its sequence
// and its total concentration in mol/L (above 0 and at most kMaxStrandConcentration).
struct tube_strand {
  std::string name;
  std::string sequence;
  double concentration;
};

// One complex: its strands' indices in ascending order (an index once per copy), their
// names joined by '+' in that order, its cyclic orders in their canonical rotations
// (starting with the smallest index, then the lexicographically least), ln Q, its free
// energy -RT ln Q (kcal/mol at 1 mol/L; infinity when no structure connects its strands)
// and its equilibrium concentration (mol/L).
struct tube_complex {
  std::vector<int> strands;
  std::string name;
  std::vector<std::vector<int>> orders;
  double log_partition;
  double energy;
  double concentration;
};

// A word of a word set and its own complement, both strands of the tube (the complement is
// the first later strand whose sequence is the word's reverse complement), and the fraction
// of the word in the dimer of the two.
struct tube_word {
  int word;
  int complement;
  double bound;
};

struct tube_result {
  // Every complex, by size, then by strands.
  std::vector<tube_complex> complexes;
  // For each strand, the fraction of its total in each complex that holds it: (index into
  // complexes, copies times the complex's concentration over the strand's total), by index.
  std::vector<std::vector<std::pair<std::size_t, double>>> fractions;
  std::vector<tube_word> words;
  // The largest relative mass-balance error of a strand (at most 1e-9) and the Newton steps.
  double mass_balance_error;
  int iterations;
};

// What a tube costs, estimated before anything is computed: its complexes, its ordered
// complexes (cyclic orders), the memory at its peak (bytes) and the time (seconds on the
// given threads).
struct tube_cost {
  double complexes;
  double orders;
  double bytes;
  double seconds;
};
tube_cost tube_estimate(const std::vector<tube_strand>& strands, int max_size = 2,
                        int threads = 0);

// The tube's complexes and their equilibrium. Complexes are independent and computed on
// threads (0 for every usable core); the result does not depend on threads. progress, when
// given, is called on the calling thread about every 250 ms with the ordered complexes done
// and their total. Refuses (helixkit::error) bad strands, a max_size outside 1 to
// max_complex_strands, a tube whose estimate exceeds half the machine's memory or a day of
// its threads, and an equilibrium that cannot be solved.
tube_result tube(const parameter_set& set, const std::vector<tube_strand>& strands,
                 int max_size = 2, int threads = 0,
                 const std::function<void(std::size_t done, std::size_t total)>& progress = {});

}  // namespace helixkit
