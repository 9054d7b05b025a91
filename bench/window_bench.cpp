// The window on a private X server (Xvfb), grouptrainer in learn mode:
// - key event to the first sample of its tone: an SDL key event (and its text) pushed into the
//   window's queue, until the stamp of the speaker-on write it causes;
// - frame time: from the snapshot to the present, over the frames of the run (640 x 400 at
//   the window's scale);
// - CPU while idle in the window: the process's CPU time over a wait for a key, and the frames
//   drawn meanwhile (the cursor's blink), which shows that it sleeps between changes.
//   window_bench [keys] [idle seconds] [scale]   (defaults 100, 5, 2)
#include <SDL.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "grouptrainer/trainer/group_trainer_program.h"
#include "pc/host/host_machine.h"
#include "pc/host/window/window_session.h"
#include "pc/port_event.h"
#include "pc/testing/frame_catcher.h"
#include "tests/support/xvfb_server.h"

namespace {

// Port writes arrive from the program's side while main() polls count(), so the mutex guards the
// vector. Stamps are only appended, never removed, so an index below an earlier count() stays
// valid.
class SpeakerOnTimes : public pc::PortListener {
 public:
  void on_port_write(const pc::PortEvent& event) override {
    // Both low bits of port 0x61 must be set for the speaker to sound the timer's output: 0x4B
    // passes, while 0x49 has only bit 0 and is ignored.
    if (event.port != 0x61 || (event.value & 3) != 3) return;
    std::lock_guard lock(mutex_);
    times_.push_back(event.time);
  }
  std::size_t count() const {
    std::lock_guard lock(mutex_);
    return times_.size();
  }
  pc::Nanoseconds at(std::size_t i) const {
    std::lock_guard lock(mutex_);
    return times_[i];
  }

 private:
  mutable std::mutex mutex_;
  std::vector<pc::Nanoseconds> times_;
};

// Adds user and system time for all threads of this process; RUSAGE_SELF leaves child processes
// out.
double cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Queues what a real key press gives: key down, its text, key up. It handles lower-case letters,
// digits and Return; any other character keeps Return's scancode. SDL copies each pushed event, so
// the locals may go out of scope.
void push_typed(char c) {
  int scancode = SDL_SCANCODE_RETURN;
  if (c >= 'a' && c <= 'z') scancode = SDL_SCANCODE_A + (c - 'a');
  if (c >= '1' && c <= '9') scancode = SDL_SCANCODE_1 + (c - '1');
  // SDL numbers the digit scancodes 1 to 9 and then 0, so '0' can't use the offset from '1'.
  if (c == '0') scancode = SDL_SCANCODE_0;
  const SDL_Keycode sym = c == '\r' ? static_cast<SDL_Keycode>(SDLK_RETURN) : c;
  SDL_Event down{};
  down.type = SDL_KEYDOWN;
  down.key.keysym = SDL_Keysym{static_cast<SDL_Scancode>(scancode), sym, KMOD_NONE, 0};
  SDL_PushEvent(&down);
  // Return is sent without a text event, since it types no character.
  if (c != '\r') {
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    text.text.text[0] = c;
    SDL_PushEvent(&text);
  }
  SDL_Event up = down;
  up.type = SDL_KEYUP;
  SDL_PushEvent(&up);
}

}  // namespace

int main(int argc, char** argv) {
  const int presses = argc > 1 ? std::atoi(argv[1]) : 100;
  const int idle_seconds = argc > 2 ? std::atoi(argv[2]) : 5;
  const int scale = argc > 3 ? std::atoi(argv[3]) : 2;
  if (!test_support::XvfbServer::available()) {
    std::printf("window_bench: Xvfb is not installed\n");
    return 0;
  }
  test_support::XvfbServer server(2048, 1536);
  setenv("DISPLAY", server.display().c_str(), 1);
  unsetenv("WAYLAND_DISPLAY");
  setenv("SDL_VIDEODRIVER", "x11", 1);

  SpeakerOnTimes speaker_on;
  std::atomic<pc::host::HostMachine*> shared_machine{nullptr};
  std::atomic<pc::host::WindowSession*> shared_window{nullptr};
  std::atomic<bool> ended{false};
  std::atomic<bool> release{false};
  pc::FrameCatcher frames_shown(false);  // counted and timed only
  std::thread program_flow([&] {
    pc::host::HostMachine machine({});
    machine.add_port_listener(&speaker_on);
    pc::host::WindowOptions options;
    options.title = "window_bench";
    options.scale = scale;
    pc::host::WindowSession window(machine, options);
    window.observe_frames(&frames_shown);
    window.start();
    shared_machine = &machine;
    shared_window = &window;
    grouptrainer::GroupTrainerProgram program(machine);
    program.run();
    machine.remove_port_listener(&speaker_on);
    ended = true;
    while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  while (shared_window.load() == nullptr) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  pc::host::HostMachine& machine = *shared_machine;
  for (const char c : std::string("20\r20\r700\r\r")) push_typed(c);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));

  // Idle: learn mode waits for a key; only the cursor blinks.
  const std::uint64_t frames_before = frames_shown.frames();
  const double cpu_before = cpu_seconds();
  std::this_thread::sleep_for(std::chrono::seconds(idle_seconds));
  const double idle_cpu = cpu_seconds() - cpu_before;
  const std::uint64_t idle_frames = frames_shown.frames() - frames_before;

  std::mt19937 random(1);
  std::vector<double> latency_us;
  for (int i = 0; i < presses; ++i) {
    std::this_thread::sleep_for(std::chrono::microseconds(150'000 + random() % 100'000));
    const std::size_t before = speaker_on.count();
    const pc::Nanoseconds pushed = machine.real_now();
    push_typed('e');
    while (speaker_on.count() == before) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    latency_us.push_back(static_cast<double>(speaker_on.at(before) - pushed) / 1e3);
  }
  SDL_Event alt_x{};
  alt_x.type = SDL_KEYDOWN;
  alt_x.key.keysym = SDL_Keysym{SDL_SCANCODE_X, SDLK_x, KMOD_LALT, 0};
  SDL_PushEvent(&alt_x);
  while (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const std::uint64_t frames = frames_shown.frames();
  const double mean_frame_us =
      static_cast<double>(frames_shown.drawing_time()) / 1e3 / static_cast<double>(frames);
  const double longest_frame_us = static_cast<double>(frames_shown.longest_frame()) / 1e3;
  release = true;
  program_flow.join();

  std::sort(latency_us.begin(), latency_us.end());
  const auto at = [&](double q) {
    return latency_us[static_cast<std::size_t>(q * static_cast<double>(latency_us.size() - 1))];
  };
  std::printf(
      "key event to first tone sample (stamp), %d keys: min %.0f us, median %.0f us, "
      "p99 %.0f us, max %.0f us\n",
      presses, latency_us.front(), at(0.5), at(0.99), latency_us.back());
  // Before each frame drew only the cells that changed: 1253 us a frame, and 0.93-1.06 % idle.
  std::printf(
      "frame time at scale %d (%dx%d), %llu frames: mean %.0f us (before 1253), longest %.0f us\n",
      scale, 640 * scale, 400 * scale, static_cast<unsigned long long>(frames), mean_frame_us,
      longest_frame_us);
  std::printf(
      "idle in the window for %d s: CPU %.2f %% of one core (before 0.93-1.06, goal <= 0.3), "
      "%llu frames (%.1f a second)\n",
      idle_seconds, 100.0 * idle_cpu / idle_seconds, static_cast<unsigned long long>(idle_frames),
      static_cast<double>(idle_frames) / idle_seconds);
}
