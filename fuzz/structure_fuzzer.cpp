// Structure strings: detect_structure_features on any text, and free_energy_duohelix
// (with its always-dangle twin and the enthalpy) on a random structure over two random
// strands, refused or scored through the non-exiting check first. Properties: a
// structure accepted has balanced brackets, one position per base of its strands, and
// features whose pairs are those brackets; the scorers take every structure the check
// accepts and give finite energies; a structure refused
// leaves the features as they were and the process able to score the next one.
//
// Input: two bytes of strand lengths, then the bases; a byte that chooses raw text or a
// structure drawn from "(", ")", "." with or without the blank at the junction; the rest.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common.h"
#include "fuzz_support.h"
#include "init.h"
#include "p_specific_functions.h"

namespace {

// Balanced brackets over '(', ')', '.': the partner of every position, or false.
bool brackets(const std::string& s, std::vector<int>& partner) {
  partner.assign(s.size(), -1);
  std::vector<int> open;
  for (std::size_t i = 0; i < s.size(); i++) {
    if (s[i] == '(') {
      open.push_back(static_cast<int>(i));
    } else if (s[i] == ')') {
      if (open.empty()) return false;
      partner[i] = open.back();
      partner[open.back()] = static_cast<int>(i);
      open.pop_back();
    } else if (s[i] != '.') {
      return false;
    }
  }
  return open.empty();
}

std::string without_blanks(const std::string& s) {
  std::string out;
  for (char c : s)
    if (c != ' ') out.push_back(c);
  return out;
}

// The features of an accepted structure: pairs as the brackets give them.
void check_features(const std::string& parsed, const std::vector<str_features>& f) {
  std::vector<int> partner;
  fuzz::check(brackets(parsed, partner), "accepted structure has unbalanced brackets: " + parsed);
  for (std::size_t i = 0; i < parsed.size(); i++) {
    if (partner[i] < 0) continue;
    if (f[i].pair != partner[i])
      fuzz::finding("feature pair of position " + std::to_string(i) +
                                             " is not its bracket partner in " + parsed);
  }
}

std::string strand(fuzz::input& in, int length) {
  static const char kBases[] = "ACGU";
  std::string s;
  for (int k = 0; k < length; k++) s.push_back(kBases[in.byte() & 3]);
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char arg[] = HELIXKIT_SOURCE_DIR "/fuzz";
  char config[MAX_CONFIG_PATH + 1] = "Helixkit/params/helixkit.conf";
  const status s = try_init_data(arg, config, 1, 37.0);
  if (!s) fuzz::finding("cannot read the shipped parameters: " + s.message());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::input in(data, size);
  // Mostly short strands; now and then long ones, up to beyond the limit of the joined
  // strands.
  const std::uint8_t l1 = in.byte(), l2 = in.byte();
  const bool longer = (l1 & 0x80) != 0 && (l2 & 0x80) != 0;
  const int n1 = longer ? (l1 & 0x7f) * 12 : l1 % 40;
  const int n2 = longer ? (l2 & 0x7f) * 12 : l2 % 40;
  std::string s1 = strand(in, n1), s2 = strand(in, n2);

  const std::uint8_t mode = in.byte();
  std::string structure;
  if ((mode & 3) == 0) {
    structure = in.rest();
    const std::size_t nul = structure.find('\0');
    if (nul != std::string::npos) structure.resize(nul);
  } else {
    // Drawn brackets: each byte a position ('(' or ')' or '.', '.' twice as often).
    static const char kDraw[] = "().." ;
    const int n = n1 + n2 + ((mode & 4) != 0 ? static_cast<int>(in.byte() % 3) - 1 : 0);
    for (int k = 0; k < n; k++) structure.push_back(kDraw[in.byte() & 3]);
    if ((mode & 8) != 0 && n1 <= static_cast<int>(structure.size()))
      structure.insert(static_cast<std::size_t>(n1), " ");
  }

  // detect_structure_features on the text alone.
  {
    std::string text = structure;
    std::vector<str_features> f(text.size() + 1);
    for (auto& x : f) x.type = 'Z';
    const status s = try_detect_structure_features(&text[0], f.data());
    const std::string parsed = without_blanks(structure);
    fuzz::check(text.c_str() == parsed, "the blanks are not removed in place");
    if (s) {
      fuzz::check(parsed.size() <= static_cast<std::size_t>(MAXSLEN), "overlong structure accepted");
      check_features(parsed, f);
    } else {
      fuzz::check(!s.message().empty() && s.message().back() == '\n', "message without newline");
      for (const auto& x : f)
        if (x.type != 'Z') fuzz::finding("a refused structure wrote features");
    }
  }

  // The scorers, behind the check they make themselves.
  const status s = check_structure_input(s1.c_str(), s2.c_str(), structure.c_str(), true);
  if (!s) {
    fuzz::check(!s.message().empty() && s.message().back() == '\n', "message without newline");
    // Refused: the next, trivially good structure scores.
    if (!s1.empty() && !s2.empty() && s1.size() + s2.size() < MAXSLEN) {
      std::string dots(s1.size() + s2.size(), '.');
      const double e = free_energy_duohelix(&s1[0], &s2[0], &dots[0]);
      fuzz::check(std::isfinite(e), "an open chain has no finite energy");
    }
    return 0;
  }
  const std::string parsed = without_blanks(structure);
  std::vector<int> partner;
  fuzz::check(brackets(parsed, partner), "scorer accepts unbalanced brackets: " + parsed);
  fuzz::check(parsed.size() == s1.size() + s2.size(),
              "scorer accepts " + std::to_string(parsed.size()) + " positions for " +
                  std::to_string(s1.size() + s2.size()) + " bases");
  std::string a = structure, b = structure, c = parsed;
  const double energy = free_energy_duohelix(&s1[0], &s2[0], &a[0]);
  const double dangled = free_energy_duohelix_always_dangle(&s1[0], &s2[0], &b[0]);
  const double enthalpy = enthalpy_duohelix(&s1[0], &s2[0], &c[0]);
  fuzz::check(a.c_str() == parsed && b.c_str() == parsed && c == parsed,
              "the scorers left the structure changed");
  for (double e : {energy, dangled, enthalpy})
    fuzz::check(std::isfinite(e),
                "energy " + std::to_string(e) + " of " + structure + " over " + s1 + " " + s2);
  return 0;
}
