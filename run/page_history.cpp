#include "run/page_history.h"

#include <sstream>
#include <utility>

#include "history/history_file.h"
#include "history/merge.h"
#include "history/report/print_report.h"
#include "pc/page/page_bridge.h"
#include "run/run_options.h"
#include "run/tell.h"

namespace run {
namespace {

using pc::page::PageBridge;

// The page has the file to itself and stores it whole between transactions.
constexpr history::Journal kJournal = history::Journal::rollback;

}  // namespace

PageHistory::PageHistory(std::string program, std::filesystem::path path)
    : program_(std::move(program)), path_(std::move(path)) {
  if (path_.empty()) return;
  try {
    // A failure is kept and noted instead of thrown; connection_ then stays empty, which the other
    // methods test.
    connection_.emplace(history::open_for_recording(path_, false, kJournal));
  } catch (const history::OpenProblem& problem) {
    open_problem_ = problem.what();
    PageBridge::history_note("history not recorded: " + open_problem_);
  }
}

history::Recorder& PageHistory::begin_session(pc::Nanoseconds machine_time, bool virtual_time) {
  if (!connection_) return nowhere_;
  // Dates the session from its start, not from this call: at clock 1,000,000 ms with 2,500,000,000
  // ns elapsed, it gives 997,500 ms.
  const std::int64_t wall_clock_ms =
      history::FileRecorder::system_clock_ms() - machine_time / 1'000'000;
  history::FileRecorder::Settings settings{
      path_, false, history::SessionStarted{program_, program_version, wall_clock_ms}};
  settings.writer = history::FileRecorder::Writer::caller;
  settings.journal = kJournal;
  settings.course_clock = virtual_time ? history::FileRecorder::CourseClock::record_end
                                       : history::FileRecorder::CourseClock::wall_clock;
  // The caller's reference is good only until end_session() resets this recorder.
  recorder_ = std::make_unique<history::FileRecorder>(std::move(settings));
  return *recorder_;
}

history::CourseSource& PageHistory::course_source() {
  // Outside a session this gives no_course_ even when the history is open, so begin_session() has
  // to come first.
  if (recorder_) return *recorder_;
  return no_course_;
}

void PageHistory::write_queued() {
  if (recorder_ && recorder_->write_queued()) PageBridge::history_changed(path_.string());
}

void PageHistory::end_session() {
  if (!recorder_) {
    if (no_course_.requested()) {
      // An empty open_problem_ means that opening did not fail, so only the course is reported.
      PageBridge::history_note(open_problem_.empty()
                                   ? course_not_run_line(no_course_.why())
                                   : history_and_course_not_run_line(open_problem_));
    }
    return;
  }
  write_queued();
  try {
    recorder_->finish();
  } catch (const history::NotRecorded& problem) {
    PageBridge::history_note(problem.what());
  }
  // Read even when finish() threw, and before the reset destroys the recorder.
  if (const std::string problem = recorder_->course_problem(); !problem.empty()) {
    PageBridge::history_note(course_not_run_line(problem));
  }
  recorder_.reset();
}

void PageHistory::serve() {
  while (const auto question = PageBridge::next_history_question()) {
    // Whatever the program recorded so far is in what the page is given.
    write_queued();
    answer(question->id, question->kind, question->argument);
  }
}

void PageHistory::answer(int id, const std::string& kind, const std::string& argument) {
  if (!connection_) {
    PageBridge::history_answer(id, false, "No history is kept on this page.");
    return;
  }
  if (kind == "export") {
    // The answer is the file's path, not its contents.
    PageBridge::history_answer(id, true, path_.string());
    return;
  }
  if (kind == "merge") {
    try {
      const history::MergeCounts counts = history::merge_history(*connection_, argument);
      PageBridge::history_changed(path_.string());
      PageBridge::history_answer(id, true, history::merge_counts_text(counts));
    } catch (const history::OpenProblem& problem) {
      PageBridge::history_answer(id, false, problem.what());
    } catch (const std::exception& error) {
      // Turns other standard exceptions into a failed answer, so that a bad import does not break
      // out of serve().
      PageBridge::history_answer(id, false, std::string("cannot merge: ") + error.what());
    }
    return;
  }
  history::ReportOptions options;
  options.place = "this browser";
  if (kind == "report") {
    options.terminal = true;  // its colours and chart, drawn by the page
  } else if (kind == "csv") {
    options.format = history::ReportFormat::csv;
  } else if (kind == "json") {
    options.format = history::ReportFormat::json;
  } else {
    PageBridge::history_answer(id, false, "no such question: " + kind);
    return;
  }
  std::ostringstream out;
  std::ostringstream err;
  // Reads by path, not through connection_, so it depends on serve() having committed the queue
  // first.
  const int status = history::print_report(program_, path_, options, out, err);
  // On a nonzero status the page gets the error text, and any partial report is dropped.
  PageBridge::history_answer(id, status == 0, status == 0 ? out.str() : err.str());
}

}  // namespace run
