// Two-strand energy functions.
#include "p_specific_functions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numeric>
#include <new>
#include <string>
#include <vector>

#include "common.h"
#include "energy_tables.h"
#include "globals.h"
#include "loop_terms.h"
#include "p_hairpin_loop.h"
#include "p_internal_loop.h"
#include "p_min_folding.h"
#include "p_stacked_pair.h"
#include "p_sub_folding.h"

// ---- nearest-neighbour duplex melting temperature ----

namespace {

// A, C, G, T as 0..3 for the stack table; U is T and anything else is G.
int stack_base(char c) {
  switch (c) {
    case 'A':
    case 'a':
      return 0;
    case 'C':
    case 'c':
      return 1;
    case 'T':
    case 't':
    case 'U':
    case 'u':
      return 3;
    default:
      return 2;
  }
}

bool is_at_end(char c) { return c == 'A' || c == 'T' || c == 'a' || c == 't'; }

}  // namespace

int get_index(char s1, char s2) {
  // Rows: first base A, C, G, T; columns: second base. A dinucleotide and its reverse
  // complement share a stack.
  static constexpr int kStack[4][4] = {{0, 4, 5, 1}, {3, 9, 7, 5}, {6, 8, 9, 4}, {2, 6, 3, 0}};
  return kStack[stack_base(s1)][stack_base(s2)];
}

double calc_en_from_parameters_complementary(const char* sequence, int self_comp,
                                             const double* stacking, const double* acc) {
  const std::size_t length = std::strlen(sequence);
  double sum = 0;
  for (std::size_t i = 0; i + 1 < length; i++)
    sum += stacking[get_index(sequence[i], sequence[i + 1])];
  sum += acc[0];
  if (length > 0 && is_at_end(sequence[0])) sum += acc[1];
  if (length > 0 && is_at_end(sequence[length - 1])) sum += acc[1];
  if (self_comp) sum += acc[2];
  return sum;
}

double calc_Tm_complementary_with_entropy_santalucia_2004(const char* sequence, double target_conc1,
                                                          double target_conc2, double salt_conc) {
  const int self_comp = self_complementary(sequence);
  const double enthalpy =
      calc_en_from_parameters_complementary(sequence, self_comp, stacking_enthalpy, acc_enthalpy);
  const double entropy =
      calc_en_from_parameters_complementary(sequence, self_comp, stacking_entropy, acc_entropy) /
      1000;
  return calc_Tm(enthalpy, entropy, target_conc1, target_conc2, self_comp, salt_conc);
}

double calc_entropy(double energy, double enthalpy, double temperature) {
  return (enthalpy - energy) / (temperature + 273.15);
}

double calc_Tm(double enthalpy, double entropy, double target_conc1, double target_conc2,
               int self_comp, double salt_conc) {
  double k;
  if (self_comp) {
    k = target_conc1 + target_conc2;
  } else if (target_conc1 == target_conc2) {
    k = (target_conc1 + target_conc2) / 4.0;
  } else {
    const double max_conc = std::max(target_conc1, target_conc2);
    const double min_conc = std::min(target_conc1, target_conc2);
    k = max_conc - min_conc / 2.0;
  }
  const double tm_kelvin = enthalpy / (entropy + 0.00198717 * std::log(k));
  // Sodium correction; zero (to within 1e-7) at 1 mol/L.
  const double salt_correction = 16.6 * std::log10(salt_conc / (1.0 + 0.7 * salt_conc)) + 3.825452;
  return tm_kelvin + (salt_correction - 273.15);
}

// ---- dangling energy of a free stretch ----

using loop_terms::dangling_stretch;
using loop_terms::strand_break;

// The three stretches of a free run between helices, with a table set: between two
// helices, at the start and at the end of a multi-loop.
namespace {
int dangling_between(const energy_tables& t, const int* c, int link, int i1, int i2, int i3,
                     int i4) {
  return dangling_stretch(t, c, strand_break{link}, i2, i1, i3, i4);
}
int dangling_first(const energy_tables& t, const int* c, int link, int i1, int i2, int i3,
                   int i4) {
  return dangling_stretch(t, c, strand_break{link}, i1, i2, i3, i4);
}
int dangling_last(const energy_tables& t, const int* c, int link, int i1, int i2, int i3,
                  int i4) {
  return dangling_stretch(t, c, strand_break{link}, i4, i3, i2, i1);
}
}  // namespace

int p_dangling_energy(int* sequence, int link, int i1, int i2, int i3, int i4) {
  return dangling_between(process_tables().folding, sequence, link, i1, i2, i3, i4);
}

int p_dangling_energy_left(int* sequence, int link, int i1, int i2, int i3, int i4) {
  return dangling_first(process_tables().folding, sequence, link, i1, i2, i3, i4);
}

