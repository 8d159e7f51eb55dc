// The sequence files of tmscan and tmtable (chosen at build time by HELIXKIT_FUZZ_TMTABLE):
// the LENGTH argument, then the file read token by token as the program reads it, each
// token judged and, when accepted, given its melting temperature. Properties: LENGTH is
// accepted exactly when it is a decimal integer from 1 (tmtable 2) to INT_MAX, nothing
// else; a token accepted is a run of letters of 2 to LENGTH (tmtable: LENGTH bases A, C,
// G, T in either case and perhaps '*') and has a finite melting temperature; a token
// refused gets one line that quotes at most 60 characters of it, all printable; the tokens
// of a file are its whitespace-separated words, a byte-order mark at the start skipped.
//
// Input: the LENGTH text up to the first newline, then the file.
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "sequence_tokens.h"

#ifdef HELIXKIT_FUZZ_TMTABLE
#include "TDna.h"
#else
#include "p_specific_functions.h"
int DNA_LENGTH = 12;
#endif

namespace {

#ifdef HELIXKIT_FUZZ_TMTABLE
const char kProgram[] = "tmtable";
constexpr int kShortest = 2;
#else
const char kProgram[] = "tmscan";
constexpr int kShortest = 1;
#endif

// The LENGTH that the program accepts, as this target reads it; 0 when refused.
long expected_length(const std::string& text) {
  if (text.empty()) return 0;
  long long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
    if (value > INT_MAX) return 0;
  }
  return value >= 1 ? static_cast<long>(value) : 0;
}

// The file's words, as this target reads them: split at white space, the mark skipped.
std::string words_after_mark(const std::string& file) {
  return file.compare(0, 3, "\xEF\xBB\xBF") == 0 ? file.substr(3) : file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string all(reinterpret_cast<const char*>(data), size);
  const std::size_t newline = all.find('\n');
  if (newline == std::string::npos) return 0;
  const std::string length_text = all.substr(0, newline);
  const std::string file_text = all.substr(newline + 1);

  // LENGTH: the program reads a C string, so it ends at a NUL byte.
  const std::string argument = length_text.substr(0, length_text.find('\0'));
  const int parsed = sequence_tokens::positive_integer(argument.c_str());
  const long expected = expected_length(argument);
  fuzz::check(parsed == expected, "LENGTH \"" + argument + "\" read as " + std::to_string(parsed));
  if (parsed < kShortest) return 0;
  // The file with a LENGTH small enough for the buffers of one run.
  const int length = parsed <= 100000 ? parsed : parsed % 100000 + kShortest;
  DNA_LENGTH = length;

  std::FILE* file = fmemopen(const_cast<char*>(file_text.data()), file_text.size(), "r");
  if (file == nullptr) return 0;  // an empty file on some libraries
#ifdef HELIXKIT_FUZZ_TMTABLE
  m_cDna = new char[static_cast<std::size_t>(length) + 2];
  CTDna dna;
#endif
  sequence_tokens::token_reader reader(
      file, std::max<std::size_t>(length, sequence_tokens::kQuoteLimit) + 1);
  // The words of the file, to compare the tokens with.
  const std::string text = words_after_mark(file_text);
  std::size_t at = 0;
  std::string token;
  std::size_t token_length;
  for (long number = 1; reader.next(token, token_length); number++) {
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) at++;
    std::size_t end = at;
    while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end]))) end++;
    fuzz::check(token_length == end - at, "token length differs from the word's");
    fuzz::check(text.compare(at, token.size(), token) == 0, "token differs from the word");
    at = end;
#ifdef HELIXKIT_FUZZ_TMTABLE
    const std::string fault = sequence_tokens::table_token_fault(token, token_length, length);
#else
    const std::string fault = sequence_tokens::scan_token_fault(token, token_length, length);
#endif
    if (!fault.empty()) {
      const std::string message =
          sequence_tokens::fault_message(kProgram, number, token, token_length, fault);
      fuzz::check(message.find('\n') == message.size() - 1, "the message is not one line");
      for (char c : message)
        if (c != '\n' && !std::isprint(static_cast<unsigned char>(c)))
          fuzz::finding("the message holds a byte that is not printable: " + message);
      const std::size_t open = message.find(" (\"") + 3;
      const std::size_t close = message.find("\") ", open);
      fuzz::check(close != std::string::npos && close - open <= 60 * 4 + 3,
                  "the message quotes too much: " + message);
      break;  // the program ends at the first refused token
    }
    std::size_t bases = token_length;
#ifdef HELIXKIT_FUZZ_TMTABLE
    if (token.back() == '*') bases--;
    fuzz::check(bases == static_cast<std::size_t>(length), "a token of another length accepted");
    for (std::size_t i = 0; i < bases; i++) {
      const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(token[i])));
      fuzz::check(std::strchr("ACGT", c) != nullptr && c != '\0', "another letter accepted");
      m_cDna[i] = c;
    }
    m_cDna[token.size()] = '\0';
    const double tm = dna.GetMeltingTemperature();
#else
    fuzz::check(bases >= 2 && bases <= static_cast<std::size_t>(length),
                "a token of another length accepted");
    for (char c : token)
      fuzz::check(std::isalpha(static_cast<unsigned char>(c)) != 0, "a non-letter accepted");
    const double tm = calc_Tm_complementary_with_entropy_santalucia_2004(token.c_str(), 1e-07,
                                                                         1e-07, 1.0);
#endif
    if (!std::isfinite(tm)) fuzz::finding("no finite melting temperature for " + token);
  }
  std::fclose(file);
  return 0;
}
