/*
 * Holds the trainer's screen texts as compile-time constants whose layout other code depends on.
 * The screen functions fill the %d places in order and count on the newlines that open a question,
 * and the help and status texts repeat the groups of CHARSET, so a change to the set has to be
 * made here too.
 */
#pragma once

#include <array>
#include <string_view>

namespace grouptrainer {

// Everything the trainer writes apart from the Morse characters. "\n" is a newline; "%d" a
// signed decimal filled in when the text is written.
inline constexpr std::string_view kBannerText = "\n\n* * * * *   TAMBRIX   * * * * *";
// The two leading newlines are part of the contract: take_back_question blanks the row two below
// the starting one.
inline constexpr std::string_view kWpmRateQuestion = "\n\nInput words per minute rate - ";
inline constexpr std::string_view kCharRateQuestion = "\n\nInput character rate (wpm) - ";
inline constexpr std::string_view kFrequencyQuestion = "\n\nInput audio frequency - ";

inline constexpr std::string_view kCharRatePrompt = "Character rate = %d.  Input new rate - ";
inline constexpr std::string_view kFrequencyPrompt = "Frequency = %d.  Input new frequency - ";
inline constexpr std::string_view kWpmRatePrompt = "Wpm rate = %d.  Input new rate - ";

// wpm_rate, char_rate, group + 1 and previous_groups.
inline constexpr std::string_view kStatusText =
    "w%d c%d %d%d 1=.EJIQ 2=?TYAZ 3=,RCSO 4=58NDP 5=62XHF 6=49MGU 7=70KBL 8=-31VW";

// The first eight lines follow the group order, with their five characters at columns 36, 39, 42,
// 45 and 48. With fifteen lines, the help fills rows 5 to 19 and stays clear of row 24.
inline constexpr std::array<std::string_view, 15> kHelpLines = {
    "F1...............................   .  E  J  I  Q",
    "F2...............................   ?  T  Y  A  Z",
    "F3...............................   ,  R  C  S  O",
    "F4...............................   5  8  N  D  P",
    "F5...............................   6  2  X  H  F",
    "F6...............................   4  9  M  G  U",
    "F7...............................   7  0  K  B  L",
    "F8...............................   -  3  1  V  W",
    "F9..................Toggle previous groups on/off",
    "F10.......Toggle between learn and practice modes",
    "Alt-C.......................Change character rate",
    "Alt-F......................Change audio frequency",
    "Alt-H......................Display this help menu",
    "Alt-W.............................Change wpm rate",
    "Alt-X...........................Exit this program",
};
inline constexpr std::string_view kPressEnterText = "Press -ENTER- to continue...";

}  // namespace grouptrainer
