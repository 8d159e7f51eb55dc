// Two-strand energy functions: the energy of a given structure, the duplex helpers,
// the nearest-neighbour melting temperature and the dangling energy of a free stretch.
#pragma once

#include <vector>
#include <string>
#include "constants.h"
#include "energy_tables.h"
#include "status.h"
#include "structs.h"

// ---- nearest-neighbour duplex melting temperature ----

// Unified nearest-neighbour parameters of DNA duplexes (SantaLucia & Hicks 2004), indexed by
// get_index: AA/TT, AT/TA, TA/AT, CA/GT, GT/CA, CT/GA, GA/CT, CG/GC, GC/CG, GG/CC.
inline constexpr double stacking_enthalpy[10] = {-7.6, -7.2, -7.2,  -8.5, -8.4,
                                                 -7.8, -8.2, -10.6, -9.8, -8.0};  // kcal/mol
inline constexpr double stacking_entropy[10] = {-21.3, -20.4, -21.3, -22.7, -22.4,
                                                -21.0, -22.2, -27.2, -24.4, -19.9};  // cal/(K mol)
// Initiation, terminal A-T penalty (once per A-T end), symmetry correction.
inline constexpr double acc_enthalpy[3] = {0.2, 2.2, 0.0};   // kcal/mol
inline constexpr double acc_entropy[3] = {-5.7, 6.9, -1.4};  // cal/(K mol)

// Stack index 0..9 of the dinucleotide s1 s2 (5'->3'); any case, U counts as T and every
// character other than A, C, T, U counts as G.
int get_index(char s1, char s2);
// Enthalpy (kcal/mol) or entropy (cal/(K mol)) of the duplex of sequence with its complement,
// depending on the pair of tables passed.
double calc_en_from_parameters_complementary(const char* sequence, int self_comp,
                                             const double* stacking, const double* acc);
// Melting temperature (degrees C) of the duplex of sequence with its complement; strand and
// sodium concentrations in mol/L.
double calc_Tm_complementary_with_entropy_santalucia_2004(const char* sequence, double target_conc1,
                                                          double target_conc2, double salt_conc);
// Entropy (kcal/(K mol)) implied by a free energy at temperature (degrees C) and an enthalpy.
double calc_entropy(double energy, double enthalpy, double temperature);
// Two-state melting temperature (degrees C) from enthalpy (kcal/mol) and entropy (kcal/(K mol)).
double calc_Tm(double enthalpy, double entropy, double target_conc1, double target_conc2,
               int self_comp, double salt_conc);

// ---- dangling energy of a free stretch ----

// Between the helices (i1, i2) and (i3, i4): the stretch i2+1 .. i3-1.
int p_dangling_energy(int* sequence, int link, int i1, int i2, int i3, int i4);
// First stretch inside a multi-loop closed by (i1, i2), first branch (i3, i4).
int p_dangling_energy_left(int* sequence, int link, int i1, int i2, int i3, int i4);
// Last stretch inside a multi-loop closed by (i1, i2), last branch (i3, i4).
int p_dangling_energy_right(int* sequence, int link, int i1, int i2, int i3, int i4);
// The same three with the enthalpy dangle tables.
int p_dangling_enthalpy(int* sequence, int link, int i1, int i2, int i3, int i4);
int p_dangling_enthalpy_left(int* sequence, int link, int i1, int i2, int i3, int i4);
int p_dangling_enthalpy_right(int* sequence, int link, int i1, int i2, int i3, int i4);

// ---- energy of a given structure ----

// Energy of a given two-strand complex. structure holds one character per base of
// sequence1 followed by sequence2 ("(", ")", "."), with at most one blank between
// the strands, which the free-energy functions remove in place. A malformed
// structure, or joined strands longer than 2999 bases, ends the process with a
// message and exit status 1. Results in kcal/mol.
double free_energy_duohelix(char* sequence1, char* sequence2, char* structure);
double free_energy_duohelix_always_dangle(char* sequence1, char* sequence2, char* structure);
// The structure must already be free of blanks (it is not changed).
double enthalpy_duohelix(char* sequence1, char* sequence2, char* structure);
// The checks that the three functions above make before they score, as a core: the
// problem they would print (the joined length, the structure's characters, blanks and
// positions, its parentheses and branches), or ok. blank_allowed: true for the two
// free-energy functions. structure is not changed.
status check_structure_input(const char* sequence1, const char* sequence2, const char* structure,
                             bool blank_allowed);

// Scoring of a parsed structure of the joined sequence (codes and text, the break
// after position link) in hundredths of kcal/mol; f comes from
// detect_structure_features. At most MAXSLEN positions.
int p_calculate_energy(int link, int* sequence, char* csequence, str_features* f);
int p_calculate_energy_always_dangle(int link, int* sequence, char* csequence, str_features* f);
int p_calculate_enthalpy(int link, int* sequence, char* csequence, str_features* f);

// ---- duplex free-energy and melting-temperature helpers ----

// Free energy (kcal/mol) of sequence with its perfect reverse complement.
double calc_FE_complementary(char* sequence);
// Melting temperature (degrees C) of that duplex; concentrations in mol/L.
double calc_Tm_complementary(char* sequence, double target_conc1, double target_conc2,
                             double salt_conc);
// Melting temperature of a given complex whose free energy at temperature is
// energy (kcal/mol); removes the blank from structure in place.
double calc_Tm_from_structure(char* sequence1, char* sequence2, char* structure, double energy,
                              double temperature, double target_conc1, double target_conc2,
                              int self_comp, double salt_conc);
