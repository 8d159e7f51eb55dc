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

namespace {

std::vector<std::string> strands_of(const char* seq1, const char* seq2) {
  std::vector<std::string> strands{seq1};
  if (seq2 != nullptr && seq2[0] != '\0') strands.emplace_back(seq2);
  return strands;
}

}  // namespace

p_partition::p_partition(char* seq1, char* seq2, const model_tables& set)
    : p_partition(strands_of(seq1, seq2), set, ensemble_scope::every_structure) {}

p_partition::p_partition(const std::vector<std::string>& strands, const model_tables& set,
                         ensemble_scope scope)
    : tables(set), scope_(scope), rt_(ensemble_rt(set)), rec_(nullptr, -1, 0, set) {
  for (const std::string& strand : strands) {
    check_sequence(strand.c_str());
    if (!sequence_.empty()) ends_.push_back(static_cast<int>(sequence_.size()) - 1);
    sequence_ += strand;
  }
  link_ = ends_.size() == 1 ? ends_[0] : -1;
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
  if (ends_.size() > 1) rec_.ends = junction_set{ends_.data(), static_cast<int>(ends_.size())};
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
    if ((k == 3 || k == 4) && ends_.empty()) continue;
    in_[k].assign(cells, 0.0);
  }
  in_w_.assign(n_, 0.0);
  in_connected_.assign(n_, 0.0);
  exponent_.assign(n_ + 1, 0);
  fill();
}

p_partition::~p_partition() = default;

// Kept apart from sum_of: each strand-end type's candidates inline into their own copy.
template <class Break>
[[gnu::noinline, gnu::flatten]] double p_partition::sum_with(const Break& ends, cell_ref c) const {
  double sum = 0;
  // No test for a zero inside weight: its product is 0, and the test would cost more
  // than the product where zeros and weights alternate unpredictably.
  rec_.candidates(ends, c, possible(), [this, c, &sum](loop_part part, cell_ref a, cell_ref b) {
    sum += inside(a) * inside(b) * weight(c, part, a, b);
  });
  return sum;
}

double p_partition::sum_of(cell_ref c) const {
  if (ends_.size() > 1) return sum_with(rec_.ends, c);
  return sum_with(loop_terms::strand_break{link_}, c);
}

void p_partition::fill() {
  static constexpr sub_cell kColumn[] = {sub_cell::branch, sub_cell::stretch,
                                         sub_cell::junction_branch, sub_cell::junction_stretch};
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
    // The connected part of the exterior region, summed apart so that a complex that
    // hardly forms keeps its weight instead of a difference of two near numbers.
    const double connected = sum_of({sub_cell::connected, 0, j});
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

template <class Break>
[[gnu::noinline, gnu::flatten]] void p_partition::hand_down(const Break& ends, cell_ref c) {
  const double o = outside(c);
  if (o == 0 || inside(c) == 0) return;  // no candidate of c has any weight
  rec_.candidates(ends, c, possible(), [this, c, o](loop_part part, cell_ref a, cell_ref b) {
    const double ia = inside(a), ib = inside(b);
    const double w = o * weight(c, part, a, b);
    if (is_cell(a)) outside(a) += w * ib;
    if (is_cell(b)) outside(b) += w * ia;
  });
}

void p_partition::run_outside() {
  if (outside_done_) return;
  outside_done_ = true;
  for (int k = 0; k < 5; ++k) out_[k].assign(in_[k].size(), 0.0);
  out_w_.assign(n_, 0.0);
  out_connected_.assign(n_, 0.0);
  outside(root()) = 1;
  // Each cell hands its outside weight to the cells of its candidates, in the reverse
  // of the inside order, so that a cell is complete before it is handed on.
  auto hand_down = [this](cell_ref c) {
    if (ends_.size() > 1) {
      this->hand_down(rec_.ends, c);
    } else {
      this->hand_down(loop_terms::strand_break{link_}, c);
    }
  };
  for (int j = n_ - 1; j >= 0; --j) {
    hand_down({sub_cell::connected, 0, j});
    hand_down({sub_cell::exterior, 0, j});
  }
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
  if (inside(root()) == 0) return 0;  // a complex with no connected structure
  return in_[0][k] * out_[0][k] / inside(root());
}

std::vector<base_pair_probability> p_partition::pair_probabilities(double threshold) {
  run_outside();
  std::vector<base_pair_probability> out;
  if (inside(root()) == 0) return out;
  for (int i = 0; i < n_; ++i)
    for (int j = i + 1; j < n_; ++j) {
      const std::size_t k = at(0, i, j);
      if (in_[0][k] == 0) continue;
      const double p = in_[0][k] * out_[0][k] / inside(root());
      if (p >= threshold) out.push_back({i, j, p});
    }
  return out;
}

// ---- a given structure ----

int p_partition::structure_energy(const std::string& given) const {
  std::string s = given;
  const int blanks = static_cast<int>(ends_.size());
  if (blanks > 0 && static_cast<int>(s.size()) == n_ + blanks) {
    bool at_ends = true;
    for (int k = 0; k < blanks; ++k) at_ends = at_ends && s[ends_[k] + 1 + k] == ' ';
    for (int k = blanks - 1; k >= 0 && at_ends; --k) s.erase(ends_[k] + 1 + k, 1);
  }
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
  // With three or more strands: the pairs around the gap after x, depth[x + 1], and
  // whether a strand end between a and b lies in the part of the stretch a..b that no
  // pair inside it covers.
  const junction_set set{ends_.data(), static_cast<int>(ends_.size())};
  const bool several_ends = ends_.size() > 1;
  std::vector<int> depth(n_ + 1, 0);
  for (int k = 0; k < n_; ++k)
    depth[k + 1] = depth[k] + (partner[k] > k ? 1 : 0) - (partner[k] >= 0 && partner[k] < k ? 1 : 0);
  auto end_in_loop = [&](int a, int b) {
    bool found = false;
    set.for_each_end(a, b, [&](int x) { found = found || depth[x + 1] == depth[a]; });
    return found;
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
        // No unpaired tail holds a strand end; with two strands no branch of the
        // junction loop spans the junction either.
        if (several_ends) return !set.encloses(k, c.j);
        return c.kind == sub_cell::branch ? !junction.encloses(k, c.j) : !junction.encloses(c.i, c.j);
      }
      case sub_cell::stretch:
        // The junction, if inside, lies within a branch, not in the loop.
        if (paired_in(c.i, c.j) == 0 || !closed(c.i, c.j)) return false;
        if (several_ends) return !end_in_loop(c.i, c.j);
        return !junction.encloses(c.i, c.j) || around_junction >= c.i;
      case sub_cell::junction_stretch:
        if (paired_in(c.i, c.j) == 0 || !closed(c.i, c.j)) return false;
        if (several_ends) return !end_in_loop(c.i, c.j);
        return !junction.encloses(c.i, c.j);
      case sub_cell::exterior:
      case sub_cell::connected: return closed(0, c.j);
    }
    return false;
  };
  // The structure decomposes one way: follow it from the exterior region down, adding
  // the parts of the candidates it takes.
  long long energy = 0;
  std::vector<cell_ref> todo{root()};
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
  return std::exp(-e / (100.0 * rt_) - log_complex_partition());
}

