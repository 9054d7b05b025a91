#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pc/blink_phase.h"
#include "pc/machine_time.h"
#include "pc/video.h"

namespace pc {

// A frame as a front end showed it, handed to its frame observer once it is out.
struct ShownFrame {
  // On the front end's own clock (from its start): when the frame began and how long it took,
  // from the snapshot to the frame being out.
  Nanoseconds began = 0;
  Nanoseconds took = 0;
  VideoSnapshot snapshot;  // what it shows
  BlinkPhase phase;        // the blink it was drawn at
  // A pixel front end's picture as it stands after the frame, read back when the observer asks
  // for it: 0xRRGGBB, row-major, and where the PC's display lies in it.
  struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    int display_x = 0;
    int display_y = 0;
    int display_width = 0;
    int display_height = 0;
  };
  Picture picture;
};

// Sees every frame a front end shows, on the front end's drawing thread: for measuring, and for
// reading the screen back as it is shown.
class FrameObserver {
 public:
  virtual ~FrameObserver() = default;
  virtual void frame_shown(const ShownFrame& frame) = 0;
  // Whether frames come with their picture read back (it costs a copy of the whole picture).
  virtual bool wants_picture() const { return false; }
};

// What a front end's title (the terminal's, the window's title bar) says while it runs: the
// program and what it is, what the program has it say (Machine::program_title), then a notice
// the user should see meanwhile, if any ("no audio device ...; running silent"), as plain text:
// nothing in it acts on a terminal.
std::string front_end_title(std::string_view title, std::string_view notice,
                            std::string_view program_title = {});

// What shows a machine to the user and takes the user's keys for it: the terminal, a window,
// a browser page. It types keys into the machine as they come (Machine::type_key) and tells it
// of key releases where it sees them (Machine::release_key); a stop from outside (a signal, the
// window closed, the terminal gone) stops the machine, and the front end says why.
class FrontEnd {
 public:
  enum class StopCause { none, signal, emergency_exit, hangup, window_closed };

  virtual ~FrontEnd() = default;

  // Takes the screen and the keyboard and starts showing the machine; throws
  // std::runtime_error, with the reason, where it cannot.
  virtual void start() = 0;
  // Shows the last screen whole and gives the screen and keyboard back. Once started, also done
  // when the front end goes.
  virtual void stop() = 0;

  // Why the run was stopped from outside the program, if it was, and by which signal.
  virtual StopCause stop_cause() const = 0;
  virtual int stop_signal() const = 0;
  // Whether messages to the terminal are hidden while it runs (they are shown again after).
  virtual bool covers_terminal() const = 0;

  // Frames from now on go to `observer` too (none: null). Set before start() or while running.
  virtual void observe_frames(FrameObserver* observer) = 0;
};

}  // namespace pc
