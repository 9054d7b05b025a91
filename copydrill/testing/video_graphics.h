#pragma once

#include <cstdint>

#include "copydrill/console/screen/line_drawing.h"
#include "copydrill/title/title_animation.h"
#include "pc/video.h"

namespace copydrill {

// The title's graphics drawn straight on a video, as the console draws them.
class VideoGraphics final : public TitleGraphics {
 public:
  explicit VideoGraphics(pc::Video& video) : video_(video) {}

  void plot_point(float column, float row, std::uint8_t colour) override {
    copydrill::plot_point(video_, column, row, colour);
  }
  void draw_line(float column1, float row1, float column2, float row2,
                 std::uint8_t colour) override {
    copydrill::draw_line(video_, column1, row1, column2, row2, colour);
  }

 private:
  pc::Video& video_;
};

}  // namespace copydrill
