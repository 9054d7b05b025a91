// A tiny program for the terminal tests: shows each key it reads as "character:scan" in hex
// and counts Ctrl-Breaks, until "q". "E" throws, "A" aborts and "S" raises SIGSEGV, to try
// the ways out that are not a normal end. Where the terminal's screen cannot be read back,
// TERMINAL_PROBE_LOG names a file that gets "ready", each key and each "BREAK", a line each.
// TERMINAL_PROBE_SCREEN=graphics shows a graphics screen (tests/support/probe_screen.h)
// instead, which keys do not change.
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <string>

#include "run/launcher.h"
#include "tests/support/probe_screen.h"

namespace {

void write_text(pc::Video& video, int row, int column, const std::string& text,
                std::uint8_t attribute) {
  for (char c : text) {
    video.write_cell(row, column++, static_cast<std::uint8_t>(c), attribute);
  }
}

// Lines for the log, written at once so that a crash right after loses none. The break
// handler writes from the input thread.
class ProbeLog {
 public:
  ProbeLog() {
    if (const char* path = std::getenv("TERMINAL_PROBE_LOG")) out_.open(path, std::ios::app);
  }
  void line(const std::string& text) {
    std::lock_guard lock(mutex_);
    if (out_.is_open()) out_ << text << '\n' << std::flush;
  }

 private:
  std::mutex mutex_;
  std::ofstream out_;
};

int probe(pc::Machine& machine, history::Recorder& /*recorder*/,
          history::CourseSource& /*course*/) {
  pc::Video& video = machine.video();
  const char* screen = std::getenv("TERMINAL_PROBE_SCREEN");
  const bool graphics = screen != nullptr && std::string(screen) == "graphics";
  if (graphics) {
    test_support::draw_probe_graphics(video);
  } else {
    write_text(video, 0, 0, "KEY PROBE", 0x1E);
    write_text(video, 1, 0, "press keys; q ends", 0x07);
  }
  ProbeLog log;
  log.line("ready");
  std::atomic<int> breaks{0};
  pc::InstalledHandler routine = machine.set_break_handler([&] {
    if (!graphics) write_text(video, 22, 0, "BREAK " + std::to_string(++breaks), 0x4F);
    log.line("BREAK");
  });
  for (int n = 0;; ++n) {
    if (!graphics) video.set_cursor_position(2 + n / 10 % 18, n % 10 * 6);
    const pc::Keystroke key = machine.read_key();
    char text[8];
    std::snprintf(text, sizeof text, "%02X:%02X", key.character, key.scan_code);
    if (!graphics) write_text(video, 2 + n / 10 % 18, n % 10 * 6, text, 0x0A);
    log.line(text);
    if (key.character == 'q') break;
    if (key.character == 'E') throw std::runtime_error("probe failure on request");
    if (key.character == 'A') std::abort();
    if (key.character == 'S') std::raise(SIGSEGV);
  }
  routine.restore();
  if (!graphics) write_text(video, 21, 0, "BYE", 0x07);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return run::launch("terminal_probe", "key probe", argc, argv, probe);
}
