#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "history/course/course.h"

namespace history {

// Why the course cannot be had from the history: what() is the reason, one line.
class CourseUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The learner's record as the course needs it, and the course's clock.
struct CourseRecord {
  course::Record record;
  std::int64_t clock_at_start_ms = 0;  // the course's clock (Unix ms) at the session's time 0
};

// Where the drill's course comes from: the history, read off the program's thread.
class CourseSource {
 public:
  virtual ~CourseSource() = default;
  // Starts reading the record as the history holds it before this session; asked before the
  // session tells the history anything.
  virtual void request() = 0;
  // The record asked for, once it is read; throws CourseUnavailable.
  virtual CourseRecord record() = 0;
};

// A run that keeps no history: no course, for the reason given.
class NoCourseSource final : public CourseSource {
 public:
  explicit NoCourseSource(std::string why) : why_(std::move(why)) {}
  void request() override { requested_ = true; }
  CourseRecord record() override { throw CourseUnavailable(why_); }
  bool requested() const { return requested_; }
  const std::string& why() const { return why_; }

 private:
  std::string why_;
  bool requested_ = false;
};

}  // namespace history
