#include "history/report/send_report.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "history/report/session_choice.h"

namespace history {
namespace {

// A timing passes within 15 % of its ideal on the mean, and with a spread under a quarter of it.
constexpr double kMeanTolerance = 0.15;
constexpr double kSpreadTolerance = 0.25;

class TimingSum {
 public:
  void add(double units) {
    ++count_;
    sum_ += units;
    squares_ += units * units;
  }

  Timing done() const {
    if (count_ == 0) return {};
    const double mean = sum_ / count_;
    return {count_, mean, std::sqrt(std::max(0.0, squares_ / count_ - mean * mean))};
  }

 private:
  int count_ = 0;
  double sum_ = 0;
  double squares_ = 0;
};

// One character sent, as its rows are read.
struct Sent {
  double wpm = 0;  // chosen for its round
  std::string day;
  std::optional<char> target;
  std::string decoded;
  std::string pattern;
  std::optional<double> space_before_ms;
  bool word_before = false;
  std::vector<double> marks_ms;
  std::vector<std::optional<double>> spaces_after_ms;
};

class Tally {
 public:
  void add(const Sent& sent) {
    if (sent.target) {
      ++figures_.sent;
      if (sent.decoded == std::string(1, *sent.target)) ++figures_.right;
    } else {
      ++figures_.free;
    }
    if (sent.wpm <= 0) return;
    const double unit_ms = 1200.0 / sent.wpm;
    const std::size_t marks = sent.marks_ms.size();
    bool whole = marks == sent.pattern.size() && marks > 0;
    double ideal_units = 0;
    double measured_ms = 0;
    for (std::size_t i = 0; i < marks; ++i) {
      const char symbol = i < sent.pattern.size() ? sent.pattern[i] : '\0';
      const double mark = sent.marks_ms[i];
      if (symbol == '.') {
        dots_.add(mark / unit_ms);
        ideal_units += 1;
      } else if (symbol == '-') {
        dahs_.add(mark / unit_ms);
        ideal_units += 3;
      } else {
        whole = false;
      }
      measured_ms += mark;
      if (i + 1 == marks) break;
      const std::optional<double>& space = sent.spaces_after_ms[i];
      if (space) {
        element_spaces_.add(*space / unit_ms);
        ideal_units += 1;
        measured_ms += *space;
      } else {
        whole = false;
      }
    }
    if (whole) {
      ideal_units_ += ideal_units;
      measured_ms_ += measured_ms;
    }
    if (sent.space_before_ms) {
      (sent.word_before ? word_spaces_ : character_spaces_).add(*sent.space_before_ms / unit_ms);
    }
  }

  SendFigures done() const {
    SendFigures result = figures_;
    result.dots = dots_.done();
    result.dahs = dahs_.done();
    result.element_spaces = element_spaces_.done();
    result.character_spaces = character_spaces_.done();
    result.word_spaces = word_spaces_.done();
    if (measured_ms_ > 0) result.wpm = 1200.0 * ideal_units_ / measured_ms_;
    return result;
  }

 private:
  SendFigures figures_;
  TimingSum dots_;
  TimingSum dahs_;
  TimingSum element_spaces_;
  TimingSum character_spaces_;
  TimingSum word_spaces_;
  double ideal_units_ = 0;
  double measured_ms_ = 0;
};

struct CharacterTally {
  Tally tally;
  std::map<std::string, int> read_as;
};

std::string times(int count) {
  if (count == 1) return "once";
  if (count == 2) return "twice";
  return std::to_string(count) + " times";
}

std::string units_text(double units) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f units", units);
  return text;
}

}  // namespace

std::optional<double> SendFigures::accuracy() const {
  if (sent == 0) return std::nullopt;
  return double(right) / sent;
}

std::optional<double> SendFigures::dah_dot_ratio() const {
  if (dots.count == 0 || dahs.count == 0 || dots.mean <= 0) return std::nullopt;
  return dahs.mean / dots.mean;
}

TimingFault timing_fault(const SendFigures& figures) {
  struct Check {
    const char* name;
    const Timing& timing;
    double ideal;
  };
  // Word spaces are the learner's spacing of words, not of the character after them.
  const Check checks[] = {{"dahs", figures.dahs, 3},
                          {"dots", figures.dots, 1},
                          {"element spaces", figures.element_spaces, 1},
                          {"character spaces", figures.character_spaces, 3}};
  TimingFault worst;
  for (const Check& check : checks) {
    if (check.timing.count == 0) continue;
    const double off = std::abs(check.timing.mean / check.ideal - 1) / kMeanTolerance;
    const double uneven = check.timing.spread / check.ideal / kSpreadTolerance;
    if (off > worst.score && off >= uneven) {
      worst = {std::string(check.name) +
                   (check.timing.mean < check.ideal ? " short, " : " long, ") +
                   units_text(check.timing.mean),
               off};
    } else if (uneven > worst.score) {
      worst = {std::string(check.name) + " uneven, spread " + units_text(check.timing.spread),
               uneven};
    }
  }
  if (worst.score <= 1) worst.text.clear();
  return worst;
}

