// wordenergy's command line and word file.
#include "wordenergy_input.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "constants.h"
#include "quoted_text.h"

// The usage text: every option on a line of its own.
const char kWordenergyUsage[] =
    "Usage: wordenergy [options]\n"
    "  -file F           word file: a line \"N L\", then N words of -len letters A, C, G, T\n"
    "  -words N          number of words in the file (default 5); also the junction targets\n"
    "  -len L            letters per word, 1 to 3000 (default 12)\n"
    "  -temperature T    degrees Celsius, 0 to 100 (default 37)\n"
    "  -nucleicacid NA   DNA (the default) or RNA parameters, in either case\n"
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
    "  -threads N        fold on N threads, 0 for every core (default 1); same output\n"
    "  -shard K/N        print only part K of N contiguous parts of a table or junction screen\n"
    "  -h, -help         this text\n";

namespace {

// More threads than this gain nothing on any machine and only cost memory.
constexpr int kMaxThreads = 1024;
// Shared by every refusal in this reader, whether the text did not parse, the value was out of
// range or the option is unknown; -h ends the program too, but with status 0.
constexpr int kBadOption = 2;

// Reads the options one by one; the first problem stops it and is kept in the outcome.
class option_reader {
 public:
  // Keeps a reference to the caller's outcome and the bare argv pointer, copying neither, so both
  // must outlive the reader.
  option_reader(int argc, char** argv, options_outcome& outcome)
      : argc_(argc), argv_(argv), outcome_(outcome) {}

  // An option whose value does not parse: "... (check)".
  bool option_error(const char* option, const std::string& what, const char* check) {
    // The check text in brackets names the test that failed, which separates a malformed value
    // from one that parsed but is refused by value_error.
    return stop(kBadOption, "wordenergy: option " + std::string(option) + ": " + what + " (" +
                                check + ")\n");
  }
  // An option whose value is read but cannot be used.
  bool value_error(const char* option, const std::string& what) {
    return stop(kBadOption, "wordenergy: option " + std::string(option) + ": " + what + "\n");
  }
  // Returns false in every case, so a reader can record the problem and fail in one return
  // statement. The message is appended to the error text, while the exit status is overwritten;
  // callers must return at once to keep the first problem the reported one.
  bool stop(int exit_status, const std::string& error) {
    outcome_.stop = true;
    outcome_.exit_status = exit_status;
    outcome_.error += error;
    return false;
  }

  // The value after option argv[k]; k moves onto it.
  bool value(int& k, const char*& text) {
    // The option's name is taken before k moves, since afterwards argv[k] is the value; the other
    // readers save it for their messages for the same reason.
    const char* option = argv_[k];
    ++k;
    // The value may begin with a dash, so "-tj -12" reads -12 as a number and not as an option.
    // When the option is the last argument, k now equals argc and argv[k] must not be used as
    // text.
    if (!(k < argc_)) return option_error(option, "missing value", "k < argc");
    text = argv_[k];
    return true;
  }

  // "%d": an optional sign and decimal digits, white space around them; nothing else.
  bool int_value(int& k, int& out) {
    const char* option = argv_[k];
    const char* text = nullptr;
    if (!value(k, text)) return false;
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (end == text || !only_space(end))
      return option_error(option, quoted_text::quoted_raw(text) + " is not an integer", "n == 1");
    if (errno == ERANGE || v < INT_MIN || v > INT_MAX)
      return option_error(option, quoted_text::quoted_raw(text) + " is out of range", "n == 1");
    out = static_cast<int>(v);
    return true;
  }

  // "%lf", white space around it and nothing else; infinities and NaN are refused, since no
  // option has a use for them.
  bool double_value(int& k, double& out) {
    const char* option = argv_[k];
    const char* text = nullptr;
    if (!value(k, text)) return false;
    char* end = nullptr;
    double v = std::strtod(text, &end);
    if (end == text || !only_space(end))
      return option_error(option, quoted_text::quoted_raw(text) + " is not a number", "n == 1");
    if (!std::isfinite(v))
      return option_error(option, quoted_text::quoted_raw(text) + " is not a finite number", "n == 1");
    out = v;
    return true;
  }

