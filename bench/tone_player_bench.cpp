// What the tone player costs: the tick routine per fast tick (it runs about 582.6 times a second
// at interrupt time), and play_music for one drill character string.
#include <chrono>
#include <cstdio>
#include <mutex>

#include "copydrill/sound/music_player.h"
#include "pc/sim/sim_machine.h"

namespace {

double nanoseconds_since(std::chrono::steady_clock::time_point start, long count) {
  const auto elapsed = std::chrono::steady_clock::now() - start;
  return static_cast<double>(
             std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count()) /
         static_cast<double>(count);
}

}  // namespace

int main() {
  using namespace copydrill;
  pc::sim::SimMachine machine;
  BreakFlag break_flag;
  VariableRegistry variables;
  TonePlayer tones(machine, break_flag);
  MusicPlayer music(tones, variables);

  // Tick routine: a long tone sounding, so each call is a counter decrease and the chain step;
  // one in 65535 ends a tone.
  tones.settings().background = true;
  constexpr long kTicks = 5'000'000;
  long calls = 0;
  const auto tick_start = std::chrono::steady_clock::now();
  while (calls < kTicks) {
    tones.queue_tone(1000, 65535);
    std::lock_guard lock(machine.interrupt_lock());
    for (int i = 0; i < 65535 && calls < kTicks; ++i, ++calls) tones.tick_handler();
  }
  const double per_tick = nanoseconds_since(tick_start, kTicks);
  tones.stop_sound();

  // play_music: the drill's string for "0" (five dashes) at 20 words per minute.
  Real tempo = 180;
  Text character = "MBMLT=";
  character.append(make_reference(variables.add(tempo)));
  for (int i = 0; i < 5; ++i) character.append("L7;N50;P21;");
  Text played = "X";
  played.append(make_reference(variables.add(character)));
  constexpr long kStrings = 200'000;
  const auto play_start = std::chrono::steady_clock::now();
  for (long i = 0; i < kStrings; ++i) {
    music.play_music(played);
    tones.stop_sound();
  }
  const double per_string = nanoseconds_since(play_start, kStrings);

  std::printf("tick routine: %.1f ns a fast tick (%.4f %% of one core at 582.6 ticks/s)\n",
              per_tick, per_tick * 582.6 / 1e7);
  std::printf("play_music, 5-element character string, 10 tones, with stop_sound: %.0f ns\n",
              per_string);
  return 0;
}
