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
void web_samples(double first, const std::int16_t* samples, int count);
void web_finished(int status, const char* screen_json);
void web_failed(const char* message);
}

namespace pc::page {

TimeOfDay PageBridge::local_time_of_day() {
  const auto centiseconds = static_cast<int>(web_local_time_ms() / 10);
  return TimeOfDay{centiseconds / 360000, centiseconds / 6000 % 60, centiseconds / 100 % 60,
                   centiseconds % 100};
}

Nanoseconds PageBridge::now() {
  last_ = std::max(last_, static_cast<Nanoseconds>(web_clock_now_ms() * 1e6));
  return last_;
}

void PageBridge::pause(Nanoseconds longest) {
  web_pause(static_cast<double>(longest) / 1e6);
  serve();
}

void PageBridge::serve() {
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
  if (also_) also_();
  session_->show_due_frame(now());
}

void PageBridge::started() {
  web_started();
}

void PageBridge::show_frame(const std::uint8_t* rgba, int first_row, int rows) {
  web_show_frame(rgba, first_row, rows);
}

void PageBridge::samples(std::int64_t first, std::span<const std::int16_t> samples) {
  web_samples(static_cast<double>(first), samples.data(), static_cast<int>(samples.size()));
}

void PageBridge::finished(int status, const std::string& screen_json) {
  web_finished(status, screen_json.c_str());
}

void PageBridge::failed(const std::string& message) {
  web_failed(message.c_str());
}

void PageBridge::refused(int status, const std::string& message) {
  web_failed(message.c_str());
  web_finished(status, "null");
}

}  // namespace pc::page