std::string SentCharacterFigures::reason() const {
  std::string text;
  if (figures.right < figures.sent) {
    text = std::to_string(figures.right) + " of " + std::to_string(figures.sent) + " right";
    std::vector<std::pair<std::string, int>> readings(read_as.begin(), read_as.end());
    std::stable_sort(readings.begin(), readings.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    for (std::size_t i = 0; i < readings.size(); ++i) {
      text += (i == 0 ? ", read as " : ", ") + readings[i].first + " " + times(readings[i].second);
    }
  }
  if (!fault.text.empty()) text += (text.empty() ? "" : "; ") + fault.text;
  return text;
}

bool worse_sent(const SentCharacterFigures& a, const SentCharacterFigures& b) {
  const double accuracy_a = a.figures.accuracy().value_or(1);
  const double accuracy_b = b.figures.accuracy().value_or(1);
  if (accuracy_a != accuracy_b) return accuracy_a < accuracy_b;
  if (a.fault.score != b.fault.score) return a.fault.score > b.fault.score;
  return a.character < b.character;
}

SendReport load_send_report(sql::Connection& connection, const ReportOptions& options) {
  SendReport report;
  const SessionCounts counts =
      count_chosen_sessions(connection, "senddrill", options, "send_rounds");
  report.sessions = counts.sessions;
  report.rounds = counts.rounds;

  std::map<unsigned char, CharacterTally> by_character;
  std::map<std::string, Tally> by_day;
  Tally total;
  auto finish = [&](const Sent& sent) {
    total.add(sent);
    by_day[sent.day].add(sent);
    unsigned char character = 0;
    if (sent.target) {
      character = static_cast<unsigned char>(*sent.target);
    } else if (sent.decoded.size() == 1) {
      character = static_cast<unsigned char>(sent.decoded[0]);
    } else {
      return;
    }
    CharacterTally& entry = by_character[character];
    entry.tally.add(sent);
    if (sent.target && sent.decoded != std::string(1, *sent.target)) {
      ++entry.read_as[sent.decoded.empty() ? sent.pattern : sent.decoded];
    }
  };

  auto query = chosen_sessions_query(
      connection, "senddrill", options,
      "SELECT c.id, r.wpm, date(r.started_at, 'localtime'), c.target, c.decoded, c.pattern,"
      " c.space_before_ms, c.word_before, m.mark_ms, m.space_after_ms "
      "FROM sent_characters c JOIN send_rounds r ON r.id = c.round_id"
      " LEFT JOIN sent_marks m ON m.character_id = c.id "
      "WHERE r.session_id IN chosen ORDER BY c.id, m.seq");
  std::optional<std::int64_t> current_id;
  Sent current;
  bool usable = false;  // its target is one character or none
  while (query.step()) {
    const std::int64_t id = query.integer(0);
    if (id != current_id) {
      if (current_id && usable) finish(current);
      current_id = id;
      current = Sent{};
      current.wpm = query.real(1);
      current.day = query.text(2);
      usable = true;
      if (!query.is_null(3)) {
        const std::string target = query.text(3);
        usable = target.size() == 1;
        if (usable) current.target = target[0];
      }
      current.decoded = query.text(4);
      current.pattern = query.text(5);
      if (!query.is_null(6)) current.space_before_ms = query.real(6);
      current.word_before = query.integer(7) != 0;
    }
    if (query.is_null(8)) continue;
    current.marks_ms.push_back(query.real(8));
    current.spaces_after_ms.push_back(query.is_null(9) ? std::nullopt
                                                       : std::optional<double>(query.real(9)));
  }
  if (current_id && usable) finish(current);

  report.total = total.done();
  for (const auto& [character, entry] : by_character) {
    SentCharacterFigures figures{
        static_cast<char>(character), entry.tally.done(), entry.read_as, {}};
    figures.fault = timing_fault(figures.figures);
    report.characters.push_back(std::move(figures));
  }
  std::sort(report.characters.begin(), report.characters.end(), worse_sent);
  for (const auto& [day, tally] : by_day) report.days.push_back({day, tally.done()});
  return report;
}

}  // namespace history
