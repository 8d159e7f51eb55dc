// The drawings as SVG text: the structure on its radial layout, the dot plot, the cross-talk
// heatmap, their shared pieces (numbers, escaped text, the colour scale), and the writing of
// a file in one piece.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "helixkit/draw.h"

namespace helixkit {

namespace {

// A coordinate or size with at most two decimals.
std::string num(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", value);
  // "%.2f" gives a finite value a point and two digits, so stripping zeros stops at the point at
  // the latest: 100.00 becomes 100, not 1. A small negative such as -0.001 comes through as "-0"
  // and is returned as "0".
  std::string s = text;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s == "-0" ? "0" : s;
}

// Makes text fit for element content and for attributes in double quotes; a single quote passes
// unchanged. The cast to unsigned char matters where char is signed: without it the bytes of a
// UTF-8 sequence would count as below 0x20 and turn into question marks.
std::string escaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default:
        // Control characters have no place in XML text.
        out += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
    }
  }
  return out;
}

// The colour of t in [0, 1] on a dark-blue to yellow scale (the perceptual scale of the
// plots: equal steps of t look like equal steps of lightness).
std::string colour_at(double t) {
  static const double stops[][3] = {{68, 1, 84},    {59, 82, 139},  {33, 145, 140},
                                    {94, 201, 98},  {253, 231, 37}};
  // NaN and infinities go to 0 and the rest is clamped, so t ends in [0, 4], one unit for each gap
  // between neighbouring stops.
  t = std::min(1.0, std::max(0.0, std::isfinite(t) ? t : 0.0)) * 4;
  // The cap at 3 keeps stops[k + 1] inside the table: an input of 1 gives k = 3 and f = 1, which
  // is exactly the last stop. An input of 0.3 gives 1.2, so k = 1 and f = 0.2, and the colour is
  // (54, 95, 139), #365f8b.
  const int k = std::min(3, static_cast<int>(t));
  const double f = t - k;
  // Exactly '#', six hex digits and the terminator; interpolating between stops keeps each
  // component within 0 to 255, so two digits are enough.
  char text[8];
  int rgb[3];
  for (int c = 0; c < 3; ++c)
    rgb[c] = static_cast<int>(std::lround(stops[k][c] + f * (stops[k + 1][c] - stops[k][c])));
  std::snprintf(text, sizeof text, "#%02x%02x%02x", rgb[0], rgb[1], rgb[2]);
  return text;
}

// Dark colours of the scale take white letters.
bool dark_at(double t) { return t < 0.55; }

// Indexed by strand number modulo 6, so a seventh strand takes the first colour again; the modulus
// in structure_svg must follow the length of this table.
const char* const kStrandColours[] = {"#1f77b4", "#d62728", "#2ca02c",
                                      "#9467bd", "#ff7f0e", "#8c564b"};

// The body goes in as markup, unescaped, so its text must have been escaped before. The white
// rectangle comes first because SVG paints in document order and it would otherwise cover the
// drawing.
std::string document(double width, double height, const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + num(width) + "\" height=\"" +
         num(height) + "\" viewBox=\"0 0 " + num(width) + " " + num(height) +
         "\" font-family=\"Helvetica, Arial, sans-serif\">\n"
         "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n" + body + "</svg>\n";
}

// Only the text is escaped; extra is pasted into the tag as it is and must begin with a space. The
// y given is the text's baseline, which is why callers add a few units to centre a label on a
// point.
std::string text_at(double x, double y, const std::string& text, double size,
                    const std::string& extra = {}) {
  return "<text x=\"" + num(x) + "\" y=\"" + num(y) + "\" font-size=\"" + num(size) + "\"" +
         extra + ">" + escaped(text) + "</text>\n";
}

// The attributes are pasted in raw, as in rect, but here the separating space is already supplied.
std::string line(double x1, double y1, double x2, double y2, const std::string& attributes) {
  return "<line x1=\"" + num(x1) + "\" y1=\"" + num(y1) + "\" x2=\"" + num(x2) + "\" y2=\"" +
         num(y2) + "\" " + attributes + "/>\n";
}

std::string rect(double x, double y, double w, double h, const std::string& attributes) {
  return "<rect x=\"" + num(x) + "\" y=\"" + num(y) + "\" width=\"" + num(w) + "\" height=\"" +
         num(h) + "\" " + attributes + "/>\n";
}

