// wordenergy: minimum free energies of two-strand complexes of DNA words and their
// Watson-Crick reverse complements, printed as tables in one of eight display modes;
// or the energy of one given pair of strands; or, in junction mode, the energies of
// the junctions of words from consecutive word sets against the complements of all
// words, with a count of those that bind too strongly.
//
// Two additions spread the work: -threads folds on several cores, the output staying byte
// for byte that of one thread; -shard K/N prints only the K-th of N contiguous parts of it,
// for runs on several machines whose parts, concatenated in order, are the whole.
//
// Exit status: 0 on success (and for -h), 1 for bad input (word file, strands, parameter set)
// and for results that cannot be written, 2 for an unknown option and for an option whose
// value is missing, does not parse or is out of range.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "constants.h"
#include "init.h"
#include "ordered_parallel.h"
#include "p_min_folding.h"
#include "parameter_location.h"
#include "wordenergy_input.h"

// The run's settings, which parse_options reads from the command line; until then the
// defaults of wordenergy_options, which say what each one means.
const wordenergy_options kDefaults;
int wordlen = kDefaults.wordlen;
int nowords = kDefaults.nowords;
int targetSet = kDefaults.targetSet;
int numSets = kDefaults.numSets;
int numWordsSet = kDefaults.numWordsSet;
double thresholdJunction = kDefaults.thresholdJunction;
double temperature = kDefaults.temperature;
int nucleicacidcode = kDefaults.nucleicacidcode;
int alph = kDefaults.alph;
int displayFlag = kDefaults.displayFlag;
int from_file = kDefaults.from_file;
int joint = kDefaults.joint;
int printJunctionFlag = kDefaults.printJunctionFlag;
long numBadJunctions = 0;          // junctions below the threshold
std::string filename;              // word file
std::string strand1, strand2;      // strands given on the command line
// The word pool: nowords records of wordlen + 1 characters, each a terminated word.
std::vector<char> words;
// Shared result buffer of wacr: wordlen + 1 characters.
std::vector<char> yy;
std::string prog_name;  // the invocation path
int threads = kDefaults.threads;
int shardPart = kDefaults.shardPart;
int shardCount = kDefaults.shardCount;
bool sharded = kDefaults.sharded;

