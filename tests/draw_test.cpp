// The drawings: the layout keeps every base apart for the structures of ordinary words and
// complexes, the SVG holds an element per base and per pair, structures that do not fit
// their strands are refused, and a file is written whole or not at all.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <string>
#include <vector>

#include "helixkit/draw.h"
#include "program_runner.h"

namespace {

// The search goes on one character after each match, so overlapping matches count as well: "aa" is
// found twice in "aaa". The class attributes looked for below cannot overlap themselves.
std::size_t count_of(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
    ++count;
  return count;
}

// It starts with one strand and adds another at each '&', so a break at either end gives an empty
// strand, and text without a break gives one strand.
std::vector<std::string> strands_of(const std::string& joined) {
  std::vector<std::string> strands(1);
  for (const char c : joined) {
    if (c == '&')
      strands.emplace_back();
    else
      strands.back() += c;
  }
  return strands;
}

// Strands for a structure: G opens a pair, C closes it, A is unpaired.
std::vector<std::string> strands_for(const std::string& structure) {
  // The '&' passes through unchanged and then splits the strands: "((&))" becomes "GG&CC" and so
  // the strands GG and CC.
  std::string joined = structure;
  for (char& c : joined) c = c == '(' ? 'G' : c == ')' ? 'C' : c == '.' ? 'A' : c;
  return strands_of(joined);
}

// A structure of each shape the layout meets.
const struct {
  const char* what;
  const char* structure;
} kStructures[] = {
    {"one base", "."},
    {"open chain", "........"},
    {"hairpin", "((((....))))"},
    {"hairpin with tails", "..((((....)))).."},
    {"bulge", "(((.((....)))))"},
    {"internal loop", "(((..((....))..)))"},
    {"asymmetric internal loop", "(((...((....)).)))"},
    {"long stems and a long loop", "((((((((((((....................))))))))))))"},
    {"two hairpins", "((((....)))).((((....))))"},
    {"three-way junction", "(((.(((...))).(((...))).(((...))).)))"},
    {"four-way junction", "((((((...)).((...)).((...)).((...)).))))"},
    {"multi-loop without unpaired bases", "((((...))((...))))"},
    {"duplex", "((((((((((((&))))))))))))"},
    {"duplex with dangles", ".((((((((((((&)))))))))))).."},
    {"duplex with an internal loop", "(((((...((((((&))))))...)))))"},
    {"duplex and a hairpin", "((((....))))..((((((&))))))"},
    {"two strands in a multi-loop", "(((.(((...))).(((&))).(((...))).)))"},
    {"three strands apart", "((((....))))&....((((....))))&....((((....))))"},
    {"three strands in one complex", "((((((((&))))..((((&))))..))))"},
};

TEST(Draw, NoTwoBasesOverlapAndTheSvgHoldsEveryBaseAndPair) {
  for (const auto& c : kStructures) {
    const std::vector<std::string> strands = strands_for(c.structure);
    // Positions count the bases of all strands in one row, without the breaks, and the layout uses
    // the same numbering.
    const std::vector<int> partner = helixkit::partners_of(strands, c.structure);
    const std::vector<helixkit::point> at = helixkit::structure_layout(partner);
    // The loops below index both vectors by the same position, so a difference in size has to stop
    // the test.
    ASSERT_EQ(at.size(), partner.size()) << c.what;
    double closest = 1e9;
    for (std::size_t a = 0; a < at.size(); ++a)
      for (std::size_t b = a + 1; b < at.size(); ++b)
        closest = std::min(closest, std::hypot(at[a].x - at[b].x, at[a].y - at[b].y));
    // Base circles have a radius of 0.36; neighbours lie 1 apart.
    if (at.size() > 1) {
      // Two circles of radius 0.36 touch at a distance of 0.72, so 0.75 leaves a small gap between
      // them.
      EXPECT_GE(closest, 0.75) << c.what;
    }
    for (std::size_t k = 0; k < partner.size(); ++k) {
      // True only at the opening base, so each pair is measured once. The cast keeps the
      // comparison signed; against an unsigned k a negative partner would turn into a huge number
      // and pass.
      if (partner[k] > static_cast<int>(k)) {
        EXPECT_NEAR(std::hypot(at[k].x - at[partner[k]].x, at[k].y - at[partner[k]].y), 1, 1e-9)
            << c.what << ": pair " << k;
      }
    }

    const std::string svg = helixkit::structure_svg({strands, c.structure, {}, c.what});
    std::size_t pairs = 0;
    for (std::size_t k = 0; k < partner.size(); ++k) pairs += partner[k] > static_cast<int>(k);
    EXPECT_EQ(count_of(svg, "class=\"base\""), partner.size()) << c.what;
    EXPECT_EQ(count_of(svg, "class=\"pair\""), pairs) << c.what;
    // Each strand has two marked ends, even a strand of a single base.
    EXPECT_EQ(count_of(svg, "class=\"end\""), 2 * strands.size()) << c.what;
  }
}

TEST(Draw, StructuresThatDoNotFitTheirStrandsAreRefused) {
  const struct {
    const char* strands;
    const char* structure;
    // A part of the error text that tells which check refused the structure: "(((&))))" has the
    // right 8 positions, but its break lies after 3 bases where the first strand has 4.
    const char* message;
  } kBad[] = {{"GGGGAAAACCCC", "((((....)))", "11 positions"},
              {"GGGGAAAACCCC", "((((....))))(", "13 positions"},
              {"GGGGAAAACCCC", "(((((...))))", "open"},
              {"GGGGAAAACCCC", "((((...)))))", "not opened"},
              {"GGGG&CCCC", "(((&))))", "break 1 lies after 3 bases"},
              {"GGGG&CCCC", "(((())))&", "break 1"},
              {"GGGGAAAACCCC", "((((..x.))))", "'x'"}};
  for (const auto& bad : kBad) {
    try {
      helixkit::structure_svg({strands_of(bad.strands), bad.structure, {}, {}});
      // Reached only when nothing was thrown, so a bad structure that is drawn counts as a
      // failure.
      ADD_FAILURE() << bad.structure << " was drawn";
    } catch (const helixkit::error& e) {
      EXPECT_NE(std::string(e.what()).find(bad.message), std::string::npos) << e.what();
    }
  }
  // The structure fits its strand here; what is refused is a list of 2 values for 12 bases.
  EXPECT_THROW(helixkit::structure_svg({{"GGGGAAAACCCC"}, "((((....))))", {0.5, 0.5}, {}}),
               helixkit::error);
  // Two names need a table of 2 x 2 = 4 values, and 3 are given.
  EXPECT_THROW(helixkit::crosstalk_svg({"a", "b"}, {1, 2, 3}, helixkit::crosstalk_measure::mfe),
               helixkit::error);
}

TEST(Draw, FilesAreWrittenWholeOrNotAtAll) {
  scratch_dir dir;
  const std::string path = dir.path("picture.svg");
  helixkit::write_file(path, "<svg/>\n");
  EXPECT_EQ(read_whole_file(path), "<svg/>\n");
  helixkit::write_file(path, "<svg></svg>\n");  // replaced whole
  EXPECT_EQ(read_whole_file(path), "<svg></svg>\n");
  // The good file is removed first, so that the check at the end can tell whether a failed write
  // has made it again.
  unlink(path.c_str());
  // One path lies in a directory that does not exist, the other is the directory itself; both must
  // throw.
  for (const std::string& bad : {dir.path("missing/picture.svg"), dir.path("")}) {
    EXPECT_THROW(helixkit::write_file(bad, "<svg/>\n"), helixkit::error) << bad;
  }
  // Nothing is left in the directory: it can be removed empty.
  struct stat st;
  EXPECT_NE(stat(path.c_str(), &st), 0);
}

}  // namespace
