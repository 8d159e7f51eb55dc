// The complexes of a tube as multisets with their cyclic orders, and the equilibrium of
// mass action solved as a convex problem in the strands' log activities.
#include "tube.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "helixkit/parameter_set.h"

namespace helixkit {

namespace {

[[noreturn]] void refuse(const std::string& message) { throw error(message); }

// The rotation of order by k places to the left.
std::vector<int> rotated(const std::vector<int>& order, std::size_t k) {
  std::vector<int> r(order.begin() + static_cast<std::ptrdiff_t>(k), order.end());
  r.insert(r.end(), order.begin(), order.begin() + static_cast<std::ptrdiff_t>(k));
  return r;
}

// The canonical rotation: the least of the rotations that start with the smallest index
// (the least of all rotations is one of those).
std::vector<int> canonical_rotation(const std::vector<int>& order) {
  std::vector<int> best = order;
  for (std::size_t k = 1; k < order.size(); ++k) best = std::min(best, rotated(order, k));
  return best;
}

void add_multisets(int strands, std::size_t size, std::vector<int>& current,
                   std::vector<std::vector<int>>& out) {
  if (current.size() == size) {
    out.push_back(current);
    return;
  }
  for (int k = current.empty() ? 0 : current.back(); k < strands; ++k) {
    current.push_back(k);
    add_multisets(strands, size, current, out);
    current.pop_back();
  }
}

// expm1(u) - u without the loss of its leading terms for small u.
double expm1_less_linear(double u) {
  if (std::fabs(u) < 1e-3) return u * u * (0.5 + u * (1.0 / 6 + u * (1.0 / 24 + u / 120)));
  return std::expm1(u) - u;
}

// Solves A x = b for the symmetric positive definite A (n x n, row-major, overwritten by
// its Cholesky factor); false when A is not positive definite.
bool cholesky_solve(std::vector<double>& a, std::vector<double>& b, std::size_t n) {
  for (std::size_t j = 0; j < n; ++j) {
    double d = a[j * n + j];
    for (std::size_t k = 0; k < j; ++k) d -= a[j * n + k] * a[j * n + k];
    if (!(d > 0)) return false;
    const double root = std::sqrt(d);
    a[j * n + j] = root;
    for (std::size_t i = j + 1; i < n; ++i) {
      double v = a[i * n + j];
      for (std::size_t k = 0; k < j; ++k) v -= a[i * n + k] * a[j * n + k];
      a[i * n + j] = v / root;
    }
  }
  for (std::size_t i = 0; i < n; ++i) {
    double v = b[i];
    for (std::size_t k = 0; k < i; ++k) v -= a[i * n + k] * b[k];
    b[i] = v / a[i * n + i];
  }
  for (std::size_t i = n; i-- > 0;) {
    double v = b[i];
    for (std::size_t k = i + 1; k < n; ++k) v -= a[k * n + i] * b[k];
    b[i] = v / a[i * n + i];
  }
  return true;
}

// A complex of the scaled problem: its strands with their counts and its scaled ln Q.
struct term {
  int strand[4];
  double count[4];
  int distinct;
  double log_q;
  std::size_t index;  // in the problem
};

// The problem in units of the largest total, so that every total lies in (0, 1]:
// y_c = [c] / scale = exp(b_c + n_c . mu), b_c = ln Q_c + (|c| - 1) ln scale.
class scaled_tube {
 public:
  explicit scaled_tube(const tube_problem& p) : n_(p.totals.size()) {
    if (p.complexes.size() != p.log_q.size())
      refuse("tube: each complex needs its partition function");
    scale_ = 0;
    for (std::size_t k = 0; k < n_; ++k) {
      if (!(std::isfinite(p.totals[k]) && p.totals[k] > 0))
        refuse("tube: strand " + std::to_string(k + 1) +
               " needs a total concentration above 0 mol/L");
      scale_ = std::max(scale_, p.totals[k]);
    }
    const double log_scale = std::log(scale_);
    std::vector<bool> alone(n_, false);
    for (std::size_t c = 0; c < p.complexes.size(); ++c) {
      const std::vector<int>& strands = p.complexes[c];
      if (strands.empty() || strands.size() > 4)
        refuse("tube: a complex holds 1 to 4 strands, not " + std::to_string(strands.size()));
      if (std::isnan(p.log_q[c]) || p.log_q[c] == std::numeric_limits<double>::infinity())
        refuse("tube: a complex's partition function is not a finite number");
      term t{};
      for (int s : strands) {
        if (s < 0 || static_cast<std::size_t>(s) >= n_)
          refuse("tube: a complex names strand " + std::to_string(s) + " of " +
                 std::to_string(n_));
        int k = 0;
        while (k < t.distinct && t.strand[k] != s) ++k;
        if (k == t.distinct) {
          t.strand[k] = s;
          t.count[k] = 0;
          ++t.distinct;
        }
        t.count[k] += 1;
      }
      if (strands.size() == 1 && std::isfinite(p.log_q[c])) alone[strands[0]] = true;
      if (!std::isfinite(p.log_q[c])) continue;  // no structure: never formed
      t.log_q = p.log_q[c] + static_cast<double>(strands.size() - 1) * log_scale;
      t.index = c;
      terms_.push_back(t);
    }
    for (std::size_t k = 0; k < n_; ++k) {
      if (!alone[k]) refuse("tube: strand " + std::to_string(k + 1) + " has no monomer");
      x_.push_back(p.totals[k] / scale_);
    }
  }

