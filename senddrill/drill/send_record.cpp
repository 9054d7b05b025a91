/*
 * Turns what the drill knows of a round into history events and hands them to the recorder.
 * Building a line's events (sent_characters) is kept apart from recording them (line_sent), so a
 * caller can use the same events elsewhere too. Stamps stay in nanoseconds, while lengths become
 * milliseconds. SendRecord keeps no state beyond its reference to the recorder, so the order of
 * round start, lines, round end and session end rests with the caller.
 */
#include "senddrill/drill/send_record.h"

#include "senddrill/keying/morse_table.h"

namespace senddrill {
namespace {

double ms(pc::Nanoseconds length) {
  return static_cast<double>(length) / 1e6;
}

history::SendKey send_key(KeyKind key) {
  switch (key) {
    case KeyKind::straight:
      break;
    case KeyKind::iambic_a:
      return history::SendKey::iambic_a;
    case KeyKind::iambic_b:
      return history::SendKey::iambic_b;
  }
  // The straight key breaks out to here, as would a value outside the enum.
  return history::SendKey::straight;
}

}  // namespace

void SendRecord::round_started(pc::Nanoseconds at, const SendSettings& settings,
                               const std::string& material) {
  recorder_.record(history::SendRoundStarted{at, static_cast<double>(settings.wpm),
                                             static_cast<std::int16_t>(settings.frequency),
                                             send_key(settings.key), material});
}

std::vector<history::CharacterSent> sent_characters(pc::Nanoseconds at,
                                                    const std::vector<CharacterTiming>& line) {
  std::vector<history::CharacterSent> events;
  // The last character that had marks, so a space is measured across characters asked for but not
  // sent.
  const CharacterTiming* before = nullptr;
  for (const CharacterTiming& c : line) {
    history::CharacterSent sent;
    sent.at_ns = c.marks.empty() ? at : c.marks.front().start;
    sent.target = c.target;
    if (c.read != 0 && c.read != kUnknownCharacter) sent.decoded = std::string(1, c.read);
    sent.pattern = c.pattern;
    // Marks at 0-60 ms and 120-300 ms give marks 60 and 180 and one space of 60: one space fewer
    // than marks.
    for (std::size_t i = 0; i < c.marks.size(); ++i) {
      sent.marks_ms.push_back(ms(c.marks[i].length()));
      if (i > 0) sent.spaces_ms.push_back(ms(c.marks[i].start - c.marks[i - 1].end));
    }
    if (before != nullptr && !c.marks.empty()) {
      sent.space_before_ms = ms(c.marks.front().start - before->marks.back().end);
      sent.word_before = before->word_after;
    }
    // A character without marks must not be kept here, as back() on its empty marks would be
    // undefined.
    if (!c.marks.empty()) before = &c;
    events.push_back(std::move(sent));
  }
  return events;
}

void SendRecord::line_sent(const std::vector<history::CharacterSent>& line) {
  for (const history::CharacterSent& sent : line) recorder_.record(sent);
}

void SendRecord::round_ended(pc::Nanoseconds at, int asked, int right, const std::string& rating) {
  recorder_.record(history::SendRoundEnded{at, asked, right, rating});
}

void SendRecord::ended(pc::Nanoseconds at) {
  recorder_.record(history::SessionEnded{at});
}

}  // namespace senddrill
