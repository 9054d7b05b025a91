#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "history/events.h"
#include "history/sqlite.h"

namespace history {

// Writes one session's events into an open history, in the order they happen; the session
// itself with the first of them. Each call is one transaction, so what it wrote is there even
// if the program is killed right after. Throws sql::Error when the database refuses.
class HistoryWriter {
 public:
  HistoryWriter(sql::Connection& connection, const SessionStarted& session);

  void write(std::span<const StampedEvent> events);

  // 0 until the first event is written.
  std::int64_t session_id() const { return session_id_; }

 private:
  void apply(const Event& event);
  void apply(const RoundStarted& event);
  void apply(const CharacterStarted& event);
  void apply(const KeyJudged& event);
  void apply(const RoundEnded& event);
  void apply(const SettingChanged& event);
  void apply(const TrainerCharacter& event);
  void apply(const SendRoundStarted& event);
  void apply(const CharacterSent& event);
  void apply(const SendRoundEnded& event);
  void apply(const SessionEnded& event);
  void end_setting(std::int64_t at_ns);

  sql::Connection& connection_;
  std::int64_t wall_clock_ms_ = 0;  // of the event being written
  std::int64_t session_id_ = 0;
  int round_number_ = 0;
  std::optional<std::int64_t> round_id_;
  std::optional<std::int64_t> character_id_;
  int key_seq_ = 0;
  std::optional<std::int64_t> setting_id_;
  int send_round_number_ = 0;
  std::optional<std::int64_t> send_round_id_;
  int sent_number_ = 0;
  sql::Statement insert_round_;
  sql::Statement insert_character_;
  sql::Statement insert_key_;
  sql::Statement update_character_;
  sql::Statement end_round_;
  sql::Statement insert_setting_;
  sql::Statement end_setting_;
  sql::Statement insert_trainer_character_;
  sql::Statement insert_send_round_;
  sql::Statement insert_sent_character_;
  sql::Statement insert_sent_mark_;
  sql::Statement end_send_round_;
  SessionStarted session_;
};

// 'YYYY-MM-DD HH:MM:SS.SSS' in UTC for a Unix time in milliseconds.
std::string utc_text(std::int64_t unix_ms);

}  // namespace history
