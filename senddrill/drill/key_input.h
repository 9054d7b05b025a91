#pragma once

#include <optional>
#include <vector>

#include "pc/machine_time.h"
#include "senddrill/console/console.h"
#include "senddrill/drill/send_settings.h"
#include "senddrill/keying/iambic_keyer.h"

namespace senddrill {

// The learner's key: the space bar held as a straight key, or the two Ctrl keys as paddles
// into the iambic keyer. Every mark sounds the sidetone from the instant it starts to the
// instant it ends (the press's and the release's own times; the keyer's elements on its grid).
class KeyInput {
 public:
  KeyInput(Console& console, const SendSettings& settings);

  // Keys until `deadline`, or until a mark ended, the key went down or the keyer idle, or
  // Escape was typed, whichever comes first: the marks that ended.
  std::vector<Mark> key_until(pc::Nanoseconds deadline);
  // The key is down now (a mark still to end), or the keyer is busy.
  bool busy() const;
  bool escaped() const { return escaped_; }
  void clear_escape() { escaped_ = false; }
  // Lets go of everything: the tone off, the keyer idle, the codes so far dropped.
  void reset();

 private:
  void take(const pc::KeyChange& change, std::vector<Mark>& ended);
  void follow_keyer(std::vector<Mark>& ended);

  Console& console_;
  SendSettings settings_;
  std::optional<IambicKeyer> keyer_;
  std::optional<pc::Nanoseconds> down_since_;  // the straight key's mark
  bool escaped_ = false;
};

}  // namespace senddrill
