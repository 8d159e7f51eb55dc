// wordmosaic's command line.
#include "options.h"

#include <getopt.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "../h/globals.h"
#include "quoted_text.h"

namespace mosaic {

namespace {

// Turns the command line into mosaic_options and collects what is to be printed, without writing
// or exiting itself. try_get_arguments walks the options with getopt, and parse_int checks the
// numbers. A refused value or unknown letter is noted and the walk goes on, so that one run
// reports them together; usage_text is then added once, with status 2. Help ends the walk with
// status 0, and a file name that is too long ends it with status 1 and no usage text.
std::string usage_text(const char* prog, const mosaic_options& o) {
  // snprintf cuts at 399 characters, so a very long prog shortens its line instead of running past
  // the buffer.
  char line[400];
  std::string text;
  std::snprintf(line, sizeof line, "Usage: %s -f <input_file> [options]\n", prog);
  text += line;
  text += "  -f <input_file> \tThe file that contains the words.\n";
  text += "\t\t\tGroups are separated by <star><new_line>.\n";
  text += "\t\t\tWords in the same group are separated by <new_line>.\n";
  std::snprintf(line, sizeof line, "  -c <num_comb> \tNumber of suboptimal combinations, default: %d\n",
                o.num_outputs);
  text += line;
  std::snprintf(line, sizeof line, "  -w <type> \t\ttype={DNA,RNA}, default: %s\n",
                o.dna_or_rna == 1 ? "DNA" : "RNA");
  text += line;
  std::snprintf(line, sizeof line,
                "  -t <temperature> \tTemperature, between 0 and 100 Celsius, default: %d\n",
                o.temperature);
  text += line;
  text += "  -d \t\t\tAccepted; changes nothing in the output\n";
  text += "  -s \t\t\tSimplify: no multi-loops (bulges and internal loops are kept)\n";
  text += "  -p \t\t\tAfter each combination, a line \"Seq n: \" and its sequence\n";
  std::snprintf(line, sizeof line,
                "  -j <threads> \tThreads of the search, 0 for every usable core; the list is "
                "the same, default: %d\n",
                o.threads);
  text += line;
  return text;
}

// The most threads -j takes.
constexpr int max_threads = 1024;

// A whole decimal number with nothing after it.
bool parse_int(const char* text, int& value) {
  // strtol sets errno on overflow but does not clear it otherwise. "12x" stops at the x and ""
  // converts nothing, so both are refused; 3000000000 may fit a long and is then caught by
  // INT_MAX. On failure value keeps what it had.
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
  value = static_cast<int>(v);
  return true;
}

}  // namespace

options_outcome try_get_arguments(int argc, char** argv, mosaic_options& o) {
  options_outcome outcome;
  const char* prog = argc > 0 ? argv[0] : "wordmosaic";
  auto stop_with_usage = [&](int exit_status) {
    outcome.stop = true;
    outcome.exit_status = exit_status;
    (exit_status == 0 ? outcome.output : outcome.error) += usage_text(prog, o);
    return outcome;
  };
  auto say = [&](const std::string& text) { outcome.error += "wordmosaic: " + text + "\n"; };
  bool error = false;
  // Keeps getopt from printing its own messages; say() words them instead.
  opterr = 0;
  optind = 0;  // from the start of this command line
  for (;;) {
    // -? is no option to getopt, so that it reports it as it reports every unknown letter:
    // with optopt, which a valid letter leaves as an earlier problem set it.
    const int option = getopt(argc, argv, ":c:f:w:t:j:dsph");
    if (option == -1) break;
    switch (option) {
      case 'c':
        // The number is stored before its range is tested, so the usage text that follows -c 0
        // shows 0 as the default.
        if (!parse_int(optarg, o.num_outputs) || o.num_outputs < 1) {
          say("-c needs a whole number of at least 1, not " + quoted_text::quoted(optarg));
          error = true;
        }
        break;
      case 'f':
        if (std::strlen(optarg) > static_cast<std::size_t>(MAX_FILE_NAME)) {
          say("the file name of -f is longer than " + std::to_string(MAX_FILE_NAME) +
              " characters");
          outcome.stop = true;
          outcome.exit_status = 1;
          return outcome;
        }
        o.file_name = optarg;
        break;
      case 'w':
        if (std::strcmp(optarg, "DNA") == 0) {
          o.dna_or_rna = 1;
        } else if (std::strcmp(optarg, "RNA") == 0) {
          o.dna_or_rna = 0;
        } else {
          say("-w takes DNA or RNA, not " + quoted_text::quoted(optarg));
          error = true;
        }
        break;
      case 't':
        // The range of 0 to 100 is not tested here but in init_parameter_set, which ends the run.
        if (!parse_int(optarg, o.temperature)) {
          say("-t needs a whole number of degrees Celsius, not " + quoted_text::quoted(optarg));
          error = true;
        }
        break;
      case 'j':
        if (!parse_int(optarg, o.threads) || o.threads < 0 || o.threads > max_threads) {
          say("-j needs a whole number of threads from 0 (every usable core) to " +
              std::to_string(max_threads) + ", not " + quoted_text::quoted(optarg));
          error = true;
        }
        break;
      case 'd':
        o.debug = 1;
        break;
      case 's':
        o.simplify = 1;
        break;
      case 'p':
        o.sequences = true;
        break;
      case 'h':
        return stop_with_usage(0);
      case ':':
        say(std::string("option -") + static_cast<char>(optopt) + " needs a value");
        error = true;
        break;
      default:  // '?': -? itself, or a letter that is no option
        if (optopt == '?') return stop_with_usage(0);
        // Only a visible ASCII character is shown as itself; a tab, for instance, is reported as
        // character 9.
        if (optopt > ' ' && optopt < 127)
          say(std::string("unknown option -") + static_cast<char>(optopt));
        else
          say("unknown option (character " + std::to_string(optopt) + ")");
        error = true;
        break;
    }
  }
  // Tested only when nothing was refused before, so that one mistake does not draw a second
  // complaint.
  if (!error && o.file_name.empty()) {
    say("no words file given (-f)");
    error = true;
  }
  // What optind points at after the walk belongs to no option; only the first such word is named.
  if (!error && optind < argc) {
    say("unexpected argument " + quoted_text::quoted(argv[optind]));
    error = true;
  }
  if (error) return stop_with_usage(2);
  return outcome;
}

}  // namespace mosaic
