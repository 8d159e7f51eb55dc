// wordenergy: minimum free energies of two-strand complexes of DNA words and their
// Watson-Crick reverse complements, printed as tables in one of eight display modes;
// or the energy of one given pair of strands; or, in junction mode, the energies of
// the junctions of words from consecutive word sets against the complements of all
// words, with a count of those that bind too strongly.
//
// Exit status: 0 on success (and for -h), 1 for bad input (word file, strands, parameter set)
// and for results that cannot be written, 2 for an unknown option and for an option whose
// value is missing, does not parse or is out of range.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "constants.h"
#include "init.h"
#include "p_min_folding.h"

int wordlen = 12;                  // length of every word
int nowords = 5;                   // number of words in the pool
int targetSet = 96;                // words whose complements are tested in junction mode
int numSets = 6;                   // word sets in junction mode
int numWordsSet = 16;              // words per set in junction mode
double thresholdJunction = -10.0;  // kcal/mol; junction energies below it are bad
double temperature = 37.0;         // degrees Celsius
int nucleicacidcode = 1;           // 0 RNA, 1 DNA
int alph = 4;                      // accepted on the command line; nothing depends on it
int displayFlag = 0;               // display mode 0-7
int from_file = 0;                 // 1 once -file was given
int joint = 0;                     // 1 selects junction mode
int printJunctionFlag = 0;         // 1 prints only bad junctions and the final count
long numBadJunctions = 0;          // junctions below the threshold
std::string filename;              // word file
std::string strand1, strand2;      // strands given on the command line
// The word pool: nowords records of wordlen + 1 characters, each a terminated word.
std::vector<char> words;
// Shared result buffer of wacr, rev and co: wordlen + 1 characters.
std::vector<char> yy;
std::string prog_name;  // the invocation path

namespace {

constexpr int kBadInput = 1;
constexpr int kBadOption = 2;

[[noreturn]] void option_error(const char* option, const std::string& what, const char* check) {
  std::fflush(stdout);
  std::fprintf(stderr, "wordenergy: option %s: %s (%s)\n", option, what.c_str(), check);
  std::exit(kBadOption);
}

[[noreturn]] void input_error(const std::string& what) {
  std::fflush(stdout);
  std::fprintf(stderr, "wordenergy: %s\n", what.c_str());
  std::exit(kBadInput);
}

// Ends the run when standard output cannot be written: the results are lost.
[[noreturn]] void output_failed(int error) {
  std::fprintf(stderr, "wordenergy: cannot write standard output: %s\n",
               error != 0 ? std::strerror(error) : "write error");
  std::exit(kBadInput);
}

// printf onto standard output; a failed write ends the run at once.
__attribute__((format(printf, 1, 2))) void print(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int written = std::vprintf(format, args);
  va_end(args);
  if (written < 0 || std::ferror(stdout)) output_failed(errno);
}

// Flushes and closes standard output, so that a result lost on the way is reported.
// A descriptor that was never open held no results.
void finish_output() {
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) output_failed(errno);
  if (close(STDOUT_FILENO) != 0 && errno != EBADF) output_failed(errno);
}

