/*
 * Writes the copydrill summary in three forms: text for reading, CSV rows and JSON fields. All
 * three take a finished CopydrillSummary and only lay it out; the one thing they leave out is
 * course characters the drill cannot draw. The text is built from four sections in a fixed order,
 * with widths counted in columns rather than bytes, so that it lines up with colour and with
 * characters of several bytes. Reasons and course conditions come from shared functions, so the
 * forms name them alike.
 */
#include "history/report/summary_output.h"

#include <array>
#include <vector>

#include "history/report/text_format.h"

namespace history {
namespace {

// Lines times cells gives the room of the confusions section, four cells, the last of which may be
// "and N more".
constexpr std::size_t kConfusionLines = 2;
constexpr std::size_t kConfusionsALine = 2;
constexpr std::size_t kLabelColumns = 12;  // "Confusions", "Calendar" and a week's Monday
constexpr std::size_t kConfusionColumns = 34;
// The course line is cut to this width by shortening its lists of characters.
constexpr std::size_t kMaxColumns = 79;

// The columns `text` takes: its UTF-8 characters, each one column wide.
std::size_t columns_of(const std::string& text) {
  std::size_t columns = 0;
  for (const char c : text) {
    // Bytes of the form 10xxxxxx continue a character and are not counted: the dash in a confusion
    // is three bytes but one column.
    if ((static_cast<unsigned char>(c) & 0xc0) != 0x80) ++columns;
  }
  return columns;
}

// Only ever adds spaces; text already wider comes back whole.
std::string padded(std::string text, std::size_t columns) {
  const std::size_t taken = columns_of(text);
  if (taken < columns) text.append(columns - taken, ' ');
  return text;
}

// A label in the first columns of its line, bold on a terminal.
std::string label(const ReportOptions& options, const std::string& text) {
  // Padded by the length of the plain text, since the codes for bold take no columns. The text
  // must be ASCII and no longer than kLabelColumns, or the subtraction wraps round.
  return bold(options, text) + std::string(kLabelColumns - text.size(), ' ');
}

// --- text ---

void write_work_on(std::ostream& out, const CopydrillSummary& s, const ReportOptions& options) {
  std::string title = "Work on, " + s.from + " to " + s.to + " (later weeks count more)";
  if (s.your_median_seconds) title += ", your median " + seconds_text(s.your_median_seconds) + " s";
  heading(out, options, title);
  if (s.work_on.empty()) {
    out << "  nothing stands out: none below 90% at the first try, slow or confused\n";
    return;
  }
  // The widths here and in the rows below must be changed together. The 22 of "why" just holds all
  // three reasons, "accuracy slow confused".
  out << format("  %-4s  %-22s %9s  %8s  %7s  %8s  %8s", "char", "why", "first try", "median s",
                "x yours", "confused", "answered")
      << "\n";
  for (const WorkOn& w : s.work_on) {
    // A dash where there is no median to compare, so the column is never blank.
    const std::string against = w.against_yours ? format("%.2f", *w.against_yours) : "-";
    out << format("  %-4c  %-22s %9s  %8s  %7s  %8d  %8d", w.character, why_text(w).c_str(),
                  percent_text(w.first_try_accuracy).c_str(),
                  seconds_text(w.median_seconds).c_str(), against.c_str(), w.confused, w.answered)
        << "\n";
  }
}

std::string confusion_text(const Confusion& c) {
  return format("heard %c, typed %c — %d %s", c.heard, c.typed, c.times,
                c.times == 1 ? "time" : "times");
}

void write_confusions(std::ostream& out, const CopydrillSummary& s, const ReportOptions& options) {
  out << "\n" << label(options, "Confusions");
  if (s.confusions.empty()) {
    out << "none\n";
    return;
  }
  constexpr std::size_t kRoom = kConfusionLines * kConfusionsALine;
  std::vector<std::string> cells;
  for (const Confusion& c : s.confusions) {
    // Only when they do not all fit does the last cell give way to the count: four confusions are
    // all shown, six become three and "and 3 more".
    if (s.confusions.size() > kRoom && cells.size() == kRoom - 1) {
      cells.push_back(format("and %zu more", s.confusions.size() - cells.size()));
      break;
    }
    cells.push_back(confusion_text(c));
  }
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i % kConfusionsALine != 0) {
      out << cells[i];
    } else {
      if (i > 0) out << "\n" << std::string(kLabelColumns, ' ');
      // Padded only if another cell follows on the line, so that no line ends in spaces.
      out << (i + 1 < cells.size() ? padded(cells[i], kConfusionColumns) : cells[i]);
    }
  }
  out << "\n";
}