  std::size_t strands() const { return n_; }
  double scale() const { return scale_; }
  const std::vector<term>& terms() const { return terms_; }
  const std::vector<double>& totals() const { return x_; }

  // A start where no complex weighs more than the largest total: each strand's activity
  // lowered by the strongest ln Q per strand of its complexes.
  std::vector<double> start() const {
    std::vector<double> strongest(n_, 0.0);
    for (const term& t : terms_) {
      double size = 0;
      for (int k = 0; k < t.distinct; ++k) size += t.count[k];
      for (int k = 0; k < t.distinct; ++k)
        strongest[t.strand[k]] = std::max(strongest[t.strand[k]], t.log_q / size);
    }
    std::vector<double> mu(n_);
    for (std::size_t k = 0; k < n_; ++k) mu[k] = std::log(x_[k]) - strongest[k];
    return mu;
  }

  double exponent(const term& t, const std::vector<double>& mu) const {
    double e = t.log_q;
    for (int k = 0; k < t.distinct; ++k) e += t.count[k] * mu[t.strand[k]];
    return e;
  }

  // The mass-balance residual g_k = sum_c n_kc y_c - x_k, and its largest relative size.
  double residual(const std::vector<double>& y, std::vector<double>& g) const {
    g.assign(n_, 0.0);
    for (std::size_t c = 0; c < terms_.size(); ++c)
      for (int k = 0; k < terms_[c].distinct; ++k)
        g[terms_[c].strand[k]] += terms_[c].count[k] * y[c];
    double worst = 0;
    for (std::size_t k = 0; k < n_; ++k) {
      g[k] -= x_[k];
      const double relative = std::fabs(g[k]) / x_[k];
      worst = std::isnan(relative) ? relative : std::max(worst, relative);
    }
    return worst;
  }

  // The Newton step -H^-1 g, H = sum_c y_c n_c n_c^T, solved with H scaled to a unit
  // diagonal and, where rounding leaves it singular, a small ridge.
  std::vector<double> newton_step(const std::vector<double>& y, const std::vector<double>& g) const {
    std::vector<double> h(n_ * n_, 0.0);
    for (std::size_t c = 0; c < terms_.size(); ++c) {
      const term& t = terms_[c];
      for (int a = 0; a < t.distinct; ++a)
        for (int b = 0; b < t.distinct; ++b)
          h[t.strand[a] * n_ + t.strand[b]] += t.count[a] * t.count[b] * y[c];
    }
    std::vector<double> d(n_);
    for (std::size_t k = 0; k < n_; ++k) {
      const double diagonal = h[k * n_ + k];
      d[k] = diagonal > 0 && std::isfinite(diagonal) ? 1 / std::sqrt(diagonal) : 1;
    }
    for (std::size_t i = 0; i < n_; ++i)
      for (std::size_t j = 0; j < n_; ++j) h[i * n_ + j] *= d[i] * d[j];
    for (double ridge = 1e-13; ridge < 1; ridge *= 100) {
      std::vector<double> a = h, step(n_);
      for (std::size_t k = 0; k < n_; ++k) {
        a[k * n_ + k] += ridge;
        step[k] = -d[k] * g[k];
      }
      if (!cholesky_solve(a, step, n_)) continue;
      for (std::size_t k = 0; k < n_; ++k) step[k] *= d[k];
      return step;
    }
    return {};
  }