// The usage text: every option on a line of its own.
const char kUsage[] =
    "Usage: wordenergy [options]\n"
    "  -file F           word file: a line \"N L\", then N words of -len letters A, C, G, T\n"
    "  -words N          number of words in the file (default 5); also the junction targets\n"
    "  -len L            letters per word, 1 to 3000 (default 12)\n"
    "  -temperature T    degrees Celsius, 0 to 100 (default 37)\n"
    "  -nucleicacid RNA  RNA parameters; any other value means DNA (the default)\n"
    "  -alph N           accepted, no effect\n"
    "  -direct           table of w_i with w_j, i < j (the default)\n"
    "  -rev1             table of wcc(w_i) with w_j, i < j\n"
    "  -rev2             table of w_i with wcc(w_j), i < j\n"
    "  -self             table of each word with its reverse complement wcc(w_i)\n"
    "  -rev              table of w_i with wcc(w_j), first j < i, then i < j\n"
    "  -tt               table of wcc(w_i) with wcc(w_j), i <= j\n"
    "  -str1 S           first strand of one pair (with -str2); prints only the energy\n"
    "  -str2 S           second strand of one pair (with -str1)\n"
    "  -comp_str S       the strand S of -len letters with its reverse complement\n"
    "  -joints           junction mode: junctions of consecutive word sets against complements\n"
    "  -ns N             word sets in junction mode, at least 1 (default 6)\n"
    "  -nws N            words per set in junction mode, at least 1 (default 16)\n"
    "  -tj X             junction mode printing only energies below X kcal/mol (default -10)\n"
    "  -h, -help         this text\n";

// Ends the run on an option whose value is read but cannot be used.
[[noreturn]] void value_error(const char* option, const std::string& what) {
  std::fflush(stdout);
  std::fprintf(stderr, "wordenergy: option %s: %s\n", option, what.c_str());
  std::exit(kBadOption);
}

// True when nothing but white space is left of the text at end.
bool only_space(const char* end) {
  while (*end != '\0' && std::isspace(static_cast<unsigned char>(*end))) ++end;
  return *end == '\0';
}

// The value after option argv[k]; k moves onto it.
const char* option_value(int argc, char** argv, int& k) {
  const char* option = argv[k];
  ++k;
  if (!(k < argc)) option_error(option, "missing value", "k < argc");
  return argv[k];
}

// "%d": an optional sign and decimal digits, white space around them; nothing else.
int int_value(const char* option, const char* text) {
  errno = 0;
  char* end = nullptr;
  long value = std::strtol(text, &end, 10);
  if (end == text || !only_space(end))
    option_error(option, "\"" + std::string(text) + "\" is not an integer", "n == 1");
  if (errno == ERANGE || value < INT_MIN || value > INT_MAX)
    option_error(option, "\"" + std::string(text) + "\" is out of range", "n == 1");
  return static_cast<int>(value);
}

// "%lf", white space around it and nothing else; infinities and NaN are refused, since no
// option has a use for them.
double double_value(const char* option, const char* text) {
  char* end = nullptr;
  double value = std::strtod(text, &end);
  if (end == text || !only_space(end))
    option_error(option, "\"" + std::string(text) + "\" is not a number", "n == 1");
  if (!std::isfinite(value))
    option_error(option, "\"" + std::string(text) + "\" is not a finite number", "n == 1");
  return value;
}

// "%s": the first token free of white space.
std::string string_value(const char* option, const char* text) {
  const char* begin = text;
  while (*begin != '\0' && std::isspace(static_cast<unsigned char>(*begin))) ++begin;
  const char* end = begin;
  while (*end != '\0' && !std::isspace(static_cast<unsigned char>(*end))) ++end;
  if (end == begin) option_error(option, "empty value", "n == 1");
  return std::string(begin, end);
}

// A strand: "%s", refused when more than white space follows the first token, since the
// rest of the strand would be lost.
std::string strand_value(const char* option, const char* text) {
  std::string strand = string_value(option, text);
  const char* begin = text;
  while (std::isspace(static_cast<unsigned char>(*begin))) ++begin;
  if (!only_space(begin + strand.size()))
    value_error(option,
                "\"" + std::string(text) + "\" holds white space; a strand is one run of letters");
  return strand;
}

