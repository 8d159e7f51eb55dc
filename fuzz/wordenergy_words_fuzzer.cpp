// wordenergy's word file. The first byte gives -words (0 to 15), the second -len (1 to 16),
// the rest is the file. Properties: a file accepted gives -words records of -len letters
// A, C, G, T, each terminated, the file's words in order, and the words written back as a
// file read again to the same pool; a file refused leaves the pool as it was, with one
// message line "wordenergy: FILE: ..." for standard error, and the next good file reads.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "wordenergy_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::input in(data, size);
  const int nowords = in.byte() % 16;
  const int wordlen = in.byte() % 16 + 1;
  const std::string text = in.rest();
  const std::string name = "w.txt";

  const std::vector<char> before(7, 'x');
  std::vector<char> pool = before;
  const status s = try_parse_word_file(name, text, nowords, wordlen, pool);
  if (!s) {
    fuzz::check(pool == before, "a refused file changed the pool");
    const std::string& m = s.message();
    fuzz::check(m.compare(0, 19, "wordenergy: w.txt: ") == 0, "message without the file: " + m);
    fuzz::check(m.find('\n') == m.size() - 1, "the message is not one line: " + m);
    fuzz::check(s.stream() == message_stream::standard_error, "a word-file problem not on stderr");
    std::vector<char> good;
    const status ok = try_parse_word_file(name, "1 2\nAC\n", 1, 2, good);
    fuzz::check(ok.ok() && good == std::vector<char>({'A', 'C', '\0'}),
                "a good file refused after a bad one");
    return 0;
  }
  fuzz::check(pool.size() == static_cast<std::size_t>(nowords) * (wordlen + 1),
              "the pool holds " + std::to_string(pool.size()) + " characters");
  std::string written = std::to_string(nowords) + " " + std::to_string(wordlen) + "\n";
  for (int r = 0; r < nowords; r++) {
    const char* word = &pool[static_cast<std::size_t>(r) * (wordlen + 1)];
    fuzz::check(std::strlen(word) == static_cast<std::size_t>(wordlen), "a record of another length");
    for (int c = 0; c < wordlen; c++)
      fuzz::check(std::strchr("ACGT", word[c]) != nullptr, "a letter other than A, C, G, T");
    // The words appear in the file in this order, each on a line of its own.
    fuzz::check(text.find(std::string(word) + (r + 1 < nowords ? "\n" : "")) != std::string::npos,
                "a word that is not in the file");
    written += std::string(word) + "\n";
  }
  std::vector<char> again;
  const status reread = try_parse_word_file(name, written, nowords, wordlen, again);
  fuzz::check(reread.ok() && again == pool, "the words written back read differently");
  return 0;
}
