#include "pc/host/sound/sound_file_thread.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <string>
#include <thread>

#include "pc/audio/files/sound_file_sink.h"
#include "pc/audio/files/sound_file_writer.h"

namespace pc::host {
namespace {

// What is written through the thread reaches the files whole and in order, however it was cut
// into blocks, and the thread's end writes what it still held; a write never waits for the
// files' thread.
TEST(SoundFileThread, TheFilesGetEverySampleInOrderAndWhatWasHeldAtTheEnd) {
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("sound_file_thread_" + std::to_string(::getpid()) + ".wav"))
                               .string();
  // Less than the thread is woken for (all of it written at the end), and more.
  for (const std::size_t length :
       {SoundFileThread::kBatch - 1, 3 * SoundFileThread::kBatch + 123}) {
    SCOPED_TRACE(length);
    std::vector<std::int16_t> samples(length);
    std::iota(samples.begin(), samples.end(), std::int16_t{1});
    {
      audio::SoundFileWriter wav(path, audio::SoundFileFormat::wav);
      {
        audio::SoundFileSink files({&wav}, audio::SoundFileSink::Batching::none);
        SoundFileThread thread(files);
        const std::size_t blocks[] = {1, 480, 4800, 7, 9000};
        for (std::size_t at = 0, i = 0; at < samples.size(); ++i) {
          const std::size_t block = std::min(blocks[i % std::size(blocks)], samples.size() - at);
          thread.write(static_cast<std::int64_t>(at), std::span(samples).subspan(at, block));
          at += block;
        }
      }
      EXPECT_EQ(wav.samples_written(), samples.size());
      wav.finish();
    }
    std::ifstream in(path, std::ios::binary);
    in.seekg(44);
    std::vector<std::int16_t> read(samples.size());
    in.read(reinterpret_cast<char*>(read.data()), static_cast<std::streamsize>(read.size() * 2));
    std::filesystem::remove(path);
    EXPECT_EQ(read, samples);
  }
}

}  // namespace
}  // namespace pc::host
