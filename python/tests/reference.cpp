// The C++ results the Python tests compare with: one process, one parameter set.
//
//   python_reference dna|rna TEMPERATURE < commands
//
// Each line of standard input is a command, its result one line of standard output
// (numbers with 17 significant digits, structures with "&" at the break):
//   mfe S1                        energy structure
//   mfe S1 S2                     energy structure enthalpy
//   energy S1 S2 STRUCTURE        free energy
//   enthalpy S1 S2 STRUCTURE      enthalpy (STRUCTURE without the break)
//   subopt_n S1 S2 N              energy structure ... of the first N entries
//   subopt_delta S1 S2 D          energy structure ... of every entry
//   tm_structure S1 S2 STRUCTURE SELF C1 C2 SALT     melting temperature
//   crosstalk W1 W2 ...           the n x n energies of w_i with wcc(w_j), row by row
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common.h"
#include "constants.h"
#include "init.h"
#include "p_min_folding.h"
#include "p_specific_functions.h"

namespace {

std::string with_break(std::string structure) {
  std::replace(structure.begin(), structure.end(), ' ', '&');
  return structure;
}

std::string with_blank(std::string structure) {
  std::replace(structure.begin(), structure.end(), '&', ' ');
  return structure;
}

void number(double value) { std::printf(" %.17g", value); }

void suboptimals(std::string s1, std::string s2, bool by_number, double argument) {
  std::unique_ptr<char[][MAXSLEN]> structures(new char[201][MAXSLEN]);
  double energies[201];
  int entries = 0;
  if (by_number) {
    duohelix_ordered_suboptimals(&s1[0], &s2[0], static_cast<int>(argument), structures.get(),
                                 energies, entries);
    entries = std::min(entries, static_cast<int>(argument));
  } else {
    duohelix_ordered_suboptimals_range(&s1[0], &s2[0], argument, structures.get(), energies,
                                       entries);
  }
  for (int k = 0; k < entries; ++k) {
    number(energies[k]);
    std::printf(" %s", with_break(structures[k]).c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s dna|rna TEMPERATURE < commands\n", argv[0]);
    return 2;
  }
  static const char kConfig[] = "Helixkit/params/helixkit.conf";
  std::vector<char> config(MAX_CONFIG_PATH + 1);
  std::memcpy(config.data(), kConfig, sizeof kConfig);
  init_data(argv[0], config.data(), std::strcmp(argv[1], "rna") == 0 ? 0 : 1, std::stod(argv[2]));

  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string command, s1, s2, structure;
    in >> command;
    if (command == "mfe") {
      in >> s1;
      if (!(in >> s2)) {
        std::vector<char> fold(s1.size() + 2);
        number(monohelix_slow(&s1[0], fold.data()));
        std::printf(" %s", fold.data());
      } else {
        std::vector<char> fold(s1.size() + s2.size() + 2);
        number(duohelix_mfe(&s1[0], &s2[0], fold.data()));
        std::string plain = fold.data();
        std::printf(" %s", with_break(plain).c_str());
        plain.erase(std::remove(plain.begin(), plain.end(), ' '), plain.end());
        number(enthalpy_duohelix(&s1[0], &s2[0], &plain[0]));
      }
    } else if (command == "energy") {
      in >> s1 >> s2 >> structure;
      structure = with_blank(structure);
      number(free_energy_duohelix(&s1[0], &s2[0], &structure[0]));
    } else if (command == "enthalpy") {
      in >> s1 >> s2 >> structure;
      number(enthalpy_duohelix(&s1[0], &s2[0], &structure[0]));
    } else if (command == "subopt_n" || command == "subopt_delta") {
      double argument = 0;
      in >> s1 >> s2 >> argument;
      suboptimals(s1, s2, command == "subopt_n", argument);
    } else if (command == "tm_structure") {
      int self_comp = 0;
      double c1 = 0, c2 = 0, salt = 0;
      in >> s1 >> s2 >> structure >> self_comp >> c1 >> c2 >> salt;
      structure = with_blank(structure);
      std::string copy = structure;
      const double dg = free_energy_duohelix(&s1[0], &s2[0], &copy[0]);
      number(calc_Tm_from_structure(&s1[0], &s2[0], &structure[0], dg, std::stod(argv[2]), c1, c2,
                                    self_comp, salt));
    } else if (command == "crosstalk") {
      std::vector<std::string> words;
      for (std::string w; in >> w;) words.push_back(w);
      for (const std::string& a : words) {
        for (const std::string& b : words) {
          std::string x = a, y(b.size(), '\0');
          reverse_complement_of_seq(b.c_str(), &y[0]);
          std::vector<char> fold(x.size() + y.size() + 2);
          number(duohelix_mfe(&x[0], &y[0], fold.data()));
        }
      }
    } else {
      std::fprintf(stderr, "unknown command: %s\n", line.c_str());
      return 2;
    }
    std::printf("\n");
  }
  return 0;
}