  // "%s": the first token free of white space.
  // -nucleicacid: DNA or RNA in either case; any other value is refused.
  bool material_value(int& k, int& code) {
    std::string type;
    if (!string_value(k, type)) return false;
    std::string upper = type;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper != "RNA" && upper != "DNA")
      return value_error("-nucleicacid", "the nucleic acid must be DNA or RNA (either case), not " +
                                             quoted_text::quoted_raw(type));
    code = upper == "RNA" ? 0 : 1;
    return true;
  }

  // "%s": the first token free of white space.
  bool string_value(int& k, std::string& out) {
    const char* option = argv_[k];
    const char* text = nullptr;
    if (!value(k, text)) return false;
    // Text after the first token is dropped without a message, so "a b" yields "a"; strand_value
    // is the stricter variant.
    return first_word(option, text, out);
  }

  // A strand: "%s", refused when more than white space follows the first token, since the
  // rest of the strand would be lost.
  bool strand_value(int& k, std::string& out) {
    const char* option = argv_[k];
    const char* text = nullptr;
    if (!value(k, text) || !first_word(option, text, out)) return false;
    const char* begin = text;
    while (std::isspace(static_cast<unsigned char>(*begin))) ++begin;
    if (!only_space(begin + out.size()))
      return value_error(option, quoted_text::quoted_raw(text) +
                                     " holds white space; a strand is one run of letters");
    return true;
  }

  // "K/N": two integers with a slash between them, white space around the whole allowed.
  bool shard_value(int& k, wordenergy_options& o) {
    const char* option = argv_[k];
    const char* text = nullptr;
    if (!value(k, text)) return false;
    const std::string quoted = quoted_text::quoted_raw(text);
    errno = 0;
    char* end = nullptr;
    const long part = std::strtol(text, &end, 10);
    bool parsed = end != text && *end == '/' && !std::isspace(static_cast<unsigned char>(end[1]));
    long count = 0;
    if (parsed) {
      const char* rest = end + 1;
      count = std::strtol(rest, &end, 10);
      parsed = end != rest && only_space(end);
    }
    if (!parsed) return option_error(option, quoted + " is not K/N, two integers", "n == 1");
    if (errno == ERANGE || part < INT_MIN || part > INT_MAX || count < INT_MIN || count > INT_MAX)
      return option_error(option, quoted + " is out of range", "n == 1");
    if (count < 1)
      return value_error(option, "the number of parts N must be at least 1, not " + quoted);
    if (part < 1 || part > count)
      return value_error(option, "the part K must be from 1 to N, not " + quoted);
    o.shardPart = static_cast<int>(part);
    o.shardCount = static_cast<int>(count);
    o.sharded = true;
    return true;
  }

 private:
  // True when nothing but white space is left of the text at end.
  static bool only_space(const char* end) {
    while (*end != '\0' && std::isspace(static_cast<unsigned char>(*end))) ++end;
    return *end == '\0';
  }

  // The white space test goes through unsigned char because isspace is undefined for negative
  // values, which a plain char above 0x7f can have. An empty or blank value is an error and leaves
  // out unchanged.
  bool first_word(const char* option, const char* text, std::string& out) {
    const char* begin = text;
    while (*begin != '\0' && std::isspace(static_cast<unsigned char>(*begin))) ++begin;
    const char* end = begin;
    while (*end != '\0' && !std::isspace(static_cast<unsigned char>(*end))) ++end;
    if (end == begin) return option_error(option, "empty value", "n == 1");
    out.assign(begin, end);
    return true;
  }

  int argc_;
  char** argv_;
  // The same object that try_parse_options returns; messages recorded through the reader land
  // there directly.
  options_outcome& outcome_;
};

}  // namespace

