#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "pc/audio/sound_file_format.h"

struct sf_private_tag;      // libsndfile's SNDFILE
struct lame_global_struct;  // LAME's encoder

namespace pc::audio {
// Why a path cannot take a sound file: what() is the system's reason, or the library's (the run
// names the file around it).
class SoundFileProblem : public std::runtime_error {
 public:
  explicit SoundFileProblem(const std::string& reason, bool not_seekable = false)
      : std::runtime_error(reason), not_seekable_(not_seekable) {}
  // A pipe or something else that cannot seek (sound files must).
  bool not_seekable() const { return not_seekable_; }

 private:
  bool not_seekable_;
};

// Throws SoundFileProblem when `path` could not take a sound file, found without changing what
// is there.
void check_sound_file_path(const std::string& path);

// Writes 48 kHz 16-bit mono sound through libsndfile, and MP3 through LAME itself: at 64 kb/s
// constant bit rate and LAME's fast quality (7), where a Morse tone sounds the same and the
// square tone costs less than half what it does at LAME's default (libsndfile cannot set it).
// A WAV has the plain 44-byte header; one that grows past what WAV's 32-bit sizes can hold goes
// on as RF64 (the file so far is copied into an RF64 file, once). The header of a WAV or RF64
// is brought up to date every second of sound, and compressed formats are written as they are
// encoded, so even a run that dies leaves a file that plays what came before.
class SoundFileWriter {
 public:
  // The most 16-bit samples a WAV file holds: its RIFF size field is 32 bits.
  static constexpr std::uint64_t kWavMaxSamples = (0xFFFF'FFFFull - 44) / 2;

  // Opens (and truncates) the file; throws SoundFileProblem when it cannot. `wav_max_samples`
  // is for tests of the RF64 switch.
  SoundFileWriter(const std::string& path, SoundFileFormat format,
                  std::uint64_t wav_max_samples = kWavMaxSamples);
  ~SoundFileWriter();  // finishes, keeping quiet about a failure
  SoundFileWriter(const SoundFileWriter&) = delete;
  SoundFileWriter& operator=(const SoundFileWriter&) = delete;

  // Never throws (it runs on the sound thread): the first failure is kept for finish(), and
  // later writes are ignored.
  void write(std::span<const std::int16_t> samples);
  // At least `at_least` samples, as many as make the next write end on a 64 KiB boundary of a
  // WAV or RF64 file: the kernel then keeps the file in large pages, at half the cost a byte.
  std::size_t aligned_write_size(std::size_t at_least) const;
  // Completes the header and closes the file; later writes are ignored. Throws
  // SoundFileProblem when not every sample reached the file; later finishes do nothing more.
  void finish();

  std::uint64_t samples_written() const { return samples_; }
  const std::string& path() const { return path_; }

 private:
  // The file the library writes: every byte of it goes through here, the encoders' last flush
  // too, so the first write that fails is kept whether the library tells it or not.
  struct Descriptor {
    int number = -1;
    int write_error = 0;  // errno of the first write that failed; none is tried after it
  };
  static std::int64_t io_length(void* descriptor);
  static std::int64_t io_seek(std::int64_t offset, int whence, void* descriptor);
  static std::int64_t io_read(void* bytes, std::int64_t count, void* descriptor);
  static std::int64_t io_write(const void* bytes, std::int64_t count, void* descriptor);
  static std::int64_t io_tell(void* descriptor);

  bool open_library_file(int descriptor, int format);
  bool close_library_file();
  void open_mp3(int descriptor);
  bool close_mp3();
  bool write_encoded(std::size_t count);
  void write_part(std::span<const std::int16_t> samples);
  void go_on_as_rf64();
  void update_header();
  void fail(const std::string& why);
  void fail_with(sf_private_tag* file, int saved_errno);
  bool ok() const { return error_.empty(); }  // no failure yet

  std::string path_;
  SoundFileFormat format_;
  std::uint64_t wav_max_samples_;
  sf_private_tag* file_ = nullptr;
  lame_global_struct* mp3_ = nullptr;   // an MP3's encoder, instead of file_
  std::vector<unsigned char> encoded_;  // what the MP3 encoder gave back, to be written
  Descriptor descriptor_;               // open while file_ or mp3_ is
  bool rf64_ = false;
  std::uint64_t samples_ = 0;
  std::uint64_t samples_at_header_ = 0;
  std::string error_;  // the first failure: the system's reason, or the library's
  bool finished_ = false;
};

}  // namespace pc::audio