int p_dangling_energy_right(int* sequence, int link, int i1, int i2, int i3, int i4) {
  return dangling_last(process_tables().folding, sequence, link, i1, i2, i3, i4);
}

int p_dangling_enthalpy(int* sequence, int link, int i1, int i2, int i3, int i4) {
  return dangling_between(process_tables().enthalpy, sequence, link, i1, i2, i3, i4);
}

int p_dangling_enthalpy_left(int* sequence, int link, int i1, int i2, int i3, int i4) {
  return dangling_first(process_tables().enthalpy, sequence, link, i1, i2, i3, i4);
}

int p_dangling_enthalpy_right(int* sequence, int link, int i1, int i2, int i3, int i4) {
  return dangling_last(process_tables().enthalpy, sequence, link, i1, i2, i3, i4);
}

// ---- energy of a given structure ----

namespace {

// What one variant of the scoring reads: the table set of the loops, and that of the
// dangles of free stretches (which count only when favourable, so that the free-energy
// scoring may read them as the fill does).
struct loop_model {
  const energy_tables& tables;
  const energy_tables& dangles;

  int stacked_pair(int i, int j, const int* c, int link) const {
    return loop_energies::stack(tables, i, j, c, strand_break{link});
  }
  int hairpin(int i, int j, const int* c, const char* text, int link) const {
    return loop_energies::hairpin(tables, i, j, c, text, strand_break{link});
  }
  int internal(int i, int j, int ip, int jp, const int* c, int link) const {
    return p_internal_loop::get_energy(tables, i, j, ip, jp, c, link);
  }
  int dangling(const int* c, int link, int i1, int i2, int i3, int i4) const {
    return dangling_between(dangles, c, link, i1, i2, i3, i4);
  }
  int dangling_left(const int* c, int link, int i1, int i2, int i3, int i4) const {
    return dangling_first(dangles, c, link, i1, i2, i3, i4);
  }
  int dangling_right(const int* c, int link, int i1, int i2, int i3, int i4) const {
    return dangling_last(dangles, c, link, i1, i2, i3, i4);
  }
};

loop_model free_energy_model(const model_tables& t) { return {t.evaluation, t.folding}; }
loop_model enthalpy_model(const model_tables& t) { return {t.enthalpy, t.enthalpy}; }

// The walk over the positions of a parsed structure that adds up its loops: helix
// starts and dangles of the exterior loop, then the loop that each pair closes.
// The always-dangle variant lets every helix end take both neighbours as dangles.
class structure_scorer {
 public:
  structure_scorer(const loop_model& model, bool always_dangle, int link, int* sequence,
                   char* csequence, str_features* f)
      : model_(model),
        t_(model.tables),
        always_dangle_(always_dangle),
        brk_{link},
        seq_(sequence),
        cseq_(csequence),
        f_(f),
        n_(static_cast<int>(std::strlen(csequence))) {}

  int score() {
    if (n_ > MAXSLEN) {
      std::fprintf(stderr, "Structure too long to evaluate: %d positions; maximum allowed: %d\n",
                   n_, MAXSLEN);
      std::exit(1);
    }
    blocked_.assign(n_, 0);
    energy_ = 0;
    for (int i = 0; i < n_; i++) {
      if (opens(i)) helix_start(i);
      if (f_[i].pair == -1 && !blocked_[i]) dangles(i);
      if (opens(i)) closed_loop(i);
    }
    return energy_;
  }

 private:
  int p(int x) const { return f_[x].pair; }
  bool opens(int x) const { return p(x) > x; }
  bool closes(int x) const { return p(x) >= 0 && p(x) < x; }
  bool unpaired(int x) const { return p(x) == -1; }

  int au(int x, int y) const { return loop_terms::terminal_au(*t_.misc, seq_[x], seq_[y]); }
  // Base x dangling 3' of the pair that x-1 closes, and 5' of the pair that x+1 opens;
  // only favourable dangles count.
  int top(int x) const { return loop_terms::clip(loop_terms::dangle_3(t_, seq_, p(x - 1), x - 1)); }
  int bot(int x) const { return loop_terms::clip(loop_terms::dangle_5(t_, seq_, x + 1, p(x + 1))); }
  // Both dangles of the helix end (x, y) seen from its loop, across the break as well.
  int both_dangles(int x, int y) const {
    return loop_terms::stem_dangles(t_, seq_, strand_break::none(), x, y, true, true,
                                    loop_terms::favourable{});
  }

  void add(const char* trace_format, int i, int amount) {
    if (debug) std::printf(trace_format, i, amount);
    energy_ += amount;
  }

