/*
 * Streams 16-bit samples into a WAV file whose header is rewritten in place as the sound grows.
 * The constructor lays down a header for zero samples, write() appends data behind it, and
 * finish() rewrites it a last time before closing. The header's sizes come from samples_, and
 * samples_at_header_ holds the count at the last rewrite. A null file_ means never opened or
 * already closed.
 */
#include "pc/audio/wav_writer.h"

#include <array>

#include "pc/audio/sample_clock.h"

namespace pc::audio {
namespace {

constexpr std::uint32_t kHeaderBytes = 44;
// The RIFF size field is 32 bits.
constexpr std::uint64_t kMaxSamples = (0xFFFF'FFFFull - kHeaderBytes) / 2;

// Low byte first whatever the host's byte order, as WAV wants it: 0x1234 becomes 34 12.
void put16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

void put32(std::uint8_t* p, std::uint32_t v) {
  put16(p, v & 0xFFFF);
  put16(p + 2, v >> 16);
}

}  // namespace

WavWriter::WavWriter(const std::string& path) : path_(path) {
  file_ = std::fopen(path.c_str(), "wb");
  opened_ = file_ != nullptr;
  if (file_) write_header();
}

WavWriter::~WavWriter() {
  finish();
}

void WavWriter::write_header() {
  const auto data_bytes = static_cast<std::uint32_t>(samples_ * 2);
  std::array<std::uint8_t, kHeaderBytes> h{};
  const auto tag = [&](std::size_t at, const char* text) {
    for (std::size_t i = 0; i < 4; ++i) h[at + i] = static_cast<std::uint8_t>(text[i]);
  };
  tag(0, "RIFF");
  // The RIFF size leaves out its own tag and field: 50,000 samples give 100,000 + 36.
  put32(&h[4], data_bytes + kHeaderBytes - 8);
  tag(8, "WAVE");
  tag(12, "fmt ");
  put32(&h[16], 16);               // fmt chunk size
  put16(&h[20], 1);                // PCM
  put16(&h[22], 1);                // mono
  put32(&h[24], kSampleRate);      // samples per second
  put32(&h[28], kSampleRate * 2);  // bytes per second
  put16(&h[32], 2);                // bytes per frame
  put16(&h[34], 16);               // bits per sample
  tag(36, "data");
  put32(&h[40], data_bytes);
  const long end = std::ftell(file_);
  if (std::fseek(file_, 0, SEEK_SET) != 0 || std::fwrite(h.data(), 1, h.size(), file_) != h.size())
    failed_ = true;
  // Without going back, the next samples would overwrite the start of the sound. In the
  // constructor's call end is 0 and the position is already just past the header.
  if (end > 0 && std::fseek(file_, end, SEEK_SET) != 0) failed_ = true;
  if (std::fflush(file_) != 0) failed_ = true;
  samples_at_header_ = samples_;
}

void WavWriter::write(std::span<const std::int16_t> samples) {
  if (!file_) return;
  if (samples_ + samples.size() > kMaxSamples) {
    truncated_ = true;
    // At the limit this leaves an empty span, so the loop writes nothing.
    samples = samples.first(static_cast<std::size_t>(kMaxSamples - samples_));
  }
  std::array<std::uint8_t, 4096> bytes{};
  while (!samples.empty()) {
    const std::size_t n = std::min(samples.size(), bytes.size() / 2);
    for (std::size_t i = 0; i < n; ++i)
      put16(&bytes[2 * i], static_cast<std::uint16_t>(samples[i]));
    if (std::fwrite(bytes.data(), 2, n, file_) != n) failed_ = true;
    samples_ += n;
    samples = samples.subspan(n);
  }
  if (samples_ - samples_at_header_ >= kSampleRate) write_header();
}

bool WavWriter::finish() {
  // Lets the destructor follow an explicit finish() without closing twice.
  if (!file_) return ok();
  write_header();
  if (std::fclose(file_) != 0) failed_ = true;
  file_ = nullptr;
  return !failed_;
}

}  // namespace pc::audio
