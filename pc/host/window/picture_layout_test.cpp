/*
 * Pins the picture geometry with tables of window and desktop sizes, calling the two layout
 * functions directly, so no window is opened. The side with less room decides the multiple, and
 * the expected rectangles also fix how leftover space is split around the picture.
 */
#include "pc/host/window/picture_layout.h"

#include <gtest/gtest.h>

namespace pc::host {
namespace {

TEST(PictureLayout, WholeMultiplesCentredElseTheLargestThatFits) {
  const struct {
    int width, height;
    PictureAspect aspect;
    PictureRect want;
  } cases[] = {
      {640, 400, PictureAspect::square_pixels, {0, 0, 640, 400}},
      {1280, 800, PictureAspect::square_pixels, {0, 0, 1280, 800}},
      {1279, 800, PictureAspect::square_pixels, {319, 200, 640, 400}},  // just short of 2
      {1920, 1080, PictureAspect::square_pixels, {320, 140, 1280, 800}},
      {1920, 1080, PictureAspect::four_by_three, {320, 60, 1280, 960}},
      {640, 480, PictureAspect::four_by_three, {0, 0, 640, 480}},
      {320, 400, PictureAspect::square_pixels, {0, 100, 320, 200}},  // too narrow for 1
      {640, 200, PictureAspect::square_pixels, {160, 0, 320, 200}},  // too low for 1
      {0, 400, PictureAspect::square_pixels, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(picture_layout(c.width, c.height, c.aspect), c.want) << c.width << "x" << c.height;
  }
}

TEST(PictureLayout, InitialScaleLeavesRoomOnTheDesktop) {
  EXPECT_EQ(initial_scale(1920, 1080, PictureAspect::square_pixels), 2);
  EXPECT_EQ(initial_scale(1920, 1080, PictureAspect::four_by_three), 2);
  // 3840 / 640 is 6 but 2160 / 400 is 5.4, so the height decides and the fraction is dropped.
  EXPECT_EQ(initial_scale(3840, 2160, PictureAspect::square_pixels), 5);
  // Two multiples would fill this desktop exactly and leave no room, hence 1.
  EXPECT_EQ(initial_scale(1280, 800, PictureAspect::square_pixels), 1);
  EXPECT_EQ(initial_scale(0, 0, PictureAspect::square_pixels), 1);
}

}  // namespace
}  // namespace pc::host
