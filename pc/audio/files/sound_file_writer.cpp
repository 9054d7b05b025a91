#include "pc/audio/files/sound_file_writer.h"

#include <fcntl.h>
#include <lame.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "pc/audio/sample_clock.h"

namespace pc::audio {
namespace {

struct FormatEntry {
  SoundFileFormat format;
  int library_format;
};

// MP3 is LAME's alone (see open_mp3).
constexpr std::array<FormatEntry, 4> kFormats = {{
    {SoundFileFormat::wav, SF_FORMAT_WAV | SF_FORMAT_PCM_16},
    {SoundFileFormat::flac, SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
    {SoundFileFormat::ogg_vorbis, SF_FORMAT_OGG | SF_FORMAT_VORBIS},
    {SoundFileFormat::ogg_opus, SF_FORMAT_OGG | SF_FORMAT_OPUS},
}};

// Constant bit rate: every player finds the length of a file, even one cut short, from its size.
constexpr int kMp3KilobitsPerSecond = 64;
// LAME's "fast" setting: psychoacoustics for block switching only, no noise shaping. A Morse
// tone, one pitch with clean edges, sounds the same as at the default (3); the square tone at
// less than half the cost (its harmonics are what the default's noise shaping spends on).
constexpr int kMp3Quality = 7;
// The most one LAME call gives back: a quarter more than its samples and 7200 bytes (lame.h).
std::size_t mp3_bound(std::size_t samples) {
  return samples + samples / 4 + 7200;
}
// The longest part handed to LAME at once (its counts are ints).
constexpr std::size_t kMp3Part = std::size_t{10} * kSampleRate;

// LAME's messages would land on the program's screen; whatever fails is told by the calls.
void quiet(const char* /*format*/, va_list /*arguments*/) {}

constexpr int kRf64 = SF_FORMAT_RF64 | SF_FORMAT_PCM_16;

bool library_can_write(int library_format) {
  SF_INFO info{};
  info.samplerate = kSampleRate;
  info.channels = 1;
  info.format = library_format;
  return sf_format_check(&info) != 0;
}

int library_format_of(SoundFileFormat format) {
  for (const FormatEntry& entry : kFormats) {
    if (entry.format == format) return entry.library_format;
  }
  return 0;
}

// The system's reason when the failing call left one, else the library's.
std::string reason(SNDFILE* file, int saved_errno) {
  if (saved_errno != 0) return std::strerror(saved_errno);
  return sf_strerror(file);
}

constexpr const char* kNotSeekable = "not a file it can seek in (a pipe?)";

// Opening a pipe with no reader would wait for one; it could not take the header anyway.
bool is_pipe(const struct stat& status) {
  return S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode);
}

// The file opened (and truncated) for writing; throws SoundFileProblem when it cannot be, or
// cannot seek.
int open_truncated(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0 && is_pipe(status)) {
    throw SoundFileProblem(kNotSeekable, true);
  }
  const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (descriptor < 0) throw SoundFileProblem(std::strerror(errno));
  if (::lseek(descriptor, 0, SEEK_CUR) < 0) {
    ::close(descriptor);
    throw SoundFileProblem(kNotSeekable, true);
  }
  return descriptor;
}

}  // namespace

void check_sound_file_path(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    // Nothing there yet: try making it.
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor < 0) throw SoundFileProblem(std::strerror(errno));
    ::close(descriptor);
    ::unlink(path.c_str());
    return;
  }
  if (is_pipe(status)) throw SoundFileProblem(kNotSeekable, true);
  const int descriptor = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (descriptor < 0) throw SoundFileProblem(std::strerror(errno));
  const bool seekable = ::lseek(descriptor, 0, SEEK_CUR) >= 0;
  ::close(descriptor);
  if (!seekable) throw SoundFileProblem(kNotSeekable, true);
}

