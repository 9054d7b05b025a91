/*
 * Plays whole sessions of the program on a simulated machine, with a Learner at the keys. Ears
 * sits between the program and the history file: each event it is told may schedule key presses on
 * the machine and is then passed on to the file. A character sent goes to the learner, whose reply
 * becomes keys; the end of a round brings the answer to whether to go on. run_session wires these
 * together, types the first answers ahead of the run, and gathers what happened in a
 * SessionResult.
 */
#include "copydrill/testing/learner_session.h"

#include <optional>
#include <variant>

#include "copydrill/drill/copydrill_program.h"
#include "history/course/course_characters.h"
#include "history/file_recorder.h"
#include "pc/sim/sim_machine.h"

namespace copydrill {
namespace {

constexpr pc::Keystroke kEnter{13, pc::scan::kEnter};

// The program's history as it is told, passed on to the file; the learner hears each character
// as it is sent and answers on the machine.
class Ears final : public history::Recorder {
 public:
  // Holds references throughout, so the machine, file, learner, settings and result must outlive
  // it.
  Ears(pc::sim::SimMachine& machine, history::Recorder& file, Learner& learner,
       const SessionSettings& settings, SessionResult& result)
      : machine_(machine), file_(file), learner_(learner), settings_(settings), result_(result) {}

  void record(history::Event event) override {
    if (const auto* round = std::get_if<history::RoundStarted>(&event)) {
      tempo_ = round->tempo;
      ++result_.rounds;
      // Two entries are added per round, so round r, counted from 0, has its rows at 2r and 2r +
      // 1.
      for (const int row : {1, 2}) result_.rows_at_round_start.push_back(row_text(row));
    } else if (const auto* character = std::get_if<history::CharacterStarted>(&event)) {
      hear(*character);
    } else if (std::holds_alternative<history::RoundEnded>(event)) {
      learner_.round_ended(now_ms());
      // Replaced at each round's end, so the result keeps the screen of the last round that ended.
      result_.screen.clear();
      for (int row = 0; row < pc::kTextRows; ++row) result_.screen.push_back(row_text(row));
      const pc::Nanoseconds at = machine_.now() + pc::milliseconds(800);
      // The length is checked only here, so a round under way is played out past it. A rounds
      // setting of 0 sets no limit on their number.
      if (machine_.now() >= settings_.length ||
          (settings_.rounds > 0 && result_.rounds >= settings_.rounds)) {
        machine_.schedule_key(at, pc::printable_key('N'));
      } else {
        machine_.schedule_key(at, pc::printable_key('Y'));
        type_settings(at + pc::milliseconds(500));
      }
    }
    // Last, because the move empties the event that the pointers above look into.
    file_.record(std::move(event));
  }

  // The speed and the count at the round's two questions.
  void type_settings(pc::Nanoseconds at) {
    for (const std::string& answer :
         {std::to_string(settings_.wpm), std::to_string(settings_.characters)}) {
      // The digits and Enter share one moment and rely on being scheduled in typing order. For 20
      // words per minute that is 2, 0, Enter; the count follows 300 ms later.
      for (const char c : answer) machine_.schedule_key(at, pc::printable_key(c));
      machine_.schedule_key(at, kEnter);
      at += pc::milliseconds(300);
    }
  }

 private:
  std::int64_t now_ms() const { return settings_.wall_clock_ms + machine_.now() / 1'000'000; }

  std::string row_text(int row) const {
    const pc::VideoSnapshot screen = machine_.video().snapshot();
    std::string text;
    for (int column = 0; column < screen.columns; ++column) {
      text += static_cast<char>(screen.cell(row, column).character);
    }
    // On a blank row the search returns npos, and npos + 1 wraps to 0, so the whole text is
    // erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }

  void hear(const history::CharacterStarted& sent) {
    // drawn and shown grow together: position i in both describes the same sending.
    result_.drawn += sent.character;
    result_.shown += sent.shown ? '1' : '0';
    const pc::Nanoseconds sound =
        history::course::sound_passes(sent.character, tempo_) * pc::milliseconds(10);
    const Reply reply = learner_.reply(sent.character, sent.shown, sound, now_ms());
    for (const Reply::Key& key : reply.keys) {
      // The learner's times count from the end of the sound, so the sound's length is added here.
      machine_.schedule_key(machine_.now() + sound + key.after, key.key);
    }
  }

  pc::sim::SimMachine& machine_;
  history::Recorder& file_;
  Learner& learner_;
  const SessionSettings& settings_;
  SessionResult& result_;
  // Set by RoundStarted, which has to come before the round's first character for the sound's
  // length to be right.
  double tempo_ = 0;
};

}  // namespace

pc::Keystroke answer_key(char character) {
  return pc::printable_key(character);
}

Reply right_after(char character, pc::Nanoseconds after) {
  return {{{after, answer_key(character)}}};
}

Reply wrong_then_right(char character, char wrong, pc::Nanoseconds after) {
  return {{{after, answer_key(wrong)}, {after + pc::milliseconds(400), answer_key(character)}}};
}

Reply SteadyLearner::reply(char character, bool shown, pc::Nanoseconds /*sound*/,
                           std::int64_t /*now_ms*/) {
  constexpr pc::Nanoseconds kReaction = pc::milliseconds(300);
  // Characters sent with their letter shown are answered right and not counted, so they do not
  // shift the positions that wrong_at picks.
  if (!shown) {
    ++counted_;
    if (const auto mistake = mistakes.find(character); mistake != mistakes.end()) {
      // Copied out before the erase invalidates the iterator. Each planned mistake is made once,
      // then the character is answered right again.
      const char wrong = mistake->second;
      mistakes.erase(mistake);
      return wrong_then_right(character, wrong, kReaction);
    }
    if (wrong_at(counted_)) return wrong_then_right(character, '#', kReaction);
  }
  return right_after(character, kReaction);
}

SessionResult run_session(Learner& learner, const SessionSettings& settings) {
  SessionResult result;
  pc::MachineConfig config;
  config.clock_at_start = settings.clock;
  pc::sim::SimMachine machine(config);
  // An hour beyond the wanted length, so a run that never reaches its end is stopped and reported
  // as status -1.
  machine.set_time_limit(settings.length + pc::seconds(3600));
  const std::int64_t start_ms = settings.wall_clock_ms;
  history::FileRecorder file(history::FileRecorder::Settings{
      settings.history,
      false,
      {"copydrill", "0.1.0", start_ms},
      [&machine, start_ms] { return start_ms + machine.now() / 1'000'000; },
      history::FileRecorder::CourseClock::wall_clock});
  Ears ears(machine, file, learner, settings, result);
  // A key ends the title at once; the first round's questions follow.
  machine.schedule_key(0, pc::printable_key('x'));
  ears.type_settings(0);
  // Declared after the machine, file and ears it works with, so it is destroyed before them.
  CopyDrillProgram program(machine, history::DrillLog(ears),
                           settings.course ? CourseChoice{&file, settings.reset} : CourseChoice{});
  try {
    result.status = program.run();
  } catch (const pc::RunStopped&) {
    result.status = -1;
  }
  // Reached after a stopped run as well, so the history is closed either way; a failure to record
  // is kept as text and does not end the session.
  try {
    file.finish();
  } catch (const history::NotRecorded& problem) {
    result.not_recorded = problem.what();
  }
  result.title = machine.program_title();
  return result;
}

}  // namespace copydrill
