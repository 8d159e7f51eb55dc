// The ensemble of the suboptimal model: partition function, outside pass, pair and
// structure probabilities, Boltzmann samples, and dimer concentrations.
#include "p_partition.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <utility>

#include "common.h"
#include "globals.h"
#include "loop_terms.h"
#include "p_hairpin_loop.h"
#include "p_internal_loop.h"
#include "p_stacked_pair.h"
#include "p_sub_folding.h"

namespace {

// Sums of 800000 or more contain an impossible term: their weight is 0.
constexpr int kImpossible = loop_terms::kAcceptLimit + 1;

// Up to this many bases the weights need no scaling: even the most stable strands stay
// far from the largest double.
constexpr int kUnscaledLength = 120;

// exp(-e / RT) of the energies the loops mostly have, by hundredths of kcal/mol; one
// table for the process, rebuilt when RT changes.
class boltzmann_table {
 public:
  static constexpr int kLow = -20000;
  static constexpr int kHigh = 20000;
  const double* weights(double rt) {
    if (rt != rt_) {
      table_.resize(kHigh - kLow + 1);
      for (int e = kLow; e <= kHigh; ++e) table_[e - kLow] = std::exp(-e / (100.0 * rt));
      rt_ = rt;
    }
    return table_.data() - kLow;
  }

 private:
  double rt_ = 0;
  std::vector<double> table_;
};
boltzmann_table boltzmann_weights;
const double* boltzmann = nullptr;  // boltzmann[e] for kLow <= e <= kHigh
double boltzmann_rt = 0;

inline double weight_of(int e) {
  if (e >= kImpossible) return 0;
  if (e >= boltzmann_table::kLow && e <= boltzmann_table::kHigh) return boltzmann[e];
  return std::exp(-e / (100.0 * boltzmann_rt));
}

[[noreturn]] void ensemble_failure(const char* what) {
  std::fprintf(stderr, "Ensemble: %s\n", what);
  std::exit(1);
}

}  // namespace

double ensemble_rt() { return kGasConstant * (parameter_temperature + 273.15); }

// ---- construction and the inside fill ----

p_partition::p_partition(char* seq1, char* seq2)
    : rt_(ensemble_rt()), rec_(nullptr, -1, 0) {
  check_sequence(seq1);
  const bool two = seq2 != nullptr && seq2[0] != '\0';
  if (two) check_sequence(seq2);
  sequence_ = seq1;
  link_ = -1;
  if (two) {
    link_ = static_cast<int>(sequence_.size()) - 1;
    sequence_ += seq2;
  }
  n_ = static_cast<int>(sequence_.size());
  codes_.resize(n_);
  for (int k = 0; k < n_; ++k) codes_[k] = nuc_to_int(sequence_[k]);
  rec_ = p_sub_recurrences(codes_.data(), link_, n_);

  // The scale: from the least energy, which the weight of the least structure
  // dominates; short strands need none.
  if (n_ > kUnscaledLength) {
    std::string a = seq1, b = two ? std::string(seq2) : std::string();
    std::unique_ptr<p_sub_folding> least =
        two ? std::make_unique<p_sub_folding>(&a[0], &b[0], 0)
            : std::make_unique<p_sub_folding>(&a[0], 0);
    least->set_limit(1);
    double enthalpy = 0;
    const double least_energy = least->fold_sequence(enthalpy);
    log_scale_ = least_energy / (100.0 * rt_ * n_);
  }
  scale_.resize(n_ + 1);
  for (int b = 0; b <= n_; ++b) scale_[b] = std::exp(b * log_scale_);

  H_ = std::make_unique<p_hairpin_loop>(&sequence_[0], codes_.data(), link_, n_);
  S_ = std::make_unique<p_stacked_pair>(codes_.data(), link_, n_);
  VBI_ = std::make_unique<p_internal_loop>(codes_.data(), link_, n_);
  index_.resize(n_);
  index_[0] = 0;
  for (int i = 1; i < n_; ++i) index_[i] = index_[i - 1] + n_ - i + 1;
  const std::size_t cells = static_cast<std::size_t>(n_) * (n_ + 1) / 2;
  for (auto& array : in_) array.assign(cells, 0.0);
  in_w_.assign(n_, 0.0);
  in_connected_.assign(n_, 0.0);
  fill();
}

p_partition::~p_partition() = default;

