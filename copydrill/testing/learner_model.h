#pragma once

// A simulated learner of Morse for the course's tests and benchmark: each character's
// recognition grows with the exposures it gets (answered right at once more than after a
// mistake), the less the more characters still unknown compete for the learner's attention;
// it fades with the time since the last exposure, the slower the stronger it is; characters
// whose patterns differ only by one element more in a run of like elements (S, H, 5; B, 6;
// U, V, 4 ...) are taken for each other until they are told apart, which hearing them close
// together teaches best; and the answers come slower the weaker the recognition.

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "copydrill/testing/learner_session.h"

namespace copydrill {

class ModelLearner : public Learner {
 public:
  struct Parameters {
    double best = 0.98;           // recognition at its best
    double fade_hours = 48;       // the fading's time at no strength, times 1 + strength
    double attention = 8;         // unknown characters at once that halve the learning
    double confusion = 0.12;      // recognition lost to each partner not told apart
    double right_gain = 1.0;      // strength from an exposure answered right at once
    double mistaken_gain = 0.5;   // ... after a mistake or a skip
    double shown_gain = 0.8;      // ... sent with its letter shown
    double contrast_gain = 0.15;  // telling a pair apart, heard close together
    double apart_gain = 0.02;     // ... answered right while its partner is known to it
  };

  explicit ModelLearner(std::uint32_t seed) : ModelLearner(seed, Parameters{}) {}
  ModelLearner(std::uint32_t seed, const Parameters& parameters);

  Reply reply(char character, bool shown, pc::Nanoseconds sound, std::int64_t now_ms) override;

  // The chance that it answers the character right at the first try, at `now_ms`.
  double recognition(char character, std::int64_t now_ms) const;
  // Whether it answers every one of the 44 characters right at the first try with at least
  // this chance.
  bool knows_all(std::int64_t now_ms, double level) const;
  // The `n` characters it recognizes least, weakest first, with their recognition.
  std::vector<std::pair<char, double>> weakest(int n, std::int64_t now_ms) const;
  // The characters copydrill draws that are taken for each other.
  static bool confusable(char a, char b);
  int exposures() const { return exposures_; }

 private:
  struct Memory {
    double strength = 0;
    std::int64_t last_ms = 0;
    bool heard = false;
  };
  double strength_at(const Memory& memory, std::int64_t now_ms) const;
  double base(int place, std::int64_t now_ms) const;
  double told_apart(int a, int b) const;
  void learn(int place, double gain, bool right, std::int64_t now_ms);

  Parameters p_;
  std::mt19937 random_;
  std::array<Memory, 44> memory_{};
  std::array<double, 44> difficulty_{};
  std::vector<std::vector<int>> partners_;          // by course place
  std::array<std::array<double, 44>, 44> apart_{};  // how well each pair is told apart
  std::vector<int> recent_;                         // the places last heard, newest last
  int exposures_ = 0;
};

}  // namespace copydrill
