// What reading a learner's keying costs as the sending drill reads it (the whole line again
// after every mark), and how much of it is read right: for fists of 5 to 40 wpm with jitter and
// a drifting speed, on lines of one group and of four.
//   send_decoder_bench [LINES]   (default 40 lines of each kind)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "senddrill/keying/fist_decoder.h"
#include "senddrill/keying/morse_table.h"
#include "senddrill/testing/synthetic_fist.h"

namespace {

struct Figures {
  std::size_t characters = 0;
  std::size_t right = 0;
  std::size_t marks = 0;
  double seconds = 0;
};

Figures decode(const senddrill::Fist& fist, const std::vector<std::string>& lines) {
  Figures figures;
  senddrill::FistDecoder decoder(senddrill::FistTiming::standard(20));
  pc::Nanoseconds start = pc::seconds(1);
  std::uint32_t number = 0;
  for (const std::string& line : lines) {
    const std::vector<senddrill::Mark> marks = senddrill::key_line(fist, line, start, number++);
    const auto began = std::chrono::steady_clock::now();
    for (const senddrill::Mark& m : marks) {
      decoder.add(m);
      (void)decoder.read(m.end);
      (void)decoder.word_deadline();
    }
    const std::string read = decoder.finish_line().text();
    figures.seconds +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    figures.marks += marks.size();
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] == ' ') continue;
      ++figures.characters;
      if (i < read.size() && read[i] == line[i]) ++figures.right;
    }
    start = marks.back().end + pc::seconds(3);
  }
  return figures;
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 40;
  std::printf("%-6s %-6s %10s %9s %12s\n", "wpm", "groups", "characters", "right %", "us per mark");
  for (const int groups : {1, 4}) {
    const std::vector<std::string> lines =
        senddrill::random_lines(std::string(senddrill::kTeachingOrder), count, groups, 7);
    for (const double wpm : {5.0, 10.0, 15.0, 20.0, 25.0, 30.0, 40.0}) {
      const senddrill::Fist fist{wpm, 3, 0.1, 1, 3, 7, 0.2, static_cast<std::uint32_t>(wpm)};
      const Figures f = decode(fist, lines);
      std::printf("%-6.0f %-6d %10zu %9.2f %12.1f\n", wpm, groups, f.characters,
                  100.0 * static_cast<double>(f.right) / static_cast<double>(f.characters),
                  1e6 * f.seconds / static_cast<double>(f.marks));
    }
  }
  return 0;
}
