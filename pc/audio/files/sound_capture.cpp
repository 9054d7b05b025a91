#include "pc/audio/files/sound_capture.h"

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
  // The files get a second or more at a time, as much as ends the first one's write on a
  // boundary: the kernel takes about three times as long a byte for writes of a few kilobytes.
  // A buffer of that keeps memory flat over long silences.
  while (sound_.rendered() < end) {
    if (write_size_ == 0) {
      write_size_ = files_.empty() ? kSampleRate : files_.front()->aligned_write_size(kSampleRate);
    }
    const auto room = static_cast<std::int64_t>(write_size_ - buffer_.size());
    sound_.render_until(std::min(end, sound_.rendered() + room), buffer_);
    if (buffer_.size() >= write_size_) write_buffer();
  }
}

void SoundCapture::write_buffer() {
  for (SoundFileWriter* file : files_) file->write(buffer_);
  buffer_.clear();
  write_size_ = 0;
}

}  // namespace pc::audio
