#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pc/audio/files/sound_file_writer.h"
#include "pc/port_event.h"
#include "pc/video.h"
#include "run/output_file.h"
#include "run/port_event_writer.h"
#include "run/run_options.h"

namespace run {

// The files a run writes, by the options that asked for them.
struct RunOutputPaths {
  std::optional<std::string> screen;  // --screen
  std::optional<std::string> events;  // --events
  std::optional<std::string> wav;     // --wav
  std::optional<std::string> record;  // --record, in the format of its extension
};

// The outputs the options ask for.
RunOutputPaths output_paths(const RunOptions& options);

// Every output of a run, opened before it starts (so a path that cannot be written is found at
// once) and completed after it. A failure of one never keeps the others from being written.
class RunOutputs {
 public:
  explicit RunOutputs(const RunOutputPaths& paths);
  RunOutputs(const RunOutputs&) = delete;
  RunOutputs& operator=(const RunOutputs&) = delete;

  // What keeps the run from starting, one message each: two outputs that lead to one file, an
  // output that cannot be opened. Empty when all is ready.
  const std::vector<std::string>& problems() const { return problems_; }

  // The --events writer; null without one.
  pc::PortListener* events() { return event_writer_.get(); }
  // The sound files, for the speaker's sound.
  std::vector<pc::audio::SoundFileWriter*> sound_files();

  // Completes every output: the sound files (already rendered to their end), the screen when
  // given (a headless run's last screen), the events. Returns a message for each failure.
  std::vector<std::string> finish(const std::optional<pc::VideoSnapshot>& screen);

 private:
  struct Sound {
    std::string option;
    std::unique_ptr<pc::audio::SoundFileWriter> file;
    bool existed = false;  // before the run
  };

  // The file at `path`, when given and it opens; else null, what keeps it from opening added to
  // `problems`.
  static std::unique_ptr<OutputFile> open_output(const std::optional<std::string>& path,
                                                 std::vector<std::string>& problems);
  static std::string cannot_write(const std::string& path, const std::string& why);
  static std::string cannot_seek(const std::string& path, const std::string& option);
  static std::string sound_problem(const std::string& path, const std::string& option,
                                   const pc::audio::SoundFileProblem& problem);

  std::unique_ptr<OutputFile> screen_;
  std::unique_ptr<OutputFile> events_;
  std::unique_ptr<PortEventWriter> event_writer_;
  std::vector<Sound> sounds_;
  std::vector<std::string> problems_;
};

}  // namespace run
