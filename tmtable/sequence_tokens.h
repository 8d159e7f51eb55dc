// The sequence files of the two melting-temperature programs: whitespace-separated
// tokens, a byte-order mark skipped, tokens quoted in messages at bounded length, and the
// LENGTH argument. Header-only, so that tmtable stays free of the library.
#pragma once

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "quoted_text.h"

namespace sequence_tokens {

using quoted_text::kQuoteLimit;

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

// A token of length characters as messages quote it (at most its first 60 characters).
using quoted_text::quoted;

// A character of a token as messages name it.
inline std::string describe(char c) {
  char text[16];
  if (std::isprint(static_cast<unsigned char>(c)))
    std::snprintf(text, sizeof text, "'%c'", c);
  else
    std::snprintf(text, sizeof text, "byte 0x%02x", static_cast<unsigned char>(c));
  return text;
}

// The message about sequence number (1-based) of a file, a token of length characters in all
// that fault tells what is wrong with.
inline std::string fault_message(const char* program, long number, const std::string& token,
                                 std::size_t length, const std::string& fault) {
  return std::string(program) + ": sequence " + std::to_string(number) + " (" +
         quoted(token, length) + ") " + fault + "\n";
}

// tmscan: why the token (of length characters in all) has no melting temperature among
// sequences of at most longest letters; empty if it has one. Letters other than A, C, G, T
// and U count as G; anything else is no base.
inline std::string scan_token_fault(const std::string& token, std::size_t length, int longest) {
  if (length > static_cast<std::size_t>(longest))
    return "is longer than LENGTH " + std::to_string(longest);
  for (std::size_t i = 0; i < token.size(); i++) {
    if (!std::isalpha(static_cast<unsigned char>(token[i]))) {
      return "has " + describe(token[i]) + " at position " + std::to_string(i + 1) +
             "; only letters are allowed";
    }
  }
  if (length < 2) return "has 1 base; a melting temperature needs at least 2";
  return "";
}

// tmtable: why the token (of length characters in all) is not a sequence of bases bases
// with an optional '*' marker; empty if it is.
inline std::string table_token_fault(const std::string& token, std::size_t length, int bases) {
  std::size_t counted = length;
  if (counted == static_cast<std::size_t>(bases) + 1 && token.back() == '*') counted--;
  if (counted != static_cast<std::size_t>(bases)) {
    return "has length " + std::to_string(length) + "; LENGTH is " + std::to_string(bases) +
           " (" + std::to_string(bases + 1L) + " with the '*' marker)";
  }
  for (std::size_t i = 0; i < counted; i++) {
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(token[i])));
    if (c != 'A' && c != 'C' && c != 'G' && c != 'T') {
      return "has " + describe(token[i]) + " at position " + std::to_string(i + 1) +
             "; only A, C, G and T are allowed";
    }
  }
  return "";
}

// A decimal integer from 1 to INT_MAX, nothing else; 0 when the text is not one.
inline int positive_integer(const char* text) {
  if (*text < '0' || *text > '9') return 0;
  errno = 0;
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (errno != 0 || *end != '\0' || value < 1 || value > INT_MAX) return 0;
  return static_cast<int>(value);
}

}  // namespace sequence_tokens
