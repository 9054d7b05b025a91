/*
 * Draws on a bare Video, without a machine or a program, and checks the JSON made from its
 * snapshot: glyphs, attributes and cursor in a text mode, then pixels in a graphics mode.
 */
#include "run/screen_json.h"

#include <gtest/gtest.h>

namespace run {
namespace {

using pc::Video;

TEST(ScreenJson, TextModeCellsAsGlyphsAndAttributes) {
  Video video;
  video.write_cell(0, 0, 'H', 0x1E);
  video.write_cell(0, 1, 0x1B, 0x8F);  // ESC shows as its arrow glyph
  video.set_cursor_position(2, 3);
  video.set_cursor_visible(false);
  const nlohmann::json json = screen_to_json(video.snapshot());
  EXPECT_EQ(json["mode"], 3);
  EXPECT_EQ(json["columns"], 80);
  EXPECT_EQ(json["cursor"], (nlohmann::json{{"row", 2}, {"column", 3}, {"visible", false}}));
  ASSERT_EQ(json["text"].size(), 25u);
  // substr counts bytes: H is one and the arrow three in UTF-8, so 4 bytes hold two cells.
  EXPECT_EQ(json["text"][0].get<std::string>().substr(0, 4), "H←");
  // The third cell was never written; its 07 is the attribute of a fresh screen.
  EXPECT_EQ(json["attributes"][0].get<std::string>().substr(0, 6), "1E8F07");
  EXPECT_EQ(json["attributes"][24].get<std::string>().size(), 160u);
  EXPECT_FALSE(json.contains("pixels"));
}

TEST(ScreenJson, GraphicsModesAddThePixels) {
  Video video;
  video.set_mode(4);
  video.plot(2, 0, 3);
  const nlohmann::json json = screen_to_json(video.snapshot());
  EXPECT_EQ(json["columns"], 40);
  ASSERT_EQ(json["pixels"].size(), 200u);
  EXPECT_EQ(json["pixels"][0].get<std::string>().substr(0, 4), "0030");
  EXPECT_EQ(json["pixels"][199].get<std::string>().size(), 320u);
}

}  // namespace
}  // namespace run
