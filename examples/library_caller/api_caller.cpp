// Folds one pair of DNA strands at 37 and at 55 degrees with the Helixkit C++ API, and
// evaluates the structure found at 37 degrees at both temperatures.
//
//   api_caller [PARAMETER_DIRECTORY]
//
// Without an argument the shipped parameter set is found as the programs find theirs
// (the HELIXKIT_PARAMS variable, else beside the installed library's programs).
#include <cstdio>

#include <helixkit/helixkit.h>

int main(int argc, char** argv) {
  try {
    const auto load = [&](double celsius) {
      return argc > 1 ? helixkit::parameter_set::load("dna", celsius, argv[1])
                      : helixkit::parameter_set::load("dna", celsius);
    };
    const helixkit::parameter_set at37 = load(37.0), at55 = load(55.0);
    const helixkit::fold f = helixkit::mfe(at37, "GGTCAGAACTGA", "TCAGTTCTGACC");
    std::printf("37 C: %.2f kcal/mol %s\n", f.energy, f.structure.c_str());
    std::printf("55 C: %.2f kcal/mol\n",
                helixkit::energy(at55, "GGTCAGAACTGA", "TCAGTTCTGACC", f.structure));
  } catch (const helixkit::error& e) {
    std::fprintf(stderr, "api_caller: %s\n", e.what());
    return 1;
  }
  return 0;
}
