// A table set: the energy of one loop is one function of its geometry, its bases
// and a table set. The fill reads the free energies as stored, the evaluation of a
// given structure reads an impossible (INF) free-energy entry as 0, and the enthalpy
// operations read the enthalpy twins as stored.
#pragma once

#include "constants.h"
#include "structs.h"

struct energy_tables {
  const int (*stack)[4][4][4];
  const int (*tstackh)[4][4][4];
  const int (*tstacki)[4][4][4];
  const int (*int11)[4][4][4][4][4];
  const int (*int21)[4][4][4][4][4][4];
  const int (*int22)[4][4][4][4][4][4][4];
  const int (*dangle_top)[4][4];
  const int (*dangle_bot)[4][4];
  const miscinfo* misc;
  const hairpin_tloop* triloop;
  const int* nb_triloops;
  const hairpin_tloop* tloop;
  const int* nb_tloops;
  int (*penalty_by_size)(int size, char type);
  bool inf_as_zero;

  // A table entry as this set counts it.
  int read(int v) const { return (inf_as_zero && v >= INF) ? 0 : v; }
};

// Free energies, entries as stored: the folding fill.
extern const energy_tables folding_tables;
// Free energies, an INF entry counts 0: the energy of a given structure.
extern const energy_tables evaluation_tables;
// Enthalpies, entries as stored.
extern const energy_tables enthalpy_tables;
