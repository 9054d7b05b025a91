// Terminal figures: bytes the renderer writes for a full-screen change and for a one-cell
// change, the time to render a frame, what copydrill's whole title costs in bytes as braille and
// as sixel, the time from a key's bytes arriving on the terminal to the keystroke being in
// the type-ahead buffer, and both programs' time from start to first screen on a pseudo-terminal
// with their peak memory, beside the figures before (with sound on a PulseAudio null sink of
// its own where there is pulseaudio, else on SDL's dummy device).
//   terminal_bench [key presses] [starts]   (defaults 300, 9)
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/pty_process.h"
#include "copydrill/testing/title_model_check.h"
#include "copydrill/testing/video_graphics.h"
#include "copydrill/title/title_animation.h"
#include "copydrill/title/title_model.h"
#include "pc/host/host_machine.h"
#include "pc/host/terminal/screen_renderer.h"
#include "pc/host/terminal/terminal_session.h"
#include "pc/testing/pulse_null_sink.h"

namespace {

using Clock = std::chrono::steady_clock;

// Every cell a new character; in every colour, or all light grey on black.
void fill(pc::Video& video, int seed, bool colourful = true) {
  // The character runs over the 90 codes from 33 to 122, so a seed one higher changes every cell.
  // In colour the attribute moves on by 7 from cell to cell, so no two neighbours share one and no
  // run of a single colour forms.
  for (int row = 0; row < pc::kTextRows; ++row) {
    for (int column = 0; column < 80; ++column) {
      const int n = seed + row * 80 + column;
      video.write_cell(row, column, static_cast<std::uint8_t>(33 + n % 90),
                       colourful ? static_cast<std::uint8_t>((n * 7) & 0x7F) : 0x07);
    }
  }
}

// The renderer writes the difference from what it drew last, so the order of these steps is part
// of the measurement: each figure depends on the frame before it.
void render_figures(pc::host::TerminalCapabilities caps, const char* name) {
  pc::Video video;
  pc::host::ScreenRenderer renderer(caps, {});
  fill(video, 0);
  const std::size_t first = renderer.render(video.snapshot(), true).size();
  fill(video, 1);
  const std::size_t full = renderer.render(video.snapshot(), true).size();
  // After seed 1 this cell holds character 44 (n = 1001, 33 + 11) with attribute 0x5F, so both the
  // character and the colour change.
  video.write_cell(12, 40, 'Z', 0x1E);
  const std::size_t one = renderer.render(video.snapshot(), true).size();
  fill(video, 2, false);
  // Not counted: it brings the screen to one colour, so that the next frame changes characters
  // only.
  renderer.render(video.snapshot(), true);
  fill(video, 3, false);
  const std::size_t plain = renderer.render(video.snapshot(), true).size();

  constexpr int kFrames = 500;
  const auto start = Clock::now();
  std::size_t total = 0;
  // The fill and the snapshot are inside the timed part. Seeds go up by one, so every frame is a
  // full change, the first one included: it follows seed 3 with seed 2.
  for (int i = 0; i < kFrames; ++i) {
    fill(video, i + 2);
    total += renderer.render(video.snapshot(), true).size();
  }
  const double us =
      std::chrono::duration<double, std::micro>(Clock::now() - start).count() / kFrames;
  std::printf(
      "%-12s first frame %6zu bytes; full-screen change %6zu bytes (every cell a new colour), "
      "%5zu bytes (one colour); one-cell change %3zu bytes; %.0f us a full-screen frame "
      "(%zu bytes)\n",
      name, first, full, plain, one, us, total / kFrames);
}

// The graphics screen: a frame of lines over dots, drawn as braille or as a sixel image.
void graphics_figures() {
  for (const bool sixel : {false, true}) {
    pc::Video video(pc::Adapter::colour, 4);
    for (int i = 0; i < 1500; ++i) {
      // Both steps share no factor with the width or height, so the pairs repeat only after 1600
      // dots, and the 1500 drawn here are all at different places. Colours run through 1, 2 and 3.
      video.plot((i * 97) % 320, (i * 31) % 200, static_cast<std::uint8_t>(1 + i % 3));
    }
    pc::host::ScreenRenderer renderer({true, sixel}, {25, 80, 800, 500});
    // The first whole picture is drawn before the count starts, so the figures are for changes
    // alone.
    renderer.render(video.snapshot(), true);
    constexpr int kFrames = 100;
    std::size_t bytes = 0;
    const auto start = Clock::now();
    for (int frame = 0; frame < kFrames; ++frame) {
      for (int x = 40; x < 280; ++x) {
        // 240 points in the 40 rows from 100 to 139: in frame 3, x = 41 lands on 100 + 123 % 40 =
        // 103. Odd frames draw in colour 1 and even ones in colour 0, and both overwrite the dots
        // they meet.
        video.plot(x, 100 + (x * frame) % 40, static_cast<std::uint8_t>(frame % 2));
      }
      bytes += renderer.render(video.snapshot(), true).size();
    }
    const double us =
        std::chrono::duration<double, std::micro>(Clock::now() - start).count() / kFrames;
    std::printf("graphics %-6s %6zu bytes, %5.0f us a frame (a line redrawn over dots)\n",
                sixel ? "sixel" : "braille", bytes / kFrames, us);
  }
}

// copydrill's title as the terminal gets it: the star field and every frame of the turning
// model, one render a frame (frames come every 40 ms, renders at most every 16.7 ms).
void title_figures() {
  struct Terminal {
    const char* name;
    pc::host::TerminalCapabilities caps;
    pc::host::TerminalSize size;
  };
  const Terminal terminals[] = {
      {"braille", {true, false}, {25, 80, 0, 0}},
      // Without the cell size (a pseudo-terminal tells none) every frame is the whole image,
      // twice the screen; with it, the screen on the 80 x 25 cells, and only the band of cell
      // rows that changed.
      {"sixel, cells unknown", {true, true}, {25, 80, 0, 0}},
      {"sixel, 10 x 20 cells", {true, true}, {25, 80, 800, 500}},
      {"sixel, 8 x 17 cells", {true, true}, {25, 80, 640, 425}},
      {"sixel, 6 x 13 cells", {true, true}, {25, 80, 480, 325}},  // xterm's fixed font
  };

  for (const Terminal& terminal : terminals) {
    pc::Video video(pc::Adapter::colour, 4);
    copydrill::VideoGraphics graphics(video);
    pc::host::ScreenRenderer renderer(terminal.caps, terminal.size);
    copydrill::TitleAnimation title;
    title.set_up();
    std::vector<copydrill::TitleVertex> vertices;
    std::vector<std::string> problems;
    vertices = copydrill::parse_title_vertex_records(copydrill::title_vertex_records(), problems);
    std::size_t item = 0;
    title.load_vertices([&] {
      const copydrill::TitleVertex& v = vertices[item / 3];
      const int value = item % 3 == 0 ? v.x : item % 3 == 1 ? v.y : v.z;
      ++item;
      return static_cast<float>(value);
    });
    std::mt19937 random(30);
    copydrill::draw_star_field(
        graphics, [&] { return std::uniform_real_distribution<float>(0.0f, 1.0f)(random); });
    const std::size_t first = renderer.render(video.snapshot(), true).size();
    std::size_t total = first, largest = 0;
    int frames = 0;
    while (title.frame_pass(graphics, [] { return false; }) == copydrill::PassOutcome::drawn) {
      const std::size_t bytes = renderer.render(video.snapshot(), true).size();
      total += bytes;
      largest = std::max(largest, bytes);
      ++frames;
    }
    std::printf(
        "title %-23s %7zu bytes in all: star field %6zu, then %d frames of %6zu on average "
        "(largest %6zu)\n",
        terminal.name, total, first, frames,
        frames > 0 ? (total - first) / static_cast<std::size_t>(frames) : 0, largest);
  }
}

struct Percentiles {
  double median, p99, max;
};

// Takes a copy, as sorting reorders it. The list must not be empty. Of 300 values the median is
// index 150 and p99 index 297; of 20, p99 is index 19, the same as the maximum.
Percentiles percentiles(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  auto at = [&](double q) {
    return values[std::min(values.size() - 1,
                           static_cast<std::size_t>(q * static_cast<double>(values.size())))];
  };
  return {at(0.5), at(0.99), values.back()};
}

// Keys typed into a pseudo-terminal that a terminal session reads.
void key_latency(int presses) {
  int master = -1, slave = -1;
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
    std::printf("key latency: no pseudo-terminal\n");
    return;
  }
  std::atomic<bool> stopping{false};
  std::thread drain([&] {
    char buffer[4096];
    while (!stopping.load()) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 20) > 0) [[maybe_unused]]
        ssize_t n = read(master, buffer, sizeof buffer);
    }
  });
  {
    pc::host::HostMachine machine({});
    pc::host::TerminalSessionOptions options;
    options.input_fd = slave;
    options.output_fd = slave;
    options.ask_device_attributes = false;
    pc::host::TerminalSession session(machine, options);
    session.start();
    for (const auto& [label, bytes] : {std::pair<const char*, std::string>{"'k'", "k"},
                                       {"F10 (Esc [21~)", "\x1b[21~"},
                                       {"lone Esc", "\x1b"}}) {
      std::vector<double> us;
      const int count = bytes == "\x1b" ? std::min(presses, 20) : presses;
      for (int i = 0; i < count; ++i) {
        const auto start = Clock::now();
        [[maybe_unused]] const ssize_t n = write(master, bytes.data(), bytes.size());
        if (!machine.wait_key_until(machine.now() + pc::seconds(5))) break;
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        machine.poll_key();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      if (us.empty()) continue;
      const Percentiles p = percentiles(us);
      std::printf("key latency %-15s median %8.0f us, p99 %8.0f us, max %8.0f us (%zu keys)\n",
                  label, p.median, p.p99, p.max, us.size());
    }
  }
  stopping.store(true);
  drain.join();
  close(master);
  close(slave);
}