namespace {

constexpr int kBadInput = 1;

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

// Reads the command line into the globals; ends the run on -h and on a bad option.
void parse_options(int argc, char** argv) {
  wordenergy_options o;
  const options_outcome outcome = try_parse_options(argc, argv, o);
  if (!outcome.output.empty()) print("%s", outcome.output.c_str());
  if (outcome.stop) {
    if (outcome.exit_status == 0) {
      finish_output();
      std::exit(0);
    }
    std::fflush(stdout);
    std::fputs(outcome.error.c_str(), stderr);
    std::exit(outcome.exit_status);
  }
  wordlen = o.wordlen;
  nowords = o.nowords;
  targetSet = o.targetSet;
  numSets = o.numSets;
  numWordsSet = o.numWordsSet;
  thresholdJunction = o.thresholdJunction;
  temperature = o.temperature;
  nucleicacidcode = o.nucleicacidcode;
  alph = o.alph;
  displayFlag = o.displayFlag;
  from_file = o.from_file;
  joint = o.joint;
  printJunctionFlag = o.printJunctionFlag;
  filename = o.filename;
  strand1 = o.strand1;
  strand2 = o.strand2;
  threads = o.threads;
  shardPart = o.shardPart;
  shardCount = o.shardCount;
  sharded = o.sharded;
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

char* word(int i) { return &words[static_cast<size_t>(i) * (wordlen + 1)]; }

[[noreturn]] void word_file_error(const std::string& what) {
  std::printf("Error reading file ...\n");
  input_error(what);
}

}  // namespace

// Watson-Crick reverse complement of the first wordlen characters of x into the shared
// buffer yy; every call overwrites the previous result.
char* wacr(const char* x) {
  for (int i = 0; i < wordlen; ++i) yy[wordlen - 1 - i] = complement_letter(x[i]);
  yy[wordlen] = '\0';
  return yy.data();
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

// The parameter set: Helixkit/params/helixkit.conf in the program's directory (that of
// the invocation path, or the one PATH found the program in); where there is none, the
// installed set (parameter_location.h).
void init_thermo() {
  const std::string configuration =
      helixkit::program_configuration(prog_name, "Helixkit/params/helixkit.conf");
  exit_on_failure(helixkit::load_parameter_set(configuration, nucleicacidcode, temperature));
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

  std::vector<char> pool;
  const status parsed = try_parse_word_file(filename, text, nowords, wordlen, pool);
  if (!parsed) {
    std::fflush(stdout);
    exit_with(parsed);
  }
  words.swap(pool);
}

namespace {

// ---- spreading a screen over threads ----
//
// A screen is a sequence of units, each giving its output lines: a table pair, or one
// junction with all its targets. Units are computed in chunks of consecutive units, each
// chunk's lines into a buffer of its own; the library's ordered loop writes the chunks in
// order, so the output is that of one thread whatever the number of threads. Workers read
// only the words and complements copied for the screen and the parameter tables, all written
// before they start; each fold has its own objects and each worker its own strands. Results
// go to standard output from the main thread alone, and the count of bad junctions is added
// up there from the chunks' counts.

// The output of consecutive units.
struct chunk_result {
  std::string text;
  long bad = 0;         // junctions below the threshold
  long long folds = 0;  // folds done
};

struct screen {
  long long units = 0;
  // Appends the output of the units [begin, end) to out. Called from several threads at
  // once: reads shared data only.
  std::function<void(long long begin, long long end, chunk_result& out)> compute;
  // Folds of one unit.
  std::function<long long(long long unit)> folds_of;
  // The most units of one chunk: a few milliseconds of work, so that the threads share
  // the work evenly and few lines wait to be written.
  long long max_chunk = 1;
};

// Appends printf-formatted text.
__attribute__((format(printf, 2, 3))) void append(std::string& text, const char* format, ...) {
  char buffer[256];
  va_list args;
  va_start(args, format);
  const int length = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (length < 0) return;
  if (static_cast<size_t>(length) < sizeof buffer) {
    text.append(buffer, length);
    return;
  }
  const size_t at = text.size();
  text.resize(at + length + 1);
  va_start(args, format);
  std::vsnprintf(&text[at], length + 1, format, args);
  va_end(args);
  text.resize(at + length);
}

// Writes the text onto standard output; false when the write fails (errno tells why).
bool write_text(const std::string& text) {
  if (text.empty()) return true;
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && !std::ferror(stdout);
}

// Folds done of total, the rate and the time left, on one line of standard error that is
// rewritten in place; only when standard error is a terminal, and only once a screen has
// run a second, so that short runs and redirected runs print nothing.
class progress_line {
 public:
  explicit progress_line(long long total)
      : enabled_(total > 0 && isatty(STDERR_FILENO) == 1),
        shares_terminal_(enabled_ && isatty(STDOUT_FILENO) == 1),
        total_(total),
        start_(clock::now()) {}
  progress_line(const progress_line&) = delete;
  progress_line& operator=(const progress_line&) = delete;
  ~progress_line() { erase(); }

  void advance(long long folds) {
    done_ += folds;
    show();
  }
  void show() {
    if (!enabled_) return;
    const clock::time_point now = clock::now();
    if (now - start_ < std::chrono::seconds(1)) return;
    if (width_ > 0 && now - last_ < std::chrono::milliseconds(250)) return;
    last_ = now;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    const double rate = done_ / seconds;
    std::string left = "--:--:--";
    if (rate > 0) {
      const long long s = static_cast<long long>((total_ - done_) / rate + 0.5);
      char text[32];
      std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
      left = text;
    }
    char line[160];
    int length =
        std::snprintf(line, sizeof line, "wordenergy: %lld of %lld folds, %.0f folds/s, %s left",
                      done_, total_, rate, left.c_str());
    length = std::min<int>(length, sizeof line - 1);
    std::fprintf(stderr, "\r%s%*s", line, std::max(0, width_ - length), "");
    width_ = std::max(width_, length);
  }
  // Before results go to the same terminal: they start on a clean line.
  void before_output() {
    if (shares_terminal_) erase();
  }
  void erase() {
    if (width_ == 0) return;
    std::fprintf(stderr, "\r%*s\r", width_, "");
    width_ = 0;
  }

 private:
  using clock = std::chrono::steady_clock;
  bool enabled_;
  bool shares_terminal_;
  long long total_;
  long long done_ = 0;
  clock::time_point start_;
  clock::time_point last_;
  int width_ = 0;  // characters of the line shown, 0 when none is
};

// Writes the output of the units [begin, end) of the screen in order, computed on
// thread_count threads (1: on this thread alone), and adds its bad junctions to
// numBadJunctions. A failed write ends the run once the workers have stopped.
void run_screen(const screen& work, long long begin, long long end, int thread_count) {
  const long long units = end - begin;
  if (units <= 0) return;
  // The folds to do, counted only for a progress line.
  long long total_folds = 0;
  if (isatty(STDERR_FILENO) == 1)
    for (long long u = begin; u < end; ++u) total_folds += work.folds_of(u);
  progress_line progress(total_folds);

  const long long workers_wanted = std::max(1, thread_count);
  const long long chunk = std::clamp<long long>(units / (workers_wanted * 32), 1, work.max_chunk);
  const long long chunks = (units + chunk - 1) / chunk;
  // Chunks wait in a ring of slots until they are written, and a chunk is started only once
  // its slot is free, so that memory stays bounded however long the screen.
  const std::size_t window =
      static_cast<std::size_t>(std::min(4 * std::min(workers_wanted, chunks), chunks));
  std::vector<chunk_result> slots(window);
  int write_error = 0;
  const bool written = helixkit::ordered_parallel(
      static_cast<std::size_t>(chunks), thread_count, window,
      [&](std::size_t c) {
        // Computed apart and moved into its slot once done: the slots lie side by side, and
        // workers writing into them fold after fold would share their cache lines.
        chunk_result out;
        const long long first = begin + static_cast<long long>(c) * chunk;
        work.compute(first, std::min(end, first + chunk), out);
        slots[c % window] = std::move(out);
      },
      [&](std::size_t c) {
        const chunk_result out = std::move(slots[c % window]);
        slots[c % window] = chunk_result();
        progress.before_output();
        const bool text_written = write_text(out.text);
        if (!text_written) write_error = errno;
        numBadJunctions += out.bad;
        progress.advance(out.folds);
        return text_written;
      },
      [&] { progress.show(); });
  if (!written) {
    progress.erase();  // the message starts a line of its own
    output_failed(write_error);
  }
}

// The units [begin, end) of this shard among all units of the screen: the shards'
// parts, in order, tile the whole without gap or overlap.
long long shard_start(long long units, int part) {
  const long long before = part - 1;
  return units / shardCount * before + units % shardCount * before / shardCount;
}

int thread_count() { return helixkit::threads_to_use(threads); }

}  // namespace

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
  if (shardPart == 1) {
    print("%s", kHeaders[displayFlag]);
    print("#%s\n", std::string(76, '=').c_str());
  }

  // The words and their reverse complements, each in a buffer of its own, so that two can
  // be held at once and the workers share no buffer.
  std::vector<std::string> w(nowords), c(nowords);
  for (int i = 0; i < nowords; ++i) {
    w[i] = word(i);
    c[i] = wacr(word(i));
  }

  // The pairs of the mode, in order, as rows of consecutive j: row r pairs word i with
  // the words j0, j0 + 1, ...; its lines are the units from start on.
  struct row {
    int i;
    int j0;
    bool first_half;  // of mode 5
    long long start;
  };
  std::vector<row> rows;
  long long units = 0;
  auto add_row = [&](int i, int j0, int length, bool first_half) {
    rows.push_back({i, j0, first_half, units});
    units += length;
  };
  const int n = nowords;
  for (int i = 0; i < n; ++i) {
    switch (displayFlag) {
      case 3:
        add_row(i, i, 1, false);
        break;
      case 5:
        add_row(i, 0, i, true);
        break;
      case 7:
        add_row(i, i, n - i, false);
        break;
      default:
        add_row(i, i + 1, n - 1 - i, false);
    }
  }
  if (displayFlag == 5)
    for (int i = 0; i < n; ++i) add_row(i, i + 1, n - 1 - i, false);

  const int mode = displayFlag;
  screen table;
  table.units = units;
  table.max_chunk = 256;
  table.folds_of = [](long long) { return 1LL; };
  table.compute = [&](long long begin, long long end, chunk_result& out) {
    // The last row that starts at or before begin holds it (rows of no pair are passed).
    size_t r = std::upper_bound(rows.begin(), rows.end(), begin,
                                [](long long u, const row& x) { return u < x.start; }) -
               rows.begin() - 1;
    std::string x, y;
    std::vector<char> structure(2 * static_cast<size_t>(wordlen) + 2);
    for (long long u = begin; u < end; ++u) {
      while (r + 1 < rows.size() && rows[r + 1].start <= u) ++r;
      const int i = rows[r].i;
      const int j = rows[r].j0 + static_cast<int>(u - rows[r].start);
      // The four columns, then the strands folded, first strand first.
      const std::string* line[6];
      switch (mode) {
        case 0:
          line[0] = &w[i], line[1] = &w[j], line[2] = &c[i], line[3] = &c[j];
          line[4] = &w[i], line[5] = &w[j];
          break;
        case 1:
          line[0] = &c[i], line[1] = &w[j], line[2] = &w[i], line[3] = &c[j];
          line[4] = &c[i], line[5] = &w[j];
          break;
        case 3:
          line[0] = &w[i], line[1] = &c[i], line[2] = &c[i], line[3] = &w[i];
          line[4] = &w[i], line[5] = &c[i];
          break;
        case 7:
          line[0] = &c[i], line[1] = &c[j], line[2] = &w[i], line[3] = &w[j];
          line[4] = &c[i], line[5] = &c[j];
          break;
        default:  // 2, and both halves of 5
          if (rows[r].first_half) {
            // The columns of mode 1 over the energy of w_i with wcc(w_j).
            line[0] = &c[i], line[1] = &w[j], line[2] = &w[i], line[3] = &c[j];
          } else {
            line[0] = &w[i], line[1] = &c[j], line[2] = &c[i], line[3] = &w[j];
          }
          line[4] = &w[i], line[5] = &c[j];
      }
      // The folding takes writable strands; each thread folds copies of its own.
      x = *line[4];
      y = *line[5];
      const double energy = duohelix_mfe(x.data(), y.data(), structure.data());
      out.text += *line[0];
      out.text += " \t ";
      out.text += *line[1];
      out.text += " \t| ";
      out.text += *line[2];
      out.text += " \t ";
      out.text += *line[3];
      append(out.text, " :\t %f \n", energy);
      ++out.folds;
    }
  };
  run_screen(table, shard_start(units, shardPart), shard_start(units, shardPart + 1),
             thread_count());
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

  // The targets' reverse complements, made before any fold, so that no thread writes the
  // shared buffer of wacr.
  std::vector<std::string> w(nowords), target(targetSet);
  for (int i = 0; i < nowords; ++i) w[i] = word(i);
  for (int k = 0; k < targetSet; ++k) target[k] = wacr(word(k));

  // One unit per junction: set pair m, word i of set m, word j of set m + 1.
  const long long per_set_pair = static_cast<long long>(numWordsSet) * numWordsSet;
  const long long units = (numSets - 1) * per_set_pair;
  const int nws = numWordsSet;
  auto words_of = [=](long long u, int& a, int& b) {
    const int m = static_cast<int>(u / per_set_pair);
    const long long rest = u % per_set_pair;
    a = m * nws + static_cast<int>(rest / nws);
    b = m * nws + nws + static_cast<int>(rest % nws);
  };
  screen junctions;
  junctions.units = units;
  junctions.max_chunk = 4;
  const int targets = targetSet;
  junctions.folds_of = [=](long long u) {
    int a, b;
    words_of(u, a, b);
    return static_cast<long long>(targets - (a < targets) - (b < targets));
  };
  junctions.compute = [&](long long begin, long long end, chunk_result& out) {
    std::string x;
    std::vector<char> junction(2 * static_cast<size_t>(wordlen) + 1);
    std::vector<char> structure(3 * static_cast<size_t>(wordlen) + 2);
    for (long long u = begin; u < end; ++u) {
      int a, b;
      words_of(u, a, b);
      concatStr(w[a].c_str(), w[b].c_str(), junction.data());
      for (int k = 0; k < targets; ++k) {
        if (k == a || k == b) continue;
        // The folding takes writable strands; each thread folds copies of its own.
        x = target[k];
        const double energy = duohelix_mfe(x.data(), junction.data(), structure.data());
        ++out.folds;
        const bool bad = energy < thresholdJunction;
        if (bad) ++out.bad;
        if (printJunctionFlag == 0 || bad)
          append(out.text, "dG(-%d,%d:%d)\t%f\t%s\n", k, a, b, energy, structure.data());
      }
    }
  };
  // A junction too long for a strand ends the run at its first fold, with the message of
  // the strand check; that stays on one thread, so that it ends the run the same way.
  const int thread_number = 2L * wordlen > MAXSLEN ? 1 : thread_count();
  run_screen(junctions, shard_start(units, shardPart), shard_start(units, shardPart + 1),
             thread_number);
}

int run_wordenergy(int argc, char** argv) {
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

int main(int argc, char** argv) {
  // No exception leaves the program (memory that runs out, say): its reason and status 1.
  try {
    return run_wordenergy(argc, argv);
  } catch (const std::exception& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "wordenergy: %s\n", e.what());
    return 1;
  }
}
