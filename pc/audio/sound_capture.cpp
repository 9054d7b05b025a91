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
  write_buffer();
  bool whole = true;
  for (SoundFileWriter* file : files_) whole = file->finish() && whole;
  return whole;
}

void SoundCapture::render_until(std::int64_t end) {
  // One second at a time keeps memory flat over long silences. The files get a second or more
  // at a time: the kernel takes about three times as long a byte for writes of a few kilobytes.
  while (sound_.rendered() < end) {
    sound_.render_until(std::min(end, sound_.rendered() + kSampleRate), buffer_);
    if (buffer_.size() >= static_cast<std::size_t>(kSampleRate)) write_buffer();
  }
}

void SoundCapture::write_buffer() {
  for (SoundFileWriter* file : files_) file->write(buffer_);
  buffer_.clear();
}

}  // namespace pc::audio
