#include "pc/page/page_session.h"

#include <algorithm>

#include "pc/pixels/cp437_font.h"
#include "pc/pixels/physical_key.h"

namespace pc::page {

PageSession::PageSession(Machine& machine)
    : machine_(machine), rgba_(static_cast<std::size_t>(kWidth * kHeight * 4), 0xFF) {}

bool PageSession::deliver(const pixels::KeyAction& action) {
  switch (action.kind) {
    case pixels::KeyAction::Kind::key:
      machine_.type_key(action.key);
      return true;
    case pixels::KeyAction::Kind::ctrl_break:
      machine_.press_ctrl_break();
      return true;
    default:
      return false;
  }
}

bool PageSession::key_down(std::string_view code, int modifiers, char32_t character) {
  const auto key = pixels::physical_key_from_code_name(code);
  if (!key) return false;
  const pixels::KeyModifiers mods{(modifiers & kShift) != 0, (modifiers & kCtrl) != 0,
                                  (modifiers & kAlt) != 0, (modifiers & kAltGraph) != 0,
                                  (modifiers & kNumLock) != 0};
  const pixels::KeyAction action = mapper_.key_down(*key, mods, character);
  if (action.kind == pixels::KeyAction::Kind::text_follows) {
    // The browser gives the layout's character with the key event itself.
    if (character == 0) return false;
    if (auto typed = mapper_.text(character)) {
      machine_.type_key(*typed);
      return true;
    }
    return false;
  }
  return deliver(action);
}

void PageSession::key_up(std::string_view code) {
  if (const auto key = pixels::physical_key_from_code_name(code)) deliver(mapper_.key_up(*key));
}

Nanoseconds PageSession::next_blink_after(Nanoseconds time) const {
  const auto next = [time](Nanoseconds half) { return (time / half + 1) * half; };
  Nanoseconds at = kForever;
  if (timers_.cursor_shown) at = std::min(at, next(pixels::BlinkPhase::kCursorHalfPeriod));
  if (timers_.characters_blink) at = std::min(at, next(pixels::BlinkPhase::kCharacterHalfPeriod));
  return at;
}

bool PageSession::draw() {
  const pixels::BlinkPhase phase = pixels::BlinkPhase::at(machine_.now());
  const bool blink_changed =
      (timers_.characters_blink && phase.characters_visible != drawn_phase_.characters_visible) ||
      (timers_.cursor_shown && phase.cursor_visible != drawn_phase_.cursor_visible);
  // The generation first: most frames change nothing, and a snapshot copies the screen.
  if (drawn_once_ && machine_.video().generation() == drawn_generation_ && !blink_changed) {
    return false;
  }
  const VideoSnapshot snapshot = machine_.video().snapshot();
  const pixels::Frame frame =
      pixels::rasterize(snapshot, pixels::text_mode_font(), phase, &timers_);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const std::uint32_t rgb = frame.at(x / frame.scale_x, y / frame.scale_y);
      std::uint8_t* out = &rgba_[static_cast<std::size_t>((y * kWidth + x) * 4)];
      out[0] = static_cast<std::uint8_t>(rgb >> 16);
      out[1] = static_cast<std::uint8_t>(rgb >> 8);
      out[2] = static_cast<std::uint8_t>(rgb);
      out[3] = 0xFF;
    }
  }
  drawn_generation_ = snapshot.generation;
  drawn_phase_ = phase;
  drawn_once_ = true;
  return true;
}

}  // namespace pc::page
