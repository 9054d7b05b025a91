#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "history/course_source.h"
#include "history/file_recorder.h"
#include "history/recorder.h"
#include "history/sqlite.h"
#include "pc/machine_time.h"

namespace run {

// The learner's history in a page: the file the page loaded from its storage (`path`; empty when
// it has none), recorded in by the same recorder as the installed programs', written when the
// program yields, and what the page asks of it (the report, an export, an import), answered
// between the program's turns. The page is told each time the file changed, and stores it.
class PageHistory {
 public:
  PageHistory(std::string program, std::filesystem::path path);

  // The recorder of the session that began `machine_time` ago; on virtual time (the test mode)
  // the course's clock goes on from the record's end, as a headless run's does.
  history::Recorder& begin_session(pc::Nanoseconds machine_time, bool virtual_time);
  // Where the drill's course reads its record: the session's recorder, or nowhere.
  history::CourseSource& course_source();
  // When the program yields: what it recorded is committed.
  void write_queued();
  // The page's questions, each answered.
  void serve();
  // Commits the rest of the session; what was not recorded, and why a course asked for could
  // not be run, is told on the page.
  void end_session();

 private:
  void answer(int id, const std::string& kind, const std::string& argument);

  std::string program_;
  std::filesystem::path path_;
  // The history, checked when the page opened; the merges go through it.
  std::optional<history::sql::Connection> connection_;
  std::string open_problem_;  // why it could not be opened
  std::unique_ptr<history::FileRecorder> recorder_;
  history::NullRecorder nowhere_;
  history::NoCourseSource no_course_{"no history is kept on this page"};
};

}  // namespace run
