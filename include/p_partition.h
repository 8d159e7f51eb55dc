// The ensemble of one strand, or of two strands joined end to end, under the suboptimal
// model: the partition function Z = sum over structures s of exp(-E(s) / RT), over
// exactly the structures that the suboptimal search lists, each once, with their
// energies. The recurrences are those of p_sub_recurrences, read over Boltzmann
// weights: a candidate's weight is the product of its own part's weight and the
// weights of the cells it is built on, and a cell's weight is the sum over its
// candidates. An outside pass over the same candidates gives the pair probabilities, a
// stochastic traceback over them samples structures.
//
// Weights are scaled per base: a cell covering b bases holds its weight times f^b, with
// f chosen from the least energy E_min of the whole sequence as exp(E_min / (n RT)), so
// that the weight of the whole sequence stays near 1 however long the strands are; the
// scale multiplies out of every product because the cells of a candidate and the bases
// it covers itself partition its cell.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "p_sub_recurrences.h"

class p_hairpin_loop;
class p_stacked_pair;
class p_internal_loop;

// The gas constant in kcal/(mol K).
constexpr double kGasConstant = 0.00198717;

// RT in kcal/mol at the temperature of the parameter set.
double ensemble_rt();

struct base_pair_probability {
  int i;  // positions in the joined sequence, i < j
  int j;
  double probability;
};

class p_partition {
 public:
  // Two strands, seq1 first; an empty seq2 means seq1 alone. Both are checked. The
  // constructor fills the weights.
  p_partition(char* seq1, char* seq2);
  ~p_partition();
  p_partition(const p_partition&) = delete;
  p_partition& operator=(const p_partition&) = delete;

  int length() const { return n_; }
  int last_of_strand1() const { return link_; }  // -1 for one strand
  double rt() const { return rt_; }
  // ln Z.
  double log_partition() const { return log_z_; }
  // -RT ln Z in kcal/mol.
  double ensemble_energy() const { return -rt_ * log_z_; }
  // ln of the weight of the structures with at least one pair across the junction
  // (the connected dimer); -infinity when there is none or for one strand.
  double log_connected_partition() const { return log_connected_; }

  // The probability that i and j (positions of the joined sequence) pair. The first
  // call runs the outside pass.
  double pair_probability(int i, int j);
  // Every pair of probability at least threshold, by i then j.
  std::vector<base_pair_probability> pair_probabilities(double threshold);

  // The energy of a structure under the model, in hundredths of kcal/mol: dot-bracket
  // of the joined sequence, with or without one blank after strand 1. INF when it is
  // not a structure of the ensemble (unbalanced, a pair that cannot form, a loop the
  // model does not allow).
  int structure_energy(const std::string& structure) const;
  // exp(-(E(s) - G) / RT); 0 for a structure outside the ensemble.
  double structure_probability(const std::string& structure) const;

  // count structures drawn from the Boltzmann distribution, each as dot-bracket (with
  // the blank after strand 1 for two strands); the same seed gives the same list.
  std::vector<std::string> sample(int count, std::uint64_t seed) const;

 private:
  std::string sequence_;  // both strands joined
  std::vector<int> codes_;
  int n_;
  int link_;
  double rt_;
  double log_scale_ = 0;  // ln f
  double log_z_ = 0;
  double log_connected_ = 0;
  p_sub_recurrences rec_;
  std::unique_ptr<p_hairpin_loop> H_;
  std::unique_ptr<p_stacked_pair> S_;
  std::unique_ptr<p_internal_loop> VBI_;
  std::vector<int> index_;      // triangular layout
  std::vector<double> scale_;   // scale_[b] = f^b
  // Inside weights (scaled): V, FM, FM1, FM_link, FM1_link, and W by position.
  std::vector<double> in_[5];
  std::vector<double> in_w_;
  std::vector<double> in_connected_;  // W of the structures with a pair across the junction
  // Outside weights, once asked for.
  std::vector<double> out_[5];
  std::vector<double> out_w_;
  bool outside_done_ = false;

  std::size_t cell(int i, int j) const { return static_cast<std::size_t>(index_[i]) + j - i; }
  static int slot(sub_cell kind);
  double inside(cell_ref c) const;
  double& outside(cell_ref c);
  double weight(loop_part part) const;

  // The candidates of V(i, j) as visit(part, a, b, letter): hairpin, stack, every
  // internal loop or bulge, every regular multi-loop, every loop that contains the
  // junction, with the closing pair's terms in part.
  template <class Visit>
  void candidates_pair(int i, int j, Visit&& visit) const;
  // The candidates of any cell as visit(part, a, b, letter); letter is the loop a V
  // candidate closes, 'N' for the other cells.
  template <class Visit>
  void candidates(cell_ref c, Visit&& visit) const;

  void fill();
  void run_outside();
};

// -RT ln Z in kcal/mol of two strands (or of sequence1 alone when sequence2 is empty).
double duohelix_ensemble_energy(char* sequence1, char* sequence2);

// Equilibrium concentrations (mol/L) of the monomers A and B and of the dimers AB, AA
// and BB, for total concentrations total_a of strand A and total_b of strand B.
struct dimer_concentrations {
  double A;
  double B;
  double AB;
  double AA;
  double BB;
};

// The partition functions of the dimers (connected structures only, with the symmetry
// factor 1/2 of the homodimers) relative to their monomers, as equilibrium constants
// in L/mol: [XY] = K_XY [X][Y].
struct dimer_constants {
  double AB;
  double AA;
  double BB;
};
dimer_constants duohelix_dimer_constants(char* sequence_a, char* sequence_b);
// The concentrations from the constants; totals in mol/L, not negative.
dimer_concentrations dimer_equilibrium(const dimer_constants& k, double total_a, double total_b);
dimer_concentrations duohelix_dimer_concentrations(char* sequence_a, char* sequence_b,
                                                   double total_a, double total_b);
