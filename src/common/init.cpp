// The thermodynamic parameter set: the global tables, the configuration file,
// the parameter file readers and the scaling to a temperature.
#include "init.h"

#include "common.h"
#include "energy_tables.h"
#include "globals.h"

int debug = 0;

int stack[4][4][4][4];
int tstackh[4][4][4][4];
int tstacki[4][4][4][4];
int int11[4][4][4][4][4][4];
int int21[4][4][4][4][4][4][4];
int int22[4][4][4][4][4][4][4][4];
int dangle_top[4][4][4];
int dangle_bot[4][4][4];
int internal_penalty_by_size[31];
int bulge_penalty_by_size[31];
int hairpin_penalty_by_size[31];
miscinfo misc;
hairpin_tloop triloop[MAX_TRILOOPS];
int nb_triloops;
hairpin_tloop tloop[MAX_TLOOPS];
int nb_tloops;

int enthalpy_stack[4][4][4][4];
int enthalpy_tstackh[4][4][4][4];
int enthalpy_tstacki[4][4][4][4];
int enthalpy_int11[4][4][4][4][4][4];
int enthalpy_int21[4][4][4][4][4][4][4];
int enthalpy_int22[4][4][4][4][4][4][4][4];
int enthalpy_dangle_top[4][4][4];
int enthalpy_dangle_bot[4][4][4];
int enthalpy_internal_penalty_by_size[31];
int enthalpy_bulge_penalty_by_size[31];
int enthalpy_hairpin_penalty_by_size[31];
miscinfo enthalpy_misc;
hairpin_tloop enthalpy_triloop[MAX_TRILOOPS];
int enthalpy_nb_triloops;
hairpin_tloop enthalpy_tloop[MAX_TLOOPS];
int enthalpy_nb_tloops;

const energy_tables folding_tables = {stack,      tstackh,     tstacki,   int11,      int21,
                                      int22,      dangle_top,  dangle_bot, &misc,     triloop,
                                      &nb_triloops, tloop,     &nb_tloops, penalty_by_size, false};
const energy_tables evaluation_tables = {stack,      tstackh,     tstacki,   int11,      int21,
                                         int22,      dangle_top,  dangle_bot, &misc,     triloop,
                                         &nb_triloops, tloop,     &nb_tloops, penalty_by_size, true};
const energy_tables enthalpy_tables = {enthalpy_stack,       enthalpy_tstackh,    enthalpy_tstacki,
                                       enthalpy_int11,       enthalpy_int21,      enthalpy_int22,
                                       enthalpy_dangle_top,  enthalpy_dangle_bot, &enthalpy_misc,
                                       enthalpy_triloop,     &enthalpy_nb_triloops, enthalpy_tloop,
                                       &enthalpy_nb_tloops,  penalty_by_size_enthalpy, false};
