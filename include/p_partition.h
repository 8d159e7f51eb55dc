// The ensemble of one strand, or of two or more strands joined end to end (up to four
// as an ordered complex, whose ensemble counts its connected structures), under the
// suboptimal model: the partition function Z = sum over structures s of exp(-E(s) / RT), over
// exactly the structures that the suboptimal search lists, each once, with their
// energies. The recurrences are those of p_sub_recurrences, read over Boltzmann
// weights: a candidate's weight is the product of its own part's weight and the
// weights of the cells it is built on, and a cell's weight is the sum over its
// candidates. An outside pass over the same candidates gives the pair probabilities, a
// stochastic traceback over them samples structures.
//
// Weights are scaled per base by powers of two, so that the scaling is exact: a cell
// over the bases i..j holds its weight times 2^-(e_i + ... + e_j). The fill chooses e_j
// when it has the pairs of column j, so that the weight of the exterior region 0..j lies in
// [1/2, 1): however long and stable the strands, the weights stay near the prefixes'
// and ln Z = ln W(0, n-1) + (e_0 + ... + e_{n-1}) ln 2.
#pragma once

#include "energy_tables.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "p_sub_recurrences.h"

// The gas constant in kcal/(mol K).
constexpr double kGasConstant = 0.00198717;

// RT in kcal/mol at the temperature of a condition (the process-default one by default).
double ensemble_rt(const model_tables& tables = process_tables());

struct base_pair_probability {
  int i;  // positions in the joined sequence, i < j
  int j;
  double probability;
};

// Which structures an ensemble counts: every structure of the joined strands (their
// pair probabilities, samples and structure probabilities over all of them), or, for two
// or more strands, the connected ones only (no strand end in the exterior loop: the
// ordered complex); one strand counts every structure either way.
enum class ensemble_scope { every_structure, connected };

// A structure of least energy of an ensemble's scope: dot-bracket with a blank between
// strands, energy in hundredths of kcal/mol; no structure (energy INF) when there is none.
struct ensemble_least {
  int energy;
  std::string structure;
};

class p_partition {
 public:
  const model_tables& tables;  // the condition every energy is read from
  // Two strands, seq1 first; an empty (or null) seq2 means seq1 alone. Both are
  // checked. The constructor fills the weights.
  p_partition(char* seq1, char* seq2, const model_tables& tables = process_tables());
  // The strands joined in the order given (one or more, each checked like seq1); the
  // scope names what the probabilities, samples and log_complex_partition count.
  p_partition(const std::vector<std::string>& strands, const model_tables& tables,
              ensemble_scope scope);
  ~p_partition();
  p_partition(const p_partition&) = delete;
  p_partition& operator=(const p_partition&) = delete;

  int length() const { return n_; }
  int last_of_strand1() const { return link_; }  // two strands only; -1 otherwise
  // The last base of every strand but the last.
  const std::vector<int>& strand_ends() const { return ends_; }
  double rt() const { return rt_; }
  // ln Z.
  double log_partition() const { return log_z_; }
  // -RT ln Z in kcal/mol.
  double ensemble_energy() const { return -rt_ * log_z_; }
  // ln of the weight of the structures with at least one pair across the junction
  // (the connected dimer); -infinity when there is none, and for one strand.
  double log_connected_partition() const { return log_connected_; }
  // ln Z of the scope: the connected structures of two or more strands (for two strands
  // log_connected_partition), or every structure (one strand, or every_structure).
  double log_complex_partition() const { return connected_root() ? log_connected_ : log_z_; }

  // The probability that i and j (positions of the joined sequence) pair in the
  // scope's ensemble. The first call of either runs the outside pass.
  double pair_probability(int i, int j);
  // Every pair of probability at least threshold, by i then j.
  std::vector<base_pair_probability> pair_probabilities(double threshold);

  // The energy of a structure under the model, in hundredths of kcal/mol: dot-bracket
  // of the joined sequence, with or without one blank after each strand but the last.
  // INF when it is not a structure of the scope's ensemble (unbalanced, a pair that
  // cannot form, a loop the model does not allow, not connected in a connected scope).
  int structure_energy(const std::string& structure) const;
  // exp(-(E(s) - G) / RT) of the scope's ensemble; 0 for a structure outside it.
  double structure_probability(const std::string& structure) const;

  // count structures drawn from the Boltzmann distribution of the scope, each as
  // dot-bracket (with a blank after each strand but the last); the same seed gives the
  // same list. None when the scope holds no structure (a complex that cannot connect),
  // whose pair probabilities are all 0.
  std::vector<std::string> sample(int count, std::uint64_t seed) const;

  // A structure of least energy of the scope, over the same candidates (the first least
  // candidate of each cell), written as sample writes them.
  ensemble_least least() const;

