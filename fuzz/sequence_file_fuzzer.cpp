// The library's sequence file reader. Properties: a file accepted gives the string of its
// data lines (every line that is not empty and does not begin with '#') joined without their
// newlines, at most 3000 characters, all of them in the string that callers see; a file
// refused leaves the caller's buffer as it was, with a message of one line naming the file,
// and the next good file reads.
#include <cstdint>
#include <cstring>
#include <string>

#include "constants.h"
#include "fuzz_support.h"
#include "init.h"

namespace {

// The data lines of text, joined, as this target reads them.
std::string joined_lines(const std::string& text) {
  std::string joined;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    if (!line.empty() && line[0] != '#') joined += line;
    at = end + 1;
  }
  return joined;
}

fuzz::scratch_file* file;
char sequence[MAXSLEN + 1];

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Static, so that the file is removed when the run ends.
  static fuzz::scratch_file scratch("sequence");
  file = &scratch;
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::memcpy(sequence, "before", 7);
  const char* path = file->write(text);
  const status s = try_read_sequence_file(path, sequence);
  if (!s) {
    fuzz::check(std::strcmp(sequence, "before") == 0, "a refused file changed the sequence");
    const std::string& m = s.message();
    fuzz::check(m.compare(0, std::strlen(path), path) == 0 || m.compare(0, 6, "Cannot") == 0,
                "the message names no file: " + m);
    fuzz::check(m.find('\n') == m.size() - 1, "the message is not one line: " + m);
    fuzz::check(try_read_sequence_file(file->write("ACGU\n# c\nGG"), sequence).ok() &&
                    std::strcmp(sequence, "ACGUGG") == 0,
                "a good file refused after a bad one");
    return 0;
  }
  const std::string expected = joined_lines(text);
  fuzz::check(expected.size() <= static_cast<std::size_t>(MAXSLEN), "more than 3000 characters");
  fuzz::check(std::strlen(sequence) == expected.size() && expected == sequence,
              "the sequence is not the file's data lines joined");
  return 0;
}
