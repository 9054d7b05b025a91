/*
 * Tests the title's vertices and edges, the checker that judges them, and the loader that copies
 * the vertices into coordinate sets. One helper parses the built-in records, and the tests of the
 * model, the checker's rules and the loader share it. The good model must give a report without
 * problems and a fixed character picture. The checker is then tried on copies with one thing
 * spoiled at a time, and the parser on malformed records. The loader takes its numbers from a
 * small reader class that can show which item comes next.
 */
#include "copydrill/title/title_model.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "copydrill/testing/title_model_check.h"
#include "copydrill/testing/title_picture.h"
#include "copydrill/title/title_animation.h"

namespace copydrill {
namespace {

std::vector<TitleVertex> model_vertices() {
  std::vector<std::string> problems;
  std::vector<TitleVertex> vertices = parse_title_vertex_records(title_vertex_records(), problems);
  // The message is evaluated only when the expectation fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(problems.empty()) << problems.front();
  return vertices;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += "  " + line + "\n";
  return text;
}

// Counting a run of edges that each start where the one before ended as one stroke gives K 3, E 2,
// L 1, M 1, A 2, R 2, I 3, S 1, T 2 and O 1, which makes the 18 expected below.
TEST(TitleModel, KeepsEveryRuleOfItsGridNumberingEdgesAndChains) {
  const std::vector<TitleVertex> vertices = model_vertices();
  const TitleModelReport report = check_title_model(vertices, title_edges);
  EXPECT_TRUE(report.problems.empty()) << joined(report.problems) << "\nThe model drawn flat:\n"
                                       << title_picture(vertices, title_edges);
  // Literal counts, so that enlarging the model together with its constant still shows up here.
  EXPECT_EQ(vertices.size(), 56u);
  EXPECT_EQ(title_edges.size(), 43u);
  // K, I and the two-stroke letters E, A, R and T need more strokes than 14 under the chain rules.
  EXPECT_EQ(report.strokes, 18);
}

TEST(TitleModel, PictureShowsTheTenLetters) {
  // In the picture a column is 2.5 model units and a row is 5. A letter of 20 x 40 units so takes
  // 9 columns and 9 rows, and E, which starts 30 units right of K, begins at column 12.
  const std::vector<TitleVertex> vertices = model_vertices();
  // Fixed here so that a change of a letter is a visible change of this test.
  const std::string expected =
      "#      ##   #########   #           #       #   #########\n"
      "#    ##     #           #           ##     ##   #       #\n"
      "#  ##       #           #           # #   # #   #       #\n"
      "###         #           #           #  # #  #   #       #\n"
      "#           #####       #           #   #   #   #########\n"
      "###         #           #           #       #   #       #\n"
      "#  ##       #           #           #       #   #       #\n"
      "#    ##     #           #           #       #   #       #\n"
      "#      ##   #########   #########   #       #   #       #\n"
      "\n"
      "#########   #########   #########   #########   #########\n"
      "#       #       #       #               #       #       #\n"
      "#       #       #       #               #       #       #\n"
      "#       #       #       #               #       #       #\n"
      "#########       #       #########       #       #       #\n"
      "# ##            #               #       #       #       #\n"
      "#   ##          #               #       #       #       #\n"
      "#     ##        #               #       #       #       #\n"
      "#       #   #########   #########       #       #########\n";
  EXPECT_EQ(title_picture(vertices, title_edges), expected) << title_picture(vertices, title_edges);
}

// Each broken model must be caught with the rule it breaks.
TEST(TitleModelCheck, CatchesEachBrokenRule) {
  // `change` spoils the lists in place and `expected` is a piece of the message the checker must
  // then give. Indices start at 0 but vertex numbers at 1, so v[4] is vertex 5.
  struct Case {
    const char* what;
    std::function<void(std::vector<TitleVertex>&, std::vector<TitleEdge>&)> change;
    const char* expected;
  };
  const std::vector<Case> cases{
      {"depth", [](auto& v, auto&) { v[4].z = 10; }, "z is not 0"},
      {"off the grid", [](auto& v, auto&) { v[4].x = -55; }, "not a multiple of 10"},
      {"off the lattice", [](auto& v, auto&) { v[1].y = 20; }, "off the lattice"},
      {"beyond the boxes", [](auto& v, auto&) { v[55].x = 80; }, "out of range"},
      {"letters out of order", [](auto& v, auto&) { std::swap(v[4], v[5]); }, "reading order"},
      {"two vertices on one point", [](auto& v, auto&) { v[8] = v[7]; }, "same point"},
      {"extra vertex",
       [](auto& v, auto&) {
         // A free lattice point of O's box, so the new vertex is well placed and the count is the
         // rule aimed at.
         v.push_back({70, -20, 0});
       },
       "57 vertices"},
      {"vertex 0", [](auto&, auto& e) { e[0].first = 0; }, "no such vertex"},
      {"above the count", [](auto&, auto& e) { e[42].second = 57; }, "no such vertex"},
      {"across letters",
       [](auto&, auto& e) {
         // Vertex 5 is the last of K and vertex 6 the first of E.
         e[2] = {5, 6};
       },
       "joins two letters"},
      {"first stroke elsewhere", [](auto&, auto& e) { std::swap(e[0], e[1]); }, "lowest-numbered"},
      {"skipping a number",
       [](auto&, auto& e) {
         // M's second edge now leaves out 19.
         e[13] = {18, 20};
       },
       "not the next number"},
      {"new stroke on a drawn vertex",
       [](auto&, auto& e) {
         // E's previous edge ends at 11, so this one opens a new stroke, and it does so at 8,
         // which the lower stem has already reached.
         e[7] = {8, 10};
       },
       "already drawn"},
      {"stepped over, never met",
       [](auto&, auto& e) {
         // T's top bar from 48 to 50 steps over 49, and the stem normally starts there. These two
         // edges touch only 48, 51 and 52, so 49 stays unmet.
         e[37] = {52, 51};
         e[38] = {48, 52};
       },
       "no later edge meets it"},
      {"through a vertex",
       [](auto&, auto& e) {
         // The good model's 35 to 37 covers the same points and is accepted; drawn against the
         // numbering, the pass over 36 is reported.
         e[26] = {37, 35};
       },
       "runs through vertex 36"},
      {"drawn twice",
       [](auto&, auto& e) {
         // O's first edge already joins 53 and 54, and the reversed direction must not hide the
         // repeat.
         e[42] = {54, 53};
       },
       "overlaps edge"},
      {"on after a close",
       [](auto&, auto& e) {
         // The bowl has just closed at 30. The good model brings the leg in from 34, whereas
         // starting at 30 carries the closed chain on.
         e[25] = {30, 34};
       },
       "chain that had closed"},
      {"fewer edges", [](auto&, auto& e) { e.pop_back(); }, "42 edges"},
  };
  for (const Case& c : cases) {
    // Fresh copies for each case, so that one change cannot leak into the next.
    std::vector<TitleVertex> vertices = model_vertices();
    std::vector<TitleEdge> edges(title_edges.begin(), title_edges.end());
    c.change(vertices, edges);
    const TitleModelReport report = check_title_model(vertices, edges);
    // One change can break several rules, so the expected text may stand in any of the problems:
    // the extra vertex, for example, also lies on the edge from 54 to 55.
    bool found = false;
    for (const std::string& problem : report.problems) {
      found = found || problem.find(c.expected) != std::string::npos;
    }
    EXPECT_TRUE(found) << c.what << ": expected \"" << c.expected << "\", got\n"
                       << joined(report.problems);
  }
}

// Only the first record is well formed. The others have two fields, a space inside a number, four
// fields and a letter, and each must give one problem, numbered from vertex 1.
TEST(TitleModelCheck, RefusesRecordsThatAreNotThreeIntegers) {
  const std::vector<std::string_view> records{"10,10,0", "10,10", "1 0,10,0", "10,10,0,0",
                                              "+a,1,1"};
  std::vector<std::string> problems;
  parse_title_vertex_records(records, problems);
  // An assertion, not an expectation, because the next line indexes the list.
  ASSERT_EQ(problems.size(), 4u) << joined(problems);
  EXPECT_NE(problems[0].find("vertex 2"), std::string::npos);
}

// The built-in data as the data reader sees it: the vertex records, then the character records.
class DataItems {
 public:
  // Splits each record at its commas: "-70,50,0" has them at 3 and 6 and gives "-70", "50" and
  // "0". For the last field `comma` is npos, and substr cuts the oversized length at the end of
  // the record.
  explicit DataItems(std::vector<std::string> records) {
    for (const std::string& record : records) {
      std::size_t start = 0;
      for (;;) {
        const std::size_t comma = record.find(',', start);
        items_.push_back(record.substr(start, comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
      }
    }
  }
  void rewind() { position_ = 0; }
  // The vertices fill items 0 to 167. A loader that read one number too many would reach "!" in
  // its quotes, on which stof throws.
  float read_number() { return std::stof(items_.at(position_++)); }
  const std::string& next_item() const { return items_.at(position_); }

 private:
  std::vector<std::string> items_;
  std::size_t position_ = 0;
};

TEST(LoadTitleVertices, ReadsExactlyTheVertexRecordsAgainAfterARewind) {
  std::vector<std::string> records(title_vertex_records().begin(), title_vertex_records().end());
  records.push_back("\"!\",\"01001100\",6");  // stands for the first character record
  DataItems data(records);
  TitleCoordinates sets;
  load_title_vertices(sets, kTitleVertexCount, [&] { return data.read_number(); });
  EXPECT_EQ(data.next_item(), "\"!\"");
  // A copy, because the second load writes into the same sets.
  const TitleCoordinates first = sets;
  data.rewind();
  load_title_vertices(sets, kTitleVertexCount, [&] { return data.read_number(); });
  EXPECT_EQ(data.next_item(), "\"!\"");
  EXPECT_EQ(sets.base_x, first.base_x);
  EXPECT_EQ(sets.base_y, first.base_y);
  EXPECT_EQ(sets.base_z, first.base_z);
  const std::vector<TitleVertex> vertices = model_vertices();
  // Vertex v is at index v - 1 of the parsed list but in slot v of the sets. The coordinates are
  // small integers, which a float holds exactly, so equality is a fair test.
  for (int v = 1; v <= kTitleVertexCount; ++v) {
    const TitleVertex& p = vertices[static_cast<std::size_t>(v - 1)];
    EXPECT_EQ(sets.base_x[static_cast<std::size_t>(v)], static_cast<float>(p.x)) << v;
    EXPECT_EQ(sets.base_y[static_cast<std::size_t>(v)], static_cast<float>(p.y)) << v;
    EXPECT_EQ(sets.base_z[static_cast<std::size_t>(v)], 0.0f) << v;
  }
  // Slot 0 and the slots above the count are never used.
  EXPECT_EQ(sets.base_x[0], 0.0f);
  for (std::size_t s = kTitleVertexCount + 1; s < kTitleCoordinateSlots; ++s) {
    EXPECT_EQ(sets.base_x[s], 0.0f);
  }
}

}  // namespace
}  // namespace copydrill
