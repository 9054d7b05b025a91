#include "run/run_outputs.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "run/screen_json.h"

namespace run {

RunOutputPaths output_paths(const RunOptions& options) {
  return {options.screen_file, options.events_file, options.wav_file, options.record_file};
}

RunOutputs::RunOutputs(const RunOutputPaths& paths) {
  const std::pair<const char*, const std::optional<std::string>*> named[] = {
      {"--screen", &paths.screen},
      {"--events", &paths.events},
      {"--wav", &paths.wav},
      {"--record", &paths.record}};
  // Two outputs in one file would mix into one broken file.
  for (std::size_t i = 0; i < std::size(named); ++i) {
    for (std::size_t j = i + 1; j < std::size(named); ++j) {
      const auto& a = *named[i].second;
      const auto& b = *named[j].second;
      if (a && b && same_output_file(*a, *b)) {
        problems_.push_back(std::string(named[i].first) + " and " + named[j].first +
                            " both write to " + *b + ": give each its own file");
      }
    }
  }
  if (!problems_.empty()) return;

  screen_ = open_output(paths.screen, problems_);
  events_ = open_output(paths.events, problems_);
  if (events_) event_writer_ = std::make_unique<PortEventWriter>(events_->stream());
  // Sound files are truncated when opened: open none unless every output can be written.
  std::vector<std::pair<std::string, std::string>> sound_paths;
  if (paths.wav) sound_paths.emplace_back("--wav", *paths.wav);
  if (paths.record) sound_paths.emplace_back("--record", *paths.record);
  for (const auto& [option, path] : sound_paths) {
    try {
      pc::audio::check_sound_file_path(path);
    } catch (const pc::audio::SoundFileProblem& problem) {
      problems_.push_back(sound_problem(path, option, problem));
    }
  }
  if (!problems_.empty()) return;
  for (const auto& [option, path] : sound_paths) {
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
      problems_.push_back(sound_problem(path, option, problem));
      std::error_code ignored;
      if (!existed) std::filesystem::remove(path, ignored);
    }
  }
  if (problems_.empty()) return;
  // A late failure (a full disk): leave no file the run was going to write.
  for (Sound& sound : sounds_) {
    const std::string path = sound.file->path();
    sound.file.reset();  // finished quietly: the run never started
    std::error_code ignored;
    if (!sound.existed) std::filesystem::remove(path, ignored);
  }
  sounds_.clear();
}

std::vector<pc::audio::SoundFileWriter*> RunOutputs::sound_files() {
  std::vector<pc::audio::SoundFileWriter*> files;
  for (const Sound& sound : sounds_) files.push_back(sound.file.get());
  return files;
}

std::vector<std::string> RunOutputs::finish(const std::optional<pc::VideoSnapshot>& screen) {
  std::vector<std::string> failures;
  for (const Sound& sound : sounds_) {
    try {
      sound.file->finish();
    } catch (const pc::audio::SoundFileProblem& problem) {
      failures.push_back(sound_problem(sound.file->path(), sound.option, problem));
    }
  }
  if (screen_ && screen) screen_->stream() << screen_to_json(*screen).dump(2) << "\n";
  for (OutputFile* file : {screen && screen_ ? screen_.get() : nullptr, events_.get()}) {
    if (file == nullptr) continue;
    try {
      file->commit();
    } catch (const std::runtime_error& error) {
      failures.push_back(cannot_write(file->path(), error.what()));
    }
  }
  return failures;
}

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

std::string RunOutputs::sound_problem(const std::string& path, const std::string& option,
                                      const pc::audio::SoundFileProblem& problem) {
  if (problem.not_seekable()) return cannot_seek(path, option);
  return cannot_write(path, problem.what());
}

}  // namespace run
