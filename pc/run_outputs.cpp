/*
 * Opens the outputs a run was asked for and completes them when it is over. The constructor
 * returns early if two options lead to one file; otherwise it opens each output and collects a
 * message for each that fails. A caller looks at problems() before it starts the run, hands
 * events() and sound_files() to whatever produces the data, and calls finish() at the end.
 */
#include "pc/run_outputs.h"

#include <utility>

#include "pc/screen_json.h"

namespace pc {

RunOutputs::RunOutputs(const RunOutputPaths& paths) {
  const std::pair<const char*, const std::optional<std::string>*> named[] = {
      {"--screen", &paths.screen},
      {"--events", &paths.events},
      {"--wav", &paths.wav},
      {"--record", &paths.record}};
  // Two outputs in one file would mix into one broken file.
  for (std::size_t i = 0; i < std::size(named); ++i) {
    // Each pair is compared once, as j starts after i. Three options set to one path would give
    // three messages.
    for (std::size_t j = i + 1; j < std::size(named); ++j) {
      const auto& a = *named[i].second;
      const auto& b = *named[j].second;
      if (a && b && same_output_file(*a, *b)) {
        problems_.push_back(std::string(named[i].first) + " and " + named[j].first +
                            " both write to " + *b + ": give each its own file");
      }
    }
  }
  // Returning here leaves the files untouched, since nothing has been opened yet.
  if (!problems_.empty()) return;

  if (paths.screen) {
    screen_ = std::make_unique<OutputFile>(*paths.screen);
    if (!screen_->ok()) problems_.push_back(cannot_write(*paths.screen, screen_->error()));
  }
  if (paths.events) {
    events_ = std::make_unique<OutputFile>(*paths.events);
    if (!events_->ok()) problems_.push_back(cannot_write(*paths.events, events_->error()));
    event_writer_ = std::make_unique<PortEventWriter>(events_->stream());
  }
  if (paths.wav) {
    sounds_.push_back({"--wav", std::make_unique<audio::SoundFileWriter>(
                                    *paths.wav, audio::SoundFileFormat::wav)});
  }
  if (paths.record) {
    // The options have made sure the extension names a format this build writes.
    const auto format = audio::sound_file_format_for(*paths.record);
    sounds_.push_back(
        {"--record", std::make_unique<audio::SoundFileWriter>(
                         *paths.record, format.value_or(audio::SoundFileFormat::wav))});
  }
  // Checked after both are open, so one pass reports the sound files together with the screen and
  // events failures already listed.
  for (const Sound& sound : sounds_) {
    if (!sound.file->ok()) problems_.push_back(sound_problem(sound));
  }
}

// Ownership stays in sounds_; the pointers are good only as long as this object lives.
std::vector<audio::SoundFileWriter*> RunOutputs::sound_files() {
  std::vector<audio::SoundFileWriter*> files;
  for (const Sound& sound : sounds_) files.push_back(sound.file.get());
  return files;
}

std::vector<std::string> RunOutputs::finish(const std::optional<VideoSnapshot>& screen) {
  std::vector<std::string> failures;
  for (const Sound& sound : sounds_) {
    // A failure is noted and the loop goes on, so one bad file does not keep the next from being
    // completed.
    if (!sound.file->finish()) failures.push_back(sound_problem(sound));
  }
  if (screen_ && screen) screen_->stream() << screen_to_json(*screen).dump(2) << "\n";
  // Null stands for an output not asked for, or a screen without a snapshot, and is skipped.
  for (OutputFile* file : {screen && screen_ ? screen_.get() : nullptr, events_.get()}) {
    if (file != nullptr && !file->commit())
      failures.push_back(cannot_write(file->path(), file->error()));
  }
  return failures;
}

std::string RunOutputs::cannot_write(const std::string& path, const std::string& why) {
  return "cannot write " + path + ": " + why;
}

std::string RunOutputs::sound_problem(const Sound& sound) {
  // A file that cannot seek gets its own message, with the option that needs it.
  if (sound.file->not_seekable()) {
    return cannot_write(sound.file->path(),
                        sound.option + " needs a file it can seek in, not a pipe");
  }
  return cannot_write(sound.file->path(), sound.file->error());
}

}  // namespace pc
