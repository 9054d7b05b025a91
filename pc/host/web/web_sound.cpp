/*
 * Turns timed port writes into 16-bit samples and hands them to a sink in order from sample 0.
 * Port writes, settled stamps and the end each set a sample to render up to, and render_until
 * continues from where sound_ stopped, so a target already passed does nothing.
 */
#include "pc/host/web/web_sound.h"

#include <algorithm>

#include "pc/audio/sample_clock.h"

namespace pc::host::web {

// Rendering starts one lookahead before sample 0.
WebSound::WebSound(const audio::SoundSettings& settings, Sink sink)
    : sound_(settings, -audio::SpeakerSound::lookahead_for(settings)), sink_(std::move(sink)) {}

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
    // With from at -30 and 100 samples in the buffer, 30 are dropped and the sink gets 70 from
    // sample 0.
    const auto before_start = static_cast<std::size_t>(
        std::clamp<std::int64_t>(-from, 0, static_cast<std::int64_t>(buffer_.size())));
    if (before_start < buffer_.size()) {
      // The span points into buffer_, which the next pass clears.
      sink_(from + static_cast<std::int64_t>(before_start),
            std::span<const std::int16_t>(buffer_).subspan(before_start));
    }
  }
}

}  // namespace pc::host::web
