/*
 * Renders sound up to each port write before applying it, passing the samples to the sink in
 * bounded blocks.
 */
#include "pc/audio/ordered_renderer.h"

#include <algorithm>

#include "pc/audio/sample_clock.h"

namespace pc::audio {

OrderedRenderer::OrderedRenderer(const SoundSettings& settings, SoundSink& sink)
    : sound_(settings), sink_(sink) {}

void OrderedRenderer::on_port_write(const PortEvent& event) {
  render_settled(event.time);
  if (event.heard_now) sink_.heard_now(sound_.rendered());
  sound_.on_port_write(event);
}

void OrderedRenderer::render_settled(Nanoseconds earliest_stamp) {
  // Holds back the last lookahead before the stamp; an end already rendered adds nothing.
  render_until(sample_at_or_before(earliest_stamp) - sound_.lookahead());
}

void OrderedRenderer::finish(Nanoseconds end) {
  // Runs two lookaheads past `end`, where render_settled would stop one short.
  render_until(sample_at_or_before(end) + 2 * sound_.lookahead());
}

void OrderedRenderer::render_until(std::int64_t end) {
  while (sound_.rendered() < end) {
    block_.clear();
    // Taken before rendering moves it on, as the block's start position.
    const std::int64_t first = sound_.rendered();
    sound_.render_until(std::min(end, first + kLongestBlock), block_);
    if (!block_.empty()) sink_.write(first, block_);
  }
}

}  // namespace pc::audio