// A horizontal colour scale at (x, y), low at the left, with its end labels and its name.
std::string colour_scale(double x, double y, double width, const std::string& low,
                         const std::string& high, const std::string& name) {
  // The bar finds its gradient by this fixed id, so a document should hold one such scale.
  std::string out = "<defs><linearGradient id=\"scale\">";
  // SVG blends linearly between stops, as colour_at does between its own at quarters; every second
  // of these nine falls on one of those, so the bar follows the cells' and bases' colours.
  for (int k = 0; k <= 8; ++k)
    out += "<stop offset=\"" + num(k / 8.0) + "\" stop-color=\"" + colour_at(k / 8.0) + "\"/>";
  out += "</linearGradient></defs>\n";
  out += rect(x, y, width, 10, "fill=\"url(#scale)\" stroke=\"#444\" stroke-width=\"0.5\"");
  out += text_at(x, y + 22, low, 10);
  out += text_at(x + width, y + 22, high, 10, " text-anchor=\"end\"");
  out += text_at(x + width / 2, y + 22, name, 10, " text-anchor=\"middle\"");
  return out;
}

std::string title_of(const std::string& title, double x) {
  return title.empty() ? std::string() : text_at(x, 18, title, 13, " font-weight=\"bold\"");
}

}  // namespace

// Gives each base the probability of the state the structure puts it in: for a paired base that of
// its pair, for an unpaired one what its listed pairs leave over. Each pair should be listed once,
// since repeated entries would be summed again into paired.
std::vector<double> state_probabilities(const std::vector<int>& partner,
                                        const std::vector<pair_probability>& pairs) {
  const std::size_t n = partner.size();
  std::vector<double> paired(n, 0.0), state(n, 0.0);
  for (const pair_probability& p : pairs) {
    if (p.i < 0 || p.j < 0 || static_cast<std::size_t>(p.i) >= n ||
        static_cast<std::size_t>(p.j) >= n)
      continue;
    paired[p.i] += p.probability;
    paired[p.j] += p.probability;
    // The partner table is symmetric, so testing one side settles both bases. A pair of the
    // structure that the list does not hold leaves its two bases at 0.
    if (partner[p.i] == p.j) state[p.i] = state[p.j] = p.probability;
  }
  // Pairs of 0.7 and 0.2 at an unpaired base leave it 0.1. The floor at 0 catches sums that
  // rounding has pushed slightly above 1.
  for (std::size_t k = 0; k < n; ++k)
    if (partner[k] < 0) state[k] = std::max(0.0, 1 - paired[k]);
  return state;
}

