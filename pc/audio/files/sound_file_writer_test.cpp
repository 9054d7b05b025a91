#include "pc/audio/files/sound_file_writer.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <utility>

#include "pc/audio/files/sound_file_sink.h"
#include "pc/audio/ordered_renderer.h"
#include "pc/audio/sample_clock.h"
#include "pc/ports.h"
#include "pc/sim/sim_machine.h"
#include "pc/testing/tone_analysis.h"

namespace pc::audio {
namespace {

std::string temp_path(const std::string& name, const std::string& extension = ".wav") {
  return (std::filesystem::temp_directory_path() /
          (name + "_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name() + extension))
      .string();
}

std::vector<std::uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t u32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
         (static_cast<std::uint32_t>(b[at + 2]) << 16) |
         (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

std::vector<std::int16_t> data_of(const std::vector<std::uint8_t>& b) {
  std::vector<std::int16_t> samples;
  for (std::size_t i = 44; i + 1 < b.size(); i += 2)
    samples.push_back(static_cast<std::int16_t>(b[i] | (b[i + 1] << 8)));
  return samples;
}

// A sound file read back by the library: its format and first channel.
struct ReadBack {
  bool opened = false;
  int format = 0;
  int sample_rate = 0;
  std::vector<std::int16_t> samples;
};

ReadBack read_back(const std::string& path) {
  ReadBack back;
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) return back;
  back.opened = true;
  back.format = info.format;
  back.sample_rate = info.samplerate;
  std::vector<std::int16_t> block(4096);
  for (sf_count_t n; (n = sf_read_short(file, block.data(), 4096)) > 0;)
    back.samples.insert(back.samples.end(), block.begin(), block.begin() + n);
  sf_close(file);
  return back;
}

std::vector<std::int16_t> ramp(std::size_t count, int step = 1) {
  std::vector<std::int16_t> samples(count);
  for (std::size_t i = 0; i < count; ++i)
    samples[i] = static_cast<std::int16_t>(
        static_cast<int>(i * static_cast<std::size_t>(step) % 65536) - 32768);
  return samples;
}

// A 700 Hz tone at a quarter of full scale.
std::vector<std::int16_t> tone(std::size_t count) {
  std::vector<std::int16_t> samples(count);
  for (std::size_t i = 0; i < count; ++i)
    samples[i] = static_cast<std::int16_t>(
        8000 * std::sin(2 * M_PI * 700.0 * static_cast<double>(i) / kSampleRate));
  return samples;
}

TEST(SoundFileWriter, WritesTheSame44ByteWavHeaderAndKeepsItTrueAsItGoes) {
  const std::string path = temp_path("wav");
  const auto samples = ramp(50'000);
  {
    SoundFileWriter wav(path, SoundFileFormat::wav);
    wav.write(samples);
    // A run that dies now still leaves a valid file of the first second.
    const auto early = read_file(path);
    EXPECT_EQ(u32(early, 40), 2u * 50'000u);
    EXPECT_NO_THROW(wav.finish());
    EXPECT_NO_THROW(wav.finish());
  }
  const auto bytes = read_file(path);
  ASSERT_EQ(bytes.size(), 44u + 100'000u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
  EXPECT_EQ(u32(bytes, 4), 36u + 100'000u);
  EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(u32(bytes, 16), 16u);           // fmt chunk size
  EXPECT_EQ(u32(bytes, 20), 0x0001'0001u);  // PCM, mono
  EXPECT_EQ(u32(bytes, 24), 48'000u);
  EXPECT_EQ(u32(bytes, 28), 96'000u);
  EXPECT_EQ(u32(bytes, 32), 0x0010'0002u);  // 2 bytes a frame, 16 bits
  EXPECT_EQ(std::string(bytes.begin() + 36, bytes.begin() + 40), "data");
  EXPECT_EQ(u32(bytes, 40), 100'000u);
  EXPECT_EQ(data_of(bytes), samples);
  std::filesystem::remove(path);
}

TEST(SoundFileWriter, WritesOfTheAlignedSizeEndOnA64KiBBoundaryAndLoseNothing) {
  const std::string path = temp_path("aligned");
  const auto samples = ramp(200'000);
  std::size_t at = 0;
  {
    SoundFileWriter wav(path, SoundFileFormat::wav);
    for (const std::size_t least : {1000u, 48'000u, 1u}) {
      const std::size_t size = wav.aligned_write_size(least);
      EXPECT_GE(size, least);
      EXPECT_LT(size, least + 32'768);
      wav.write(std::span(samples).subspan(at, size));
      at += size;
      EXPECT_EQ(std::filesystem::file_size(path) % 65'536, 0u) << least;
    }
    EXPECT_NO_THROW(wav.finish());
  }
  EXPECT_EQ(read_back(path).samples,
            std::vector(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(at)));
  std::filesystem::remove(path);
}

TEST(SoundFileWriter, AWavLongerThanTheFormatHoldsGoesOnAsRf64WithNothingLost) {
  struct Case {
    std::uint64_t limit;
    std::vector<std::size_t> blocks;  // sizes of the writes
    int format;                       // what the file is at the end
  };
  const Case cases[] = {
      {1000, {1000}, SF_FORMAT_WAV},                       // exactly full stays WAV
      {1000, {1001}, SF_FORMAT_RF64},                      // one more sample in one write
      {1000, {600, 600, 300}, SF_FORMAT_RF64},             // the limit inside a later write
      {1000, {1000, 1}, SF_FORMAT_RF64},                   // the limit between writes
      {30'000, {50'000, 50'000, 50'000}, SF_FORMAT_RF64},  // header updates on both sides
  };
  for (const Case& c : cases) {
    const std::string path = temp_path("rf64");
    std::size_t total = 0;
    for (const std::size_t n : c.blocks) total += n;
    const auto samples = ramp(total, 7);
    {
      SoundFileWriter wav(path, SoundFileFormat::wav, c.limit);
      std::size_t at = 0;
      for (const std::size_t n : c.blocks) {
        wav.write(std::span(samples).subspan(at, n));
        at += n;
      }
      if (total >= 2 * kSampleRate) {
        // A run that dies past the switch leaves an RF64 file of what came before the last
        // header update.
        const ReadBack early = read_back(path);
        EXPECT_EQ(early.format, SF_FORMAT_RF64 | SF_FORMAT_PCM_16) << c.limit;
        EXPECT_GE(early.samples.size(), total - kSampleRate) << c.limit;
      }
      EXPECT_NO_THROW(wav.finish()) << c.limit;
      EXPECT_EQ(wav.samples_written(), total);
    }
    const ReadBack back = read_back(path);
    EXPECT_EQ(back.format, c.format | SF_FORMAT_PCM_16) << c.limit << " " << c.blocks.size();
    EXPECT_EQ(back.samples, samples) << c.limit << " " << c.blocks.size();
    // Nothing is left beside it.
    std::size_t files = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(path).parent_path())) {
      files += entry.path().string().starts_with(path) ? 1 : 0;
    }
    EXPECT_EQ(files, 1u);
    std::filesystem::remove(path);
  }
}

TEST(SoundFileWriter, TheFormatFollowsTheExtensionAndEachFileReadsBack) {
  struct Case {
    const char* extension;
    int format;
    bool lossless;
  };
  const Case cases[] = {
      {".wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, true},
      {".WAV", SF_FORMAT_WAV | SF_FORMAT_PCM_16, true},
      {".flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, true},
      {".ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, false},
      {".opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, false},
      {".mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, false},
  };
  const auto samples = tone(2 * kSampleRate);
  for (const Case& c : cases) {
    const std::string path = temp_path("format", c.extension);
    const auto format = sound_file_format_for(path);
    ASSERT_TRUE(format) << c.extension;
    {
      std::optional<SoundFileWriter> file;
      try {
        file.emplace(path, *format);
      } catch (const SoundFileProblem& problem) {
        // Only the lossy encoders may be missing from a build of the library; then it says so.
        ASSERT_FALSE(c.lossless) << c.extension << ": " << problem.what();
        EXPECT_NE(std::string(problem.what()).find("cannot write that format"), std::string::npos);
        std::filesystem::remove(path);
        continue;
      }
      file->write(samples);
      ASSERT_NO_THROW(file->finish()) << c.extension;
    }
    const ReadBack back = read_back(path);
    ASSERT_TRUE(back.opened) << c.extension;
    EXPECT_EQ(back.format, c.format) << c.extension;
    EXPECT_EQ(back.sample_rate, kSampleRate) << c.extension;
    if (c.lossless) {
      EXPECT_EQ(back.samples, samples) << c.extension;
    } else {
      // Encoders pad a little; the tone is all there and still a tone.
      const auto expected = static_cast<double>(samples.size());
      EXPECT_NEAR(static_cast<double>(back.samples.size()), expected, 0.05 * expected)
          << c.extension;
      double energy = 0;
      for (const std::int16_t s : back.samples) energy += static_cast<double>(s) * s;
      const double rms = std::sqrt(energy / static_cast<double>(back.samples.size()));
      EXPECT_NEAR(rms, 8000 / std::sqrt(2.0), 0.15 * 8000) << c.extension;
    }
    std::filesystem::remove(path);
  }
  for (const char* name : {"x.txt", "x", "x.wav.gz", "dir.wav/x", "x.aiff"}) {
    EXPECT_FALSE(sound_file_format_for(name)) << name;
  }
  EXPECT_NE(sound_file_extensions().find(".wav, .flac"), std::string::npos)
      << sound_file_extensions();
}

TEST(SoundFileWriter, AFileOfARunThatDiesStillPlaysWhatCameBefore) {
  // Three seconds written and the writer never finished (read while it is still open).
  const auto samples = tone(3 * kSampleRate);
  for (const char* extension : {".wav", ".flac", ".ogg", ".opus", ".mp3"}) {
    const std::string path = temp_path("dies", extension);
    std::optional<SoundFileWriter> file;
    try {
      file.emplace(path, *sound_file_format_for(path));
    } catch (const SoundFileProblem&) {
      std::filesystem::remove(path);
      continue;  // an encoder this build of the library lacks
    }
    for (std::size_t at = 0; at < samples.size(); at += 4800)
      file->write(std::span(samples).subspan(at, 4800));
    const ReadBack back = read_back(path);
    EXPECT_TRUE(back.opened) << extension;
    EXPECT_GE(back.samples.size(), samples.size() / 2) << extension;
    EXPECT_NO_THROW(file->finish()) << extension;
    std::filesystem::remove(path);
  }
}

// Each is refused by the constructor; all but /dev/full already by the check, which changes
// nothing.
TEST(SoundFileWriter, AFileThatCannotBeWrittenIsReportedWithTheReason) {
  const std::string directory = temp_path("directory", "");
  const std::string fifo = temp_path("fifo", "");
  std::filesystem::create_directory(directory);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string path;
    std::string reason;
    bool not_seekable;
    bool checked;  // found by check_sound_file_path
  };
  const Case cases[] = {
      {"/nonexistent-directory/x.wav", "No such file or directory", false, true},
      {directory, "Is a directory", false, true},
      {"/dev/full", "No space left on device", false, false},  // found writing the header
      {fifo, "seek", true, true},  // refused without waiting for a reader
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const auto expect_refused = [&](const std::function<void()>& open) {
      try {
        open();
        ADD_FAILURE() << "not refused";
      } catch (const SoundFileProblem& problem) {
        EXPECT_NE(std::string(problem.what()).find(c.reason), std::string::npos) << problem.what();
        EXPECT_EQ(problem.not_seekable(), c.not_seekable);
      }
    };
    expect_refused([&] { SoundFileWriter wav(c.path, SoundFileFormat::wav); });
    if (c.checked) {
      // LAME's MP3 writes nothing as it opens, but meets the same path first.
      expect_refused([&] { SoundFileWriter mp3(c.path, SoundFileFormat::mp3); });
      expect_refused([&] { check_sound_file_path(c.path); });
    } else {
      EXPECT_NO_THROW(check_sound_file_path(c.path));
    }
  }
  std::filesystem::remove(directory);
  std::filesystem::remove(fifo);
  // A new name stays free; a file keeps what it holds.
  const std::string fresh = temp_path("fresh");
  EXPECT_NO_THROW(check_sound_file_path(fresh));
  EXPECT_FALSE(std::filesystem::exists(fresh));
  std::ofstream(fresh) << "old";
  EXPECT_NO_THROW(check_sound_file_path(fresh));
  EXPECT_EQ(read_file(fresh).size(), 3u);
  std::filesystem::remove(fresh);
}

// Every format meets a full device (/dev/full) with the system's reason: as it opens, as it
// writes, or as it finishes; never a file cut short and told as whole.
TEST(SoundFileWriter, EveryFormatTellsAFullDevice) {
  const auto samples = tone(3 * kSampleRate);
  for (const char* extension : {".wav", ".flac", ".ogg", ".opus", ".mp3"}) {
    SCOPED_TRACE(extension);
    const auto format = sound_file_format_for(extension);
    ASSERT_TRUE(format);
    try {
      SoundFileWriter file("/dev/full", *format);
      for (std::size_t at = 0; at < samples.size(); at += 4800)
        file.write(std::span(samples).subspan(at, 4800));
      file.finish();
      ADD_FAILURE() << "finished";
    } catch (const SoundFileProblem& problem) {
      if (std::string(problem.what()).find("cannot write that format") != std::string::npos)
        continue;  // an encoder this build of the library lacks
      EXPECT_STREQ(problem.what(), "No space left on device");
    }
  }
}

// A limit on the size of a file at exactly what the writes filled: only the end of the file is
// past it. A WAV's end is its header, rewritten in place, so the file is whole; the encoders'
// last flush is past the limit, and is told.
TEST(SoundFileWriter, TheEncodersLastFlushIsCheckedToo) {
  struct Case {
    const char* extension;
    bool whole;
  };
  const auto samples = tone(3 * kSampleRate);
  for (const Case& c : {Case{".wav", true}, Case{".flac", false}, Case{".ogg", false},
                        Case{".opus", false}, Case{".mp3", false}}) {
    SCOPED_TRACE(c.extension);
    const std::string path = temp_path("flush", c.extension);
    const auto format = *sound_file_format_for(path);
    const auto write_all = [&](SoundFileWriter& file) {
      for (std::size_t at = 0; at < samples.size(); at += 4800)
        file.write(std::span(samples).subspan(at, 4800));
    };
    std::uintmax_t written = 0;
    try {
      SoundFileWriter file(path, format);
      write_all(file);
      written = std::filesystem::file_size(path);
      file.finish();
    } catch (const SoundFileProblem&) {
      std::filesystem::remove(path);
      continue;  // an encoder this build of the library lacks
    }
    ASSERT_EQ(written < std::filesystem::file_size(path), !c.whole);  // what the end adds
    // In a child: the limit is the process's, and a write past it must fail, not kill.
    const pid_t child = fork();
    if (child == 0) {
      std::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{static_cast<rlim_t>(written), static_cast<rlim_t>(written)};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(3);
      try {
        SoundFileWriter file(path, format);
        write_all(file);
        file.finish();
        _exit(0);
      } catch (const SoundFileProblem& problem) {
        _exit(std::string(problem.what()) == "File too large" ? 1 : 2);
      }
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.whole ? 0 : 1);
    if (c.whole) {
      EXPECT_EQ(read_back(path).samples, samples);
    }
    std::filesystem::remove(path);
  }
}

// /dev/null opens and seeks, but cannot go on as RF64 past what a WAV holds: the writes go on
// quietly, and finish() throws it once.
TEST(SoundFileWriter, AFailureAfterOpeningIsThrownByTheFirstFinish) {
  {
    SoundFileWriter wav("/dev/null", SoundFileFormat::wav, 1000);
    wav.write(ramp(1001));
    wav.write(ramp(10));
    try {
      wav.finish();
      ADD_FAILURE() << "finished";
    } catch (const SoundFileProblem& problem) {
      EXPECT_NE(std::string(problem.what()).find("not a plain file"), std::string::npos)
          << problem.what();
      EXPECT_FALSE(problem.not_seekable());
    }
    EXPECT_NO_THROW(wav.finish());
  }
  // Never finished: its destructor keeps quiet.
  SoundFileWriter unfinished("/dev/null", SoundFileFormat::wav, 1000);
  unfinished.write(ramp(1001));
}

std::uint32_t big_endian_u32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return (static_cast<std::uint32_t>(b[at]) << 24) | (static_cast<std::uint32_t>(b[at + 1]) << 16) |
         (static_cast<std::uint32_t>(b[at + 2]) << 8) | static_cast<std::uint32_t>(b[at + 3]);
}

// Every frame of an MP3 is MPEG-1 layer III at 64 kb/s, 48 kHz, mono, and so 192 bytes: a
// player finds the length from the size, of a file cut short too. The first is LAME's Info
// frame, its delay and padding (which a decoder trims) filled in as it finished; no tags.
TEST(SoundFileWriter, AnMp3IsConstantBitRateWithItsLengthInItsSize) {
  constexpr std::size_t kFrame = 64'000 * 1152 / 8 / 48'000;
  // Tone and silence, of lengths that end neither on a frame nor on a write.
  for (const std::size_t seconds_of_tone : {0u, 1u, 3u}) {
    SCOPED_TRACE(seconds_of_tone);
    const std::string path = temp_path("cbr", ".mp3");
    auto samples = tone(seconds_of_tone * kSampleRate + 1234);
    samples.resize(samples.size() + kSampleRate + 77, 0);
    std::vector<std::uint8_t> early;  // read while the writer was still open
    {
      SoundFileWriter mp3(path, SoundFileFormat::mp3);
      for (std::size_t at = 0; at < samples.size(); at += 4800)
        mp3.write(std::span(samples).subspan(at, std::min<std::size_t>(4800, samples.size() - at)));
      early = read_file(path);
      EXPECT_NO_THROW(mp3.finish());
      EXPECT_EQ(mp3.samples_written(), samples.size());
    }
    const std::vector<std::uint8_t> bytes = read_file(path);
    // The file of a run that dies ends inside a frame, as the encoder had it.
    ASSERT_EQ(bytes.size() % kFrame, 0u);
    ASSERT_GE(early.size(), kFrame);
    for (const std::vector<std::uint8_t>* file : {&std::as_const(early), &bytes}) {
      for (std::size_t at = 0; at + 4 <= file->size(); at += kFrame) {
        // Sync, MPEG-1, layer III, no CRC; 64 kb/s, 48 kHz, no padding; mono.
        ASSERT_EQ((*file)[at], 0xFF) << at;
        ASSERT_EQ((*file)[at + 1], 0xFB) << at;
        ASSERT_EQ((*file)[at + 2], 0x54) << at;
        ASSERT_EQ((*file)[at + 3] >> 6, 3) << at;
      }
    }
    // The Info frame, after the header and a mono frame's 17 bytes of side information: every
    // field there, the frames after it and the bytes of the file counted, and the quality
    // LAME encoded at (its scale: 100 - 10 x its VBR quality, 4 and unused here, - 7).
    ASSERT_EQ(std::string(bytes.begin() + 21, bytes.begin() + 25), "Info");
    EXPECT_EQ(big_endian_u32(bytes, 25), 0x0Fu);
    EXPECT_EQ(big_endian_u32(bytes, 29), bytes.size() / kFrame - 1);
    EXPECT_EQ(big_endian_u32(bytes, 33), bytes.size());
    EXPECT_EQ(big_endian_u32(bytes, 37 + 100), 100u - 10u * 4u - 7u);
    // Decoded, the delay and padding trimmed: every sample, and no more.
    const ReadBack back = read_back(path);
    EXPECT_EQ(back.format, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III);
    EXPECT_EQ(back.samples.size(), samples.size());
    std::filesystem::remove(path);
  }
}

// A Morse tone decoded from the MP3 sounds as the WAV of the same run does: the same elements
// at the same times, the same pitch and level, nothing heard in the gaps around its edges and
// little of anything but the tone in it.
TEST(SoundFileWriter, AMorseToneSoundsTheSameFromAnMp3) {
  struct Case {
    ToneShape shape;
    double hz;
  };
  const Case cases[] = {{ToneShape::square, 300},  {ToneShape::square, 700},
                        {ToneShape::square, 1500}, {ToneShape::soft, 300},
                        {ToneShape::soft, 700},    {ToneShape::soft, 1500}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.shape == ToneShape::square ? "square " : "soft ") +
                 std::to_string(c.hz));
    const std::string wav_path = temp_path("same");
    const std::string mp3_path = temp_path("same", ".mp3");
    sim::SimMachine machine;
    {
      SoundFileWriter wav(wav_path, SoundFileFormat::wav);
      SoundFileWriter mp3(mp3_path, SoundFileFormat::mp3);
      SoundFileSink files({&wav, &mp3}, SoundFileSink::Batching::whole_pages);
      SoundSettings settings;
      settings.tone = c.shape;
      OrderedRenderer capture(settings, files);
      machine.add_port_listener(&capture);
      const auto divisor = static_cast<std::uint16_t>(std::lround(1'193'182.0 / c.hz));
      machine.out(port::kTimerControl, 0xB6);
      machine.out(port::kTimerChannel2, static_cast<std::uint8_t>(divisor & 0xFF));
      machine.out(port::kTimerChannel2, static_cast<std::uint8_t>(divisor >> 8));
      // A, N, A at 20 wpm: dits of 60 ms.
      int at_ms = 100;
      for (const int units : {1, 3, 3, 1, 1, 3}) {
        machine.sleep_until(milliseconds(at_ms));
        machine.out(port::kSpeakerControl, machine.in(port::kSpeakerControl) | 0x03);
        at_ms += 60 * units;
        machine.sleep_until(milliseconds(at_ms));
        machine.out(port::kSpeakerControl, 0x00);
        at_ms += units == 3 && at_ms > 400 && at_ms < 700 ? 180 : 60;
      }
      machine.sleep_until(milliseconds(at_ms + 500));
      machine.remove_port_listener(&capture);
      capture.finish(machine.now());
      files.flush();
      ASSERT_NO_THROW(wav.finish());
      ASSERT_NO_THROW(mp3.finish());
    }
    const auto heard = data_of(read_file(wav_path));
    const auto decoded = read_back(mp3_path).samples;
    ASSERT_EQ(decoded.size(), heard.size());
    const double level = peak(heard, 0, heard.size());
    const auto tones = find_tones(heard, level / 2);
    const auto decoded_tones = find_tones(decoded, level / 2);
    ASSERT_EQ(tones.size(), 6u);
    ASSERT_EQ(decoded_tones.size(), tones.size());
    // Energy of a stretch of `samples`, less `less` sample by sample where given, in dB.
    const auto energy_db = [&](const std::vector<std::int16_t>& samples, std::size_t from,
                               std::size_t to, const std::vector<std::int16_t>* less) {
      double energy = 1;
      for (std::size_t i = from; i < to; ++i) {
        const double s = samples[i] - (less != nullptr ? (*less)[i] : 0.0);
        energy += s * s;
      }
      return 10 * std::log10(energy);
    };
    for (std::size_t i = 0; i < tones.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_NEAR(decoded_tones[i].on, tones[i].on, 24.0);  // half a millisecond
      EXPECT_NEAR(decoded_tones[i].off, tones[i].off, 24.0);
      // The tone itself, and the error in it (what the MP3 adds), with its edges.
      const auto on = static_cast<std::size_t>(tones[i].on);
      const auto off = static_cast<std::size_t>(tones[i].off);
      const auto from = on + 240;
      const auto to = off - 240;
      EXPECT_NEAR(pitch_from_zero_crossings(decoded, from, to),
                  pitch_from_zero_crossings(heard, from, to), 0.002 * c.hz);
      const double tone_db = energy_db(heard, on, off, nullptr);
      const double level_db = energy_db(decoded, on, off, nullptr) - tone_db;
      const double error_db = energy_db(decoded, on - 240, off + 240, &heard) - tone_db;
      // The gap after it, from 5 ms past its end to 5 ms before the next, against the tone.
      const auto gap_from = off + 240;
      const auto gap_to =
          i + 1 < tones.size() ? static_cast<std::size_t>(tones[i + 1].on) - 240 : heard.size();
      const double gap_db = energy_db(decoded, gap_from, gap_to, nullptr) -
                            10 * std::log10(static_cast<double>(gap_to - gap_from)) - tone_db +
                            10 * std::log10(static_cast<double>(off - on));
      // The encoder takes about half a decibel off any tone, at any quality.
      EXPECT_NEAR(level_db, 0.0, 1.0);
      EXPECT_LT(error_db, -16.0);
      EXPECT_LT(gap_db, -40.0);
    }
    std::filesystem::remove(wav_path);
    std::filesystem::remove(mp3_path);
  }
}

TEST(SoundFileSink, ASimulatedRunRendersItsSpeakerToEveryFile) {
  // A tone keyed at the very start of the run is as whole as one keyed later.
  for (const int start_ms : {0, 20}) {
    const std::string path = temp_path("capture");
    const std::string flac = temp_path("capture", ".flac");
    sim::SimMachine machine;
    {
      SoundFileWriter wav(path, SoundFileFormat::wav);
      SoundFileWriter lossless(flac, SoundFileFormat::flac);
      SoundFileSink files({&wav, &lossless}, SoundFileSink::Batching::whole_pages);
      OrderedRenderer capture({}, files);
      machine.add_port_listener(&capture);
      machine.sleep_until(milliseconds(start_ms));
      machine.out(port::kTimerControl, 0xB6);
      machine.out(port::kTimerChannel2, 0x33);
      machine.out(port::kTimerChannel2, 0x04);
      machine.out(port::kSpeakerControl, machine.in(port::kSpeakerControl) | 0x03);
      machine.sleep_until(milliseconds(start_ms + 60));
      machine.out(port::kSpeakerControl, 0x00);
      machine.sleep_until(milliseconds(3000));
      machine.remove_port_listener(&capture);
      capture.finish(machine.now());
      files.flush();
      EXPECT_NO_THROW(wav.finish());
      EXPECT_NO_THROW(lossless.finish());
    }
    const auto samples = data_of(read_file(path));
    EXPECT_GE(samples.size(), 3u * 48'000u);
    const auto tones = find_tones(samples, kDefaultVolumePercent / 100.0 * 32767 / 2);
    ASSERT_EQ(tones.size(), 1u) << start_ms;
    EXPECT_NEAR(tones[0].on, 48.0 * start_ms, 1.0) << start_ms;
    EXPECT_NEAR(tones[0].off, 48.0 * (start_ms + 60), 1.0) << start_ms;
    EXPECT_EQ(read_back(flac).samples, samples) << start_ms;
    std::filesystem::remove(path);
    std::filesystem::remove(flac);
  }
}

}  // namespace
}  // namespace pc::audio
