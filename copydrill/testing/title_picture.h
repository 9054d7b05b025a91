#pragma once

#include <span>
#include <string>

#include "copydrill/testing/title_model_check.h"
#include "copydrill/title/title_model.h"
#include "pc/video.h"

namespace copydrill {

// The model drawn flat as text, with the title's own line rule: 2.5 model units a column and
// 5 a row (a letter is 9 columns by 9 rows, about its shape on a terminal), '#' for a line.
std::string title_picture(std::span<const TitleVertex> vertices, std::span<const TitleEdge> edges);

// A screen of pixels as text: one character for each block of `block_width` x `block_height`
// pixels, '#' where any pixel of the block has colour 1, '.' where only other colours are set.
std::string pixels_as_text(const pc::VideoSnapshot& screen, int left, int top, int width,
                           int height, int block_width, int block_height);

}  // namespace copydrill