// Draws in layers, since later elements cover earlier ones: backbone, pairs, base circles with
// their letters, then the end marks. Layout coordinates, with a distance of 1 between neighbours
// in a loop, are turned into drawing units by X and Y alone.
std::string structure_svg(const structure_drawing& d) {
  const std::vector<int> partner = partners_of(d.strands, d.structure);
  const std::size_t n = partner.size();
  if (n == 0) throw error("a drawing needs at least one base");
  // Without probabilities the circles are filled with their strand's colour; with them the fill
  // shows the probability and the strand's colour moves to a thicker outline. A count that differs
  // from the bases is refused, as the list is indexed by base below.
  const bool coloured = !d.probabilities.empty();
  if (coloured && d.probabilities.size() != n)
    throw error("the drawing has " + std::to_string(d.probabilities.size()) +
                " probabilities for " + std::to_string(n) + " bases");
  const std::vector<point> at = structure_layout(partner);

  std::string bases;
  // The strand number of each base in the joined sequence, needed to leave strand breaks out of
  // the backbone and to pick colours. An empty strand adds no entries but still uses up its
  // number.
  std::vector<int> strand_of;
  for (std::size_t s = 0; s < d.strands.size(); ++s) {
    bases += d.strands[s];
    strand_of.insert(strand_of.end(), d.strands[s].size(), static_cast<int>(s));
  }
  // The bounds start inverted, so the first point replaces all four.
  double min_x = std::numeric_limits<double>::max(), max_x = -min_x, min_y = min_x,
         max_y = -min_x;
  for (const point& p : at) {
    min_x = std::min(min_x, p.x);
    max_x = std::max(max_x, p.x);
    min_y = std::min(min_y, p.y);
    max_y = std::max(max_y, p.y);
  }
  // The margin is in layout units and the top in drawing units. At 1.6 the margin leaves room for
  // the end marks, which sit 0.85 from their base.
  const double unit = 24, margin = 1.6, top = d.title.empty() ? 8 : 30;
  // At least 220 wide, or wider for a long title at an estimated 7.5 per byte. Any width beyond
  // the structure's own is split evenly by left, which keeps a small structure centred.
  const double width = std::max((max_x - min_x + 2 * margin) * unit,
                                 std::max(220.0, 16 + 7.5 * static_cast<double>(d.title.size())));
  const double height = (max_y - min_y + 2 * margin) * unit + top + (coloured ? 44 : 0);
  const double left = (width - (max_x - min_x) * unit) / 2;
  auto X = [&](const point& p) { return left + (p.x - min_x) * unit; };
  // The layout's y grows upwards and SVG's downwards, so y is measured down from the highest
  // point; that point lands 1.6 * 24 = 38.4 below top.
  auto Y = [&](const point& p) { return top + (max_y - p.y + margin) * unit; };
  auto strand_colour = [&](std::size_t k) { return std::string(kStrandColours[strand_of[k] % 6]); };

  std::string body = title_of(d.title, 8);
  body += "<g class=\"backbone\" stroke=\"#999\" stroke-width=\"1.5\">\n";
  for (std::size_t k = 0; k + 1 < n; ++k)
    if (strand_of[k] == strand_of[k + 1]) body += line(X(at[k]), Y(at[k]), X(at[k + 1]), Y(at[k + 1]), "");
  body += "</g>\n<g class=\"pairs\" stroke=\"#333\" stroke-width=\"2\">\n";
  // Each pair is drawn once, from its 5' base. The data attributes count positions from 1, while
  // the indices here start at 0.
  for (std::size_t k = 0; k < n; ++k)
    if (partner[k] > static_cast<int>(k)) {
      const std::size_t j = static_cast<std::size_t>(partner[k]);
      body += line(X(at[k]), Y(at[k]), X(at[j]), Y(at[j]),
                   "class=\"pair\" data-i=\"" + std::to_string(k + 1) + "\" data-j=\"" +
                       std::to_string(j + 1) + "\"");
    }
  body += "</g>\n";
  // 8.64, less than half the 24 between neighbours, so a stretch of backbone or pair line stays
  // visible between two circles.
  const double radius = 0.36 * unit;
  for (std::size_t k = 0; k < n; ++k) {
    const std::string fill = coloured ? colour_at(d.probabilities[k]) : strand_colour(k);
    const bool dark = !coloured || dark_at(d.probabilities[k]);
    body += "<circle class=\"base\" data-index=\"" + std::to_string(k + 1) + "\" cx=\"" +
            num(X(at[k])) + "\" cy=\"" + num(Y(at[k])) + "\" r=\"" + num(radius) + "\" fill=\"" +
            fill + "\" stroke=\"" + strand_colour(k) + "\" stroke-width=\"" +
            (coloured ? "2.5" : "1") + "\"/>\n";
    body += text_at(X(at[k]), Y(at[k]) + 3.6, std::string(1, bases[k]), 10,
                    std::string(" text-anchor=\"middle\" fill=\"") + (dark ? "white" : "black") +
                        "\"");
  }
  // The ends of each strand, away from their neighbour in the strand.
  std::size_t first = 0;
  // Marks both ends of every strand that has bases. An empty one is skipped before last is
  // computed, since first + 0 - 1 would name a base outside the strand.
  for (const std::string& strand : d.strands) {
    if (strand.empty()) continue;
    const std::size_t last = first + strand.size() - 1;
    for (const auto& [end, next, label] :
         {std::make_tuple(first, first + 1, "5\xe2\x80\xb2"), std::make_tuple(last, last - 1, "3\xe2\x80\xb2")}) {
      // Of eight directions round the end, the one whose mark lies farthest from every
      // base, starting from the one away from its neighbour in the strand.
      double away = label[0] == '5' ? M_PI / 2 : -M_PI / 2;  // a strand of one base
      // The neighbour is looked up only when the strand has more than one base. For a single base
      // next lies outside the strand, and last - 1 even wraps round when first is 0, so the fixed
      // directions up for 5' and down for 3' stand instead.
      if (first != last) away = std::atan2(at[end].y - at[next].y, at[end].x - at[next].x);
      double dx = 0, dy = 0, best = -1;
      for (int turn = 0; turn < 8; ++turn) {
        // The turns fan out from the preferred direction to alternating sides: 0, -45, +45, -90,
        // +90, -135, +135 and -180 degrees.
        const double angle = away + (turn % 2 == 0 ? 1 : -1) * ((turn + 1) / 2) * M_PI / 4;
        const point p = {at[end].x + 0.85 * std::cos(angle), at[end].y + 0.85 * std::sin(angle)};
        double nearest = 1e9;
        for (const point& q : at) nearest = std::min(nearest, std::hypot(p.x - q.x, p.y - q.y));
        // The end itself is among the bases, so nearest cannot exceed 0.85 and open directions tie
        // at that value. Asking for a gain above 1e-9 keeps rounding from breaking such ties and
        // lets the earliest turn win, the one closest to the preferred direction.
        if (nearest > best + 1e-9) {
          best = nearest;
          dx = std::cos(angle);
          dy = std::sin(angle);
        }
      }
      const point mark = {at[end].x + 0.85 * dx, at[end].y + 0.85 * dy};
      body += text_at(X(mark), Y(mark) + 4, label, 11,
                      " class=\"end\" text-anchor=\"middle\" font-weight=\"bold\" fill=\"" +
                          strand_colour(end) + "\"");
    }
    first = last + 1;
  }
  if (coloured)
    body += colour_scale(width / 2 - 80, height - 34, 160, "0", "1", "probability");
  return document(width, height, body);
}

