#pragma once

#include "history/events.h"

namespace history {

// Where a program's session goes as it happens: what the logs tell it. Never waits for a file.
class Recorder {
 public:
  virtual ~Recorder() = default;
  virtual void record(Event event) = 0;
};

// Keeps nothing: the runs that keep no history (a headless run without --history, a page).
class NullRecorder final : public Recorder {
 public:
  void record(Event) override {}
};

}  // namespace history
