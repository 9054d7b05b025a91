#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "pc/page/page_machine.h"
#include "pc/page/page_session.h"
#include "pc/time_of_day.h"

namespace pc::page {

// The page the program runs in (page.js): its audio clock, its turns, its script in test mode,
// its sound and what it is told at the start and end of a run.
//
// The page's events (keys, frames to draw) are queued by the page and served here, on the
// program's own stack, after each turn: a call into the program's exports while it is paused
// would share the stack of the paused program.
class PageBridge : public PageClock {
 public:
  // Where the page's events go, once the machine and its session exist; `screen_json` gives
  // the screen as --screen writes it, when the page asks.
  void serve_to(PageSession& session, std::function<std::string()> screen_json) {
    session_ = &session;
    screen_json_ = std::move(screen_json);
  }

  // The user's local time of day, for MachineConfig::clock_at_start.
  static TimeOfDay local_time_of_day();

  Nanoseconds now() override;
  void pause(Nanoseconds longest) override;

  // Test mode: waits until the page says what follows the keys typed so far: a wait (its
  // length) or the end of the script (-1).
  Nanoseconds next_script_wait();

  // Types the queued key events and draws a frame if the page wants one.
  void serve();

  static void started();
  static void samples(std::int64_t first, std::span<const std::int16_t> samples);
  // The same, leaving out blocks of silence: the worklet plays silence where it has nothing.
  static void sounding_samples(std::int64_t first, std::span<const std::int16_t> samples);
  void finished(int status, const std::string& screen_json);
  static void failed(const std::string& message);

 private:
  void show_frame(bool always);

  static constexpr Nanoseconds kFramePeriod = 16'000'000;

  PageSession* session_ = nullptr;
  std::function<std::string()> screen_json_;
  Nanoseconds last_ = 0;
  Nanoseconds last_frame_ = -kFramePeriod;
};

}  // namespace pc::page
