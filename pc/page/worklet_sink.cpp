#include "pc/page/worklet_sink.h"

#include <algorithm>

#include "pc/page/page_bridge.h"

namespace pc::page {

void WorkletSink::write(std::int64_t first, std::span<const std::int16_t> samples) {
  if (silence_ == Silence::left_out &&
      std::all_of(samples.begin(), samples.end(), [](std::int16_t s) { return s == 0; })) {
    return;
  }
  PageBridge::samples(first, samples);
}

}  // namespace pc::page
