// Word-set design: N DNA words of length L that bind their own complements and, as little as
// the search can reach, nothing else.
//
//   #include <helixkit/design.h>
//   const auto dna = helixkit::parameter_set::load("dna", 37.0);
//   helixkit::design_request r;
//   r.count = 16; r.length = 12; r.gc_min = 0.4; r.gc_max = 0.6; r.max_run = 3;
//   r.max_hairpin = -2.0; r.time_limit = 10;
//   const helixkit::design_result d = helixkit::design(dna, r);
//
// Every energy is a minimum free energy of the set (one strand for a hairpin, two for a
// dimer) at its temperature, in kcal/mol; a bound "max" holds when the value is at or above
// it (a fold no stronger than the bound). The search is described in docs/design.md. It is
// seeded: the same request and seed give the same set for any number of threads, as long as
// it ends by itself (every constraint met, or no improvement left to find); a time limit or
// a stop cuts the same sequence of steps short wherever it has come to.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "parameter_set.h"

namespace helixkit {

// The interactions between strands of the set that count as off-target (bit flags).
enum design_combination : unsigned {
  design_word_complement = 1,        // w_i with wcc(w_j), i != j, both ways round
  design_word_word = 2,              // w_i with w_j, i != j
  design_complement_complement = 4,  // wcc(w_i) with wcc(w_j), i != j
  design_homodimer = 8,              // w_i with w_i, wcc(w_i) with wcc(w_i)
  design_all_combinations = 15
};

// What the search has reached, for a progress line; given on the calling thread.
struct design_progress {
  double seconds = 0;
  const char* phase = "";  // "pool", "interactions", "selection", "improvement"
  int words = 0;           // in the best set so far (0 before the selection)
  std::optional<double> worst_offtarget;
  int constraints_met = 0;
  int constraints = 0;
  long rounds = 0;
};

// Limits of a request (also in docs/design.md).
constexpr int kDesignMinLength = 4;
constexpr int kDesignMaxLength = 60;
constexpr int kDesignMaxCount = 2000;

struct design_request {
  int count = 0;   // N words, 1 to kDesignMaxCount, the kept words among them
  int length = 0;  // L bases, kDesignMinLength to kDesignMaxLength
  std::string alphabet = "ACGT";  // the letters of the words: two or more of A, C, G, T
  double gc_min = 0.0, gc_max = 1.0;  // fraction of G and C in each word
  int max_run = 0;                    // longest run of one base; 0 for no limit
  std::vector<std::string> forbidden;  // in no word and no complement
  std::vector<std::string> keep;       // words of the set as they are (L letters of the alphabet)
  std::optional<double> tm_min, tm_max;  // degrees Celsius, each word with its complement
  std::optional<double> max_hairpin;     // of each word and each complement
  std::optional<double> max_homodimer;   // each word with itself, each complement with itself
  std::optional<double> max_offtarget;   // the worst off-target of the set
  unsigned combinations = design_all_combinations;
  double time_limit = 60.0;  // seconds, above 0
  std::uint64_t seed = 1;
  int threads = 0;  // 0 for every usable core
  double concentration = 1e-7;  // mol/L of each strand, for the Tm
  double sodium = 1.0;          // mol/L, for the Tm
  // Set (by a signal handler, say) to end the search with the best set so far.
  const std::atomic<bool>* stop = nullptr;
  std::function<void(const design_progress&)> progress;
};

// One word of the set and its figures, all recomputed on the final set.
struct design_word {
  std::string name;  // 1, 2, ...: the kept words first, in their order
  std::string word;
  std::string complement;  // the Watson-Crick reverse complement
  bool kept = false;
  double tm = 0;      // the two-state Tm of the perfect duplex with its complement
  double duplex = 0;  // the free energy of that duplex
  double hairpin_word = 0, hairpin_complement = 0;
  double homodimer_word = 0, homodimer_complement = 0;
  // The strongest interaction of this word or its complement with another word or
  // complement of the set, over the combinations asked; the homodimers when asked and
  // stronger. None for a set of one word without homodimers.
  std::optional<double> worst_offtarget;
  std::string partner;      // the name of the other word (its own for a homodimer)
  std::string combination;  // word-complement (w with wcc(partner)), complement-word,
                            // word-word, complement-complement or homodimer
};

// One rule of the request and whether the set keeps it.
struct design_constraint {
  std::string name;  // count, gc, max-run, forbid, tm, max-hairpin, max-homodimer, max-offtarget
  bool met = false;
  std::string detail;
};

struct design_result {
  std::vector<design_word> words;
  std::optional<double> worst_offtarget;  // the least worst_offtarget of the words
  std::string worst_pair;                 // "3 with wcc(17)", say
  std::vector<design_constraint> constraints;  // the rules asked for, count first
  bool all_met = false;
  std::string ended;  // met, stalled, time, stopped
  double seconds = 0;
  long candidates = 0;  // words that passed every rule of one word
  long folds = 0;
  long rounds = 0;  // improvement rounds
};

// The set; throws helixkit::error naming the field for bad input, and for a request that no
// set can meet (more words than the rules allow, a Tm window no word reaches).
design_result design(const parameter_set& set, const design_request& request);

// The text of the combinations: "all", or names joined by ',' (word-complement, word-word,
// complement-complement, homodimer); parse_design_combinations throws on another name.
unsigned parse_design_combinations(const std::string& text);

}  // namespace helixkit