void parse_options(int argc, char** argv) {
  for (int k = 1; k < argc; ++k) {
    const char* option = argv[k];
    if (std::strcmp(option, "-len") == 0) {
      wordlen = int_value(option, option_value(argc, argv, k));
    } else if (std::strcmp(option, "-words") == 0) {
      nowords = int_value(option, option_value(argc, argv, k));
      targetSet = nowords;
    } else if (std::strcmp(option, "-file") == 0) {
      filename = string_value(option, option_value(argc, argv, k));
      from_file = 1;
    } else if (std::strcmp(option, "-alph") == 0) {
      alph = int_value(option, option_value(argc, argv, k));
    } else if (std::strcmp(option, "-temperature") == 0) {
      temperature = double_value(option, option_value(argc, argv, k));
    } else if (std::strcmp(option, "-nucleicacid") == 0) {
      nucleicacidcode = string_value(option, option_value(argc, argv, k)) == "RNA" ? 0 : 1;
    } else if (std::strcmp(option, "-direct") == 0) {
      displayFlag = 0;
    } else if (std::strcmp(option, "-rev1") == 0) {
      displayFlag = 1;
    } else if (std::strcmp(option, "-rev2") == 0) {
      displayFlag = 2;
    } else if (std::strcmp(option, "-self") == 0) {
      displayFlag = 3;
    } else if (std::strcmp(option, "-str1") == 0) {
      strand1 = strand_value(option, option_value(argc, argv, k));
      displayFlag = 4;
    } else if (std::strcmp(option, "-str2") == 0) {
      strand2 = strand_value(option, option_value(argc, argv, k));
      displayFlag = 4;
    } else if (std::strcmp(option, "-rev") == 0) {
      displayFlag = 5;
    } else if (std::strcmp(option, "-comp_str") == 0) {
      strand1 = strand_value(option, option_value(argc, argv, k));
      print("strand1=%s\n", strand1.c_str());
      displayFlag = 6;
    } else if (std::strcmp(option, "-tt") == 0) {
      displayFlag = 7;
    } else if (std::strcmp(option, "-joints") == 0) {
      joint = 1;
    } else if (std::strcmp(option, "-ns") == 0) {
      numSets = int_value(option, option_value(argc, argv, k));
    } else if (std::strcmp(option, "-nws") == 0) {
      numWordsSet = int_value(option, option_value(argc, argv, k));
    } else if (std::strcmp(option, "-tj") == 0) {
      thresholdJunction = double_value(option, option_value(argc, argv, k));
      joint = 1;
      printJunctionFlag = 1;
    } else if (std::strcmp(option, "-h") == 0 || std::strcmp(option, "-help") == 0) {
      print("%s", kUsage);
      finish_output();
      std::exit(0);
    } else if (option[0] == '-') {
      // A mistyped option would otherwise leave its default in place unnoticed.
      std::fflush(stdout);
      std::fprintf(stderr, "wordenergy: unknown option %s\n%s", option, kUsage);
      std::exit(kBadOption);
    }
    // Any other argument is no option and is ignored.
  }
  // Words and junctions are strands, so they obey the strand length limit.
  if (wordlen < 1 || wordlen > MAXSLEN)
    value_error("-len", "the word length must be from 1 to " + std::to_string(MAXSLEN) + ", not " +
                            std::to_string(wordlen));
  if (nowords < 0) value_error("-words", "the number of words must not be negative");
  if (numSets < 1)
    value_error("-ns",
                "the number of word sets must be at least 1, not " + std::to_string(numSets));
  if (numWordsSet < 1)
    value_error("-nws", "the number of words per set must be at least 1, not " +
                            std::to_string(numWordsSet));
}

char complement_letter(char c) {
  switch (c) {
    case 'A':
      return 'T';
    case 'C':
      return 'G';
    case 'G':
      return 'C';
    case 'T':
      return 'A';
    default:
      return c;
  }
}

bool is_word_letter(char c) { return c == 'A' || c == 'C' || c == 'G' || c == 'T'; }

std::string describe_letter(char c) {
  char text[16];
  if (std::isprint(static_cast<unsigned char>(c)))
    std::snprintf(text, sizeof text, "'%c'", c);
  else
    std::snprintf(text, sizeof text, "byte 0x%02x", static_cast<unsigned char>(c));
  return text;
}

char* word(int i) { return &words[static_cast<size_t>(i) * (wordlen + 1)]; }