// The two triangles carry different data: above the diagonal the probabilities, at row i and
// column j with i < j, and below it the pairs of the given structure, mirrored. A predicted pair
// can thus be compared with its probability across the diagonal.
std::string dotplot_svg(const std::vector<std::string>& strands,
                        const std::vector<pair_probability>& pairs, std::string_view structure,
                        const std::string& title) {
  const std::vector<int> partner = partners_of(strands, structure);
  const std::size_t n = partner.size();
  if (n == 0) throw error("a dot plot needs at least one base");
  std::string bases;
  for (const std::string& s : strands) bases += s;
  // The plot aims at 640 a side within cell limits: 20 bases get the cap of 14, 100 get 6.4, and
  // 300 get the floor of 3, which widens the plot to 900. Letters need a cell of 8, so they appear
  // up to 80 bases.
  const double cell = std::max(3.0, std::min(14.0, 640.0 / static_cast<double>(n)));
  const double side = cell * static_cast<double>(n);
  const double left = 36, top = (title.empty() ? 12 : 34) + 24;
  std::string body = title_of(title, 8);
  body += rect(left, top, side, side, "fill=\"none\" stroke=\"#444\" stroke-width=\"0.8\"");
  body += line(left, top, left + side, top + side, "stroke=\"#bbb\" stroke-width=\"0.5\"");
  // The positions: letters where they fit, else every tenth.
  for (std::size_t k = 0; k < n; ++k) {
    const double c = left + (static_cast<double>(k) + 0.5) * cell;
    const bool letters = cell >= 8;
    if (!letters && (k + 1) % 10 != 0) continue;
    const std::string label = letters ? std::string(1, bases[k]) : std::to_string(k + 1);
    const double size = letters ? std::min(10.0, cell) : 8;
    body += text_at(c, top - 4, label, size, " text-anchor=\"middle\"");
    body += text_at(left - 3, top + (static_cast<double>(k) + 0.5) * cell + size / 3, label, size,
                    " text-anchor=\"end\"");
  }
  body += "<g class=\"probabilities\" fill=\"#1f3b73\">\n";
  for (const pair_probability& p : pairs) {
    // Requiring i < j keeps the marks above the diagonal, and the negated comparison also drops a
    // NaN probability.
    if (p.i < 0 || p.j <= p.i || static_cast<std::size_t>(p.j) >= n || !(p.probability > 0))
      continue;
    // The root makes the square's area, not its side, proportional to the probability: 0.25 fills
    // a quarter of the cell with a side of half the cell. The cap at 1 keeps the square inside its
    // cell.
    const double s = cell * std::sqrt(std::min(1.0, p.probability));
    body += rect(left + (p.j + 0.5) * cell - s / 2, top + (p.i + 0.5) * cell - s / 2, s, s,
                 "class=\"probability\" data-i=\"" + std::to_string(p.i + 1) + "\" data-j=\"" +
                     std::to_string(p.j + 1) + "\" data-p=\"" + num(p.probability) + "\"");
  }
  body += "</g>\n<g class=\"mfe-structure\" fill=\"#d62728\">\n";
  // Column k and row partner[k], the larger of the two, puts each pair below the diagonal once.
  for (std::size_t k = 0; k < n; ++k)
    if (partner[k] > static_cast<int>(k))
      body += rect(left + static_cast<double>(k) * cell, top + partner[k] * cell, cell, cell,
                   "class=\"structure\"");
  body += "</g>\n";
  std::size_t at = 0;
  // A break lies after every strand but the last, at the running sum of lengths: strands of 5 and
  // 7 bases give lines at 5 cells from the left and from the top.
  for (std::size_t s = 0; s + 1 < strands.size(); ++s) {
    at += strands[s].size();
    const double b = static_cast<double>(at) * cell;
    body += line(left + b, top, left + b, top + side,
                 "class=\"break\" stroke=\"#2ca02c\" stroke-width=\"1\" stroke-dasharray=\"4 2\"");
    body += line(left, top + b, left + side, top + b,
                 "class=\"break\" stroke=\"#2ca02c\" stroke-width=\"1\" stroke-dasharray=\"4 2\"");
  }
  body += text_at(left + side, top + side + 16, "above: pair probabilities (side \xe2\x88\x9ap); "
                  "below: the MFE structure", 10, " text-anchor=\"end\"");
  return document(left + side + 12, top + side + 26, body);
}

