#pragma once

#include <algorithm>

#include "pc/machine_time.h"

namespace pc {

// What on a frame blinks, so that a front end knows when to draw again without a change: at
// blink times while either is true.
struct FrameTimers {
  bool characters_blink = false;  // a visible blinking character is on the screen
  bool cursor_shown = false;      // the text cursor is shown by the frame itself (it blinks)
};

// Which half of their periods the blinking characters and the cursor are in, and the display's
// other rates: every front end's clock for its frames.
struct BlinkPhase {
  bool characters_visible = true;
  bool cursor_visible = true;

  // The adapter's rates at 59.92 frames a second: characters 16 frames on and 16 off, the
  // cursor 8 and 8.
  static constexpr Nanoseconds kCharacterHalfPeriod = 267'000'000;
  static constexpr Nanoseconds kCursorHalfPeriod = 133'500'000;
  // Front ends draw at most this often (60 frames a second): a change right after a frame waits
  // for the next one.
  static constexpr Nanoseconds kFrameInterval = 16'666'667;

  static BlinkPhase at(Nanoseconds time) {
    return {(time / kCharacterHalfPeriod) % 2 == 0, (time / kCursorHalfPeriod) % 2 == 0};
  }

  // When a frame drawn at `time` next looks different by itself (a blink), or kForever.
  static Nanoseconds next_change(Nanoseconds time, const FrameTimers& timers) {
    const auto next = [time](Nanoseconds half) { return (time / half + 1) * half; };
    Nanoseconds at = kForever;
    if (timers.cursor_shown) at = std::min(at, next(kCursorHalfPeriod));
    if (timers.characters_blink) at = std::min(at, next(kCharacterHalfPeriod));
    return at;
  }
};

}  // namespace pc
