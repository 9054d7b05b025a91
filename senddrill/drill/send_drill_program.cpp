/*
 * Runs the sending drill: settings are asked once, then rounds follow until the learner declines.
 * In a round each line goes from key_until's marks through the decoder to a reading, which is
 * drawn as it grows, compared with the target, and passed on to the recorder and the figures.
 * free_sending_ is set at the round's start and read by the drawing and line code; session_
 * outlives the rounds and can supply the weakest characters for the next one. Ctrl-Break unwinds
 * from the console's waits to run.
 */
#include "senddrill/drill/send_drill_program.h"

#include <stdexcept>

#include "senddrill/drill/round_summary.h"
#include "senddrill/drill/startup.h"
#include "senddrill/drill/timing_strip.h"

namespace senddrill {
namespace {

constexpr int kHeaderRow = 0;
constexpr int kNoteRow = 1;
constexpr int kTargetRow = 3;
constexpr int kReadRow = 4;
constexpr int kTextColumn = 6;
constexpr int kHelpRow = 24;
// A line not finished ends when the key has been up this long (or a word space, if longer).
constexpr pc::Nanoseconds kLineEndPause = pc::seconds(3);
// How many of the weakest characters a round draws from.
constexpr std::size_t kWeakestCount = 5;

std::size_t characters_in(const std::string& target) {
  std::size_t n = 0;
  for (const char c : target) n += c != ' ' ? 1 : 0;
  return n;
}

}  // namespace

SendDrillProgram::SendDrillProgram(pc::Machine& machine, history::Recorder& recorder,
                                   WeakestSent weakest_sent, const KeyPlaces& keys)
    : console_(machine), record_(recorder), weakest_sent_(std::move(weakest_sent)), keys_(keys) {}

int SendDrillProgram::run() {
  // Without releases a mark has no end to time. This is thrown outside the try, so it reaches the
  // caller.
  if (!console_.reports_releases()) throw std::runtime_error(kNoReleasesText);
  try {
    SendSettings defaults;
    defaults.keys = keys_;
    const std::optional<SendSettings> settings = ask_settings(console_, defaults);
    if (settings) {
      const pc::TimeOfDay t = console_.time_of_day();
      // Hundredths of a second since midnight: 10:20:30.40 gives 3723040. Seeded once, so later
      // rounds go on in the same sequence.
      random_.seed(static_cast<std::uint32_t>(((t.hours * 60 + t.minutes) * 60 + t.seconds) * 100 +
                                              t.hundredths));
      do {
        run_round(*settings);
      } while (another_round());
    }
  } catch (const BreakPressed&) {
    // Ctrl-Break ends the program where it is.
  }
  // A break can come with the key down and the tone sounding. The round it cuts short may get no
  // round_ended, but the record is still told of the program's end.
  console_.tone_off();
  record_.ended(console_.now());
  return 0;
}

std::pair<std::string, WeakestFrom> SendDrillProgram::weakest() const {
  if (weakest_sent_) {
    // Asked again for each round. An empty answer falls through to this session's figures, from
    // which up to five characters with a reason are taken.
    std::string characters = weakest_sent_(kWeakestCount);
    if (!characters.empty()) return {std::move(characters), WeakestFrom::history};
  }
  std::string characters;
  for (const history::SentCharacterFigures& c : session_.worst_first()) {
    if (characters.size() < kWeakestCount && !c.reason().empty()) characters += c.character;
  }
  return {characters, WeakestFrom::session};
}

void SendDrillProgram::draw_header(const SendSettings& settings, const RoundMaterial& material) {
  console_.clear_screen();
  console_.hide_cursor();
  const std::string header = "SENDDRILL  " + std::to_string(settings.wpm) + " wpm  " +
                             std::to_string(settings.frequency) + " Hz  " + key_text(settings.key) +
                             "  " + material.name;
  console_.write(kHeaderRow, 0, header, colour::kHeading);
  console_.write(kNoteRow, 0, material.note, colour::kText);
  console_.write(kTargetRow, 0, "SEND", colour::kHeading);
  console_.write(kReadRow, 0, "READ", colour::kHeading);
  console_.write(kHelpRow, 0, "Key when ready: the line waits for you.  Escape ends the round.",
                 colour::kHeading);
}

void SendDrillProgram::draw_read(const LineReading& reading, const std::string& target) {
  std::string shown = reading.text();
  // Each reading is of the whole line and may be shorter than the last, so the old text is blanked
  // first.
  console_.write(kReadRow, kTextColumn, std::string(kScreenColumns - kTextColumn, ' '),
                 colour::kText);
  if (free_sending_) {
    console_.write(kReadRow, kTextColumn, shown, colour::kText);
    return;
  }
  // Each character read in turn, green where it is the one asked for there, red where not.
  int column = kTextColumn;
  for (const CharacterTiming& c : time_line(reading, target)) {
    // A place where nothing was read takes no column, so what was read stays together.
    if (c.read == 0) continue;
    console_.write(kReadRow, column++, std::string(1, c.read),
                   c.right() ? colour::kRight : colour::kWrong);
  }
}

SendDrillProgram::SentLine SendDrillProgram::send_line(KeyInput& input, FistDecoder& decoder,
                                                       const std::string& target) {
  const std::size_t wanted = characters_in(target);
  pc::Nanoseconds last_end = 0;
  for (;;) {
    // No deadline before the first mark or while the key is busy: the line waits for the learner.
    pc::Nanoseconds end_at = pc::kForever;
    if (!decoder.line_empty() && !input.busy()) {
      const std::size_t read = decoder.read(console_.now()).characters.size();
      // With enough characters read, right or wrong, the line ends at the last one's deadline;
      // otherwise the learner has time to go on. A last mark ending at 10 s and a word deadline of
      // 11.2 s give 13 s; free sending ends at 11.2 s.
      if (wanted > 0 && read >= wanted) {
        end_at = decoder.character_deadline();
      } else {
        end_at = std::max(decoder.word_deadline(), free_sending_ ? 0 : last_end + kLineEndPause);
      }
      // key_until also returns at the deadline with no marks; the next turn works the deadline out
      // again and ends here.
      if (console_.now() >= end_at) break;
    }
    const std::vector<Mark> marks = input.key_until(end_at);
    for (const Mark& m : marks) {
      decoder.add(m);
      last_end = m.end;
    }
    if (!marks.empty()) draw_read(decoder.read(console_.now()), target);
    if (input.escaped()) break;
  }
  const LineReading reading = decoder.finish_line();
  draw_read(reading, target);
  // Nanoseconds to milliseconds: 60000000 becomes 60.
  return {time_line(reading, target), reading.timing.dot / 1e6};
}

void SendDrillProgram::run_round(const SendSettings& settings) {
  free_sending_ = settings.material == Material::free;
  const auto [weakest_characters, from] = weakest();
  const RoundMaterial material = draw_round(settings, weakest_characters, from, random_);
  record_.round_started(console_.now(), settings, material.name);
  draw_header(settings, material);
  KeyInput input(console_, settings);
  // Drops key changes left from the settings screen or the last summary, so they cannot start the
  // first line.
  input.reset();
  FistDecoder decoder(FistTiming::standard(settings.wpm));
  history::SendRanking round;
  const std::size_t lines = free_sending_ ? kLinesPerRound : material.lines.size();
  // The escape flag is not cleared within the round: a line cut short by Escape still counts what
  // was sent in it, then the loop stops.
  for (std::size_t l = 0; l < lines && !input.escaped(); ++l) {
    const std::string target = free_sending_ ? std::string() : material.lines[l];
    console_.write(kTargetRow, kTextColumn, std::string(kScreenColumns - kTextColumn, ' '),
                   colour::kText);
    console_.write(kTargetRow, kTextColumn, free_sending_ ? "(free sending)" : target,
                   colour::kAsked);
    console_.write(kTargetRow, 66, "line " + std::to_string(l + 1) + " of " + std::to_string(lines),
                   colour::kText);
    const SentLine line = send_line(input, decoder, target);
    bool sent = false;
    for (const CharacterTiming& c : line.characters) sent = sent || !c.marks.empty();
    if (!sent) continue;  // Escape before any keying: nothing of this line counts
    draw_timing_strip(console_, line.characters, settings.wpm);
    const std::vector<history::CharacterSent> events =
        sent_characters(console_.now(), line.characters);
    record_.line_sent(events);
    for (const history::CharacterSent& c : events) {
      round.add(c, line.dot_ms);
      // Free sending has no character asked for to judge against, so it stays out of the session's
      // figures.
      if (!free_sending_) session_.add(c, line.dot_ms);
    }
  }
  const RoundResult result = sum_up(round, free_sending_);
  record_.round_ended(console_.now(), result.total.sent, result.total.right, result.rating);
  show_round_summary(console_, result, free_sending_, settings.wpm);
}

bool SendDrillProgram::another_round() {
  console_.write(kAnotherRoundRow, 28, "GO ANOTHER ROUND? (Y/N)", colour::kAsked);
  for (;;) {
    // Other keys leave the question standing; a break here is caught in run.
    const pc::Keystroke key = console_.read_key();
    if (key.character == 'y' || key.character == 'Y') return true;
    if (key.character == 'n' || key.character == 'N' || key.character == 27) return false;
  }
}

}  // namespace senddrill