// Reads the matrix row by row, names[i] against names[j] at i * n + j, and colours each cell by
// its place between the smallest and largest entry, so colours of two drawings compare only if
// their ranges agree.
std::string crosstalk_svg(const std::vector<std::string>& names, const std::vector<double>& matrix,
                          crosstalk_measure measure, const std::string& title) {
  const std::size_t n = names.size();
  if (matrix.size() != n * n)
    throw error("the cross-talk matrix has " + std::to_string(matrix.size()) + " entries for " +
                std::to_string(n) + " words");
  const bool bound = measure == crosstalk_measure::bound;
  // Fractions bound span decades: their scale is logarithmic.
  auto scaled = [bound](double v) { return bound ? std::log10(std::max(v, 1e-12)) : v; };
  // The range is kept in scaled values, that is, as logarithms for fractions bound, where the
  // floor of 1e-12 turns a zero into -12 instead of minus infinity.
  double low = 0, high = 0;
  for (std::size_t k = 0; k < matrix.size(); ++k) {
    const double v = scaled(matrix[k]);
    if (k == 0 || v < low) low = v;
    if (k == 0 || v > high) high = v;
  }
  // Takes a raw entry and scales it itself. Equal entries leave no range to divide by and all come
  // out brightest. Energies are flipped because lower means stronger: between -10 and -2, -10
  // gives 1 and -2 gives 0.
  auto brightness = [&](double v) {
    if (high <= low) return 1.0;
    const double t = (scaled(v) - low) / (high - low);
    return bound ? t : 1 - t;  // the strongest binding brightest
  };
  std::size_t longest = 1;
  for (const std::string& name : names) longest = std::max(longest, name.size());
  // The maximum with 1 avoids a division by zero for an empty list of words.
  const double cell = std::max(6.0, std::min(28.0, 640.0 / std::max<double>(1, n)));
  const double font = std::min(11.0, cell * 0.8);
  // Room for the longest name at an estimated 0.6 of the font size per byte; the same length
  // serves at the top, where the names are turned on their side.
  const double labels = 8 + 0.6 * font * static_cast<double>(longest);
  const double left = labels, top = 30 + labels;  // below the title, which is always drawn
  const double side = cell * static_cast<double>(n);
  std::string body = title_of(title.empty() ? "Cross-talk of " + std::to_string(n) + " words"
                                            : title, 8);
  for (std::size_t i = 0; i < n; ++i) {
    const double c = (static_cast<double>(i) + 0.5) * cell;
    body += text_at(left - 4, top + c + font / 3, names[i], font, " text-anchor=\"end\"");
    // Each column name is rotated about its own anchor, so it reads upwards from just above its
    // column.
    body += text_at(left + c + font / 3, top - 4, names[i], font,
                    " transform=\"rotate(-90 " + num(left + c + font / 3) + " " + num(top - 4) +
                        ")\"");
  }
  body += "<g class=\"cells\">\n";
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < n; ++j) {
      char value[32];
      std::snprintf(value, sizeof value, bound ? "%.3g" : "%.2f", matrix[i * n + j]);
      body += "<rect class=\"cell\" x=\"" + num(left + j * cell) + "\" y=\"" +
              num(top + i * cell) + "\" width=\"" + num(cell) + "\" height=\"" + num(cell) +
              "\" fill=\"" + colour_at(brightness(matrix[i * n + j])) + "\"><title>" +
              escaped(names[i] + " / " + names[j] + ": " + value) + "</title></rect>\n";
    }
  body += "</g>\n";
  // Drawn after all cells so that no neighbour covers the outline. The inset of 0.75 is half the
  // stroke, which puts the stroke's outer edge exactly on the cell's border.
  for (std::size_t i = 0; i < n; ++i)
    body += rect(left + i * cell + 0.75, top + i * cell + 0.75, cell - 1.5, cell - 1.5,
                 "class=\"diagonal\" fill=\"none\" stroke=\"#00b4ff\" stroke-width=\"1.5\"");
  // Takes a scaled value, unlike brightness, and undoes the logarithm: -2 is labelled 0.01.
  auto label = [bound](double v) {
    char text[32];
    if (bound)
      std::snprintf(text, sizeof text, "%.2g", std::pow(10.0, v));
    else
      std::snprintf(text, sizeof text, "%.2f", v);
    return std::string(text);
  };
  const double scale_width = std::max(160.0, std::min(side, 320.0));
  // The scale runs from dark to bright: for energies from the highest to the lowest.
  const std::string name = bound ? "fraction bound (log scale)"
                           : measure == crosstalk_measure::ensemble ? "ensemble \xce\x94G (kcal/mol)"
                                                                    : "MFE \xce\x94G (kcal/mol)";
  // The scale's left end is brightness 0, which is the lowest fraction bound but the highest
  // energy, hence the swapped labels.
  body += colour_scale(left, top + side + 14, scale_width, label(bound ? low : high),
                       label(bound ? high : low), name);
  body += text_at(left, top + side + 56, "outlined: the diagonal", 10);
  // The scale is at least 160 wide, so with few words it can reach further right than the matrix
  // and then sets the width.
  return document(std::max(left + side + 12, left + scale_width + 12), top + side + 64, body);
}

