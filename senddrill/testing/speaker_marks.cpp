/*
 * Follows the speaker's state through the logged port writes, one JSON object a line, and turns
 * each on-off pair into a mark.
 */
#include "senddrill/testing/speaker_marks.h"

#include <nlohmann/json.hpp>
#include <sstream>

namespace senddrill {

std::vector<Mark> speaker_marks(const std::string& events) {
  std::vector<Mark> marks;
  std::istringstream lines(events);
  std::string line;
  bool on = false;
  while (std::getline(lines, line)) {
    const nlohmann::json event = nlohmann::json::parse(line);
    if (event["port"].get<int>() != 0x61) continue;
    // Both low bits are needed: 3 sounds, 1 or 2 does not.
    const bool sounding = (event["value"].get<int>() & 3) == 3;
    const auto t = event["t_ns"].get<Nanoseconds>();
    if (sounding && !on) marks.push_back({t, t});
    if (!sounding && on) marks.back().end = t;
    on = sounding;
  }
  // The open mark still has its end equal to its start.
  if (on) marks.pop_back();
  return marks;
}

}  // namespace senddrill
