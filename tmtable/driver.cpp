// tmtable: prints every sequence of a file with its melting temperature (nearest-neighbour
// model, 1998 parameters).
//
//   tmtable FILE LENGTH
//
// FILE holds whitespace-separated sequences of exactly LENGTH bases (A, C, G, T in either case;
// LENGTH at least 2); a '*' right after the last base marks a self-complementary sequence. The
// first token that is none ends the run.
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
#include <new>
#include <string>

#include "TDna.h"

#include "checked_output.h"
#include "sequence_tokens.h"

namespace {

using sequence_tokens::kQuoteLimit;
using sequence_tokens::positive_integer;
using sequence_tokens::token_reader;

// Reports a system failure on a file the way perror does, and ends the run.
[[noreturn]] void fail_on_file(const char* what, const char* path) {
  const int error = errno;
  std::cout.flush();
  std::cerr << what << ' ' << path << ": " << std::strerror(error) << '\n';
  std::exit(1);
}

void check_output() { checked_output::check_output("tmtable"); }
void finish_output() { checked_output::finish_output("tmtable"); }

}  // namespace

int run_tmtable(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "Error opening file ...\n";
    std::cerr << "Usage: tmtable FILE LENGTH\n";
    std::cerr << "  at a total strand concentration of 40 nM: ln(Ct/4) for two different "
                 "strands, ln(Ct) for a self-complementary one (marked *)\n";
    return 2;
  }
  DNA_LENGTH = positive_integer(argv[2]);
  if (DNA_LENGTH == 0) {
    std::cerr << "tmtable: LENGTH must be a positive integer, not \"" << argv[2] << "\"\n";
    return 2;
  }
  // One base has no nearest-neighbour stack, hence no melting temperature.
  if (DNA_LENGTH < 2) {
    std::cerr << "tmtable: LENGTH must be at least 2, not \"" << argv[2] << "\"\n";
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

  // Enough of each token to judge it, and to quote it.
  token_reader reader(file, std::max<std::size_t>(DNA_LENGTH, kQuoteLimit) + 1);
  std::string token;
  std::size_t length;
  for (long number = 1; reader.next(token, length); number++) {
    const std::string fault = sequence_tokens::table_token_fault(token, length, DNA_LENGTH);
    if (!fault.empty()) {
      std::cout.flush();
      std::cerr << sequence_tokens::fault_message("tmtable", number, token, length, fault);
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

int main(int argc, char** argv) {
  // No exception leaves the program (memory that runs out, say): its reason and status 1.
  try {
    return run_tmtable(argc, argv);
  } catch (const std::exception& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "tmtable: %s\n", e.what());
    return 1;
  }
}
