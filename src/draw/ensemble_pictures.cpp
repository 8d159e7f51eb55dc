// The drawings of an ensemble under a parameter set: the pair probabilities it gives to a
// structure's bases and its dot plot.
#include <cstdio>
#include <string>
#include <vector>

#include "helixkit/draw.h"

namespace helixkit {

namespace {

// The ensemble as its pictures show it: the pairs down to a probability of 1e-5.
ensemble_result pictured(const parameter_set& set, std::string_view s1, std::string_view s2) {
  ensemble_options options;
  options.probabilities = true;
  options.threshold = 1e-5;
  return ensemble(set, s1, s2, options);
}

std::vector<std::string> strands_of(std::string_view s1, std::string_view s2) {
  std::vector<std::string> strands = {std::string(s1)};
  if (!s2.empty()) strands.emplace_back(s2);
  return strands;
}

std::string kcal(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f kcal/mol", value);
  return text;
}

}  // namespace

std::vector<double> state_probabilities(const parameter_set& set, std::string_view s1,
                                        std::string_view s2, std::string_view structure) {
  const std::vector<int> partner = partners_of(strands_of(s1, s2), structure);
  return state_probabilities(partner, pictured(set, s1, s2).pairs);
}

std::string dotplot_svg(const parameter_set& set, std::string_view s1, std::string_view s2,
                        const std::string& name) {
  const ensemble_result e = pictured(set, s1, s2);
  const fold f = mfe(set, s1, s2);
  return dotplot_svg(strands_of(s1, s2), e.pairs, f.structure,
                     (name.empty() ? "" : name + ": ") + "ensemble " + kcal(e.energy) + ", MFE " +
                         kcal(f.energy));
}

}  // namespace helixkit
