// tmscan: prints every sequence of a file with the melting temperature of its duplex with
// the exact complement (unified nearest-neighbour model, 2004 parameters).
//
//   tmscan FILE LENGTH
//
// FILE holds whitespace-separated sequences of 2 to LENGTH letters each (U counts as T, letters
// other than A, C, G, T as G); every line of output is the sequence as read, a tab and the
// melting temperature in degrees C. The first sequence that is none ends the run.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>

#include "common.h"
#include "p_specific_functions.h"

// Longest sequence accepted; set from the command line.
int DNA_LENGTH = 12;
// Concentration of each strand, mol/L.
double conc = 1e-07;

#include "checked_output.h"
#include "sequence_tokens.h"

namespace {

using sequence_tokens::kQuoteLimit;
using sequence_tokens::positive_integer;
using sequence_tokens::token_reader;

void check_output() { checked_output::check_output("tmscan"); }
void finish_output() { checked_output::finish_output("tmscan"); }

}  // namespace

int run_tmscan(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "Error opening file ...\n";
    std::cerr << "Usage: tmscan FILE LENGTH\n";
    return 2;
  }
  DNA_LENGTH = positive_integer(argv[2]);
  if (DNA_LENGTH == 0) {
    std::cerr << "tmscan: LENGTH must be a positive integer, not \"" << argv[2] << "\"\n";
    return 2;
  }
  std::FILE* file = std::fopen(argv[1], "r");
  if (file == nullptr) giveup("Cannot open file", argv[1]);

  // Enough of each token to judge it, and to quote it.
  token_reader reader(file, std::max<std::size_t>(DNA_LENGTH, kQuoteLimit) + 1);
  std::string token;
  std::size_t length;
  for (long number = 1; reader.next(token, length); number++) {
    const std::string fault = sequence_tokens::scan_token_fault(token, length, DNA_LENGTH);
    if (!fault.empty()) {
      std::cout.flush();
      std::cerr << sequence_tokens::fault_message("tmscan", number, token, length, fault);
      std::fclose(file);
      return 1;
    }
    const double tm =
        calc_Tm_complementary_with_entropy_santalucia_2004(token.c_str(), conc, conc, 1.0);
    std::cout << token << '\t' << tm << '\n';
    check_output();
  }
  if (std::ferror(file)) {
    std::cout.flush();
    giveup("Cannot read file", argv[1]);
  }
  std::fclose(file);
  finish_output();
  return 0;
}

int main(int argc, char** argv) {
  // No exception leaves the program (memory that runs out, say): its reason and status 1.
  try {
    return run_tmscan(argc, argv);
  } catch (const std::exception& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "tmscan: %s\n", e.what());
    return 1;
  }
}
