// Drawings of Helixkit results as SVG text: a secondary structure of one or several strands,
// a dot plot of pair probabilities, a cross-talk heatmap. Plain strings in, SVG text out; no
// library besides the standard one. helixfold and the Python package draw through these.
//
//   const std::string svg = helixkit::structure_svg({"GGGGAAAACCCC"}, "((((....))))");
//   helixkit::write_file("hairpin.svg", svg);
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "helixkit.h"

namespace helixkit {

// A point of a drawing, in units of the distance between neighbouring bases.
struct point {
  double x;
  double y;
};

// The partner of every base of a dot-bracket structure over the strands (-1 for none),
// positions from 0 over the strands in order; the structure holds one character per base
// and an '&' between strands (or none at all). Throws helixkit::error when it does not fit
// the strands or its brackets do not match.
std::vector<int> partners_of(const std::vector<std::string>& strands, std::string_view structure);

// The radial loop layout: every loop (and the exterior, closed by the gap between the 3'
// end and the 5' end) a regular polygon whose edges are the backbone steps, the pairs that
// close and leave it, and the strand breaks in it, each of length 1; every helix a straight
// ladder of rungs 1 apart, leaving its loop along the normal of its pair's edge. A pair
// stacked on another across a strand break continues the helix. One point per base.
std::vector<point> structure_layout(const std::vector<int>& partner);

struct structure_drawing {
  std::vector<std::string> strands;  // one or more, the bases in order
  std::string structure;             // dot-bracket, '&' between strands
  // A value from 0 to 1 per base to colour it by (the probability of its state in the
  // drawn structure); empty for the strands' colours alone.
  std::vector<double> probabilities;
  std::string title;
};
// The structure drawn: bases as circles (class "base", one per base, filled with the
// strand's colour or by probability) with their letters, backbone lines within each strand,
// a line per pair (class "pair"), the 5' and 3' ends of each strand marked, and a colour
// scale when coloured by probability.
std::string structure_svg(const structure_drawing& drawing);

// The probability of the state every base has in the given structure: P(i, j) for a base
// paired with j, 1 - sum_j P(i, j) for an unpaired one, from the pairs of an ensemble.
std::vector<double> state_probabilities(const std::vector<int>& partner,
                                        const std::vector<pair_probability>& pairs);

// The dot plot of the joined strands: a square of side sqrt(p) per pair of probability p
// above the diagonal (class "probability"), the pairs of the structure below it (class
// "structure"), lines at every strand break.
std::string dotplot_svg(const std::vector<std::string>& strands,
                        const std::vector<pair_probability>& pairs, std::string_view structure,
                        const std::string& title = {});

// The cross-talk heatmap: a cell per entry of the row-major n x n matrix (class "cell"),
// the words' names on both axes, the diagonal outlined and a colour scale labelled
// unit ("kcal/mol" or "fraction bound"). Energies are coloured brightest where they are
// lowest, fractions where they are highest.
std::string crosstalk_svg(const std::vector<std::string>& names, const std::vector<double>& matrix,
                          crosstalk_measure measure, const std::string& title = {});

// Writes text to path through a temporary file in the same directory renamed onto it, so
// that path holds either its old content or the whole text; throws helixkit::error naming
// the path and the reason when it cannot, and leaves no temporary file behind.
void write_file(const std::string& path, const std::string& text);

}  // namespace helixkit

namespace helixkit {

// The drawings of an ensemble under a set, as helixfold and the Python package draw them.

// The probability of the state every base of s1 (with s2) has in structure, from the pairs
// of its ensemble down to a probability of 1e-5 (state_probabilities above).
std::vector<double> state_probabilities(const parameter_set& set, std::string_view s1,
                                        std::string_view s2, std::string_view structure);
// The dot plot of s1 (with s2): its ensemble's pairs down to 1e-5 above the diagonal, its MFE
// structure below, titled with name (when given) and both free energies.
std::string dotplot_svg(const parameter_set& set, std::string_view s1, std::string_view s2,
                        const std::string& name = {});

}  // namespace helixkit
