#include "pc/audio/sound_capture.h"

#include <algorithm>
#include <utility>

#include "pc/audio/sample_clock.h"

namespace pc::audio {

SoundCapture::SoundCapture(const SoundSettings& settings, std::vector<SoundFileWriter*> files)
    : sound_(settings), files_(std::move(files)) {}

void SoundCapture::on_port_write(const PortEvent& event) {
  // In time order nothing can come before this stamp any more.
  render_until(sample_at_or_before(event.time) - sound_.lookahead());
  sound_.on_port_write(event);
}

bool SoundCapture::finish(Nanoseconds end) {
  render_until(sample_at_or_before(end) + 2 * sound_.lookahead());
  bool whole = true;
  for (SoundFileWriter* file : files_) whole = file->finish() && whole;
  return whole;
}

void SoundCapture::render_until(std::int64_t end) {
  // One second at a time keeps memory flat over long silences.
  while (sound_.rendered() < end) {
    buffer_.clear();
    sound_.render_until(std::min(end, sound_.rendered() + kSampleRate), buffer_);
    for (SoundFileWriter* file : files_) file->write(buffer_);
  }
}

}  // namespace pc::audio
