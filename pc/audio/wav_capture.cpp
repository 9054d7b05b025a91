#include "pc/audio/wav_capture.h"

#include <algorithm>

#include "pc/audio/sample_clock.h"

namespace pc::audio {

WavCapture::WavCapture(const SoundSettings& settings, WavWriter& wav)
    : sound_(settings), wav_(wav) {}

void WavCapture::on_port_write(const PortEvent& event) {
  // In time order nothing can come before this stamp any more.
  render_until(sample_at_or_before(event.time) - sound_.lookahead());
  sound_.on_port_write(event);
}

bool WavCapture::finish(Nanoseconds end) {
  render_until(sample_at_or_before(end) + 2 * sound_.lookahead());
  return wav_.finish();
}

void WavCapture::render_until(std::int64_t end) {
  // One second at a time keeps memory flat over long silences.
  while (sound_.rendered() < end) {
    buffer_.clear();
    sound_.render_until(std::min(end, sound_.rendered() + kSampleRate), buffer_);
    wav_.write(buffer_);
  }
}

}  // namespace pc::audio
