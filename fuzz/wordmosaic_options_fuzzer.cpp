// wordmosaic's command line (getopt): arguments separated by NUL bytes. Properties: a
// command line accepted names a words file of 1 to 199 characters, at least one
// combination and DNA or RNA, with nothing printed; one refused ends with exit status 2
// and the usage text on standard error after the messages "wordmosaic: ...", 1 for a file
// name too long, or 0 with the usage text on standard output for -h and -?; reading the
// same line again gives the same outcome, and a good line read after it is accepted.
#include <cstdint>
#include <string>

#include "command_line.h"
#include "fuzz_support.h"
#include "src/lib/options.h"

using mosaic::mosaic_options;
using mosaic::options_outcome;

namespace {

bool same(const mosaic_options& a, const mosaic_options& b) {
  return a.num_outputs == b.num_outputs && a.dna_or_rna == b.dna_or_rna &&
         a.temperature == b.temperature && a.simplify == b.simplify && a.debug == b.debug &&
         a.file_name == b.file_name;
}

// Every line of the text is a message "wordmosaic: ..." up to the usage text, if any.
void check_messages(const std::string& text) {
  std::size_t at = 0;
  while (at < text.size() && text.compare(at, 7, "Usage: ") != 0) {
    fuzz::check(text.compare(at, 12, "wordmosaic: ") == 0, "a line that is no message: " + text);
    const std::size_t end = text.find('\n', at);
    fuzz::check(end != std::string::npos, "a message without its newline");
    at = end + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::command_line line("wordmosaic", data, size);
  mosaic_options o;
  const options_outcome outcome = mosaic::try_get_arguments(line.argc(), line.argv(), o);
  line.reset();
  mosaic_options o2;
  const options_outcome again = mosaic::try_get_arguments(line.argc(), line.argv(), o2);
  fuzz::check(same(o, o2) && outcome.stop == again.stop &&
                  outcome.exit_status == again.exit_status && outcome.output == again.output &&
                  outcome.error == again.error,
              "the same command line read twice gives different outcomes: " +
                  std::to_string(outcome.exit_status) + " [" + outcome.error + outcome.output +
                  "] then " + std::to_string(again.exit_status) + " [" + again.error +
                  again.output + "]");

  if (outcome.stop) {
    // Messages quote arguments as they are; with no newline in them, each is one line.
    bool newline = false;
    for (const std::string& word : line.words()) newline |= word.find('\n') != std::string::npos;
    if (!newline) check_messages(outcome.error);
    switch (outcome.exit_status) {
      case 0:
        fuzz::check(outcome.output.compare(0, 18, "Usage: wordmosaic ") == 0,
                    "help without the usage text");
        break;
      case 1:
        fuzz::check(outcome.output.empty() &&
                        outcome.error.find("the file name of -f is longer than 199 characters\n") !=
                            std::string::npos,
                    "exit status 1 without its message");
        break;
      case 2:
        fuzz::check(outcome.output.empty() &&
                        outcome.error.find("Usage: wordmosaic ") != std::string::npos &&
                        outcome.error.compare(0, 12, "wordmosaic: ") == 0,
                    "a usage error without its message and the usage text: " + outcome.error);
        break;
      default:
        fuzz::finding("exit status " + std::to_string(outcome.exit_status));
    }
    char program[] = "wordmosaic", f[] = "-f", name[] = "w.txt";
    char* good[] = {program, f, name, nullptr};
    mosaic_options g;
    const options_outcome ok = mosaic::try_get_arguments(3, good, g);
    fuzz::check(!ok.stop && g.file_name == "w.txt", "a good command line refused after a bad one");
    return 0;
  }
  fuzz::check(outcome.error.empty() && outcome.output.empty(), "an accepted line printed text");
  fuzz::check(!o.file_name.empty() && o.file_name.size() <= 199, "file name out of range");
  fuzz::check(o.num_outputs >= 1, "fewer than one combination");
  fuzz::check(o.dna_or_rna == 0 || o.dna_or_rna == 1, "neither DNA nor RNA");
  return 0;
}
