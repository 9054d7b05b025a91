// libFuzzer target for the key decoder: arbitrary bytes, split into reads at arbitrary times.
// Checks what must always hold: no crash, a pending sequence never waits past its timeout, and
// the split into reads does not change what comes out.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "pc/host/terminal/key_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using pc::host::KeyDecoder;
  using pc::host::TerminalInput;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  // All at once, at one instant.
  KeyDecoder whole;
  std::vector<TerminalInput> expected;
  whole.feed(bytes, 0, expected);

  // One byte a read, at the same instant.
  KeyDecoder split;
  std::vector<TerminalInput> got;
  for (char c : bytes) split.feed(std::string_view(&c, 1), 0, got);
  if (got != expected) std::abort();

  // Reads whose lengths and gaps come from the data itself.
  KeyDecoder timed;
  std::vector<TerminalInput> out;
  pc::Nanoseconds now = 0;
  for (std::size_t i = 0; i < size;) {
    const std::size_t length = 1 + data[i] % 7;
    now += pc::milliseconds(data[i] % 64);
    timed.feed(bytes.substr(i, length), now, out);
    if (const auto deadline = timed.deadline();
        deadline && *deadline > now + KeyDecoder::kEscapeTimeout) {
      std::abort();
    }
    i += length;
  }
  timed.advance(now + pc::seconds(1), out);
  if (timed.deadline()) std::abort();
  return 0;
}