int p_partition::slot(sub_cell kind) {
  switch (kind) {
    case sub_cell::pair: return 0;
    case sub_cell::stretch: return 1;
    case sub_cell::branch: return 2;
    case sub_cell::junction_stretch: return 3;
    case sub_cell::junction_branch: return 4;
    default: return -1;
  }
}

double p_partition::inside(cell_ref c) const {
  if (c.kind == sub_cell::none) return 1;
  if (c.kind == sub_cell::exterior) return in_w_[c.j];
  if (c.i >= c.j) return 0;
  return in_[slot(c.kind)][cell(c.i, c.j)];
}

double& p_partition::outside(cell_ref c) {
  if (c.kind == sub_cell::exterior) return out_w_[c.j];
  return out_[slot(c.kind)][cell(c.i, c.j)];
}

double p_partition::weight(loop_part part) const { return weight_of(part.energy) * scale_[part.bases]; }

template <class Visit>
void p_partition::candidates_pair(int i, int j, Visit&& visit) const {
  using loop_terms::letter;
  using loop_terms::loop_kind;
  if (!loop_terms::pairs(codes_[i], codes_[j])) return;
  const cell_ref none = cell_ref::nothing();
  visit(loop_part{H_->compute_energy(i, j), j - i + 1}, none, none, letter(loop_kind::hairpin));
  if (i + 1 < j - 1)
    visit(loop_part{S_->get_loop_energy(i, j), 2}, cell_ref{sub_cell::pair, i + 1, j - 1}, none,
          letter(loop_kind::stack));
  p_internal_loop::for_each_inner_pair(i, j, [&](int ip, int jp) {
    if (ip == i + 1 && jp == j - 1) return;  // the stack
    const cell_ref inner{sub_cell::pair, ip, jp};
    if (inside(inner) == 0) return;  // an impossible inner pair: no need to score the loop
    visit(loop_part{VBI_->get_loop_energy(i, j, ip, jp), (ip - i) + (j - jp)}, inner, none,
          letter(loop_kind::internal));
  });
  if (i > j - 4) return;
  const int regular = rec_.closing_regular(i, j);
  rec_.candidates_multi(i, j, [&](loop_part part, cell_ref a, cell_ref b, int) {
    visit(loop_part{regular + part.energy, 2 + part.bases}, a, b, letter(loop_kind::multi));
  });
  const int junction = rec_.closing_link(i, j);
  rec_.candidates_multi_link(i, j, [&](loop_part part, cell_ref a, cell_ref b, junction_branches, int) {
    visit(loop_part{junction + part.energy, 2 + part.bases}, a, b, letter(loop_kind::junction));
  });
}

template <class Visit>
void p_partition::candidates(cell_ref c, Visit&& visit) const {
  auto plain = [&visit](loop_part part, cell_ref a, cell_ref b, auto...) { visit(part, a, b, 'N'); };
  switch (c.kind) {
    case sub_cell::pair: candidates_pair(c.i, c.j, visit); break;
    case sub_cell::stretch: rec_.candidates_FM(c.i, c.j, plain); break;
    case sub_cell::branch: rec_.candidates_FM1(c.i, c.j, plain); break;
    case sub_cell::junction_stretch:
      if (link_ > 0) rec_.candidates_FM_link(c.i, c.j, plain);
      break;
    case sub_cell::junction_branch:
      if (link_ > 0) rec_.candidates_FM1_link(c.i, c.j, plain);
      break;
    case sub_cell::exterior:
      rec_.candidates_exterior(c.j, plain);
      visit(p_sub_recurrences::exterior_unpaired(), p_sub_recurrences::exterior_before(c.j),
            cell_ref::nothing(), 'N');
      break;
    case sub_cell::none: break;
  }
}

