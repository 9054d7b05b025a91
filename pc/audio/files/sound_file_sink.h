#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "pc/audio/files/sound_file_writer.h"
#include "pc/audio/sound_sink.h"

namespace pc::audio {

// A run's sound files as one sink: every file gets every sample. The files themselves are
// finished by whoever owns them.
class SoundFileSink : public SoundSink {
 public:
  enum class Batching {
    // Each block as it comes: a run on the real machine, whose files should hold what was
    // heard up to the moment it dies.
    none,
    // A second or more at a time, as much as ends the first file's write on a 64 KiB boundary:
    // the kernel takes about three times as long a byte for writes of a few kilobytes.
    whole_pages,
  };

  SoundFileSink(std::vector<SoundFileWriter*> files, Batching batching);

  void write(std::int64_t first, std::span<const std::int16_t> samples) override;
  // Hands the files what is held back.
  void flush();

 private:
  std::size_t batch_size();

  std::vector<SoundFileWriter*> files_;
  const Batching batching_;
  std::vector<std::int16_t> held_;
  std::size_t batch_ = 0;  // what the next write takes; 0: not chosen yet
};

}  // namespace pc::audio
