#include "pc/page/web_sound.h"

#include <algorithm>

#include "pc/audio/sample_clock.h"

namespace pc::page {

WebSound::WebSound(const audio::SoundSettings& settings, Sink sink)
    : sound_(settings), sink_(std::move(sink)) {}

void WebSound::on_port_write(const PortEvent& event) {
  // Nothing can come before this stamp any more.
  render_until(audio::sample_at_or_before(event.time) - sound_.lookahead());
  sound_.on_port_write(event);
}

void WebSound::render_settled(Nanoseconds earliest_stamp) {
  render_until(audio::sample_at_or_before(earliest_stamp) - sound_.lookahead());
}

void WebSound::finish(Nanoseconds end) {
  render_until(audio::sample_at_or_before(end) + 2 * sound_.lookahead());
}

void WebSound::render_until(std::int64_t end) {
  // A tenth of a second at a time keeps the blocks small over long silences.
  constexpr std::int64_t kBlock = audio::kSampleRate / 10;
  while (sound_.rendered() < end) {
    buffer_.clear();
    const std::int64_t from = sound_.rendered();
    sound_.render_until(std::min(end, from + kBlock), buffer_);
    if (!buffer_.empty()) sink_(from, buffer_);
  }
}

}  // namespace pc::page
