// The minimum free energy of an ordered complex of several strands and the energy of a
// given structure of one, on the multi-strand fold (m_fill): the fill and backtrack for
// the least structure, the same fill restricted to a given structure for its energy.
#include <memory>
#include <string>
#include <vector>

#include "common.h"
#include "complex_strands.h"
#include "helixkit/helixkit.h"
#include "m_fill.h"
#include "m_given_structure.h"
#include "parameter_data.h"

namespace helixkit {

namespace {

[[noreturn]] void refuse(const std::string& message) { throw error(message); }

}  // namespace

// The strands of a complex, checked as the fold takes them.
void check_complex_strands(const std::vector<std::string>& strands) {
  if (strands.empty() || static_cast<int>(strands.size()) > max_complex_strands)
    refuse("a complex holds 1 to " + std::to_string(max_complex_strands) + " strands, not " +
           std::to_string(strands.size()));
  std::size_t total = 0;
  for (std::size_t k = 0; k < strands.size(); ++k) {
    const std::string& s = strands[k];
    const std::string which = "strand " + std::to_string(k + 1) + ": ";
    if (s.empty()) refuse(which + "empty sequence");
    checked_strand(s, which);
    total += s.size();
  }
  if (total > static_cast<std::size_t>(m_fill::kMaxLength))
    refuse("the strands hold " + std::to_string(total) + " bases together; at most " +
           std::to_string(m_fill::kMaxLength) + " are allowed");
}

namespace {

// The partner of every base of a structure with '&' between the strands, after its checks.
std::vector<int> parse_structure(const std::vector<std::string>& strands, std::string_view text) {
  std::string joined;
  for (const std::string& s : strands) joined += s;
  const int n = static_cast<int>(joined.size());
  std::vector<int> partner(n, -1), open;
  std::size_t strand = 0;
  int in_strand = 0, x = 0;
  // The positions given to the current strand are its bases.
  auto check_strand_length = [&]() {
    if (in_strand != static_cast<int>(strands[strand].size()))
      refuse("the structure gives strand " + std::to_string(strand + 1) + " " +
             std::to_string(in_strand) + " positions, but it has " +
             std::to_string(strands[strand].size()) + " bases");
  };
  for (const char c : text) {
    if (c == '&') {
      if (strand + 1 >= strands.size())
        refuse("the structure has more '&' than the " + std::to_string(strands.size() - 1) +
               " between " + std::to_string(strands.size()) + " strands");
      check_strand_length();
      ++strand;
      in_strand = 0;
      continue;
    }
    if (c != '(' && c != ')' && c != '.')
      refuse(std::string("The given structure is not valid: '") + (c ? std::string(1, c) : "NUL") +
             "' found; only (, ), . and & between the strands are allowed");
    if (x >= n) refuse("the structure has more positions than the " + std::to_string(n) + " bases");
    if (c == '(') open.push_back(x);
    if (c == ')') {
      if (open.empty())
        refuse("The given structure is not valid: ')' at position " + std::to_string(x + 1) +
               " closes no pair");
      const int i = open.back();
      open.pop_back();
      if (!can_pair(nuc_to_int(joined[i]), nuc_to_int(joined[x])))
        refuse("positions " + std::to_string(i + 1) + " and " + std::to_string(x + 1) + " pair " +
               joined[i] + " with " + joined[x] + ", which cannot pair");
      partner[i] = x;
      partner[x] = i;
    }
    ++x;
    ++in_strand;
  }
  if (strand + 1 != strands.size())
    refuse("the structure has " + std::to_string(strand) + " '&', but " +
           std::to_string(strands.size()) + " strands need " + std::to_string(strands.size() - 1));
  check_strand_length();
  if (!open.empty())
    refuse("The given structure is not valid: '(' at position " + std::to_string(open.back() + 1) +
           " is never closed");
  // Connected: every strand end lies under a pair of the exterior loop.
  int last = -1;  // the last base of the exterior helix reached so far
  int end = -1;
  for (std::size_t k = 0; k + 1 < strands.size(); ++k) {
    end += static_cast<int>(strands[k].size());
    for (int y = last + 1; y <= end; ++y) {
      if (partner[y] > y) {
        last = partner[y];
        y = last;
      }
      if (last > end) break;
    }
    if (last <= end)
      refuse("the structure is not connected: no pair holds strand " + std::to_string(k + 1) +
             " to strand " + std::to_string(k + 2) + " and the strands around them");
  }
  return partner;
}

constexpr int kImpossible = INF / 2;

// The energy of the structure with the tables of t (hundredths), and when enthalpy is
// given its enthalpy with the same decomposition (INF or above when not priced).
int given_energy(const model_tables& t, const std::vector<std::string>& strands,
                 const std::vector<int>& partner, int* enthalpy) {
  m_given_structure given(partner);
  m_fill free_energy(strands, t);
  free_energy.restrict_to(&given);
  free_energy.fill();
  const int energy = free_energy.energy();
  if (energy >= kImpossible || !enthalpy) return energy;
  free_energy.backtrack();
  given.fix_decomposition();
  const model_tables enthalpies{t.enthalpy, t.enthalpy, t.enthalpy, t.celsius};
  m_fill same(strands, enthalpies);
  same.restrict_to(&given);
  same.fill();
  *enthalpy = same.energy();
  return energy;
}

int possible(int energy) {
  if (energy >= kImpossible)
    refuse("the model gives this structure no energy: it holds a loop that cannot form "
           "(a loop with two strand ends, a hairpin under 3 bases, or a loop the fold does not "
           "search)");
  return energy;
}

std::optional<double> enthalpy_of(int dH) {
  if (dH >= kImpossible) return std::nullopt;
  return dH / 100.0;
}

}  // namespace

std::optional<fold> complex_mfe(const parameter_set& set, const std::vector<std::string>& strands) {
  check_complex_strands(strands);
  const model_tables& t = set.data().tables;
  m_fill least(strands, t);
  least.fill();
  if (least.energy() >= kImpossible) return std::nullopt;
  const std::string structure = least.backtrack();
  int dH = INF;
  given_energy(t, strands, parse_structure(strands, structure), &dH);
  return fold{least.energy() / 100.0, structure, enthalpy_of(dH)};
}

double complex_energy(const parameter_set& set, const std::vector<std::string>& strands,
                      std::string_view structure) {
  check_complex_strands(strands);
  const std::vector<int> partner = parse_structure(strands, structure);
  return possible(given_energy(set.data().tables, strands, partner, nullptr)) / 100.0;
}

std::optional<double> complex_enthalpy(const parameter_set& set,
                                       const std::vector<std::string>& strands,
                                       std::string_view structure) {
  check_complex_strands(strands);
  const std::vector<int> partner = parse_structure(strands, structure);
  int dH = INF;
  possible(given_energy(set.data().tables, strands, partner, &dH));
  return enthalpy_of(dH);
}

}  // namespace helixkit
