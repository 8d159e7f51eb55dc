// What the benchmarks share: the shipped DNA parameter set at 37 degrees, loaded once,
// and random DNA strands drawn from std::rand.
#pragma once

#include <cstdlib>
#include <string>

#include "init.h"

namespace bench_common {

inline void load_dna() {
  static bool loaded = false;
  if (loaded) return;
  std::string invocation = HELIXKIT_BIN_DIR "/anyprogram";
  char config[4096] = "Helixkit/params/helixkit.conf";
  init_data(&invocation[0], config, 1, 37.0);
  loaded = true;
}

inline std::string random_dna(int length) {
  std::string s;
  for (int k = 0; k < length; ++k) s += "ACGT"[std::rand() % 4];
  return s;
}

}  // namespace bench_common