  // Each exterior helix pays its terminal A-U term once, at its 5' start: here when
  // no unpaired base before it takes it over.
  void helix_start(int i) {
    const int j = p(i);
    if (i == 0 || (brk_.after(i - 1) && unpaired(i - 1) && !blocked_[i - 1])) {
      add("%d - AUpen1 \t- add energy %6d\n", i, au(i, j));
    } else if (closes(i - 1) && !blocked_[i]) {
      add("%d - AUpen2 \t- add energy %6d\n", i, au(i, j));
      // Directly adjacent helices dangle on each other.
      if (always_dangle_)
        energy_ += top(i) + loop_terms::clip(loop_terms::dangle_5(t_, seq_, i, j));
    }
  }

  // An unpaired base of the exterior loop next to a helix. A base never dangles
  // across the strand break: not 5' of a helix when it is the last base of strand 1,
  // not 3' of one when it is the first base of strand 2.
  void dangles(int i) {
    const bool next_opens = i < n_ - 1 && opens(i + 1);
    const bool prev_closes = i > 0 && closes(i - 1);
    if ((i == 0 || brk_.after(i - 1) || (i > 0 && unpaired(i - 1) && brk_.dangles_5(i))) &&
        next_opens && brk_.dangles_5(i)) {
      add("%d - dangle1 \t- add energy %6d\n", i, bot(i));
      add("%d - AUpen3 \t- add energy %6d\n", i, au(i + 1, p(i + 1)));
    } else if ((i == n_ - 1 || brk_.after(i) ||
                (i < n_ - 1 && unpaired(i + 1) && brk_.dangles_3(i))) &&
               prev_closes && brk_.dangles_3(i)) {
      add("%d - dangle2 \t- add energy %6d\n", i, top(i));
    } else if (next_opens && prev_closes) {
      // One base between two helices.
      const int d = always_dangle_ ? top(i) + bot(i)
                                   : loop_terms::clip(model_.dangling(seq_, brk_.link, p(i - 1),
                                                                      i - 1, i + 1, p(i + 1)));
      add("%d - dangle1 \t- add energy %6d\n", i, d);
      add("%d - AUpen4 \t- add energy %6d\n", i, au(i + 1, p(i + 1)));
    }
  }

  // The loop closed by the pair i-j.
  void closed_loop(int i) {
    const int j = p(i);
    const int link = brk_.link;
    switch (static_cast<loop_terms::loop_kind>(f_[i].type)) {
      case loop_terms::loop_kind::stack:
        add("%d stack \t- add energy %6d\n", i, model_.stacked_pair(i, j, seq_, link));
        break;
      case loop_terms::loop_kind::hairpin:
        add("%d - hairpin \t- add energy %6d\n", i, model_.hairpin(i, j, seq_, cseq_, link));
        break;
      case loop_terms::loop_kind::internal: {
        const int ip = f_[i].bri[0], jp = p(ip);
        blocked_[ip - 1] = 1;
        blocked_[jp + 1] = 1;
        add("%d - internal \t- add energy %6d\n", i, model_.internal(i, j, ip, jp, seq_, link));
        break;
      }
      default:
        if (f_[i].num_branches > 0) multi_loop(i);
    }
  }

  void multi_loop(int i) {
    const int j = p(i);
    const int branches = f_[i].num_branches;
    const int* b = f_[i].bri;
    const int last = branches - 1;
    const int link = brk_.link;

    // The unpaired stretches of the loop: before the first branch, between branches
    // and after the last one.
    bool holds_break = brk_.encloses(i, b[0]);
    int unpaired_bases = b[0] - i - 1;
    for (int k = 0; k < last; k++) {
      const int e = p(b[k]);
      holds_break = holds_break || brk_.encloses(e, b[k + 1]);
      unpaired_bases += b[k + 1] - e - 1;
    }
    const int e_last = p(b[last]);
    holds_break = holds_break || brk_.encloses(e_last, j);
    unpaired_bases += j - e_last - 1;

    // The multi-loop that holds the strand break is where the strands meet: it pays
    // the intermolecular initiation instead of the multi-loop terms.
    const int loop_term = holds_break
                              ? t_.misc->intermolecular_initiation
                              : loop_terms::multi_loop_cost(*t_.misc, branches + 1, unpaired_bases);

    int au_term = au(i, j);
    for (int k = 0; k < branches; k++) au_term += au(b[k], p(b[k]));

    int dangle_term = 0;
    if (always_dangle_) {
      // The closing pair seen from inside and every branch take both neighbours.
      dangle_term = both_dangles(j, i);
      for (int k = 0; k < branches; k++) dangle_term += both_dangles(b[k], p(b[k]));
    } else {
      dangle_term = model_.dangling_left(seq_, link, i, j, b[0], p(b[0]));
      for (int k = 0; k < last; k++) {
        dangle_term += model_.dangling(seq_, link, b[k], p(b[k]), b[k + 1], p(b[k + 1]));
      }
      dangle_term += model_.dangling_right(seq_, link, i, j, b[last], e_last);
    }

    for (int k = 0; k < branches; k++) {
      blocked_[b[k] - 1] = 1;
      blocked_[p(b[k]) + 1] = 1;
    }
    add("%d - multi m\t- add energy %6d\n", i, loop_term);
    add("%d - multi d\t- add energy %6d\n", i, dangle_term);
    add("%d - multi AU\t- add energy %6d\n", i, au_term);
  }

