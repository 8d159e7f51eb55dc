// helixkit::tube: the complexes of a set of strands, their partition functions on threads,
// and the equilibrium of mass action (include/tube.h).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <set>
#include <string>

#include "common.h"
#include "complex_strands.h"
#include "helixkit/helixkit.h"
#include "ordered_parallel.h"
#include "p_partition.h"
#include "parameter_data.h"
#include "tube.h"

namespace helixkit {

namespace {

[[noreturn]] void refuse(const std::string& message) { throw error(message); }

// ln(e^a + e^b) for a, b of either sign or -infinity.
double log_add(double a, double b) {
  if (a < b) std::swap(a, b);
  if (b == -std::numeric_limits<double>::infinity()) return a;
  return a + std::log1p(std::exp(b - a));
}

void check_strands(const std::vector<tube_strand>& strands, int max_size, int threads) {
  if (max_size < 1 || max_size > max_complex_strands)
    refuse("tube: the largest complex must hold 1 to " + std::to_string(max_complex_strands) +
           " strands, not " + std::to_string(max_size));
  if (threads < 0) refuse("tube: the number of threads must not be negative");
  if (strands.empty()) refuse("tube: a tube needs at least one strand");
  std::set<std::string> names;
  for (std::size_t k = 0; k < strands.size(); ++k) {
    const tube_strand& s = strands[k];
    const std::string which = "tube: strand " + std::to_string(k + 1) + " (\"" + s.name + "\"): ";
    if (s.name.empty()) refuse("tube: strand " + std::to_string(k + 1) + " has no name");
    if (s.name.find('+') != std::string::npos)
      refuse(which + "a name must not hold '+', which joins the names of a complex");
    if (!names.insert(s.name).second) refuse(which + "the name is given twice");
    checked_strand(s.sequence, which);
    if (!(std::isfinite(s.concentration) && s.concentration > 0))
      refuse(which + "the concentration must be a positive number of mol/L, not " +
             number_text(s.concentration));
    if (s.concentration > kMaxStrandConcentration)
      refuse(which + "the concentration must be at most " + number_text(kMaxStrandConcentration) +
             " mol/L, not " + number_text(s.concentration));
  }
}

// Half the machine's memory, the most a tube may take.
double memory_budget() {
  const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGE_SIZE);
  return pages > 0 && page > 0 ? 0.5 * static_cast<double>(pages) * static_cast<double>(page)
                               : 8e9;
}

// Seconds of one thread per cubed base of an ordered complex's fill, measured on 24 to 48
// bases (bench/tube_bench.cpp), with room to spare.
constexpr double kSecondsPerCubedBase = 2e-8;
// Bytes per cell of an ordered complex's arrays, which a thread holds while it computes it.
constexpr double kBytesPerCell = 64;
// Bytes a complex holds in the result and in the equilibrium (590 measured over the 1.2
// million complexes of 96 words and their complements with L = 3).
constexpr double kBytesPerComplex = 640;
// The most time a tube may take on its threads.
constexpr double kMostSeconds = 24 * 3600.0;

// The strands' names joined by '+'.
std::string complex_name(const std::vector<tube_strand>& strands, const std::vector<int>& members) {
  std::string name;
  for (int k : members) name += (name.empty() ? "" : "+") + strands[k].name;
  return name;
}

// Each word with the first later strand that is its reverse complement, each strand in one
// pair at most.
std::vector<tube_word> word_pairs(const std::vector<tube_strand>& strands) {
  std::vector<tube_word> words;
  std::vector<bool> taken(strands.size(), false);
  for (std::size_t i = 0; i < strands.size(); ++i) {
    if (taken[i]) continue;
    std::string complement(strands[i].sequence.size(), '\0');
    reverse_complement_of_seq(strands[i].sequence.c_str(), &complement[0]);
    for (std::size_t j = i + 1; j < strands.size(); ++j)
      if (!taken[j] && same_bases(strands[j].sequence, complement)) {
        taken[i] = taken[j] = true;
        words.push_back({static_cast<int>(i), static_cast<int>(j), 0.0});
        break;
      }
  }
  return words;
}

}  // namespace

tube_cost tube_estimate(const std::vector<tube_strand>& strands, int max_size, int threads) {
  check_strands(strands, max_size, threads);
  double mean = 0, longest = 0;
  for (const tube_strand& s : strands) {
    mean += static_cast<double>(s.sequence.size()) / static_cast<double>(strands.size());
    longest = std::max(longest, static_cast<double>(s.sequence.size()));
  }
  const int n = static_cast<int>(strands.size());
  tube_cost cost{0, 0, 0, 0};
  double cubes = 0, factorial = 1;
  for (int size = 1; size <= max_size; ++size) {
    // At most (size - 1)! cyclic orders of a multiset of size strands.
    const double multisets = tube_multiset_count(n, size) - tube_multiset_count(n, size - 1);
    cost.complexes += multisets;
    cost.orders += multisets * factorial;
    cubes += multisets * factorial * std::pow(size * mean, 3);
    factorial *= size;
  }
  const int workers = threads_to_use(threads);
  const double solver = 2.0 * 8 * n * static_cast<double>(n);
  const double fills = workers * kBytesPerCell * std::pow(max_size * longest, 2) / 2;
  cost.bytes = cost.complexes * kBytesPerComplex + cost.orders * 8 * max_size + solver + fills;
  // The fills on the threads, and the solver's Newton steps (dense factorisations).
  cost.seconds = cubes * kSecondsPerCubedBase / workers +
                 100 * (std::pow(static_cast<double>(n), 3) / 3 + 10 * cost.complexes) * 1e-9;
  return cost;
}