[[noreturn]] void word_file_error(const std::string& what) {
  std::printf("Error reading file ...\n");
  input_error(what);
}

}  // namespace

// Reversal of the first wordlen characters of x into yy.
char* rev(const char* x) {
  for (int i = 0; i < wordlen; ++i) yy[wordlen - 1 - i] = x[i];
  yy[wordlen] = '\0';
  return yy.data();
}

// Complement of the first wordlen characters of x into yy.
char* co(const char* x) {
  for (int i = 0; i < wordlen; ++i) yy[i] = complement_letter(x[i]);
  yy[wordlen] = '\0';
  return yy.data();
}

// Watson-Crick reverse complement of the first wordlen characters of x into the shared
// buffer yy; every call overwrites the previous result.
char* wacr(const char* x) {
  for (int i = 0; i < wordlen; ++i) yy[wordlen - 1 - i] = complement_letter(x[i]);
  yy[wordlen] = '\0';
  return yy.data();
}

// The same into a caller's buffer of wordlen + 1 characters.
char* wacr2(const char* x, char* result) {
  for (int i = 0; i < wordlen; ++i) result[wordlen - 1 - i] = complement_letter(x[i]);
  result[wordlen] = '\0';
  return result;
}

// str1 followed by the first strlen(str1) characters of str2; strRes holds twice the
// length of str1 plus the terminator.
void concatStr(const char* str1, const char* str2, char* strRes) {
  size_t length = std::strlen(str1);
  std::memcpy(strRes, str1, length);
  std::memcpy(strRes + length, str2, length);
  strRes[2 * length] = '\0';
}

// Minimum free energy (kcal/mol) of x as the first strand with y as the second.
double computeG(char* x, char* y) {
  std::vector<char> structure(std::strlen(x) + std::strlen(y) + 2);
  return duohelix_mfe(x, y, structure.data());
}

void displayData(const char* c1, const char* c2, const char* c3, const char* c4, double energy) {
  print("%s \t ", c1);
  print("%s \t| ", c2);
  print("%s \t ", c3);
  print("%s :\t ", c4);
  print("%f \n", energy);
}

void init_thermo() {
  static const char kConfig[] = "Helixkit/params/helixkit.conf";
  // init_data writes the program directory followed by the name back into the buffer.
  std::vector<char> config(std::max<size_t>(200, prog_name.size() + sizeof kConfig));
  std::memcpy(config.data(), kConfig, sizeof kConfig);
  init_data(prog_name.data(), config.data(), nucleicacidcode, temperature);
}

