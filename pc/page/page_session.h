#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/front_end.h"
#include "pc/machine.h"
#include "pc/pixels/physical_key_mapper.h"
#include "pc/pixels/screen_rasterizer.h"

namespace pc::page {

// The browser page as the machine's front end: the page's key events (by KeyboardEvent.code)
// through the PC key mapping into the machine, releases included, and the machine's screen
// through the rasteriser onto the page's canvas, at most a frame a display refresh. The page
// serves its events to it after each of the program's pauses (PageBridge::serve).
class PageSession final : public FrontEnd {
 public:
  // The modifier bits a page passes with a key event.
  enum Modifier : int {
    kShift = 1,
    kCtrl = 2,
    kAlt = 4,
    kAltGraph = 8,
    kNumLock = 16,
  };
  static constexpr int kWidth = pixels::kDisplayWidth;
  static constexpr int kHeight = pixels::kDisplayHeight;

  // `title` is the page's while the program runs, what the program has it say after it (the
  // course's place), as a terminal's title shows them.
  PageSession(Machine& machine, std::string title);

  void start() override;
  // The last screen, shown whatever the frame rate.
  void stop() override;
  // Nothing from outside stops a page's program: the page just goes.
  StopCause stop_cause() const override { return StopCause::none; }
  int stop_signal() const override { return 0; }
  bool covers_terminal() const override { return false; }
  void observe_frames(FrameObserver* observer) override { observer_.store(observer); }

  // A KeyboardEvent: its code, modifiers and, for a key that types, the character it types in
  // the user's layout (0 if none). True when the key meant something to the PC.
  bool key_down(std::string_view code, int modifiers, char32_t character);
  void key_up(std::string_view code);

  // Shows a frame on the canvas when one is due at `now` (the page's clock) and the screen looks
  // different from the last one shown (a change, or a blink at machine time).
  void show_due_frame(Nanoseconds now);
  // When the next frame is due after `time`: the frame's slot when the screen changed since
  // the last one shown, else the next blink, or kForever.
  Nanoseconds next_frame_after(Nanoseconds time) const;

 private:
  struct Rows {
    int first = 0;
    int count = 0;
  };
  bool deliver(const pixels::KeyAction& action);
  // Draws the screen as 640 x 400 RGBA pixels when it looks different from the last drawing:
  // only the cells that changed; the band of display rows it drew, or none.
  std::optional<Rows> draw();
  void show(Nanoseconds now, bool always);

  Machine& machine_;
  std::string title_;
  pixels::PhysicalKeyMapper mapper_;
  pixels::ScreenRasterizer rasterizer_;
  std::vector<std::uint8_t> rgba_;
  std::uint64_t drawn_generation_ = 0;
  bool drawn_once_ = false;
  BlinkPhase drawn_phase_;
  FrameTimers timers_;
  Nanoseconds last_frame_ = -BlinkPhase::kFrameInterval;
  std::atomic<FrameObserver*> observer_{nullptr};
};

}  // namespace pc::page
