#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "senddrill/drill/send_settings.h"

namespace senddrill {

inline constexpr int kLinesPerRound = 5;

// What a round asks the learner to send: its lines (a group of five each; none in free
// sending), the characters they are drawn from, and what the history calls it.
struct RoundMaterial {
  std::vector<std::string> lines;
  std::string characters;
  std::string name;  // "group 3", "groups 1-3", "weakest", "free"
  std::string note;  // a line to tell the learner about where the characters came from
};

// Where the weakest characters come from.
enum class WeakestFrom { history, session };

// The round's lines; for the weakest characters, `weakest` is what is known of them, worst first
// (empty: none yet).
RoundMaterial draw_round(const SendSettings& settings, const std::string& weakest, WeakestFrom from,
                         std::mt19937& random);

}  // namespace senddrill
