/*
 * Passes samples to every file writer, at once or gathered in held_; a partial batch waits there
 * until flush(), which must therefore run before the files are finished.
 */
#include "pc/audio/files/sound_file_sink.h"

#include <algorithm>
#include <utility>

#include "pc/audio/sample_clock.h"

namespace pc::audio {

SoundFileSink::SoundFileSink(std::vector<SoundFileWriter*> files, Batching batching)
    : files_(std::move(files)), batching_(batching) {}

void SoundFileSink::write(std::int64_t, std::span<const std::int16_t> samples) {
  if (batching_ == Batching::none) {
    for (SoundFileWriter* file : files_) file->write(samples);
    return;
  }
  // A batch of its own size keeps memory flat over long silences.
  while (!samples.empty()) {
    // Above zero on each pass, since a full batch is flushed at once.
    const std::size_t take = std::min(samples.size(), batch_size() - held_.size());
    held_.insert(held_.end(), samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(take));
    samples = samples.subspan(take);
    if (held_.size() >= batch_size()) flush();
  }
}

void SoundFileSink::flush() {
  for (SoundFileWriter* file : files_) file->write(held_);
  held_.clear();
  // The write moved the files' ends, so the next batch is measured afresh.
  batch_ = 0;
}

std::size_t SoundFileSink::batch_size() {
  if (batch_ == 0) {
    // With a WAV's end at byte 44, 48000 samples become 65514, ending at byte 131072.
    batch_ = files_.empty() ? kSampleRate : files_.front()->aligned_write_size(kSampleRate);
  }
  return batch_;
}

}  // namespace pc::audio