  const loop_model model_;
  const energy_tables& t_;
  const bool always_dangle_;
  const strand_break brk_;
  int* const seq_;
  char* const cseq_;
  str_features* const f_;
  // Unpaired bases beside a helix of an inner loop, which the exterior loop does not
  // dangle.
  std::vector<int> blocked_;
  const int n_;
  int energy_ = 0;
};

status structure_error(const std::string& what) {
  return status::failure("The given structure is not valid: " + what + "\n");
}

// Refuses what the scoring cannot take: joined strands beyond the text buffer of
// 2999 characters, and a structure with other characters than "(", ")", "." and one
// blank, or whose positions do not match the bases. Unbalanced parentheses are
// reported by the parsing.
status check_input(const char* sequence1, const char* sequence2, const char* structure,
                   bool blank_allowed) {
  const size_t bases = std::strlen(sequence1) + std::strlen(sequence2);
  if (bases > MAXSLEN - 1)
    return status::failure("Sequences too long: " + std::to_string(bases) +
                           " bases joined; maximum allowed: " + std::to_string(MAXSLEN - 1) + "\n");
  size_t positions = 0, blanks = 0;
  for (const char* c = structure; *c; c++) {
    if (*c == ' ') {
      blanks++;
    } else if (*c == '(' || *c == ')' || *c == '.') {
      positions++;
    } else {
      return structure_error(std::string("'") + *c +
                             "' found; only (, ) and . are allowed, and one blank between the "
                             "strands");
    }
  }
  if (blanks > 0 && !blank_allowed)
    return structure_error("remove the blank between the strands first");
  if (blanks > 1) return structure_error("more than one blank");
  if (positions != bases)
    return structure_error(std::to_string(positions) + " positions for " + std::to_string(bases) +
                           " bases");
  return status();
}

using scoring_function = int (*)(const model_tables& t, int link, int* sequence,
                                 char* csequence, str_features* f);

// Two strands joined and coded, with room for the features of a structure of them:
// what the evaluation of one structure, or of many, reads.
class joined_strands {
 public:
  joined_strands(const char* sequence1, const char* sequence2)
      : joined_(std::string(sequence1) + sequence2),
        link_(static_cast<int>(std::strlen(sequence1)) - 1),
        f_(new (std::nothrow) str_features[joined_.size()]) {
    if (!f_) giveup("Cannot allocate memory", "str_features");
    codes_.reset(new (std::nothrow) int[joined_.size()]);
    if (!codes_) giveup("Cannot allocate memory", "energy");
    for (size_t k = 0; k < joined_.size(); k++) codes_[k] = nuc_to_int(joined_[k]);
  }

  // Parses structure (no blank, one position per base) and scores it; kcal/mol.
  double energy(const model_tables& t, char* structure, scoring_function score) {
    if (used_) {
      // The features of the last structure go: each position as a new record has it.
      for (size_t k = 0; k < joined_.size(); k++) {
        f_[k].pair = -1;
        f_[k].type = 'N';
        f_[k].num_branches = 0;
      }
    }
    used_ = true;
    detect_structure_features(structure, f_.get());
    return score(t, link_, codes_.get(), &joined_[0], f_.get()) / 100.0;
  }

 private:
  std::string joined_;
  int link_;
  std::unique_ptr<str_features[]> f_;
  std::unique_ptr<int[]> codes_;
  bool used_ = false;
};

// Joins the strands, parses the structure and scores it; kcal/mol.
double evaluate_structure(const model_tables& t, char* sequence1, char* sequence2,
                          char* structure, bool remove_blank, scoring_function score) {
  exit_on_failure(check_input(sequence1, sequence2, structure, remove_blank));
  if (remove_blank) remove_space(structure);
  return joined_strands(sequence1, sequence2).energy(t, structure, score);
}

}  // namespace

status check_structure_input(const char* sequence1, const char* sequence2, const char* structure,
                             bool blank_allowed) {
  const status input = check_input(sequence1, sequence2, structure, blank_allowed);
  if (!input) return input;
  std::string parsed = structure;
  std::vector<str_features> f(parsed.size());
  return try_detect_structure_features(&parsed[0], f.data());
}

int p_calculate_energy(const model_tables& t, int link, int* sequence, char* csequence,
                       str_features* f) {
  return structure_scorer(free_energy_model(t), false, link, sequence, csequence, f).score();
}

