// The search for a word set (docs/design.md): a pool of candidates that keep every rule of
// one word, the interactions of every pair of the pool, a large set of candidates that are
// compatible at the strictest threshold the selection reaches, then rounds of local
// improvement that replace a word of the worst pair, refolding only the new word against
// the others.
//
// Every random choice is made on the calling thread in a fixed order; the threads only
// fold, each into its own slot, and their results are taken in slot order. So the steps
// are the same for any number of threads, and a time limit or a stop only decides how far
// they get.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <random>
#include <unordered_set>

#include "design_internal.h"
#include "ordered_parallel.h"
#include "parameter_data.h"

namespace helixkit {

namespace {

using namespace design_detail;

// Candidates generated, then judged on the threads, in batches of this many.
constexpr std::size_t kBatch = 256;
// Fresh candidates tried for a word of the worst pair in one improvement round.
constexpr std::size_t kRoundCandidates = 256;
// Improvement rounds in a row without a better set before the search stops.
constexpr long kStallRounds = 2000;
// Words sampled for the Tm window's check.
constexpr int kTmSamples = 2000;

class search {
 public:
  search(const parameter_set& set, const design_request& r)
      : set_(set), r_(r), fold_(set.data().tables), rng_(r.seed),
        start_(std::chrono::steady_clock::now()), threads_(threads_to_use(r.threads)) {}

  design_result run();

 private:
  struct candidate {
    strands s;
    word_figures figures;
    bool kept = false;
    int self = kUnbounded;
  };

  double seconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }
  bool stopped() const { return r_.stop != nullptr && r_.stop->load(); }
  bool expired() const { return stopped() || seconds() >= r_.time_limit; }
  std::size_t below(std::size_t n) { return static_cast<std::size_t>(rng_() % n); }
  long folds_per_pair() const {
    return (r_.combinations & design_word_complement ? 2 : 0) +
           (r_.combinations & design_word_word ? 1 : 0) +
           (r_.combinations & design_complement_complement ? 1 : 0);
  }

  bool random_word(strands& out, const std::string* near = nullptr);
  bool fresh(const strands& s) const {
    return used_.count(s.word) == 0 && used_.count(s.complement) == 0 && s.word != s.complement;
  }
  void use(const strands& s) {
    used_.insert(s.word);
    used_.insert(s.complement);
  }
  void refuse_unreachable_tm();
  void build_pool();
  void pool_interactions();
  std::vector<std::size_t> select(int threshold, std::uint64_t order_seed) const;
  void choose_set();
  void improve();
  void report(const char* phase);
  int worst_of_set(std::vector<std::size_t>* bad) const;
  design_result finish();

  const parameter_set& set_;
  const design_request& r_;
  folder fold_;
  std::mt19937_64 rng_;
  std::chrono::steady_clock::time_point start_;
  int threads_;
  std::unordered_set<std::string> used_;
  long folds_ = 0, candidates_ = 0, rounds_ = 0;
  std::string ended_ = "stalled";
  double last_report_ = -1;

  std::vector<candidate> pool_;
  std::size_t pool_rows_ = 0;       // the pool's first rows whose interactions are known
  std::vector<int> pool_matrix_;    // pool_.size() squared, row-major

