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
#include <iostream>
#include <string>

#include "common.h"
#include "p_specific_functions.h"

// Longest sequence accepted; set from the command line.
int DNA_LENGTH = 12;
// Concentration of each strand, mol/L.
double conc = 1e-07;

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

// Why the token (of length characters in all) has no melting temperature; empty if it has one.
// Letters other than A, C, G, T and U count as G; anything else is no base.
std::string token_fault(const std::string& token, std::size_t length) {
  if (length > static_cast<std::size_t>(DNA_LENGTH))
    return "is longer than LENGTH " + std::to_string(DNA_LENGTH);
  for (std::size_t i = 0; i < token.size(); i++) {
    if (!std::isalpha(static_cast<unsigned char>(token[i]))) {
      return "has " + describe(token[i]) + " at position " + std::to_string(i + 1) +
             "; only letters are allowed";
    }
  }
  if (length < 2) return "has 1 base; a melting temperature needs at least 2";
  return "";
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

  // Enough of each token to judge it, and to quote it.
  token_reader reader(file, std::max<std::size_t>(DNA_LENGTH, kQuoteLimit) + 1);
  std::string token;
  std::size_t length;
  for (long number = 1; reader.next(token, length); number++) {
    const std::string fault = token_fault(token, length);
    if (!fault.empty()) {
      std::cout.flush();
      std::cerr << "tmscan: sequence " << number << " (" << quoted(token, length) << ") " << fault
                << "\n";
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
