#pragma once

#include <vector>

#include "pc/audio/files/sound_file_writer.h"
#include "pc/audio/speaker_sound.h"
#include "pc/machine_time.h"

namespace pc::audio {

// Records the speaker of a run whose port events arrive in time order (the simulator) to sound
// files, rendering as the run goes.
class SoundCapture : public PortListener {
 public:
  SoundCapture(const SoundSettings& settings, std::vector<SoundFileWriter*> files);

  void on_port_write(const PortEvent& event) override;

  // Renders up to machine time `end` and a little beyond, so the last edge is complete, then
  // finishes the files. True when every file was written whole.
  bool finish(Nanoseconds end);

 private:
  void render_until(std::int64_t end);
  void write_buffer();

  SpeakerSound sound_;
  std::vector<SoundFileWriter*> files_;
  std::vector<std::int16_t> buffer_;  // rendered, not yet written
  std::size_t write_size_ = 0;        // what the next write takes; 0: not chosen yet
};

}  // namespace pc::audio
