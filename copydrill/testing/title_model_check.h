#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "copydrill/title/title_model.h"

namespace copydrill {

struct TitleVertex {
  int x = 0;
  int y = 0;
  int z = 0;
};

// Which letter box (0 to 9, KELMA then RISTO) a point lies in, or -1.
int title_letter_of(int x, int y);

// Reads "x,y,z" records: three decimal integers each. A record of another form is reported in
// `problems` and read as (0, 0, 0).
std::vector<TitleVertex> parse_title_vertex_records(std::span<const std::string_view> records,
                                                    std::vector<std::string>& problems);

struct TitleModelReport {
  std::vector<std::string> problems;  // empty when every rule holds
  int strokes = 0;
};

// Checks the model against its geometry, numbering, edge and chain rules and its sizes.
TitleModelReport check_title_model(std::span<const TitleVertex> vertices,
                                   std::span<const TitleEdge> edges);

}  // namespace copydrill
