// The report over a big history: 10 000 copydrill rounds of 50 characters (500 000 answers,
// with their keys) in 200 sessions over 100 days, 200 grouptrainer sessions, and 10 000
// characters sent in 100 senddrill sessions. Prints the time and peak memory of each report
// form, each run in a child process of its own, and the time senddrill takes for its weakest
// characters at start-up.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "history/history_file.h"
#include "history/history_writer.h"
#include "history/report/print_report.h"
#include "history/report/weakest_sent.h"

namespace {

constexpr int kSessions = 200;
constexpr int kRoundsPerSession = 50;
constexpr int kCharactersPerRound = 50;
constexpr std::int64_t kFirstDayMs = 1'797'757'200'000;  // 2026-12-20 09:00 UTC
constexpr std::int64_t kDayMs = 86'400'000;
// Nanoseconds in a millisecond. Events carry their own time in nanoseconds from the session's
// start, while the stamp that add() puts on them is wall-clock milliseconds.
constexpr std::int64_t kMs = 1'000'000;
// These 40 characters are tied to the pick(0, 39) draws, to the % 40 in fill_sending and to
// kPatterns, which has one pattern for each in the same order. A change of length or order has to
// be made in all of them.
constexpr const char* kCharacters = "ETIANMSURWDKGOHVFLPJBXCYZQ0123456789.,?-";
constexpr int kSendSessions = 100;
constexpr int kSendRoundsPerSession = 5;
constexpr int kSentPerRound = 20;

void add(std::vector<history::StampedEvent>& events, std::int64_t wall_clock_ms,
         history::Event event) {
  events.push_back(history::StampedEvent{wall_clock_ms, std::move(event)});
}

void fill(history::sql::Connection& connection) {
  // A fixed seed repeats the same draws on each run, so that timings of different runs are of the
  // same history.
  std::mt19937 random(17);
  std::uniform_int_distribution<int> pick(0, 39);
  std::uniform_int_distribution<int> reaction(25, 400);
  std::uniform_real_distribution<double> chance(0, 1);
  for (int s = 0; s < kSessions; ++s) {
    // Two sessions share each day, and the same start time: sessions 0 and 1 fall on day 0,
    // sessions 198 and 199 on day 99.
    const std::int64_t start_ms = kFirstDayMs + (s / 2) * kDayMs;
    history::HistoryWriter writer(connection, {"copydrill", "0.1.0", start_ms});
    for (int r = 0; r < kRoundsPerSession; ++r) {
      const std::int64_t round_ms = start_ms + r * 60'000;
      std::vector<history::StampedEvent> round;
      // The second value goes from 15 to 24 with the session number, so the history holds ten
      // different settings of it.
      add(round, round_ms, history::RoundStarted{r * 60'000 * kMs, 15.0 + s % 10, 135, 50});
      for (int n = 1; n <= kCharactersPerRound; ++n) {
        const int index = pick(random);
        add(round, round_ms, history::CharacterStarted{n, kCharacters[index]});
        // Later characters of the set are missed more often.
        int pass = reaction(random);
        // The chance of a wrong key first rises with the place in the set, from 0.30 for E (index
        // 0) to about 0.79 for the hyphen (index 39). The wrong key gets half the pass of the
        // closing one, so it stays the earlier of the two.
        if (chance(random) < 0.3 + index / 80.0) {
          add(round, round_ms, history::KeyJudged{'#', pass / 2, history::Judgement::wrong});
        }
        // One character in twenty is closed by a skip and the others by the right key, whether or
        // not a wrong key came first.
        if (chance(random) < 0.05) {
          add(round, round_ms, history::KeyJudged{256 + 68, pass, history::Judgement::skip});
        } else {
          add(round, round_ms,
              history::KeyJudged{kCharacters[index], pass, history::Judgement::good});
        }
      }
      // These closing figures are the same for each round and are not counted from the draws
      // above, so they cannot be used to check the answers.
      add(round, round_ms, history::RoundEnded{50, 10, 150, "VERY GOOD!"});
      writer.write(round);
    }
  }
  for (int s = 0; s < kSessions; ++s) {
    // An hour after the copydrill sessions of the same day.
    const std::int64_t start_ms = kFirstDayMs + (s / 2) * kDayMs + 3'600'000;
    history::HistoryWriter writer(connection, {"grouptrainer", "0.1.0", start_ms});
    std::vector<history::StampedEvent> events;
    // Eight settings two minutes apart, each followed by 100 characters a second apart. The 100 s
    // of characters fit in the 120 s, and the eighth setting's time runs out at 960 s, where the
    // session ends.
    for (int g = 0; g < 8; ++g) {
      const history::TrainerSetting setting{
          13, 18, 700, static_cast<std::int16_t>(g), false, history::TrainerMode::practice};
      add(events, start_ms + g * 120'000,
          history::SettingChanged{g * 120'000 * kMs, "group", setting});
      for (int c = 0; c < 100; ++c) {
        add(events, start_ms + g * 120'000 + c * 1000,
            history::TrainerCharacter{(g * 120'000 + c * 1000) * kMs, true, 'E'});
      }
    }
    add(events, start_ms + 960'000, history::SessionEnded{960'000 * kMs});
    // A whole session goes to the writer as one batch of 809 events: 8 times 101, and the end.
    writer.write(events);
  }
}

// The patterns of kCharacters, in order.
constexpr const char* kPatterns[] = {
    ".",     "-",     "..",    ".-",    "-.",    "--",    "...",    "..-",    ".-.",    ".--",
    "-..",   "-.-",   "--.",   "---",   "....",  "...-",  "..-.",   ".-..",   ".--.",   ".---",
    "-...",  "-..-",  "-.-.",  "-.--",  "--..",  "--.-",  "-----",  ".----",  "..---",  "...--",
    "....-", ".....", "-....", "--...", "---..", "----.", ".-.-.-", "--..--", "..--..", "-....-"};

// Sending at 20 wpm with the element lengths off by up to a quarter, and one character in ten
// read wrong.
void fill_sending(history::sql::Connection& connection) {
  // A generator of its own keeps these draws independent of how many fill() makes.
  std::mt19937 random(29);
  std::uniform_int_distribution<int> pick(0, 39);
  std::uniform_real_distribution<double> jitter(0.75, 1.25);
  std::uniform_real_distribution<double> chance(0, 1);
  // The length of a dot at 20 wpm: 1200 / 20 = 60 ms.
  constexpr double kUnitMs = 60;
  for (int s = 0; s < kSendSessions; ++s) {
    const std::int64_t start_ms = kFirstDayMs + s * kDayMs + 7'200'000;
    history::HistoryWriter writer(connection, {"senddrill", "0.1.0", start_ms});
    for (int r = 0; r < kSendRoundsPerSession; ++r) {
      const std::int64_t round_ms = start_ms + r * 60'000;
      std::vector<history::StampedEvent> round;
      add(round, round_ms,
          history::SendRoundStarted{r * 60'000 * kMs, 20, 700, history::SendKey::straight,
                                    "group 8"});
      int right = 0;
      for (int n = 0; n < kSentPerRound; ++n) {
        const int index = pick(random);
        history::CharacterSent sent;
        // Characters start 2 s apart, so the twentieth starts 38 s into the round, before its end
        // at 50 s.
        sent.at_ns = (r * 60'000 + n * 2000) * kMs;
        sent.target = kCharacters[index];
        sent.pattern = kPatterns[index];
        const bool wrong = chance(random) < 0.1;
        // A wrong reading is the next character of the set, so it always differs from the target;
        // the remainder takes the last one, the hyphen, round to E.
        sent.decoded = std::string(1, wrong ? kCharacters[(index + 1) % 40] : kCharacters[index]);
        right += wrong ? 0 : 1;
        // A space goes in before each mark but the first, so there is one space fewer than marks:
        // "-.-." gives four marks and three spaces. With the jitter a dot lasts 45 to 75 ms and a
        // dash 135 to 225 ms.
        for (const char symbol : sent.pattern) {
          if (!sent.marks_ms.empty()) sent.spaces_ms.push_back(kUnitMs * jitter(random));
          sent.marks_ms.push_back((symbol == '-' ? 3 : 1) * kUnitMs * jitter(random));
        }
        sent.word_before = n % 5 == 0 && n > 0;
        // Characters 5, 10 and 15 begin a new word after about 7 units (420 ms), others follow
        // after about 3 (180 ms), and the first of a round has no space before it.
        sent.space_before_ms = n == 0 ? 0 : (sent.word_before ? 7 : 3) * kUnitMs * jitter(random);
        add(round, round_ms, sent);
      }
      add(round, round_ms,
          history::SendRoundEnded{(r * 60'000 + 50'000) * kMs, kSentPerRound, right, "GOOD"});
      writer.write(round);
    }
  }
}

void measure(const char* label, const std::string& program, const std::filesystem::path& path,
             history::ReportFormat format) {
  const auto start = std::chrono::steady_clock::now();
  // A child for each report lets wait4 give the CPU time and peak memory of that report alone. The
  // child leaves by _exit, so it does not print the parent's buffered output a second time.
  const pid_t child = fork();
  if (child == 0) {
    std::ofstream null("/dev/null");
    history::ReportOptions options;
    options.format = format;
    _exit(history::print_report(program, path, options, null, null));
  }
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // ru_maxrss is in kilobytes on Linux, hence the division by 1024. A child that was killed or
  // returned a status other than 0 is marked as failed, and its figures are still printed.
  std::printf("%-22s %6.3f s wall, %6.3f s CPU, peak memory %6.1f MB%s\n", label, seconds,
              static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                  static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6,
              static_cast<double>(usage.ru_maxrss) / 1024.0,
              WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "" : "  (failed)");
}

}  // namespace

int main() {
  // Set before the history is written or read, so that local times do not depend on the host's
  // zone; the forked children inherit it.
  setenv("TZ", "UTC", 1);
  const auto directory =
      std::filesystem::temp_directory_path() / ("history_report_bench_" + std::to_string(getpid()));
  std::filesystem::create_directories(directory);
  const auto path = directory / "history.sqlite3";
  {
    // The block closes the connection before measure() forks, as an SQLite connection must not be
    // carried into a child process.
    auto connection = history::open_for_recording(path, false);
    const auto start = std::chrono::steady_clock::now();
    fill(connection);
    fill_sending(connection);
    // Moves the write-ahead log into the database file and empties it, so that the file size
    // printed below covers the whole history. The time it takes counts as writing.
    connection.execute("PRAGMA wal_checkpoint(TRUNCATE)");
    std::printf(
        "history of %d rounds, %d answers, %d characters sent: written in %.1f s, %.1f MB\n",
        kSessions * kRoundsPerSession, kSessions * kRoundsPerSession * kCharactersPerRound,
        kSendSessions * kSendRoundsPerSession * kSentPerRound,
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
        static_cast<double>(std::filesystem::file_size(path)) / 1e6);
  }
  measure("copydrill text", "copydrill", path, history::ReportFormat::text);
  measure("copydrill csv", "copydrill", path, history::ReportFormat::csv);
  measure("copydrill json", "copydrill", path, history::ReportFormat::json);
  measure("grouptrainer text", "grouptrainer", path, history::ReportFormat::text);
  measure("senddrill text", "senddrill", path, history::ReportFormat::text);
  measure("senddrill csv", "senddrill", path, history::ReportFormat::csv);
  measure("senddrill json", "senddrill", path, history::ReportFormat::json);
  {
    const auto start = std::chrono::steady_clock::now();
    // Runs in this process, since only its wall time is wanted.
    const std::string weakest = history::weakest_sent_characters(path, 8);
    std::printf("senddrill's weakest    %6.3f s wall: %s\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                weakest.c_str());
  }
  std::filesystem::remove_all(directory);
  return 0;
}
