#include "pc/page/page_session.h"

#include <algorithm>
#include <utility>

#include "pc/page/page_bridge.h"
#include "pc/pixels/cp437_font.h"
#include "pc/pixels/physical_key.h"

namespace pc::page {

PageSession::PageSession(Machine& machine, std::string title)
    : machine_(machine),
      title_(std::move(title)),
      rgba_(static_cast<std::size_t>(kWidth * kHeight * 4), 0xFF) {}

void PageSession::start() {
  machine_.set_reports_key_releases(true);
  // One thread: the program's change of title is shown as it comes.
  machine_.set_title_observer(
      [this] { PageBridge::show_title(front_end_title(title_, {}, machine_.program_title())); });
  PageBridge::started();
}

void PageSession::stop() {
  machine_.set_title_observer({});
  show(last_frame_, true);
}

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
  // The make code first, then what the key types; the machine keeps a repeat's no more.
  if (const ScanKey place = pixels::pc_scan_key(*key); place.code != 0) machine_.press_key(place);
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
  const auto key = pixels::physical_key_from_code_name(code);
  if (!key) return;
  deliver(mapper_.key_up(*key));
  if (const ScanKey place = pixels::pc_scan_key(*key); place.code != 0) machine_.release_key(place);
}

Nanoseconds PageSession::next_frame_after(Nanoseconds time) const {
  if (!drawn_once_ || machine_.video().generation() != drawn_generation_) {
    return std::max(time, last_frame_ + BlinkPhase::kFrameInterval);
  }
  return BlinkPhase::next_change(time, timers_);
}

void PageSession::show_due_frame(Nanoseconds now) {
  // At most a frame a display refresh: the screen may change faster than it is shown.
  if (now - last_frame_ >= BlinkPhase::kFrameInterval || now < last_frame_) show(now, false);
}

void PageSession::show(Nanoseconds now, bool always) {
  last_frame_ = now;
  const std::optional<Rows> drawn = draw();
  if (always) {
    PageBridge::show_frame(rgba_.data(), 0, kHeight);
  } else if (drawn) {
    PageBridge::show_frame(rgba_.data(), drawn->first, drawn->count);
  }
}

std::optional<PageSession::Rows> PageSession::draw() {
  // The blink of machine time: in test mode that is virtual time, not the page's clock.
  const Nanoseconds now = machine_.now();
  const BlinkPhase phase = BlinkPhase::at(now);
  const bool blink_changed =
      (timers_.characters_blink && phase.characters_visible != drawn_phase_.characters_visible) ||
      (timers_.cursor_shown && phase.cursor_visible != drawn_phase_.cursor_visible);
  // The generation first: most frames change nothing, and a snapshot copies the screen.
  if (drawn_once_ && machine_.video().generation() == drawn_generation_ && !blink_changed) {
    return std::nullopt;
  }
  ShownFrame shown;
  shown.began = now;
  shown.snapshot = machine_.video().snapshot();
  shown.phase = phase;
  const std::optional<pixels::FrameRect> cells =
      rasterizer_.draw(shown.snapshot, pixels::text_mode_font(), phase, &timers_);
  drawn_generation_ = shown.snapshot.generation;
  drawn_phase_ = phase;
  drawn_once_ = true;
  std::optional<Rows> rows;
  if (cells) {
    // Only the display pixels of the cells that changed.
    const pixels::Frame& frame = rasterizer_.frame();
    const int x0 = cells->x * frame.scale_x;
    const int x1 = std::min(kWidth, (cells->x + cells->width) * frame.scale_x);
    const int y0 = cells->y * frame.scale_y;
    const int y1 = std::min(kHeight, (cells->y + cells->height) * frame.scale_y);
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        const std::uint32_t rgb = frame.at(x / frame.scale_x, y / frame.scale_y);
        std::uint8_t* out = &rgba_[static_cast<std::size_t>((y * kWidth + x) * 4)];
        out[0] = static_cast<std::uint8_t>(rgb >> 16);
        out[1] = static_cast<std::uint8_t>(rgb >> 8);
        out[2] = static_cast<std::uint8_t>(rgb);
        out[3] = 0xFF;
      }
    }
    rows = Rows{y0, y1 - y0};
  }
  if (FrameObserver* const observer = observer_.load()) observer->frame_shown(shown);
  return rows;
}

}  // namespace pc::page
