// helixfold's records: plain lines or FASTA entries, with or without a structure line after
// each sequence, with or without a word file's count line, from one file or the same file
// twice. The first byte chooses these and DNA or RNA; the rest is the file. Properties:
// records are numbered 1, 2, ... over all inputs; each has a name without blanks, the file and
// line it starts at, and a sequence (and structure) trimmed and no header or comment line; a
// file of plain lines gives its data lines, one record each; the strands of a record are
// accepted as one or two runs of 1 to 3000 letters, upper case, in the record's order, or
// refused with one printable line; the reader goes on after a bad record, and the problems of
// the inputs are lines "helixfold: ...".
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "records.h"

using helixfold::problem_of;
using helixfold::record;
using helixfold::record_reader;
using helixfold::split_strands;
using helixfold::trim;

namespace {

bool trimmed(const std::string& s) {
  return s.empty() || (!std::isspace(static_cast<unsigned char>(s.front())) &&
                       !std::isspace(static_cast<unsigned char>(s.back())));
}

// The data lines of a file of plain lines: trimmed, neither blank nor comments.
std::vector<std::string> data_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = trim(text.substr(at, end - at));
    if (!line.empty() && line[0] != '#') lines.push_back(line);
    at = end + 1;
  }
  return lines;
}

void check_one_line(const std::string& message) {
  fuzz::check(!message.empty() && message.find('\n') == message.size() - 1,
              "a problem that is not one line: " + message);
  for (std::size_t k = 0; k + 1 < message.size(); k++)
    if (!std::isprint(static_cast<unsigned char>(message[k])))
      fuzz::finding("a problem that holds a byte that is not printable: " + message);
}

fuzz::scratch_file* file;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Static, so that the file is removed when the run ends.
  static fuzz::scratch_file scratch("records");
  file = &scratch;
  fuzz::input in(data, size);
  const std::uint8_t choice = in.byte();
  const bool with_structures = (choice & 1) != 0, count_header = (choice & 2) != 0;
  const bool twice = (choice & 4) != 0, rna = (choice & 8) != 0;
  const std::string text = in.rest();
  const std::string path = file->write(text);
  std::vector<std::string> files = {path};
  if (twice) files.push_back(path);

  record_reader reader(files, with_structures, count_header);
  std::vector<record> records;
  record r;
  while (records.size() < 5000 && reader.next(r)) {
    fuzz::check(r.number == static_cast<long>(records.size()) + 1, "records out of number");
    fuzz::check(!r.name.empty() && r.name.find_first_of(" \t") == std::string::npos,
                "a name with blanks or none: " + r.name);
    fuzz::check(r.where.compare(0, path.size() + 1, path + ":") == 0, "where: " + r.where);
    fuzz::check(trimmed(r.text) && trimmed(r.structure), "a record not trimmed");
    fuzz::check(r.text.empty() || (r.text[0] != '>' && r.text[0] != '#'),
                "a header or comment line read as a sequence: " + r.text);
    fuzz::check(!r.has_structure || (!r.structure.empty() && r.structure[0] != '>' &&
                                     r.structure[0] != '#'),
                "a header or comment line read as a structure: " + r.structure);
    std::vector<std::string> strands;
    std::string what;
    if (split_strands(r.text, rna, strands, what)) {
      fuzz::check(strands.size() == 1 || strands.size() == 2, "not one or two strands");
      std::string joined;
      for (const std::string& s : strands) {
        fuzz::check(!s.empty() && s.size() <= 3000, "a strand of another length");
        for (char c : s)
          if (std::string(rna ? "ACGU" : "ACGT").find(c) == std::string::npos || c == '\0')
            fuzz::finding("a strand letter other than the alphabet's: " + s);
        joined += (joined.empty() ? "" : "&") + s;
      }
      fuzz::check(joined.size() == r.text.size(), "the strands are not the record's text");
    } else {
      check_one_line(problem_of(r, what));
    }
    // The records of complexes: up to four strands, the record's text again when joined.
    if (split_strands(r.text, rna, strands, what, 4)) {
      fuzz::check(!strands.empty() && strands.size() <= 4, "not one to four strands");
      std::string joined;
      for (const std::string& s : strands) joined += (joined.empty() ? "" : "&") + s;
      fuzz::check(joined.size() == r.text.size(), "the strands are not the record's text");
    } else {
      check_one_line(problem_of(r, what));
    }
    records.push_back(r);
  }
  reader.finish();
  const std::string problems = reader.take_problems();
  for (std::size_t at = 0; at < problems.size();) {
    fuzz::check(problems.compare(at, 11, "helixfold: ") == 0, "a problem line: " + problems);
    const std::size_t end = problems.find('\n', at);
    fuzz::check(end != std::string::npos, "a problem without its newline");
    at = end + 1;
  }

  // Plain lines, one record each.
  const std::vector<std::string> lines = data_lines(text);
  bool plain = !with_structures && !count_header && records.size() < 5000;
  for (const std::string& line : lines) plain = plain && line[0] != '>';
  if (plain) {
    fuzz::check(records.size() == lines.size() * (twice ? 2 : 1),
                std::to_string(records.size()) + " records of " + std::to_string(lines.size()) +
                    " lines");
    for (std::size_t k = 0; k < records.size(); k++)
      fuzz::check(records[k].text == lines[k % lines.size()], "a record that is not its line");
  }
  return 0;
}
