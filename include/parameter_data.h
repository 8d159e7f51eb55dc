// What a parameter_set holds: its own copy of every free-energy and enthalpy table, the
// table sets that view them, and the condition they were loaded for. Internal to the
// library: callers hold a helixkit::parameter_set and never see this.
#pragma once

#include <string>
#include <type_traits>

#include "constants.h"
#include "energy_tables.h"
#include "globals.h"
#include "helixkit/parameter_set.h"
#include "status.h"
#include "structs.h"

namespace helixkit::detail {

// Pointers to the tables that one set of parameter files fills: the free energies or the
// enthalpies, of the globals or of a parameter set's own storage.
struct writable_tables {
#define HELIXKIT_WRITABLE_FIELD(name) std::remove_extent_t<decltype(::name)>* name;
  HELIXKIT_LOOP_TABLES(HELIXKIT_WRITABLE_FIELD)
#undef HELIXKIT_WRITABLE_FIELD
  miscinfo* misc;
  hairpin_tloop* triloop;
  int* nb_triloops;
  hairpin_tloop* tloop;
  int* nb_tloops;
};

// One set of tables, in storage of its own (all zero until read).
struct table_storage {
#define HELIXKIT_STAGED_FIELD(name) std::remove_reference_t<decltype(::name)> name = {};
  HELIXKIT_LOOP_TABLES(HELIXKIT_STAGED_FIELD)
#undef HELIXKIT_STAGED_FIELD
  miscinfo misc;
  hairpin_tloop triloop[MAX_TRILOOPS];
  int nb_triloops = 0;
  hairpin_tloop tloop[MAX_TLOOPS];
  int nb_tloops = 0;

  writable_tables tables();
  // The table set over this storage; inf_as_zero as energy_tables says.
  energy_tables view(bool inf_as_zero) const;
};

// A loaded condition. Not copyable: its table sets point into its own storage.
struct parameter_data {
  table_storage energy;    // free energies at temperature
  table_storage enthalpy;  // their enthalpy twins
  double temperature = 37.0;
  int what = 1;  // 0 RNA, 1 DNA
  std::string directory;  // where the files were read, with its final separator
  helixkit::ions ions;    // the ionic conditions
  int salt_term = 0;      // what each salted loop's free energy holds for them (salt.h)
  model_tables tables;

  parameter_data();
  parameter_data(const parameter_data&) = delete;
  parameter_data& operator=(const parameter_data&) = delete;
};

// Reads the set that the configuration file config_path names for the nucleic-acid type
// (0 RNA, 1 DNA) and scales it to temperature, into data; the process's globals are
// neither read nor written. The problem is the one init_data would report.
status load_parameter_data(const std::string& config_path, int what, double temperature,
                           parameter_data& data);

}  // namespace helixkit::detail