options_outcome try_parse_options(int argc, char** argv, wordenergy_options& o) {
  options_outcome outcome;
  option_reader in(argc, argv, outcome);
  for (int k = 1; k < argc; ++k) {
    const char* option = argv[k];
    bool read = true;
    if (std::strcmp(option, "-len") == 0) {
      read = in.int_value(k, o.wordlen);
    } else if (std::strcmp(option, "-words") == 0) {
      read = in.int_value(k, o.nowords);
      if (read) o.targetSet = o.nowords;
    } else if (std::strcmp(option, "-file") == 0) {
      read = in.string_value(k, o.filename);
      if (read) o.from_file = 1;
    } else if (std::strcmp(option, "-alph") == 0) {
      read = in.int_value(k, o.alph);
    } else if (std::strcmp(option, "-temperature") == 0) {
      read = in.double_value(k, o.temperature);
    } else if (std::strcmp(option, "-nucleicacid") == 0) {
      read = in.material_value(k, o.nucleicacidcode);
    } else if (std::strcmp(option, "-direct") == 0) {
      o.displayFlag = 0;
    } else if (std::strcmp(option, "-rev1") == 0) {
      o.displayFlag = 1;
    } else if (std::strcmp(option, "-rev2") == 0) {
      o.displayFlag = 2;
    } else if (std::strcmp(option, "-self") == 0) {
      o.displayFlag = 3;
    } else if (std::strcmp(option, "-str1") == 0) {
      read = in.strand_value(k, o.strand1);
      if (read) o.displayFlag = 4;
    } else if (std::strcmp(option, "-str2") == 0) {
      read = in.strand_value(k, o.strand2);
      if (read) o.displayFlag = 4;
    } else if (std::strcmp(option, "-rev") == 0) {
      o.displayFlag = 5;
    } else if (std::strcmp(option, "-comp_str") == 0) {
      read = in.strand_value(k, o.strand1);
      if (read) {
        outcome.output += "strand1=" + o.strand1 + "\n";
        o.displayFlag = 6;
      }
    } else if (std::strcmp(option, "-tt") == 0) {
      o.displayFlag = 7;
    } else if (std::strcmp(option, "-joints") == 0) {
      o.joint = 1;
    } else if (std::strcmp(option, "-ns") == 0) {
      read = in.int_value(k, o.numSets);
    } else if (std::strcmp(option, "-nws") == 0) {
      read = in.int_value(k, o.numWordsSet);
    } else if (std::strcmp(option, "-tj") == 0) {
      read = in.double_value(k, o.thresholdJunction);
      if (read) {
        o.joint = 1;
        o.printJunctionFlag = 1;
      }
    } else if (std::strcmp(option, "-threads") == 0) {
      read = in.int_value(k, o.threads);
    } else if (std::strcmp(option, "-shard") == 0) {
      read = in.shard_value(k, o);
    } else if (std::strcmp(option, "-h") == 0 || std::strcmp(option, "-help") == 0) {
      outcome.output += kWordenergyUsage;
      outcome.stop = true;
      outcome.exit_status = 0;
      return outcome;
    } else if (option[0] == '-') {
      // A mistyped option would otherwise leave its default in place unnoticed.
      in.stop(kBadOption, "wordenergy: unknown option " + std::string(option) + "\n" +
                              kWordenergyUsage);
      return outcome;
    }
    // Any other argument is no option and is ignored.
    if (!read) return outcome;
  }
  // Words and junctions are strands, so they obey the strand length limit.
  if (o.wordlen < 1 || o.wordlen > MAXSLEN)
    in.value_error("-len", "the word length must be from 1 to " + std::to_string(MAXSLEN) +
                               ", not " + std::to_string(o.wordlen));
  else if (o.nowords < 0)
    in.value_error("-words", "the number of words must not be negative");
  else if (o.numSets < 1)
    in.value_error("-ns",
                   "the number of word sets must be at least 1, not " + std::to_string(o.numSets));
  else if (o.numWordsSet < 1)
    in.value_error("-nws", "the number of words per set must be at least 1, not " +
                               std::to_string(o.numWordsSet));
  else if (o.threads < 0 || o.threads > kMaxThreads)
    in.value_error("-threads", "the number of threads must be from 0 (every core) to " +
                                   std::to_string(kMaxThreads) + ", not " +
                                   std::to_string(o.threads));
  // One pair is two strands: one of them alone would be folded with an empty strand.
  else if (o.displayFlag == 4 && o.joint == 0 && o.strand1.empty() != o.strand2.empty())
    in.value_error(o.strand1.empty() ? "-str2" : "-str1",
                   std::string("one pair needs both -str1 and -str2; ") +
                       (o.strand1.empty() ? "-str1" : "-str2") + " is missing");
  // One pair has no parts: a split of it would print it in part 1 and nothing elsewhere.
  else if (o.sharded && o.joint == 0 && (o.displayFlag == 4 || o.displayFlag == 6))
    in.value_error("-shard",
                   "only tables and junction screens are split; -str1, -str2 and -comp_str fold "
                   "one pair");
  return outcome;
}

