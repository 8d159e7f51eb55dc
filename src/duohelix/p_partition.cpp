// The ensemble of the suboptimal model: partition function, outside pass, pair and
// structure probabilities, Boltzmann samples, and dimer concentrations.
#include "p_partition.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <utility>

#include "common.h"
#include "globals.h"
#include "loop_terms.h"

namespace {

const double kLn2 = std::log(2.0);

// The table of one RT, kept for the thread once built: objects at several
// temperatures each keep theirs.
const double* boltzmann_table(double rt, int low, int high) {
  thread_local std::map<double, std::vector<double>> tables;
  std::vector<double>& table = tables[rt];
  if (table.empty()) {
    table.resize(high - low + 1);
    for (int e = low; e <= high; ++e) table[e - low] = std::exp(-e / (100.0 * rt));
  }
  return table.data() - low;
}

// 2^-e for 0 <= e <= least; 0 from least on.
const double* negative_powers_of_two(int least) {
  static const std::vector<double> powers = [least] {
    std::vector<double> p(least + 1);
    for (int e = 0; e < least; ++e) p[e] = std::ldexp(1.0, -e);
    p[least] = 0;
    return p;
  }();
  return powers.data();
}

[[noreturn]] void ensemble_failure(const char* what) {
  std::fprintf(stderr, "Ensemble: %s\n", what);
  std::exit(1);
}

}  // namespace

double ensemble_rt(const model_tables& t) { return kGasConstant * (t.temperature() + 273.15); }

// ---- construction and the inside fill ----

p_partition::p_partition(char* seq1, char* seq2, const model_tables& set)
    : tables(set), rt_(ensemble_rt(set)), rec_(nullptr, -1, 0, set) {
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
  boltzmann_ = boltzmann_table(rt_, kTableLow, kTableHigh);
  negative_powers_ = negative_powers_of_two(kLeastPower);

  H_ = std::make_unique<p_hairpin_loop>(&sequence_[0], codes_.data(), link_, n_, tables);
  S_ = std::make_unique<p_stacked_pair>(codes_.data(), link_, n_, tables);
  VBI_ = std::make_unique<p_internal_loop>(codes_.data(), link_, n_, tables);
  rec_.sequence = codes_.data();
  rec_.link = link_;
  rec_.seqlen = n_;
  rec_.set_loops(H_.get(), S_.get(), VBI_.get());

  row_.resize(n_);
  std::size_t start = 0;
  for (int i = 0; i < n_; ++i) {
    row_[i] = start;
    start += static_cast<std::size_t>(n_ - i);
  }
  const std::size_t cells = start;
  for (int k = 0; k < 5; ++k) {
    // The junction's arrays stay empty for one strand, whose candidates never name them.
    if ((k == 3 || k == 4) && link_ < 0) continue;
    in_[k].assign(cells, 0.0);
  }
  in_w_.assign(n_, 0.0);
  in_connected_.assign(n_, 0.0);
  exponent_.assign(n_ + 1, 0);
  fill();
}

p_partition::~p_partition() = default;

double p_partition::sum_of(cell_ref c) const {
  double sum = 0;
  // No test for a zero inside weight: its product is 0, and the test would cost more
  // than the product where zeros and weights alternate unpredictably.
  candidates(c, [this, c, &sum](loop_part part, cell_ref a, cell_ref b) {
    sum += inside(a) * inside(b) * weight(c, part, a, b);
  });
  return sum;
}