// The course's characters that can be shown: those the drill draws.
std::string shown(const std::string& characters) {
  std::string kept;
  for (const char c : characters) {
    // Tested byte by byte, as the course keeps its characters one byte each.
    if (drawn_character(std::string_view(&c, 1))) kept += c;
  }
  return kept;
}

// Passes of 10 ms as seconds.
double seconds_of_passes(std::int64_t passes) {
  // 62 passes give 0.62 s.
  return static_cast<double>(passes) / 100.0;
}

// "S H and 9 more", as much as fits in `room` columns; "nothing" for none.
std::string characters_fitting(const std::string& characters, std::size_t room) {
  if (characters.empty()) return "nothing";
  std::string text;
  for (std::size_t i = 0; i < characters.size(); ++i) {
    const std::string more = format("and %zu more", characters.size() - i);
    // Before adding a character, checks that it, its space and the "and N more" that would then
    // still be needed fit. With 11 characters and a room of 15, S passes (2 + 11 = 13 at the
    // start), H passes at exactly 15, and the third would need 4 + 2 + 10 = 16, so the result is
    // "S H and 9 more". The last character needs no check, as the one before it left space for a
    // longer ending.
    if (i + 1 < characters.size() && text.size() + 2 + more.size() > room) {
      // Where not even one character fits, the count stands alone, although it may be wider than
      // the room.
      if (i == 0) return format("%zu characters", characters.size());
      text += more;
      return text;
    }
    text += characters[i];
    text += ' ';
  }
  // Drops the space after the last character; there is at least one, as the empty list returned at
  // the start.
  text.pop_back();
  return text;
}

// "30 in; next K: 41/45 right, median 0.62 s/1 s; due: S H and 9 more": right at the first try
// of the 45 needed in the last 50, and the median recognition after the sound against 1 s.
void write_course(std::ostream& out, const CoursePlace& c, const ReportOptions& options) {
  out << "\n" << label(options, "Course");
  if (!c.started) {
    out << "none yet, so nothing is introduced or due\n";
    return;
  }
  const course::Course::Progress& p = c.next;
  std::string line = format("%zu in; ", shown(c.introduced).size());
  // A next character that cannot be drawn is treated as none, so the line then says that all are
  // in.
  const std::string next = p.next ? shown(std::string(1, *p.next)) : "";
  if (next.empty()) {
    line += "all are in";
  } else if (p.ready) {
    line += "next ";
    line += next;
    line += " comes in next round";
  } else if (const std::string behind = shown(p.behind); !behind.empty()) {
    // Held back, it waits for those whatever the counts say.
    constexpr std::size_t kDueRoom = 20;  // "; due: " and "E and 99 more"
    line += format("next %s: held back by ", next.c_str());
    // Room is kept for the due list that follows. The comparison matters because the sizes are
    // unsigned: a line already too long must give a room of 0, not a huge one.
    const std::size_t taken = kLabelColumns + columns_of(line) + kDueRoom;
    line += characters_fitting(behind, taken < kMaxColumns ? kMaxColumns - taken : 0);
  } else {
    line += format("next %s: %d/%d right", next.c_str(), p.first_try_good, course::kWindowGood);
    // Left out until there is a median to show.
    if (p.median_late) {
      line += format(", median %.2f s/%.0f s", seconds_of_passes(*p.median_late),
                     seconds_of_passes(course::kAllowancePasses));
    }
  }
  line += "; due: ";
  const std::size_t taken = kLabelColumns + columns_of(line);
  out << line << characters_fitting(shown(c.due), taken < kMaxColumns ? kMaxColumns - taken : 0)
      << "\n";
}

// Cells by level, none first: shades on a terminal, density glyphs in plain text.
constexpr std::array<const char*, 5> kTerminalCells = {"··", "░░", "▒▒", "▓▓", "██"};
// Two columns to a cell, like the names of the days above them.
constexpr std::array<const char*, 5> kPlainCells = {"..", "--", "++", "**", "##"};

// `level` is used as an index unchecked and must be 0 to 4. Days without practice stay uncoloured
// on a terminal, so that the others stand out.
std::string cell(const ReportOptions& options, int level) {
  if (!options.terminal) return kPlainCells[static_cast<std::size_t>(level)];
  const std::string shade = kTerminalCells[static_cast<std::size_t>(level)];
  return level == 0 ? shade : kGreen + shade + kReset;
}

