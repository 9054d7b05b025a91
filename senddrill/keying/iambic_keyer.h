#pragma once

#include <vector>

#include "senddrill/keying/fist_decoder.h"

namespace senddrill {

enum class Paddle { dot, dash };

// Mode A stops after the element being sent once both paddles are let go; mode B sends one
// element more, the other kind, when both were held together at any time during the element.
enum class IambicMode { a, b };

struct KeyerSettings {
  double wpm = 20;  // the unit of PARIS: a dot and the space after each element
  IambicMode mode = IambicMode::b;
  // A paddle pressed while an element is sent is remembered, so that its element follows even
  // if the paddle was let go before the element ended.
  bool dot_memory = true;
  bool dash_memory = true;
};

// The iambic keyer: two paddles in, the elements out, each a dot (one unit) or a dash (three)
// followed by one unit of space. A paddle pressed with the keyer idle starts its element at once,
// at the press's own time; one held repeats its element; both held send dots and dashes in
// turn, starting with the one pressed first. At the end of each element the next is chosen:
// with both paddles wanted (held or remembered) the other kind than the last, with one that
// one, with none the keyer goes idle (mode B: unless both were held during the element). A pure
// object: times in, elements out.
class IambicKeyer {
 public:
  explicit IambicKeyer(const KeyerSettings& settings);

  // A paddle pressed or let go, at `time` (in time order; the keyer runs to it first).
  void paddle(Paddle which, bool down, Nanoseconds time);
  // Runs the keyer to `time`, starting what it must on the way.
  void advance_to(Nanoseconds time);
  // When the key next goes down or up by itself, or the keyer next chooses; kForever idle.
  Nanoseconds next_change() const;
  // Whether the key is down now (after the last paddle or advance).
  bool key_down() const { return state_ == State::mark; }
  bool idle() const { return state_ == State::idle; }

  // The marks keyed and ended (by the time the keyer has run to) since the last take.
  std::vector<Mark> take_marks();
  Nanoseconds unit() const { return unit_; }

 private:
  enum class State { idle, mark, space };
  void start(Paddle element, Nanoseconds at);
  bool wanted(Paddle which) const;

  KeyerSettings settings_;
  Nanoseconds unit_;
  State state_ = State::idle;
  Paddle element_ = Paddle::dot;
  Nanoseconds mark_end_ = 0;
  Nanoseconds element_end_ = 0;
  bool down_[2] = {false, false};
  bool remembered_[2] = {false, false};
  bool squeezed_ = false;  // both paddles held at some time during the element
  Nanoseconds now_ = 0;
  std::vector<Mark> marks_;
};

}  // namespace senddrill