void p_partition::fill() {
  static constexpr sub_cell kColumn[] = {sub_cell::branch, sub_cell::stretch,
                                         sub_cell::junction_branch, sub_cell::junction_stretch};
  const loop_terms::strand_break junction{link_};
  double log_scale = 0;  // ln 2 times the sum of the exponents so far
  for (int j = 0; j < n_; ++j) {
    // Column j first with e_j = 0; every cell of it holds base j once, so that the
    // whole column is scaled afterwards by 2^-e_j.
    exponent_[j + 1] = exponent_[j];
    for (int i = 0; i < j; ++i) in_[0][at(0, i, j)] = sum_of({sub_cell::pair, i, j});
    for (sub_cell kind : kColumn) {
      const int k = slot(kind);
      if (in_[k].empty()) continue;
      for (int i = j - 1; i >= 0; --i) in_[k][at(k, i, j)] = sum_of({kind, i, j});
    }
    const cell_ref whole{sub_cell::exterior, 0, j};
    const double w = sum_of(whole);
    // The connected part of the exterior region, summed apart so that a dimer that
    // hardly forms keeps its weight instead of a difference of two near numbers: an
    // exterior helix across the junction connects whatever lies before it; any other
    // keeps the region before it connected or not.
    double connected = j > 0 ? in_connected_[j - 1] : 0;
    rec_.candidates_exterior(j, possible(), [&](loop_part part, cell_ref before, cell_ref helix, int k) {
      const double v = inside(helix);
      const double rest = junction.encloses(k, j) ? inside(before)
                          : before.kind == sub_cell::none ? 0
                                                          : in_connected_[before.j];
      connected += rest * v * weight(whole, part, before, helix);
    });
    if (!(w > 0) || !std::isfinite(w))
      ensemble_failure("the partition function left the range of the floating-point scale");
    int e = 0;
    std::frexp(w, &e);  // w = m 2^e with m in [1/2, 1)
    if (e < 0) e = 0;
    const double factor = std::ldexp(1.0, -e);
    for (int i = 0; i < j; ++i) in_[0][at(0, i, j)] *= factor;
    for (sub_cell kind : kColumn) {
      const int k = slot(kind);
      if (in_[k].empty()) continue;
      for (int i = j - 1; i >= 0; --i) in_[k][at(k, i, j)] *= factor;
    }
    in_w_[j] = w * factor;
    in_connected_[j] = connected * factor;
    exponent_[j + 1] = exponent_[j] + e;
    log_scale += e * kLn2;
  }
  log_z_ = std::log(in_w_[n_ - 1]) + log_scale;
  const double c = in_connected_[n_ - 1];
  log_connected_ = c > 0 ? std::log(c) + log_scale : -INFINITY;
}

// ---- the outside pass and pair probabilities ----

void p_partition::run_outside() {
  if (outside_done_) return;
  outside_done_ = true;
  for (int k = 0; k < 5; ++k) out_[k].assign(in_[k].size(), 0.0);
  out_w_.assign(n_, 0.0);
  out_w_[n_ - 1] = 1;
  // Each cell hands its outside weight to the cells of its candidates, in the reverse
  // of the inside order, so that a cell is complete before it is handed on.
  auto hand_down = [this](cell_ref c) {
    const double o = outside(c);
    if (o == 0 || inside(c) == 0) return;  // no candidate of c has any weight
    candidates(c, [this, c, o](loop_part part, cell_ref a, cell_ref b) {
      const double ia = inside(a), ib = inside(b);
      const double w = o * weight(c, part, a, b);
      if (is_cell(a)) outside(a) += w * ib;
      if (is_cell(b)) outside(b) += w * ia;
    });
  };
  for (int j = n_ - 1; j >= 0; --j) hand_down({sub_cell::exterior, 0, j});
  static constexpr sub_cell kColumn[] = {sub_cell::junction_stretch, sub_cell::junction_branch,
                                         sub_cell::stretch, sub_cell::branch};
  for (int j = n_ - 1; j >= 0; --j) {
    for (sub_cell kind : kColumn) {
      if (out_[slot(kind)].empty()) continue;
      for (int i = 0; i < j; ++i) hand_down({kind, i, j});
    }
    for (int i = j - 1; i >= 0; --i) hand_down({sub_cell::pair, i, j});
  }
}

double p_partition::pair_probability(int i, int j) {
  if (i > j) std::swap(i, j);
  if (i < 0 || j >= n_ || i == j) return 0;
  run_outside();
  const std::size_t k = at(0, i, j);
  return in_[0][k] * out_[0][k] / in_w_[n_ - 1];
}

