/*
 * Checks the title's vertices and edges against the drawing rules for its ten letters and gathers
 * the breaches as text, so that one run can report many. Text records are first parsed into
 * vertices, which are then checked together with the edges. The check goes from vertices, which
 * get their letter and give each letter its range of numbers, to edge numbers and counts, and last
 * to the strokes of each letter. That last part uses vertex numbers as indexes and is reached only
 * when the edges passed the number check.
 */
#include "copydrill/testing/title_model_check.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <set>
#include <utility>

namespace copydrill {
namespace {

// Each letter's box is 20 wide and 40 high, given by its left and bottom edges. The boxes leave
// gaps of 10 between them, so no point lies in two.
constexpr std::array<int, 5> kBoxLeft{-70, -40, -10, 20, 50};
constexpr std::array<int, 2> kRowBottom{10, -40};
constexpr int kLetters = 10;
// Indexed by row * 5 + box, so the order must match the boxes: K E L M A above, R I S T O below.
constexpr std::string_view kLetterNames = "KELMARISTO";

bool parse_integer(std::string_view text, int& value) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value);
  // The whole text must be used up: "12x" fails because parsing stops before the end. A leading
  // space or plus sign fails too, as from_chars accepts neither.
  return result.ec == std::errc{} && result.ptr == end;
}

std::string letter_name(int letter) {
  return std::string(1, kLetterNames[static_cast<std::size_t>(letter)]);
}

// p strictly between a and b on the segment a-b.
bool strictly_inside(const TitleVertex& a, const TitleVertex& b, const TitleVertex& p) {
  // A cross product of 0 means that p lies on the line through a and b. Integer arithmetic makes
  // the test exact.
  const long cross =
      static_cast<long>(b.x - a.x) * (p.y - a.y) - static_cast<long>(b.y - a.y) * (p.x - a.x);
  if (cross != 0) return false;
  const long dot =
      static_cast<long>(p.x - a.x) * (b.x - a.x) + static_cast<long>(p.y - a.y) * (b.y - a.y);
  const long length =
      static_cast<long>(b.x - a.x) * (b.x - a.x) + static_cast<long>(b.y - a.y) * (b.y - a.y);
  // Both values are scaled by the length of a-b, which avoids a square root. With a (0, 0), b (0,
  // 40) and p (0, 20), dot is 800 and length 1600, so p is inside. The ends give 0 and 1600 and
  // are left out.
  return dot > 0 && dot < length;
}

// Two segments on one line sharing more than a point.
bool overlap(const TitleVertex& a, const TitleVertex& b, const TitleVertex& c,
             const TitleVertex& d) {
  const auto cross = [](const TitleVertex& o, const TitleVertex& p, const TitleVertex& q) {
    return static_cast<long>(p.x - o.x) * (q.y - o.y) - static_cast<long>(p.y - o.y) * (q.x - o.x);
  };
  if (cross(a, b, c) != 0 || cross(a, b, d) != 0) return false;
  // Project on the direction of a-b.
  const auto along = [&](const TitleVertex& p) {
    return static_cast<long>(p.x - a.x) * (b.x - a.x) + static_cast<long>(p.y - a.y) * (b.y - a.y);
  };
  // Positions are measured from a, so a itself is at 0 and b at the squared length of a-b.
  const long ab_low = 0;
  const long ab_high = along(b);
  const long cd_low = std::min(along(c), along(d));
  const long cd_high = std::max(along(c), along(d));
  // Segments that only touch give equal values and do not count. (0, 0)-(0, 20) and (0, 20)-(0,
  // 40) project to 0..400 and 400..800, so 400 > 400 fails; starting the second at (0, 10) gives
  // 400 > 200, an overlap.
  return std::min(ab_high, cd_high) > std::max(ab_low, cd_low);
}

}  // namespace

// Box edges belong to the box. For (-40, 0) the upper row is passed over because y is below 10;
// the lower row's second box matches, giving 1 * 5 + 1 = 6, the letter I. Points in the gaps give
// -1.
int title_letter_of(int x, int y) {
  for (std::size_t row = 0; row < kRowBottom.size(); ++row) {
    if (y < kRowBottom[row] || y > kRowBottom[row] + 40) continue;
    for (std::size_t box = 0; box < kBoxLeft.size(); ++box) {
      if (x >= kBoxLeft[box] && x <= kBoxLeft[box] + 20) {
        return static_cast<int>(row * kBoxLeft.size() + box);
      }
    }
  }
  return -1;
}