 private:
  std::string sequence_;  // the strands joined
  std::vector<int> codes_;
  int n_;
  int link_;               // the one strand end of two strands, else -1
  std::vector<int> ends_;  // every strand end
  ensemble_scope scope_ = ensemble_scope::every_structure;
  double rt_;
  double log_z_ = 0;
  double log_connected_ = 0;
  // Sums of 800000 or more contain an impossible term.
  static constexpr int kImpossibleEnergy = loop_terms::kAcceptLimit + 1;
  // exp(-e / RT) for the energies loops mostly have, by hundredths of kcal/mol.
  static constexpr int kTableLow = -20000;
  static constexpr int kTableHigh = 20000;
  const double* boltzmann_ = nullptr;  // boltzmann_[e] for kTableLow <= e <= kTableHigh
  // negative_powers_[e] = 2^-e, 0 from kLeastPower on (below the least double).
  static constexpr int kLeastPower = 1075;
  const double* negative_powers_ = nullptr;
  std::unique_ptr<p_hairpin_loop> H_;
  std::unique_ptr<p_stacked_pair> S_;
  std::unique_ptr<p_internal_loop> VBI_;
  p_sub_recurrences rec_;
  std::vector<std::size_t> row_;  // row starts of the triangular layout by rows
  // Row starts of FM_link, whose stretches lie on one strand: a triangle per strand.
  std::vector<std::size_t> link_row_;
  // exponent_[k]: e_0 + ... + e_{k-1}, the scale of the bases before k.
  std::vector<int> exponent_;
  // Inside weights (scaled): V, FM, FM1, FM_link, FM1_link; FM1 and FM1_link by
  // columns, which their candidates read, the others by rows. The fill keeps FM1 and
  // FM1_link a column at a time (each column follows from the one before and the
  // column of V): their arrays are made only for the samples and least (store_branches).
  mutable std::vector<double> in_[5];
  std::vector<double> in_w_;          // W(0, j)
  std::vector<double> in_connected_;  // C(0, j): the connected exterior region
  // Every kBranchBlock-th column of FM1 and FM1_link (the column before each block of
  // kBranchBlock columns), from which the outside pass makes a block's columns again.
  static constexpr int kBranchBlock = 64;
  std::vector<double> branch_marks_;
  std::vector<double> link_branch_marks_;
  mutable bool branches_stored_ = false;
  // Outside weights of the pass over every candidate (run_outside), once asked for.
  std::vector<double> out_[5];
  std::vector<double> out_w_;
  std::vector<double> out_connected_;
  // The pair probabilities, by rows as V, once asked for.
  std::vector<double> probability_;
  bool outside_done_ = false;
  // Whether fill_by_columns made the weights (one or two strands), so that the outside
  // pass runs by columns too; three or more strands keep every array whole.
  bool by_columns_ = true;

  std::size_t at(int slot, int i, int j) const {
    if (slot == 2 || slot == 4) return static_cast<std::size_t>(j) * (j + 1) / 2 + i;
    if (slot == 3) return link_row_[i] + (j - i);
    return row_[i] + (j - i);
  }
  static int slot(sub_cell kind) {
    switch (kind) {
      case sub_cell::pair: return 0;
      case sub_cell::stretch: return 1;
      case sub_cell::branch: return 2;
      case sub_cell::junction_stretch: return 3;
      case sub_cell::junction_branch: return 4;
      default: break;
    }
    // The other kinds (none, exterior, connected) have no place in these arrays; every
    // caller has dealt with them before it asks.
    __builtin_unreachable();
  }
  // Whether the scope's ensemble is the connected region C(0, n-1).
  bool connected_root() const { return scope_ == ensemble_scope::connected && !ends_.empty(); }
  cell_ref root() const {
    return {connected_root() ? sub_cell::connected : sub_cell::exterior, 0, n_ - 1};
  }
  double inside(cell_ref c) const {
    if (c.kind == sub_cell::none) return 1;
    if (c.kind == sub_cell::exterior) return in_w_[c.j];
    if (c.kind == sub_cell::connected) return in_connected_[c.j];
    if (c.i >= c.j) return 0;
    const int k = slot(c.kind);
    return in_[k][at(k, c.i, c.j)];
  }
  // Whether c names a cell with a place in the arrays: not none, and not a stretch that
  // ends before it starts (the candidates name those; their weight is 0).
  static bool is_cell(cell_ref c) {
    return c.kind == sub_cell::exterior || c.kind == sub_cell::connected ||
           (c.kind != sub_cell::none && c.i < c.j);
  }
  double& outside(cell_ref c) {
    if (c.kind == sub_cell::exterior) return out_w_[c.j];
    if (c.kind == sub_cell::connected) return out_connected_[c.j];
    const int k = slot(c.kind);
    return out_[k][at(k, c.i, c.j)];
  }
  // exp(-e / RT) of an energy in hundredths; 0 for a sum with an impossible term.
  double weight_of(int e) const {
    if (e >= kImpossibleEnergy) return 0;
    if (e >= kTableLow && e <= kTableHigh) return boltzmann_[e];
    return std::exp(-e / (100.0 * rt_));
  }
  int scale_exponent(cell_ref c) const {
    return c.kind == sub_cell::none ? 0 : exponent_[c.j + 1] - exponent_[c.i];
  }
  // 2^-(e_a + ... + e_b); 1 when a > b.
  double scale(int a, int b) const {
    const int e = a > b ? 0 : exponent_[b + 1] - exponent_[a];
    return power_of_half(e);
  }
  // 2^-e for e >= 0: 0 from kLeastPower on.
  double power_of_half(int e) const { return negative_powers_[e < kLeastPower ? e : kLeastPower]; }
  double V(int i, int j) const { return in_[0][row_[i] + (j - i)]; }
  // FM_link(i, j); 0 for a stretch that ends before it starts.
  double link_stretch(int i, int j) const { return i < j ? in_[3][at(3, i, j)] : 0; }
  // The weight of a candidate's own part, with the scale of the bases of c that its
  // cells a and b leave to it.
  double weight(cell_ref c, loop_part part, cell_ref a, cell_ref b) const {
    const int e = scale_exponent(c) - scale_exponent(a) - scale_exponent(b);
    return weight_of(part.energy) * power_of_half(e);
  }
  // Whether V(ip, jp) is possible: the internal loops on impossible pairs are not scored.
  auto possible() const {
    return [this](int ip, int jp) { return in_[0][at(0, ip, jp)] != 0; };
  }
  // The inner pairs of an internal loop closed by (i, j) whose bases pair, of those that
  // p_internal_loop::for_each_inner_pair visits: ip rising, jp falling.
  template <class Visit>
  void for_each_pairing_inner(int i, int j, Visit&& visit) const {
    const int ip_last = p_internal_loop::last_ip(i, j);
    for (int ip = i + 1; ip <= ip_last; ++ip) {
      const int first = p_internal_loop::first_jp(i, j, ip);
      const int* partner = VBI_->partners_of(codes_[ip]);
      for (int jp = partner[j - 1]; jp >= first; jp = partner[jp - 1]) visit(ip, jp);
    }
  }
  template <class Visit>
  void candidates(cell_ref c, Visit&& visit) const {
    rec_.candidates(c, possible(), visit);
  }
  // The sum of c's candidates; sum_with and hand_down take the strand ends as the
  // recurrences ask them (p_sub_recurrences::with_ends), chosen once per cell, so that
  // the candidates of two strands compile as they would alone.
  double sum_of(cell_ref c) const;
  int close_column(int j);
  template <class Break>
  double sum_with(const Break& b, cell_ref c) const;
  // Hands the outside weight of c down to the cells of its candidates.
  template <class Break>
  void hand_down(const Break& b, cell_ref c);
  // A structure of the joined sequence with a blank after each strand but the last.
  std::string with_blanks(std::string structure) const;