  std::vector<candidate> words_;    // the set
  std::vector<int> set_matrix_;     // words_.size() squared
};

bool search::random_word(strands& out, const std::string* near) {
  const std::size_t L = static_cast<std::size_t>(r_.length);
  const std::string& letters = r_.alphabet;
  for (int attempt = 0; attempt < 10000; ++attempt) {
    std::string w;
    if (near != nullptr && attempt < 20) {
      // One to three letters of the given word changed.
      w = *near;
      const std::size_t changes = 1 + below(3);
      for (std::size_t c = 0; c < changes; ++c) {
        const std::size_t at = below(L);
        const char old = w[at];
        do w[at] = letters[below(letters.size())];
        while (w[at] == old);
      }
    } else {
      // Letter by letter, never a run longer than allowed.
      w.reserve(L);
      for (std::size_t k = 0; k < L; ++k) {
        const std::size_t run = r_.max_run > 0 ? static_cast<std::size_t>(r_.max_run) : L;
        bool full = k >= run;
        for (std::size_t back = 1; full && back <= run; ++back) full = w[k - back] == w[k - 1];
        char c;
        do c = letters[below(letters.size())];
        while (full && c == w[k - 1]);
        w += c;
      }
    }
    strands s{w, reverse_complement(w)};
    if (sequence_ok(r_, s) && fresh(s)) {
      out = std::move(s);
      return true;
    }
  }
  return false;
}

void search::report(const char* phase) {
  if (!r_.progress) return;
  const double now = seconds();
  if (last_report_ >= 0 && now - last_report_ < 0.2) return;
  last_report_ = now;
  design_progress p;
  p.seconds = now;
  p.phase = phase;
  p.words = static_cast<int>(words_.size());
  if (!words_.empty()) {
    const int worst = worst_of_set(nullptr);
    if (worst < kUnbounded) p.worst_offtarget = worst / 100.0;
    // The rules of one word hold by construction but for kept words; count and off-target.
    p.constraints = 2;
    p.constraints_met = (words_.size() == static_cast<std::size_t>(r_.count)) +
                        (!r_.max_offtarget || worst >= hundredths(*r_.max_offtarget));
  }
  p.rounds = rounds_;
  r_.progress(p);
}

void search::refuse_unreachable_tm() {
  if (!r_.tm_min && !r_.tm_max) return;
  // A generator of its own, so that the pool does not depend on this check.
  std::mt19937_64 saved = rng_;
  rng_.seed(r_.seed ^ 0x9e3779b97f4a7c15ULL);
  double low = 1e9, high = -1e9;
  bool inside = false;
  std::unordered_set<std::string> saved_used;
  saved_used.swap(used_);
  for (int k = 0; k < kTmSamples && !inside; ++k) {
    strands s;
    if (!random_word(s)) break;
    const double tm = tm_of(set_, r_, s);
    low = std::min(low, tm);
    high = std::max(high, tm);
    inside = !(r_.tm_min && tm < *r_.tm_min) && !(r_.tm_max && tm > *r_.tm_max);
  }
  saved_used.swap(used_);
  rng_ = saved;
  if (inside) return;
  char text[256];
  std::snprintf(text, sizeof text,
                "tm: no word reaches the window %.2f to %.2f C at these conditions: %d words of "
                "the sequence rules melt from %.2f to %.2f C",
                r_.tm_min.value_or(-1e9), r_.tm_max.value_or(1e9), kTmSamples, low, high);
  throw error(text);
}

void search::build_pool() {
  // The kept words come first, as they are.
  for (const std::string& w : r_.keep) {
    candidate c;
    c.s = {w, reverse_complement(w)};
    c.kept = true;
    c.figures = figures_of(set_, fold_, r_, c.s);
    c.self = self_value(r_, c.figures);
    folds_ += 4;
    use(c.s);
    pool_.push_back(std::move(c));
  }
  const std::size_t N = static_cast<std::size_t>(r_.count);
  const std::size_t target = std::max<std::size_t>(
      std::clamp<std::size_t>(20 * N, 200, 3000), 2 * N) + r_.keep.size();
  std::size_t tried = 0;
  std::vector<candidate> batch;
  while (pool_.size() < target && !expired()) {
    batch.clear();
    for (std::size_t k = 0; k < kBatch; ++k) {
      candidate c;
      if (!random_word(c.s)) break;
      use(c.s);
      batch.push_back(std::move(c));
    }
    if (batch.empty()) break;
    std::vector<char> good(batch.size(), 0);
    ordered_parallel(
        batch.size(), threads_, batch.size(),
        [&](std::size_t k) {
          batch[k].figures = figures_of(set_, fold_, r_, batch[k].s);
          good[k] = word_ok(r_, batch[k].figures);
        },
        nullptr, [&] { report("pool"); });
    folds_ += 4 * static_cast<long>(batch.size());
    tried += batch.size();
    for (std::size_t k = 0; k < batch.size() && pool_.size() < target; ++k)
      if (good[k]) {
        batch[k].self = self_value(r_, batch[k].figures);
        pool_.push_back(std::move(batch[k]));
      }
    const std::size_t found = pool_.size() - r_.keep.size();
    if (found == 0 && tried >= 20 * kBatch)
      throw error("no candidate: none of " + std::to_string(tried) +
                  " words of the sequence rules keeps the Tm window, the hairpin and the "
                  "homodimer bounds at these conditions");
    // Rare candidates: enough of them, and no end in sight.
    if (found >= 2 * N && tried >= 100 * target) break;
  }
  candidates_ = static_cast<long>(pool_.size() - r_.keep.size());
  report("pool");
}

void search::pool_interactions() {
  const std::size_t P = pool_.size();
  pool_matrix_.assign(P * P, kUnbounded);
  std::vector<char> done(P, 0);
  // Row i against the rows before it; a row not done ends the known part of the pool.
  ordered_parallel(
      P, threads_, P,
      [&](std::size_t i) {
        for (std::size_t j = 0; j < i; ++j) {
          // Long rows of long words look at the clock on the way.
          if (j % 64 == 0 && expired()) return;
          const int v = interaction_of(fold_, r_.combinations, pool_[i].s, pool_[j].s).value;
          pool_matrix_[i * P + j] = pool_matrix_[j * P + i] = v;
        }
        done[i] = 1;
      },
      [&](std::size_t i) {
        if (!done[i]) return false;
        pool_rows_ = i + 1;
        folds_ += static_cast<long>(i) * folds_per_pair();
        return true;
      },
      [&] { report("interactions"); });
}

// The kept words and, by the least-degree rule, as many further candidates of the known
// pool as the set needs, no two of them (nor one with a kept word) interacting below the
// threshold; ties between degrees go by a random order.
std::vector<std::size_t> search::select(int threshold, std::uint64_t order_seed) const {
  const std::size_t P = pool_.size(), K = r_.keep.size();
  const std::size_t need = static_cast<std::size_t>(r_.count) - K;
  std::vector<std::size_t> chosen;
  for (std::size_t k = 0; k < K; ++k) chosen.push_back(k);
  std::vector<char> alive(pool_rows_, 0);
  for (std::size_t i = K; i < pool_rows_; ++i) {
    bool ok = pool_[i].self >= threshold;
    for (std::size_t k = 0; ok && k < K; ++k) ok = pool_matrix_[i * P + k] >= threshold;
    alive[i] = ok;
  }
  std::vector<int> degree(pool_rows_, 0);
  for (std::size_t i = K; i < pool_rows_; ++i)
    if (alive[i])
      for (std::size_t j = K; j < pool_rows_; ++j)
        if (j != i && alive[j] && pool_matrix_[i * P + j] < threshold) ++degree[i];
  std::vector<std::uint64_t> order(pool_rows_);
  std::mt19937_64 g(order_seed);
  for (std::uint64_t& o : order) o = g();
  std::size_t picked = 0;
  while (picked < need) {
    std::size_t best = pool_rows_;
    for (std::size_t i = K; i < pool_rows_; ++i)
      if (alive[i] && (best == pool_rows_ || degree[i] < degree[best] ||
                       (degree[i] == degree[best] && order[i] < order[best])))
        best = i;
    if (best == pool_rows_) break;
    chosen.push_back(best);
    ++picked;
    alive[best] = 0;
    for (std::size_t u = K; u < pool_rows_; ++u) {
      if (!alive[u] || pool_matrix_[best * P + u] >= threshold) continue;
      alive[u] = 0;
      for (std::size_t w = K; w < pool_rows_; ++w)
        if (alive[w] && pool_matrix_[u * P + w] < threshold) --degree[w];
    }
  }
  return chosen;
}

void search::choose_set() {
  const std::size_t P = pool_.size(), K = r_.keep.size();
  // The thresholds worth trying: the values of the known pool, at most the kept words' own.
  int kept_cap = kUnbounded;
  for (std::size_t a = 0; a < K; ++a) {
    kept_cap = std::min(kept_cap, pool_[a].self);
    for (std::size_t b = 0; b < a; ++b) kept_cap = std::min(kept_cap, pool_matrix_[a * P + b]);
  }
  std::vector<int> values;
  for (std::size_t i = 0; i < pool_rows_; ++i) {
    if (pool_[i].self < kUnbounded) values.push_back(pool_[i].self);
    for (std::size_t j = 0; j < i; ++j) values.push_back(pool_matrix_[i * P + j]);
  }
  values.push_back(kUnbounded);
  std::sort(values.begin(), values.end());
  values.erase(std::unique(values.begin(), values.end()), values.end());
  while (values.size() > 1 && values.back() > kept_cap) values.pop_back();

  const std::uint64_t order_seeds[] = {rng_(), rng_(), rng_()};
  std::vector<std::size_t> best = select(values.front(), order_seeds[0]);
  // The strictest threshold at which one of the orders still finds the whole set.
  std::size_t low = 0, high = values.size();
  while (high - low > 1) {
    const std::size_t mid = low + (high - low) / 2;
    std::vector<std::size_t> found;
    for (std::uint64_t s : order_seeds) {
      found = select(values[mid], s);
      if (found.size() == static_cast<std::size_t>(r_.count)) break;
    }
    if (found.size() == static_cast<std::size_t>(r_.count)) {
      low = mid;
      best = std::move(found);
    } else {
      high = mid;
    }
    report("selection");
  }
  std::sort(best.begin(), best.end());
  for (std::size_t i : best) words_.push_back(pool_[i]);
  const std::size_t n = words_.size();
  set_matrix_.assign(n * n, kUnbounded);
  for (std::size_t a = 0; a < n; ++a)
    for (std::size_t b = 0; b < n; ++b)
      if (a != b) set_matrix_[a * n + b] = pool_matrix_[best[a] * P + best[b]];
  for (const candidate& c : words_) use(c.s);
}

// The worst value of the set, and the words that are not kept and take part in it.
int search::worst_of_set(std::vector<std::size_t>* bad) const {
  const std::size_t n = words_.size();
  int worst = kUnbounded;
  for (std::size_t a = 0; a < n; ++a) {
    worst = std::min(worst, words_[a].self);
    for (std::size_t b = 0; b < a; ++b) worst = std::min(worst, set_matrix_[a * n + b]);
  }
  if (bad != nullptr) {
    bad->clear();
    for (std::size_t a = 0; a < n; ++a) {
      if (words_[a].kept) continue;
      bool takes_part = words_[a].self == worst;
      for (std::size_t b = 0; b < n && !takes_part; ++b)
        takes_part = b != a && set_matrix_[a * n + b] == worst;
      if (takes_part) bad->push_back(a);
    }
  }
  return worst;
}

void search::improve() {
  const std::size_t n = words_.size();
  if (n != static_cast<std::size_t>(r_.count)) return;
  const bool kept_rules = std::all_of(pool_.begin(), pool_.begin() + r_.keep.size(),
                                      [&](const candidate& c) {
                                        return sequence_ok(r_, c.s) && word_ok(r_, c.figures);
                                      });
  long stall = 0;
  std::vector<std::size_t> bad;
  struct trial {
    candidate c;
    bool good = false;
    int at_worst = 0;          // its interactions at the set's worst value
    int value = kUnbounded;    // its strongest interaction above the worst value
    std::vector<int> row;
    long folds = 0;
    std::size_t rejected_by = 0;  // the word of the set whose interaction was too strong
  };
  std::vector<trial> trials(kRoundCandidates);
  // The words of the set are tried against a candidate in the order of how often they
  // turned one down, so that most candidates that fail cost a few folds.
  std::vector<long> rejections(n, 0);
  std::vector<std::size_t> order(n);
  while (true) {
    const int worst = worst_of_set(&bad);
    if (kept_rules && r_.max_offtarget && worst >= hundredths(*r_.max_offtarget)) {
      ended_ = "met";
      return;
    }
    // Nothing to improve: no interaction counts (one word without homodimers), or the worst
    // is between kept words.
    if (worst >= kUnbounded || bad.empty() || stall >= kStallRounds) {
      ended_ = "stalled";
      return;
    }
    if (expired()) {
      ended_ = stopped() ? "stopped" : "time";
      return;
    }
    ++rounds_;
    const std::size_t x = bad[below(bad.size())];
    // The interactions of the word replaced at the worst value: a candidate with fewer takes
    // the set a step down, one with as many moves it along the plateau.
    int x_at_worst = words_[x].self == worst ? 1 : 0;
    for (std::size_t j = 0; j < n; ++j)
      if (j != x && set_matrix_[x * n + j] == worst) ++x_at_worst;
    for (std::size_t j = 0; j < n; ++j) order[j] = j;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return rejections[a] > rejections[b]; });
    // Candidates: half near the word replaced, half anywhere.
    for (std::size_t k = 0; k < kRoundCandidates; ++k) {
      trials[k] = trial();
      if (!random_word(trials[k].c.s, k % 2 == 0 ? &words_[x].s.word : nullptr))
        trials[k].c.s.word.clear();
    }
    ordered_parallel(
        kRoundCandidates, threads_, kRoundCandidates,
        [&](std::size_t k) {
          trial& t = trials[k];
          if (t.c.s.word.empty() || expired()) return;
          t.c.figures = figures_of(set_, fold_, r_, t.c.s);
          t.folds = 4;
          if (!word_ok(r_, t.c.figures)) return;
          t.c.self = self_value(r_, t.c.figures);
          if (t.c.self < worst || (t.c.self == worst && x_at_worst == 0)) return;
          t.at_worst = t.c.self == worst ? 1 : 0;
          t.row.assign(n, kUnbounded);
          int least = t.c.self == worst ? kUnbounded : t.c.self;
          for (std::size_t j : order) {
            if (j == x) continue;
            const interaction i =
                interaction_of(fold_, r_.combinations, t.c.s, words_[j].s, worst - 1);
            t.folds += folds_per_pair();
            if (i.value == worst) ++t.at_worst;
            if (i.value < worst || t.at_worst > x_at_worst) {
              t.rejected_by = j;
              return;
            }
            t.row[j] = i.value;
            if (i.value > worst) least = std::min(least, i.value);
          }
          t.good = true;
          t.value = least;
        },
        nullptr, [&] { report("improvement"); });
    std::size_t chosen = kRoundCandidates;
    for (std::size_t k = 0; k < kRoundCandidates; ++k) {
      folds_ += trials[k].folds;
      if (!trials[k].good && !trials[k].row.empty()) ++rejections[trials[k].rejected_by];
      if (trials[k].good &&
          (chosen == kRoundCandidates || trials[k].at_worst < trials[chosen].at_worst ||
           (trials[k].at_worst == trials[chosen].at_worst &&
            trials[k].value > trials[chosen].value)))
        chosen = k;
    }
    if (expired()) {
      // A round cut short is not taken, so that what is taken never depends on the speed.
      ended_ = stopped() ? "stopped" : "time";
      return;
    }
    if (chosen == kRoundCandidates || trials[chosen].at_worst == x_at_worst) ++stall;
    else stall = 0;
    if (chosen != kRoundCandidates) {
      // The words not taken may be tried again later.
      for (std::size_t k = 0; k < kRoundCandidates; ++k)
        if (k != chosen && !trials[k].c.s.word.empty()) {
          used_.erase(trials[k].c.s.word);
          used_.erase(trials[k].c.s.complement);
        }
      used_.erase(words_[x].s.word);
      used_.erase(words_[x].s.complement);
      words_[x] = std::move(trials[chosen].c);
      rejections[x] = 0;
      use(words_[x].s);
      for (std::size_t j = 0; j < n; ++j)
        if (j != x) set_matrix_[x * n + j] = set_matrix_[j * n + x] = trials[chosen].row[j];
    }
    // The candidates of a round without a winner stay used: they are not tried again.
    report("improvement");
  }
}

