// The parts of the word-set design shared by its rules (design_rules.cpp) and its search
// (design_search.cpp). Energies are in hundredths of kcal/mol here.
#pragma once

#include <string>
#include <vector>

#include "energy_tables.h"
#include "helixkit/design.h"

namespace helixkit::design_detail {

// Above every energy a fold can give: no bound, no interaction.
constexpr int kUnbounded = 1 << 29;

int hundredths(double kcal);
std::string reverse_complement(const std::string& word);

// A word and its complement.
struct strands {
  std::string word, complement;
};

// The request with its letters in upper case, after every check of its fields and of the
// rules against each other; throws helixkit::error naming the field.
design_request checked_request(const design_request& request);

// The sequence rules: GC window, longest run, forbidden subsequences (in word and
// complement).
bool sequence_ok(const design_request& r, const strands& s);

// How many words of the length and alphabet keep the GC window and the longest run.
long double words_of_sequence_rules(const design_request& r);

// The minimum free energies of one strand and of two, on the set's tables.
class folder {
 public:
  explicit folder(const model_tables& tables) : tables_(tables) {}
  int single(const std::string& strand) const;
  int pair(const std::string& a, const std::string& b) const;

 private:
  const model_tables& tables_;
};

// The figures of one word alone; hairpins and homodimers in hundredths.
struct word_figures {
  double tm = 0, duplex = 0;
  int hairpin_word = 0, hairpin_complement = 0;
  int homodimer_word = 0, homodimer_complement = 0;
};
word_figures figures_of(const parameter_set& set, const folder& f, const design_request& r,
                        const strands& s);
// The two-state Tm of the word's perfect duplex with its complement.
double tm_of(const parameter_set& set, const design_request& r, const strands& s);
// The rules of one word: Tm window, hairpins, homodimers.
bool word_ok(const design_request& r, const word_figures& w);
// The word's homodimers as the off-target sees them (kUnbounded when not asked).
int self_value(const design_request& r, const word_figures& w);

// The strongest interaction between two different words over the combinations asked, and
// which one gives it, from a's side: 0 a with wcc(b), 1 wcc(a) with b, 2 a with b, 3 wcc(a)
// with wcc(b). Stops at the first fold at or below floor. Like strands are folded in the
// order of their text, so that the value does not depend on which word comes first.
struct interaction {
  int value = kUnbounded;
  int combination = -1;
};
interaction interaction_of(const folder& f, unsigned combinations, const strands& a,
                           const strands& b, int floor = -kUnbounded);
const char* combination_name(int combination);

// The constraints of a set of words with their figures, as the result reports them.
void judge(const design_request& r, design_result& result);

}  // namespace helixkit::design_detail