  // The weight of V(i, j) from the cells before column j: stretch[i + 1] is the part of
  // FM(i + 1, j - 1) after a shorter stretch, link_stretch the same of FM_link in
  // column j - 1 and link_column the same in the column of the junction.
  double pair_weight(int i, int j, const double* stretch, const double* link_stretch,
                     const double* link_column) const;
  // FM1 and FM1_link of column j from those of column j - 1 and V of column j.
  void branch_column(int j, const double* before, const double* link_before, double* branch,
                     double* link_branch) const;
  // The arrays of FM1 and FM1_link that the candidates read, made once.
  void store_branches() const;
  // The inside fill over every candidate of every cell, and the same sums for one or
  // two strands by columns, with each loop's shared terms summed once.
  void fill();
  void fill_by_columns();
  // The outside pass over every candidate of every cell, and the same sums for one or
  // two strands by columns (run_outside_by_columns), which the probabilities read.
  void run_outside();
  void run_outside_by_columns();
};

// -RT ln Z in kcal/mol of two strands (or of sequence1 alone when sequence2 is empty).
double duohelix_ensemble_energy(char* sequence1, char* sequence2);

// Equilibrium concentrations (mol/L) of the monomers A and B and of the dimers AB, AA
// and BB.
struct dimer_concentrations {
  double A;
  double B;
  double AB;
  double AA;
  double BB;
};

// The equilibrium constants of the dimers in L/mol, [XY] = K_XY [X][Y]: the weight of
// the connected structures of the joined strands over the weights of the strands
// alone, the homodimers' halved for their two indistinguishable strands.
struct dimer_constants {
  double AB;
  double AA;
  double BB;
};
dimer_constants duohelix_dimer_constants(char* sequence_a, char* sequence_b);
// The concentrations from the constants and the total concentrations of both strands
// (mol/L, not negative): A + AB + 2 AA = total_a, B + AB + 2 BB = total_b.
dimer_concentrations dimer_equilibrium(const dimer_constants& k, double total_a, double total_b);
dimer_concentrations duohelix_dimer_concentrations(char* sequence_a, char* sequence_b,
                                                   double total_a, double total_b);

// The same three with the tables of t instead of the process-default ones.
double duohelix_ensemble_energy(const model_tables& t, char* sequence1, char* sequence2);
dimer_constants duohelix_dimer_constants(const model_tables& t, char* sequence_a,
                                         char* sequence_b);
dimer_concentrations duohelix_dimer_concentrations(const model_tables& t, char* sequence_a,
                                                   char* sequence_b, double total_a,
                                                   double total_b);
