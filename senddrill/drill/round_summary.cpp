/*
 * Rates a round and lays its figures out on the screen. sum_up takes the totals and the worst
 * characters from the ranking and picks the rating; show_round_summary prints that result at fixed
 * rows, with row_of and single_of making the table's lines. Both need the same free_sending, as it
 * decides which counts are used.
 */
#include "senddrill/drill/round_summary.h"

#include <cstdio>

namespace senddrill {
namespace {

std::string row_of(const char* what, const history::Timing& t, double ideal, const char* unit) {
  char text[96];
  // Without samples there is no mean to show, so dashes stand in for it and the spread.
  if (t.count == 0) {
    std::snprintf(text, sizeof text, "%-18s%8s%9s%9.1f %s", what, "-", "-", ideal, unit);
  } else {
    std::snprintf(text, sizeof text, "%-18s%8.1f%9.1f%9.1f %s", what, t.mean, t.spread, ideal,
                  unit);
  }
  return text;
}

std::string single_of(const char* what, const std::optional<double>& value, double ideal,
                      const char* unit) {
  char text[96];
  char shown[16] = "-";
  if (value) std::snprintf(shown, sizeof shown, "%.1f", *value);
  std::snprintf(text, sizeof text, "%-18s%8s%9s%9.1f %s", what, shown, "", ideal, unit);
  return text;
}

}  // namespace

RoundResult sum_up(const history::SendRanking& round, bool free_sending) {
  RoundResult result;
  result.total = round.total();
  for (history::SentCharacterFigures& c : round.worst_first()) {
    // An entry without a reason is passed over but does not end the search: a later one may still
    // fill the place.
    if (result.worst.size() < kWorstShown && !c.reason().empty()) {
      result.worst.push_back(std::move(c));
    }
  }
  const history::SendFigures& t = result.total;
  const bool timed_well = history::timing_fault(t).text.empty();
  const int read = free_sending ? t.free : t.right;
  // Free sending has no target, so nothing counts as wrong and one character read is enough for
  // VERY GOOD!.
  const int wrong = free_sending ? 0 : t.sent - t.right;
  // read > 0 keeps an empty round from EXCELLENT!. With 18 right of 20, wrong is 2 and the rating
  // VERY GOOD!; with 10 of 20, 10 > 10 is false and it is KEEP PRACTICING!.
  if (read > 0 && wrong == 0 && timed_well) {
    result.rating = "EXCELLENT!";
  } else if (read > wrong) {
    result.rating = "VERY GOOD!";
  } else {
    result.rating = "KEEP PRACTICING!";
  }
  return result;
}

void show_round_summary(Console& console, const RoundResult& result, bool free_sending, int wpm) {
  const history::SendFigures& t = result.total;
  console.clear_screen();
  console.hide_cursor();
  console.write(1, 32, "* END OF ROUND *", colour::kHeading);
  char line[96];
  if (t.sent == 0 && t.free == 0) {
    std::snprintf(line, sizeof line, "Nothing sent this round.");
  } else if (free_sending) {
    std::snprintf(line, sizeof line, "Characters read: %d", t.free);
  } else {
    std::snprintf(line, sizeof line, "Characters right: %d of %d (%.0f %%)", t.right, t.sent,
                  100 * t.accuracy().value_or(0));
  }
  console.write(3, 0, line, colour::kText);
  console.write(5, 0, "TIMING, in your own dots  MEAN   SPREAD    IDEAL", colour::kHeading);
  // The ideals are Morse's standard lengths in dots: 1 and 3 for marks, 1, 3 and 7 for spaces.
  console.write(6, 0, row_of("Dots", t.dots, 1, "unit"), colour::kText);
  console.write(7, 0, row_of("Dahs", t.dahs, 3, "units"), colour::kText);
  console.write(8, 0, single_of("Dah/dot ratio", t.dah_dot_ratio(), 3, ""), colour::kText);
  console.write(9, 0, row_of("Element space", t.element_spaces, 1, "unit"), colour::kText);
  console.write(10, 0, row_of("Character space", t.character_spaces, 3, "units"), colour::kText);
  console.write(11, 0, row_of("Word space", t.word_spaces, 7, "units"), colour::kText);
  console.write(12, 0, single_of("Your speed", t.wpm, wpm, "wpm"), colour::kText);
  console.write(14, 0, "SENT WORST", colour::kHeading);
  int row = kWorstFirstRow;
  if (result.worst.empty()) {
    console.write(row, 0, "None: every character well sent.", colour::kText);
  }
  for (const history::SentCharacterFigures& c : result.worst) {
    // At most kWorstShown lines, rows 15 to 17, so they end above the rating in row 20.
    console.write(row++, 0, std::string(1, c.character) + ": " + c.reason(), colour::kWrong);
  }
  // Centred: EXCELLENT! has 10 characters, so it starts at column 35.
  const int column = (kScreenColumns - static_cast<int>(result.rating.size())) / 2;
  console.write(kRatingRow, column, result.rating, colour::kRating);
}

}  // namespace senddrill
