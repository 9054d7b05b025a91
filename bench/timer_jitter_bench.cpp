// How late the host's timer interrupt runs against its ideal tick times, and whether the tick
// count drifts, over 10 s at divisor 2048 (the tone player's fast tick).
#include <algorithm>
#include <cstdio>
#include <vector>

#include "pc/host/host_machine.h"
#include "pc/ports.h"

int main(int argc, char** argv) {
  const double run_seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
  pc::host::HostMachine machine({});
  std::vector<pc::Nanoseconds> lateness;
  std::vector<pc::Nanoseconds> ideal;
  lateness.reserve(8192);
  pc::InstalledHandler measuring = machine.set_timer_handler([&] {
    ideal.push_back(machine.now());
    lateness.push_back(machine.real_now() - machine.now());
  });
  machine.out(pc::port::kTimerChannel0, 0x00);
  machine.out(pc::port::kTimerChannel0, 0x08);
  const pc::Nanoseconds start = machine.now();
  const auto length = static_cast<pc::Nanoseconds>(run_seconds * 1e9);
  machine.sleep_until(start + length);
  {
    std::lock_guard lock(machine.interrupt_lock());
    measuring.restore();
  }

  std::vector<pc::Nanoseconds> sorted = lateness;
  std::sort(sorted.begin(), sorted.end());
  const double median_us = static_cast<double>(sorted[sorted.size() / 2]) / 1e3;
  const double p99_us = static_cast<double>(sorted[sorted.size() * 99 / 100]) / 1e3;
  const double max_us = static_cast<double>(sorted.back()) / 1e3;
  // Drift: the last handler's stamp against the exact time k - 1 ticks after the first
  // (at most 1 ns apart from rounding when nothing drifts).
  const auto k = static_cast<std::int64_t>(ideal.size());
  const pc::Nanoseconds exact = ideal.front() + pc::timer_counts_to_nanoseconds((k - 1) * 2048);
  const auto expected_ticks =
      static_cast<std::int64_t>(static_cast<double>(length) * 1193180.0 / 2048.0 / 1e9);

  std::printf("host timer at divisor 2048 over %.1f s\n", run_seconds);
  std::printf("  ticks run            %lld (expected %lld)\n", static_cast<long long>(k),
              static_cast<long long>(expected_ticks));
  std::printf("  handler lateness     median %.1f us, p99 %.1f us, max %.1f us\n", median_us,
              p99_us, max_us);
  std::printf("  stamp drift          %lld ns (last stamp against the exact tick time)\n",
              static_cast<long long>(ideal.back() - exact));
  std::printf("  ticks skipped        %llu\n",
              static_cast<unsigned long long>(machine.skipped_ticks()));
  return 0;
}
