#pragma once

#include <cstdint>
#include <span>

#include "pc/audio/sound_sink.h"

namespace pc::page {

// The page's audio worklet as the speaker's sink: each block goes to it by the index of its
// first sample. Blocks of silence are left out where the worklet plays silence of its own
// wherever it has nothing (a page in real time); a recording of the run gets every block.
class WorkletSink : public audio::SoundSink {
 public:
  enum class Silence { left_out, sent };
  explicit WorkletSink(Silence silence) : silence_(silence) {}

  void write(std::int64_t first, std::span<const std::int16_t> samples) override;

 private:
  const Silence silence_;
};

}  // namespace pc::page
