// tmtable: prints every sequence of a file with its melting temperature (nearest-neighbour
// model, 1998 parameters).
//
//   tmtable FILE LENGTH
//
// FILE holds whitespace-separated sequences of exactly LENGTH bases (A, C, G, T in either case);
// a '*' right after the last base marks a self-complementary sequence.
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <new>
#include <string>

#include "TDna.h"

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

// Reports a system failure on a file the way perror does, and ends the run.
[[noreturn]] void fail_on_file(const char* what, const char* path) {
  const int error = errno;
  std::cout.flush();
  std::cerr << what << ' ' << path << ": " << std::strerror(error) << '\n';
  std::exit(1);
}

// Ends the run when standard output cannot be written: the results are lost.
[[noreturn]] void output_failed(int error) {
  std::cerr << "tmtable: cannot write standard output: "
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

// Why the token is not a sequence of DNA_LENGTH bases with an optional marker; empty if it is.
std::string token_fault(const std::string& token) {
  std::size_t bases = token.size();
  if (bases == static_cast<std::size_t>(DNA_LENGTH) + 1 && token.back() == '*') bases--;
  if (bases != static_cast<std::size_t>(DNA_LENGTH)) {
    return "has length " + std::to_string(token.size()) + "; LENGTH is " +
           std::to_string(DNA_LENGTH) + " (" + std::to_string(DNA_LENGTH + 1L) +
           " with the '*' marker)";
  }
  for (std::size_t i = 0; i < bases; i++) {
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(token[i])));
    if (c != 'A' && c != 'C' && c != 'G' && c != 'T') {
      return "has '" + std::string(1, token[i]) + "' at position " + std::to_string(i + 1) +
             "; only A, C, G and T are allowed";
    }
  }
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "Error opening file ...\n";
    std::cerr << "Usage: tmtable FILE LENGTH\n";
    return 2;
  }
  DNA_LENGTH = positive_integer(argv[2]);
  if (DNA_LENGTH == 0) {
    std::cerr << "tmtable: LENGTH must be a positive integer, not \"" << argv[2] << "\"\n";
    return 2;
  }
  std::FILE* file = std::fopen(argv[1], "r");
  if (file == nullptr) fail_on_file("Cannot open file", argv[1]);

  m_cDna = new (std::nothrow) char[static_cast<std::size_t>(DNA_LENGTH) + 2];
  if (m_cDna == nullptr) {
    errno = ENOMEM;
    fail_on_file("Cannot allocate memory", "sequence buffer");
  }
  CTDna dna;

  std::string token;
  for (long number = 1; read_token(file, token); number++) {
    const std::string fault = token_fault(token);
    if (!fault.empty()) {
      std::cout.flush();
      std::cerr << "tmtable: sequence " << number << " (\"" << token << "\") " << fault << "\n";
      std::fclose(file);
      return 1;
    }
    for (std::size_t i = 0; i < token.size(); i++) {
      m_cDna[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(token[i])));
    }
    m_cDna[token.size()] = '\0';
    const double tm = dna.GetMeltingTemperature();
    std::cout << token << '\t' << tm << '\n';
    check_output();
  }
  if (std::ferror(file)) fail_on_file("Cannot read file", argv[1]);
  std::fclose(file);
  finish_output();
  return 0;
}
