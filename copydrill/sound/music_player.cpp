/*
 * Carries out a music string command by command. play_music puts a MusicReader over the string,
 * and StringRun takes commands and their arguments from it, either changing the settings or
 * queueing tones and rests on the tone player. The settings are reached by reference and not reset
 * here, so a later string starts with what an earlier one left. A bad command or argument throws
 * FatalError with its place, and the commands before it stay in effect.
 */
#include "copydrill/sound/music_player.h"

#include "copydrill/console/base/fatal_error.h"
#include "copydrill/sound/music_reader.h"
#include "copydrill/sound/note_timing.h"
#include "copydrill/sound/sound_error_places.h"

namespace copydrill {
namespace {

constexpr int kMinTempo = 32;
constexpr int kMaxTempo = 255;
constexpr int kMaxLength = 64;

[[noreturn]] void reject(std::uint32_t place) {
  throw FatalError(ErrorKind::illegal_function_call, place);
}

// A required argument, checked against its range.
int required_argument(MusicReader& reader, int lowest, int highest, std::uint32_t place) {
  const auto value = reader.read_argument();
  // A missing argument is reported under one place for all commands, a value out of range under
  // the place of its own command.
  if (!value) reject(sound_place::kMissingArgument);
  if (*value < lowest || *value > highest) reject(place);
  return *value;
}

// Step within the octave of a note letter "A" to "G", or -1 for another character.
int letter_step(std::uint8_t letter) {
  // Semitones above C. E to F and B to the next C are one semitone apart, the other neighbours
  // two.
  switch (letter) {
    case 'C':
      return 0;
    case 'D':
      return 2;
    case 'E':
      return 4;
    case 'F':
      return 5;
    case 'G':
      return 7;
    case 'A':
      return 9;
    case 'B':
      return 11;
    default:
      return -1;
  }
}

class StringRun {
 public:
  StringRun(TonePlayer& tones, MusicReader& reader)
      : tones_(tones), settings_(tones.settings()), reader_(reader) {}

  // Each command has to take its arguments and dots off the reader, since whatever it leaves is
  // read as the next command.
  void run() {
    while (const auto command = reader_.next_command()) perform(*command);
  }

 private:
  void perform(std::uint8_t command) {
    switch (command) {
      case 'M':
        set_mode();
        return;
      case 'T':
        // The check comes before the assignment, so a rejected value leaves the old tempo in
        // force. Length and octave work the same way.
        settings_.tempo =
            required_argument(reader_, kMinTempo, kMaxTempo, sound_place::kTempoOutOfRange);
        return;
      case 'L':
        settings_.length =
            required_argument(reader_, 1, kMaxLength, sound_place::kLengthOutOfRange);
        return;
      case 'O':
        settings_.octave = required_argument(reader_, kLowestOctave, kHighestOctave,
                                             sound_place::kOctaveOutOfRange);
        return;
      case 'N': {
        // The number names only the pitch; the duration comes from the current L setting and the
        // dots that follow.
        const int note = required_argument(reader_, 0, kHighestNote, sound_place::kNoteOutOfRange);
        const std::uint16_t duration = dotted(settings_.length);
        // Note 0 is a rest. It takes the whole duration as one silence and is not split by the
        // articulation.
        if (note == 0) {
          tones_.queue_tone(0, duration);
        } else {
          sound_note(note_frequency(note), duration);
        }
        return;
      }
      case 'P': {
        const int length = required_argument(reader_, 0, kMaxLength, sound_place::kRestOutOfRange);
        if (length == 0) {
          // The dots still have to be read, or the first one would be taken for a command and
          // rejected.
          reader_.read_dots();  // nothing, however dotted
          return;
        }
        tones_.queue_tone(0, dotted(length));
        return;
      }
      case 'X':
        // The reader moves into the named text, and the loop in run gets its commands from there.
        // No second StringRun is made.
        reader_.enter_sub_string();
        return;
      default:
        break;
    }
    const int step = letter_step(command);
    if (step < 0) reject(sound_place::kUnknownCommand);
    play_letter(step);
  }

  void set_mode() {
    const auto letter = reader_.peek();
    if (!letter) reject(sound_place::kBadModeLetter);
    // After M the letters L and N choose an articulation; they are not the length and note
    // commands here.
    switch (*letter) {
      case 'B':
        settings_.background = true;
        break;
      case 'F':
        settings_.background = false;
        break;
      case 'L':
        settings_.articulation = Articulation::legato;
        break;
      case 'N':
        settings_.articulation = Articulation::normal;
        break;
      case 'S':
        settings_.articulation = Articulation::staccato;
        break;
      default:
        reject(sound_place::kBadModeLetter);
    }
    // Taken only once it is known to be a mode letter; until then it was just looked at.
    reader_.take();
  }

  void play_letter(int step) {
    const auto sign = reader_.peek();
    if (sign == '#' || sign == '+' || sign == '-') {
      reader_.take();
      // Only the steps inside the octave exist: "C-", "E#", "F-" and "B#" do not.
      const bool sharp = sign != '-';
      if ((sharp && (step == 4 || step == 11)) || (!sharp && (step == 0 || step == 5))) {
        reject(sound_place::kSignOutsideOctave);
      }
      // D- goes from 2 to 1, the same step as C#. The check above keeps the result within 0 to 11.
      step += sharp ? 1 : -1;
    }
    int length = settings_.length;
    if (const auto given = reader_.read_digits()) {
      if (*given > kMaxLength) reject(sound_place::kNoteLengthOutOfRange);
      // A length given here holds for this note alone. 0 counts as none given, so C0 lasts as long
      // as a plain C.
      if (*given != 0) length = *given;
    }
    sound_note(step_frequency(settings_.octave, step), dotted(length));
  }

  // The duration of a note or rest of 1/length, with the dots that follow it.
  std::uint16_t dotted(int length) {
    // The dots stand last in a note or rest, so number, sign and length must be read before this
    // call.
    const int dots = reader_.read_dots();
    const auto duration = dotted_duration(note_duration(settings_.tempo, length), dots);
    if (!duration) reject(sound_place::kDottedDurationTooLong);
    return *duration;
  }

  void sound_note(int frequency, std::uint16_t duration) {
    // Tone and rest come out of the one duration, with the rest after the tone. The articulation
    // is the one in force now; a later M command does not change notes already queued.
    const NoteParts parts = articulate(settings_.articulation, duration);
    tones_.queue_tone(frequency, parts.tone);
    if (parts.rest != 0) tones_.queue_tone(0, parts.rest);
  }

  TonePlayer& tones_;
  MusicSettings& settings_;
  MusicReader& reader_;
};

}  // namespace

void MusicPlayer::play_music(std::string_view music) {
  // A named variable because StringRun keeps a reference to the reader, which has to last until
  // run returns.
  MusicReader reader(music, variables_);
  StringRun(tones_, reader).run();
}

}  // namespace copydrill