void write_calendar(std::ostream& out, const CopydrillSummary& s, const ReportOptions& options) {
  out << "\n" << label(options, "Calendar") << "Mo Tu We Th Fr Sa Su  answered\n";
  const std::array<std::string, 5> legend = {
      cell(options, 0) + " none",
      cell(options, 1) + format(" up to 1/4 of the most (%d)", s.busiest),
      cell(options, 2) + " up to 1/2", cell(options, 3) + " up to 3/4", cell(options, 4) + " more"};
  // Each run of seven days is a line, and the calendar must begin on a Monday for the days to
  // stand under their names. The last week may be short: 17 days give three lines.
  for (std::size_t week = 0; week * 7 < s.calendar.size(); ++week) {
    std::string line = padded(s.calendar[week * 7].day, kLabelColumns);
    int answered = 0;
    for (std::size_t d = week * 7; d < week * 7 + 7; ++d) {
      if (d > week * 7) line += ' ';
      if (d < s.calendar.size()) {
        line += cell(options, s.calendar[d].level);
        answered += s.calendar[d].answered;
      } else {
        // Days past the end of the calendar take two blanks, so that the week's total stays in its
        // column.
        line += "  ";
      }
    }
    line += format("  %8d", answered);
    // The legend runs down beside the weeks, one entry a line, so a calendar of three weeks shows
    // only its first three entries.
    if (week < legend.size()) line += "  " + legend[week];
    out << line << "\n";
  }
}

}  // namespace

// The order is fixed here for the text, CSV and JSON alike.
std::vector<const char*> reasons(const WorkOn& w) {
  std::vector<const char*> names;
  if (w.inaccurate) names.push_back("accuracy");
  if (w.slow) names.push_back("slow");
  if (w.confusing) names.push_back("confused");
  return names;
}

std::string why_text(const WorkOn& w) {
  std::string text;
  for (const char* reason : reasons(w)) {
    if (!text.empty()) text += ' ';
    text += reason;
  }
  return text;
}