std::vector<base_pair_probability> p_partition::pair_probabilities(double threshold) {
  run_outside();
  std::vector<base_pair_probability> out;
  for (int i = 0; i < n_; ++i)
    for (int j = i + 1; j < n_; ++j) {
      const std::size_t k = at(0, i, j);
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
    candidates(c, [&](loop_part part, cell_ref a, cell_ref b) {
      if (found || span(c) - span(a) - span(b) != own || !fits(a) || !fits(b)) return;
      found = true;
      energy += part.energy;
      if (a.kind != sub_cell::none) todo.push_back(a);
      if (b.kind != sub_cell::none) todo.push_back(b);
    });
    if (!found || energy >= kImpossibleEnergy) return INF;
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
  std::mt19937_64 random(seed);
  auto uniform = [&random] { return static_cast<double>(random() >> 11) * 0x1.0p-53; };
  std::vector<std::string> samples;
  std::vector<cell_ref> todo;
  for (int s = 0; s < count; ++s) {
    std::string structure(n_, '.');
    todo.assign(1, {sub_cell::exterior, 0, n_ - 1});
    while (!todo.empty()) {
      const cell_ref c = todo.back();
      todo.pop_back();
      if (c.kind == sub_cell::pair) {
        structure[c.i] = '(';
        structure[c.j] = ')';
      }
      // The candidates' weights are summed afresh, so that the draw never falls past
      // the last of them by rounding.
      const double r = uniform() * sum_of(c);
      double running = 0;
      bool taken = false;
      cell_ref last_a = cell_ref::nothing(), last_b = cell_ref::nothing();
      candidates(c, [&](loop_part part, cell_ref a, cell_ref b) {
        if (taken) return;
        const double inner = inside(a) * inside(b);
        if (inner == 0) return;
        const double w = inner * weight(c, part, a, b);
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

double duohelix_ensemble_energy(const model_tables& t, char* sequence1, char* sequence2) {
  return p_partition(sequence1, sequence2, t).ensemble_energy();
}

double duohelix_ensemble_energy(char* sequence1, char* sequence2) {
  return duohelix_ensemble_energy(process_tables(), sequence1, sequence2);
}

dimer_constants duohelix_dimer_constants(const model_tables& t, char* sequence_a,
                                         char* sequence_b) {
  char empty[] = "";
  const double za = p_partition(sequence_a, empty, t).log_partition();
  const double zb = p_partition(sequence_b, empty, t).log_partition();
  // A structure with no pair across the junction is scored as its two strands alone
  // (its exterior helices take no dangle across the junction and no loop of it pays the
  // initiation): the dimer is the connected part, and its weight relative to the
  // strands alone is the equilibrium constant. A homodimer's two strands cannot be told
  // apart: the joined sequence lists each of its structures twice, once per order.
  auto constant = [&t](char* x, char* y, double zx, double zy) {
    return std::exp(p_partition(x, y, t).log_connected_partition() - zx - zy);
  };
  dimer_constants k;
  k.AB = constant(sequence_a, sequence_b, za, zb);
  k.AA = constant(sequence_a, sequence_a, za, za) / 2;
  k.BB = constant(sequence_b, sequence_b, zb, zb) / 2;
  return k;
}

dimer_constants duohelix_dimer_constants(char* sequence_a, char* sequence_b) {
  return duohelix_dimer_constants(process_tables(), sequence_a, sequence_b);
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

dimer_concentrations duohelix_dimer_concentrations(const model_tables& t, char* sequence_a,
                                                   char* sequence_b, double total_a,
                                                   double total_b) {
  return dimer_equilibrium(duohelix_dimer_constants(t, sequence_a, sequence_b), total_a, total_b);
}

dimer_concentrations duohelix_dimer_concentrations(char* sequence_a, char* sequence_b,
                                                   double total_a, double total_b) {
  return duohelix_dimer_concentrations(process_tables(), sequence_a, sequence_b, total_a,
                                       total_b);
}