// Writes a temporary file and renames it over the path once it is complete, so a reader finds
// either the old content or the whole new one, and a failure leaves the old file in place.
void write_file(const std::string& path, const std::string& text) {
  const std::size_t slash = path.rfind('/');
  const std::string directory = slash == std::string::npos ? "." : path.substr(0, slash);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  if (base.empty()) throw error("cannot write " + path + ": no file name");
  // In the target's own directory, because rename cannot move a file across file systems. For a
  // path such as /x the directory is empty and the leading slash still makes this a file in the
  // root.
  std::string temporary = directory + "/." + base + ".XXXXXX";
  // mkstemp replaces the six X in the string itself, so afterwards temporary holds the real name
  // that rename and unlink need.
  const int fd = mkstemp(&temporary[0]);
  if (fd < 0) throw error("cannot write " + path + ": " + std::strerror(errno));
  std::size_t written = 0;
  int problem = 0;
  while (written < text.size()) {
    // A write may take fewer bytes than offered, so the loop goes on from what was written; an
    // interrupted call is simply repeated.
    const ssize_t w = ::write(fd, text.data() + written, text.size() - written);
    if (w < 0) {
      if (errno == EINTR) continue;
      problem = errno;
      break;
    }
    written += static_cast<std::size_t>(w);
  }
  // The file as a new one would be: readable by all the umask lets read it.
  const mode_t mask = umask(0);
  // The mask can be read only by setting another, so the old one must be put back at once.
  umask(mask);
  // mkstemp creates the file for its owner alone; with a umask of 022 this opens it to 0644.
  if (problem == 0 && fchmod(fd, 0666 & ~mask) != 0) problem = errno;
  // The descriptor is closed even after an error, and a failing close counts too, since some write
  // errors surface only there. The first problem is the one kept for the message.
  if (::close(fd) != 0 && problem == 0) problem = errno;
  if (problem == 0 && std::rename(temporary.c_str(), path.c_str()) != 0) problem = errno;
  if (problem != 0) {
    ::unlink(temporary.c_str());
    // Uses the saved code, as unlink may have changed errno by now.
    throw error("cannot write " + path + ": " + std::strerror(problem));
  }
}

}  // namespace helixkit