// Free energy of two strands of equal length, sequence2 the near-complement of
// sequence1, with the given numbers of frayed base pairs at the end next to the
// strand junction (right) and at the outer end (left) and every other mismatch
// left unpaired.
double calc_FE_almost_complementary(char* sequence1, char* sequence2, int num_unpaired_right,
                                    int num_unpaired_left);

// ---- suboptimal structures of two strands ----

// positions receives the indices 0..n-1 in ascending order of numbers[index]; equal
// values keep their index order. Values of INF or more, and NaN, come last, in
// index order.
void get_sorted_positions(int n, double* numbers, int* positions);

// The structures of two strands in order of energy. Each entry of structures holds
// the dot-bracket of strand 1, a blank and that of strand 2; energies are in
// kcal/mol. Invalid arguments are refused with a message on standard error: nothing
// is written and the functions with a result return -1. Strands of more than 2998
// bases together are refused, since their structures would not fit an entry.
//
// number structures (1 to 100) from a search twice as long, each re-evaluated with
// free_energy_duohelix and sorted by that energy; the structure of minimum free
// energy comes first, with its energy, unless the sorted list starts with it.
// Writes the search's results, perhaps one more: room for 2 * number + 1 entries.
// Returns the number of partial structures the search discarded.
long duohelix_ordered_suboptimals(char* sequence1, char* sequence2, int number,
                                  char (*structures)[MAXSLEN], double* energies);
// The same for every structure within energy_range kcal/mol (0 to 1000) of the
// minimum; room for 201 entries. Returns the number of entries taken from the
// sorted list, not counting a minimum-free-energy entry placed in front.
int duohelix_ordered_suboptimals_range(char* sequence1, char* sequence2, double energy_range,
                                       char (*structures)[MAXSLEN], double* energies);
// The two with the number of entries written in entries: the sorted structures and a
// minimum-free-energy entry placed in front (0 when they refuse their arguments).
long duohelix_ordered_suboptimals(char* sequence1, char* sequence2, int number,
                                  char (*structures)[MAXSLEN], double* energies, int& entries);
int duohelix_ordered_suboptimals_range(char* sequence1, char* sequence2, double energy_range,
                                       char (*structures)[MAXSLEN], double* energies,
                                       int& entries);
// The list of duohelix_ordered_suboptimals_range under a search that keeps up to limit
// structures at a time (that function keeps 100), into vectors: the structures (the blank
// between the strands) and their energies, the number taken from the sorted list (not
// counting a minimum-free-energy entry placed in front), and whether the list was cut: a
// search held as many structures as it may, so that more may lie within the range.
struct suboptimal_entries {
  std::vector<std::string> structures;
  std::vector<double> energies;
  int taken = 0;
  bool cut = false;
};
status suboptimals_within(const model_tables& t, char* sequence1, char* sequence2,
                          double energy_range, int limit, suboptimal_entries& list);

// Their argument checks as cores: the problem they would print on standard error (the
// number or the range, the joined length), or ok. The strands themselves are checked by
// the folding (try_check_sequence is its core).
status check_ordered_suboptimals_input(const char* sequence1, const char* sequence2, int number);
status check_ordered_suboptimals_range_input(const char* sequence1, const char* sequence2,
                                             double energy_range);
// number structures (1 or more) in the search's order, with its energies; room for
// number entries.
void duohelix_unordered_suboptimals(char* sequence1, char* sequence2, int number,
                                    char (*structures)[MAXSLEN], double* energies);
// Its checks of the lengths and the fraying counts as a core: the problem it would print
// before scoring, or ok.
status check_almost_complementary_input(const char* sequence1, const char* sequence2,
                                        int num_unpaired_right, int num_unpaired_left);

// ---- the same on a condition of the caller's ----
// Each function above that reads the parameter tables, with the tables of t instead of
// the process-default ones (init_data's); arguments and results as above.
int p_calculate_energy(const model_tables& t, int link, int* sequence, char* csequence,
                       str_features* f);
int p_calculate_energy_always_dangle(const model_tables& t, int link, int* sequence,
                                     char* csequence, str_features* f);
int p_calculate_enthalpy(const model_tables& t, int link, int* sequence, char* csequence,
                         str_features* f);
double free_energy_duohelix(const model_tables& t, char* sequence1, char* sequence2,
                            char* structure);
double free_energy_duohelix_always_dangle(const model_tables& t, char* sequence1, char* sequence2,
                                          char* structure);
double enthalpy_duohelix(const model_tables& t, char* sequence1, char* sequence2,
                         char* structure);
double calc_FE_complementary(const model_tables& t, char* sequence);
double calc_Tm_complementary(const model_tables& t, char* sequence, double target_conc1,
                             double target_conc2, double salt_conc);
double calc_Tm_from_structure(const model_tables& t, char* sequence1, char* sequence2,
                              char* structure, double energy, double temperature,
                              double target_conc1, double target_conc2, int self_comp,
                              double salt_conc);
double calc_FE_almost_complementary(const model_tables& t, char* sequence1, char* sequence2,
                                    int num_unpaired_right, int num_unpaired_left);
long duohelix_ordered_suboptimals(const model_tables& t, char* sequence1, char* sequence2,
                                  int number, char (*structures)[MAXSLEN], double* energies,
                                  int& entries);
int duohelix_ordered_suboptimals_range(const model_tables& t, char* sequence1, char* sequence2,
                                       double energy_range, char (*structures)[MAXSLEN],
                                       double* energies, int& entries);
void duohelix_unordered_suboptimals(const model_tables& t, char* sequence1, char* sequence2,
                                    int number, char (*structures)[MAXSLEN], double* energies);