void p_partition::fill() {
  boltzmann = boltzmann_weights.weights(rt_);
  boltzmann_rt = rt_;
  auto sum_of = [this](cell_ref c) {
    double sum = 0;
    candidates(c, [this, &sum](loop_part part, cell_ref a, cell_ref b, char) {
      const double inner = inside(a) * inside(b);
      if (inner != 0) sum += inner * weight(part);
    });
    return sum;
  };
  static constexpr sub_cell kColumn[] = {sub_cell::branch, sub_cell::stretch,
                                         sub_cell::junction_branch, sub_cell::junction_stretch};
  for (int j = 0; j < n_; ++j) {
    for (int i = 0; i < j; ++i) in_[0][cell(i, j)] = sum_of({sub_cell::pair, i, j});
    for (sub_cell kind : kColumn)
      for (int i = j - 1; i >= 0; --i) in_[slot(kind)][cell(i, j)] = sum_of({kind, i, j});
  }
  for (int j = 0; j < n_; ++j) in_w_[j] = sum_of({sub_cell::exterior, 0, j});
  const double z = in_w_[n_ - 1];
  if (!(z > 0) || !std::isfinite(z))
    ensemble_failure("the partition function left the range of the floating-point scale");
  log_z_ = std::log(z) - n_ * log_scale_;

  // The connected part of the exterior region, summed apart so that a dimer that
  // hardly forms keeps its weight instead of a difference of two near numbers: an
  // exterior helix across the junction connects whatever lies before it; any other
  // keeps the region before it connected or not.
  const loop_terms::strand_break junction{link_};
  for (int j = 0; j < n_; ++j) {
    double sum = 0;
    rec_.candidates_exterior(j, [&](loop_part part, cell_ref before, cell_ref helix, int k) {
      const double v = inside(helix);
      if (v == 0) return;
      const double rest = junction.encloses(k, j) ? inside(before)
                          : before.kind == sub_cell::none ? 0
                                                          : in_connected_[before.j];
      sum += rest * v * weight(part);
    });
    if (j > 0) sum += in_connected_[j - 1] * weight(p_sub_recurrences::exterior_unpaired());
    in_connected_[j] = sum;
  }
  const double connected = in_connected_[n_ - 1];
  log_connected_ = connected > 0 ? std::log(connected) - n_ * log_scale_ : -INFINITY;
}

// ---- the outside pass and pair probabilities ----

void p_partition::run_outside() {
  if (outside_done_) return;
  outside_done_ = true;
  boltzmann = boltzmann_weights.weights(rt_);
  boltzmann_rt = rt_;
  for (int k = 0; k < 5; ++k) out_[k].assign(in_[k].size(), 0.0);
  out_w_.assign(n_, 0.0);
  out_w_[n_ - 1] = 1;
  // Each cell hands its outside weight to the cells of its candidates, in the reverse
  // of the inside order, so that a cell is complete before it is handed on.
  auto hand_down = [this](cell_ref c) {
    const double o = outside(c);
    if (o == 0) return;
    candidates(c, [this, o](loop_part part, cell_ref a, cell_ref b, char) {
      const double ia = inside(a), ib = inside(b);
      if (ia == 0 || ib == 0) return;
      const double w = o * weight(part);
      if (a.kind != sub_cell::none) outside(a) += w * ib;
      if (b.kind != sub_cell::none) outside(b) += w * ia;
    });
  };
  for (int j = n_ - 1; j >= 0; --j) hand_down({sub_cell::exterior, 0, j});
  static constexpr sub_cell kColumn[] = {sub_cell::junction_stretch, sub_cell::junction_branch,
                                         sub_cell::stretch, sub_cell::branch};
  for (int j = n_ - 1; j >= 0; --j) {
    for (sub_cell kind : kColumn)
      for (int i = 0; i < j; ++i) hand_down({kind, i, j});
    for (int i = j - 1; i >= 0; --i) hand_down({sub_cell::pair, i, j});
  }
}

double p_partition::pair_probability(int i, int j) {
  if (i > j) std::swap(i, j);
  if (i < 0 || j >= n_ || i == j) return 0;
  run_outside();
  const std::size_t k = cell(i, j);
  return in_[0][k] * out_[0][k] / in_w_[n_ - 1];
}

std::vector<base_pair_probability> p_partition::pair_probabilities(double threshold) {
  run_outside();
  std::vector<base_pair_probability> out;
  for (int i = 0; i < n_; ++i)
    for (int j = i + 1; j < n_; ++j) {
      const std::size_t k = cell(i, j);
      if (in_[0][k] == 0) continue;
      const double p = in_[0][k] * out_[0][k] / in_w_[n_ - 1];
      if (p >= threshold) out.push_back({i, j, p});
    }
  return out;
}

// ---- a given structure ----