// Each program started `starts` times: the median and the range of its time to the first screen
// (copydrill's first braille cell of the title, grouptrainer's title text), and the largest peak
// memory, once the first screen is there.
void first_screen_figures(int starts) {
  pc::PulseNullSink sink;
  bench::PtyProcess::Environment environment;
  const char* audio = "SDL's dummy device";
  if (sink.ok()) {
    environment = sink.client_environment();
    audio = "a PulseAudio null sink";
  } else {
    environment.emplace_back("SDL_AUDIODRIVER", "dummy");
  }
  const auto data_home =
      std::filesystem::temp_directory_path() / ("terminal_bench_" + std::to_string(getpid()));
  environment.emplace_back("XDG_DATA_HOME", data_home.string());
  struct Program {
    const char* name;
    const char* binary;
    const char* marker;
  };
  for (const Program& program : {Program{"copydrill", COPYDRILL_BINARY, "\xe2\xa0"},
                                 Program{"grouptrainer", GROUPTRAINER_BINARY, "TAMBRIX"}}) {
    std::vector<double> ms;
    long peak_kb = 0;
    for (int i = 0; i < starts; ++i) {
      bench::PtyProcess run({program.binary}, environment);
      const double first = run.seconds_until(program.marker);
      if (first < 0) continue;
      ms.push_back(first * 1e3);
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      peak_kb = std::max(peak_kb, bench::peak_resident_kb(run.pid()));
    }
    if (ms.empty()) {
      std::printf("start %-12s no first screen\n", program.name);
      continue;
    }
    std::sort(ms.begin(), ms.end());
    std::printf(
        "start %-12s first screen median %5.1f ms (%5.1f-%5.1f, %zu starts; before 39-41 ms, "
        "goal <= 15); peak memory %5.1f MB (before 12.5-13.1, goal <= 8), sound on %s\n",
        program.name, ms[ms.size() / 2], ms.front(), ms.back(), ms.size(),
        static_cast<double>(peak_kb) / 1024.0, audio);
  }
  std::error_code ignored;
  std::filesystem::remove_all(data_home, ignored);
}

}  // namespace

int main(int argc, char** argv) {
  const int presses = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;
  const int starts = argc > 2 ? std::max(1, std::atoi(argv[2])) : 9;
  render_figures({true, false}, "true colour");
  render_figures({false, false}, "16 colours");
  graphics_figures();
  title_figures();
  key_latency(presses);
  std::printf("lone Esc waits for the %lld ms Alt-prefix timeout by design\n",
              static_cast<long long>(pc::host::KeyDecoder::kEscapeTimeout / 1'000'000));
  first_screen_figures(starts);
  return 0;
}
