#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

namespace pc::audio {

// Writes 48 kHz 16-bit mono WAV. The header's sizes are brought up to date every second of
// sound, so even a run that dies leaves a playable file of what came before.
class WavWriter {
 public:
  // Opens (and truncates) the file; ok() tells whether that worked.
  explicit WavWriter(const std::string& path);
  ~WavWriter();
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  void write(std::span<const std::int16_t> samples);
  // Completes the header and closes the file; later writes are ignored. True when every
  // sample reached the file.
  bool finish();

  bool ok() const { return opened_ && !failed_; }
  std::uint64_t samples_written() const { return samples_; }
  // More sound than one WAV file can hold (about 12 hours) was offered and dropped.
  bool truncated() const { return truncated_; }
  const std::string& path() const { return path_; }

 private:
  void write_header();

  std::string path_;
  std::FILE* file_ = nullptr;
  bool opened_ = false;
  std::uint64_t samples_ = 0;
  std::uint64_t samples_at_header_ = 0;
  bool failed_ = false;
  bool truncated_ = false;
};

}  // namespace pc::audio
