#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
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
  // Where the history goes, which no output may write over: --history, or the default place.
  std::optional<std::string> history;
  bool default_history = false;
};

// The outputs the options ask for, and the history of a run on the real machine or not.
RunOutputPaths output_paths(const RunOptions& options, bool real_machine);

// What keeps a run's outputs from being written: one line each, naming the file (or the options
// that share one) and why. what() is the lines one after another.
class OutputProblems : public std::runtime_error {
 public:
  explicit OutputProblems(std::vector<std::string> lines);
  const std::vector<std::string>& lines() const { return *lines_; }

 private:
  std::shared_ptr<const std::vector<std::string>> lines_;  // shared: copies never throw
};

// Every output of a run, opened before it starts (so a path that cannot be written is found at
// once) and completed after it. A failure of one never keeps the others from being written.
class RunOutputs {
 public:
  // Throws OutputProblems with everything that keeps the run from starting: two outputs (or an
  // output and the history) that lead to one file, found before anything is opened, or every
  // output that cannot be opened. Then no file the run would have made is left behind.
  explicit RunOutputs(const RunOutputPaths& paths);
  RunOutputs(const RunOutputs&) = delete;
  RunOutputs& operator=(const RunOutputs&) = delete;

  // The --events writer; null without one.
  pc::PortListener* events() { return event_writer_.get(); }
  // The sound files, for the speaker's sound.
  std::vector<pc::audio::SoundFileWriter*> sound_files();

  // Completes every output: the sound files (already rendered to their end), the screen when
  // given (a headless run's last screen), the events. Throws OutputProblems with every failure.
  void finish(const std::optional<pc::VideoSnapshot>& screen);

 private:
  struct Sound {
    std::string option;
    std::unique_ptr<pc::audio::SoundFileWriter> file;
    bool existed = false;  // before the run
  };
  struct SoundPath {
    std::string option;
    std::string path;
  };

  static void refuse_shared_files(const RunOutputPaths& paths);
  static std::vector<SoundPath> sound_paths_of(const RunOutputPaths& paths);
  static void check_sound_paths(const std::vector<SoundPath>& sounds,
                                std::vector<std::string>& problems);
  void open_sound_files(const std::vector<SoundPath>& sounds);
  void remove_new_sound_files();
  void finish_sound_files(std::vector<std::string>& failures);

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
};

}  // namespace run
