// Prints the distributions of (evaluated - folded) over 1000 random 12+12 DNA pairs of
// the shipped set at 37 degrees, and the pairs with the largest differences, as
// recorded in docs/evaluation-vs-folding.md. Built beside the programs:
//   build/bin/evaluation_report
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "common.h"
#include "init.h"
#include "p_min_folding.h"
#include "p_specific_functions.h"
#include "parameter_location.h"

namespace {

struct Fold {
  std::string structure;
  double energy;
};

// The strands come by value because duohelix_mfe takes writable pointers, so the caller's strings
// stay as they were. The buffer has two characters beyond both strands: 26 for 12+12.
Fold fold(std::string s1, std::string s2) {
  std::vector<char> structure(s1.size() + s2.size() + 2);
  const double e = duohelix_mfe(&s1[0], &s2[0], structure.data());
  return {structure.data(), e};
}

double evaluate(std::string s1, std::string s2, std::string structure) {
  return free_energy_duohelix(&s1[0], &s2[0], &structure[0]);
}

// Searches a copy of the structure after remove_space has edited it in place. For example,
// "((..)).((..))" contains ").(" and gives "one base between helices"; if both patterns occur the
// causes are joined by a comma, and if neither does the result is "-".
std::string always_dangle_cause(std::string structure) {
  remove_space(&structure[0]);
  std::string cause;
  if (structure.find(")(") != std::string::npos) cause = "adjacent helices";
  if (structure.find(").(") != std::string::npos) {
    cause += (cause.empty() ? "" : ", ") + std::string("one base between helices");
  }
  return cause.empty() ? "-" : cause;
}

}  // namespace

int main() {
  std::string directory;
  exit_on_failure(helixkit::find_parameter_directory(directory));
  // The name is appended without a separator, so directory must end in one or be empty. The set
  // has to be loaded before the first fold.
  exit_on_failure(helixkit::load_parameter_set(directory + "helixkit.conf", 1, 37.0));
  std::srand(20261222);
  struct Row {
    std::string s1, s2, structure;
    int folded, evaluated, always;
  };
  std::vector<Row> rows;
  std::map<int, int> standard, always;
  for (int k = 0; k < 1000; k++) {
    char a[13], b[13];
    create_random_sequence(12, a);
    create_random_sequence(12, b);
    std::string s1 = a, s2 = b;
    std::replace(s1.begin(), s1.end(), 'U', 'T');
    std::replace(s2.begin(), s2.end(), 'U', 'T');
    const Fold f = fold(s1, s2);
    std::string st = f.structure;
    // Whole hundredths of a kcal/mol make differences exact map keys: -3.40 folded and -3.20
    // evaluated become -340 and -320, key 20, printed as +0.20. Rounding matters, as a cast alone
    // could turn -339.99... into -339.
    const int folded = static_cast<int>(std::lround(f.energy * 100));
    const int evaluated = static_cast<int>(std::lround(evaluate(s1, s2, st) * 100));
    st = f.structure;
    const int always_dangle = static_cast<int>(
        std::lround(free_energy_duohelix_always_dangle(&s1[0], &s2[0], &st[0]) * 100));
    standard[evaluated - folded]++;
    always[always_dangle - folded]++;
    // Keeps f.structure rather than st, which the call above received as a writable buffer.
    rows.push_back({s1, s2, f.structure, folded, evaluated, always_dangle});
  }
  for (const auto* histogram : {&standard, &always}) {
    std::printf("\n| %s - folded (kcal/mol) | pairs |\n|---:|---:|\n",
                histogram == &standard ? "evaluated" : "always-dangle");
    for (const auto& [d, count] : *histogram) std::printf("| %+.2f | %d |\n", d / 100.0, count);
  }
  // Ranks by the larger of the two absolute differences, descending: deviations of 20 and -50 rank
  // as 50. Ties keep the order of generation.
  std::stable_sort(rows.begin(), rows.end(), [](const Row& x, const Row& y) {
    return std::max(std::abs(x.evaluated - x.folded), std::abs(x.always - x.folded)) >
           std::max(std::abs(y.evaluated - y.folded), std::abs(y.always - y.folded));
  });
  std::printf(
      "\n| strand 1 | strand 2 | structure | folded | evaluated | always-dangle | in the "
      "structure |\n|---|---|---|---:|---:|---:|---|\n");
  for (size_t k = 0; k < 10 && k < rows.size(); k++) {
    const Row& r = rows[k];
    // The rows are sorted, so once both differences are zero, they are zero in all later rows too.
    if (r.evaluated == r.folded && r.always == r.folded) break;  // the largest differences only
    std::printf("| %s | %s | `%s` | %.2f | %.2f | %.2f | %s |\n", r.s1.c_str(), r.s2.c_str(),
                r.structure.c_str(), r.folded / 100.0, r.evaluated / 100.0, r.always / 100.0,
                always_dangle_cause(r.structure).c_str());
  }
  return 0;
}
