/*
 * Port writes are decoded into the timeline under one mutex, and rendering takes them from there
 * under another. Writers thus wait only while changes are moved out, not while samples are made.
 * Where both locks are needed, the render mutex comes first; the opposite order could deadlock.
 */
#include "pc/audio/speaker_sound.h"

#include <algorithm>

namespace pc::audio {
namespace {

// Renders in slices, so a long silence never needs one huge buffer of steps.
constexpr std::int64_t kSlice = 4096;

}  // namespace

SpeakerSound::SpeakerSound(const SoundSettings& settings)
    : lookahead_(SpeakerRenderer::lookahead_for(settings.tone)),
      renderer_(SpeakerRenderer::make(settings, -lookahead_)) {}

void SpeakerSound::on_port_write(const PortEvent& event) {
  std::lock_guard lock(mutex_);
  if (const auto change = model_.write(event)) timeline_.add(*change);
}

void SpeakerSound::render_until(std::int64_t end, std::vector<std::int16_t>& out) {
  std::lock_guard render_lock(render_mutex_);
  while (renderer_->rendered() < end) {
    const std::int64_t from = renderer_->rendered();
    // The first slice ends at sample 0 at the latest, so no slice mixes discarded samples with
    // kept ones.
    const std::int64_t count = std::min(from < 0 ? -from : kSlice, end - from);
    taken_.clear();
    {
      std::lock_guard lock(mutex_);
      timeline_.take_before(from + count + lookahead_, taken_);
    }
    for (const SpeakerChange& change : taken_) renderer_->apply(change);
    // The samples before time 0 only let the first edges start whole.
    std::vector<std::int16_t>& into = from < 0 ? before_start_ : out;
    renderer_->render(static_cast<std::size_t>(count), into);
    before_start_.clear();
  }
}

std::int64_t SpeakerSound::rendered() const {
  std::lock_guard lock(render_mutex_);
  // The renderer starts at minus the lookahead, a position that callers never see.
  return std::max<std::int64_t>(renderer_->rendered(), 0);
}

std::uint64_t SpeakerSound::late_changes() const {
  std::lock_guard lock(mutex_);
  return timeline_.late_changes();
}

bool SpeakerSound::idle() const {
  std::lock_guard render_lock(render_mutex_);
  std::lock_guard lock(mutex_);
  return renderer_->idle() && timeline_.empty() && model_.audible_divisor() == 0;
}

}  // namespace pc::audio
