// A table set: the energy of one loop is one function of its geometry, its bases
// and a table set. The fill reads the free energies as stored, the evaluation of a
// given structure reads an impossible (INF) free-energy entry as 0, and the enthalpy
// operations read the enthalpy twins as stored.
#pragma once

#include <type_traits>

#include "constants.h"
#include "globals.h"
#include "structs.h"

struct energy_tables {
  // One pointer per loop table, typed like the global table of that name.
#define HELIXKIT_TABLE_FIELD(name) const std::remove_extent_t<decltype(::name)>* name;
  HELIXKIT_LOOP_TABLES(HELIXKIT_TABLE_FIELD)
#undef HELIXKIT_TABLE_FIELD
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