namespace {

// A CSV row of the summary: the tables' columns from `answered` to `mean_wpm`, then its own.
void csv_row(std::ostream& out, const std::string& kind, const std::string& label,
             const std::array<std::string, kTableCsvColumns - 2>& table,
             const std::array<std::string, kSummaryCsvFields>& own) {
  // The kind and the table's fields go out unquoted, so they must hold no comma or quote; the
  // callers pass fixed words and numbers. Fields a caller leaves out are empty strings, and since
  // the arrays have a fixed size, every row has the same number of columns.
  out << kind << "," << csv_field(label);
  for (const std::string& field : table) out << "," << field;
  for (const std::string& field : own) out << "," << csv_field(field);
  out << "\n";
}

// A value not known is null in JSON, so that it cannot be taken for 0.
nlohmann::json json_number(const std::optional<double>& value) {
  return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

// An empty list stays an empty array, not null.
nlohmann::json json_characters(const std::string& characters) {
  nlohmann::json list = nlohmann::json::array();
  for (const char c : shown(characters)) list.push_back(std::string(1, c));
  return list;
}

}  // namespace

void write_summary_csv(std::ostream& out, const CopydrillSummary& summary) {
  int rank = 0;
  for (const WorkOn& w : summary.work_on) {
    csv_row(out, "work_on", std::string(1, w.character),
            {std::to_string(w.answered), format("%.4f", w.first_try_accuracy),
             csv_number(w.median_seconds, "%.2f")},
            {std::to_string(++rank), why_text(w), csv_number(w.against_yours, "%.2f"),
             std::to_string(w.confused)});
  }
  for (const Confusion& c : summary.confusions) {
    // Position alone says which column a field is in, so the empty strings hold the places of
    // rank, why, comparison and confused before the two that belong to a confusion. A new field of
    // the summary must go at the same place in all these lists.
    csv_row(out, "confusion", std::string(1, c.heard), {},
            {"", "", "", "", std::string(1, c.typed), std::to_string(c.times)});
  }
  for (const CalendarDay& d : summary.calendar) {
    csv_row(out, "calendar", d.day, {std::to_string(d.answered)},
            {"", "", "", "", "", "", std::to_string(d.level)});
  }
  const CoursePlace& course = summary.course;
  if (!course.started) return;
  for (const char c : shown(course.introduced)) {
    csv_row(out, "introduced", std::string(1, c), {}, {});
  }
  const course::Course::Progress& p = course.next;
  // The characters that hold the next one back are written only along with it.
  if (p.next && !shown(std::string(1, *p.next)).empty()) {
    std::string why;
    for (const char* name : waits_for(p)) {
      if (!why.empty()) why += ' ';
      why += name;
    }
    // No answers yet means no accuracy, an empty field rather than a division by zero; 41 right of
    // 50 gives 0.8200.
    const std::optional<double> accuracy =
        p.answers > 0 ? std::optional<double>(static_cast<double>(p.first_try_good) / p.answers)
                      : std::nullopt;
    const std::optional<double> after =
        p.median_late ? std::optional<double>(seconds_of_passes(*p.median_late)) : std::nullopt;
    csv_row(out, "next", std::string(1, *p.next),
            {std::to_string(p.answers), csv_number(accuracy, "%.4f")},
            {"", why, "", "", "", "", "", csv_number(after, "%.2f")});
    for (const char c : shown(p.behind)) csv_row(out, "behind", std::string(1, c), {}, {});
  }
  for (const char c : shown(course.due)) csv_row(out, "due", std::string(1, c), {}, {});
}

void add_summary_json(nlohmann::json& document, const CopydrillSummary& summary) {
  // Stays null when the calendar is empty. With a calendar but nothing that stands out it is an
  // object whose list of characters is empty, so a reader can tell the two apart.
  nlohmann::json work_on = nullptr;
  if (!summary.calendar.empty()) {
    nlohmann::json characters = nlohmann::json::array();
    int rank = 0;
    for (const WorkOn& w : summary.work_on) {
      nlohmann::json why = nlohmann::json::array();
      for (const char* reason : reasons(w)) why.push_back(reason);
      characters.push_back({{"rank", ++rank},
                            {"character", std::string(1, w.character)},
                            {"why", why},
                            {"answered", w.answered},
                            {"first_try_accuracy", w.first_try_accuracy},
                            {"median_reaction_s", json_number(w.median_seconds)},
                            {"reaction_vs_yours", json_number(w.against_yours)},
                            {"confused", w.confused}});
    }
    work_on = {{"from", summary.from},
               {"to", summary.to},
               {"your_median_reaction_s", json_number(summary.your_median_seconds)},
               {"characters", characters}};
  }
  nlohmann::json confusions = nlohmann::json::array();
  for (const Confusion& c : summary.confusions) {
    confusions.push_back({{"heard", std::string(1, c.heard)},
                          {"typed", std::string(1, c.typed)},
                          {"times", c.times}});
  }
  // Null until the course has started; "next" inside it is null when no character that can be
  // drawn is left to come.
  nlohmann::json course = nullptr;
  if (summary.course.started) {
    const CoursePlace& c = summary.course;
    const course::Course::Progress& p = c.next;
    nlohmann::json next = nullptr;
    if (p.next && !shown(std::string(1, *p.next)).empty()) {
      nlohmann::json waits = nlohmann::json::array();
      for (const char* name : waits_for(p)) waits.push_back(name);
      next = {{"character", std::string(1, *p.next)},
              {"answers", p.answers},
              {"first_try_good", p.first_try_good},
              {"median_after_sound_s",
               p.median_late ? nlohmann::json(seconds_of_passes(*p.median_late)) : nullptr},
              {"held_back_by", json_characters(p.behind)},
              {"waits_for", waits}};
    }
    // The conditions are given along with the progress, so a reader of the JSON can compare the
    // two without knowing the course's constants.
    course = {{"introduced", json_characters(c.introduced)},
              {"next", next},
              {"needs",
               {{"answers", course::kWindow},
                {"first_try_good", course::kWindowGood},
                {"median_after_sound_s", seconds_of_passes(course::kAllowancePasses)}}},
              {"due", json_characters(c.due)}};
  }
  nlohmann::json calendar = nlohmann::json::array();
  for (const CalendarDay& d : summary.calendar) {
    calendar.push_back({{"day", d.day}, {"answered", d.answered}, {"level", d.level}});
  }
  // Sets these four keys, replacing any already there, and leaves the rest of the document as it
  // is.
  document["work_on"] = work_on;
  document["confusions"] = confusions;
  document["course"] = course;
  document["calendar"] = calendar;
}

void write_summary_text(std::ostream& out, const CopydrillSummary& summary,
                        const ReportOptions& options) {
  // With no calendar nothing at all is written, not even a heading. Otherwise the order below is
  // that of the page; the last three sections each begin with their own blank line.
  if (summary.calendar.empty()) return;
  write_work_on(out, summary, options);
  write_confusions(out, summary, options);
  write_course(out, summary.course, options);
  write_calendar(out, summary, options);
}

}  // namespace history
