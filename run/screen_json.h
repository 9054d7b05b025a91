#pragma once

#include <nlohmann/json.hpp>

#include "pc/video.h"

namespace run {

// The screen as JSON: {"mode", "columns", "cursor": {"row", "column", "visible"}, "text": 25 rows
// of glyphs in UTF-8, "attributes": 25 rows of two hex digits a cell, and in graphics modes
// "pixels": 200 rows of colour digits}.
nlohmann::json screen_to_json(const pc::VideoSnapshot& snapshot);

}  // namespace run
