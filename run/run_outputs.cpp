/*
 * Opens a run's output files before the run and completes them afterwards, gathering what goes
 * wrong into lists of lines that are thrown as one OutputProblems. Opening goes from harmless to
 * harmful: paths are compared first, then the screen and events files are opened, then the sound
 * paths are checked, and only then are the sound files opened. Completion takes the sound files
 * first, then the screen and the events.
 */
#include "run/run_outputs.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "run/run_history.h"
#include "run/screen_json.h"

namespace run {
namespace {

// Line breaks go between the lines and not after the last: `a` and `b` give `a\nb`, and an empty
// list gives an empty text.
std::string one_after_another(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
  return text;
}

// `existed` must be found out before the file is opened, since opening creates it. A failed
// removal is ignored so that the problem that led here is the one reported.
void remove_new_file(const std::string& path, bool existed) {
  std::error_code ignored;
  if (!existed) std::filesystem::remove(path, ignored);
}

}  // namespace

// The braces fill RunOutputPaths by position, so their order must follow its fields. An empty
// history path becomes nullopt and is then compared with nothing; the last value only chooses how
// messages name the history.
RunOutputPaths output_paths(const RunOptions& options, bool real_machine) {
  const std::filesystem::path history = history_path(options, real_machine);
  return {options.screen_file,
          options.events_file,
          options.wav_file,
          options.record_file,
          history.empty() ? std::nullopt : std::optional(history.string()),
          !options.history_file.has_value()};
}

// The base class is initialised before `lines_`, so the text is built while `lines` is still full;
// the move comes after it.
OutputProblems::OutputProblems(std::vector<std::string> lines)
    : std::runtime_error(one_after_another(lines)),
      lines_(std::make_shared<const std::vector<std::string>>(std::move(lines))) {}

RunOutputs::RunOutputs(const RunOutputPaths& paths) {
  refuse_shared_files(paths);
  std::vector<std::string> problems;
  screen_ = open_output(paths.screen, problems);
  events_ = open_output(paths.events, problems);
  // The writer is given the stream of `events_`. It is declared after that member and so is
  // destroyed before it.
  if (events_) event_writer_ = std::make_unique<PortEventWriter>(events_->stream());
  // Sound files are truncated when opened: open none unless every output can be written.
  const std::vector<SoundPath> sounds = sound_paths_of(paths);
  check_sound_paths(sounds, problems);
  if (!problems.empty()) throw OutputProblems(std::move(problems));
  open_sound_files(sounds);
}

// Two outputs in one file would mix into one broken file; an output over the history would
// write over all the learner's work.
void RunOutputs::refuse_shared_files(const RunOutputPaths& paths) {
  // The history stands first, so a message about it begins with its name.
  const std::pair<const char*, const std::optional<std::string>*> named[] = {
      {paths.default_history ? "the history" : "--history", &paths.history},
      {"--screen", &paths.screen},
      {"--events", &paths.events},
      {"--wav", &paths.wav},
      {"--record", &paths.record}};
  std::vector<std::string> problems;
  // Each pair is compared once, ten comparisons for five names. A file shared by three outputs
  // therefore gives three lines, one for each pair.
  for (std::size_t i = 0; i < std::size(named); ++i) {
    for (std::size_t j = i + 1; j < std::size(named); ++j) {
      const auto& a = *named[i].second;
      const auto& b = *named[j].second;
      if (a && b && same_output_file(*a, *b)) {
        problems.push_back(std::string(named[i].first) + " and " + named[j].first +
                           " both write to " + *b + ": give each its own file");
      }
    }
  }
  if (!problems.empty()) throw OutputProblems(std::move(problems));
}

// The option's name travels with the path because it is used in messages and also decides the
// format when the file is opened.
std::vector<RunOutputs::SoundPath> RunOutputs::sound_paths_of(const RunOutputPaths& paths) {
  std::vector<SoundPath> sounds;
  if (paths.wav) sounds.push_back({"--wav", *paths.wav});
  if (paths.record) sounds.push_back({"--record", *paths.record});
  return sounds;
}

// Goes on after a bad path, so problems with both sound files are reported together with those of
// the screen and events files.
void RunOutputs::check_sound_paths(const std::vector<SoundPath>& sounds,
                                   std::vector<std::string>& problems) {
  for (const auto& [option, path] : sounds) {
    try {
      pc::audio::check_sound_file_path(path);
    } catch (const pc::audio::SoundFileProblem& problem) {
      problems.push_back(sound_problem(path, option, problem));
    }
  }
}

// A late failure (a full disk) opens no more, which would empty files the run cannot write, and
// leaves no file the run was going to write.
void RunOutputs::open_sound_files(const std::vector<SoundPath>& sounds) {
  for (const auto& [option, path] : sounds) {
    // Asked before the writer is made, because afterwards the file would be there either way.
    // Below, --wav means WAV whatever the name ends in, and only --record goes by the extension.
    const bool existed = std::filesystem::exists(path);
    // The options have made sure a --record extension names a format this build writes.
    const auto format =
        option == "--wav"
            ? pc::audio::SoundFileFormat::wav
            : pc::audio::sound_file_format_for(path).value_or(pc::audio::SoundFileFormat::wav);
    try {
      sounds_.push_back(
          {option, std::make_unique<pc::audio::SoundFileWriter>(path, format), existed});
    } catch (const pc::audio::SoundFileProblem& problem) {
      // The file that failed is not in `sounds_` yet, so it is removed here; the next call deals
      // with those opened before it.
      remove_new_file(path, existed);
      remove_new_sound_files();
      throw OutputProblems({sound_problem(path, option, problem)});
    }
  }
}

void RunOutputs::remove_new_sound_files() {
  for (Sound& sound : sounds_) {
    // Copied first, because the writer that knows the path is destroyed on the next line, before
    // the file is removed.
    const std::string path = sound.file->path();
    sound.file.reset();  // finished quietly: the run never started
    remove_new_file(path, sound.existed);
  }
  sounds_.clear();
}

// The pointers stay owned by this object and must not be used after it is gone.
std::vector<pc::audio::SoundFileWriter*> RunOutputs::sound_files() {
  std::vector<pc::audio::SoundFileWriter*> files;
  for (const Sound& sound : sounds_) files.push_back(sound.file.get());
  return files;
}

void RunOutputs::finish(const std::optional<pc::VideoSnapshot>& screen) {
  std::vector<std::string> failures;
  finish_sound_files(failures);
  if (screen_ && screen) screen_->stream() << screen_to_json(*screen).dump(2) << "\n";
  // Without a snapshot the screen file is passed over and not committed. The try is inside the
  // loop, so a screen that cannot be committed still lets the events be.
  for (OutputFile* file : {screen && screen_ ? screen_.get() : nullptr, events_.get()}) {
    if (file == nullptr) continue;
    try {
      file->commit();
    } catch (const std::runtime_error& error) {
      failures.push_back(cannot_write(file->path(), error.what()));
    }
  }
  if (!failures.empty()) throw OutputProblems(std::move(failures));
}

void RunOutputs::finish_sound_files(std::vector<std::string>& failures) {
  for (const Sound& sound : sounds_) {
    try {
      sound.file->finish();
    } catch (const pc::audio::SoundFileProblem& problem) {
      failures.push_back(sound_problem(sound.file->path(), sound.option, problem));
    }
  }
}

// Null means either not asked for or not opened. Only `problems` tells them apart, so the
// constructor checks it before going on.
std::unique_ptr<OutputFile> RunOutputs::open_output(const std::optional<std::string>& path,
                                                    std::vector<std::string>& problems) {
  if (!path) return nullptr;
  try {
    return std::make_unique<OutputFile>(*path);
  } catch (const std::runtime_error& error) {
    problems.push_back(cannot_write(*path, error.what()));
    return nullptr;
  }
}

std::string RunOutputs::cannot_write(const std::string& path, const std::string& why) {
  return "cannot write " + path + ": " + why;
}

std::string RunOutputs::cannot_seek(const std::string& path, const std::string& option) {
  return cannot_write(path, option + " needs a file it can seek in, not a pipe");
}

// A file that cannot seek gets a line that names the option, such as `--wav needs a file it can
// seek in, not a pipe`; other problems keep their own text.
std::string RunOutputs::sound_problem(const std::string& path, const std::string& option,
                                      const pc::audio::SoundFileProblem& problem) {
  if (problem.not_seekable()) return cannot_seek(path, option);
  return cannot_write(path, problem.what());
}

}  // namespace run