design_result search::finish() {
  design_result result;
  const std::size_t n = words_.size();
  result.words.resize(n);
  // Every figure recomputed on the final set.
  std::vector<interaction> pairs(n * n);
  ordered_parallel(
      n, threads_, n,
      [&](std::size_t a) {
        design_word& w = result.words[a];
        w.name = std::to_string(a + 1);
        w.word = words_[a].s.word;
        w.complement = words_[a].s.complement;
        w.kept = words_[a].kept;
        const word_figures f = figures_of(set_, fold_, r_, words_[a].s);
        w.tm = f.tm;
        w.duplex = f.duplex;
        w.hairpin_word = f.hairpin_word / 100.0;
        w.hairpin_complement = f.hairpin_complement / 100.0;
        w.homodimer_word = f.homodimer_word / 100.0;
        w.homodimer_complement = f.homodimer_complement / 100.0;
        for (std::size_t b = a + 1; b < n; ++b)
          pairs[a * n + b] = interaction_of(fold_, r_.combinations, words_[a].s, words_[b].s);
      },
      nullptr);
  // The other side of a pair sees the word-complement combinations the other way round.
  auto seen_from_b = [](int combination) {
    return combination == 0 ? 1 : combination == 1 ? 0 : combination;
  };
  for (std::size_t a = 0; a < n; ++a) {
    design_word& w = result.words[a];
    int worst = kUnbounded, partner = -1, combination = -1;
    if (r_.combinations & design_homodimer) {
      worst = std::min(hundredths(w.homodimer_word), hundredths(w.homodimer_complement));
      partner = static_cast<int>(a);
      combination = 4;
    }
    for (std::size_t b = 0; b < n; ++b) {
      if (b == a) continue;
      const interaction& i = a < b ? pairs[a * n + b] : pairs[b * n + a];
      if (i.value < worst) {
        worst = i.value;
        partner = static_cast<int>(b);
        combination = a < b ? i.combination : seen_from_b(i.combination);
      }
    }
    if (partner < 0) continue;
    w.worst_offtarget = worst / 100.0;
    w.partner = std::to_string(partner + 1);
    w.combination = combination_name(combination);
    if (!result.worst_offtarget || *w.worst_offtarget < *result.worst_offtarget) {
      result.worst_offtarget = w.worst_offtarget;
      static const char* const shapes[] = {"%s with wcc(%s)", "wcc(%s) with %s", "%s with %s",
                                           "wcc(%s) with wcc(%s)", "%s with itself%.0s"};
      char text[128];
      std::snprintf(text, sizeof text, shapes[combination], w.name.c_str(), w.partner.c_str());
      result.worst_pair = text;
    }
  }
  judge(r_, result);
  result.ended = ended_;
  result.seconds = seconds();
  result.candidates = candidates_;
  result.folds = folds_ + static_cast<long>(4 * n) + folds_per_pair() * static_cast<long>(n * (n - 1) / 2);
  result.rounds = rounds_;
  return result;
}

design_result search::run() {
  refuse_unreachable_tm();
  build_pool();
  pool_interactions();
  choose_set();
  if (words_.size() == static_cast<std::size_t>(r_.count) && !expired()) improve();
  else if (expired()) ended_ = stopped() ? "stopped" : "time";
  report("improvement");
  return finish();
}

}  // namespace

design_result design(const parameter_set& set, const design_request& request) {
  if (set.material() != "dna") throw error("design: the words are DNA; load a DNA set");
  const design_request r = checked_request(request);
  search s(set, r);
  return s.run();
}

}  // namespace helixkit