tube_result tube(const parameter_set& set, const std::vector<tube_strand>& strands, int max_size,
                 int threads, const std::function<void(std::size_t, std::size_t)>& progress) {
  const tube_cost cost = tube_estimate(strands, max_size, threads);
  const double budget = memory_budget();
  // The figures of a refusal: the complexes counted whole, the rest to a tenth.
  auto tenths = [](double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.1f", value);
    return std::string(text);
  };
  const std::string size = tenths(cost.complexes);
  const std::string what = "tube: " + size.substr(0, size.size() - 2) + " complexes of at most " +
                           std::to_string(max_size) + " strands would take about ";
  const std::string advice = "; take fewer strands or a smaller largest complex";
  if (cost.bytes > budget)
    refuse(what + tenths(cost.bytes / 1e9) + " GB, more than half of this machine's " +
           tenths(2 * budget / 1e9) + " GB" + advice);
  if (cost.seconds > kMostSeconds)
    refuse(what + tenths(cost.seconds / 3600) + " hours on these threads, more than a day" +
           advice);

  const int n = static_cast<int>(strands.size());
  tube_result result;
  const std::vector<std::vector<int>> multisets = tube_multisets(n, max_size);
  // The ordered complexes, each a work item: (complex, order).
  std::vector<std::pair<std::size_t, std::size_t>> items;
  result.complexes.reserve(multisets.size());
  for (std::size_t c = 0; c < multisets.size(); ++c) {
    tube_complex complex;
    complex.strands = multisets[c];
    complex.name = complex_name(strands, multisets[c]);
    complex.orders = cyclic_orders(multisets[c]);
    for (std::size_t o = 0; o < complex.orders.size(); ++o) items.emplace_back(c, o);
    result.complexes.push_back(std::move(complex));
  }
  std::vector<double> log_z(items.size());
  // The progress, on the calling thread about every 250 ms: as the items come in, and while
  // it waits for a long one.
  std::size_t done = 0;
  auto last = std::chrono::steady_clock::now();
  const auto report = [&] {
    const auto now = std::chrono::steady_clock::now();
    if (!progress || now - last < std::chrono::milliseconds(250)) return;
    last = now;
    progress(done, items.size());
  };
  ordered_parallel(
      items.size(), threads, items.size(),
      [&](std::size_t k) {
        const std::vector<int>& order = result.complexes[items[k].first].orders[items[k].second];
        std::vector<std::string> ordered;
        for (int s : order) ordered.push_back(strands[s].sequence);
        log_z[k] = complex_log_partition(set, ordered);
      },
      [&](std::size_t) {
        ++done;
        report();
        return true;
      },
      report);

  // Q = sum over the cyclic orders of Z / symmetry number.
  const double rt = ensemble_rt(set.data().tables);
  tube_problem problem;
  for (tube_complex& complex : result.complexes) complex.log_partition = -std::numeric_limits<double>::infinity();
  for (std::size_t k = 0; k < items.size(); ++k) {
    tube_complex& complex = result.complexes[items[k].first];
    const int symmetry = symmetry_number(complex.orders[items[k].second]);
    complex.log_partition = log_add(complex.log_partition, log_z[k] - std::log(symmetry));
  }
  for (tube_complex& complex : result.complexes) {
    complex.energy = -rt * complex.log_partition;
    problem.complexes.push_back(complex.strands);
    problem.log_q.push_back(complex.log_partition);
  }
  for (const tube_strand& s : strands) problem.totals.push_back(s.concentration);
  const tube_solution solution = solve_tube(problem);
  result.mass_balance_error = solution.error;
  result.iterations = solution.iterations;

  result.fractions.resize(strands.size());
  for (std::size_t c = 0; c < result.complexes.size(); ++c) {
    tube_complex& complex = result.complexes[c];
    complex.concentration = solution.concentrations[c];
    for (std::size_t k = 0; k < complex.strands.size(); ++k) {
      const int s = complex.strands[k];
      if (k > 0 && complex.strands[k - 1] == s) continue;
      const double copies = static_cast<double>(
          std::count(complex.strands.begin(), complex.strands.end(), s));
      result.fractions[s].emplace_back(c, copies * complex.concentration / strands[s].concentration);
    }
  }
  result.words = word_pairs(strands);
  for (tube_word& w : result.words) {
    // The dimer of the two, in ascending order of the strands.
    const std::vector<int> dimer = {w.word, w.complement};
    for (const std::pair<std::size_t, double>& f : result.fractions[w.word])
      if (result.complexes[f.first].strands == dimer) w.bound = f.second;
  }
  return result;
}

}  // namespace helixkit
