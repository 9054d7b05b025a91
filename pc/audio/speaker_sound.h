#pragma once

#include <cstdint>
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
// Writes may come from any flow; rendering comes from one flow at a time.
class SpeakerSound : public PortListener {
 public:
  // Rendering starts at sample `first_sample` (see SpeakerRenderer).
  explicit SpeakerSound(const SoundSettings& settings, std::int64_t first_sample = 0);
  // How far ahead of its stamp a change must be heard (the renderer's lookahead).
  static std::int64_t lookahead_for(const SoundSettings& settings);

  void on_port_write(const PortEvent& event) override;

  // Renders samples up to (not including) sample `end` onto `out`, placing every change heard
  // so far at its stamp. A change that arrives stamped before rendered() + lookahead() is late.
  void render_until(std::int64_t end, std::vector<std::int16_t>& out);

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
  SpeakerRenderer renderer_;
  std::vector<SpeakerChange> taken_;
};

}  // namespace pc::audio
