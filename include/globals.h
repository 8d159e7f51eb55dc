// The global parameter tables of the nearest-neighbour loop model, and the
// configuration slots that name the parameter files.
#pragma once

#include "constants.h"
#include "structs.h"

// Trace flag: when non-zero the library prints trace lines on standard output.
extern int debug;

// The temperature in Celsius that the free-energy tables hold: 37 after reading, the
// working temperature after scaling.
extern double parameter_temperature;

// The loop tables, each with an enthalpy twin enthalpy_<name>: the one list that the
// table sets, the scaling to a temperature and the test resets all walk.
#define HELIXKIT_LOOP_TABLES(X)                                                \
  X(stack)                                                                     \
  X(tstackh) X(tstacki) X(int11) X(int21) X(int22) X(dangle_top) X(dangle_bot) \
      X(internal_penalty_by_size) X(bulge_penalty_by_size) X(hairpin_penalty_by_size)
// The energies of misc that scale with the temperature; the extrapolation coefficient
// param_greater30 and the gail_rule switch do not.
#define HELIXKIT_MISC_ENERGIES(X)                                                                  \
  X(terminal_AU_penalty)                                                                           \
  X(hairpin_GGG) X(hairpin_c1) X(hairpin_c2) X(hairpin_c3) X(asymmetry_penalty_max_correction)     \
      X(asymmetry_penalty_array) X(multi_offset) X(multi_helix_penalty) X(multi_free_base_penalty) \
          X(intermolecular_initiation)

// Free-energy tables (37 degrees after reading, the working temperature after scaling).
extern int stack[4][4][4][4];
extern int tstackh[4][4][4][4];
extern int tstacki[4][4][4][4];
extern int int11[4][4][4][4][4][4];
extern int int21[4][4][4][4][4][4][4];
extern int int22[4][4][4][4][4][4][4][4];
extern int dangle_top[4][4][4];
extern int dangle_bot[4][4][4];
extern int internal_penalty_by_size[31];
extern int bulge_penalty_by_size[31];
extern int hairpin_penalty_by_size[31];
extern miscinfo misc;
extern hairpin_tloop triloop[MAX_TRILOOPS];
extern int nb_triloops;
extern hairpin_tloop tloop[MAX_TLOOPS];
extern int nb_tloops;

// Enthalpy twins; never scaled.
extern int enthalpy_stack[4][4][4][4];
extern int enthalpy_tstackh[4][4][4][4];
extern int enthalpy_tstacki[4][4][4][4];
extern int enthalpy_int11[4][4][4][4][4][4];
extern int enthalpy_int21[4][4][4][4][4][4][4];
extern int enthalpy_int22[4][4][4][4][4][4][4][4];
extern int enthalpy_dangle_top[4][4][4];
extern int enthalpy_dangle_bot[4][4][4];
extern int enthalpy_internal_penalty_by_size[31];
extern int enthalpy_bulge_penalty_by_size[31];
extern int enthalpy_hairpin_penalty_by_size[31];
extern miscinfo enthalpy_misc;
extern hairpin_tloop enthalpy_triloop[MAX_TRILOOPS];
extern int enthalpy_nb_triloops;
extern hairpin_tloop enthalpy_tloop[MAX_TLOOPS];
extern int enthalpy_nb_tloops;

// Configuration slots: key names in slot order and the value read for each.
extern int nb_params;
extern char par_name[NB_PARAMS][100];
extern char par_value[NB_PARAMS][100];

// One pointer per key to its value slot, named after the key.
extern char* std_dir_par;
extern char* rna_stack_energy37_v31_par;
extern char* rna_stack_energy37_v23_par;
extern char* rna_stack_enthalpy_par;
extern char* rna_loop_energy37_v31_par;
extern char* rna_loop_energy37_v23_par;
extern char* rna_loop_enthalpy_par;
extern char* rna_triloop_energy37_v31_par;
extern char* rna_triloop_energy37_v23_par;
extern char* rna_triloop_enthalpy_par;
extern char* rna_tloop_energy37_v31_par;
extern char* rna_tloop_energy37_v23_par;
extern char* rna_tloop_enthalpy_par;
extern char* rna_tstackh_energy37_v31_par;
extern char* rna_tstackh_energy37_v23_par;
extern char* rna_tstackh_enthalpy_par;
extern char* rna_tstacki_energy37_v31_par;
extern char* rna_tstacki_energy37_v23_par;
extern char* rna_tstacki_enthalpy_par;
extern char* rna_int11_energy37_v31_par;
extern char* rna_int11_energy37_v23_par;
extern char* rna_int11_enthalpy_par;
extern char* rna_int21_energy37_v31_par;
extern char* rna_int21_energy37_v23_par;
extern char* rna_int21_enthalpy_par;
extern char* rna_int22_energy37_v31_par;
extern char* rna_int22_energy37_v23_par;
extern char* rna_int22_enthalpy_par;
extern char* rna_miscloop_energy37_v31_par;
extern char* rna_miscloop_energy37_v23_par;
extern char* rna_miscloop_enthalpy_par;
extern char* rna_dangle_energy37_v31_par;
extern char* rna_dangle_energy37_v23_par;
extern char* rna_dangle_enthalpy_par;
extern char* dna_stack_energy37_par;
extern char* dna_stack_enthalpy_par;
extern char* dna_loop_energy37_par;
extern char* dna_loop_enthalpy_par;
extern char* dna_triloop_energy37_par;
extern char* dna_triloop_enthalpy_par;
extern char* dna_tloop_energy37_par;
extern char* dna_tloop_enthalpy_par;
extern char* dna_tstackh_energy37_par;
extern char* dna_tstackh_enthalpy_par;
extern char* dna_tstacki_energy37_par;
extern char* dna_tstacki_enthalpy_par;
extern char* dna_int11_energy37_par;
extern char* dna_int11_enthalpy_par;
extern char* dna_int21_energy37_par;
extern char* dna_int21_enthalpy_par;
extern char* dna_int22_energy37_par;
extern char* dna_int22_enthalpy_par;
extern char* dna_miscloop_energy37_par;
extern char* dna_miscloop_enthalpy_par;
extern char* dna_dangle_energy37_par;
extern char* dna_dangle_enthalpy_par;
