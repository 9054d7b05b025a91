// grouptrainer on the host machine: the time from a key reaching the type-ahead buffer in learn
// mode to the first sample of its tone on the sound's timeline (the stamp of the speaker-on
// write). The sound output adds its fixed latency after that (speaker_sound_bench), the terminal
// its decoding before (terminal_bench).
//   learn_key_latency_bench [keys]   (default 200)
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
#include "pc/port_event.h"

namespace {

// The stamp of each speaker-on write.
class SpeakerOnTimes : public pc::PortListener {
 public:
  void on_port_write(const pc::PortEvent& event) override {
    if (event.port != 0x61 || (event.value & 3) != 3) return;
    std::lock_guard lock(mutex_);
    times_.push_back(event.time);
  }
  std::vector<pc::Nanoseconds> times() const {
    std::lock_guard lock(mutex_);
    return times_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<pc::Nanoseconds> times_;
};

}  // namespace

int main(int argc, char** argv) {
  const int presses = argc > 1 ? std::atoi(argv[1]) : 200;
  SpeakerOnTimes speaker_on;
  std::atomic<pc::host::HostMachine*> shared{nullptr};
  std::atomic<bool> ended{false};
  // The program's main flow is the thread that builds the machine.
  std::thread program_flow([&] {
    pc::host::HostMachine machine({});
    machine.add_port_listener(&speaker_on);
    shared = &machine;
    grouptrainer::GroupTrainerProgram program(machine);
    program.run();
    machine.remove_port_listener(&speaker_on);
    ended = true;
    while (shared.load() != nullptr) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  while (shared.load() == nullptr) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  pc::host::HostMachine& machine = *shared;
  const pc::Keystroke enter{13, pc::scan::kEnter};
  for (const char c : std::string("20")) machine.type_key(pc::printable_key(c));
  machine.type_key(enter);
  for (const char c : std::string("20")) machine.type_key(pc::printable_key(c));
  machine.type_key(enter);
  for (const char c : std::string("700")) machine.type_key(pc::printable_key(c));
  machine.type_key(enter);
  machine.type_key(enter);  // past the help screen
  std::this_thread::sleep_for(std::chrono::milliseconds(300));

  // E lasts 120 ms with its gap at 20 wpm; keys come 150 to 250 ms apart, at random phases.
  std::mt19937 random(1);
  std::vector<double> latency_us;
  for (int i = 0; i < presses; ++i) {
    std::this_thread::sleep_for(std::chrono::microseconds(150'000 + random() % 100'000));
    const std::size_t before = speaker_on.times().size();
    const pc::Nanoseconds typed = machine.real_now();
    machine.type_key(pc::printable_key('e'));
    std::vector<pc::Nanoseconds> times;
    while ((times = speaker_on.times()).size() == before) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    latency_us.push_back(static_cast<double>(times[before] - typed) / 1e3);
  }
  machine.type_key(pc::alt_letter_key('x'));
  while (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  shared = nullptr;
  program_flow.join();

  std::sort(latency_us.begin(), latency_us.end());
  const auto at = [&](double q) {
    return latency_us[static_cast<std::size_t>(q * static_cast<double>(latency_us.size() - 1))];
  };
  std::printf(
      "learn-mode key to first tone sample (stamp), %d keys: min %.0f us, median %.0f us, "
      "p99 %.0f us, max %.0f us\n",
      presses, latency_us.front(), at(0.5), at(0.99), latency_us.back());
}
