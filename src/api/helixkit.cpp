// The C++ API over the library's computations. Every input is put through the library's
// own non-exiting checks first (try_check_sequence, check_structure_input, the suboptimal
// argument checks), so that only input the computations accept reaches them; a problem
// becomes a helixkit::error with the library's message.
#include "helixkit/helixkit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "common.h"
#include "constants.h"
#include "complex_strands.h"
#include "crosstalk.h"
#include "parameter_data.h"
#include "p_min_folding.h"
#include "p_partition.h"
#include "p_specific_functions.h"
#include "p_sub_folding.h"
#include "salt.h"
#include "status.h"

namespace helixkit {

namespace {

const model_tables& tables_of(const parameter_set& set) { return set.data().tables; }

// Sums of half the impossible value or more are never an energy (kcal/mol).
constexpr double kImpossibleEnergy = INF / 2 / 100.0;

// Cuts trailing newlines, so a library message that ends in one still reads as a single exception
// text. The test for an empty message comes first because back() on an empty string is undefined.
[[noreturn]] void fail(const std::string& text) {
  std::string message = text;
  while (!message.empty() && message.back() == '\n') message.pop_back();
  throw error(message);
}

// Turns a failed status into a thrown error. The context goes in front of the library's message as
// it stands, so a caller that passes one puts its own separator at the end, such as "word 2 (...):
// ".
void require(const status& s, const std::string& context = std::string()) {
  if (!s) fail(context + s.message());
}

}  // namespace

// Returns its own copy of the strand, which callers can hand to the library functions that take a
// writable char*.
std::string checked_strand(std::string_view strand, const std::string& context) {
  std::string s(strand);
  // This has to precede the library check, which reads a C string: it would stop at the NUL and
  // the letters behind it would go unchecked.
  if (s.find('\0') != std::string::npos) fail(context + "Sequence not valid: NUL character found");
  require(try_check_sequence(s.c_str()), context);
  return s;
}

namespace {

// The library writes a blank at the break, the API '&'.
std::string api_structure(std::string s) {
  std::replace(s.begin(), s.end(), ' ', '&');
  return s;
}

// The pairs and the samples that the options ask of a filled ensemble.
void add_pairs_and_samples(p_partition& pf, const ensemble_options& options,
                           ensemble_result& result) {
  // Pairs and samples are independent of each other. A part that is not asked for leaves its list
  // in the result as it was, and 0 samples means that no sampling is run.
  if (options.probabilities)
    for (const base_pair_probability& p : pf.pair_probabilities(options.threshold))
      result.pairs.push_back({p.i, p.j, p.probability});
  if (options.samples > 0)
    for (const std::string& structure : pf.sample(options.samples, options.seed))
      result.samples.push_back(api_structure(structure));
}

// The samples and the threshold of the ensemble options, for the function named what.
void check_sampling(const ensemble_options& options, const std::string& what) {
  // Zero is allowed and stands for no samples.
  if (options.samples < 0 || options.samples > 1000000)
    fail(what + ": samples must be from 0 to 1000000, not " + std::to_string(options.samples));
  // The range test is negated so that a NaN threshold fails too: every comparison with NaN is
  // false. A threshold that will not be used, because no probabilities are asked for, is not
  // looked at.
  if (options.probabilities && !(options.threshold >= 0 && options.threshold <= 1))
    fail(what + ": the probability threshold must be from 0 to 1");
}

// Closes the gap at the break, so that position k of the structure is again base k of the joined
// strands. The enthalpy evaluation and the salt model take structures in this form.
std::string without_blank(std::string s) {
  s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
  return s;
}

// A given structure of s1 with s2 as the evaluation reads it (the blank at the break, if
// it has one), after the checks of the evaluation and of the pairs.
std::string checked_structure(const std::string& s1, const std::string& s2,
                              std::string_view structure) {
  // The checks go from coarse to fine: characters and lengths first, then the place of the break,
  // then the single pairs. The later steps index the joined strands by position and rely on the
  // earlier ones having passed.
  std::string s(structure);
  if (s.find('\0') != std::string::npos)
    fail("The given structure is not valid: NUL character found");
  // Taken before the '&' becomes a blank. Its index equals the number of positions ahead of the
  // break, so for a strand 1 of 4 bases "((((&))))" gives 4 and is accepted, while "(((&)))))"
  // gives 3 and is refused below.
  const std::size_t at = s.find('&');
  std::replace(s.begin(), s.end(), '&', ' ');
  require(check_structure_input(s1.c_str(), s2.c_str(), s.c_str(), true));
  // A structure without '&' skips this test, since the break may be left out.
  if (at != std::string::npos && at != s1.size())
    fail("the structure breaks after " + std::to_string(at) + " positions, but strand 1 has " +
         std::to_string(s1.size()) + " bases");
  // Every pair must be one that the bases can form.
  const std::string joined = s1 + s2;
  // A separate copy, because pair detection takes a writable char* and s is still to be returned.
  // It keeps the blank at the break.
  std::string plain = s;
  // Entries start at -1, which stands for unpaired in the loop below.
  std::vector<int> partner(joined.size() + 1, -1);
  require(try_detect_original_pairs(&plain[0], partner.data()));
  for (std::size_t i = 0; i < joined.size(); ++i) {
    const int j = partner[i];
    // The test j > i takes a pair once, from its opening base, and also passes over unpaired
    // bases, whose j is -1.
    if (j > static_cast<int>(i) && !can_pair(nuc_to_int(joined[i]), nuc_to_int(joined[j])))
      fail("positions " + std::to_string(i + 1) + " and " + std::to_string(j + 1) + " pair " +
           joined[i] + " with " + joined[j] + ", which cannot pair");
    // A pair of one strand closes a hairpin (or a loop around one) of at least 3 bases.
    const bool one_strand = static_cast<std::size_t>(j) < s1.size() || i >= s1.size();
    // With a strand 1 of 6 bases, the pair of indices 0 and 3 lies in one strand with 3 - 0 - 1 =
    // 2 bases inside and is refused. Indices 5 and 6 have none between them but sit on either side
    // of the break, so the limit does not apply. For an unpaired base one_strand has no meaning,
    // and j > i keeps it out.
    if (j > static_cast<int>(i) && one_strand && j - static_cast<int>(i) - 1 < 3)
      fail("positions " + std::to_string(i + 1) + " and " + std::to_string(j + 1) +
           " close a hairpin of " + std::to_string(j - static_cast<int>(i) - 1) +
           " bases; a hairpin needs at least 3");
  }
  // The result carries a blank where the caller wrote '&'. The free energy takes it like this;
  // structure_enthalpy and structure_tm need it without the blank.
  return s;
}

// An energy the model can give: never the impossible value or a sum with it.
double possible_energy(double value) {
  // Written as a negated "less than" so that NaN is refused together with the large values. The
  // bound is half of INF because an impossible term added to negative energies comes out somewhat
  // below INF itself.
  if (!(value < kImpossibleEnergy))
    fail("the model gives this structure no energy: it holds a loop that cannot form");
  return value;
}

// The strings are taken by value on purpose: the evaluation wants writable buffers, and the
// caller's strings stay as they are.
double structure_energy(const model_tables& t, std::string s1, std::string s2,
                        std::string structure) {
  return possible_energy(free_energy_duohelix(t, &s1[0], &s2[0], &structure[0]));
}

// Accepts the structure with or without the blank at the break, since it removes the blank itself.
double structure_enthalpy(const model_tables& t, std::string s1, std::string s2,
                          const std::string& structure) {
  std::string plain = without_blank(structure);
  return possible_energy(enthalpy_duohelix(t, &s1[0], &s2[0], &plain[0]));
}

}  // namespace

// Compares base codes and not letters, so two spellings that nuc_to_int maps to one code count as
// the same base.
bool same_bases(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k)
    if (nuc_to_int(a[k]) != nuc_to_int(b[k])) return false;
  return true;
}