int p_calculate_energy_always_dangle(const model_tables& t, int link, int* sequence,
                                     char* csequence, str_features* f) {
  return structure_scorer(free_energy_model(t), true, link, sequence, csequence, f).score();
}

int p_calculate_enthalpy(const model_tables& t, int link, int* sequence, char* csequence,
                         str_features* f) {
  return structure_scorer(enthalpy_model(t), false, link, sequence, csequence, f).score();
}

int p_calculate_energy(int link, int* sequence, char* csequence, str_features* f) {
  return p_calculate_energy(process_tables(), link, sequence, csequence, f);
}

int p_calculate_energy_always_dangle(int link, int* sequence, char* csequence, str_features* f) {
  return p_calculate_energy_always_dangle(process_tables(), link, sequence, csequence, f);
}

int p_calculate_enthalpy(int link, int* sequence, char* csequence, str_features* f) {
  return p_calculate_enthalpy(process_tables(), link, sequence, csequence, f);
}

double free_energy_duohelix(const model_tables& t, char* sequence1, char* sequence2,
                            char* structure) {
  return evaluate_structure(t, sequence1, sequence2, structure, true, p_calculate_energy);
}

double free_energy_duohelix_always_dangle(const model_tables& t, char* sequence1, char* sequence2,
                                          char* structure) {
  return evaluate_structure(t, sequence1, sequence2, structure, true,
                            p_calculate_energy_always_dangle);
}

double enthalpy_duohelix(const model_tables& t, char* sequence1, char* sequence2,
                         char* structure) {
  return evaluate_structure(t, sequence1, sequence2, structure, false, p_calculate_enthalpy);
}

double free_energy_duohelix(char* sequence1, char* sequence2, char* structure) {
  return free_energy_duohelix(process_tables(), sequence1, sequence2, structure);
}

double free_energy_duohelix_always_dangle(char* sequence1, char* sequence2, char* structure) {
  return free_energy_duohelix_always_dangle(process_tables(), sequence1, sequence2, structure);
}

double enthalpy_duohelix(char* sequence1, char* sequence2, char* structure) {
  return enthalpy_duohelix(process_tables(), sequence1, sequence2, structure);
}

// ---- duplex free-energy and melting-temperature helpers ----

namespace {

// The perfect duplex of a strand: its reverse complement (written with U) and n "("
// followed by n ")", so that base i pairs with base n-1-i of the complement.
struct perfect_duplex {
  std::vector<char> complement;
  std::vector<char> structure;

  explicit perfect_duplex(const char* sequence) {
    const size_t n = std::strlen(sequence);
    complement.assign(n + 1, '\0');
    reverse_complement_of_seq(sequence, complement.data());
    structure.assign(2 * n + 1, '\0');
    std::fill(structure.begin(), structure.begin() + n, '(');
    std::fill(structure.begin() + n, structure.begin() + 2 * n, ')');
  }
};

}  // namespace

double calc_FE_complementary(const model_tables& t, char* sequence) {
  perfect_duplex d(sequence);
  return free_energy_duohelix(t, sequence, d.complement.data(), d.structure.data());
}

double calc_FE_complementary(char* sequence) {
  return calc_FE_complementary(process_tables(), sequence);
}

double calc_Tm_complementary(const model_tables& t, char* sequence, double target_conc1,
                             double target_conc2, double salt_conc) {
  const int self_comp = self_complementary(sequence);
  perfect_duplex d(sequence);
  double energy = free_energy_duohelix(t, sequence, d.complement.data(), d.structure.data());
  // The symmetry correction of a self-complementary duplex enters the free energy only.
  if (self_comp) energy += 0.43;
  remove_space(d.structure.data());
  const double enthalpy =
      enthalpy_duohelix(t, sequence, d.complement.data(), d.structure.data());
  // The free energy is that of the tables at 37 degrees, whatever they were scaled to.
  const double entropy = calc_entropy(energy, enthalpy, 37.0);
  return calc_Tm(enthalpy, entropy, target_conc1, target_conc2, self_comp, salt_conc);
}

double calc_Tm_complementary(char* sequence, double target_conc1, double target_conc2,
                             double salt_conc) {
  return calc_Tm_complementary(process_tables(), sequence, target_conc1, target_conc2,
                               salt_conc);
}

double calc_Tm_from_structure(const model_tables& t, char* sequence1, char* sequence2,
                              char* structure, double energy, double temperature,
                              double target_conc1, double target_conc2, int self_comp,
                              double salt_conc) {
  remove_space(structure);
  const double enthalpy = enthalpy_duohelix(t, sequence1, sequence2, structure);
  const double entropy = calc_entropy(energy, enthalpy, temperature);
  return calc_Tm(enthalpy, entropy, target_conc1, target_conc2, self_comp, salt_conc);
}