// Reads the word file into the word pool. The whole file is checked before anything
// is kept, so no table is ever computed from a half-read file.
void init_filewords() {
  if (!from_file) word_file_error("no word file given (-file)");
  FILE* in = std::fopen(filename.c_str(), "rb");
  if (in == nullptr) word_file_error(filename + ": " + std::strerror(errno));
  std::string text;
  char chunk[4096];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, in)) > 0) text.append(chunk, got);
  int read_errno = errno;
  bool failed = std::ferror(in) != 0;
  std::fclose(in);
  if (failed) word_file_error(filename + ": " + std::strerror(read_errno));

  const char* begin = text.c_str();
  size_t pos = 0;
  int line = 1;
  auto skip_space = [&] {
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) {
      if (text[pos] == '\n') ++line;
      ++pos;
    }
  };
  // The header: the number of words, then a word length that -len overrides.
  long header[2];
  for (long& value : header) {
    skip_space();
    char* end = nullptr;
    errno = 0;
    value = std::strtol(begin + pos, &end, 10);
    if (end == begin + pos || errno == ERANGE)
      input_error(filename + ": line " + std::to_string(line) +
                  ": expected the number of words and the word length");
    pos = end - begin;
  }
  if (header[0] != nowords)
    input_error(filename + ": the file holds " + std::to_string(header[0]) +
                " words, but -words gives " + std::to_string(nowords));
  skip_space();

  // The pool grows record by record: the count in the header is not yet backed by words.
  std::vector<char> pool;
  for (int r = 0; r < nowords; ++r) {
    std::string where =
        filename + ": line " + std::to_string(line) + " (word " + std::to_string(r + 1) + ")";
    if (pos >= text.size())
      input_error(filename + ": the file ends after " + std::to_string(r) + " of " +
                  std::to_string(nowords) + " words");
    size_t newline = text.find('\n', pos);
    size_t end = newline == std::string::npos ? text.size() : newline;
    std::string record = text.substr(pos, end - pos);
    if (record.find('\r') != std::string::npos)
      input_error(where +
                  ": carriage return before the newline (lines must end in a single "
                  "newline)");
    if (static_cast<long>(record.size()) != wordlen)
      input_error(where + ": \"" + record + "\" has " + std::to_string(record.size()) +
                  " letters, but -len gives " + std::to_string(wordlen));
    for (size_t c = 0; c < record.size(); ++c) {
      if (!is_word_letter(record[c]))
        input_error(where + ": " + describe_letter(record[c]) + " at position " +
                    std::to_string(c + 1) + " is not one of A, C, G, T");
    }
    pool.insert(pool.end(), record.begin(), record.end());
    pool.push_back('\0');
    pos = end + 1;
    ++line;
  }
  // Blank lines may follow the last word; another word means the header's count is short.
  pos = std::min(pos, text.size());
  skip_space();
  if (pos < text.size())
    input_error(filename + ": line " + std::to_string(line) + ": a word line after the " +
                std::to_string(header[0]) + " words that the header gives");
  words.swap(pool);
}

// The display modes 0 to 7.
void ComputeFreeEnergies() {
  init_thermo();
  if (displayFlag == 4) {
    print("%f\n", computeG(strand1.data(), strand2.data()));
    return;
  }
  if (displayFlag == 6) {
    if (static_cast<long>(strand1.size()) != wordlen)
      input_error("-comp_str: \"" + strand1 + "\" has " + std::to_string(strand1.size()) +
                  " letters, but -len gives " + std::to_string(wordlen));
    for (size_t c = 0; c < strand1.size(); ++c) {
      if (!is_word_letter(strand1[c]))
        input_error("-comp_str: " + describe_letter(strand1[c]) + " at position " +
                    std::to_string(c + 1) + " is not one of A, C, G, T");
    }
    std::string compl_strand = wacr(strand1.c_str());
    print("\tcompl=%s\n", compl_strand.c_str());
    print("%f\n", computeG(strand1.data(), compl_strand.data()));
    return;
  }

  init_filewords();
  static const char* const kHeaders[8] = {
      "#word 1 \t word 2 \t| wcc(word 1) \t wcc(word 2) \t free energy\n",
      "#wcc(word 1) \t word 2 \t| word 1 \t wcc(word 2) \t free energy\n",
      "#word 1 \t wcc(word 2) \t| wcc(word 1) \t word 2 \t free energy\n",
      "#word 1 \t wcc(word 1) \t| wcc(word 1) \t word 1 \t free energy\n",
      nullptr,
      "#wcc(word 1) \t word 2 \t| word 1 \t wcc(word 2) \t free energy\n",
      nullptr,
      "#wcc(word 1) \t wcc(word 2) \t| word 1 \t word 2 \t free energy\n"};
  print("%s", kHeaders[displayFlag]);
  print("#%s\n", std::string(76, '=').c_str());

  // The reverse complements, each in a buffer of its own, so that two can be held at once.
  std::vector<std::string> wcc(nowords);
  for (int i = 0; i < nowords; ++i) wcc[i] = wacr(word(i));
  auto c = [&](int i) { return wcc[i].data(); };

  switch (displayFlag) {
    case 0:
      for (int i = 0; i < nowords; ++i)
        for (int j = i + 1; j < nowords; ++j)
          displayData(word(i), word(j), c(i), c(j), computeG(word(i), word(j)));
      break;
    case 1:
      for (int i = 0; i < nowords; ++i)
        for (int j = i + 1; j < nowords; ++j)
          displayData(c(i), word(j), word(i), c(j), computeG(c(i), word(j)));
      break;
    case 2:
      for (int i = 0; i < nowords; ++i)
        for (int j = i + 1; j < nowords; ++j)
          displayData(word(i), c(j), c(i), word(j), computeG(word(i), c(j)));
      break;
    case 3:
      for (int i = 0; i < nowords; ++i)
        displayData(word(i), c(i), c(i), word(i), computeG(word(i), c(i)));
      break;
    case 5:
      // The first half lists the pair under the columns of mode 1, the energy is still
      // that of w_i with wcc(w_j).
      for (int i = 0; i < nowords; ++i)
        for (int j = 0; j < i; ++j)
          displayData(c(i), word(j), word(i), c(j), computeG(word(i), c(j)));
      for (int i = 0; i < nowords; ++i)
        for (int j = i + 1; j < nowords; ++j)
          displayData(word(i), c(j), c(i), word(j), computeG(word(i), c(j)));
      break;
    case 7:
      for (int i = 0; i < nowords; ++i)
        for (int j = i; j < nowords; ++j)
          displayData(c(i), c(j), word(i), word(j), computeG(c(i), c(j)));
      break;
  }
}