int p_partition::structure_energy(const std::string& given) const {
  std::string s = given;
  if (link_ >= 0 && static_cast<int>(s.size()) == n_ + 1 && s[link_ + 1] == ' ') s.erase(link_ + 1, 1);
  if (static_cast<int>(s.size()) != n_) return INF;
  std::vector<int> partner(n_, -1), open;
  for (int k = 0; k < n_; ++k) {
    if (s[k] == '(') {
      open.push_back(k);
    } else if (s[k] == ')') {
      if (open.empty()) return INF;
      partner[k] = open.back();
      partner[open.back()] = k;
      open.pop_back();
    } else if (s[k] != '.') {
      return INF;
    }
  }
  if (!open.empty()) return INF;

  // A stretch a..b holds its own part of the structure when no pair leaves it: the
  // least and the greatest partner in it (a base unpaired its own) lie inside. Sparse
  // tables give both for any stretch.
  std::vector<int> paired(n_ + 1, 0);  // paired bases before position k
  for (int k = 0; k < n_; ++k) paired[k + 1] = paired[k] + (partner[k] >= 0);
  auto paired_in = [&paired](int a, int b) { return a > b ? 0 : paired[b + 1] - paired[a]; };
  std::vector<std::vector<int>> low{std::vector<int>(n_)}, high{std::vector<int>(n_)};
  for (int k = 0; k < n_; ++k) low[0][k] = high[0][k] = partner[k] >= 0 ? partner[k] : k;
  for (int w = 1; 2 * w <= n_; w *= 2) {
    std::vector<int> l(n_ - 2 * w + 1), h(n_ - 2 * w + 1);
    for (int k = 0; k + 2 * w <= n_; ++k) {
      l[k] = std::min(low.back()[k], low.back()[k + w]);
      h[k] = std::max(high.back()[k], high.back()[k + w]);
    }
    low.push_back(std::move(l));
    high.push_back(std::move(h));
  }
  auto closed = [&](int a, int b) {
    if (a > b) return true;
    int level = 0;
    while ((2 << level) <= b - a + 1) ++level;
    const int w = 1 << level;
    return std::min(low[level][a], low[level][b - w + 1]) >= a &&
           std::max(high[level][a], high[level][b - w + 1]) <= b;
  };
  // The innermost pair around the junction: its 5' base, or -1.
  const loop_terms::strand_break junction{link_};
  int around_junction = -1;
  for (int p = link_; p >= 0 && link_ >= 0; --p)
    if (partner[p] > link_) {
      around_junction = p;
      break;
    }
  // Whether a cell can hold its part of the structure: the cell and the rules of its
  // kind about the junction.
  auto fits = [&](cell_ref c) {
    switch (c.kind) {
      case sub_cell::none: return true;
      case sub_cell::pair: return partner[c.i] == c.j;
      case sub_cell::branch:
      case sub_cell::junction_branch: {
        const int k = partner[c.i];
        if (k <= c.i || k > c.j || paired_in(k + 1, c.j) != 0) return false;
        // No unpaired tail of a regular multi-loop holds the junction, nor does a
        // branch of the junction loop span it.
        return c.kind == sub_cell::branch ? !junction.encloses(k, c.j) : !junction.encloses(c.i, c.j);
      }
      case sub_cell::stretch:
        // The junction, if inside, lies within a branch, not in the loop.
        return paired_in(c.i, c.j) > 0 && closed(c.i, c.j) &&
               (!junction.encloses(c.i, c.j) || around_junction >= c.i);
      case sub_cell::junction_stretch:
        return paired_in(c.i, c.j) > 0 && closed(c.i, c.j) && !junction.encloses(c.i, c.j);
      case sub_cell::exterior: return closed(0, c.j);
    }
    return false;
  };
  // The structure decomposes one way: follow it from the exterior region down, adding
  // the parts of the candidates it takes.
  long long energy = 0;
  std::vector<cell_ref> todo{{sub_cell::exterior, 0, n_ - 1}};
  while (!todo.empty()) {
    const cell_ref c = todo.back();
    todo.pop_back();
    const int own = c.kind == sub_cell::pair ? 2 : 0;  // the bases a candidate pairs itself
    auto span = [&paired_in](cell_ref x) { return x.kind == sub_cell::none ? 0 : paired_in(x.i, x.j); };
    bool found = false;
    candidates(c, [&](loop_part part, cell_ref a, cell_ref b, char) {
      if (found || span(c) - span(a) - span(b) != own || !fits(a) || !fits(b)) return;
      found = true;
      energy += part.energy;
      if (a.kind != sub_cell::none) todo.push_back(a);
      if (b.kind != sub_cell::none) todo.push_back(b);
    });
    if (!found || energy >= kImpossible) return INF;
  }
  return static_cast<int>(energy);
}

double p_partition::structure_probability(const std::string& structure) const {
  const int e = structure_energy(structure);
  if (e >= INF) return 0;
  return std::exp(-e / (100.0 * rt_) - log_z_);
}

// ---- samples ----

