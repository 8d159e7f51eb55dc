// The radial loop layout of a structure of one or several strands, and the reading of its
// dot-bracket.
//
// Every loop is a regular polygon: walking it from its closing pair's 5' base, its vertices
// are the bases met in turn (an unpaired base, or both bases of a pair that leaves it), and
// its edges, all of length 1, are the backbone steps, the pairs, and the strand breaks
// that lie in it. Vertices run counter-clockwise round the loop's centre, so a pair (k, l)
// met in that order leaves the loop along its edge's outward normal, the edge k -> l
// turned clockwise; its helix is a ladder of rungs 1 apart along that normal, and the loop
// its last pair closes is the next polygon, beyond it. The exterior is one more loop,
// closed by the gap from the 3' end to the 5' end.
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "helixkit/draw.h"

namespace helixkit {

std::vector<int> partners_of(const std::vector<std::string>& strands,
                             std::string_view structure) {
  std::size_t bases = 0;
  for (const std::string& s : strands) bases += s.size();
  // The structure without its breaks; the breaks, when given, where the strands end.
  std::string plain;
  std::size_t at = 0, strand = 0, breaks = 0;
  for (const char c : structure) {
    if (c == '&') {
      ++breaks;
      if (strand + 1 >= strands.size() || at != strands[strand].size())
        throw error("the structure's break " + std::to_string(breaks) + " lies after " +
                    std::to_string(plain.size()) + " bases, not at the end of strand " +
                    std::to_string(strand + 1));
      ++strand;
      at = 0;
      continue;
    }
    if (c != '(' && c != ')' && c != '.')
      throw error(std::string("the structure holds '") + c + "'; only ( ) . and & are drawn");
    plain += c;
    ++at;
  }
  if (breaks != 0 && breaks + 1 != strands.size())
    throw error("the structure has " + std::to_string(breaks) + " breaks for " +
                std::to_string(strands.size()) + " strands");
  if (plain.size() != bases)
    throw error("the structure has " + std::to_string(plain.size()) + " positions, but the " +
                "strands have " + std::to_string(bases) + " bases");
  std::vector<int> partner(bases, -1), open;
  for (std::size_t k = 0; k < plain.size(); ++k) {
    if (plain[k] == '(') {
      open.push_back(static_cast<int>(k));
    } else if (plain[k] == ')') {
      if (open.empty())
        throw error("the structure closes a pair at position " + std::to_string(k + 1) +
                    " that it has not opened");
      partner[k] = open.back();
      partner[open.back()] = static_cast<int>(k);
      open.pop_back();
    }
  }
  if (!open.empty())
    throw error("the structure leaves the pair at position " + std::to_string(open.back() + 1) +
                " open");
  return partner;
}

namespace {

struct layout {
  const std::vector<int>& partner;
  std::vector<point> at;

  // The vertices of the loop closed by (i, j), or of the exterior for i = -1, j = n.
  std::vector<int> loop(int i, int j) const {
    std::vector<int> vertices;
    if (i >= 0) vertices.push_back(i);
    for (int k = i + 1; k < j; ++k) {
      vertices.push_back(k);
      if (partner[k] > k) {
        k = partner[k];
        vertices.push_back(k);
      }
    }
    if (j < static_cast<int>(partner.size())) vertices.push_back(j);
    return vertices;
  }

  // Places the vertices after the first round a centre, counter-clockwise, and goes on
  // into the helices that leave the loop.
  void place(const std::vector<int>& vertices, point centre, double first_angle) {
    const double step = 2 * M_PI / static_cast<double>(vertices.size());
    const double radius = std::hypot(at[vertices[0]].x - centre.x, at[vertices[0]].y - centre.y);
    for (std::size_t t = 1; t < vertices.size(); ++t) {
      const double angle = first_angle + step * static_cast<double>(t);
      at[vertices[t]] = {centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle)};
    }
  }

  void branches(const std::vector<int>& vertices, bool closed) {
    for (std::size_t t = closed ? 1 : 0; t + 1 < vertices.size(); ++t)
      if (partner[vertices[t]] == vertices[t + 1]) helix(vertices[t], vertices[t + 1]);
  }

  // The helix of the pair (k, l), already placed, and the loop its last pair closes.
  void helix(int k, int l) {
    double dx = at[l].y - at[k].y, dy = at[k].x - at[l].x;  // k -> l turned clockwise
    const double length = std::hypot(dx, dy);
    dx /= length;
    dy /= length;
    while (k + 1 < l - 1 && partner[k + 1] == l - 1) {
      at[k + 1] = {at[k].x + dx, at[k].y + dy};
      at[l - 1] = {at[l].x + dx, at[l].y + dy};
      ++k;
      --l;
    }
    const std::vector<int> vertices = loop(k, l);
    if (vertices.size() < 3) return;
    const double m = static_cast<double>(vertices.size());
    const double radius = 0.5 / std::sin(M_PI / m);
    const double rise = std::sqrt(radius * radius - 0.25);
    const point centre = {(at[k].x + at[l].x) / 2 + dx * rise, (at[k].y + at[l].y) / 2 + dy * rise};
    place(vertices, centre, std::atan2(at[k].y - centre.y, at[k].x - centre.x));
    branches(vertices, true);
  }
};

}  // namespace

std::vector<point> structure_layout(const std::vector<int>& partner) {
  layout l{partner, std::vector<point>(partner.size(), point{0, 0})};
  if (partner.empty()) return l.at;
  const int n = static_cast<int>(partner.size());
  const std::vector<int> vertices = l.loop(-1, n);
  if (vertices.size() == 1) return l.at;
  // The exterior: its gap from the 3' end back to the 5' end at the bottom.
  const double m = static_cast<double>(vertices.size());
  const double radius = vertices.size() == 2 ? 0.5 : 0.5 / std::sin(M_PI / m);
  const double first = -M_PI / 2 + M_PI / m;
  l.at[vertices[0]] = {radius * std::cos(first), radius * std::sin(first)};
  l.place(vertices, {0, 0}, first);
  l.branches(vertices, false);
  return l.at;
}

}  // namespace helixkit
