/*
 * Carries calls between the program and the JavaScript page through plain C functions, turning
 * strings, spans and 64-bit times into pointers and doubles. A pause yields to the browser, then
 * hands the queued keys to the session, runs the extra callback and lets the session show a due
 * frame, which comes back out through show_frame. Only the session, that callback and the last
 * clock reading are kept between calls.
 */
#include "pc/page/page_bridge.h"

#include <algorithm>

extern "C" {
// From site/library.js.
double web_local_time_ms();  // since local midnight
double web_clock_now_ms();
void web_pause(double milliseconds);
int web_next_event(char* code, int capacity, int* fields);
void web_show_frame(const std::uint8_t* rgba, int first_row, int rows);
void web_started();
void web_samples(double first, double latency, const std::int16_t* samples, int count);
void web_finished(int status, const char* screen_json);
void web_failed(const char* message);
int web_start_wanted();
int web_next_history_question(char* kind, int kind_capacity, char* argument, int argument_capacity);
void web_history_answer(int id, int ok, const char* text);
void web_history_changed(const char* path);
void web_history_note(const char* line);
void web_show_title(const char* title);
}

namespace pc::page {

TimeOfDay PageBridge::local_time_of_day() {
  // 45,296,780 ms is 4,529,678 hundredths, which split into 12:34:56.78.
  const auto centiseconds = static_cast<int>(web_local_time_ms() / 10);
  return TimeOfDay{centiseconds / 360000, centiseconds / 6000 % 60, centiseconds / 100 % 60,
                   centiseconds % 100};
}

Nanoseconds PageBridge::now() {
  // A reading below the last one is replaced by it, which keeps the clock from going back.
  last_ = std::max(last_, static_cast<Nanoseconds>(web_clock_now_ms() * 1e6));
  return last_;
}

void PageBridge::pause(Nanoseconds longest) {
  web_pause(static_cast<double>(longest) / 1e6);
  serve();
}

void PageBridge::serve() {
  // Without a session the callback does not run either, and the events are not fetched.
  if (!session_) return;
  char code[32];
  int fields[3];  // down, modifiers, character
  while (web_next_event(code, sizeof code, fields) != 0) {
    if (fields[0] != 0) {
      session_->key_down(code, fields[1], static_cast<char32_t>(fields[2]));
    } else {
      session_->key_up(code);
    }
  }
  // After the keys and before the frame, so the callback finds the queued keys already delivered.
  if (also_) also_();
  session_->show_due_frame(now());
}

void PageBridge::started() {
  web_started();
}

void PageBridge::show_frame(const std::uint8_t* rgba, int first_row, int rows) {
  web_show_frame(rgba, first_row, rows);
}

void PageBridge::samples(std::int64_t first, std::int64_t latency,
                         std::span<const std::int16_t> samples) {
  web_samples(static_cast<double>(first), static_cast<double>(latency), samples.data(),
              static_cast<int>(samples.size()));
}

void PageBridge::finished(int status, const std::string& screen_json) {
  web_finished(status, screen_json.c_str());
}

void PageBridge::failed(const std::string& message) {
  web_failed(message.c_str());
}

void PageBridge::refused(int status, const std::string& message) {
  // The reason goes out before the end of the run; "null" is the JSON for no screen.
  web_failed(message.c_str());
  web_finished(status, "null");
}

void PageBridge::wait_for_start(const std::function<void()>& serve) {
  // Woken at once by the page's start, or by a question.
  constexpr double kLongestTurnMs = 3'600'000;
  // Asked again after each turn, since a question also ends the pause: it is served and the wait
  // goes on. If the start is already wanted, `serve` never runs.
  while (web_start_wanted() == 0) {
    web_pause(kLongestTurnMs);
    serve();
  }
}

void PageBridge::serve_for_ever(const std::function<void()>& serve) {
  constexpr double kLongestTurnMs = 3'600'000;
  for (;;) {
    web_pause(kLongestTurnMs);
    serve();
  }
}

std::optional<PageBridge::HistoryQuestion> PageBridge::next_history_question() {
  char kind[32];
  char argument[1024];
  const int id = web_next_history_question(kind, sizeof kind, argument, sizeof argument);
  // Id 0 means no question, and the two buffers are then not read.
  if (id == 0) return std::nullopt;
  return HistoryQuestion{id, kind, argument};
}

void PageBridge::history_answer(int id, bool ok, const std::string& text) {
  web_history_answer(id, ok ? 1 : 0, text.c_str());
}

void PageBridge::history_changed(const std::string& path) {
  web_history_changed(path.c_str());
}

void PageBridge::history_note(const std::string& line) {
  web_history_note(line.c_str());
}

void PageBridge::show_title(const std::string& title) {
  web_show_title(title.c_str());
}

}  // namespace pc::page
