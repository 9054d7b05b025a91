#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "pc/audio/sound_sink.h"

namespace pc::host {

// The sound files written on a thread of their own: a device's thread hands its samples over
// and goes on, so a compressed format's encoder (MP3, Vorbis, Opus) never runs where the next
// block for the device is due. Handed on a tenth of a second at a time, so that the files of a
// run that dies still hold nearly all it sounded, and everything held when it goes.
class SoundFileThread final : public audio::SoundSink {
 public:
  // Samples held before the thread is woken to write them.
  static constexpr std::size_t kBatch = 4'800;

  explicit SoundFileThread(audio::SoundSink& files);
  // Writes what is held, then ends.
  ~SoundFileThread() override;
  SoundFileThread(const SoundFileThread&) = delete;
  SoundFileThread& operator=(const SoundFileThread&) = delete;

  // Blocks in order, without gaps, as a sink takes them; never waits for the files.
  void write(std::int64_t first, std::span<const std::int16_t> samples) override;

 private:
  void run();

  audio::SoundSink& files_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<std::int16_t> held_;
  std::int64_t held_first_ = 0;
  bool stopping_ = false;
  std::thread thread_;  // last: it uses everything above
};

}  // namespace pc::host