std::vector<TitleVertex> parse_title_vertex_records(std::span<const std::string_view> records,
                                                    std::vector<std::string>& problems) {
  std::vector<TitleVertex> vertices;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const std::string_view record = records[i];
    std::array<int, 3> values{};
    std::size_t start = 0;
    int items = 0;
    bool good = true;
    for (;;) {
      const std::size_t comma = record.find(',', start);
      // After the last comma the length is a huge number, which substr cuts to the end of the
      // record.
      const std::string_view item = record.substr(start, comma - start);
      // Items past the third are only counted, which keeps the index inside the array. "1,2,3,4"
      // ends with four items and a trailing comma adds an empty one, so both records are refused.
      if (items < 3 && !parse_integer(item, values[static_cast<std::size_t>(items)])) good = false;
      ++items;
      if (comma == std::string_view::npos) break;
      start = comma + 1;
    }
    if (!good || items != 3) {
      problems.push_back("vertex " + std::to_string(i + 1) + ": record \"" + std::string(record) +
                         "\" is not three decimal integers");
      // A bad record still yields a vertex, with zeros, so that the vertices after it keep their
      // numbers.
      values = {};
    }
    vertices.push_back({values[0], values[1], values[2]});
  }
  return vertices;
}

TitleModelReport check_title_model(std::span<const TitleVertex> vertices,
                                   std::span<const TitleEdge> edges) {
  TitleModelReport report;
  auto& problems = report.problems;
  const int count = static_cast<int>(vertices.size());
  // Vertex numbers count from 1, so v must lie in 1..count; 0 would index far outside the span.
  const auto vertex = [&](int v) -> const TitleVertex& {
    return vertices[static_cast<std::size_t>(v - 1)];
  };

  if (count > kTitleCoordinateSlots - 1) {
    problems.push_back(std::to_string(count) + " vertices: the coordinate sets hold 60");
  }
  if (count != kTitleVertexCount) {
    problems.push_back(std::to_string(count) + " vertices, not " +
                       std::to_string(kTitleVertexCount));
  }

  // Geometry and numbering.
  std::vector<int> letter_of(static_cast<std::size_t>(count + 1), -1);
  // For each letter, its lowest and highest vertex number and how many vertices it has. A first of
  // 0 means that none has been seen, which works because numbering starts at 1.
  std::array<int, kLetters> first{}, last{}, vertex_total{};
  first.fill(0);
  int previous_letter = 0;
  for (int v = 1; v <= count; ++v) {
    const TitleVertex& p = vertex(v);
    const std::string name = "vertex " + std::to_string(v);
    if (p.z != 0) problems.push_back(name + ": z is not 0");
    // In C++ the remainder takes the sign of the dividend, so -15 % 10 is -5. Comparing with 0
    // therefore works for negative coordinates too.
    if (p.x % 10 != 0 || p.y % 10 != 0) problems.push_back(name + ": not a multiple of 10");
    if (p.x < -70 || p.x > 70 || p.y < -40 || p.y > 50) problems.push_back(name + ": out of range");
    const int letter = title_letter_of(p.x, p.y);
    if (letter < 0) {
      problems.push_back(name + ": in no letter's box");
      // The vertex keeps letter -1 and enters no totals; an edge that uses it is reported further
      // down.
      continue;
    }
    const int left = kBoxLeft[static_cast<std::size_t>(letter % 5)];
    const int bottom = kRowBottom[static_cast<std::size_t>(letter / 5)];
    // A letter has three columns 10 apart and three rows 20 apart. For K that allows x of -70, -60
    // or -50 and y of 10, 30 or 50.
    if ((p.x - left) % 10 != 0 || (p.y - bottom) % 20 != 0) {
      problems.push_back(name + ": off the lattice of " + letter_name(letter));
    }
    if (letter < previous_letter) {
      problems.push_back(name + ": " + letter_name(letter) + " after " +
                         letter_name(previous_letter) +
                         " (letters in reading order, one run each)");
    }
    // Keeps the furthest letter reached, not the latest. In the order K, L, E, E both E's are
    // reported, because the mark stays at L.
    previous_letter = std::max(previous_letter, letter);
    letter_of[static_cast<std::size_t>(v)] = letter;
    const auto l = static_cast<std::size_t>(letter);
    if (first[l] == 0) first[l] = v;
    last[l] = v;
    ++vertex_total[l];
    // Only the letter's own range needs searching: boxes do not overlap, so equal points always
    // fall in the same letter.
    for (int w = first[l]; w < v; ++w) {
      if (vertex(w).x == p.x && vertex(w).y == p.y) {
        problems.push_back(name + ": same point as vertex " + std::to_string(w));
      }
    }
  }
  const std::array<int, 2> expected_row_vertices{28, 28};
  for (int row = 0; row < 2; ++row) {
    int row_total = 0;
    for (int box = 0; box < 5; ++box) {
      const int letter = row * 5 + box;
      const int n = vertex_total[static_cast<std::size_t>(letter)];
      row_total += n;
      if (n < 4 || n > 7) {
        problems.push_back(letter_name(letter) + ": " + std::to_string(n) +
                           " vertices, not 4 to 7");
      }
    }
    if (row_total != expected_row_vertices[static_cast<std::size_t>(row)]) {
      problems.push_back("row " + std::to_string(row + 1) + ": " + std::to_string(row_total) +
                         " vertices, not 28");
    }
  }

  // Edges.
  if (edges.size() != title_edges.size()) {
    problems.push_back(std::to_string(edges.size()) + " edges, not 43");
  }
  std::array<int, kLetters> edge_total{};
  int previous_edge_letter = 0;
  bool numbers_good = true;
  for (std::size_t i = 0; i < edges.size(); ++i) {
    const TitleEdge& e = edges[i];
    const std::string name = "edge " + std::to_string(i + 1) + " (" + std::to_string(e.first) +
                             ", " + std::to_string(e.second) + ")";
    // This comes before any lookup by vertex number, since the lookups do not check their index.
    if (e.first < 1 || e.first > count || e.second < 1 || e.second > count) {
      problems.push_back(name + ": no such vertex");
      numbers_good = false;
      continue;
    }
    const int letter = letter_of[static_cast<std::size_t>(e.first)];
    // The test for a negative letter is needed on its own: two vertices outside all boxes both
    // have -1 and would compare as the same letter.
    if (letter < 0 || letter != letter_of[static_cast<std::size_t>(e.second)]) {
      problems.push_back(name + ": joins two letters");
      numbers_good = false;
      continue;
    }
    if (letter < previous_edge_letter) {
      problems.push_back(name + ": edges not grouped by letter in reading order");
    }
    previous_edge_letter = std::max(previous_edge_letter, letter);
    ++edge_total[static_cast<std::size_t>(letter)];
  }
  // The rows add up to the 43 edges named above, 21 + 22.
  const std::array<int, 2> expected_row_edges{21, 22};
  for (int row = 0; row < 2; ++row) {
    int row_total = 0;
    for (int box = 0; box < 5; ++box) {
      const int letter = row * 5 + box;
      const int n = edge_total[static_cast<std::size_t>(letter)];
      row_total += n;
      if (n < 3 || n > 5) {
        problems.push_back(letter_name(letter) + ": " + std::to_string(n) + " edges, not 3 to 5");
      }
    }
    if (row_total != expected_row_edges[static_cast<std::size_t>(row)]) {
      problems.push_back("row " + std::to_string(row + 1) + ": " + std::to_string(row_total) +
                         " edges, not " +
                         std::to_string(expected_row_edges[static_cast<std::size_t>(row)]));
    }
  }
  // The stroke pass relies on both ends of an edge existing and sharing a letter. After a bad edge
  // it is left out, so the report then holds no stroke count from it.
  if (!numbers_good) return report;

  // Strokes and chains, letter by letter.
  for (int letter = 0; letter < kLetters; ++letter) {
    // Without vertices, first and last are both 0, and the loops below would look up vertex 0.
    if (first[static_cast<std::size_t>(letter)] == 0) continue;
    std::vector<std::size_t> own;
    for (std::size_t i = 0; i < edges.size(); ++i) {
      if (letter_of[static_cast<std::size_t>(edges[i].first)] == letter) own.push_back(i);
    }
    std::set<int> drawn;    // an end of an earlier edge
    std::set<int> stepped;  // stepped over by an earlier edge
    std::set<int> stepped_and_used;
    bool chain_open = false;
    const TitleEdge* previous = nullptr;
    for (std::size_t i : own) {
      const TitleEdge& e = edges[i];
      const std::string name = letter_name(letter) + ", edge " + std::to_string(i + 1) + " (" +
                               std::to_string(e.first) + ", " + std::to_string(e.second) + ")";
      const TitleVertex& a = vertex(e.first);
      const TitleVertex& b = vertex(e.second);
      // Has to be worked out before this edge's own ends are added to drawn, or the second end
      // would never be new.
      const bool fresh_b = !drawn.contains(e.second) && !stepped.contains(e.second);
      if (a.x == b.x && a.y == b.y) problems.push_back(name + ": has no length");

      // Rule 2 and 6: where a stroke starts.
      const bool new_stroke = previous == nullptr || e.first != previous->second;
      // An edge carries on the stroke when it starts where the previous one ended: (1, 2), (2, 3)
      // is one stroke, and a following (1, 4) opens another.
      if (new_stroke) {
        ++report.strokes;
        if (previous == nullptr && e.first != first[static_cast<std::size_t>(letter)]) {
          problems.push_back(name +
                             ": the first stroke does not start at the letter's "
                             "lowest-numbered vertex");
        }
        // A new stroke may touch what is drawn only at a vertex that was stepped over. If (1, 3)
        // runs across vertex 2, a crossbar (2, 4) may start at 2, but one starting at 1 is
        // reported.
        const auto joinable = [&](int v) { return !drawn.contains(v) || stepped.contains(v); };
        if (!joinable(e.first) || !joinable(e.second)) {
          problems.push_back(name + ": a new stroke joins a vertex already drawn");
        }
      } else if (!chain_open) {
        problems.push_back(name + ": goes on from a chain that had closed");
      }

      // Rules 3 to 5: how a chain goes on.
      const bool steps_over = e.second == e.first + 2 && e.first + 1 <= count &&
                              strictly_inside(a, b, vertex(e.first + 1)) &&
                              letter_of[static_cast<std::size_t>(e.first + 1)] == letter &&
                              !drawn.contains(e.first + 1) && !stepped.contains(e.first + 1);
      // Only moves to a new vertex are bound to the numbering. From 2, a chain may go to 3, or to
      // 4 when 3 lies on the edge and is still untouched; going to a new 5 is reported. Returning
      // to a known vertex is allowed here, as that closes the chain.
      if (!new_stroke && fresh_b && e.second != e.first + 1 && !steps_over) {
        problems.push_back(name +
                           ": a chain goes to a new vertex that is not the next number "
                           "(or the one after, stepping over a vertex on the edge)");
      }
      // No edge runs through a vertex of its letter, except the one it steps over.
      for (int w = first[static_cast<std::size_t>(letter)];
           w <= last[static_cast<std::size_t>(letter)]; ++w) {
        if (w == e.first || w == e.second || (steps_over && w == e.first + 1)) continue;
        if (strictly_inside(a, b, vertex(w))) {
          problems.push_back(name + ": runs through vertex " + std::to_string(w));
        }
      }
      for (std::size_t j : own) {
        // The list is in ascending order, so stopping here compares each pair once and names the
        // later edge as the one that overlaps.
        if (j >= i) break;
        if (overlap(a, b, vertex(edges[j].first), vertex(edges[j].second))) {
          problems.push_back(name + ": overlaps edge " + std::to_string(j + 1));
        }
      }

      // A vertex that an edge passes over must later serve as the end of another edge. Meeting it
      // here settles that for the check after the loop.
      if (stepped.contains(e.first)) stepped_and_used.insert(e.first);
      if (stepped.contains(e.second)) stepped_and_used.insert(e.second);
      // A chain that reaches a vertex already there has closed a loop or a junction.
      chain_open = fresh_b;
      if (steps_over) stepped.insert(e.first + 1);
      drawn.insert(e.first);
      drawn.insert(e.second);
      previous = &e;
    }
    for (int v : stepped) {
      // Such a vertex is also the end of no edge, so the loop below reports it a second time.
      if (!stepped_and_used.contains(v)) {
        problems.push_back(letter_name(letter) + ": vertex " + std::to_string(v) +
                           " is stepped over but no later edge meets it");
      }
    }
    for (int v = first[static_cast<std::size_t>(letter)];
         v <= last[static_cast<std::size_t>(letter)]; ++v) {
      if (!drawn.contains(v)) {
        problems.push_back(letter_name(letter) + ": vertex " + std::to_string(v) +
                           " is the end of no edge");
      }
    }
  }
  return report;
}

}  // namespace copydrill
