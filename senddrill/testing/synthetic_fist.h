#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pc/keyboard.h"
#include "senddrill/keying/fist_decoder.h"

namespace senddrill {

// A learner's sending as numbers: the speed, how long the dashes are, how much every mark and
// space wanders, how the characters and words are spaced and how the speed drifts.
struct Fist {
  double wpm = 20;
  double dash_ratio = 3;       // dash over dot
  double jitter = 0;           // every mark and space times 1 + u, u uniform in [-jitter, jitter]
  double element_space = 1;    // in units (dots)
  double character_space = 3;  // in units
  double word_space = 7;       // in units
  double drift = 0;            // the speed drifts over each line by up to 1 +- drift (a sine)
  std::uint32_t seed = 1;
};

// The marks of `line` (characters of the teaching set, blanks between words) keyed by `fist`
// from `start` on, each line's drift starting at a phase of its own.
std::vector<Mark> key_line(const Fist& fist, const std::string& line, Nanoseconds start,
                           std::uint32_t line_number);

// The key changes that key `marks`: the straight key (the space bar) down for each; or the
// paddles (left Ctrl dot, right Ctrl dash) tapped for each element of marks on the grid of an
// iambic keyer at `wpm`, a character's first at its own time, the others a half unit before
// theirs (the keyer's memory keeps them).
std::vector<pc::KeyChange> straight_key_changes(const std::vector<Mark>& marks,
                                                pc::ScanKey key = pc::place::kSpace);
std::vector<pc::KeyChange> paddle_changes(const std::vector<Mark>& marks, double wpm,
                                          pc::ScanKey dot = pc::place::kLeftCtrl,
                                          pc::ScanKey dash = pc::place::kRightCtrl);

// A key script of `changes` ({down Space}{wait 60ms}{up Space}...) from the instant the script
// has come to, `from`; the waits are whole microseconds. Each key by its name, or a printable
// character's key by the character.
std::string key_script_of(const std::vector<pc::KeyChange>& changes, Nanoseconds from);

// Lines of random groups of five from `characters`, `groups` a line.
std::vector<std::string> random_lines(const std::string& characters, int lines, int groups,
                                      std::uint32_t seed);

}  // namespace senddrill
