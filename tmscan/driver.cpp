// tmscan: prints every sequence of a file with the melting temperature of its duplex with
// the exact complement (unified nearest-neighbour model, 2004 parameters).
//
//   tmscan FILE LENGTH
//
// FILE holds whitespace-separated sequences of at most LENGTH bases each; every line of output
// is the sequence as read, a tab and the melting temperature in degrees C.
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "common.h"
#include "p_specific_functions.h"

// Longest sequence accepted; set from the command line.
int DNA_LENGTH = 12;
// Concentration of each strand, mol/L.
double conc = 1e-07;

namespace {

// Reads the next whitespace-separated token of the file into token; false at the end.
bool read_token(std::FILE* file, std::string& token) {
  token.clear();
  int c;
  while ((c = std::getc(file)) != EOF && std::isspace(c)) {
  }
  while (c != EOF && !std::isspace(c)) {
    token.push_back(static_cast<char>(c));
    c = std::getc(file);
  }
  return !token.empty();
}

// A decimal integer from 1 to INT_MAX, nothing else; 0 when the text is not one.
int positive_integer(const char* text) {
  if (*text < '0' || *text > '9') return 0;
  errno = 0;
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (errno != 0 || *end != '\0' || value < 1 || value > INT_MAX) return 0;
  return static_cast<int>(value);
}

// Ends the run when standard output cannot be written: the results are lost.
[[noreturn]] void output_failed(int error) {
  std::cerr << "tmscan: cannot write standard output: "
            << (error != 0 ? std::strerror(error) : "write error") << '\n';
  std::exit(1);
}

// After every line of results: a failed write ends the run at once.
void check_output() {
  if (!std::cout || std::ferror(stdout)) output_failed(errno);
}

// Flushes and closes standard output, so that a result lost on the way is reported.
// A descriptor that was never open held no results.
void finish_output() {
  std::cout.flush();
  if (!std::cout || std::fflush(stdout) != 0 || std::ferror(stdout)) output_failed(errno);
  if (close(STDOUT_FILENO) != 0 && errno != EBADF) output_failed(errno);
}

}  // namespace

int main(int argc, char** argv) {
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

  std::string token;
  for (long number = 1; read_token(file, token); number++) {
    if (token.size() > static_cast<std::size_t>(DNA_LENGTH)) {
      std::cout.flush();
      std::cerr << "tmscan: sequence " << number << " (\"" << token << "\") is longer than LENGTH "
                << DNA_LENGTH << "\n";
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