// ---- samples ----

std::vector<std::string> p_partition::sample(int count, std::uint64_t seed) const {
  std::mt19937_64 random(seed);
  auto uniform = [&random] { return static_cast<double>(random() >> 11) * 0x1.0p-53; };
  std::vector<std::string> samples;
  if (inside(root()) == 0) return samples;  // a complex with no connected structure
  std::vector<cell_ref> todo;
  for (int s = 0; s < count; ++s) {
    std::string structure(n_, '.');
    todo.assign(1, root());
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
    samples.push_back(with_blanks(structure));
  }
  return samples;
}

std::string p_partition::with_blanks(std::string structure) const {
  for (std::size_t k = ends_.size(); k-- > 0;)
    structure.insert(static_cast<std::size_t>(ends_[k]) + 1, 1, ' ');
  return structure;
}

// ---- a least structure ----

ensemble_least p_partition::least() const {
  // Least energies over the candidates of the weights, in the fill's order of cells.
  std::vector<int> cells[5];
  for (int k = 0; k < 5; ++k) cells[k].assign(in_[k].size(), INF);
  std::vector<int> exterior(n_, INF), connected(n_, INF);
  auto value = [&](cell_ref c) {
    switch (c.kind) {
      case sub_cell::none: return 0;
      case sub_cell::exterior: return exterior[c.j];
      case sub_cell::connected: return connected[c.j];
      case sub_cell::pair:
      case sub_cell::stretch:
      case sub_cell::branch:
      case sub_cell::junction_stretch:
      case sub_cell::junction_branch: break;
    }
    if (c.i >= c.j) return INF;
    const int k = slot(c.kind);
    return cells[k][at(k, c.i, c.j)];
  };
  // The least candidate of c, and the first of that energy in out (if given).
  auto best = [&](cell_ref c, cell_ref* a_out, cell_ref* b_out) {
    int least_energy = INF;
    candidates(c, [&](loop_part part, cell_ref a, cell_ref b) {
      const int e = part.energy + value(a) + value(b);
      if (e >= kImpossibleEnergy || e >= least_energy) return;
      least_energy = e;
      if (a_out != nullptr) {
        *a_out = a;
        *b_out = b;
      }
    });
    return least_energy;
  };
  static constexpr sub_cell kColumn[] = {sub_cell::branch, sub_cell::stretch,
                                         sub_cell::junction_branch, sub_cell::junction_stretch};
  for (int j = 0; j < n_; ++j) {
    for (int i = 0; i < j; ++i) cells[0][at(0, i, j)] = best({sub_cell::pair, i, j}, nullptr, nullptr);
    for (sub_cell kind : kColumn) {
      const int k = slot(kind);
      if (cells[k].empty()) continue;
      for (int i = j - 1; i >= 0; --i) cells[k][at(k, i, j)] = best({kind, i, j}, nullptr, nullptr);
    }
    exterior[j] = best({sub_cell::exterior, 0, j}, nullptr, nullptr);
    connected[j] = best({sub_cell::connected, 0, j}, nullptr, nullptr);
  }
  ensemble_least result{value(root()), std::string()};
  if (result.energy >= INF) return result;
  std::string structure(n_, '.');
  std::vector<cell_ref> todo{root()};
  while (!todo.empty()) {
    const cell_ref c = todo.back();
    todo.pop_back();
    if (c.kind == sub_cell::pair) {
      structure[c.i] = '(';
      structure[c.j] = ')';
    }
    cell_ref a = cell_ref::nothing(), b = cell_ref::nothing();
    best(c, &a, &b);
    if (a.kind != sub_cell::none) todo.push_back(a);
    if (b.kind != sub_cell::none) todo.push_back(b);
  }
  result.structure = with_blanks(structure);
  return result;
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
