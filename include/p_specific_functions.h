// Two-strand energy functions: the energy of a given structure, the duplex helpers,
// the nearest-neighbour melting temperature and the dangling energy of a free stretch.
#pragma once

#include "structs.h"

// ---- nearest-neighbour duplex melting temperature ----

// ---- dangling energy of a free stretch ----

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
