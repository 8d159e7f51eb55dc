// The rules of a design request: the checks of its fields, the sequence rules of a word,
// the figures of one word and of two, and the judgement of a finished set.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <vector>

#include "common.h"
#include "design_internal.h"
#include "helixkit/helixkit.h"
#include "p_min_folding.h"

namespace helixkit::design_detail {

namespace {

// Throws the library's error type and never returns, so the checks below need no else branch.
// parse_design_combinations, outside this namespace, calls it too.
[[noreturn]] void refuse(const std::string& text) { throw error(text); }

// Fixed-point text for messages. snprintf cuts the text at 63 characters, so a huge value is
// shortened and cannot overrun the buffer.
std::string number(double value, int decimals = 2) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// The cast to unsigned char is needed: toupper is undefined for a negative char, which a non-ASCII
// letter can give.
std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Upper case only, so text has to go through upper first.
bool is_base(char c) { return c == 'A' || c == 'C' || c == 'G' || c == 'T'; }
bool is_gc(char c) { return c == 'G' || c == 'C'; }

// A window of two optional bounds, min not above max.
void check_window(const char* name, const std::optional<double>& low,
                  const std::optional<double>& high) {
  // A bound that is not given passes; the order of the two is compared only when both are there.
  // Equal bounds are allowed.
  for (const std::optional<double>& v : {low, high})
    if (v && !std::isfinite(*v)) refuse(std::string(name) + ": not a finite number");
  if (low && high && *low > *high)
    refuse(std::string(name) + ": the minimum " + number(*low) + " is above the maximum " +
           number(*high));
}

// A rule whose value must be a finite energy.
void check_energy(const char* name, const std::optional<double>& v) {
  if (v && !std::isfinite(*v)) refuse(std::string(name) + ": not a finite energy");
}

// The structure of a word with its exact complement, fully paired.
std::string perfect_duplex(std::size_t length) {
  // One bracket per base with & between the strands: length 3 gives (((&))).
  return std::string(length, '(') + '&' + std::string(length, ')');
}

int gc_count(const std::string& w) {
  return static_cast<int>(std::count_if(w.begin(), w.end(), is_gc));
}

// The length of the longest stretch of one repeated letter: AACCC counts 1, 2, 1, 2, 3 and gives
// 3. An empty word gives 0.
int longest_run(const std::string& w) {
  int best = 0, run = 0;
  for (std::size_t k = 0; k < w.size(); ++k) {
    run = k > 0 && w[k] == w[k - 1] ? run + 1 : 1;
    best = std::max(best, run);
  }
  return best;
}

// Plain substring search, which relies on both the word and the forbidden texts being in upper
// case.
bool holds_forbidden(const design_request& r, const std::string& w) {
  for (const std::string& f : r.forbidden)
    if (w.find(f) != std::string::npos) return true;
  return false;
}

// The slack of 1e-9 keeps a word exactly on a bound inside the window. A minimum computed as 0.1 +
// 0.2 is slightly above 0.3, and without the slack 3 GC in 10 bases would fail it.
bool gc_in_window(const design_request& r, int gc) {
  const double fraction = static_cast<double>(gc) / r.length;
  return fraction >= r.gc_min - 1e-9 && fraction <= r.gc_max + 1e-9;
}

}  // namespace

// Rounds to the nearest whole number instead of cutting off: 2.3 * 100 is a little under 230 in
// binary and a plain cast would give 229. Energies are compared as these integers, so equality
// between them is exact.
int hundredths(double kcal) { return static_cast<int>(std::lround(kcal * 100.0)); }

// Also used on the alphabet in checked_request, where only the set of letters matters and not
// their order.
std::string reverse_complement(const std::string& word) {
  std::string result(word.size(), '\0');
  reverse_complement_of_seq(word.c_str(), &result[0]);
  // The library writes the complement with U; the words are DNA.
  std::replace(result.begin(), result.end(), 'U', 'T');
  return result;
}

// Works on a copy and leaves the caller's request alone. The order counts: later checks use the
// alphabet, length and GC window as already validated, and the word count at the end sizes its
// table from them.
design_request checked_request(const design_request& request) {
  design_request r = request;
  r.alphabet = upper(r.alphabet);
  if (r.alphabet.size() < 2) refuse("alphabet \"" + request.alphabet + "\": give two or more of A, C, G, T");
  for (std::size_t k = 0; k < r.alphabet.size(); ++k) {
    if (!is_base(r.alphabet[k]))
      refuse("alphabet \"" + request.alphabet + "\": " + std::string(1, request.alphabet[k]) +
             " is not one of A, C, G, T");
    // find gives the first place of a letter, so a later copy shows up as a smaller index: in ACCG
    // the C at index 2 is found at 1.
    if (r.alphabet.find(r.alphabet[k]) != k)
      refuse("alphabet \"" + request.alphabet + "\": " + std::string(1, r.alphabet[k]) +
             " comes twice");
  }
  if (r.length < kDesignMinLength || r.length > kDesignMaxLength)
    refuse("length " + std::to_string(r.length) + ": a word has " +
           std::to_string(kDesignMinLength) + " to " + std::to_string(kDesignMaxLength) +
           " bases");
  if (r.count < 1 || r.count > kDesignMaxCount)
    refuse("count " + std::to_string(r.count) + ": a set has 1 to " +
           std::to_string(kDesignMaxCount) + " words");
  // Written as a negated conjunction so that NaN, for which every comparison is false, is refused
  // as well.
  if (!(r.gc_min >= 0 && r.gc_max <= 1 && std::isfinite(r.gc_min) && std::isfinite(r.gc_max)))
    refuse("gc: the window is of fractions from 0 to 1");
  check_window("gc", r.gc_min, r.gc_max);
  if (r.max_run < 0) refuse("max_run " + std::to_string(r.max_run) + ": give 1 or more (0 for no limit)");
  // Changed in place to upper case, while the message quotes the text as it was given.
  for (std::string& f : r.forbidden) {
    const std::string given = f;
    f = upper(f);
    // An empty text is found in every string, so it would forbid every word.
    if (f.empty()) refuse("forbid: an empty subsequence");
    for (char c : f)
      if (!is_base(c))
        refuse("forbid \"" + given + "\": " + std::string(1, c) + " is not one of A, C, G, T");
  }
  check_window("tm", r.tm_min, r.tm_max);
  check_energy("max_hairpin", r.max_hairpin);
  check_energy("max_homodimer", r.max_homodimer);
  check_energy("max_offtarget", r.max_offtarget);
  // At least one combination, and no bit outside the known ones.
  if (r.combinations == 0 || (r.combinations & ~static_cast<unsigned>(design_all_combinations)))
    refuse("combinations: give one or more of word-complement, word-word, "
           "complement-complement, homodimer");
  // The negated test also turns away NaN.
  if (!(r.time_limit > 0 && r.time_limit <= 1e7))
    refuse("time_limit " + number(r.time_limit) + ": give seconds above 0");
  if (r.threads < 0) refuse("threads: must not be negative");
  if (!(r.concentration > 0 && std::isfinite(r.concentration)))
    refuse("concentration: a positive number of mol/L");
  if (!(r.sodium > 0 && std::isfinite(r.sodium))) refuse("sodium: a positive number of mol/L");

  if (r.keep.size() > static_cast<std::size_t>(r.count))
    refuse("keep: " + std::to_string(r.keep.size()) + " words kept, but the set has " +
           std::to_string(r.count));
  // Kept words are checked for length, letters and repeats only. One that breaks the GC window or
  // the run limit is accepted here, and judge reports it.
  for (std::size_t k = 0; k < r.keep.size(); ++k) {
    const std::string given = r.keep[k];
    std::string& w = r.keep[k];
    w = upper(w);
    if (w.size() != static_cast<std::size_t>(r.length))
      refuse("keep: word " + std::to_string(k + 1) + " \"" + given + "\" has " +
             std::to_string(w.size()) + " letters, not " + std::to_string(r.length));
    for (char c : w)
      if (r.alphabet.find(c) == std::string::npos)
        refuse("keep: word " + std::to_string(k + 1) + " \"" + given + "\": " +
               std::string(1, c) + " is not in the alphabet " + r.alphabet);
    // Looks only at the words before this one, already in upper case, so acgt after ACGT counts as
    // a repeat.
    if (std::find(r.keep.begin(), r.keep.begin() + k, w) != r.keep.begin() + k)
      refuse("keep: word " + std::to_string(k + 1) + " \"" + given + "\" comes twice");
  }

  // A request no set can meet.
  bool gc_possible = false;
  // Tries every GC count the alphabet can give: any count above 0 needs a G or C, any below the
  // length needs an A or T. With 10 bases, a window of 0.42 to 0.48 falls between 4 and 5 and is
  // refused.
  for (int g = 0; g <= r.length; ++g) {
    const bool letters = g == 0 || std::any_of(r.alphabet.begin(), r.alphabet.end(), is_gc);
    const bool others = g == r.length || std::any_of(r.alphabet.begin(), r.alphabet.end(),
                                                     [](char c) { return !is_gc(c); });
    if (letters && others && gc_in_window(r, g)) gc_possible = true;
  }
  if (!gc_possible)
    refuse("gc: no word of " + std::to_string(r.length) + " letters of " + r.alphabet +
           " has a GC fraction from " + number(r.gc_min) + " to " + number(r.gc_max));
  // Forbidden subsequences are not counted, so this is an upper bound: passing the check does not
  // prove that the set exists.
  const long double words = words_of_sequence_rules(r);
  // A word and its complement are never both in a set (they would bind), so an alphabet
  // closed under complement gives at most half its words.
  const std::string complement_alphabet = reverse_complement(r.alphabet);
  // ACG has the complement letters C, G and T, and T is missing, so it is not closed and its count
  // is not halved.
  const bool closed = std::all_of(complement_alphabet.begin(), complement_alphabet.end(),
                                  [&](char c) { return r.alphabet.find(c) != std::string::npos; });
  const long double most = closed ? std::floor(words / 2) : words;
  if (most < r.count) {
    char text[64];
    std::snprintf(text, sizeof text, "%.0Lf", most);
    refuse("count " + std::to_string(r.count) + ": at most " + text + " words of " +
           std::to_string(r.length) + " letters of " + r.alphabet + " keep the GC window" +
           (r.max_run > 0 ? " and runs of at most " + std::to_string(r.max_run) : std::string()) +
           (closed ? " (a word and its complement never both)" : ""));
  }
  return r;
}

// Counts by dynamic programming, one letter at a time, instead of listing words. With letters A
// and C and runs of at most 1, length 2 starts from A and C and reaches AC and CA, both with one
// GC. long double is used because counts soon pass 64-bit integers: 4 letters and 32 bases already
// give 2 to the power 64.
long double words_of_sequence_rules(const design_request& r) {
  // ways[g][letter][run]: words so far with g G or C, ending in a run of that letter.
  const int L = r.length, A = static_cast<int>(r.alphabet.size());
  // Without a limit a run can be as long as the word, so the same table serves both cases.
  const int runs = r.max_run > 0 ? std::min(r.max_run, L) : L;
  std::vector<long double> ways((L + 1) * A * (runs + 1), 0), next;
  // Flattens the three indices into one. Run 0 has a slot but is never filled, as every word so
  // far ends in a run of at least 1.
  auto at = [&](int g, int a, int run) { return (g * A + a) * (runs + 1) + run; };
  // The words of one letter: one way each, with a run of 1.
  for (int a = 0; a < A; ++a) ways[at(is_gc(r.alphabet[a]) ? 1 : 0, a, 1)] = 1;
  for (int position = 1; position < L; ++position) {
    next.assign(ways.size(), 0);
    for (int g = 0; g <= L; ++g)
      for (int a = 0; a < A; ++a)
        for (int run = 1; run <= runs; ++run) {
          const long double w = ways[at(g, a, run)];
          if (w == 0) continue;
          for (int b = 0; b < A; ++b) {
            // The same letter lengthens the run, another starts a new one. Extensions past the
            // limit are dropped, which is how the run rule enters the count.
            const int run2 = b == a ? run + 1 : 1;
            const int g2 = g + (is_gc(r.alphabet[b]) ? 1 : 0);
            if (run2 <= runs && g2 <= L) next[at(g2, b, run2)] += w;
          }
        }
    ways.swap(next);
  }
  long double total = 0;
  for (int g = 0; g <= L; ++g)
    if (gc_in_window(r, g))
      for (int a = 0; a < A; ++a)
        for (int run = 1; run <= runs; ++run) total += ways[at(g, a, run)];
  return total;
}

// The GC count and the longest run are the same for a word and its complement, so the word alone
// is tested. A forbidden text is not symmetric: AAC in the complement stands as GTT in the word,
// so both strands are searched.
bool sequence_ok(const design_request& r, const strands& s) {
  if (!gc_in_window(r, gc_count(s.word))) return false;
  if (r.max_run > 0 && longest_run(s.word) > r.max_run) return false;
  return !holds_forbidden(r, s.word) && !holds_forbidden(r, s.complement);
}

// Folds a private copy, because the folding call takes a pointer to modifiable letters. The
// structure it writes is dropped; only the energy is returned.
int folder::single(const std::string& strand) const {
  std::string a = strand;
  std::vector<char> structure(a.size() + 2, '\0');
  return hundredths(monohelix_slow(tables_, &a[0], structure.data()));
}

// Copies both strands for the same reason, which also lets one string be passed as both, as
// figures_of does for homodimers. The structure buffer has room for both strands and two
// characters more.
int folder::pair(const std::string& first, const std::string& second) const {
  std::string a = first, b = second;
  std::vector<char> structure(a.size() + b.size() + 2, '\0');
  return hundredths(duohelix_mfe(tables_, &a[0], &b[0], structure.data()));
}

// The Tm at the set's ionic conditions; the request's sodium moves it only for a set at
// 1 M Na+ and no Mg2+ (melting_temperature takes a sodium of its own for those alone).
double tm_of(const parameter_set& set, const design_request& r, const strands& s) {
  const ions& salt = set.ionic_conditions();
  const bool standard = salt.sodium == 1.0 && salt.magnesium == 0.0 && salt.dntp == 0.0;
  // Both strands are given the same concentration. When no melting temperature comes back the
  // value is 0 C, which the Tm window then judges like any other.
  return melting_temperature(set, s.word, s.complement, perfect_duplex(s.word.size()),
                             r.concentration, r.concentration, standard ? r.sodium : 1.0)
      .value_or(0.0);
}

word_figures figures_of(const parameter_set& set, const folder& f, const design_request& r,
                        const strands& s) {
  word_figures w;
  w.tm = tm_of(set, r, s);
  w.duplex = energy(set, s.word, s.complement, perfect_duplex(s.word.size()));
  // The cheap rule first: a word outside the Tm window is not folded.
  if ((r.tm_min && w.tm < *r.tm_min) || (r.tm_max && w.tm > *r.tm_max)) return w;
  w.hairpin_word = f.single(s.word);
  w.hairpin_complement = f.single(s.complement);
  w.homodimer_word = f.pair(s.word, s.word);
  w.homodimer_complement = f.pair(s.complement, s.complement);
  return w;
}

// Lower energies bind more strongly, so the smaller of the two strands' values decides. With a
// hairpin bound of -2.00 the limit is -200: strands at -150 and -210 fail, and a value of exactly
// -200 passes.
bool word_ok(const design_request& r, const word_figures& w) {
  if ((r.tm_min && w.tm < *r.tm_min) || (r.tm_max && w.tm > *r.tm_max)) return false;
  if (r.max_hairpin && std::min(w.hairpin_word, w.hairpin_complement) < hundredths(*r.max_hairpin))
    return false;
  if (r.max_homodimer &&
      std::min(w.homodimer_word, w.homodimer_complement) < hundredths(*r.max_homodimer))
    return false;
  return true;
}

// kUnbounded lies above all fold energies, so a word whose homodimers are not asked for never
// becomes the worst value through itself.
int self_value(const design_request& r, const word_figures& w) {
  return r.combinations & design_homodimer ? std::min(w.homodimer_word, w.homodimer_complement)
                                           : kUnbounded;
}

interaction interaction_of(const folder& f, unsigned combinations, const strands& a,
                           const strands& b, int floor) {
  interaction best;
  // Keeps the lowest value so far and returns true when the search can stop. The strict comparison
  // leaves a tie with the earlier combination. With a floor of -801 a fold of -800 goes on and one
  // of -801 stops, so a result at or below the floor may not be the strongest.
  auto offer = [&](int value, int combination) {
    if (value < best.value) best = {value, combination};
    return best.value <= floor;
  };
  if (combinations & design_word_complement) {
    if (offer(f.pair(a.word, b.complement), 0)) return best;
    if (offer(f.pair(b.word, a.complement), 1)) return best;
  }
  if (combinations & design_word_word) {
    const bool in_order = a.word < b.word;
    if (offer(f.pair(in_order ? a.word : b.word, in_order ? b.word : a.word), 2)) return best;
  }
  if (combinations & design_complement_complement) {
    const bool in_order = a.complement < b.complement;
    // The last combination, so whether the floor was reached makes no difference.
    offer(f.pair(in_order ? a.complement : b.complement, in_order ? b.complement : a.complement),
          3);
  }
  return best;
}

// Indexed by the numbers interaction_of gives, plus 4 for a word with itself, which the search's
// finish sets. Any other number, such as the -1 of no interaction, gives an empty text.
const char* combination_name(int combination) {
  static const char* const names[] = {"word-complement", "complement-word", "word-word",
                                      "complement-complement", "homodimer"};
  return combination >= 0 && combination <= 4 ? names[combination] : "";
}

// Reads result.words and result.worst_offtarget, so both must be filled in before the call. Apart
// from the count, a rule gets an entry only if the request sets it.
void judge(const design_request& r, design_result& result) {
  const std::vector<design_word>& words = result.words;
  std::vector<design_constraint>& out = result.constraints;
  out.clear();
  out.push_back({"count", words.size() == static_cast<std::size_t>(r.count),
                 std::to_string(words.size()) + " of " + std::to_string(r.count) + " words"});
  auto all_words = [&](auto&& keeps) {
    return std::all_of(words.begin(), words.end(), keeps);
  };
  // The first word sets both ends, so the starting zeros do not widen the range. They show only
  // for an empty set, as from 0.00 to 0.00.
  auto range = [&](auto&& value, int decimals, const char* unit) {
    double low = 0, high = 0;
    for (std::size_t k = 0; k < words.size(); ++k) {
      const double v = value(words[k]);
      low = k == 0 ? v : std::min(low, v);
      high = k == 0 ? v : std::max(high, v);
    }
    return "from " + number(low, decimals) + " to " + number(high, decimals) + unit;
  };
  // A window of 0 to 1 excludes nothing and is not listed.
  if (r.gc_min > 0 || r.gc_max < 1) {
    auto fraction = [&](const design_word& w) {
      return static_cast<double>(gc_count(w.word)) / r.length;
    };
    out.push_back({"gc", all_words([&](const design_word& w) { return gc_in_window(r, gc_count(w.word)); }),
                   "GC " + range(fraction, 2, "")});
  }
  if (r.max_run > 0)
    out.push_back({"max-run",
                   all_words([&](const design_word& w) { return longest_run(w.word) <= r.max_run; }),
                   "longest run " + range([](const design_word& w) {
                     return static_cast<double>(longest_run(w.word));
                   }, 0, "")});
  if (!r.forbidden.empty()) {
    // A word counts once even when both of its strands hold a forbidden text.
    const long holding = std::count_if(words.begin(), words.end(), [&](const design_word& w) {
      return holds_forbidden(r, w.word) || holds_forbidden(r, w.complement);
    });
    out.push_back({"forbid", holding == 0, std::to_string(holding) + " words hold one"});
  }
  if (r.tm_min || r.tm_max)
    out.push_back({"tm", all_words([&](const design_word& w) {
                     return !(r.tm_min && w.tm < *r.tm_min) && !(r.tm_max && w.tm > *r.tm_max);
                   }),
                   "Tm " + range([](const design_word& w) { return w.tm; }, 2, " C")});
  // Both sides are rounded to hundredths as in word_ok, so a word accepted in the search is not
  // failed here over a last binary digit.
  auto bound = [&](const char* name, const std::optional<double>& limit, auto&& value) {
    if (!limit) return;
    out.push_back({name, all_words([&](const design_word& w) {
                     return hundredths(value(w)) >= hundredths(*limit);
                   }),
                   range(value, 2, "") + " (bound " + number(*limit) + ")"});
  };
  bound("max-hairpin", r.max_hairpin, [](const design_word& w) {
    return std::min(w.hairpin_word, w.hairpin_complement);
  });
  bound("max-homodimer", r.max_homodimer, [](const design_word& w) {
    return std::min(w.homodimer_word, w.homodimer_complement);
  });
  // With no off-target value, as for a single word without homodimers, the rule counts as met.
  if (r.max_offtarget)
    out.push_back({"max-offtarget",
                   !result.worst_offtarget ||
                       hundredths(*result.worst_offtarget) >= hundredths(*r.max_offtarget),
                   "worst " + (result.worst_offtarget ? number(*result.worst_offtarget) : "none") +
                       " (bound " + number(*r.max_offtarget) + ")"});
  // Comes last, since it sums up every entry above, the count included: an incomplete set is never
  // all met.
  result.all_met = std::all_of(out.begin(), out.end(),
                               [](const design_constraint& c) { return c.met; });
}

}  // namespace helixkit::design_detail

namespace helixkit {

// Takes all alone or a comma-separated list; all inside a list is refused. Names must match
// exactly, without spaces or capitals.
unsigned parse_design_combinations(const std::string& text) {
  if (text == "all") return design_all_combinations;
  static const char* const names[] = {"word-complement", "word-word", "complement-complement",
                                      "homodimer"};
  unsigned result = 0;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(',', start);
    // Without a further comma the rest of the text is taken. Empty text, a doubled comma or one at
    // the end gives an empty name, which is refused below.
    const std::string name = text.substr(start, comma == std::string::npos ? comma : comma - start);
    unsigned bit = 0;
    for (int k = 0; k < 4; ++k)
      if (name == names[k]) bit = 1u << k;
    if (bit == 0)
      design_detail::refuse("combinations \"" + text + "\": \"" + name +
                            "\" is not all, word-complement, word-word, complement-complement "
                            "or homodimer");
    // A name given twice sets the same bit again and does no harm.
    result |= bit;
    if (comma == std::string::npos) return result;
    start = comma + 1;
  }
}

}  // namespace helixkit
