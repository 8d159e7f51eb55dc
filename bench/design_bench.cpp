// The word-set design against a simple greedy on the same conditions: DNA at 37 degrees,
// GC 40-60 %, no run of 4, a Tm window 6 degrees wide at 1 uM each strand and 1 M Na+,
// hairpins no stronger than -2 kcal/mol, every combination counted.
//
//   design_bench [SECONDS [COUNTxLENGTH ...]]     (default: 60 96x12 16x20)
//
// The greedy draws a pool of 1500 words that keep the rules of one word, folds every pair of
// the pool on all cores (helixkit::crosstalk, three modes), and adds the candidates in a
// random order when they are compatible with every word chosen so far; the threshold is the
// strictest at which one of 20 orders reaches the whole set. Both report the worst
// off-target of their set; the design also the longest stretch that strands of two different
// words share, and how many pairs of words share a stretch of 5 or more. Not part of the
// test suite: each case runs for its full time.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "helixkit/design.h"
#include "helixkit/helixkit.h"

namespace {

std::string wcc(const std::string& w) {
  std::string c(w.rbegin(), w.rend());
  for (char& b : c) b = b == 'A' ? 'T' : b == 'T' ? 'A' : b == 'C' ? 'G' : 'C';
  return c;
}

// The Tm window of the case: 6 degrees about the median Tm of words of the sequence rules.
struct conditions {
  int count, length;
  double tm_min, tm_max;
};

bool sequence_rules(const std::string& w) {
  const long gc = std::count_if(w.begin(), w.end(), [](char c) { return c == 'G' || c == 'C'; });
  const double f = static_cast<double>(gc) / w.size();
  if (f < 0.4 - 1e-9 || f > 0.6 + 1e-9) return false;
  for (std::size_t k = 3; k < w.size(); ++k)
    if (w[k] == w[k - 1] && w[k] == w[k - 2] && w[k] == w[k - 3]) return false;
  return true;
}

double tm_of(const helixkit::parameter_set& set, const std::string& w) {
  const std::string duplex = std::string(w.size(), '(') + '&' + std::string(w.size(), ')');
  return helixkit::melting_temperature(set, w, wcc(w), duplex, 1e-6, 1e-6, 1.0).value_or(0);
}

std::string random_word(std::mt19937_64& rng, int length) {
  for (;;) {
    std::string w(length, 'A');
    for (char& c : w) c = "ACGT"[rng() % 4];
    if (sequence_rules(w) && w != wcc(w)) return w;
  }
}

double median_tm(const helixkit::parameter_set& set, int length) {
  std::mt19937_64 rng(99);
  std::vector<double> tms;
  for (int k = 0; k < 2001; ++k) tms.push_back(tm_of(set, random_word(rng, length)));
  std::nth_element(tms.begin(), tms.begin() + 1000, tms.end());
  return tms[1000];
}

// The greedy of the pool, and the worst off-target it reaches.
double greedy(const helixkit::parameter_set& set, const conditions& c, double& seconds) {
  const auto start = std::chrono::steady_clock::now();
  std::mt19937_64 rng(1);
  std::vector<std::string> pool;
  while (pool.size() < 1500) {
    const std::string w = random_word(rng, c.length);
    if (std::find(pool.begin(), pool.end(), w) != pool.end() ||
        std::find(pool.begin(), pool.end(), wcc(w)) != pool.end())
      continue;
    const double tm = tm_of(set, w);
    if (tm < c.tm_min || tm > c.tm_max) continue;
    if (helixkit::mfe(set, w).energy < -2.0 || helixkit::mfe(set, wcc(w)).energy < -2.0) continue;
    pool.push_back(w);
  }
  const std::size_t P = pool.size();
  const std::vector<double> wc = helixkit::crosstalk(set, pool, helixkit::crosstalk_mode::word_complement);
  const std::vector<double> ww = helixkit::crosstalk(set, pool, helixkit::crosstalk_mode::word_word);
  const std::vector<double> cc =
      helixkit::crosstalk(set, pool, helixkit::crosstalk_mode::complement_complement);
  std::vector<double> value(P * P), self(P);
  std::vector<double> thresholds;
  for (std::size_t i = 0; i < P; ++i) {
    self[i] = std::min(ww[i * P + i], cc[i * P + i]);
    thresholds.push_back(self[i]);
    for (std::size_t j = 0; j < P; ++j)
      if (j != i) {
        value[i * P + j] = std::min({wc[i * P + j], wc[j * P + i], ww[i * P + j], cc[i * P + j]});
        if (j < i) thresholds.push_back(value[i * P + j]);
      }
  }
  std::sort(thresholds.begin(), thresholds.end());
  thresholds.erase(std::unique(thresholds.begin(), thresholds.end()), thresholds.end());
  std::vector<std::vector<std::size_t>> orders(20);
  for (auto& o : orders) {
    for (std::size_t i = 0; i < P; ++i) o.push_back(i);
    std::shuffle(o.begin(), o.end(), rng);
  }
  auto reaches = [&](double t) {
    for (const auto& o : orders) {
      std::vector<std::size_t> chosen;
      for (std::size_t i : o) {
        if (self[i] < t) continue;
        bool ok = true;
        for (std::size_t j : chosen) ok = ok && value[i * P + j] >= t;
        if (ok) chosen.push_back(i);
        if (chosen.size() == static_cast<std::size_t>(c.count)) return true;
      }
    }
    return false;
  };
  std::size_t low = 0, high = thresholds.size();
  while (high - low > 1) {
    const std::size_t mid = (low + high) / 2;
    (reaches(thresholds[mid]) ? low : high) = mid;
  }
  seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return thresholds[low];
}

// The longest stretch shared by strands of two different words, and the pairs of words that
// share one of at least 5 bases.
void shared_stretches(const helixkit::design_result& d, int& longest, int& pairs5) {
  longest = 0;
  pairs5 = 0;
  const std::size_t n = d.words.size();
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = i + 1; j < n; ++j) {
      int best = 0;
      for (const std::string& a : {d.words[i].word, d.words[i].complement})
        for (const std::string& b : {d.words[j].word, d.words[j].complement})
          for (std::size_t x = 0; x < a.size(); ++x)
            for (std::size_t y = 0; y < b.size(); ++y) {
              int k = 0;
              while (x + k < a.size() && y + k < b.size() && a[x + k] == b[y + k]) ++k;
              best = std::max(best, k);
            }
      longest = std::max(longest, best);
      if (best >= 5) ++pairs5;
    }
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 60.0;
  std::vector<std::string> cases;
  for (int k = 2; k < argc; ++k) cases.push_back(argv[k]);
  if (cases.empty()) cases = {"96x12", "16x20"};
  const helixkit::parameter_set set = helixkit::parameter_set::load("dna", 37.0);
  std::printf("case\ttm_window\tdesign_worst\tdesign_s\tended\trounds\tgreedy_worst\tgreedy_s\t"
              "longest_shared\tpairs_sharing_5\n");
  for (const std::string& text : cases) {
    conditions c{};
    if (std::sscanf(text.c_str(), "%dx%d", &c.count, &c.length) != 2) return 2;
    const double median = median_tm(set, c.length);
    c.tm_min = std::round(median) - 3;
    c.tm_max = std::round(median) + 3;
    helixkit::design_request r;
    r.count = c.count;
    r.length = c.length;
    r.gc_min = 0.4;
    r.gc_max = 0.6;
    r.max_run = 3;
    r.tm_min = c.tm_min;
    r.tm_max = c.tm_max;
    r.max_hairpin = -2.0;
    r.concentration = 1e-6;
    r.sodium = 1.0;
    r.time_limit = seconds;
    const helixkit::design_result d = helixkit::design(set, r);
    double greedy_seconds = 0;
    const double g = greedy(set, c, greedy_seconds);
    int longest = 0, pairs5 = 0;
    shared_stretches(d, longest, pairs5);
    std::printf("%s\t%.0f:%.0f\t%.2f\t%.1f\t%s\t%ld\t%.2f\t%.1f\t%d\t%d\n", text.c_str(), c.tm_min,
                c.tm_max, d.worst_offtarget.value_or(0), d.seconds, d.ended.c_str(), d.rounds, g,
                greedy_seconds, longest, pairs5);
    std::fflush(stdout);
  }
}
