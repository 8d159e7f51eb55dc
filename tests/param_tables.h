// Test helpers for the process-wide parameter tables.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "globals.h"
#include "init.h"
#include "parameter_location.h"

// Puts every parameter table and configuration slot back to its start-up state (all zero).
inline void reset_parameter_tables() {
#define HELIXKIT_ZERO(table)               \
  std::memset(&(table), 0, sizeof(table)); \
  std::memset(&(enthalpy_##table), 0, sizeof(enthalpy_##table));
  HELIXKIT_LOOP_TABLES(HELIXKIT_ZERO)
  std::memset(&par_value, 0, sizeof par_value);
#undef HELIXKIT_ZERO
  misc = miscinfo();
  enthalpy_misc = miscinfo();
  for (auto& loop : triloop) loop = hairpin_tloop();
  for (auto& loop : tloop) loop = hairpin_tloop();
  for (auto& loop : enthalpy_triloop) loop = hairpin_tloop();
  for (auto& loop : enthalpy_tloop) loop = hairpin_tloop();
  nb_triloops = nb_tloops = enthalpy_nb_triloops = enthalpy_nb_tloops = 0;
}

// Loads the shipped parameter set (what: 0 RNA, 1 DNA) into fresh tables, found as a
// library caller finds it: the test programs lie beside the build's programs.
inline void load_shipped_set(int what, double temperature) {
  reset_parameter_tables();
  std::string directory;
  exit_on_failure(helixkit::find_parameter_directory(directory));
  exit_on_failure(helixkit::load_parameter_set(directory + "helixkit.conf", what, temperature));
}

// Temporary files of this process, removed when it ends (not by the children of death
// tests, which end while their parent still uses the files).
class temp_files {
 public:
  static temp_files& instance() {
    static temp_files files;
    return files;
  }
  void add(const std::string& path) { paths_.push_back(path); }
  ~temp_files() {
    if (getpid() != owner_) return;
    for (auto it = paths_.rbegin(); it != paths_.rend(); ++it) std::remove(it->c_str());
  }

 private:
  pid_t owner_ = getpid();
  std::vector<std::string> paths_;
};

// Writes text into a file of the temporary directory, under a name of this process's own
// (test programs run side by side), and returns its path.
inline std::string write_temp_file(const std::string& name, const std::string& text) {
  const std::string path = testing::TempDir() + "helixkit_" + std::to_string(getpid()) + "_" + name;
  std::ofstream(path, std::ios::binary) << text;
  temp_files::instance().add(path);
  return path;
}
