#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pc/machine.h"
#include "pc/pixels/physical_key_mapper.h"
#include "pc/pixels/screen_rasterizer.h"

namespace pc::page {

// The page's side of a running program: its key events through the PC key mapping into the
// machine, and the machine's screen through the rasteriser into canvas pixels.
class PageSession {
 public:
  // The modifier bits a page passes with a key event.
  enum Modifier : int {
    kShift = 1,
    kCtrl = 2,
    kAlt = 4,
    kAltGraph = 8,
    kNumLock = 16,
  };

  explicit PageSession(Machine& machine);

  // A KeyboardEvent: its code, modifiers and, for a key that types, the character it types in
  // the user's layout (0 if none). True when the key meant something to the PC.
  bool key_down(std::string_view code, int modifiers, char32_t character);
  void key_up(std::string_view code);

  // Draws the screen as 640 x 400 RGBA pixels when it looks different from the last drawing
  // (a change, or a blink at machine time); true when it drew.
  bool draw();
  const std::uint8_t* pixels() const { return rgba_.data(); }
  // When what was drawn at `time` next changes by itself (a blink), or kForever.
  Nanoseconds next_blink_after(Nanoseconds time) const;
  static constexpr int kWidth = pixels::kDisplayWidth;
  static constexpr int kHeight = pixels::kDisplayHeight;

 private:
  bool deliver(const pixels::KeyAction& action);

  Machine& machine_;
  pixels::PhysicalKeyMapper mapper_;
  std::vector<std::uint8_t> rgba_;
  std::uint64_t drawn_generation_ = 0;
  bool drawn_once_ = false;
  pixels::BlinkPhase drawn_phase_;
  pixels::FrameTimers timers_;
};

}  // namespace pc::page
