/*
 * Turns a session's events into SQLite rows through statements prepared once. write() wraps a
 * batch in a transaction, adds the session row if there is none yet, and hands each event to the
 * apply overload for its type. The overloads share state: a start event keeps the id of the row it
 * inserted, and later events hang their rows on that id. So events have to come in the order they
 * happened, and a character, key or end whose parent is not open is dropped without a row.
 */
#include "history/history_writer.h"

#include <ctime>
#include <string_view>

namespace history {
namespace {

// The SQL of update_character_ compares against these same words, so a word changed here has to
// change there too. "ignored" matches none of its cases and leaves the character's values as they
// were.
const char* judgement_name(Judgement judgement) {
  switch (judgement) {
    case Judgement::good:
      return "good";
    case Judgement::wrong:
      return "wrong";
    case Judgement::repeat:
      return "repeat";
    case Judgement::skip:
      return "skip";
    case Judgement::ignored:
      break;
  }
  return "ignored";
}

const char* mode_name(TrainerMode mode) {
  return mode == TrainerMode::practice ? "practice" : "learn";
}

const char* key_name(SendKey key) {
  switch (key) {
    case SendKey::iambic_a:
      return "iambic_a";
    case SendKey::iambic_b:
      return "iambic_b";
    case SendKey::straight:
      break;
  }
  return "straight";
}

// Rounds toward zero: 1'999'999 ns gives 1 ms.
std::int64_t milliseconds_of(std::int64_t ns) {
  return ns / 1'000'000;
}

}  // namespace

std::string utc_text(std::int64_t unix_ms) {
  const std::time_t seconds = static_cast<std::time_t>(unix_ms / 1000);
  std::tm parts{};
  gmtime_r(&seconds, &parts);
  char text[32];
  const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
  char milliseconds[8];
  // The remainder is padded to three digits, so that texts of equal length sort by time:
  // 1'797'757'200'007 becomes 2026-12-20 09:00:00.007.
  std::snprintf(milliseconds, sizeof milliseconds, ".%03d", static_cast<int>(unix_ms % 1000));
  return std::string(text, length) + milliseconds;
}

// Preparing compiles each statement against the schema, so the tables must exist before a writer
// is built. The connection is held by reference and has to outlive the writer.
HistoryWriter::HistoryWriter(sql::Connection& connection, const SessionStarted& session)
    : connection_(connection),
      insert_round_(connection.prepare(
          "INSERT INTO rounds (session_id, number, started_at, started_ms, speed, tempo, "
          "character_count) VALUES (?, ?, ?, ?, ?, ?, ?)")),
      insert_character_(connection.prepare(
          "INSERT INTO characters (round_id, number, character) VALUES (?, ?, ?)")),
      insert_key_(connection.prepare(
          "INSERT INTO keys (character_id, seq, code, pass, judgement) VALUES (?, ?, ?, ?, ?)")),
      update_character_(connection.prepare(
          "UPDATE characters SET"
          " first_try = coalesce(first_try, CASE WHEN ?2 IN ('good', 'wrong', 'skip') THEN ?2 END),"
          " wrong_count = wrong_count + (?2 = 'wrong'),"
          " repeats = repeats + (?2 = 'repeat'),"
          " outcome = CASE ?2 WHEN 'good' THEN 'answered' WHEN 'skip' THEN 'skipped'"
          " ELSE outcome END,"
          " passes = CASE WHEN ?2 IN ('good', 'skip') THEN ?3 ELSE passes END"
          " WHERE id = ?1")),
      end_round_(connection.prepare(
          "UPDATE rounds SET good_count = ?, bad_count = ?, reaction_factor = ?, rating = ? "
          "WHERE id = ?")),
      insert_setting_(connection.prepare(
          "INSERT INTO trainer_settings (session_id, change, started_at, started_ms, ended_ms, "
          "mode, wpm_rate, char_rate, frequency, group_number, previous_groups) "
          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")),
      end_setting_(connection.prepare("UPDATE trainer_settings SET ended_ms = ? WHERE id = ?")),
      insert_trainer_character_(
          connection.prepare("INSERT INTO trainer_characters (setting_id, at_ms, kind, character) "
                             "VALUES (?, ?, ?, ?)")),
      insert_send_round_(connection.prepare(
          "INSERT INTO send_rounds (session_id, number, started_at, started_ms, wpm, frequency, "
          "key, material) VALUES (?, ?, ?, ?, ?, ?, ?, ?)")),
      insert_sent_character_(connection.prepare(
          "INSERT INTO sent_characters (round_id, number, at_ms, target, decoded, pattern, "
          "space_before_ms, word_before) VALUES (?, ?, ?, ?, ?, ?, ?, ?)")),
      insert_sent_mark_(connection.prepare("INSERT INTO sent_marks (character_id, seq, mark_ms, "
                                           "space_after_ms) VALUES (?, ?, ?, ?)")),
      end_send_round_(connection.prepare(
          "UPDATE send_rounds SET ended_ms = ?, sent_count = ?, right_count = ?, rating = ? "
          "WHERE id = ?")),
      session_(session) {}

void HistoryWriter::write(std::span<const StampedEvent> events) {
  if (events.empty()) return;
  // Takes the write lock at once, so a busy database is reported before anything of the batch is
  // written.
  connection_.execute("BEGIN IMMEDIATE");
  try {
    // The session is written with its first event: a run that drilled nothing leaves nothing.
    if (session_id_ == 0) {
      connection_.prepare("INSERT INTO sessions (program, version, started_at) VALUES (?, ?, ?)")
          .run(session_.program, session_.version, utc_text(session_.wall_clock_ms));
      session_id_ = connection_.last_insert_id();
    }
    for (const StampedEvent& stamped : events) {
      // Set before apply, whose overloads read it for the started_at texts.
      wall_clock_ms_ = stamped.wall_clock_ms;
      apply(stamped.event);
    }
    connection_.execute("COMMIT");
  } catch (...) {
    // Goes to SQLite directly and ignores the result: an exception thrown here would replace the
    // one being passed on.
    sqlite3_exec(connection_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

void HistoryWriter::apply(const Event& event) {
  // A new alternative of Event needs an overload of its own; without one it would convert back to
  // Event and this would call itself endlessly.
  std::visit([this](const auto& e) { apply(e); }, event);
}

void HistoryWriter::apply(const RoundStarted& event) {
  const std::int64_t at_ms = milliseconds_of(event.at_ns);
  insert_round_.run(session_id_, ++round_number_, utc_text(wall_clock_ms_), at_ms, event.speed,
                    event.tempo, event.character_count);
  round_id_ = connection_.last_insert_id();
  // A key that comes before the new round's first character must not land on the last character of
  // the round before.
  character_id_.reset();
}

void HistoryWriter::apply(const CharacterStarted& event) {
  if (!round_id_) return;
  insert_character_.run(*round_id_, event.number, std::string_view(&event.character, 1));
  character_id_ = connection_.last_insert_id();
  key_seq_ = 0;
}

void HistoryWriter::apply(const KeyJudged& event) {
  if (!character_id_) return;
  const char* judgement = judgement_name(event.judgement);
  insert_key_.run(*character_id_, ++key_seq_, event.code, event.pass, judgement);
  // Wrong then good leaves first_try 'wrong', wrong_count one higher, outcome 'answered' and the
  // pass of the good key: coalesce keeps the first try once it is set. A repeat before them adds
  // to repeats but does not set first_try.
  update_character_.run(*character_id_, judgement, event.pass);
}

void HistoryWriter::apply(const RoundEnded& event) {
  if (!round_id_) return;
  end_round_.run(event.good_count, event.bad_count, event.reaction_factor, event.rating,
                 *round_id_);
  // With both ids cleared, characters and keys are dropped until the next RoundStarted.
  round_id_.reset();
  character_id_.reset();
}

void HistoryWriter::end_setting(std::int64_t at_ns) {
  // The id stays set, so later events can move the same setting's end forward again.
  if (setting_id_) end_setting_.run(milliseconds_of(at_ns), *setting_id_);
}

void HistoryWriter::apply(const SettingChanged& event) {
  // Must run before the insert, while setting_id_ still names the setting being left; its end is
  // then the new one's start.
  end_setting(event.at_ns);
  const std::int64_t at_ms = milliseconds_of(event.at_ns);
  const TrainerSetting& s = event.setting;
  // ended_ms begins equal to started_ms and moves on with each character, so a stretch cut short
  // still has an end. The group is stored counted from 1: group 2 is written as 3.
  insert_setting_.run(session_id_, event.change, utc_text(wall_clock_ms_), at_ms, at_ms,
                      mode_name(s.mode), int{s.wpm_rate}, int{s.char_rate}, int{s.frequency},
                      s.group + 1, s.previous_groups ? 1 : 0);
  setting_id_ = connection_.last_insert_id();
}

void HistoryWriter::apply(const TrainerCharacter& event) {
  if (!setting_id_) return;
  end_setting(event.at_ns);
  insert_trainer_character_.run(*setting_id_, milliseconds_of(event.at_ns),
                                event.sent ? "sent" : "typed",
                                std::string_view(&event.character, 1));
}

void HistoryWriter::apply(const SendRoundStarted& event) {
  insert_send_round_.run(session_id_, ++send_round_number_, utc_text(wall_clock_ms_),
                         milliseconds_of(event.at_ns), event.wpm, int{event.frequency},
                         key_name(event.key), event.material);
  send_round_id_ = connection_.last_insert_id();
  sent_number_ = 0;
}

void HistoryWriter::apply(const CharacterSent& event) {
  if (!send_round_id_) return;
  // Values that do not apply are passed as empty optionals: a target of 0, or a space that is not
  // above 0.
  std::optional<std::string_view> target;
  if (event.target != 0) target = std::string_view(&event.target, 1);
  std::optional<double> space_before;
  if (event.space_before_ms > 0) space_before = event.space_before_ms;
  insert_sent_character_.run(*send_round_id_, ++sent_number_, milliseconds_of(event.at_ns), target,
                             event.decoded, event.pattern, space_before, event.word_before ? 1 : 0);
  // Taken before the marks go in, since their inserts can move the connection's last id.
  const std::int64_t character_id = connection_.last_insert_id();
  for (std::size_t i = 0; i < event.marks_ms.size(); ++i) {
    std::optional<double> space_after;
    // A space belongs to the mark before it: marks {180, 60, 180} with spaces {60, 60} leave the
    // third mark without one.
    if (i < event.spaces_ms.size()) space_after = event.spaces_ms[i];
    insert_sent_mark_.run(character_id, static_cast<int>(i) + 1, event.marks_ms[i], space_after);
  }
}

void HistoryWriter::apply(const SendRoundEnded& event) {
  if (!send_round_id_) return;
  end_send_round_.run(milliseconds_of(event.at_ns), event.sent, event.right, event.rating,
                      *send_round_id_);
  send_round_id_.reset();
}

void HistoryWriter::apply(const SessionEnded& event) {
  // Stretches the open setting, if there is one, to the session's end.
  end_setting(event.at_ns);
}

}  // namespace history
