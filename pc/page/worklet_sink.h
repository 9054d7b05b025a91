#pragma once

#include <cstdint>
#include <span>

#include "pc/audio/prompt_placement.h"
#include "pc/audio/sample_clock.h"
#include "pc/audio/sound_sink.h"

namespace pc::page {

// The page's audio worklet as the speaker's sink: each block goes to it by the index of its
// first sample and the latency it is played at.
//
// Played, a page on real time: only sound is sent (the worklet plays silence of its own
// wherever it has nothing), at the usual latency, which leaves room for the program's pauses,
// the renderer's lookahead, the browser's timer slack and the audio thread rendering ahead in
// bursts of its device buffer; after a write to be heard at once (a key's tone) at the prompt
// one, the silence before it left out, until nothing has sounded for kPromptHold.
// Recorded, a page's test mode: every block, at latency 0.
class WorkletSink : public audio::SoundSink {
 public:
  static constexpr Nanoseconds kLatency = milliseconds(24);
  static constexpr Nanoseconds kPromptLatency = milliseconds(12);
  static constexpr Nanoseconds kPromptHold = milliseconds(150);

  enum class Mode { played, recorded };
  explicit WorkletSink(Mode mode);

  void write(std::int64_t first, std::span<const std::int16_t> samples) override;
  void heard_now(std::int64_t next) override;

 private:
  const Mode mode_;
  audio::PromptPlacement placement_;
};

}  // namespace pc::page