 private:
  std::size_t n_;
  double scale_;
  std::vector<term> terms_;
  std::vector<double> x_;
};

// Above this exponent a weight would leave the range of a double.
constexpr double kLargestExponent = 700;
// The largest change of a log activity in one step.
constexpr double kLargestStep = 25;
constexpr int kMostIterations = 1000;

}  // namespace

std::vector<std::vector<int>> tube_multisets(int strands, int max_size) {
  std::vector<std::vector<int>> out;
  std::vector<int> current;
  for (int size = 1; size <= max_size; ++size) add_multisets(strands, size, current, out);
  return out;
}

double tube_multiset_count(int strands, int max_size) {
  // Multisets of size s out of n: C(n + s - 1, s).
  double total = 0;
  for (int size = 1; size <= max_size; ++size) {
    double count = 1;
    for (int k = 0; k < size; ++k) count = count * (strands + k) / (k + 1);
    total += count;
  }
  return total;
}

std::vector<std::vector<int>> cyclic_orders(const std::vector<int>& multiset) {
  std::vector<int> rest = multiset;
  std::sort(rest.begin(), rest.end());
  std::vector<std::vector<int>> orders;
  if (rest.empty()) return orders;
  // Every order starts with the smallest index; the rest in each of its distinct orders.
  const int first = rest.front();
  rest.erase(rest.begin());
  do {
    std::vector<int> order = {first};
    order.insert(order.end(), rest.begin(), rest.end());
    orders.push_back(canonical_rotation(order));
  } while (std::next_permutation(rest.begin(), rest.end()));
  std::sort(orders.begin(), orders.end());
  orders.erase(std::unique(orders.begin(), orders.end()), orders.end());
  return orders;
}

int symmetry_number(const std::vector<int>& order) {
  int same = 1;
  for (std::size_t k = 1; k < order.size(); ++k)
    if (rotated(order, k) == order) ++same;
  return same;
}

tube_solution solve_tube(const tube_problem& problem) {
  const scaled_tube tube(problem);
  const std::vector<term>& terms = tube.terms();
  const std::size_t m = terms.size();
  std::vector<double> mu = tube.start(), s(m), y(m), g;
  auto weigh = [&] {
    for (std::size_t c = 0; c < m; ++c) {
      s[c] = tube.exponent(terms[c], mu);
      y[c] = std::exp(s[c]);
    }
  };
  tube_solution solution;
  weigh();
  double error = tube.residual(y, g);
  // Newton's method on the convex F(mu) = -x . mu + sum_c exp(b_c + n_c . mu), whose
  // gradient is the mass-balance residual; the line search compares F along the step
  // through F(mu + t D) - F(mu) = t g . D + sum_c y_c (expm1(t n_c . D) - t n_c . D),
  // exact to rounding however close to the minimum.
  std::vector<double> slope(m);
  while (solution.iterations < kMostIterations && !(error <= 1e-13)) {
    std::vector<double> step = tube.newton_step(y, g);
    if (step.empty()) break;
    double largest = 0, descent = 0;
    for (std::size_t k = 0; k < step.size(); ++k) {
      largest = std::max(largest, std::fabs(step[k]));
      descent += g[k] * step[k];
    }
    if (!(descent < 0) || !std::isfinite(largest)) break;
    if (largest > kLargestStep) {
      for (double& v : step) v *= kLargestStep / largest;
      descent *= kLargestStep / largest;
    }
    for (std::size_t c = 0; c < m; ++c) {
      slope[c] = 0;
      for (int k = 0; k < terms[c].distinct; ++k)
        slope[c] += terms[c].count[k] * step[terms[c].strand[k]];
    }
    double t = 1;
    bool accepted = false;
    for (; t > 1e-20; t /= 2) {
      double change = t * descent;
      bool fits = true;
      for (std::size_t c = 0; c < m && fits; ++c) {
        fits = s[c] + t * slope[c] < kLargestExponent;
        change += y[c] * expm1_less_linear(t * slope[c]);
      }
      if (fits && change <= 1e-4 * t * descent) {
        accepted = true;
        break;
      }
    }
    if (!accepted) break;  // no step lowers F: rounding is all that is left
    for (std::size_t k = 0; k < mu.size(); ++k) mu[k] += t * step[k];
    weigh();
    error = tube.residual(y, g);
    ++solution.iterations;
  }
  solution.error = error;
  if (!(error <= kTubeTolerance)) {
    std::size_t worst = 0;
    for (std::size_t k = 0; k < g.size(); ++k)
      if (!(std::fabs(g[k]) / tube.totals()[k] <= std::fabs(g[worst]) / tube.totals()[worst]))
        worst = k;
    char text[256];
    std::snprintf(text, sizeof text,
                  "tube: the equilibrium cannot be solved: after %d Newton steps the mass "
                  "balance of strand %zu is off by %.3g of its total (at most %g allowed)",
                  solution.iterations, worst + 1, std::fabs(g[worst]) / tube.totals()[worst],
                  kTubeTolerance);
    refuse(text);
  }
  solution.concentrations.assign(problem.complexes.size(), 0.0);
  for (std::size_t c = 0; c < m; ++c)
    solution.concentrations[terms[c].index] = y[c] * tube.scale();
  return solution;
}

}  // namespace helixkit