// Junction mode: every junction of a word of set m and a word of set m + 1 against the
// complement of every other target word.
void computeJunctionValues() {
  init_thermo();
  if (!from_file) {
    std::printf("No initial set of words have been specified.\n");
    std::exit(kBadInput);
  }
  init_filewords();
  if (targetSet > nowords)
    input_error("junction mode tests " + std::to_string(targetSet) +
                " target words, but the pool holds " + std::to_string(nowords) + " (-words)");
  if (numSets >= 2 && numWordsSet >= 1 && static_cast<long long>(numSets) * numWordsSet > nowords)
    input_error("junction mode needs " + std::to_string(numSets) + " sets of " +
                std::to_string(numWordsSet) + " words (-ns, -nws), but the pool holds " +
                std::to_string(nowords) + " (-words)");

  std::vector<char> junction(2 * static_cast<size_t>(wordlen) + 1);
  std::vector<char> structure(3 * static_cast<size_t>(wordlen) + 2);
  for (int m = 0; m <= numSets - 2; ++m) {
    int offset = m * numWordsSet;
    for (int i = 0; i < numWordsSet; ++i) {
      for (int j = 0; j < numWordsSet; ++j) {
        int a = offset + i;
        int b = offset + numWordsSet + j;
        concatStr(word(a), word(b), junction.data());
        for (int k = 0; k < targetSet; ++k) {
          if (k == a || k == b) continue;
          double energy = duohelix_mfe(wacr(word(k)), junction.data(), structure.data());
          if (printJunctionFlag == 0)
            print("dG(-%d,%d:%d)\t%f\t%s\n", k, a, b, energy, structure.data());
          if (energy < thresholdJunction) {
            ++numBadJunctions;
            if (printJunctionFlag == 1)
              print("dG(-%d,%d:%d)\t%f\t%s\n", k, a, b, energy, structure.data());
          }
        }
      }
    }
  }
}

int main(int argc, char** argv) {
  prog_name = argc > 0 && argv[0] != nullptr ? argv[0] : "";
  parse_options(argc, argv);
  yy.assign(wordlen + 1, '\0');
  if (joint == 1)
    computeJunctionValues();
  else
    ComputeFreeEnergies();
  if (printJunctionFlag == 1)
    print("\n\n%s:#(dG(x|-x,y,z) < %f) = %ld.\n\n", filename.c_str(), thresholdJunction,
          numBadJunctions);
  finish_output();
  return 0;
}
