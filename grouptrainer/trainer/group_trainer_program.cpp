#include "grouptrainer/trainer/group_trainer_program.h"

#include "grouptrainer/console/number_text.h"
#include "grouptrainer/console/program_end.h"
#include "grouptrainer/trainer/character_set.h"
#include "grouptrainer/trainer/rates.h"
#include "grouptrainer/trainer/screen_texts.h"
#include "grouptrainer/trainer/screens.h"

namespace grouptrainer {
namespace {

constexpr KeyCode kF1 = extended_key_code(0x3B);
constexpr KeyCode kF8 = extended_key_code(0x42);
constexpr KeyCode kF9 = extended_key_code(0x43);
constexpr KeyCode kF10 = extended_key_code(0x44);
constexpr KeyCode kAltC = extended_key_code(0x2E);
constexpr KeyCode kAltF = extended_key_code(0x21);
constexpr KeyCode kAltH = extended_key_code(0x23);
constexpr KeyCode kAltW = extended_key_code(0x11);
constexpr KeyCode kAltX = extended_key_code(0x2D);

constexpr std::int16_t kTextAreaLastRow = 23;
constexpr std::int16_t kLastColumn = kScreenColumns - 1;

// Learn mode sounds the characters of the set, small letters as capitals.
bool is_accepted_character(KeyCode key) {
  return (key >= ',' && key <= '.') || (key >= '0' && key <= '9') || key == '?' ||
         (key >= 'A' && key <= 'Z') || (key >= 'a' && key <= 'z');
}

}  // namespace

GroupTrainerProgram::GroupTrainerProgram(pc::Machine& machine, TimingStyle style,
                                         history::TrainerLog log)
    : speaker_(machine),
      console_(machine, speaker_),
      keyer_(make_keyer(style, speaker_)),
      log_(std::move(log)) {}

// A `ProgramEnd` thrown at any depth below becomes the exit status. Each way out logs the end
// once, the rethrowing one included.
int GroupTrainerProgram::run() {
  int status = 0;
  try {
    start_up();
    log_setting();
    run_loop();
  } catch (const ProgramEnd& end) {
    status = end.exit_status();
  } catch (...) {
    log_.ended(console_.now());  // a headless run whose script is used up ends here
    throw;
  }
  log_.ended(console_.now());
  return status;
}

void GroupTrainerProgram::log_setting() {
  log_.setting_is(console_.now(),
                  {wpm_rate_, char_rate_, frequency_, group_, previous_groups_,
                   practice_mode_ ? history::TrainerMode::practice : history::TrainerMode::learn});
}

void GroupTrainerProgram::start_up() {
  random_.seed_random(console_.time_of_day().seconds);
  group_ = 0;
  previous_groups_ = false;
  practice_mode_ = false;
  group_position_ = 0;

  console_.clear_screen();
  console_.set_cursor(0, 0);
  console_.put_string(kBannerText);
  ask_wpm_rate();
  ask_char_rate();
  ask_frequency();

  keyer_->set_rates(char_rate_, wpm_rate_);
  keyer_->set_frequency(frequency_);
  show_help(console_);
  show_status();
}

// Only rates with a sound meaning are taken: any other reply asks again, in the same place.
void GroupTrainerProgram::ask_wpm_rate() {
  const CursorPosition before = console_.get_cursor();
  for (;;) {
    // Starting each try from 0 makes a reply without a number count as 0, not as the value of a
    // rejected try.
    wpm_rate_ = 0;
    ask_number(console_, kWpmRateQuestion, wpm_rate_);
    if (is_valid_rate(wpm_rate_)) return;
    take_back_question(console_, before);
  }
}

// A character rate below the words-per-minute rate (none given included) is raised to it; one
// above the highest rate, or out of the 16-bit range, asks again.
void GroupTrainerProgram::ask_char_rate() {
  const CursorPosition before = console_.get_cursor();
  for (;;) {
    char_rate_ = 0;
    const TypedNumber::Kind reply = ask_number(console_, kCharRateQuestion, char_rate_);
    // There is no lower check: with 5 wpm, a reply of -7 passes here and is then raised to 5.
    if (reply != TypedNumber::Kind::out_of_range && char_rate_ <= kHighestRate) break;
    take_back_question(console_, before);
  }
  if (wpm_rate_ > char_rate_) char_rate_ = wpm_rate_;
}

// Any frequency is taken as typed, but one out of the 16-bit range asks again.
void GroupTrainerProgram::ask_frequency() {
  const CursorPosition before = console_.get_cursor();
  while (ask_number(console_, kFrequencyQuestion, frequency_) == TypedNumber::Kind::out_of_range) {
    take_back_question(console_, before);
  }
}

void GroupTrainerProgram::run_loop() {
  for (;;) {
    const KeyCode key = console_.poll_key();
    // Some extended keys, such as Alt-9, give a negative code; they count as no key.
    if (key > 0) {
      handle_key(key);
      // Alt-X leaves only after `handle_key`, so the status line and the log are up to date at the
      // end.
      if (key == kAltX) return;
    } else if (practice_mode_) {
      // One character with its pauses fills the whole pass, so a key typed meanwhile takes effect
      // after it.
      send_practice_character();
    } else {
      console_.wait_key();  // learn mode has nothing to do until a key comes
    }
  }
}

void GroupTrainerProgram::handle_key(KeyCode key) {
  if (key >= kF1 && key <= kF8) {
    group_ = static_cast<std::int16_t>((key - kF1) >> 8);
  } else if (key == kF9) {
    previous_groups_ = !previous_groups_;
  } else if (key == kF10) {
    practice_mode_ = !practice_mode_;
  } else if (key == kAltC) {
    change_char_rate();
  } else if (key == kAltF) {
    change_frequency();
  } else if (key == kAltH) {
    show_help(console_);
  } else if (key == kAltW) {
    change_wpm_rate();
  }

  if (wpm_rate_ > char_rate_) {
    char_rate_ = wpm_rate_;
    keyer_->set_rates(char_rate_, wpm_rate_);
  }
  show_status();
  log_setting();
  if (!practice_mode_ && is_accepted_character(key)) learn_character(key);
}

void GroupTrainerProgram::learn_character(KeyCode key) {
  const auto character = static_cast<std::uint8_t>(key > 'Z' ? key - ('a' - 'A') : key);
  make_room();
  console_.put_char(character);
  log_.character_typed(console_.now(), static_cast<char>(character));
  speaker_.answer_key();
  sound_pattern(index_of_char(character));
}

void GroupTrainerProgram::send_practice_character() {
  const std::int16_t index = random_.draw_index(group_, previous_groups_);
  sound_pattern(index);
  make_room();
  console_.put_char(CHARSET[static_cast<std::size_t>(index)]);
  log_.character_sent(console_.now(), CHARSET[static_cast<std::size_t>(index)]);
  keyer_->keep_character_pause();
  if (group_position_ == kGroupSize - 1) {
    keyer_->keep_group_pause();
    group_position_ = 0;
    // After a wrap onto row 24 the space too needs the room, or it would land on the status line.
    make_room();
    console_.put_char(' ');
  } else {
    ++group_position_;
  }
}

void GroupTrainerProgram::sound_pattern(std::int16_t index) {
  keyer_->send_pattern(patterns[static_cast<std::size_t>(index)]);
}

void GroupTrainerProgram::make_room() {
  // Filling row 23 moves the cursor to row 24, but the scroll waits until something more is to be
  // written.
  if (console_.get_cursor().row > kTextAreaLastRow) {
    console_.scroll_up(1, 0, 0, kTextAreaLastRow, kLastColumn);
    console_.set_cursor(kTextAreaLastRow, 0);
  }
}

std::optional<std::int16_t> GroupTrainerProgram::ask_setting(std::string_view prompt,
                                                             std::int16_t value) {
  // The prompt moves the cursor to row 24; restoring it lets the text go on where it stopped.
  const CursorPosition saved = console_.get_cursor();
  const std::optional<std::int16_t> reply = to_int(change_setting(console_, prompt, value));
  console_.set_cursor(saved);
  return reply;
}

// A rate reply outside 1 to 120 (or out of the 16-bit range) keeps the rate the setting had.
void GroupTrainerProgram::change_char_rate() {
  const std::optional<std::int16_t> reply = ask_setting(kCharRatePrompt, char_rate_);
  if (!reply || !is_valid_rate(*reply)) return;
  char_rate_ = *reply;
  keyer_->set_rates(char_rate_, wpm_rate_);
}

void GroupTrainerProgram::change_wpm_rate() {
  const std::optional<std::int16_t> reply = ask_setting(kWpmRatePrompt, wpm_rate_);
  if (!reply || !is_valid_rate(*reply)) return;
  wpm_rate_ = *reply;
  keyer_->set_wpm_rate(wpm_rate_);  // the rate rule: the unit stays
}

void GroupTrainerProgram::change_frequency() {
  frequency_ = ask_setting(kFrequencyPrompt, frequency_).value_or(frequency_);
  keyer_->set_frequency(frequency_);
}

void GroupTrainerProgram::show_status() {
  grouptrainer::show_status(console_, {wpm_rate_, char_rate_, group_, previous_groups_});
}

}  // namespace grouptrainer
