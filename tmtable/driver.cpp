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
#include <iostream>
#include <new>
#include <string>

#include "TDna.h"

namespace {

// The longest part of an offending token that a message quotes.
constexpr std::size_t kQuoteLimit = 60;

// The whitespace-separated tokens of a file. A UTF-8 byte-order mark at the start of the file
// is skipped. Of each token only the first `keep` characters are held, however long it is.
class token_reader {
 public:
  token_reader(std::FILE* file, std::size_t keep) : file_(file), keep_(keep) {
    static const char kByteOrderMark[] = "\xEF\xBB\xBF";
    int c;
    while (ahead_.size() < 3 && (c = std::getc(file_)) != EOF) {
      ahead_.push_back(static_cast<char>(c));
      if (ahead_.back() != kByteOrderMark[ahead_.size() - 1]) break;
    }
    if (ahead_ == kByteOrderMark) ahead_.clear();
  }

  // Reads the next token into token (its first `keep` characters) and its full length into
  // length; false at the end of the file.
  bool next(std::string& token, std::size_t& length) {
    token.clear();
    length = 0;
    int c;
    while ((c = get()) != EOF && std::isspace(c)) {
    }
    while (c != EOF && !std::isspace(c)) {
      if (length < keep_) token.push_back(static_cast<char>(c));
      length++;
      c = get();
    }
    return length > 0;
  }

 private:
  int get() {
    if (next_ < ahead_.size()) return static_cast<unsigned char>(ahead_[next_++]);
    return std::getc(file_);
  }

  std::FILE* file_;
  std::size_t keep_;
  std::string ahead_;  // bytes read at the start that were no byte-order mark
  std::size_t next_ = 0;
};

// A token of length characters as messages quote it: in double quotes, at most its first 60
// characters with "..." marking the cut, a byte that is not printable as \xNN.
std::string quoted(const std::string& token, std::size_t length) {
  std::string text = "\"";
  for (std::size_t i = 0; i < token.size() && i < kQuoteLimit; i++) {
    const unsigned char c = static_cast<unsigned char>(token[i]);
    if (std::isprint(c)) {
      text.push_back(static_cast<char>(c));
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      text += hex;
    }
  }
  if (length > kQuoteLimit) text += "...";
  return text + "\"";
}

// A character of a token as messages name it.
std::string describe(char c) {
  char text[16];
  if (std::isprint(static_cast<unsigned char>(c)))
    std::snprintf(text, sizeof text, "'%c'", c);
  else
    std::snprintf(text, sizeof text, "byte 0x%02x", static_cast<unsigned char>(c));
  return text;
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

// Why the token (of length characters in all) is not a sequence of DNA_LENGTH bases with an
// optional marker; empty if it is.
std::string token_fault(const std::string& token, std::size_t length) {
  std::size_t bases = length;
  if (bases == static_cast<std::size_t>(DNA_LENGTH) + 1 && token.back() == '*') bases--;
  if (bases != static_cast<std::size_t>(DNA_LENGTH)) {
    return "has length " + std::to_string(length) + "; LENGTH is " + std::to_string(DNA_LENGTH) +
           " (" + std::to_string(DNA_LENGTH + 1L) + " with the '*' marker)";
  }
  for (std::size_t i = 0; i < bases; i++) {
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(token[i])));
    if (c != 'A' && c != 'C' && c != 'G' && c != 'T') {
      return "has " + describe(token[i]) + " at position " + std::to_string(i + 1) +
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
    const std::string fault = token_fault(token, length);
    if (!fault.empty()) {
      std::cout.flush();
      std::cerr << "tmtable: sequence " << number << " (" << quoted(token, length) << ") " << fault
                << "\n";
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
