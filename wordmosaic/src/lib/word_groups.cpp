// The words file and the position maps.
#include "word_groups.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

// The library's nucleotide codes and fatal-error routine.
#include "common.h"
#include "quoted_text.h"

namespace mosaic {

// Reads groups of alternative words from a file and lays the groups end to end as the positions of
// one strand. try_read_words collects them in a local list and only after the last check moves it
// into the pool, sets the two counts and calls nucleotides_to_words, then index_codes, which needs
// the maps. Counts and maps are globals shared by all pools, so they describe the file accepted
// last.
int nb_groups = 0;
int nb_nucleotides = 0;
// w holds the group of each position, r its offset within the group's words, and g the first
// position of each group.
std::vector<int> w;
std::vector<int> r;
std::vector<int> g;

// Flat copy of the letter codes with stride_ entries per position, where stride_ is the largest
// word count. With groups of 2 and 4 words it is 4, and word b at position p lies at 4 * p + b;
// the entries a smaller group lacks keep the filler 3.
void word_pool::index_codes() {
  stride_ = 1;
  for (const auto& group : groups)
    if (static_cast<std::size_t>(group.num_words) > stride_) stride_ = group.num_words;
  codes_.assign(static_cast<std::size_t>(nb_nucleotides) * stride_, 3);
  for (int p = 0; p < nb_nucleotides; p++) {
    const word_index& group = groups[w[p]];
    for (int b = 0; b < group.num_words; b++)
      codes_[static_cast<std::size_t>(p) * stride_ + b] =
          static_cast<unsigned char>(group.iword[b][r[p]]);
  }
}

namespace {

// unique_ptr does not call its deleter for a null pointer, so a failed fopen never reaches fclose.
struct file_closer {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

status bad_words(const char* filename, int line, const std::string& problem) {
  if (line > 0)
    return status::failure(std::string(filename) + ", line " + std::to_string(line) + ": " +
                           problem + "\n");
  return status::failure(std::string(filename) + ": " + problem + "\n");
}

bool only_blanks(const std::string& line) {
  for (char ch : line)
    if (ch != ' ' && ch != '\t' && ch != '\r' && ch != '\v' && ch != '\f') return false;
  return true;
}

}  // namespace

void read_words_file(const char* filename, word_pool& pool) {
  std::unique_ptr<std::FILE, file_closer> file(std::fopen(filename, "r"));
  if (!file) giveup("Cannot open file", filename);
  std::vector<std::string> warnings;
  // The warnings are printed after this, so a refused file reports its problem alone.
  exit_on_failure(try_read_words(file.get(), filename, pool, &warnings));
  for (const std::string& warning : warnings) std::fputs(warning.c_str(), stderr);
}

status try_read_words(std::FILE* file, const char* filename, word_pool& pool,
                      std::vector<std::string>* warnings) {
  std::vector<word_index> groups;
  int nucleotides = 0;
  int group = -1;
  int group_line = 0;  // line of the current group's separator
  int line_number = 0;
  std::string line;
  // A group is known to be empty only when the next separator or the end of the file comes, so the
  // message uses the line kept in group_line.
  auto close_group = [&]() {
    if (group >= 0 && groups[group].num_words == 0)
      return bad_words(filename, group_line, "group " + std::to_string(group + 1) + " has no words");
    return status();
  };

  for (;;) {
    line.clear();
    int ch;
    // Tells an empty line from the end of the file, and keeps a last line that has no newline.
    bool any = false;
    while ((ch = std::getc(file)) != EOF) {
      any = true;
      if (ch == '\n') break;
      line.push_back(static_cast<char>(ch));
    }
    // getc returns EOF for a read error too; without this test the part read so far would pass as
    // the whole file.
    if (std::ferror(file)) return system_failure("Cannot read file", filename);
    if (!any) break;
    line_number++;
    // A UTF-8 byte-order mark at the start of the file is skipped.
    if (line_number == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
    if (line.size() > static_cast<std::size_t>(MAX_LINE))
      return bad_words(filename, line_number,
                       "line longer than " + std::to_string(MAX_LINE) + " characters");
    if (line.empty() || line[0] == ';' || only_blanks(line)) continue;

    bool separator = false;
    // A star among the first three characters is enough, so " *" or "**" separates just as "*"
    // does.
    for (std::size_t k = 0; k < 3 && k < line.size(); k++) separator |= line[k] == '*';
    if (separator) {
      const status closed = close_group();
      if (!closed) return closed;
      if (group + 1 >= MAX_GROUPS)
        return bad_words(filename, line_number,
                         "more than " + std::to_string(MAX_GROUPS) + " groups of words");
      group++;
      group_line = line_number;
      groups.emplace_back();
      continue;
    }

    if (group < 0)
      return bad_words(filename, line_number, "word line before the first separator line (*)");
    std::string letters;
    int dropped = 0;
    // Blanks vanish silently, other characters are counted: "AC-G T" gives ACGT with dropped = 1.
    for (char c : line) {
      if (is_nucleotide(c))
        letters.push_back(c);
      else if (!std::isspace(static_cast<unsigned char>(c)))
        dropped++;
    }
    word_index& current = groups[group];
    if (letters.empty())
      return bad_words(filename, line_number, "word line without any of the letters A, C, G, T, U");
    if (letters.size() > static_cast<std::size_t>(MAX_WORD_LENGTH))
      return bad_words(filename, line_number,
                       "word of " + std::to_string(letters.size()) + " letters, more than " +
                           std::to_string(MAX_WORD_LENGTH));
    if (current.num_words >= MAX_WORDS)
      return bad_words(filename, line_number,
                       "more than " + std::to_string(MAX_WORDS) + " words in group " +
                           std::to_string(group + 1));
    // The first word sets the length of its group, and the strand grows by it once, since a
    // combination takes one word per group.
    if (current.num_words == 0) {
      current.length = static_cast<short>(letters.size());
      nucleotides += current.length;
      if (nucleotides > MAX_NUCLEOTIDES)
        return bad_words(filename, line_number,
                         "the strand of a combination would be longer than " +
                             std::to_string(MAX_NUCLEOTIDES) + " letters");
    } else if (letters.size() < static_cast<std::size_t>(current.length)) {
      return bad_words(filename, line_number,
                       "word of " + std::to_string(letters.size()) +
                           " letters, shorter than the first word of its group (" +
                           std::to_string(current.length) + " letters)");
    }
    const bool cut = letters.size() > static_cast<std::size_t>(current.length);
    if (warnings != nullptr && (dropped > 0 || cut)) {
      std::string what = "wordmosaic: warning: " + std::string(filename) + ", line " +
                         std::to_string(line_number) + ": group " + std::to_string(group + 1) +
                         ", word " + std::to_string(current.num_words + 1) + " " +
                         quoted_text::quoted(line) + ":";
      if (dropped > 0)
        what += " " + std::to_string(dropped) + " characters that are not A, C, G, T or U dropped;";
      if (cut)
        what += " cut to the " + std::to_string(current.length) +
                " letters of its group's first word;";
      // Replaces the last semicolon, which either clause above leaves at the end.
      what.back() = '\n';
      warnings->push_back(what);
    }
    // Can only shorten the word, since one below the group's length was refused above.
    letters.resize(current.length);
    std::vector<int> codes(letters.size());
    for (std::size_t k = 0; k < letters.size(); k++) codes[k] = nuc_to_int(letters[k]);
    current.word.push_back(letters);
    current.iword.push_back(codes);
    current.marked.push_back(false);
    current.num_words++;
  }
  const status closed = close_group();
  if (!closed) return closed;
  if (groups.empty()) return bad_words(filename, 0, "no groups of words (a group starts with a line *)");

  pool.groups.swap(groups);
  nb_nucleotides = nucleotides;
  nb_groups = static_cast<int>(pool.groups.size());
  nucleotides_to_words(pool);
  pool.index_codes();
  return status();
}

// Takes its sizes from nb_nucleotides and nb_groups, which must be set first. Groups of length 3
// and 2 give w = 0 0 0 1 1, r = 0 1 2 0 1 and g = 0 3.
void nucleotides_to_words(const word_pool& pool) {
  w.assign(nb_nucleotides, 0);
  r.assign(nb_nucleotides, 0);
  g.assign(nb_groups, 0);
  int sum = 0;
  for (int k = 0; k < nb_groups; k++) {
    g[k] = sum;
    for (int o = 0; o < pool.groups[k].length; o++) {
      w[sum + o] = k;
      r[sum + o] = o;
    }
    sum += pool.groups[k].length;
  }
}

}  // namespace mosaic