// Uses %g because concentrations can be tiny: 1e-9 prints as 1e-09 here, where std::to_string
// would give 0.000000.
std::string number_text(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

namespace {

// The negated test refuses NaN, infinities, zero and negative values in one step. The upper limit
// has its own message, so that the caller learns what the largest accepted value is.
void require_concentration(const char* name, double value) {
  if (!(std::isfinite(value) && value > 0))
    fail(std::string(name) + " must be a positive concentration in mol/L, not " +
         std::to_string(value));
  if (value > kMaxStrandConcentration)
    fail(std::string(name) + " must be at most " + number_text(kMaxStrandConcentration) +
         " mol/L, not " + number_text(value));
}


// A melting temperature that a duplex can have: none below absolute zero.
double possible_melting_temperature(double celsius) {
  // The negated comparison also catches a NaN temperature.
  if (!(celsius >= -273.15))
    fail("the melting temperature comes out as " + number_text(celsius) +
         " degrees C, below absolute zero: the duplex does not melt under these conditions");
  return celsius;
}

// An empty text from ion_problem means that the ions are accepted; otherwise the text becomes the
// error message.
void require_ions(const ions& salt) {
  const char* const names[3] = {"sodium", "magnesium", "dntp"};
  const std::string problem = ion_problem(salt, names);
  if (!problem.empty()) fail(problem);
}

// The Tm of a structure (plain dot-bracket) whose free energy under the set is energy: the
// set's salt term taken off its salted loops, then the salt model at the ions.
double structure_tm(const parameter_set& set, const std::string& s1, const std::string& s2,
                    const std::string& plain, double energy, double conc1, double conc2,
                    const ions& salt) {
  // The flag needs both conditions. GCGC with GCGC gives 1; AACC with AACC gives 0, because the
  // strands are equal but cannot pair with themselves end to end.
  const int self_comp = same_bases(s1, s2) && self_complementary(s1.c_str()) ? 1 : 0;
  // The term is in hundredths of kcal/mol per salted loop. With a term of 20 and 5 salted loops, 5
  // * 20 / 100.0 = 1.0 is taken off, so an energy of -6.0 becomes -7.0. Leaving it in would count
  // the salt twice, since the ions are applied again in the call below. With a term of 0 the pairs
  // need not be counted.
  const int term = set.data().salt_term;
  const double energy_1m =
      term == 0 ? energy
                : energy - salt::salted_loops(salt::count_pairs(s1 + s2, plain,
                                                                static_cast<int>(s1.size()))) *
                               term / 100.0;
  return salt::tm_from_structure(tables_of(set), s1, s2, plain, energy_1m, set.temperature(),
                                 conc1, conc2, self_comp, salt);
}

// Room for a suboptimal list: an entry per structure, MAXSLEN characters each.
using entries = std::unique_ptr<char[][MAXSLEN]>;
entries make_entries(std::size_t count) {
  // The nothrow form gives null when memory runs out, which lets the caller see a helixkit error
  // in place of std::bad_alloc.
  entries e(new (std::nothrow) char[count][MAXSLEN]);
  if (!e) fail("Cannot allocate memory for the structures");
  // An empty string in each row makes an entry that the search leaves unwritten still readable as
  // a C string.
  for (std::size_t k = 0; k < count; ++k) e[k][0] = '\0';
  return e;
}

// Copies the first count entries, so count must not exceed the rows of e or the size of energies.
// A count of 0 gives an empty list.
std::vector<suboptimal> collect(const entries& e, const std::vector<double>& energies, int count) {
  std::vector<suboptimal> list;
  for (int k = 0; k < count; ++k) list.push_back({energies[k], api_structure(e[k])});
  return list;
}

// The words of a cross-talk matrix and its thread count.
void check_words(const std::vector<std::string>& words, int threads) {
  // Words are numbered from 0 in the message, unlike the strands and positions in other messages,
  // which count from 1. The word itself is quoted as well.
  for (std::size_t i = 0; i < words.size(); ++i)
    checked_strand(words[i], "word " + std::to_string(i) + " (\"" + words[i] + "\"): ");
  // Zero passes and goes on to the matrix code as it is.
  if (threads < 0) fail("crosstalk: the number of threads must not be negative");
}

}  // namespace

// An empty second strand selects the fold of one strand, which comes back without an enthalpy.
fold mfe(const parameter_set& set, std::string_view strand1, std::string_view strand2) {
  const model_tables& t = tables_of(set);
  std::string s1 = checked_strand(strand1);
  if (strand2.empty()) {
    std::vector<char> structure(s1.size() + 2);
    const double energy = monohelix_slow(t, &s1[0], structure.data());
    return {energy, structure.data(), std::nullopt};
  }
  std::string s2 = checked_strand(strand2);
  // The fold gets writable pointers into s1 and s2. These copies keep the checked letters for the
  // enthalpy evaluation afterwards, whatever the fold does with its buffers.
  const std::string a = s1, b = s2;
  // Room for one character per base, the blank at the break and the terminator: strands of 4 and 4
  // bases need 8 + 1 + 1 = 10.
  std::vector<char> buffer(s1.size() + s2.size() + 2);
  const double energy = duohelix_mfe(t, &s1[0], &s2[0], buffer.data());
  const std::string structure = buffer.data();
  std::optional<double> dH;
  // The enthalpy where the evaluation takes the joined strands (at most 2999 bases).
  const std::string plain = without_blank(structure);
  // Used as a condition and not through require: strands that the evaluation does not take leave
  // dH empty, and the caller still gets the energy and the structure.
  if (check_structure_input(a.c_str(), b.c_str(), plain.c_str(), false))
    dH = structure_enthalpy(t, a, b, plain);
  return {energy, api_structure(structure), dH};
}

std::vector<suboptimal> subopt(const parameter_set& set, std::string_view strand1,
                               std::string_view strand2, int count) {
  std::string s1 = checked_strand(strand1), s2 = checked_strand(strand2);
  // Has to come before the arrays are made, because count sets their size and a negative value
  // would turn into a huge size_t.
  require(check_ordered_suboptimals_input(s1.c_str(), s2.c_str(), count));
  // Room for twice the count and one more, so 21 entries for a count of 10. The cast comes before
  // the doubling so that a large count cannot overflow int.
  const entries e = make_entries(2 * static_cast<std::size_t>(count) + 1);
  std::vector<double> energies(2 * static_cast<std::size_t>(count) + 1);
  int written = 0;
  duohelix_ordered_suboptimals(tables_of(set), &s1[0], &s2[0], count, e.get(), energies.data(),
                               written);
  // The search runs twice as long as asked; the count of lowest energy are the answer.
  return collect(e, energies, std::min(written, count));
}

// Gives the list without the cut flag. A caller that has to know whether the limit ended the
// search needs subopt_range itself.
std::vector<suboptimal> subopt_within(const parameter_set& set, std::string_view strand1,
                                      std::string_view strand2, double range) {
  std::string s1 = checked_strand(strand1), s2 = checked_strand(strand2);
  return subopt_range(set, s1, s2, range).structures;
}

// Lists the structures within range of the best, up to limit of them, and reports in cut whether
// the limit was reached.
suboptimal_range subopt_range(const parameter_set& set, std::string_view strand1,
                              std::string_view strand2, double range, int limit) {
  std::string s1 = checked_strand(strand1);
  if (limit < 1) fail("subopt: the most structures a search keeps must be at least 1");
  suboptimal_range result;
  // The branch for one strand drives the search class directly, so it checks the range and the
  // length itself. The branch for two strands gets any refusal through the status of
  // suboptimals_within.
  if (strand2.empty()) {
    // One strand: the search's own list, best first, with its energies.
    if (!(range >= 0 && range <= 1000))
      fail("subopt: the energy range must be from 0 to 1000 kcal/mol");
    // A row of the structure array holds MAXSLEN characters, one of which is the terminator.
    if (s1.size() + 1 > static_cast<std::size_t>(MAXSLEN))
      fail("strand too long for its structures: " + std::to_string(s1.size()) +
           " bases; maximum allowed: " + std::to_string(MAXSLEN - 1));
    // The search takes the range as whole hundredths of kcal/mol. Rounding matters here: 2.3 * 100
    // is 229.99999999999997 in floating point, which a plain cast would cut to 229.
    p_sub_folding search(&s1[0], static_cast<int>(std::lround(range * 100)), tables_of(set));
    // The limit must be set before the search runs, and the structures can be fetched only after
    // it. The enthalpy is an output that monohelix requires and that is not used here.
    search.set_limit(limit);
    double enthalpy = 0;
    search.monohelix(enthalpy);
    const std::size_t room = 2 * static_cast<std::size_t>(limit) + 1;
    const entries e = make_entries(room);
    std::vector<double> energies(room);
    const int got = search.return_structures(e.get(), energies.data());
    result.structures = collect(e, energies, got);
    // A list that ends exactly at the limit also counts as cut, because nothing here tells whether
    // more structures would have followed.
    result.cut = got >= limit;
    return result;
  }
  std::string s2 = checked_strand(strand2);
  suboptimal_entries list;
  require(suboptimals_within(tables_of(set), &s1[0], &s2[0], range, limit, list));
  // The energies and structures are parallel lists, matched by index.
  for (std::size_t k = 0; k < list.structures.size(); ++k)
    result.structures.push_back({list.energies[k], api_structure(list.structures[k])});
  result.cut = list.cut;
  return result;
}

double energy(const parameter_set& set, std::string_view strand1, std::string_view strand2,
              std::string_view structure) {
  // The strands are checked before the structure, because the check of the pairs looks up their
  // bases.
  const std::string s1 = checked_strand(strand1), s2 = checked_strand(strand2);
  return structure_energy(tables_of(set), s1, s2, checked_structure(s1, s2, structure));
}

// Differs from energy in the evaluation it calls; the checks of the strands, the structure and the
// result are the same. The strings are not const because they are passed on as writable buffers.
double energy_always_dangle(const parameter_set& set, std::string_view strand1,
                            std::string_view strand2, std::string_view structure) {
  std::string s1 = checked_strand(strand1), s2 = checked_strand(strand2);
  std::string s = checked_structure(s1, s2, structure);
  return possible_energy(free_energy_duohelix_always_dangle(tables_of(set), &s1[0], &s2[0], &s[0]));
}

double enthalpy(const parameter_set& set, std::string_view strand1, std::string_view strand2,
                std::string_view structure) {
  const std::string s1 = checked_strand(strand1), s2 = checked_strand(strand2);
  return structure_enthalpy(tables_of(set), s1, s2, checked_structure(s1, s2, structure));
}

double melting_temperature(std::string_view sequence, double conc1, double conc2,
                           double sodium) {
  // Checked here under its own name, before it goes into the ions. The other ions keep the
  // defaults of the type.
  require_concentration("sodium", sodium);
  ions salt;
  salt.sodium = sodium;
  return melting_temperature(sequence, salt, conc1, conc2);
}

double melting_temperature(std::string_view sequence, const ions& salt, double conc1,
                           double conc2) {
  const std::string s = checked_strand(sequence);
  // Comes after the strand check, so a sequence with bad letters is reported for its letters and
  // not for its length.
  if (s.size() < 2) fail("melting_temperature: a duplex needs at least two bases");
  require_concentration("conc1", conc1);
  require_concentration("conc2", conc2);
  require_ions(salt);
  return possible_melting_temperature(salt::tm_complementary(s.c_str(), conc1, conc2, salt));
}

std::optional<double> melting_temperature(const parameter_set& set, std::string_view strand1,
                                          std::string_view strand2, std::string_view structure,
                                          double conc1, double conc2, double sodium) {
  const model_tables& t = tables_of(set);
  std::string s1 = checked_strand(strand1), s2 = checked_strand(strand2);
  std::string s = checked_structure(s1, s2, structure);
  require_concentration("conc1", conc1);
  require_concentration("conc2", conc2);
  require_concentration("sodium", sodium);
  // Starts from the ions of the set. A sodium of exactly 1.0 means "keep these", and another value
  // is accepted only while the set is at standard conditions. A set that holds its own ions is
  // refused with sodium 0.05 even if it was made at 0.05; it has to be called with 1.
  ions salt = set.ionic_conditions();
  if (sodium != 1.0) {
    if (!salt.standard())
      fail("melting_temperature: the set holds the ions; sodium must be 1, not " +
           std::to_string(sodium));
    salt.sodium = sodium;
    require_ions(salt);
  }
  // No pairs means no duplex to melt. The test stands after the checks, so that wrong input throws
  // even when the structure is open.
  if (s.find('(') == std::string::npos) return std::nullopt;
  // The energy is evaluated with the blank at the break, while structure_tm gets the structure
  // without it.
  const double dG = structure_energy(t, s1, s2, s);
  return possible_melting_temperature(
      structure_tm(set, s1, s2, without_blank(s), dG, conc1, conc2, salt));
}

// Takes the energy and structure of folded as they are and does not evaluate them again. The fold
// must therefore belong to these strands and this set, or the temperature describes something
// else.
std::optional<double> melting_temperature(const parameter_set& set, std::string_view strand1,
                                          std::string_view strand2, const fold& folded,
                                          double conc1, double conc2) {
  const std::string s1 = checked_strand(strand1), s2 = checked_strand(strand2);
  require_concentration("conc1", conc1);
  require_concentration("conc2", conc2);
  // The structure of a fold has '&' at the break and not the library's blank, so without_blank
  // would not remove it.
  std::string plain = folded.structure;
  plain.erase(std::remove(plain.begin(), plain.end(), '&'), plain.end());
  if (plain.find('(') == std::string::npos) return std::nullopt;
  return possible_melting_temperature(
      structure_tm(set, s1, s2, plain, folded.energy, conc1, conc2, set.ionic_conditions()));
}

ensemble_result ensemble(const parameter_set& set, std::string_view strand1,
                         std::string_view strand2, const ensemble_options& options) {
  const model_tables& t = tables_of(set);
  std::string s1 = checked_strand(strand1);
  const bool two = !strand2.empty();
  std::string s2 = two ? checked_strand(strand2) : std::string();
  check_sampling(options, "ensemble");
  // Zero is an accepted total. The negated test refuses NaN, and this loop covers both totals
  // before the next compares them with the upper limit.
  for (const std::optional<double>& total : {options.total1, options.total2})
    if (total && !(std::isfinite(*total) && *total >= 0))
      fail("ensemble: a total concentration must be a finite number of mol/L, not negative");
  for (const std::optional<double>& total : {options.total1, options.total2})
    if (total && *total > kMaxStrandConcentration)
      fail("ensemble: a total concentration must be at most " +
           number_text(kMaxStrandConcentration) + " mol/L, not " + number_text(*total));
  // Two strands take both totals or neither. For one strand just total1 is used further on.
  if (two && options.total1.has_value() != options.total2.has_value())
    fail("ensemble: two strands take both total concentrations");

  ensemble_result result;
  // The least structure of the ensemble's own model (the suboptimal search's first, which
  // may differ from mfe's), while it fits in a structure entry; before the ensemble, so
  // that the search's arrays are gone when the ensemble's are made.
  std::string least_structure;
  // The extra characters are the blank at the break and the terminator for two strands, and the
  // terminator alone for one. Longer input skips this block and leaves the least energy, structure
  // and probability unset.
  if (s1.size() + s2.size() + (two ? 2 : 1) <= static_cast<std::size_t>(MAXSLEN)) {
    // A range of 0 together with the limit of 1 below asks for the best structure alone.
    std::unique_ptr<p_sub_folding> least =
        two ? std::make_unique<p_sub_folding>(&s1[0], &s2[0], 0, t)
            : std::make_unique<p_sub_folding>(&s1[0], 0, t);
    least->set_limit(1);
    double unused_enthalpy = 0;
    least->fold_sequence(unused_enthalpy);
    const entries e = make_entries(1);
    double energies[1];
    if (least->return_structures(e.get(), energies) == 1) {
      result.mfe_energy = energies[0];
      result.mfe_structure = api_structure(e[0]);
      // Kept in the library's form with the blank, which structure_probability reads below; the
      // result gets the form with '&'.
      least_structure = e[0];
    }
  }
  // For one strand s2 is empty and &s2[0] points at its terminator, so the partition sees an empty
  // second strand.
  p_partition pf(&s1[0], &s2[0], t);
  result.energy = pf.ensemble_energy();
  if (result.mfe_structure) result.mfe_probability = pf.structure_probability(least_structure);
  add_pairs_and_samples(pf, options, result);
  if (options.total1) {
    if (two) {
      const dimer_concentrations c =
          duohelix_dimer_concentrations(t, &s1[0], &s2[0], *options.total1, *options.total2);
      result.concentrations = helixkit::concentrations{c.A, c.B, c.AB, c.AA, c.BB};
    } else {
      // A strand alone: its monomer and homodimer at its total.
      const dimer_constants k = duohelix_dimer_constants(t, &s1[0], &s1[0]);
      // The zero constants and the zero total of the second strand leave an equilibrium between
      // the monomer and its homodimer. The quantities that involve a second strand are returned as
      // unset and not as 0.
      const dimer_concentrations c = dimer_equilibrium({0, k.AA, 0}, *options.total1, 0);
      result.concentrations =
          helixkit::concentrations{c.A, std::nullopt, std::nullopt, c.AA, std::nullopt};
    }
  }
  return result;
}

std::string reverse_complement(std::string_view strand, std::string_view material) {
  std::string kind(material);
  // The cast to unsigned char is needed because std::tolower is undefined for negative char
  // values.
  std::transform(kind.begin(), kind.end(), kind.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (kind != "dna" && kind != "rna")
    fail("reverse_complement: the material must be \"dna\" or \"rna\", not \"" + kind + "\"");
  const std::string s = checked_strand(strand);
  // The result gets its full length first, because the library writes the letters straight into
  // it.
  std::string result(s.size(), '\0');
  reverse_complement_of_seq(s.c_str(), &result[0]);  // U for T: RNA letters
  // For DNA, AAC comes back from the library as GUU and leaves here as GTT.
  if (kind == "dna") std::replace(result.begin(), result.end(), 'U', 'T');
  return result;
}

std::vector<double> crosstalk(const parameter_set& set, const std::vector<std::string>& words,
                              crosstalk_mode mode, int threads) {
  check_words(words, threads);
  // The mode is converted by its numeric value, so the enumerators of the API and of the library
  // must keep the same values. The leading :: is needed because the API's type of the same name
  // hides the library's.
  return crosstalk_matrix(tables_of(set), words, static_cast<::crosstalk_mode>(mode), threads);
}

std::vector<double> crosstalk(const parameter_set& set, const std::vector<std::string>& words,
                              crosstalk_mode mode, int threads, crosstalk_measure measure,
                              double conc) {
  // This measure does not use conc, so conc is not checked for it; nor is it for the ensemble
  // measure.
  if (measure == crosstalk_measure::mfe) return crosstalk(set, words, mode, threads);
  check_words(words, threads);
  if (measure == crosstalk_measure::bound) require_concentration("crosstalk: conc", conc);
  const model_tables& t = tables_of(set);
  crosstalk_entry entry;
  if (measure == crosstalk_measure::ensemble)
    entry = [&t](std::string& a, std::string& b) {
      return duohelix_ensemble_energy(t, a.data(), b.data());
    };
  else
    entry = [&t, conc](std::string& a, std::string& b) {
      // Both strands have the same total, so the quotient is the share of a strand that is in the
      // dimer: with conc 1e-6 and AB 2.5e-7 it is 0.25.
      return duohelix_dimer_concentrations(t, a.data(), b.data(), conc, conc).AB / conc;
    };
  return crosstalk_matrix(words, static_cast<::crosstalk_mode>(mode), threads, entry);
}

}  // namespace helixkit

namespace helixkit {

std::vector<double> temperature_grid(double from, double to, double step) {
  if (!(std::isfinite(step) && step > 0))
    fail("the temperature step must be more than 0 degrees, not " + number_text(step));
  if (!(std::isfinite(from) && std::isfinite(to) && from >= 0 && to <= 100))
    fail("the temperatures of the grid must lie from 0 to 100 degrees Celsius");
  if (to < from)
    fail("the temperature grid is empty: it ends at " + number_text(to) + " before it starts at " +
         number_text(from));
  // The small addition makes up for rounding in the division. From 0 to 0.3 in steps of 0.1 the
  // quotient is 2.9999999999999996, which would lose the last temperature; with the addition it
  // floors to 3 and the grid has 4 temperatures.
  const double steps = std::floor((to - from) / step + 1e-6);
  // Compared while still a double, since a tiny step could give a number that does not fit in the
  // int of the loop.
  if (steps > 10000) fail("the temperature grid has more than 10001 temperatures");
  std::vector<double> grid;
  // Multiplying from the start keeps rounding errors from adding up along the grid. Equal ends
  // give one temperature.
  for (int k = 0; k <= static_cast<int>(steps); ++k) grid.push_back(from + k * step);
  return grid;
}

// Loads a set per temperature with the material, ions and directory of like, in the order given.
// melt takes such a list and returns its curve in the same order.
std::vector<parameter_set> parameter_sets_at(const parameter_set& like,
                                             const std::vector<double>& temperatures) {
  std::vector<parameter_set> sets;
  sets.reserve(temperatures.size());
  for (double t : temperatures)
    sets.push_back(
        parameter_set::load(like.material(), t, like.ionic_conditions(), like.directory()));
  return sets;
}

// Finds the first step where the fraction falls from 0.5 or more to below it, and interpolates
// linearly. With 0.7 at 60 and 0.4 at 61 degrees this gives 60 + 0.2 / 0.3 * 1, about 60.67. The
// divisor cannot be 0, because before is then greater than after. Without such a step, or with
// fewer than two points, there is no midpoint.
std::optional<double> melt_midpoint(const std::vector<double>& temperatures,
                                    const std::vector<double>& fractions) {
  for (std::size_t k = 1; k < temperatures.size() && k < fractions.size(); ++k) {
    const double before = fractions[k - 1], after = fractions[k];
    if (before >= 0.5 && after < 0.5)
      return temperatures[k - 1] +
             (before - 0.5) / (before - after) * (temperatures[k] - temperatures[k - 1]);
  }
  return std::nullopt;
}

melt_curve melt(const std::vector<parameter_set>& sets, std::string_view strand1,
                std::string_view strand2, double conc1, double conc2) {
  std::string s1 = checked_strand(strand1);
  const bool two = !strand2.empty();
  std::string s2 = two ? checked_strand(strand2) : std::string();
  if (sets.empty()) fail("melt: the temperature grid is empty");
  // The concentrations matter for two strands only, since the folding of a single strand does not
  // depend on them. Being positive, they also keep the divisor below from being 0.
  if (two) {
    require_concentration("melt: conc1", conc1);
    require_concentration("melt: conc2", conc2);
  }
  melt_curve curve;
  for (const parameter_set& set : sets) {
    const model_tables& t = tables_of(set);
    double fraction;
    if (two) {
      const dimer_concentrations c = duohelix_dimer_concentrations(t, &s1[0], &s2[0], conc1, conc2);
      // Whatever is not a free strand counts as bound, homodimers included. With both totals at
      // 1e-6 and A = B = 4e-7 the fraction is 1 - 0.8e-6 / 2e-6 = 0.6.
      fraction = 1 - (c.A + c.B) / (conc1 + conc2);
    } else {
      // The open chain weighs 1: every other structure together weighs Z - 1.
      const p_partition pf(&s1[0], &s2[0], t);
      // This is 1 - 1/Z computed from ln Z: for Z = 4 it gives 0.75. expm1 keeps the digits when Z
      // is close to 1, where the plain subtraction would lose them.
      fraction = -std::expm1(-pf.log_partition());
    }
    curve.temperatures.push_back(set.temperature());
    // Rounding can carry a fraction slightly outside 0 to 1, so it is clamped before it enters the
    // curve.
    curve.fractions.push_back(std::min(1.0, std::max(0.0, fraction)));
  }
  curve.midpoint = melt_midpoint(curve.temperatures, curve.fractions);
  return curve;
}

double complex_log_partition(const parameter_set& set, const std::vector<std::string>& strands) {
  check_complex_strands(strands);
  return p_partition(strands, tables_of(set), ensemble_scope::connected).log_complex_partition();
}

ensemble_result complex_ensemble(const parameter_set& set, const std::vector<std::string>& strands,
                                 const ensemble_options& options) {
  check_complex_strands(strands);
  check_sampling(options, "complex_ensemble");
  if (options.total1 || options.total2)
    fail("complex_ensemble: total concentrations are the tube's; the ordered complex takes none");
  p_partition pf(strands, tables_of(set), ensemble_scope::connected);
  ensemble_result result;
  // The ensemble energy is -RT ln Z, with Z taken over the connected structures of the complex.
  result.energy = -pf.rt() * pf.log_complex_partition();
  // The least structure of the complex, while it fits in a structure entry as for
  // ensemble (its fill takes half as much memory again as the weights).
  std::size_t length = 0;
  // The added 1 per strand covers the breaks and the terminator: 3 strands of 10 bases need 30 + 2
  // + 1 = 33 characters.
  for (const std::string& s : strands) length += s.size() + 1;
  // For a complex that is too long, the energy INF stands for "none", so the block below is
  // skipped and the least structure stays unset.
  const ensemble_least least =
      length <= static_cast<std::size_t>(MAXSLEN) ? pf.least() : ensemble_least{INF, {}};
  if (least.energy < INF) {
    // The least energy comes in hundredths of kcal/mol. The probability is asked for with the
    // library's form of the structure, not the one with '&'.
    result.mfe_energy = least.energy / 100.0;
    result.mfe_structure = api_structure(least.structure);
    result.mfe_probability = pf.structure_probability(least.structure);
  }
  add_pairs_and_samples(pf, options, result);
  return result;
}

}  // namespace helixkit
