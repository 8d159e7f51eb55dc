// wordenergy's command line: arguments separated by NUL bytes. Properties: a command line
// accepted leaves every setting in its range (word length 1 to 3000, words not negative,
// sets and words per set at least 1, threads 0 to 1024, finite numbers, a shard K/N with
// 1 <= K <= N only for tables and screens) and prints nothing but "strand1=" lines; one
// refused ends with exit status 2 and a message of the form "wordenergy: ..." (0 and the
// usage text on standard output for -h); reading the same line again gives the same
// outcome, and a good line read after it is accepted.
#include <cmath>
#include <cstdint>
#include <string>

#include "command_line.h"
#include "constants.h"
#include "fuzz_support.h"
#include "wordenergy_input.h"

namespace {

bool same(const wordenergy_options& a, const wordenergy_options& b) {
  return a.wordlen == b.wordlen && a.nowords == b.nowords && a.targetSet == b.targetSet &&
         a.numSets == b.numSets && a.numWordsSet == b.numWordsSet &&
         a.thresholdJunction == b.thresholdJunction && a.temperature == b.temperature &&
         a.nucleicacidcode == b.nucleicacidcode && a.alph == b.alph &&
         a.displayFlag == b.displayFlag && a.from_file == b.from_file && a.joint == b.joint &&
         a.printJunctionFlag == b.printJunctionFlag && a.filename == b.filename &&
         a.strand1 == b.strand1 && a.strand2 == b.strand2 && a.threads == b.threads &&
         a.shardPart == b.shardPart && a.shardCount == b.shardCount && a.sharded == b.sharded;
}

bool has_space(const std::string& s) {
  for (char c : s)
    if (std::isspace(static_cast<unsigned char>(c))) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::command_line line("wordenergy", data, size);
  wordenergy_options o;
  const options_outcome outcome = try_parse_options(line.argc(), line.argv(), o);

  line.reset();
  wordenergy_options o2;
  const options_outcome again = try_parse_options(line.argc(), line.argv(), o2);
  fuzz::check(same(o, o2) && outcome.stop == again.stop &&
                  outcome.exit_status == again.exit_status && outcome.output == again.output &&
                  outcome.error == again.error,
              "the same command line read twice gives different outcomes: " +
                  std::to_string(outcome.exit_status) + " [" + outcome.error + outcome.output +
                  "] then " + std::to_string(again.exit_status) + " [" + again.error +
                  again.output + "]");

  // Everything printed on standard output before the end: the -comp_str echoes.
  std::string echoes = outcome.output;
  if (outcome.stop && outcome.exit_status == 0) {
    const std::string usage = kWordenergyUsage;
    fuzz::check(echoes.size() >= usage.size() &&
                    echoes.compare(echoes.size() - usage.size(), usage.size(), usage) == 0,
                "-h without the usage text");
    echoes.resize(echoes.size() - usage.size());
  }
  for (std::size_t at = 0; at < echoes.size();) {
    fuzz::check(echoes.compare(at, 8, "strand1=") == 0, "standard output holds " + echoes);
    const std::size_t end = echoes.find('\n', at);
    fuzz::check(end != std::string::npos, "an echo without its newline");
    at = end + 1;
  }

  if (outcome.stop) {
    fuzz::check(outcome.exit_status == 0 || outcome.exit_status == 2,
                "exit status " + std::to_string(outcome.exit_status));
    if (outcome.exit_status == 2)
      fuzz::check(outcome.error.compare(0, 12, "wordenergy: ") == 0 &&
                      outcome.error.back() == '\n',
                  "a refusal without its message: " + outcome.error);
    else
      fuzz::check(outcome.error.empty(), "-h with a message on standard error");
    // The process goes on: a good command line is read as usual.
    char program[] = "wordenergy", len[] = "-len", eight[] = "8";
    char* good[] = {program, len, eight, nullptr};
    wordenergy_options g;
    const options_outcome ok = try_parse_options(3, good, g);
    fuzz::check(!ok.stop && g.wordlen == 8, "a good command line refused after a bad one");
    return 0;
  }
  fuzz::check(outcome.error.empty(), "an accepted command line with a message: " + outcome.error);
  fuzz::check(o.wordlen >= 1 && o.wordlen <= MAXSLEN, "word length " + std::to_string(o.wordlen));
  fuzz::check(o.nowords >= 0, "negative number of words");
  fuzz::check(o.numSets >= 1 && o.numWordsSet >= 1, "junction sets out of range");
  fuzz::check(o.threads >= 0 && o.threads <= 1024, "threads " + std::to_string(o.threads));
  fuzz::check(std::isfinite(o.temperature) && std::isfinite(o.thresholdJunction),
              "a number that is not finite");
  fuzz::check(o.displayFlag >= 0 && o.displayFlag <= 7, "display mode out of range");
  fuzz::check(o.nucleicacidcode == 0 || o.nucleicacidcode == 1, "nucleic acid out of range");
  fuzz::check(o.shardPart >= 1 && o.shardPart <= o.shardCount, "shard out of range");
  fuzz::check(!(o.sharded && o.joint == 0 && (o.displayFlag == 4 || o.displayFlag == 6)),
              "a single pair sharded");
  fuzz::check(!has_space(o.strand1) && !has_space(o.strand2) && !has_space(o.filename),
              "a value that holds white space");
  fuzz::check(o.from_file == 0 || !o.filename.empty(), "-file without a name");
  return 0;
}
