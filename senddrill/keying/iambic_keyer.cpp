/*
 * Turns paddle presses and releases into timed marks with a small state machine of mark, space and
 * idle. paddle() first runs advance_to() to the event's time, then records the change;
 * advance_to() picks each following element as the space of the last one runs out, and start()
 * queues its mark. take_marks() hands out the queued marks whose end has been reached.
 */
#include "senddrill/keying/iambic_keyer.h"

#include <algorithm>
#include <cmath>

namespace senddrill {
namespace {

std::size_t index(Paddle which) {
  return which == Paddle::dot ? 0 : 1;
}

Paddle other(Paddle which) {
  return which == Paddle::dot ? Paddle::dash : Paddle::dot;
}

}  // namespace

// At 20 wpm, 1.2e9 / 20 gives a unit of 60,000,000 ns, or 60 ms.
IambicKeyer::IambicKeyer(const KeyerSettings& settings)
    : settings_(settings), unit_(static_cast<Nanoseconds>(std::llround(1.2e9 / settings.wpm))) {}

bool IambicKeyer::wanted(Paddle which) const {
  return down_[index(which)] || remembered_[index(which)];
}

void IambicKeyer::start(Paddle element, Nanoseconds at) {
  element_ = element;
  state_ = State::mark;
  mark_end_ = at + (element == Paddle::dot ? unit_ : 3 * unit_);
  element_end_ = mark_end_ + unit_;
  remembered_[index(element)] = false;
  squeezed_ = down_[0] && down_[1];
  // Queued at its start with the end already known; take_marks() holds it back until now_ reaches
  // that end.
  marks_.push_back({at, mark_end_});
}

void IambicKeyer::advance_to(Nanoseconds time) {
  now_ = std::max(now_, time);
  for (;;) {
    if (state_ == State::mark && mark_end_ <= time) {
      state_ = State::space;
    } else if (state_ == State::space && element_end_ <= time) {
      const bool dot = wanted(Paddle::dot);
      const bool dash = wanted(Paddle::dash);
      const bool extra = settings_.mode == IambicMode::b && squeezed_;
      // Whatever is chosen starts at element_end_, not at `time`, so a late or long advance keeps
      // the elements on their grid.
      if ((dot && dash) || extra) {
        start(other(element_), element_end_);
      } else if (dot || dash) {
        start(dot ? Paddle::dot : Paddle::dash, element_end_);
      } else {
        state_ = State::idle;
      }
    } else {
      return;
    }
  }
}

void IambicKeyer::paddle(Paddle which, bool down, Nanoseconds time) {
  advance_to(time);
  const std::size_t at = index(which);
  const bool pressed = down && !down_[at];
  down_[at] = down;
  if (!pressed) return;
  if (state_ == State::idle) {
    start(which, time);
    return;
  }
  if (which == Paddle::dot ? settings_.dot_memory : settings_.dash_memory) {
    remembered_[at] = true;
  }
  if (down_[0] && down_[1]) squeezed_ = true;
}

Nanoseconds IambicKeyer::next_change() const {
  switch (state_) {
    case State::mark:
      return mark_end_;
    case State::space:
      return element_end_;
    case State::idle:
      break;
  }
  return pc::kForever;
}

std::vector<Mark> IambicKeyer::take_marks() {
  std::vector<Mark> ended;
  while (!marks_.empty() && marks_.front().end <= now_) {
    ended.push_back(marks_.front());
    marks_.erase(marks_.begin());
  }
  return ended;
}

}  // namespace senddrill
