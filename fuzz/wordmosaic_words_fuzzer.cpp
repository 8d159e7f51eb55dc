// wordmosaic's words file. Properties: a file accepted gives 1 to 150 groups of 1 to 300
// words, every word of a group as long as its first word (1 to 29 letters A, C, G, T, U in
// either case), fewer than 1000 letters in a strand, position maps and codes that match
// the words, and the groups written back as a file read again to the same groups; a file
// refused leaves the pool and the maps as they were, with one message line "FILE..." for
// standard error, and the next good file reads.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "common.h"
#include "fuzz_support.h"
#include "src/lib/word_groups.h"

using mosaic::word_pool;

namespace {

bool same_groups(const word_pool& a, const word_pool& b) {
  if (a.groups.size() != b.groups.size()) return false;
  for (std::size_t k = 0; k < a.groups.size(); k++) {
    const auto &x = a.groups[k], &y = b.groups[k];
    if (x.length != y.length || x.num_words != y.num_words || x.word != y.word ||
        x.iword != y.iword)
      return false;
  }
  return true;
}

status read_text(const std::string& text, word_pool& pool) {
  std::FILE* file = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
  if (file == nullptr) file = std::fopen("/dev/null", "r");
  const status s = mosaic::try_read_words(file, "words.txt", pool);
  std::fclose(file);
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  // A pool and maps of an earlier file, which a refused file must leave alone.
  word_pool earlier;
  fuzz::check(read_text("*\nACG\nUUA\n*\nGG\n", earlier).ok(), "the earlier file is refused");
  const int groups_before = mosaic::nb_groups, letters_before = mosaic::nb_nucleotides;
  const auto w_before = mosaic::w;

  word_pool pool = earlier;
  const status s = read_text(text, pool);
  if (!s) {
    fuzz::check(same_groups(pool, earlier) && mosaic::nb_groups == groups_before &&
                    mosaic::nb_nucleotides == letters_before && mosaic::w == w_before,
                "a refused file changed the pool or the maps");
    const std::string& m = s.message();
    fuzz::check(m.compare(0, 9, "words.txt") == 0, "message without the file: " + m);
    fuzz::check(m.find('\n') == m.size() - 1, "the message is not one line: " + m);
    word_pool good;
    fuzz::check(read_text("*\nAC\n", good).ok() && mosaic::nb_nucleotides == 2,
                "a good file refused after a bad one");
    return 0;
  }
  const int n = static_cast<int>(pool.groups.size());
  fuzz::check(n >= 1 && n <= 150 && n == mosaic::nb_groups, "number of groups");
  int letters = 0;
  std::string written;
  for (int k = 0; k < n; k++) {
    const auto& group = pool.groups[k];
    fuzz::check(group.num_words >= 1 && group.num_words <= 300 &&
                    group.word.size() == static_cast<std::size_t>(group.num_words),
                "number of words in a group");
    fuzz::check(group.length >= 1 && group.length <= 29, "word length out of range");
    fuzz::check(mosaic::g[k] == letters, "the first position of a group");
    written += "*\n";
    for (int b = 0; b < group.num_words; b++) {
      const std::string& word = group.word[b];
      fuzz::check(word.size() == static_cast<std::size_t>(group.length), "a word of another length");
      for (std::size_t c = 0; c < word.size(); c++) {
        fuzz::check(std::strchr("ACGTUacgtu", word[c]) != nullptr && word[c] != '\0',
                    "a letter other than A, C, G, T, U");
        fuzz::check(group.iword[b][c] == nuc_to_int(word[c]), "a code that is not its letter's");
        fuzz::check(pool.c(letters + static_cast<int>(c), b) == nuc_to_int(word[c]),
                    "the code table differs from the word");
      }
      written += word + "\n";
    }
    for (int o = 0; o < group.length; o++)
      fuzz::check(mosaic::w[letters + o] == k && mosaic::r[letters + o] == o, "a position map");
    letters += group.length;
  }
  fuzz::check(letters == mosaic::nb_nucleotides && letters <= 999, "letters of a strand");
  word_pool again;
  fuzz::check(read_text(written, again).ok() && same_groups(pool, again),
              "the groups written back read differently");
  return 0;
}
