// Evaluates the free energy and enthalpy of one two-strand DNA structure at 37 degrees
// with the Helixkit library.
//
//   library_caller [PARAMETER_DIRECTORY]
//
// The parameter set is read from PARAMETER_DIRECTORY, the directory that holds
// helixkit.conf (<prefix>/share/helixkit once installed); without it, from the directory
// that the environment variable HELIXKIT_PARAMS names.
#include <cstdio>
#include <string>

#include <helixkit/p_specific_functions.h>
#include <helixkit/parameter_location.h>

int main(int argc, char** argv) {
  std::string directory;
  status found = helixkit::find_parameter_directory(directory, argc > 1 ? argv[1] : "");
  if (found) found = helixkit::load_parameter_set(directory + "helixkit.conf", 1, 37.0);  // DNA
  if (!found) {
    std::fprintf(stderr, "library_caller: %s", found.message().c_str());
    return 1;
  }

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
