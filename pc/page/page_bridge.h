#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "pc/page/page_machine.h"
#include "pc/page/page_session.h"
#include "pc/time_of_day.h"

namespace pc::page {

// The page the program runs in (site/page.js): its audio clock, its turns, its events and what
// it is told at the start and end of a run.
//
// The page's events (keys, frames to draw) are queued by the page and served here, on the
// program's own stack, after each turn: a call into the program's exports while it is paused
// would share the stack of the paused program.
class PageBridge : public PageClock {
 public:
  // Where the page's events go from now on (none: null); `also` runs at each serving too (the
  // test mode answers its questions there).
  void serve_to(PageSession* session, std::function<void()> also = {}) {
    session_ = session;
    also_ = std::move(also);
  }

  // The user's local time of day, for MachineConfig::clock_at_start.
  static TimeOfDay local_time_of_day();

  Nanoseconds now() override;
  void pause(Nanoseconds longest) override;

  // Types the queued key events and shows a frame if one is due.
  void serve();

  static void started();
  // The 640 x 400 RGBA picture, of which `rows` from `first_row` changed.
  static void show_frame(const std::uint8_t* rgba, int first_row, int rows);
  // Sample `first` on is played `latency` samples after its time (on the page's audio clock).
  static void samples(std::int64_t first, std::int64_t latency,
                      std::span<const std::int16_t> samples);
  static void finished(int status, const std::string& screen_json);
  static void failed(const std::string& message);
  // A run that never began (its arguments refused): the page is told why, and that it ended
  // with `status` and no screen.
  static void refused(int status, const std::string& message);

  // Turns of the browser, `serve` after each: until the page's start (sound may only begin from
  // the user's own click or key), or, once the run is over, for as long as the page is open.
  static void wait_for_start(const std::function<void()>& serve);
  [[noreturn]] static void serve_for_ever(const std::function<void()>& serve);

  // What the page asks of the learner's history (the report, an export, an import), one
  // question at a time, and its answer; that the history's file changed, for the page to store
  // it; and a line the page shows about its history.
  struct HistoryQuestion {
    int id = 0;
    std::string kind;
    std::string argument;
  };
  static std::optional<HistoryQuestion> next_history_question();
  static void history_answer(int id, bool ok, const std::string& text);
  static void history_changed(const std::string& path);
  static void history_note(const std::string& line);
  // The page's title (the browser's tab).
  static void show_title(const std::string& title);

 private:
  PageSession* session_ = nullptr;
  std::function<void()> also_;
  Nanoseconds last_ = 0;
};

}  // namespace pc::page
