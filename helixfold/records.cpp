// helixfold's records and the checks of their strands.
#include "records.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "common.h"

namespace helixfold {

// Works byte by byte, so a character of several bytes becomes several escapes: in the "C" locale
// the two bytes c3 a9 come out as \xc3\xa9. The loop variable is unsigned because isprint is
// undefined for a negative char.
std::string printable(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (std::isprint(c)) {
      out += static_cast<char>(c);
    } else {
      // The escape takes four characters and the closing NUL, so eight bytes are enough for every
      // byte value.
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  return out;
}

// Line ends are dropped from the tail first, so a message that ends in a newline gets no trailing
// "; ". "a\nb\n" becomes "a; b".
std::string one_line(const std::string& message) {
  std::string text = message;
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  std::string out;
  for (char c : text) {
    if (c == '\n')
      out += "; ";
    else
      out += c;
  }
  // Escaping comes last: done earlier, it would turn the newlines into \x0a before the loop could
  // join the lines.
  return printable(out);
}

std::vector<std::string> split_at(const std::string& text, char separator) {
  std::vector<std::string> parts;
  // The loop ends only at the part after the last separator, so the result is never empty: ""
  // gives one empty part, and "A&" gives "A" and "".
  for (size_t start = 0;;) {
    const size_t at = text.find(separator, start);
    parts.push_back(text.substr(start, at == std::string::npos ? at : at - start));
    if (at == std::string::npos) return parts;
    start = at + 1;
  }
}

// Both ends move inwards and stop where they meet, so a line of white space alone gives an empty
// string.
std::string trim(const std::string& line) {
  size_t begin = 0, end = line.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(line[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(line[end - 1]))) --end;
  return line.substr(begin, end - begin);
}

// error_of() in serve.cpp takes this line apart again with a regular expression, so the wording
// "record N (name): " has to change in both places together.
std::string problem_of(const record& r, const std::string& what) {
  return "helixfold: " + r.where + ": record " + std::to_string(r.number) + " (" +
         printable(r.name) + "): " + what + "\n";
}

// The case is raised before the letters are compared, so lower-case t and u are converted too:
// "acgu" gives "ACGT" for DNA and "ACGU" for RNA.
std::string normalised(const std::string& strand, bool rna) {
  std::string s = strand;
  for (char& c : s) {
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (rna && c == 'T') c = 'U';
    if (!rna && c == 'U') c = 'T';
  }
  return s;
}

// Counts the separators first, then checks and normalises strand by strand, stopping at the first
// problem. On false, strands may already hold the strands before the bad one, so it is to be used
// only after true.
bool split_strands(const std::string& text, bool rna, std::vector<std::string>& strands,
                   std::string& what, std::size_t most) {
  strands.clear();
  const size_t breaks = std::count(text.begin(), text.end(), '&');
  if (breaks > 1 && most <= 2) {
    what = "more than one & (" + std::to_string(breaks) + "); write two strands as S1&S2";
    return false;
  }
  // Reached with two or more breaks only when most is above 2. With most 4, a text of five strands
  // has four breaks, and the message reads "more than three & (4); write up to 4 strands as
  // S1&S2&S3&S4".
  if (breaks + 1 > most) {
    static const char* const kCounts[] = {"no", "one", "two", "three", "four", "five"};
    const std::string allowed = most - 1 < 6 ? kCounts[most - 1] : std::to_string(most - 1);
    std::string form = "S1";
    for (size_t k = 2; k <= most; ++k) form += "&S" + std::to_string(k);
    what = "more than " + allowed + " & (" + std::to_string(breaks) + "); write up to " +
           std::to_string(most) + " strands as " + form;
    return false;
  }
  const std::vector<std::string> raw = split_at(text, '&');
  for (size_t k = 0; k < raw.size(); ++k) {
    // The strand is numbered in the message only when there are several; a single strand needs no
    // number.
    const std::string strand = raw.size() >= 2 ? "strand " + std::to_string(k + 1) + ": " : "";
    // The library checks a C string, which would end at a NUL byte: the rest unchecked.
    if (raw[k].find('\0') != std::string::npos) {
      // The NUL is added as a char, since a C string literal would end at it; one_line() then
      // shows it as \x00.
      what = strand + one_line(std::string("Sequence not valid: ") + '\0' +
                               " found\nOnly acgtuACGTU are allowed\n");
      return false;
    }
    // The check sees the strand as it was typed, before normalised(), so its message can quote the
    // user's own letters.
    const status checked = try_check_sequence(raw[k].c_str());
    if (!checked) {
      what = strand + one_line(checked.message());
      return false;
    }
    strands.push_back(normalised(raw[k], rna));
  }
  return true;
}

}  // namespace helixfold
