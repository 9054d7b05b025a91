#include "senddrill/drill/round_summary.h"

#include <cstdio>
#include <string>

namespace senddrill {
namespace {

std::string row_of(const char* what, const Spread& s, double ideal, const char* unit) {
  char text[96];
  if (s.count == 0) {
    std::snprintf(text, sizeof text, "%-18s%8s%9s%9.1f %s", what, "-", "-", ideal, unit);
  } else {
    std::snprintf(text, sizeof text, "%-18s%8.1f%9.1f%9.1f %s", what, s.mean, s.deviation, ideal,
                  unit);
  }
  return text;
}

}  // namespace

void show_round_summary(Console& console, const RoundFigures& figures, bool free_sending,
                        double wpm) {
  console.clear_screen();
  console.hide_cursor();
  console.write(1, 30, "* END OF ROUND *", colour::kHeading);
  char accuracy[96];
  if (free_sending) {
    std::snprintf(accuracy, sizeof accuracy, "Characters read: %zu", figures.right);
  } else {
    const double percent = figures.asked == 0 ? 0
                                              : 100.0 * static_cast<double>(figures.right) /
                                                    static_cast<double>(figures.asked);
    std::snprintf(accuracy, sizeof accuracy, "Characters right: %zu of %zu (%.0f %%)",
                  figures.right, figures.asked, percent);
  }
  console.write(3, 0, accuracy, colour::kText);
  console.write(5, 0, "TIMING                MEAN   SPREAD    IDEAL", colour::kHeading);
  console.write(6, 0, row_of("Dah/dot ratio", figures.ratio, 3, ""), colour::kText);
  console.write(7, 0, row_of("Element space", figures.element_space, 1, "units"), colour::kText);
  console.write(8, 0, row_of("Character space", figures.character_space, 3, "units"),
                colour::kText);
  console.write(9, 0, row_of("Word space", figures.word_space, 7, "units"), colour::kText);
  console.write(10, 0, row_of("Speed", figures.wpm, wpm, "wpm"), colour::kText);
  console.write(12, 0, "SENT WORST", colour::kHeading);
  int row = 13;
  if (figures.worst.empty())
    console.write(row, 0, "None: every character well sent.", colour::kText);
  for (const Weakness& w : figures.worst) {
    console.write(row++, 0, std::string(1, w.character) + ": " + w.why, colour::kWrong);
  }
  const int column = (80 - static_cast<int>(figures.rating.size())) / 2;
  console.write(kRatingRow, column, figures.rating, colour::kRating);
}

}  // namespace senddrill