SoundFileWriter::SoundFileWriter(const std::string& path, SoundFileFormat format,
                                 std::uint64_t wav_max_samples)
    : path_(path), format_(format), wav_max_samples_(wav_max_samples) {
  const int descriptor = open_truncated(path);
  if (format == SoundFileFormat::mp3) {
    open_mp3(descriptor);
    return;
  }
  if (!library_can_write(library_format_of(format))) {
    ::close(descriptor);
    throw SoundFileProblem("this build's libsndfile cannot write that format");
  }
  if (!open_library_file(descriptor, library_format_of(format))) throw SoundFileProblem(error_);
}

SoundFileWriter::~SoundFileWriter() {
  try {
    finish();
  } catch (const SoundFileProblem&) {
    // Whoever wanted to tell it has called finish().
  }
}

std::int64_t SoundFileWriter::io_length(void* descriptor) {
  struct stat status {};
  if (::fstat(static_cast<Descriptor*>(descriptor)->number, &status) != 0) return -1;
  return status.st_size;
}

std::int64_t SoundFileWriter::io_seek(std::int64_t offset, int whence, void* descriptor) {
  return ::lseek(static_cast<Descriptor*>(descriptor)->number, offset, whence);
}

std::int64_t SoundFileWriter::io_read(void* bytes, std::int64_t count, void* descriptor) {
  const int number = static_cast<Descriptor*>(descriptor)->number;
  std::int64_t done = 0;
  while (done < count) {
    const ssize_t got =
        ::read(number, static_cast<char*>(bytes) + done, static_cast<std::size_t>(count - done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += got;
  }
  return done;
}

// A write short of `count` bytes is a failure the library may not tell (the MP3 encoder does
// not, nor does any encoder in its last flush): it is kept here.
std::int64_t SoundFileWriter::io_write(const void* bytes, std::int64_t count, void* descriptor) {
  Descriptor& file = *static_cast<Descriptor*>(descriptor);
  std::int64_t done = 0;
  while (file.write_error == 0 && done < count) {
    const ssize_t written = ::write(file.number, static_cast<const char*>(bytes) + done,
                                    static_cast<std::size_t>(count - done));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      file.write_error = written < 0 ? errno : EIO;
      break;
    }
    done += written;
  }
  return done;
}

std::int64_t SoundFileWriter::io_tell(void* descriptor) {
  return ::lseek(static_cast<Descriptor*>(descriptor)->number, 0, SEEK_CUR);
}

bool SoundFileWriter::open_library_file(int descriptor, int library_format) {
  SF_INFO info{};
  info.samplerate = kSampleRate;
  info.channels = 1;
  info.format = library_format;
  SF_VIRTUAL_IO io{&io_length, &io_seek, &io_read, &io_write, &io_tell};
  descriptor_ = {descriptor, 0};
  errno = 0;
  file_ = sf_open_virtual(&io, SFM_WRITE, &info, &descriptor_);
  if (file_ == nullptr) {
    fail_with(nullptr, errno);
    ::close(descriptor);
    descriptor_ = {};
    return false;
  }
  // A header the library wrote as it opened, on a device that took none of it (/dev/full).
  if (descriptor_.write_error != 0) return close_library_file();
  return true;
}

// Throws SoundFileProblem (closing the descriptor) when LAME will not take the settings.
void SoundFileWriter::open_mp3(int descriptor) {
  descriptor_ = {descriptor, 0};
  mp3_ = lame_init();
  if (mp3_ != nullptr) {
    lame_set_errorf(mp3_, &quiet);
    lame_set_debugf(mp3_, &quiet);
    lame_set_msgf(mp3_, &quiet);
    lame_set_in_samplerate(mp3_, kSampleRate);
    lame_set_out_samplerate(mp3_, kSampleRate);
    lame_set_num_channels(mp3_, 1);
    lame_set_mode(mp3_, MONO);
    lame_set_VBR(mp3_, vbr_off);
    lame_set_brate(mp3_, kMp3KilobitsPerSecond);
    lame_set_quality(mp3_, kMp3Quality);
    lame_set_write_id3tag_automatic(mp3_, 0);
  }
  if (mp3_ == nullptr || lame_init_params(mp3_) < 0) {
    if (mp3_ != nullptr) lame_close(mp3_);
    mp3_ = nullptr;
    ::close(descriptor);
    descriptor_ = {};
    throw SoundFileProblem("the MP3 encoder would not take 48 kHz mono at 64 kb/s");
  }
}

// Writes the first `count` bytes of encoded_; false when that or anything before failed.
bool SoundFileWriter::write_encoded(std::size_t count) {
  const auto size = static_cast<std::int64_t>(count);
  if (io_write(encoded_.data(), size, &descriptor_) != size) {
    fail(std::strerror(descriptor_.write_error));
  }
  return ok();
}

// Flushes the encoder, fills in the Info frame LAME keeps first (the encoder's delay and
// padding, which players trim, and the frames' count), then closes the descriptor; false when
// that or anything before failed.
bool SoundFileWriter::close_mp3() {
  if (ok()) {
    encoded_.resize(mp3_bound(0));
    const int flushed = lame_encode_flush(mp3_, encoded_.data(), static_cast<int>(encoded_.size()));
    if (flushed < 0) {
      fail("the MP3 encoder failed");
    } else if (write_encoded(static_cast<std::size_t>(flushed))) {
      const std::size_t info = lame_get_lametag_frame(mp3_, encoded_.data(), encoded_.size());
      if (info > 0 && info <= encoded_.size()) {
        if (io_seek(0, SEEK_SET, &descriptor_) != 0) {
          fail(std::strerror(errno));
        } else {
          write_encoded(info);
        }
      }
    }
  }
  lame_close(mp3_);
  mp3_ = nullptr;
  if (::close(descriptor_.number) != 0) fail(std::strerror(errno));
  descriptor_ = {};
  return ok();
}

void SoundFileWriter::fail(const std::string& why) {
  if (error_.empty()) error_ = why;
}

// The reason of the first write that failed, else the system's reason the failing call left,
// else the library's.
void SoundFileWriter::fail_with(SNDFILE* file, int saved_errno) {
  fail(descriptor_.write_error != 0 ? std::strerror(descriptor_.write_error)
                                    : reason(file, saved_errno));
}

// Closes the library's file, then the descriptor; false when that or anything before failed.
bool SoundFileWriter::close_library_file() {
  errno = 0;
  const int closed = sf_close(file_);
  const int saved = errno;
  file_ = nullptr;
  const bool descriptor_closed = ::close(descriptor_.number) == 0;
  const int close_errno = errno;
  if (descriptor_.write_error != 0) {
    fail(std::strerror(descriptor_.write_error));
  } else if (closed != SF_ERR_NO_ERROR) {
    fail(saved != 0 ? std::strerror(saved) : sf_error_number(closed));
  } else if (!descriptor_closed) {
    fail(std::strerror(close_errno));
  }
  descriptor_ = {};
  return ok();
}

void SoundFileWriter::write(std::span<const std::int16_t> samples) {
  if ((file_ == nullptr && mp3_ == nullptr) || !ok()) return;
  if (format_ == SoundFileFormat::wav && !rf64_ && samples.size() > wav_max_samples_ - samples_) {
    const auto room = static_cast<std::size_t>(wav_max_samples_ - samples_);
    write_part(samples.first(room));
    go_on_as_rf64();
    if (file_ == nullptr || !ok()) return;
    samples = samples.subspan(room);
  }
  write_part(samples);
  if (samples_ - samples_at_header_ >= kSampleRate) update_header();
}

std::size_t SoundFileWriter::aligned_write_size(std::size_t at_least) const {
  // The RIFF formats' samples go straight to the file, after the header.
  if (file_ == nullptr || !ok() || format_ != SoundFileFormat::wav) return at_least;
  const off_t end = ::lseek(descriptor_.number, 0, SEEK_CUR);
  if (end < 0) return at_least;
  constexpr std::uint64_t kBoundary = 64 * 1024;
  const std::uint64_t after = static_cast<std::uint64_t>(end) + 2 * at_least;
  return at_least + static_cast<std::size_t>((kBoundary - after % kBoundary) % kBoundary / 2);
}

void SoundFileWriter::write_part(std::span<const std::int16_t> samples) {
  if (samples.empty() || !ok()) return;
  if (mp3_ != nullptr) {
    while (!samples.empty() && ok()) {
      const auto part = samples.first(std::min(samples.size(), kMp3Part));
      encoded_.resize(mp3_bound(part.size()));
      const int encoded =
          lame_encode_buffer(mp3_, part.data(), nullptr, static_cast<int>(part.size()),
                             encoded_.data(), static_cast<int>(encoded_.size()));
      if (encoded < 0) {
        fail("the MP3 encoder failed");
      } else if (write_encoded(static_cast<std::size_t>(encoded))) {
        samples_ += part.size();
      }
      samples = samples.subspan(part.size());
    }
    return;
  }
  errno = 0;
  const sf_count_t count = static_cast<sf_count_t>(samples.size());
  const sf_count_t written = sf_write_short(file_, samples.data(), count);
  if (written != count || descriptor_.write_error != 0) fail_with(file_, errno);
  samples_ += static_cast<std::uint64_t>(std::max<sf_count_t>(written, 0));
}

void SoundFileWriter::update_header() {
  samples_at_header_ = samples_;
  // Only the RIFF formats have a header to bring up to date; compressed ones write as they go.
  if (format_ != SoundFileFormat::wav) return;
  errno = 0;
  sf_command(file_, SFC_UPDATE_HEADER_NOW, nullptr, 0);
  if (sf_error(file_) != SF_ERR_NO_ERROR || descriptor_.write_error != 0) fail_with(file_, errno);
}

// The WAV written so far is complete and plays; copy it into an RF64 file beside it, which then
// takes its name and goes on.
void SoundFileWriter::go_on_as_rf64() {
  if (!close_library_file()) return;
  struct stat status {};
  if (::stat(path_.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
    fail("longer than a WAV file holds, and not a plain file that can go on as RF64");
    return;
  }
  std::string temporary = path_ + ".rf64-XXXXXX";
  const int descriptor = ::mkstemp(temporary.data());
  if (descriptor < 0) {
    fail(std::strerror(errno));
    return;
  }
  ::fchmod(descriptor, status.st_mode & 07777);
  const auto abandon = [&] {
    if (file_ != nullptr) close_library_file();
    ::unlink(temporary.c_str());
  };
  if (!open_library_file(descriptor, kRf64)) {
    ::unlink(temporary.c_str());
    return;
  }
  SF_INFO info{};
  SNDFILE* wav = sf_open(path_.c_str(), SFM_READ, &info);
  if (wav == nullptr) {
    fail(reason(nullptr, errno));
    abandon();
    return;
  }
  const std::uint64_t expected = samples_;
  samples_ = 0;
  std::vector<std::int16_t> buffer(1 << 16);
  while (ok()) {
    const sf_count_t got =
        sf_read_short(wav, buffer.data(), static_cast<sf_count_t>(buffer.size()));
    if (got <= 0) break;
    write_part(std::span(buffer).first(static_cast<std::size_t>(got)));
  }
  sf_close(wav);
  if (ok() && samples_ != expected) fail("the WAV written so far could not be read back");
  if (ok() && ::rename(temporary.c_str(), path_.c_str()) != 0) fail(std::strerror(errno));
  if (!ok()) {
    abandon();
    return;
  }
  rf64_ = true;
  update_header();
}

void SoundFileWriter::finish() {
  if (finished_) return;
  finished_ = true;
  if (file_ != nullptr) close_library_file();
  if (mp3_ != nullptr) close_mp3();
  if (!ok()) throw SoundFileProblem(error_);
}

}  // namespace pc::audio