// Lower-case letters and U are refused too; the caller does no conversion first.
bool is_word_letter(char c) { return c == 'A' || c == 'C' || c == 'G' || c == 'T'; }

// The cast keeps isprint defined for bytes above 0x7f and stops sign extension, so such a byte
// prints as two hex digits. The longest text, "byte 0x0a" for a newline, takes ten characters with
// its terminator and fits the buffer.
std::string describe_letter(char c) {
  char text[16];
  if (std::isprint(static_cast<unsigned char>(c)))
    std::snprintf(text, sizeof text, "'%c'", c);
  else
    std::snprintf(text, sizeof text, "byte 0x%02x", static_cast<unsigned char>(c));
  return text;
}

namespace {

status word_file_problem(const std::string& what) {
  return status::failure("wordenergy: " + what + "\n");
}

}  // namespace

status try_parse_word_file(const std::string& filename, const std::string& text, int nowords,
                           int wordlen, std::vector<char>& words) {
  const char* begin = text.c_str();
  size_t pos = 0;
  int line = 1;
  auto skip_space = [&] {
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) {
      if (text[pos] == '\n') ++line;
      ++pos;
    }
  };
  // A UTF-8 byte-order mark at the start of the file is skipped.
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) pos = 3;
  // The header: the number of words, then a word length that -len overrides.
  long header[2];
  for (long& value : header) {
    skip_space();
    char* end = nullptr;
    errno = 0;
    value = std::strtol(begin + pos, &end, 10);
    if (end == begin + pos || errno == ERANGE)
      return word_file_problem(filename + ": line " + std::to_string(line) +
                               ": expected the number of words and the word length");
    pos = end - begin;
  }
  // Nothing else on the header's line: a third field would otherwise be read as word 1.
  size_t rest = pos;
  while (rest < text.size() && text[rest] != '\n' &&
         std::isspace(static_cast<unsigned char>(text[rest])))
    ++rest;
  if (rest < text.size() && text[rest] != '\n') {
    const size_t stop = text.find('\n', rest);
    const std::string extra = text.substr(rest, stop == std::string::npos ? std::string::npos : stop - rest);
    return word_file_problem(filename + ": line " + std::to_string(line) +
                             ": the header holds more than the number of words and the word "
                             "length: " +
                             quoted_text::quoted_raw(extra));
  }
  if (header[0] != nowords)
    return word_file_problem(filename + ": the file holds " + std::to_string(header[0]) +
                             " words, but -words gives " + std::to_string(nowords));
  skip_space();

  // The pool grows record by record: the count in the header is not yet backed by words.
  std::vector<char> pool;
  for (int r = 0; r < nowords; ++r) {
    std::string where =
        filename + ": line " + std::to_string(line) + " (word " + std::to_string(r + 1) + ")";
    if (pos >= text.size())
      return word_file_problem(filename + ": the file ends after " + std::to_string(r) + " of " +
                               std::to_string(nowords) + " words");
    size_t newline = text.find('\n', pos);
    size_t end = newline == std::string::npos ? text.size() : newline;
    std::string record = text.substr(pos, end - pos);
    if (record.find('\r') != std::string::npos)
      return word_file_problem(where +
                               ": carriage return before the newline (lines must end in a single "
                               "newline)");
    if (static_cast<long>(record.size()) != wordlen)
      return word_file_problem(where + ": " + quoted_text::quoted_raw(record) + " has " +
                               std::to_string(record.size()) + " letters, but -len gives " +
                               std::to_string(wordlen));
    for (size_t c = 0; c < record.size(); ++c) {
      if (!is_word_letter(record[c]))
        return word_file_problem(where + ": " + describe_letter(record[c]) + " at position " +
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
    return word_file_problem(filename + ": line " + std::to_string(line) +
                             ": a word line after the " + std::to_string(header[0]) +
                             " words that the header gives");
  words.swap(pool);
  return status();
}