std::vector<std::string> p_partition::sample(int count, std::uint64_t seed) const {
  boltzmann = boltzmann_weights.weights(rt_);
  boltzmann_rt = rt_;
  std::mt19937_64 random(seed);
  auto uniform = [&random] { return static_cast<double>(random() >> 11) * 0x1.0p-53; };
  std::vector<std::string> samples;
  for (int s = 0; s < count; ++s) {
    std::string structure(n_, '.');
    std::vector<cell_ref> todo{{sub_cell::exterior, 0, n_ - 1}};
    while (!todo.empty()) {
      const cell_ref c = todo.back();
      todo.pop_back();
      if (c.kind == sub_cell::pair) {
        structure[c.i] = '(';
        structure[c.j] = ')';
      }
      // The candidates' weights are summed afresh, so that the draw never falls past
      // the last of them by rounding.
      double total = 0;
      candidates(c, [&](loop_part part, cell_ref a, cell_ref b, char) {
        total += inside(a) * inside(b) * weight(part);
      });
      const double r = uniform() * total;
      double running = 0;
      bool taken = false;
      cell_ref last_a = cell_ref::nothing(), last_b = cell_ref::nothing();
      candidates(c, [&](loop_part part, cell_ref a, cell_ref b, char) {
        if (taken) return;
        const double w = inside(a) * inside(b) * weight(part);
        if (w == 0) return;
        last_a = a;
        last_b = b;
        running += w;
        if (running > r) taken = true;
      });
      if (last_a.kind != sub_cell::none) todo.push_back(last_a);
      if (last_b.kind != sub_cell::none) todo.push_back(last_b);
    }
    if (link_ >= 0) structure.insert(static_cast<std::size_t>(link_) + 1, 1, ' ');
    samples.push_back(structure);
  }
  return samples;
}

// ---- entry points ----

double duohelix_ensemble_energy(char* sequence1, char* sequence2) {
  return p_partition(sequence1, sequence2).ensemble_energy();
}

dimer_constants duohelix_dimer_constants(char* sequence_a, char* sequence_b) {
  char empty[] = "";
  const double za = p_partition(sequence_a, empty).log_partition();
  const double zb = p_partition(sequence_b, empty).log_partition();
  // A structure with no pair across the junction is scored as its two strands alone
  // (its exterior helices take no dangle across the junction and no loop of it pays the
  // initiation): the dimer is the connected part, and its weight relative to the
  // strands alone is the equilibrium constant. A homodimer's two strands cannot be told
  // apart: the joined sequence lists each of its structures twice, once per order.
  auto constant = [](char* x, char* y, double zx, double zy) {
    return std::exp(p_partition(x, y).log_connected_partition() - zx - zy);
  };
  dimer_constants k;
  k.AB = constant(sequence_a, sequence_b, za, zb);
  k.AA = constant(sequence_a, sequence_a, za, za) / 2;
  k.BB = constant(sequence_b, sequence_b, zb, zb) / 2;
  return k;
}

dimer_concentrations dimer_equilibrium(const dimer_constants& k, double total_a, double total_b) {
  // For a given [A], [B] solves 2 K_BB b^2 + (1 + K_AB a) b = B_total; the A mass
  // a + K_AB a b + 2 K_AA a^2 then grows with a, and bisection finds the [A] that
  // matches A_total.
  auto b_of = [&](double a) {
    if (total_b <= 0) return 0.0;
    const double p = 1 + k.AB * a;
    return 2 * total_b / (p + std::sqrt(p * p + 8 * k.BB * total_b));
  };
  auto a_mass = [&](double a) {
    const double b = b_of(a);
    return a + k.AB * a * b + 2 * k.AA * a * a;
  };
  double low = 0, high = total_a > 0 ? total_a : 0;
  for (int step = 0; step < 200 && high > low; ++step) {
    const double mid = 0.5 * (low + high);
    if (mid <= low || mid >= high) break;
    (a_mass(mid) < total_a ? low : high) = mid;
  }
  dimer_concentrations c;
  c.A = 0.5 * (low + high);
  c.B = b_of(c.A);
  c.AB = k.AB * c.A * c.B;
  c.AA = k.AA * c.A * c.A;
  c.BB = k.BB * c.B * c.B;
  return c;
}

dimer_concentrations duohelix_dimer_concentrations(char* sequence_a, char* sequence_b,
                                                   double total_a, double total_b) {
  return dimer_equilibrium(duohelix_dimer_constants(sequence_a, sequence_b), total_a, total_b);
}