double calc_Tm_from_structure(char* sequence1, char* sequence2, char* structure, double energy,
                              double temperature, double target_conc1, double target_conc2,
                              int self_comp, double salt_conc) {
  return calc_Tm_from_structure(process_tables(), sequence1, sequence2, structure, energy,
                                temperature, target_conc1, target_conc2, self_comp, salt_conc);
}

status check_almost_complementary_input(const char* sequence1, const char* sequence2,
                                        int num_unpaired_right, int num_unpaired_left) {
  const int n = static_cast<int>(std::strlen(sequence1));
  const int n2 = static_cast<int>(std::strlen(sequence2));
  if (n2 != n)
    return status::failure("Almost complementary strands must have the same length: " +
                           std::to_string(n) + " and " + std::to_string(n2) + " bases\n");
  if (num_unpaired_right < 0 || num_unpaired_left < 0 || num_unpaired_right > n ||
      num_unpaired_left > n)
    return status::failure("Unpaired ends out of range: " + std::to_string(num_unpaired_right) +
                           " at the junction and " + std::to_string(num_unpaired_left) +
                           " at the outer end for " + std::to_string(n) + " base pairs\n");
  return status();
}

double calc_FE_almost_complementary(const model_tables& t, char* sequence1, char* sequence2,
                                    int num_unpaired_right, int num_unpaired_left) {
  exit_on_failure(check_almost_complementary_input(sequence1, sequence2, num_unpaired_right,
                                                   num_unpaired_left));
  const int n = static_cast<int>(std::strlen(sequence1));
  perfect_duplex d(sequence1);
  char* structure = d.structure.data();
  // Position i of strand 1 faces joined position 2n-1-i.
  for (int i = 0; i < num_unpaired_right; i++) {
    structure[n - 1 - i] = '.';
    structure[n + i] = '.';
  }
  for (int i = 0; i < num_unpaired_left; i++) {
    structure[i] = '.';
    structure[2 * n - 1 - i] = '.';
  }
  for (int i = num_unpaired_left; i < n - num_unpaired_right; i++) {
    if (!can_pair(nuc_to_int(sequence1[i]), nuc_to_int(sequence2[n - 1 - i]))) {
      structure[i] = '.';
      structure[2 * n - 1 - i] = '.';
    }
  }
  return free_energy_duohelix(t, sequence1, sequence2, structure);
}

double calc_FE_almost_complementary(char* sequence1, char* sequence2, int num_unpaired_right,
                                    int num_unpaired_left) {
  return calc_FE_almost_complementary(process_tables(), sequence1, sequence2, num_unpaired_right,
                                      num_unpaired_left);
}

// ---- suboptimal structures of two strands ----

void get_sorted_positions(int n, double* numbers, int* positions) {
  if (n <= 0) return;
  // What the selection by "strictly below the bound, from INF" never picks goes last.
  auto key = [numbers](int p) { return numbers[p] < INF ? numbers[p] : static_cast<double>(INF); };
  std::iota(positions, positions + n, 0);
  std::stable_sort(positions, positions + n, [&key](int a, int b) { return key(a) < key(b); });
}

