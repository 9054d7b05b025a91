/*
 * Turns key changes into timed marks and keeps the sidetone in step with them. A straight key
 * makes marks directly from its press and release times; paddles feed the keyer, whose marks are
 * collected as it is advanced to the present. key_until drives both, and the caller repeats it for
 * as long as a line lasts.
 */
#include "senddrill/drill/key_input.h"

namespace senddrill {
namespace {

std::optional<IambicKeyer> keyer_for(const SendSettings& settings) {
  if (settings.key == KeyKind::straight) return std::nullopt;
  return IambicKeyer({static_cast<double>(settings.wpm),
                      settings.key == KeyKind::iambic_a ? IambicMode::a : IambicMode::b, true,
                      true});
}

}  // namespace

KeyInput::KeyInput(Console& console, const SendSettings& settings)
    : console_(console), settings_(settings), keyer_(keyer_for(settings)) {}

bool KeyInput::busy() const {
  return down_since_.has_value() || (keyer_ && !keyer_->idle());
}

void KeyInput::reset() {
  console_.tone_off();
  down_since_.reset();
  // A new keyer is the idle state; the changes still queued are then drained, so old presses
  // cannot start a mark. escaped_ is left as it is.
  keyer_ = keyer_for(settings_);
  while (console_.poll_change()) {
  }
}

void KeyInput::follow_keyer(std::vector<Mark>& ended) {
  keyer_->advance_to(console_.now());
  if (keyer_->key_down()) {
    console_.tone_on(settings_.frequency);
  } else {
    console_.tone_off();
  }
  for (const Mark& m : keyer_->take_marks()) ended.push_back(m);
}

void KeyInput::take(const pc::KeyChange& change, std::vector<Mark>& ended) {
  // The keyer's marks are taken as it runs, after every change has reached it.
  if (keyer_) {
    if (change.key == settings_.keys.dot || change.key == settings_.keys.dash) {
      keyer_->paddle(change.key == settings_.keys.dot ? Paddle::dot : Paddle::dash, change.pressed,
                     change.time);
    }
    return;
  }
  if (change.key != settings_.keys.straight) return;
  // A repeated press keeps the first time, and a release without a press is ignored. Down at 100
  // ms and up at 160 ms gives one 60 ms mark.
  if (change.pressed && !down_since_) {
    down_since_ = change.time;
    console_.tone_on(settings_.frequency);
  } else if (!change.pressed && down_since_) {
    console_.tone_off();
    ended.push_back({*down_since_, change.time});
    down_since_.reset();
  }
}

std::vector<Mark> KeyInput::key_until(pc::Nanoseconds deadline) {
  std::vector<Mark> ended;
  const bool was_busy = busy();
  for (;;) {
    while (const auto change = console_.poll_change()) take(*change, ended);
    // What the keys type (the space bar a blank) is not the learner's sending; Escape ends.
    while (const auto key = console_.poll_key()) {
      if (key->character == 27) escaped_ = true;
    }
    if (keyer_) follow_keyer(ended);
    // Checked after the queues are emptied, so input already there is taken even when the deadline
    // has passed. A change of busy returns too, so the caller can work out its deadline again.
    if (!ended.empty() || escaped_ || busy() != was_busy || console_.now() >= deadline) {
      return ended;
    }
    pc::Nanoseconds until = deadline;
    // Waking at the keyer's next change switches the tone at the element's edge, without a key
    // event.
    if (keyer_ && keyer_->next_change() < until) until = keyer_->next_change();
    console_.wait_until(until);
  }
}

}  // namespace senddrill
