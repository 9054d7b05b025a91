#include "pc/page/page_bridge.h"

#include <algorithm>

extern "C" {
// From page/library.js.
double web_local_time_ms();  // since local midnight
double web_clock_now_ms();
void web_pause(double milliseconds);
double web_next_script_wait_ms();  // -2: events to serve first
int web_next_event(char* code, int capacity, int* fields);
void web_show_frame(const std::uint8_t* rgba);
int web_screen_wanted();
void web_screen(const char* screen_json);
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

Nanoseconds PageBridge::next_script_wait() {
  for (;;) {
    const double wait = web_next_script_wait_ms();
    serve();
    if (wait == -2) continue;
    return wait < 0 ? -1 : static_cast<Nanoseconds>(wait * 1e6);
  }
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
  if (web_screen_wanted() != 0 && screen_json_) web_screen(screen_json_().c_str());
  // At most a frame a display refresh: the screen may change faster than it is shown.
  const Nanoseconds time = now();
  if (time - last_frame_ >= kFramePeriod || time < last_frame_) {
    last_frame_ = time;
    show_frame(false);
  }
}

void PageBridge::show_frame(bool always) {
  if (!session_) return;
  if (session_->draw() || always) web_show_frame(session_->pixels());
}

void PageBridge::started() {
  web_started();
}

void PageBridge::samples(std::int64_t first, std::span<const std::int16_t> samples) {
  web_samples(static_cast<double>(first), samples.data(), static_cast<int>(samples.size()));
}

void PageBridge::sounding_samples(std::int64_t first, std::span<const std::int16_t> samples) {
  if (std::any_of(samples.begin(), samples.end(), [](std::int16_t s) { return s != 0; })) {
    PageBridge::samples(first, samples);
  }
}

void PageBridge::finished(int status, const std::string& screen_json) {
  show_frame(true);
  web_finished(status, screen_json.c_str());
}

void PageBridge::failed(const std::string& message) {
  web_failed(message.c_str());
}

}  // namespace pc::page
