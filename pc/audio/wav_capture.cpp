#include "pc/audio/wav_capture.h"

#include <algorithm>
#include <span>
#include <utility>

#include "pc/audio/sample_clock.h"

namespace pc::audio {

// Rendering starts a lookahead before time 0, so a tone keyed at the very start is whole; the
// file itself begins at time 0.
WavCapture::WavCapture(const SoundSettings& settings, std::vector<SoundFileWriter*> files)
    : sound_(settings, -SpeakerSound::lookahead_for(settings)), files_(std::move(files)) {}

void WavCapture::on_port_write(const PortEvent& event) {
  // In time order nothing can come before this stamp any more.
  render_until(sample_at_or_before(event.time) - sound_.lookahead());
  sound_.on_port_write(event);
}

bool WavCapture::finish(Nanoseconds end) {
  render_until(sample_at_or_before(end) + 2 * sound_.lookahead());
  bool whole = true;
  for (SoundFileWriter* file : files_) whole = file->finish() && whole;
  return whole;
}

void WavCapture::render_until(std::int64_t end) {
  // One second at a time keeps memory flat over long silences.
  while (sound_.rendered() < end) {
    buffer_.clear();
    const std::int64_t from = sound_.rendered();
    sound_.render_until(std::min(end, from + kSampleRate), buffer_);
    const auto before_start = static_cast<std::size_t>(
        std::clamp<std::int64_t>(-from, 0, static_cast<std::int64_t>(buffer_.size())));
    const auto samples = std::span<const std::int16_t>(buffer_).subspan(before_start);
    for (SoundFileWriter* file : files_) file->write(samples);
  }
}

}  // namespace pc::audio
