// The course against the design's draw, for simulated learners: 10 minutes a day of the real
// copydrill on the simulated machine, into a real history, with and without --course. Prints,
// for each, the characters drilled until the learner knows all 44 at 90 % first try (the days
// go on past DAYS, up to four times as many, until it does) and its recognition of its weakest
// five after 30 days; first for the learner of the model's defaults, then for learners it takes
// more or fewer unknown characters to halve the learning of, or who forget faster or slower.
// Then what starting a round costs with 100,000 rounds in the history, and --report there.
//
//   course_bench [DAYS] [SEED]     (60 days, seed 1)
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "copydrill/testing/learner_model.h"
#include "copydrill/testing/learner_session.h"
#include "history/course/course.h"
#include "history/course_loader.h"
#include "history/file_recorder.h"
#include "history/history_file.h"
#include "history/report/print_report.h"
#include "history/schema.h"

namespace {

using copydrill::ModelLearner;
namespace course = history::course;

constexpr std::int64_t kDayMs = 24LL * 60 * 60 * 1000;
constexpr std::int64_t kFirstDay = 1'797'757'200'000 + 9 * 60 * 60 * 1000;  // 18:00 UTC
constexpr double kKnown = 0.9;
constexpr int kWeakestDay = 30;

// The model's learner, counting what it is sent and noting when it first knows all 44.
class Counted : public copydrill::Learner {
 public:
  Counted(std::uint32_t seed, const ModelLearner::Parameters& parameters)
      : model(seed, parameters) {}
  copydrill::Reply reply(char character, bool shown, pc::Nanoseconds sound,
                         std::int64_t now_ms) override {
    ++drilled;
    return model.reply(character, shown, sound, now_ms);
  }
  void round_ended(std::int64_t now_ms) override {
    if (!known_after && model.knows_all(now_ms, kKnown)) {
      known_after = drilled;
      known_day = day;
    }
  }
  ModelLearner model;
  long drilled = 0;
  int day = 0;
  std::optional<long> known_after;
  std::optional<int> known_day;
};

struct Outcome {
  std::optional<long> known_after;
  std::optional<int> known_day;
  int days_run = 0;
  std::string weakest;
  double weakest_mean = 0;
  std::string known_by_day;
  std::string problem;  // a session that did not end as it should
};

Outcome learn(bool with_course, const ModelLearner::Parameters& parameters, int days,
              std::uint32_t seed, const std::filesystem::path& path) {
  std::filesystem::remove(path);
  Counted learner(seed, parameters);
  Outcome outcome;
  const int weakest_day = std::min(days, kWeakestDay);
  for (int day = 1; day <= 4 * days && (day <= days || !learner.known_after); ++day) {
    learner.day = day;
    outcome.days_run = day;
    const std::int64_t start = kFirstDay + (day - 1) * kDayMs;
    copydrill::SessionSettings settings;
    settings.history = path;
    settings.wall_clock_ms = start;
    settings.course = with_course;
    settings.clock = {18, 0, day % 60, 0};
    const copydrill::SessionResult result = run_session(learner, settings);
    if ((result.status != 0 || !result.not_recorded.empty()) && outcome.problem.empty()) {
      outcome.problem = "day " + std::to_string(day) + ": status " + std::to_string(result.status) +
                        " " + result.not_recorded;
    }
    const std::int64_t end = start + 11 * 60 * 1000;
    if (day == weakest_day) {
      double sum = 0;
      for (const auto& [c, p] : learner.model.weakest(5, end)) {
        char text[32];
        std::snprintf(text, sizeof text, "%s%c %.2f", outcome.weakest.empty() ? "" : ", ", c, p);
        outcome.weakest += text;
        sum += p;
      }
      outcome.weakest_mean = sum / 5;
    }
    if (day % 10 == 0 && day <= days) {
      int known = 0;
      for (const char c : course::kCourseOrder) {
        known += learner.model.recognition(c, end) >= kKnown ? 1 : 0;
      }
      if (!outcome.known_by_day.empty()) outcome.known_by_day += ' ';
      outcome.known_by_day += std::to_string(known);
    }
  }
  outcome.known_after = learner.known_after;
  outcome.known_day = learner.known_day;
  return outcome;
}

struct Kind {
  std::string name;
  ModelLearner::Parameters parameters;
};

std::vector<Kind> learners() {
  const ModelLearner::Parameters defaults;
  std::vector<Kind> kinds{{"the model's defaults", defaults}};
  const struct {
    const char* name;
    double ModelLearner::Parameters::*parameter;
    double value;
  } others[] = {{"halved by 4 unknown", &ModelLearner::Parameters::attention, 4},
                {"halved by 16 unknown", &ModelLearner::Parameters::attention, 16},
                {"fading over 24 h", &ModelLearner::Parameters::fade_hours, 24},
                {"fading over 96 h", &ModelLearner::Parameters::fade_hours, 96}};
  for (const auto& other : others) {
    Kind kind{other.name, defaults};
    kind.parameters.*other.parameter = other.value;
    kinds.push_back(kind);
  }
  return kinds;
}

std::string known_text(const Outcome& o) {
  if (!o.known_after) return "not by day " + std::to_string(o.days_run);
  return std::to_string(*o.known_after) + " (day " + std::to_string(*o.known_day) + ")";
}

void compare_draws(int days, std::uint32_t seed, const std::filesystem::path& dir) {
  const std::vector<Kind> kinds = learners();
  // Each learner and draw on a simulated machine and a history of its own, side by side.
  std::vector<Outcome> outcomes(kinds.size() * 2);
  std::vector<std::thread> threads;
  const auto started = std::chrono::steady_clock::now();
  for (std::size_t i = 0; i < outcomes.size(); ++i) {
    threads.emplace_back([&, i] {
      const bool with_course = i % 2 == 0;
      outcomes[i] = learn(with_course, kinds[i / 2].parameters, days, seed,
                          dir / ("learner" + std::to_string(i) + ".sqlite3"));
    });
  }
  for (std::thread& thread : threads) thread.join();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("Simulated learners, 10 minutes a day at 20 wpm, rounds of 20, %d days (seed %u)\n",
              days, seed);
  std::printf("%-24s %-37s weakest five, day %d\n", "", "drilled until all 44 at 90 %",
              std::min(days, kWeakestDay));
  std::printf("%-24s %-15s %-15s %-5s %-7s %s\n", "learner", "course", "uniform", "ratio", "course",
              "uniform");
  for (std::size_t k = 0; k < kinds.size(); ++k) {
    const Outcome& c = outcomes[2 * k];
    const Outcome& u = outcomes[2 * k + 1];
    char ratio[16] = "-";
    if (c.known_after && u.known_after) {
      std::snprintf(ratio, sizeof ratio, "%.2f",
                    static_cast<double>(*c.known_after) / static_cast<double>(*u.known_after));
    }
    std::printf("%-24s %-15s %-15s %-5s %-7.2f %.2f\n", kinds[k].name.c_str(),
                known_text(c).c_str(), known_text(u).c_str(), ratio, c.weakest_mean,
                u.weakest_mean);
  }
  for (const Outcome& o : outcomes) {
    if (!o.problem.empty()) std::printf("  a session went wrong: %s\n", o.problem.c_str());
  }
  std::printf("\nThe model's defaults in detail:\n");
  for (int i = 0; i < 2; ++i) {
    std::printf("  %-8s known at 90 %% on days 10, 20, ...: %s\n", i == 0 ? "course" : "uniform",
                outcomes[static_cast<std::size_t>(i)].known_by_day.c_str());
  }
  for (int i = 0; i < 2; ++i) {
    std::printf("  %-8s weakest five after day %d, mean %.2f: %s\n", i == 0 ? "course" : "uniform",
                std::min(days, kWeakestDay), outcomes[static_cast<std::size_t>(i)].weakest_mean,
                outcomes[static_cast<std::size_t>(i)].weakest.c_str());
  }
  std::printf("  (%zu learners, two draws each, in %.0f s)\n", kinds.size(), seconds);
}

double milliseconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// A history of `rounds` rounds of 10 characters each, 50 rounds a day (100,000 rounds are five
// and a half years, the report's eight weeks 2,800 of them), most right, some wrong with a key,
// drilled with the course, which has brought in its first 30 characters.
void write_long_history(const std::filesystem::path& path, int rounds) {
  std::filesystem::remove(path);
  history::sql::Connection db = history::open_for_recording(path, false);
  db.execute("BEGIN");
  db.execute(
      "INSERT INTO sessions (id, program, version, started_at) VALUES (1, 'copydrill', '0.1.0', "
      "'2021-01-01 10:00:00.000')");
  db.execute("INSERT INTO course_starts VALUES (1, 1, '2021-01-01 10:00:00.000', 0)");
  // Brought in at the start of a round (seconds after the first), after the characters so far.
  auto introduce = db.prepare(
      "INSERT INTO course_characters VALUES (NULL, 1, ?, datetime('2021-01-01 10:00:00', '+' || ? "
      "|| ' seconds') || '.000', ?)");
  auto round = db.prepare(
      "INSERT INTO rounds VALUES (?, 1, ?, datetime('2021-01-01 10:00:00', '+' || ? || ' "
      "seconds') || '.000', 0, 20, 180, 10, 9, 1, 120, 'VERY GOOD!')");
  auto character = db.prepare(
      "INSERT INTO characters VALUES (?, ?, ?, ?, ?, ?, 0, 'answered', ?, 0, "
      "datetime('2021-01-01 10:00:00', '+' || ? || ' seconds') || '.000')");
  auto key = db.prepare("INSERT INTO keys VALUES (?, ?, ?, ?, ?)");
  constexpr int kIntroduced = 30;
  std::int64_t id = 0;
  int in = 0;
  constexpr std::int64_t kRoundEvery = 24 * 60 * 60 / 50;  // seconds
  const auto bring_in = [&](std::int64_t at) {
    introduce.run(std::string(1, course::kCourseOrder[static_cast<std::size_t>(in)]), at, id);
    ++in;
  };
  bring_in(0);
  bring_in(0);
  for (int r = 1; r <= rounds; ++r) {
    while (in < 2 + (r - 1) * (kIntroduced - 2) / rounds) bring_in(r * kRoundEvery);
    round.run(r, r, r * kRoundEvery);
    for (int n = 1; n <= 10; ++n) {
      ++id;
      const char c = course::kCourseOrder[static_cast<std::size_t>((id * 7919) % in)];
      const bool wrong = id % 10 == 0;
      character.run(id, r, n, std::string(1, c), wrong ? "wrong" : "good", wrong ? 1 : 0,
                    static_cast<std::int64_t>(course::sound_passes(c, 180) + 40),
                    r * kRoundEvery + n * 2);
      if (wrong) key.run(id, 1, 'E', 60, "wrong");
      key.run(id, wrong ? 2 : 1, c, course::sound_passes(c, 180) + 40, "good");
    }
  }
  db.execute("COMMIT");
}

void round_start_cost(const std::filesystem::path& dir) {
  const auto path = dir / "long.sqlite3";
  constexpr int kRounds = 100'000;
  const auto writing = std::chrono::steady_clock::now();
  write_long_history(path, kRounds);
  std::printf("\nStarting a round with %d rounds (%d characters) in the history\n", kRounds,
              kRounds * 10);
  std::printf("  (history written in %.0f ms, %.0f MB)\n", milliseconds_since(writing),
              static_cast<double>(std::filesystem::file_size(path)) / 1e6);
  // The first round of a session waits for the record; the recorder reads it on its own thread
  // as soon as it has opened the file. The later rounds only draw from the course in memory.
  for (int run = 0; run < 3; ++run) {
    std::int64_t clock = kFirstDay;
    const auto start = std::chrono::steady_clock::now();
    history::FileRecorder recorder(
        {path, false, {"copydrill", "0.1.0", clock}, [&clock] { return clock; }});
    recorder.request();
    const history::CourseRecord record = recorder.record();
    const double opened_and_read = milliseconds_since(start);
    const auto building = std::chrono::steady_clock::now();
    course::Course kept(record.record);
    kept.start_round();
    const double built = milliseconds_since(building);
    recorder.finish();
    history::sql::Connection reading = history::open_for_reading(path);
    const auto loading = std::chrono::steady_clock::now();
    const course::Record again = history::load_course_record(reading);
    const double loaded = milliseconds_since(loading);
    // A later round: the next character's test and 30 draws, in memory.
    const auto later = std::chrono::steady_clock::now();
    kept.start_round();
    for (int i = 0; i < 30; ++i) kept.draw(i / 30.0, record.clock_at_start_ms + i * 1000);
    const double in_memory = milliseconds_since(later);
    std::printf(
        "  run %d: the first round %.1f ms: the record, asked for at the program's start, %.1f ms "
        "(the file opened for recording and checked whole %.1f ms, the queries %.1f ms: %zu "
        "answers), the course of %zu built %.2f ms; a later round %.2f ms\n",
        run + 1, opened_and_read + built, opened_and_read, opened_and_read - loaded, loaded,
        again.answers.size(), kept.introduced().size(), built, in_memory);
  }
  // --report there: the summary, with the course's place.
  for (const bool detail : {false, true}) {
    std::ofstream null("/dev/null");
    history::ReportOptions options;
    options.detail = detail;
    const auto start = std::chrono::steady_clock::now();
    const int status = history::print_report("copydrill", path, options, null, null);
    std::printf("  --report%s: %.0f ms%s\n", detail ? " --report-detail" : "",
                milliseconds_since(start), status == 0 ? "" : " (failed)");
  }
  std::filesystem::remove(path);
}

}  // namespace

int main(int argc, char** argv) {
  const int days = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
  const auto seed = static_cast<std::uint32_t>(argc > 2 ? std::atol(argv[2]) : 1);
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("course_bench." + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  compare_draws(days, seed, dir);
  round_start_cost(dir);
  std::filesystem::remove_all(dir);
  return 0;
}
