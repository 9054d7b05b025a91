/*
 * Gets the text that sox and multimon-ng hear in a WAV file and brings the text a test expects to
 * the same form, both through one blank-dropping helper, so that the two can be compared character
 * for character.
 */
#include "tests/support/independent_decoder.h"

#include <cstdlib>

#include "tests/support/process.h"

namespace proof {

namespace {

std::string without_blanks(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c != ' ' && c != '\n' && c != '\r') out += c;
  }
  return out;
}

}  // namespace

bool independent_decoder_available() {
  // The shell's status is 0 only if both programs are found.
  return std::system("command -v multimon-ng >/dev/null 2>&1 && command -v sox >/dev/null 2>&1") ==
         0;
}

std::string decode_independently(const std::string& wav_path, int dot_ms) {
  // Two seconds of silence after the end, so the last character is let out.
  return without_blanks(
      test_support::run_command("sox " + test_support::shell_quoted(wav_path) +
                                " -t raw -r 22050 -e signed -b 16 -c 1 - pad 0 2 2>/dev/null"
                                " | multimon-ng -q -t raw -a MORSE_CW -y -d " +
                                std::to_string(dot_ms) + " -g " + std::to_string(dot_ms) +
                                " - 2>/dev/null")
          .output);
}

// A text such as "K - 7" comes out as "K=7".
std::string as_decoded(const std::string& text) {
  std::string out = without_blanks(text);
  for (char& c : out) {
    if (c == '-') c = '=';
  }
  return out;
}

}  // namespace proof