namespace {

// Joined strands whose structure, with the blank and the terminator, would not fit
// an entry are refused.
status strands_fit(const char* function, const char* sequence1, const char* sequence2) {
  const std::size_t bases = std::strlen(sequence1) + std::strlen(sequence2);
  if (bases + 2 <= static_cast<std::size_t>(MAXSLEN)) return status();
  return status::failure(std::string(function) + ": strands too long: " + std::to_string(bases) +
                         " bases joined; maximum allowed: " + std::to_string(MAXSLEN - 2) + "\n");
}

// Prints a refused argument's message where the function reports it.
bool accepted(const status& s) {
  if (s) return true;
  std::fputs(s.message().c_str(), stderr);
  return false;
}

// A range as the messages quote it (printf's %g).
std::string shortest(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

struct mfe_structure {
  double energy;
  std::string structure;  // with the blank between the strands
};

mfe_structure fold_mfe(const model_tables& t, char* sequence1, char* sequence2) {
  p_min_folding fold(sequence1, sequence2, t);
  const double energy = fold.duohelix();
  std::vector<char> structure(static_cast<std::size_t>(fold.nb_nucleotides) + 2);
  fold.return_structure(structure.data());
  return {energy, structure.data()};
}

void write_entry(char (*structures)[MAXSLEN], double* energies, int at, const char* structure,
                 double energy) {
  std::strcpy(structures[at], structure);
  energies[at] = energy;
}

// The results of one search, re-evaluated and sorted.
class sorted_suboptimals {
 public:
  sorted_suboptimals(const model_tables& t, char* sequence1, char* sequence2, int window,
                     int limit)
      : sorted_suboptimals(limit) {
    p_sub_folding search(sequence1, sequence2, window, t);
    search.set_limit(limit);
    double enthalpy = 0;
    search.duohelix(enthalpy);
    take(t, sequence1, sequence2, search);
  }
  // The same from a search of the two strands that has its fill: searched again in the
  // window with the limit.
  sorted_suboptimals(const model_tables& t, char* sequence1, char* sequence2,
                     p_sub_folding& filled, int window, int limit)
      : sorted_suboptimals(limit) {
    filled.search_again(window, limit);
    take(t, sequence1, sequence2, filled);
  }

  int count() const { return count_; }
  long thrown_away() const { return thrown_away_; }
  const char* structure(int rank) const { return structures_[positions_[rank]]; }
  double energy(int rank) const { return energies_[positions_[rank]]; }

  // Puts the minimum-free-energy structure in front unless the entries of the
  // lowest energy, when that is exactly its energy, include it. Returns the number
  // of entries written.
  int place_mfe(const mfe_structure& mfe, char (*structures)[MAXSLEN], double* energies) const {
    for (int rank = 0; rank < count_ && energy(rank) == mfe.energy; ++rank)
      if (mfe.structure == structure(rank)) return 0;
    write_entry(structures, energies, 0, mfe.structure.c_str(), mfe.energy);
    return 1;
  }

 private:
  explicit sorted_suboptimals(int limit)
      : structures_(new (std::nothrow) char[limit > 0 ? limit : 1][MAXSLEN]),
        energies_(static_cast<std::size_t>(limit)),
        positions_(static_cast<std::size_t>(limit)) {
    if (!structures_) giveup("Cannot allocate memory", "p_specific_functions");
  }

  void take(const model_tables& t, char* sequence1, char* sequence2, p_sub_folding& search) {
    thrown_away_ = search.get_num_partial_structures_thrown_away();
    count_ = search.return_structures(structures_.get(), energies_.data());
    // Each structure under the full energy model, as free_energy_duohelix gives it (the
    // search's structures need none of its checks): the strands joined once, the blank
    // removed from a copy, so that the entry keeps it.
    joined_strands strands(sequence1, sequence2);
    std::vector<char> copy;
    for (int k = 0; k < count_; ++k) {
      copy.assign(structures_[k], structures_[k] + std::strlen(structures_[k]) + 1);
      remove_space(copy.data());
      energies_[k] = strands.energy(t, copy.data(), p_calculate_energy);
    }
    get_sorted_positions(count_, energies_.data(), positions_.data());
  }

  std::unique_ptr<char[][MAXSLEN]> structures_;
  std::vector<double> energies_;
  std::vector<int> positions_;
  int count_ = 0;
  long thrown_away_ = 0;
};

// A window of kcal/mol in hundredths, truncated; a value that is a whole number of
// hundredths but lies just below it in binary (0.29 * 100) counts as that number.
int hundredths(double kcal) { return static_cast<int>(kcal * 100.0 + 1e-6); }

}  // namespace

status check_ordered_suboptimals_input(const char* sequence1, const char* sequence2, int number) {
  if (number < 1 || number > 100)
    return status::failure(
        "duohelix_ordered_suboptimals: the number of structures must be from 1 to 100; " +
        std::to_string(number) + " given\n");
  return strands_fit("duohelix_ordered_suboptimals", sequence1, sequence2);
}

status check_ordered_suboptimals_range_input(const char* sequence1, const char* sequence2,
                                             double energy_range) {
  // Five times the window stays far below INF.
  if (!(energy_range >= 0 && energy_range <= 1000))
    return status::failure(
        "duohelix_ordered_suboptimals_range: the energy range must be from 0 to 1000 kcal/mol; " +
        shortest(energy_range) + " given\n");
  return strands_fit("duohelix_ordered_suboptimals_range", sequence1, sequence2);
}

long duohelix_ordered_suboptimals(const model_tables& t, char* sequence1, char* sequence2,
                                  int number, char (*structures)[MAXSLEN], double* energies,
                                  int& entries) {
  entries = 0;
  if (!accepted(check_ordered_suboptimals_input(sequence1, sequence2, number))) return -1;
  const mfe_structure mfe = fold_mfe(t, sequence1, sequence2);
  if (number == 1) {
    write_entry(structures, energies, 0, mfe.structure.c_str(), mfe.energy);
    entries = 1;
    return 0;
  }
  const sorted_suboptimals found(t, sequence1, sequence2, 50000, 2 * number);
  int out = found.place_mfe(mfe, structures, energies);
  for (int rank = 0; rank < found.count(); ++rank, ++out)
    write_entry(structures, energies, out, found.structure(rank), found.energy(rank));
  entries = out;
  return found.thrown_away();
}

long duohelix_ordered_suboptimals(char* sequence1, char* sequence2, int number,
                                  char (*structures)[MAXSLEN], double* energies, int& entries) {
  return duohelix_ordered_suboptimals(process_tables(), sequence1, sequence2, number, structures,
                                      energies, entries);
}

long duohelix_ordered_suboptimals(char* sequence1, char* sequence2, int number,
                                  char (*structures)[MAXSLEN], double* energies) {
  int entries = 0;
  return duohelix_ordered_suboptimals(sequence1, sequence2, number, structures, energies, entries);
}

status suboptimals_within(const model_tables& t, char* sequence1, char* sequence2,
                          double energy_range, int limit, suboptimal_entries& list) {
  list = suboptimal_entries();
  const status ok = check_ordered_suboptimals_range_input(sequence1, sequence2, energy_range);
  if (!ok) return ok;
  if (limit < 1)
    return status::failure("the most structures a search keeps must be at least 1; " +
                           std::to_string(limit) + " given\n");
  const int window = hundredths(energy_range);
  // How many structures lie within the window under the search's model; the wider
  // search below takes the same fill.
  p_sub_folding search(sequence1, sequence2, window, t);
  search.set_limit(limit);
  double enthalpy = 0;
  search.duohelix(enthalpy);
  const int within = search.num_complete_structures;
  list.cut = within >= limit;
  const mfe_structure mfe = fold_mfe(t, sequence1, sequence2);
  auto add = [&list](const std::string& structure, double energy) {
    list.structures.push_back(structure);
    list.energies.push_back(energy);
  };
  if (within == 1) {
    add(mfe.structure, mfe.energy);
    list.taken = 1;
    return status();
  }
  // A wider search, since the full model orders the structures differently.
  const sorted_suboptimals found(t, sequence1, sequence2, search, 5 * window, 2 * within);
  char front[1][MAXSLEN];
  double front_energy = 0;
  if (found.place_mfe(mfe, front, &front_energy) == 1) add(front[0], front_energy);
  // In hundredths, where every energy is a whole number.
  const long long lowest = std::llround(mfe.energy * 100);
  int rank = 0;
  for (; rank < found.count(); ++rank) {
    if (std::llround(found.energy(rank) * 100) - lowest > energy_range * 100 + 1e-6) break;
    add(found.structure(rank), found.energy(rank));
  }
  list.taken = rank;
  // Every structure the wider search could hold lies within the range: there may be more.
  if (rank == found.count() && found.count() >= 2 * within) list.cut = true;
  return status();
}

int duohelix_ordered_suboptimals_range(const model_tables& t, char* sequence1, char* sequence2,
                                       double energy_range, char (*structures)[MAXSLEN],
                                       double* energies, int& entries) {
  entries = 0;
  suboptimal_entries list;
  // The search keeps 100 structures: the list fills at most 201 entries.
  if (!accepted(suboptimals_within(t, sequence1, sequence2, energy_range, 100, list))) return -1;
  for (std::size_t k = 0; k < list.structures.size(); ++k)
    write_entry(structures, energies, static_cast<int>(k), list.structures[k].c_str(),
                list.energies[k]);
  entries = static_cast<int>(list.structures.size());
  return list.taken;
}

int duohelix_ordered_suboptimals_range(char* sequence1, char* sequence2, double energy_range,
                                       char (*structures)[MAXSLEN], double* energies,
                                       int& entries) {
  return duohelix_ordered_suboptimals_range(process_tables(), sequence1, sequence2, energy_range,
                                            structures, energies, entries);
}

int duohelix_ordered_suboptimals_range(char* sequence1, char* sequence2, double energy_range,
                                       char (*structures)[MAXSLEN], double* energies) {
  int entries = 0;
  return duohelix_ordered_suboptimals_range(sequence1, sequence2, energy_range, structures,
                                            energies, entries);
}

void duohelix_unordered_suboptimals(const model_tables& t, char* sequence1, char* sequence2,
                                    int number, char (*structures)[MAXSLEN], double* energies) {
  if (number < 1) {
    std::fprintf(stderr,
                 "duohelix_unordered_suboptimals: the number of structures must be at least 1; "
                 "%d given\n",
                 number);
    return;
  }
  if (!accepted(strands_fit("duohelix_unordered_suboptimals", sequence1, sequence2))) return;
  const mfe_structure mfe = fold_mfe(t, sequence1, sequence2);
  if (number == 1) {
    write_entry(structures, energies, 0, mfe.structure.c_str(), mfe.energy);
    return;
  }
  p_sub_folding search(sequence1, sequence2, 5000, t);
  search.set_limit(number);
  double enthalpy = 0;
  search.duohelix(enthalpy);
  search.return_structures(structures, energies);
}

void duohelix_unordered_suboptimals(char* sequence1, char* sequence2, int number,
                                    char (*structures)[MAXSLEN], double* energies) {
  duohelix_unordered_suboptimals(process_tables(), sequence1, sequence2, number, structures,
                                 energies);
}
