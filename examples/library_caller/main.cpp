// Evaluates the free energy and enthalpy of one two-strand DNA structure at 37 degrees
// with the Helixkit library.
//
//   library_caller [INVOCATION_PATH]
//
// The parameter set is found in Helixkit/params/helixkit.conf beside INVOCATION_PATH
// (by default this program's own path, argv[0]); any file name in a directory that
// holds Helixkit/params will do, for example <prefix>/bin/anyprogram.
#include <cstdio>
#include <string>
#include <vector>

#include <helixkit/init.h>
#include <helixkit/p_specific_functions.h>

int main(int argc, char** argv) {
  std::string invocation = argc > 1 ? argv[1] : argv[0];
  // init_data writes the full configuration path back into this buffer: leave room
  // for the directory of the invocation path.
  std::string config_name = "Helixkit/params/helixkit.conf";
  std::vector<char> config(invocation.size() + config_name.size() + 1);
  config_name.copy(config.data(), config_name.size());
  init_data(&invocation[0], config.data(), 1, 37.0);  // 1: DNA, at 37 degrees C

  char strand1[] = "GCATCGAT";
  char strand2[] = "ATCGATGC";
  // One character per base, a blank between the strands; the functions that take
  // the blank remove it in place, so keep a copy if you need it again.
  char structure[] = "(((((((( ))))))))";
  const double energy = free_energy_duohelix(strand1, strand2, structure);
  // The structure has lost its blank now, as enthalpy_duohelix wants it.
  const double enthalpy = enthalpy_duohelix(strand1, strand2, structure);
  std::printf("free energy %.2f kcal/mol, enthalpy %.2f kcal/mol\n", energy, enthalpy);
  return 0;
}
