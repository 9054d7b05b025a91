#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "pc/audio/sound_settings.h"
#include "pc/audio/speaker_model.h"
#include "pc/audio/speaker_renderer.h"
#include "pc/audio/speaker_timeline.h"
#include "pc/port_event.h"

namespace pc::audio {

// The speaker heard through the port events: listens to the machine's timer and speaker
// writes and renders them on the machine's time axis (sample n at n / 48000 s of machine time).
// Rendering starts a lookahead before time 0, so a tone keyed at the very start is whole; what
// comes out starts at sample 0. Writes may come from any flow; rendering comes from one flow at
// a time.
class SpeakerSound : public PortListener {
 public:
  explicit SpeakerSound(const SoundSettings& settings);

  void on_port_write(const PortEvent& event) override;

  // Appends samples rendered() up to (not including) sample `end` to `out`, placing every
  // change heard so far at its stamp. A change that arrives stamped before rendered() +
  // lookahead() is late.
  void render_until(std::int64_t end, std::vector<std::int16_t>& out);

  // The next sample render_until() gives.
  std::int64_t rendered() const;
  std::int64_t lookahead() const { return lookahead_; }
  std::uint64_t late_changes() const;
  // Nothing sounds and nothing is waiting to sound.
  bool idle() const;

 private:
  const std::int64_t lookahead_;
  mutable std::mutex mutex_;  // guards the model and the timeline
  SpeakerModel model_;
  SpeakerTimeline timeline_;

  mutable std::mutex render_mutex_;  // guards the renderer
  const std::unique_ptr<SpeakerRenderer> renderer_;
  std::vector<SpeakerChange> taken_;
  std::vector<std::int16_t> before_start_;
};

}  // namespace pc::audio
