/*
 * Writes a loaded report to a stream as text, CSV or JSON, for three kinds of report. Each
 * write_report goes through one template that switches on the format, and the report's type picks
 * the overload that writes it. Characters and days are printed in the order the report holds them.
 * A timing with no measurements becomes a dash in text, empty fields in CSV and null in JSON. The
 * rows of a CSV share one header and are told apart by their first column, so each row must
 * account for every column.
 */
#include "history/report/report_output.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

#include "history/report/summary_output.h"
#include "history/report/text_format.h"

namespace history {
namespace {

// Width of the bars in the daily charts, in character cells; bar() draws eighths of a cell, so a
// chart has 320 steps.
constexpr int kChartCells = 40;
// Both limits are exclusive: 67 % is red, exactly 75 % is yellow and exactly 90 % is plain.
constexpr double kWeakAccuracy = 0.75;
constexpr double kFairAccuracy = 0.9;
// At most this many reasons are listed in the senddrill text; the CSV and JSON writers do not use
// the limit.
constexpr int kWorstTold = 10;

// A missing value becomes null, which keeps it apart from a measured 0 and keeps the key in the
// document.
nlohmann::json json_number(const std::optional<double>& value) {
  return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

// A report of characters and days: each entry `json_of` its figures with its character or day,
// and what `more` adds to a character's.
template <typename Report, typename JsonOf, typename More>
nlohmann::json characters_json(const char* program, const Report& report, JsonOf json_of,
                               More more) {
  // Made as an explicit array so that a report without characters prints [] and not null, which is
  // what a default-built json value would give.
  nlohmann::json characters = nlohmann::json::array();
  for (const auto& c : report.characters) {
    nlohmann::json entry = json_of(c.figures);
    entry["character"] = std::string(1, c.character);
    more(entry, c);
    characters.push_back(entry);
  }
  nlohmann::json days = nlohmann::json::array();
  for (const auto& d : report.days) {
    nlohmann::json entry = json_of(d.figures);
    entry["day"] = d.day;
    days.push_back(entry);
  }
  // Every inner list is a pair that starts with a string, so nlohmann::json builds an object from
  // it. Its objects sort their keys, so the printed order is alphabetical and not the one written
  // here.
  return {{"program", program},       {"sessions", report.sessions},
          {"rounds", report.rounds},  {"total", json_of(report.total)},
          {"characters", characters}, {"days", days}};
}

// --- copydrill ---

std::string figures_row(const std::string& label, const AnswerFigures& f) {
  // The column widths must stay the same as in figures_header, since the two format strings are
  // all that lines the table up. The c_str() pointers come from temporaries, which live until the
  // whole call to format has returned.
  return format("%-10s  %8d  %9s  %8s  %6s  %4d  %5d  %5.1f", label.c_str(), f.answered,
                percent_text(f.accuracy()).c_str(), seconds_text(f.median_seconds).c_str(),
                seconds_text(f.p90_seconds).c_str(), f.repeats, f.skips, f.mean_wpm);
}

// A character is asked again and again; a day has its characters answered.
std::string figures_header(const char* label, const char* count) {
  return format("%-10s  %8s  %9s  %8s  %6s  %4s  %5s  %5s", label, count, "first try", "median s",
                "90% s", "F9", "skips", "wpm");
}

void write_text(std::ostream& out, const CopydrillReport& report, const ReportOptions& options) {
  out << "copydrill: " << report.sessions << (report.sessions == 1 ? " session, " : " sessions, ")
      << report.rounds << (report.rounds == 1 ? " round" : " rounds");
  // The second date is printed only when it differs, so practice on a single day shows one date
  // and not a range from that day to itself.
  if (!report.first_day.empty()) {
    out << ", " << report.first_day;
    if (report.last_day != report.first_day) out << " to " << report.last_day;
  }
  out << "\n";
  write_summary_text(out, report.summary, options);
  // Without detail the text ends with the summary; the tables below and the chart are left out,
  // even on a terminal.
  if (!options.detail) return;

  heading(out, options, "Characters, weakest first");
  out << figures_header("character", "asked") << "\n";
  for (const CharacterFigures& c : report.characters) {
    // The row is laid out before any colour is added. Escape codes inside a padded field would
    // count towards its width and shift the columns.
    const std::string row = figures_row(std::string(1, c.character), c.figures);
    const double accuracy = c.figures.accuracy();
    const char* colour = accuracy < kWeakAccuracy ? kRed : accuracy < kFairAccuracy ? kYellow : "";
    // An empty colour string stands for a plain row, which then gets no reset code either.
    if (options.terminal && colour[0] != '\0') {
      out << colour << row << kReset << "\n";
    } else {
      out << row << "\n";
    }
  }

  heading(out, options, "Trend by day");
  out << figures_header("day", "answered") << "\n";
  for (const DayFigures& d : report.days) out << figures_row(d.day, d.figures) << "\n";
  out << figures_row("all", report.total) << "\n";

  if (options.terminal) {
    heading(out, options, "First-try accuracy by day");
    // These bars are measured against 100 %, so their lengths can be compared between reports,
    // unlike the grouptrainer chart, which is scaled to its own busiest day.
    for (const DayFigures& d : report.days) {
      out << d.day << "  " << bar(d.figures.accuracy(), kChartCells) << "  "
          << percent_text(d.figures.accuracy()) << "  " << seconds_text(d.figures.median_seconds)
          << " s\n";
    }
  }
}

std::string csv_row(const std::string& kind, const std::string& label, const AnswerFigures& f) {
  // Only the label goes through csv_field, because a practised character may itself be a comma or
  // a quote. The row ends with kSummaryCsvFields bare commas: mean_wpm is the ninth field, and
  // each comma after it opens one more empty field, matching the columns that kSummaryCsvColumns
  // adds to the header.
  return kind + "," + csv_field(label) + "," + std::to_string(f.answered) + "," +
         format("%.4f", f.accuracy()) + "," + csv_number(f.median_seconds, "%.2f") + "," +
         csv_number(f.p90_seconds, "%.2f") + "," + std::to_string(f.repeats) + "," +
         std::to_string(f.skips) + "," + format("%.2f", f.mean_wpm) +
         std::string(kSummaryCsvFields, ',');  // the summary's columns
}

void write_csv(std::ostream& out, const CopydrillReport& report) {
  out << "kind,label,answered,first_try_accuracy,median_reaction_s,p90_reaction_s,repeats,skips,"
         "mean_wpm,"
      << kSummaryCsvColumns << "\n";
  for (const CharacterFigures& c : report.characters) {
    out << csv_row("character", std::string(1, c.character), c.figures) << "\n";
  }
  for (const DayFigures& d : report.days) out << csv_row("day", d.day, d.figures) << "\n";
  out << csv_row("total", "all", report.total) << "\n";
  // The summary's rows come last, after the total, under the same header line.
  write_summary_csv(out, report.summary);
}

nlohmann::json json_figures(const AnswerFigures& f) {
  return {{"answered", f.answered},
          {"first_try_accuracy", f.accuracy()},
          {"median_reaction_s", json_number(f.median_seconds)},
          {"p90_reaction_s", json_number(f.p90_seconds)},
          {"repeats", f.repeats},
          {"skips", f.skips},
          {"mean_wpm", f.mean_wpm}};
}

void write_json(std::ostream& out, const CopydrillReport& report) {
  // Copydrill characters have nothing beyond their figures, so the hook that adds to an entry does
  // nothing. The summary is added to the finished document, outside the part shared with
  // senddrill.
  nlohmann::json document = characters_json("copydrill", report, json_figures,
                                            [](nlohmann::json&, const CharacterFigures&) {});
  add_summary_json(document, report.summary);
  out << document.dump(2) << "\n";
}

// --- grouptrainer ---

std::string group_label(int group, bool previous_groups) {
  // Practice of group 3 together with the earlier ones reads "1-3", and of group 3 alone "3".
  // Group 1 has none before it, so it is "1" either way.
  return previous_groups && group > 1 ? "1-" + std::to_string(group) : std::to_string(group);
}

// Shared by the table of settings and the table of days, so a change of width here has to be made
// in both of their header lines.
std::string minutes_columns(const TrainerMinutes& m) {
  return format("%7.1f  %8.1f  %6d  %6d", m.learn_minutes, m.practice_minutes, m.sent, m.typed);
}

void write_text(std::ostream& out, const TrainerReport& report, const ReportOptions& options) {
  const TrainerMinutes& t = report.total;
  out << "grouptrainer: " << report.sessions
      << (report.sessions == 1 ? " session, " : " sessions, ")
      << format("%.1f minutes learning, %.1f practising", t.learn_minutes, t.practice_minutes);
  // Taking the first and last entries as the range relies on report.days being in date order.
  if (!report.days.empty()) {
    out << ", " << report.days.front().day;
    if (report.days.back().day != report.days.front().day) out << " to " << report.days.back().day;
  }
  out << "\n";

  heading(out, options, "Minutes by group and speed");
  out << format("%-5s  %4s  %4s  %7s  %8s  %6s  %6s", "group", "wpm", "char", "learn", "practice",
                "sent", "typed")
      << "\n";
  for (const TrainerSettingFigures& s : report.settings) {
    out << format("%-5s  %4d  %4d  ", group_label(s.group, s.previous_groups).c_str(), s.wpm_rate,
                  s.char_rate)
        << minutes_columns(s.minutes) << "\n";
  }

  // The condition tests the optional, not the minutes in it: a group with 0.0 minutes is still
  // named, and the line is left out only when there is no such group.
  if (const auto& least = report.least_practised) {
    out << "\n"
        << format(
               "Least practised at your usual speed (%d wpm, characters at %d): group %d, "
               "%.1f minutes",
               least->wpm_rate, least->char_rate, least->group, least->practice_minutes)
        << "\n";
  }
  if (!options.detail) return;

  heading(out, options, "By day");
  out << format("%-10s  %7s  %8s  %6s  %6s", "day", "learn", "practice", "sent", "typed") << "\n";
  for (const TrainerDayFigures& d : report.days) {
    out << format("%-10s  ", d.day.c_str()) << minutes_columns(d.minutes) << "\n";
  }

  if (options.terminal) {
    // The longest day fills the whole bar and the others are drawn in proportion. With 15 minutes
    // as the most, a day of 5 gets a third: 320 / 3 rounds to 107 eighths, drawn as 13 full cells
    // and 3/8.
    double most = 0;
    for (const TrainerDayFigures& d : report.days) {
      most = std::max(most, d.minutes.practice_minutes);
    }
    heading(out, options, "Practice minutes by day");
    for (const TrainerDayFigures& d : report.days) {
      // When there was only learning, every day has 0 practice minutes; the test avoids dividing
      // by zero and gives empty bars.
      const double fraction = most > 0 ? d.minutes.practice_minutes / most : 0;
      out << d.day << "  " << bar(fraction, kChartCells) << "  "
          << format("%.1f", d.minutes.practice_minutes) << "\n";
    }
  }
}

std::string csv_minutes(const TrainerMinutes& m) {
  // Fills the last four columns of the grouptrainer CSV, so whatever precedes it in a row must
  // come to exactly six fields.
  return format("%.2f,%.2f,%d,%d", m.learn_minutes, m.practice_minutes, m.sent, m.typed);
}

void write_csv(std::ostream& out, const TrainerReport& report) {
  out << "kind,group,previous_groups,wpm_rate,char_rate,day,learn_minutes,practice_minutes,"
         "characters_sent,characters_typed\n";
  for (const TrainerSettingFigures& s : report.settings) {
    // The day column is left empty here, hence the two commas after char_rate. Rows for days do
    // the opposite: they leave the four setting columns empty.
    out << "setting," << s.group << "," << (s.previous_groups ? 1 : 0) << "," << s.wpm_rate << ","
        << s.char_rate << ",," << csv_minutes(s.minutes) << "\n";
  }
  for (const TrainerDayFigures& d : report.days) {
    out << "day,,,,," << d.day << "," << csv_minutes(d.minutes) << "\n";
  }
  out << "total,,,,,," << csv_minutes(report.total) << "\n";
  if (const auto& least = report.least_practised) {
    // Only the practice minutes are known for this row, so day, learn_minutes and both character
    // counts stay empty, and the row still has ten fields.
    out << "least_practised," << least->group << ",," << least->wpm_rate << "," << least->char_rate
        << ",,," << format("%.2f", least->practice_minutes) << ",,\n";
  }
}

nlohmann::json json_minutes(const TrainerMinutes& m) {
  return {{"learn_minutes", m.learn_minutes},
          {"practice_minutes", m.practice_minutes},
          {"characters_sent", m.sent},
          {"characters_typed", m.typed}};
}

void write_json(std::ostream& out, const TrainerReport& report) {
  nlohmann::json settings = nlohmann::json::array();
  for (const TrainerSettingFigures& s : report.settings) {
    nlohmann::json entry = json_minutes(s.minutes);
    entry["group"] = s.group;
    entry["previous_groups"] = s.previous_groups;
    entry["wpm_rate"] = s.wpm_rate;
    entry["char_rate"] = s.char_rate;
    settings.push_back(entry);
  }
  nlohmann::json days = nlohmann::json::array();
  for (const TrainerDayFigures& d : report.days) {
    nlohmann::json entry = json_minutes(d.minutes);
    entry["day"] = d.day;
    days.push_back(entry);
  }
  // Starts as null so that the key is present even when no group was picked.
  nlohmann::json least = nullptr;
  if (const auto& l = report.least_practised) {
    least = {{"group", l->group},
             {"wpm_rate", l->wpm_rate},
             {"char_rate", l->char_rate},
             {"practice_minutes", l->practice_minutes}};
  }
  const nlohmann::json document = {{"program", "grouptrainer"},
                                   {"sessions", report.sessions},
                                   {"total", json_minutes(report.total)},
                                   {"settings", settings},
                                   {"days", days},
                                   {"least_practised", least}};
  out << document.dump(2) << "\n";
}

// --- senddrill ---

std::string optional_text(const std::optional<double>& value, const char* pattern) {
  // The pattern is handed to format with one double, so it must hold exactly one floating-point
  // conversion.
  return value ? format(pattern, *value) : std::string("-");
}

// The count decides, not the mean: with nothing measured the mean says nothing, and "0.00" would
// look like a real timing.
std::string mean_text(const Timing& timing) {
  return timing.count > 0 ? format("%.2f", timing.mean) : std::string("-");
}

std::string characters_sent_text(int count) {
  return std::to_string(count) + (count == 1 ? " character sent" : " characters sent");
}

std::string send_row(const std::string& label, const SendFigures& f) {
  const auto accuracy = f.accuracy();
  // The widths must match those in send_header. The dashes stand in for missing figures as text,
  // which is why the numeric columns are printed with %s.
  return format("%-10s  %4d  %4d  %6s  %7s  %4s  %4s  %7s  %7s  %5s", label.c_str(), f.sent, f.free,
                accuracy ? percent_text(*accuracy).c_str() : "-",
                optional_text(f.dah_dot_ratio(), "%.2f").c_str(), mean_text(f.dots).c_str(),
                mean_text(f.dahs).c_str(), mean_text(f.element_spaces).c_str(),
                mean_text(f.character_spaces).c_str(), optional_text(f.wpm, "%.1f").c_str());
}

std::string send_header(const char* label) {
  return format("%-10s  %4s  %4s  %6s  %7s  %4s  %4s  %7s  %7s  %5s", label, "sent", "free",
                "right", "dah/dot", "dot", "dah", "elem sp", "char sp", "wpm");
}

void write_text(std::ostream& out, const SendReport& report, const ReportOptions& options) {
  const SendFigures& t = report.total;
  out << "senddrill: " << report.sessions << (report.sessions == 1 ? " session, " : " sessions, ")
      << report.rounds << (report.rounds == 1 ? " round, " : " rounds, ")
      << characters_sent_text(t.sent + t.free);
  // No accuracy means no "right" clause at all, rather than one that says "0 of 0".
  if (const auto accuracy = t.accuracy()) {
    out << ", " << t.right << " of " << t.sent << " asked right (" << percent_text(*accuracy)
        << ")";
  }
  if (t.wpm) out << format(", %.1f wpm", *t.wpm);
  if (!report.days.empty()) {
    out << ", " << report.days.front().day;
    if (report.days.back().day != report.days.front().day) out << " to " << report.days.back().day;
  }
  out << "\n";

  // The spaces are those between a character's elements and before it.
  heading(out, options, "Characters, worst first (timings in units of the learner's own dot)");
  out << send_header("character") << "\n";
  for (const SentCharacterFigures& c : report.characters) {
    const std::string row = send_row(std::string(1, c.character), c.figures);
    // A character without an accuracy counts as fully right here, so it is not coloured for
    // accuracy. It can still turn yellow for a fault in its timing, as can one above 90 %.
    const double accuracy = c.figures.accuracy().value_or(1);
    const char* colour = accuracy < kWeakAccuracy                            ? kRed
                         : accuracy < kFairAccuracy || !c.fault.text.empty() ? kYellow
                                                                             : "";
    if (options.terminal && colour[0] != '\0') {
      out << colour << row << kReset << "\n";
    } else {
      out << row << "\n";
    }
  }

  // The few to work on; CSV and JSON give every character's reason.
  heading(out, options, "Worst sent, and why");
  int told = 0;
  // The characters come worst first, so the cap keeps the ones that matter most. Those without a
  // reason are passed over and do not use up any of the ten places.
  for (const SentCharacterFigures& c : report.characters) {
    const std::string reason = c.reason();
    if (reason.empty() || told == kWorstTold) continue;
    out << c.character << ": " << reason << "\n";
    ++told;
  }
  if (told == 0) out << "Every character sent right and well timed.\n";

  heading(out, options, "Timing of every character, in units of the learner's own dot");
  out << format("%-16s  %5s  %5s  %6s  %6s", "timing", "ideal", "mean", "spread", "count") << "\n";
  const std::pair<const char*, const Timing*> timings[] = {{"dot", &t.dots},
                                                           {"dah", &t.dahs},
                                                           {"element space", &t.element_spaces},
                                                           {"character space", &t.character_spaces},
                                                           {"word space", &t.word_spaces}};
  // Matched to the timings above by index: a dot and the space between elements are 1 unit, a dah
  // and the space between characters 3, and the space between words 7. The loop takes its length
  // from the timings only, so both arrays have to grow together.
  const int ideals[] = {1, 3, 1, 3, 7};
  for (std::size_t i = 0; i < std::size(timings); ++i) {
    const Timing& timing = *timings[i].second;
    out << format("%-16s  %5d  %5s  %6s  %6d", timings[i].first, ideals[i],
                  mean_text(timing).c_str(),
                  timing.count > 0 ? format("%.2f", timing.spread).c_str() : "-", timing.count)
        << "\n";
  }
  out << "dah/dot ratio: " << optional_text(t.dah_dot_ratio(), "%.2f") << " (ideal 3)\n";

  heading(out, options, "Trend by day");
  out << send_header("day") << "\n";
  for (const SendDayFigures& d : report.days) out << send_row(d.day, d.figures) << "\n";

  if (options.terminal) {
    heading(out, options, "Characters sent right by day");
    for (const SendDayFigures& d : report.days) {
      const auto accuracy = d.figures.accuracy();
      // A day without an accuracy and a day with none right both get an empty bar; the dash in
      // place of the percentage tells them apart.
      out << d.day << "  " << bar(accuracy.value_or(0), kChartCells) << "  "
          << (accuracy ? percent_text(*accuracy) : std::string("-")) << "  "
          << optional_text(d.figures.wpm, "%.1f") << " wpm\n";
    }
  }
}

std::string csv_timing(const Timing& timing) {
  // One comma makes two empty fields, for the mean and the spread, so the columns after them keep
  // their places.
  if (timing.count == 0) return ",";
  return format("%.2f,%.2f", timing.mean, timing.spread);
}

std::string csv_send_row(const std::string& kind, const std::string& label, const SendFigures& f,
                         const std::string& read_as, const std::string& reason) {
  // Gives 20 fields in the header's order: seven up to the dah/dot ratio, five timings of two
  // fields each, then wpm, read_as and reason. The texts that may hold commas or quotes go through
  // csv_field.
  return kind + "," + csv_field(label) + "," + std::to_string(f.sent) + "," +
         std::to_string(f.free) + "," + std::to_string(f.right) + "," +
         csv_number(f.accuracy(), "%.4f") + "," + csv_number(f.dah_dot_ratio(), "%.2f") + "," +
         csv_timing(f.dots) + "," + csv_timing(f.dahs) + "," + csv_timing(f.element_spaces) + "," +
         csv_timing(f.character_spaces) + "," + csv_timing(f.word_spaces) + "," +
         csv_number(f.wpm, "%.2f") + "," + csv_field(read_as) + "," + csv_field(reason);
}

void write_csv(std::ostream& out, const SendReport& report) {
  out << "kind,label,sent,free,right,accuracy,dah_dot_ratio,dot_units,dot_spread,dah_units,"
         "dah_spread,element_space_units,element_space_spread,character_space_units,"
         "character_space_spread,word_space_units,word_space_spread,wpm,read_as,reason\n";
  for (const SentCharacterFigures& c : report.characters) {
    std::string read_as;
    // Packs what the character was read as into one field, with a space between entries: N twice
    // and then R once becomes "N:2 R:1".
    for (const auto& [as, count] : c.read_as) {
      read_as += (read_as.empty() ? "" : " ") + as + ":" + std::to_string(count);
    }
    out << csv_send_row("character", std::string(1, c.character), c.figures, read_as, c.reason())
        << "\n";
  }
  for (const SendDayFigures& d : report.days) {
    out << csv_send_row("day", d.day, d.figures, "", "") << "\n";
  }
  out << csv_send_row("total", "all", report.total, "", "") << "\n";
}

nlohmann::json json_send_figures(const SendFigures& f) {
  nlohmann::json entry = {{"sent", f.sent},
                          {"free", f.free},
                          {"right", f.right},
                          {"accuracy", json_number(f.accuracy())},
                          {"dah_dot_ratio", json_number(f.dah_dot_ratio())},
                          {"wpm", json_number(f.wpm)}};
  const std::pair<const char*, const Timing*> timings[] = {{"dot", &f.dots},
                                                           {"dah", &f.dahs},
                                                           {"element_space", &f.element_spaces},
                                                           {"character_space", &f.character_spaces},
                                                           {"word_space", &f.word_spaces}};
  // The key names are built from the timing's name, so "dot" gives dot_units and dot_spread. Both
  // keys are written for every timing, with null where nothing was measured.
  for (const auto& [name, timing] : timings) {
    const bool some = timing->count > 0;
    entry[std::string(name) + "_units"] = some ? nlohmann::json(timing->mean) : nullptr;
    entry[std::string(name) + "_spread"] = some ? nlohmann::json(timing->spread) : nullptr;
  }
  return entry;
}

void write_json(std::ostream& out, const SendReport& report) {
  // Only the entries of characters pass through the lambda; days and the total carry the plain
  // figures.
  out << characters_json("senddrill", report, json_send_figures,
                         [](nlohmann::json& entry, const SentCharacterFigures& c) {
                           entry["read_as"] = c.read_as;
                           entry["reason"] = c.reason();
                         })
             .dump(2)
      << "\n";
}

}  // namespace

std::string bar(double fraction, int cells) {
  static constexpr const char* kEighths[] = {"", "▏", "▎", "▍", "▌", "▋", "▊", "▉"};
  // Rounds to whole eighths first and then splits them. For 4/7 of 40 cells that is 182.9, so 183
  // eighths: 22 full cells and a 7/8 block. Clamping comes before this because a negative number
  // would index outside kEighths and one above 1 would make the padding below negative.
  const int eighths = static_cast<int>(std::lround(std::clamp(fraction, 0.0, 1.0) * cells * 8));
  std::string text;
  for (int i = 0; i < eighths / 8; ++i) text += "█";
  text += kEighths[eighths % 8];
  // Counts cells and not bytes, as each block glyph takes several bytes in UTF-8. A partly filled
  // cell takes up a whole one, so 183 eighths use 23 cells and 17 spaces follow.
  const int used = eighths / 8 + (eighths % 8 != 0 ? 1 : 0);
  text.append(static_cast<std::size_t>(cells - used), ' ');
  return text;
}

namespace {

// Either program's report in the format asked for.
template <typename Report>
void write_in_format(std::ostream& out, const Report& report, const ReportOptions& options) {
  // The overloads called here have to be declared above this template: argument-dependent lookup
  // does not search the unnamed namespace they are in. Having no default case lets compilers that
  // check switches over enums point here when a format is added.
  switch (options.format) {
    case ReportFormat::text:
      write_text(out, report, options);
      break;
    case ReportFormat::csv:
      write_csv(out, report);
      break;
    case ReportFormat::json:
      write_json(out, report);
      break;
  }
}

}  // namespace

void write_report(std::ostream& out, const CopydrillReport& report, const ReportOptions& options) {
  write_in_format(out, report, options);
}

void write_report(std::ostream& out, const TrainerReport& report, const ReportOptions& options) {
  write_in_format(out, report, options);
}

void write_report(std::ostream& out, const SendReport& report, const ReportOptions& options) {
  write_in_format(out, report, options);
}

}  // namespace history
