#pragma once

#include <cstdint>

namespace copydrill::sound_place {

// Where the tone player stopped, shown after a fatal error as "7000:00NN". One code per failing
// step, stable across versions so that a reported address always names the same check.
inline constexpr std::uint32_t kUnknownCommand = 0x7000'0001;        // not a command letter
inline constexpr std::uint32_t kMissingArgument = 0x7000'0002;       // required number absent
inline constexpr std::uint32_t kTempoOutOfRange = 0x7000'0003;       // "T" outside 32..255
inline constexpr std::uint32_t kLengthOutOfRange = 0x7000'0004;      // "L" outside 1..64
inline constexpr std::uint32_t kNoteOutOfRange = 0x7000'0005;        // "N" outside 0..84
inline constexpr std::uint32_t kRestOutOfRange = 0x7000'0006;        // "P" outside 0..64
inline constexpr std::uint32_t kOctaveOutOfRange = 0x7000'0007;      // "O" outside 0..6
inline constexpr std::uint32_t kNoteLengthOutOfRange = 0x7000'0008;  // length after a letter > 64
inline constexpr std::uint32_t kBadModeLetter = 0x7000'0009;      // "M" not followed by B F L N S
inline constexpr std::uint32_t kSignOutsideOctave = 0x7000'000A;  // "C-", "E#", "F-", "B#"
inline constexpr std::uint32_t kShortReference = 0x7000'000B;     // fewer than 3 bytes after "="
inline constexpr std::uint32_t kShortSubStringReference = 0x7000'000C;  // same after "X"
inline constexpr std::uint32_t kCharacterAfterFifthDigit = 0x7000'000D;
inline constexpr std::uint32_t kDottedDurationTooLong = 0x7000'000E;  // beyond 16 bits
inline constexpr std::uint32_t kUnknownVariable = 0x7000'000F;  // handle names no such variable
inline constexpr std::uint32_t kArgumentTypeMismatch = 0x7000'0010;   // "=" not a number
inline constexpr std::uint32_t kSubStringTypeMismatch = 0x7000'0011;  // "X" not a text
inline constexpr std::uint32_t kArgumentOverflow = 0x7000'0012;       // real rounds outside 16 bits
inline constexpr std::uint32_t kSubStringsTooDeep = 0x7000'0013;      // "X" nested too deeply
inline constexpr std::uint32_t kBadToneFrequency = 0x7000'0014;       // queue_tone frequency
inline constexpr std::uint32_t kBadToneDuration = 0x7000'0015;        // queue_tone duration

}  // namespace copydrill::sound_place
