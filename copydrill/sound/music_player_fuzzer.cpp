// Feeds arbitrary bytes to play_music: every string must either play or be rejected with one of
// the player's errors, without a crash, a hang or a read out of bounds.
//
// Input: bytes 0-1 an integer variable, 2-5 a single real, 6-13 a double real (raw bits, so NaN
// and infinities come up), then, split at FFh bytes, the music string and two text variables.
// The variables have handles 1 (integer), 2 (single), 3 (double), 4 and 5 (texts), so references
// in the input may name them, or name nothing.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "copydrill/console/base/fatal_error.h"
#include "copydrill/sound/music_player.h"
#include "pc/sim/sim_machine.h"

namespace {

template <typename T>
T take_bits(const std::uint8_t* data, std::size_t size, std::size_t offset) {
  unsigned char bytes[sizeof(T)] = {};
  for (std::size_t i = 0; i < sizeof(T) && offset + i < size; ++i) bytes[i] = data[offset + i];
  T value;
  std::memcpy(&value, bytes, sizeof(T));
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace copydrill;
  std::int16_t integer = take_bits<std::int16_t>(data, size, 0);
  Real single = take_bits<Real>(data, size, 2);
  double wide = take_bits<double>(data, size, 6);
  Text parts[3];
  std::size_t part = 0;
  for (std::size_t i = 14; i < size; ++i) {
    if (data[i] == 0xFF && part < 2) {
      ++part;
    } else {
      parts[part].push_back(static_cast<char>(data[i]));
    }
  }
  VariableRegistry variables;
  variables.add(integer);
  variables.add(single);
  variables.add(wide);
  variables.add(parts[1]);
  variables.add(parts[2]);

  pc::sim::SimMachine machine;
  machine.set_time_limit(pc::seconds(5));  // a long tune is cut short, not waited out
  BreakFlag break_flag;
  TonePlayer tones(machine, break_flag);
  MusicPlayer music(tones, variables);
  tones.stop_sound();
  try {
    music.play_music(parts[0]);
    machine.sleep_until(machine.now() + pc::milliseconds(500));
  } catch (const FatalError& error) {
    if (error.kind() == ErrorKind::out_of_data) std::abort();
  } catch (const pc::RunStopped& stopped) {
    if (stopped.reason() != pc::RunStopped::Reason::time_limit) std::abort();
  }
  if (tones.queued() > ToneQueue::kBackgroundCapacity) std::abort();
  tones.stop_sound();
  if (tones.remaining() != 0 || tones.queued() != 0) std::abort();
  return 0;
}
