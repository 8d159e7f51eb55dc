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
  bool inf_as_zero;
  // Whether a special loop's text matches the loop's letters with T and U as one base: every
  // set in use does, loaded and process-default alike (RNA written with T keeps its
  // tetraloop bonuses); false compares the letters as typed.
  bool t_as_u = false;

  // A table entry as this set counts it.
  int read(int v) const { return (inf_as_zero && v >= INF) ? 0 : v; }
};

// Everything that one condition gives a computation: the three table sets over one pair
// of free-energy and enthalpy tables, and the temperature the free energies hold. Every
// computation reads its tables through one of these, never through the globals by name,
// so that several conditions can be computed at once on different threads.
struct model_tables {
  energy_tables folding;     // free energies, entries as stored: the fills
  energy_tables evaluation;  // free energies, an INF entry counts 0: a given structure
  energy_tables enthalpy;    // enthalpies, entries as stored
  const double* celsius;     // the temperature of the free energies

  double temperature() const { return *celsius; }
};

// The process-default condition: views of the global tables that init_data fills (and
// of parameter_temperature). The C entry points run on it.
const model_tables& process_tables();

// The natural logarithm of size / 30 for a loop size above 30, from a table filled once
// (the same double as a fresh std::log).
double loop_size_logarithm(int size);
