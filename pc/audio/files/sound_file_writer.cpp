#include "pc/audio/files/sound_file_writer.h"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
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

constexpr std::array<FormatEntry, 5> kFormats = {{
    {SoundFileFormat::wav, SF_FORMAT_WAV | SF_FORMAT_PCM_16},
    {SoundFileFormat::flac, SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
    {SoundFileFormat::ogg_vorbis, SF_FORMAT_OGG | SF_FORMAT_VORBIS},
    {SoundFileFormat::ogg_opus, SF_FORMAT_OGG | SF_FORMAT_OPUS},
    {SoundFileFormat::mp3, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III},
}};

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

bool SoundFileWriter::open_library_file(int descriptor, int library_format) {
  SF_INFO info{};
  info.samplerate = kSampleRate;
  info.channels = 1;
  info.format = library_format;
  errno = 0;
  file_ = sf_open_fd(descriptor, SFM_WRITE, &info, SF_TRUE);
  if (file_ == nullptr) {
    const int saved = errno;
    ::close(descriptor);
    fail(reason(nullptr, saved));
    return false;
  }
  descriptor_ = descriptor;
  if (library_format == (SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III)) {
    // Constant bit rate: every player finds the length of a file cut short from its size.
    int mode = SF_BITRATE_MODE_CONSTANT;
    sf_command(file_, SFC_SET_BITRATE_MODE, &mode, sizeof mode);
  }
  return true;
}

void SoundFileWriter::fail(const std::string& why) {
  if (error_.empty()) error_ = why;
}

void SoundFileWriter::write(std::span<const std::int16_t> samples) {
  if (file_ == nullptr || !ok()) return;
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
  const off_t end = ::lseek(descriptor_, 0, SEEK_CUR);
  if (end < 0) return at_least;
  constexpr std::uint64_t kBoundary = 64 * 1024;
  const std::uint64_t after = static_cast<std::uint64_t>(end) + 2 * at_least;
  return at_least + static_cast<std::size_t>((kBoundary - after % kBoundary) % kBoundary / 2);
}

void SoundFileWriter::write_part(std::span<const std::int16_t> samples) {
  if (samples.empty() || !ok()) return;
  errno = 0;
  const sf_count_t count = static_cast<sf_count_t>(samples.size());
  const sf_count_t written = sf_write_short(file_, samples.data(), count);
  if (written != count) fail(reason(file_, errno));
  samples_ += static_cast<std::uint64_t>(std::max<sf_count_t>(written, 0));
}

void SoundFileWriter::update_header() {
  samples_at_header_ = samples_;
  // Only the RIFF formats have a header to bring up to date; compressed ones write as they go.
  if (format_ != SoundFileFormat::wav) return;
  errno = 0;
  sf_command(file_, SFC_UPDATE_HEADER_NOW, nullptr, 0);
  if (sf_error(file_) != SF_ERR_NO_ERROR) fail(reason(file_, errno));
}

// The WAV written so far is complete and plays; copy it into an RF64 file beside it, which then
// takes its name and goes on.
void SoundFileWriter::go_on_as_rf64() {
  errno = 0;
  if (const int closed = sf_close(file_); closed != SF_ERR_NO_ERROR) {
    file_ = nullptr;
    fail(errno != 0 ? std::strerror(errno) : sf_error_number(closed));
    return;
  }
  file_ = nullptr;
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
    if (file_ != nullptr) sf_close(file_);
    file_ = nullptr;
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
  if (file_ != nullptr) {
    errno = 0;
    const int closed = sf_close(file_);
    file_ = nullptr;
    if (closed != SF_ERR_NO_ERROR) {
      fail(errno != 0 ? std::strerror(errno) : sf_error_number(closed));
    }
  }
  if (!ok()) throw SoundFileProblem(error_);
}

}  // namespace pc::audio
