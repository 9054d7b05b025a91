// The speaker's sound: 60 s of random Morse rendered from port events as the host renders it
// (in 2 ms blocks), measured for edge placement, purity and CPU time; then the host's output
// latency, configured and measured, on a PulseAudio null sink of its own (the default audio
// device where PulseAudio is missing, SDL's dummy device when there is none).
#include <unistd.h>
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "pc/audio/files/sound_file_sink.h"
#include "pc/audio/files/sound_file_writer.h"
#include "pc/audio/sample_clock.h"
#include "pc/audio/speaker_sound.h"
#include "pc/host/sound/pulse_sink.h"
#include "pc/host/sound/sdl_sink.h"
#include "pc/host/sound/speaker_output.h"
#include "pc/ports.h"
#include "pc/testing/pulse_null_sink.h"
#include "pc/testing/tone_analysis.h"

namespace {

using pc::Nanoseconds;
using pc::PortEvent;
namespace audio = pc::audio;
namespace port = pc::port;

std::unique_ptr<pc::host::DeviceSink> open_sdl(pc::host::DeviceFeed& feed,
                                               const std::string& driver) {
  return std::make_unique<pc::host::SdlSink>(feed, driver);
}

// The letters A to Z, then the digits 0 to 9. The draw takes its range from the array's size, so
// an added pattern joins in but changes what a given seed produces.
constexpr std::array<const char*, 36> kPatterns = {
    ".-",    "-...",  "-.-.",  "-..",   ".",     "..-.",  "--.",   "....",  "..",
    ".---",  "-.-",   ".-..",  "--",    "-.",    "---",   ".--.",  "--.-",  ".-.",
    "...",   "-",     "..-",   "...-",  ".--",   "-..-",  "-.--",  "--..",  "-----",
    ".----", "..---", "...--", "....-", ".....", "-....", "--...", "---..", "----."};

// The input and the expected result side by side: each entry in tones stands for five port events,
// in the same order, so rendered sound can be compared with the exact stamps.
struct Keying {
  std::vector<PortEvent> events;
  std::vector<std::pair<Nanoseconds, Nanoseconds>> tones;  // on, off
};

// Random characters at 20 words per minute, note 50, each element keyed as the group trainer
// keys it (mode byte, divisor, speaker on, speaker off), stamps anywhere between samples.
Keying random_morse(Nanoseconds length, unsigned seed) {
  std::mt19937 random(seed);
  // A dot at 20 words per minute: 1200 / 20 = 60 ms.
  const Nanoseconds unit = pc::milliseconds(60);
  Keying k;
  // The odd 333 ns put the first element off the sample grid, since 5 ms alone is exactly sample
  // 240 at 48 kHz.
  Nanoseconds t = pc::milliseconds(5) + 333;
  while (true) {
    const char* pattern = kPatterns[random() % kPatterns.size()];
    for (const char* p = pattern; *p; ++p) {
      // A shift of up to 19,999 ns, just under a 48 kHz sample period of about 20,833 ns. The next
      // t follows from this element's off, so shifts add up and gaps never get shorter than a
      // unit.
      const Nanoseconds on = t + static_cast<Nanoseconds>(random() % 20'000);
      const Nanoseconds off = on + (*p == '-' ? 3 : 1) * unit;
      // The one way out of the loop, perhaps in the middle of a character. Each tone kept ends at
      // least 60 ms before length, and a length too short for one element gives an empty Keying.
      if (off + unit > length) return k;
      k.events.push_back({on, port::kTimerControl, 0xB6});
      // Low byte, then high byte, as the mode byte 0xB6 demands: 0x0433 = 1075, and 1193180 / 1075
      // is about 1109.9 Hz. Swapped, they would load another divisor.
      k.events.push_back({on, port::kTimerChannel2, 0x33});
      k.events.push_back({on, port::kTimerChannel2, 0x04});
      k.events.push_back({on, port::kSpeakerControl, 0x03});
      k.events.push_back({off, port::kSpeakerControl, 0x00});
      k.tones.emplace_back(on, off);
      t = off + unit;
    }
    // One unit of silence already follows the last element, so two more make the three units
    // between characters.
    t += 2 * unit;
  }
}

double cpu_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Renders as the host does: every event delivered, then blocks of 2 ms of machine time.
std::vector<std::int16_t> render_live(const Keying& k, Nanoseconds length, audio::ToneShape shape,
                                      double& cpu) {
  audio::SpeakerSound sound({shape, audio::kDefaultVolumePercent});
  std::vector<std::int16_t> out;
  out.reserve(static_cast<std::size_t>(audio::sample_at_or_before(length)) + 1);
  std::size_t next = 0;
  const double start = cpu_seconds();
  for (Nanoseconds clock = 0; clock <= length; clock += pc::milliseconds(2)) {
    // Events stamped up to the clock go in before the block is rendered. The index only moves
    // forward, so this relies on k.events being in time order.
    while (next < k.events.size() && k.events[next].time <= clock) {
      sound.on_port_write(k.events[next++]);
    }
    // Rendering stays behind the clock by the event window and the sound's lookahead, so the
    // writes that shape a block are delivered first. The result therefore ends short of length,
    // and callers must check sample indices against its size.
    sound.render_until(audio::sample_at_or_before(clock - pc::host::SpeakerOutput::kEventWindow) -
                           sound.lookahead(),
                       out);
  }
  cpu = cpu_seconds() - start;
  return out;
}

void measure_rendering() {
  const Nanoseconds length = pc::seconds(60);
  const Keying k = random_morse(length, 1);
  const double rendered_seconds =
      static_cast<double>(length - pc::host::SpeakerOutput::kEventWindow) / 1e9;
  const double pitch = 1193180.0 / 1075.0;
  const double amplitude = audio::kDefaultVolumePercent / 100.0 * 32767.0;
  std::printf("60 s of random Morse at 20 wpm, note 50 (%.3f Hz), %zu tones\n", pitch,
              k.tones.size());
  for (const auto shape : {audio::ToneShape::square, audio::ToneShape::soft}) {
    double cpu = 0.0;
    const auto samples = render_live(k, length, shape, cpu);
    const std::span<const std::int16_t> view(samples);
    std::printf("  %s tone\n", shape == audio::ToneShape::square ? "square" : "soft");
    std::printf("    CPU time per second of audio   %.1f us\n", cpu / rendered_seconds * 1e6);

    if (shape == audio::ToneShape::square) {
      const auto found = audio::find_tones(view, amplitude / 2);
      double worst = 0.0;
      std::size_t matched = 0;
      // Tones are paired by index, so one missed or extra tone shifts the later pairs and makes
      // the edge error huge. The count of tones found, printed below, helps to tell that case from
      // misplaced edges.
      for (std::size_t i = 0; i < found.size() && i < k.tones.size(); ++i) {
        worst = std::max(worst, std::abs(found[i].on - audio::position_from(k.tones[i].first, 0)));
        worst =
            std::max(worst, std::abs(found[i].off - audio::position_from(k.tones[i].second, 0)));
        ++matched;
      }
      std::printf("    tones found                    %zu of %zu\n", found.size(), k.tones.size());
      std::printf("    largest edge error             %.4f samples (%zu tones)\n", worst, matched);
    } else {
      // The ramps are centred on the edges, so the envelope's area is the tone's length:
      // demodulate with the sine's known phase (0 at the rising edge).
      double worst = 0.0;
      for (const auto& [on, off] : k.tones) {
        const double p_on = audio::position_from(on, 0);
        const double p_off = audio::position_from(off, 0);
        // The 130 samples on each side take in the ramps. The first tone starts near sample 240,
        // so the unsigned subtraction does not wrap; an earlier start in random_morse would need a
        // check here.
        const auto from = static_cast<std::size_t>(p_on) - 130;
        const auto to = std::min(static_cast<std::size_t>(p_off) + 130, samples.size());
        double area = 0.0;
        for (std::size_t i = from; i < to; ++i) {
          const double phase = pitch / audio::kSampleRate * (static_cast<double>(i) - p_on);
          // Sine times sine averages one half over a tone, which the factor 2 below undoes: a dash
          // of 8640 samples at amplitude A sums to about 4320 A, and 2 x 4320 A / A gives 8640
          // again.
          area += samples[i] * std::sin(2.0 * M_PI * phase);
        }
        worst = std::max(worst, std::abs(2.0 * area / amplitude - (p_off - p_on)));
      }
      std::printf("    largest tone length error      %.4f samples\n", worst);
    }

    double worst_db = -1000.0;
    for (const auto& [on, off] : k.tones) {
      // Only dashes (180 ms) are measured; dots (60 ms) are passed over.
      if (off - on < pc::milliseconds(150)) continue;
      // 240 samples (5 ms) are cut from each end, because the keying edges spread energy over the
      // spectrum and would count as impurity. A dash of 8640 samples leaves about 8160.
      const auto from = static_cast<std::size_t>(audio::position_from(on, 0)) + 240;
      const auto to = static_cast<std::size_t>(audio::position_from(off, 0)) - 240;
      if (to >= samples.size()) break;
      worst_db = std::max(worst_db, audio::non_harmonic_level_db(view, from, to, pitch));
    }
    std::printf("    everything but the harmonics   %.1f dB (worst dash)\n", worst_db);
  }
}

// With `record`, an MP3 of the run is recorded too (as --record does).
void measure_latency(bool record) {
  pc::host::HostMachine machine({});
  std::ostringstream notices;
  const std::string mp3 = "/tmp/speaker_sound_bench_" + std::to_string(getpid()) + ".mp3";
  // The order of declaration matters: files holds a pointer to the writer and output is given one
  // to files. Locals are destroyed in reverse, so each outlives its user on an early exit too.
  std::optional<audio::SoundFileWriter> writer;
  std::optional<audio::SoundFileSink> files;
  if (record) {
    writer.emplace(mp3, audio::SoundFileFormat::mp3);
    files.emplace(std::vector<audio::SoundFileWriter*>{&*writer},
                  audio::SoundFileSink::Batching::none);
  }
  pc::host::SpeakerOutput::Options options;
  options.open_sdl = open_sdl;
  options.record = files ? &*files : nullptr;
  auto output = std::make_unique<pc::host::SpeakerOutput>(machine, options, notices, "bench");
  // Captures output by reference, so it asks about the output of the moment, also after the
  // fallback has replaced it. It gives null when the device is not a PulseAudio stream.
  const auto pulse = [&output] {
    return dynamic_cast<const pc::host::PulseSink*>(output->device());
  };
  std::string device =
      pulse() != nullptr ? "the PulseAudio server" : "default audio device (through SDL)";
  if (!output->has_device()) {
    output.reset();
    options.driver = "dummy";
    output = std::make_unique<pc::host::SpeakerOutput>(machine, options, notices, "bench");
    device = "SDL's dummy device (no audio device here; its clock runs fast, so it underruns)";
  }
  // Devices take a while to settle after opening; then five seconds of keying in real time
  // from the main flow.
  machine.sleep_until(machine.now() + pc::seconds(2));
  // The two seconds of settling must not enter the latency figures.
  output->restart_latency_figures();
  const Keying k = random_morse(pc::seconds(5), 2);
  const Nanoseconds start = machine.now();
  for (const PortEvent& e : k.events) {
    // Sleeping to an absolute time keeps one late wake-up from delaying the events after it. The
    // four writes that start a tone share a stamp, so they follow each other without a wait.
    machine.sleep_until(start + e.time);
    machine.out(e.port, e.value);
  }
  machine.sleep_until(start + pc::seconds(5));
  const auto stats = output->stats();
  const auto ms = [](double ns) { return ns / 1e6; };
  std::printf("output latency on %s, 5 s of keying after 2 s to settle%s\n", device.c_str(),
              record ? ", recording an MP3" : "");
  std::printf("  configured                       %.1f ms (square)\n",
              ms(static_cast<double>(stats.configured_latency)));
  std::printf(
      "  measured                         min %.1f, mean %.1f, max %.1f ms over %llu "
      "callbacks\n",
      ms(static_cast<double>(stats.latency_min)), ms(stats.latency_mean),
      ms(static_cast<double>(stats.latency_max)), static_cast<unsigned long long>(stats.callbacks));
  std::printf("  longest wait of a block           %.2f ms (rendering%s)\n",
              ms(static_cast<double>(stats.longest_fill)),
              record ? " and handing the files on; the MP3 is encoded on its own thread" : "");
  std::printf("  underruns                        %llu\n",
              static_cast<unsigned long long>(stats.underruns));
  std::printf("  late writes                      %llu\n",
              static_cast<unsigned long long>(stats.late_changes));
  std::printf("  silence dropped / inserted       %llu / %llu samples\n",
              static_cast<unsigned long long>(stats.samples_dropped),
              static_cast<unsigned long long>(stats.samples_inserted));
  if (const pc::host::PulseSink* stream = pulse()) {
    const auto s = stream->stats();
    std::printf(
        "  PulseAudio stream                %llu writes, %llu over silence written ahead, "
        "%llu underflows, thread %s\n",
        static_cast<unsigned long long>(s.writes), static_cast<unsigned long long>(s.rewrites),
        static_cast<unsigned long long>(s.underflows), s.realtime ? "real-time" : "ordinary");
    std::printf("  the server's own share           %.1f ms (held on its way to the device)\n",
                ms(static_cast<double>(s.server_ahead)));
  }
  // The output goes first, since it records through files into the writer; only then is the MP3
  // finished and deleted.
  output.reset();
  if (writer) {
    writer->finish();
    std::filesystem::remove(mp3);
  }
}

// What the device's thread carried before the files had a thread of their own: the MP3
// encoder's longest write of a block as the stream hands them (10 ms sounding, 250 ms quiet).
void measure_mp3_blocks() {
  const std::string mp3 = "/tmp/speaker_sound_bench_blocks_" + std::to_string(getpid()) + ".mp3";
  const Keying k = random_morse(pc::seconds(20), 3);
  double cpu = 0.0;
  const auto samples = render_live(k, pc::seconds(20), audio::ToneShape::square, cpu);
  // At 48 kHz, 20 s make at most 2000 blocks of the first size and 80 of the second. A remainder
  // shorter than a block is not written.
  for (const std::size_t block : {480u, 12'000u}) {
    audio::SoundFileWriter writer(mp3, audio::SoundFileFormat::mp3);
    double longest = 0.0;
    for (std::size_t at = 0; at + block <= samples.size(); at += block) {
      const auto start = std::chrono::steady_clock::now();
      writer.write(std::span(samples).subspan(at, block));
      // The longest write is kept, not the mean: one slow block is enough to hold up a device's
      // thread.
      longest = std::max(longest, std::chrono::duration<double, std::milli>(
                                      std::chrono::steady_clock::now() - start)
                                      .count());
    }
    writer.finish();
    std::printf(
        "  MP3 encoding of a %5.1f ms block  longest %.2f ms (on the device's thread "
        "before)\n",
        static_cast<double>(block) / 48.0, longest);
  }
  std::filesystem::remove(mp3);
}

}  // namespace

int main() {
  measure_rendering();
  // A sound server of the bench's own where PulseAudio is installed, else the default device.
  pc::PulseNullSink sink;
  if (sink.ok()) {
    // Set in this process before measure_latency opens a device, so the PulseAudio client finds
    // this sink's server. The sink lives to the end of main and so outlasts both latency runs.
    for (const auto& [name, value] : sink.client_environment())
      setenv(name.c_str(), value.c_str(), 1);
  } else {
    std::printf("no PulseAudio null sink (%s): the default device\n", sink.why_not().c_str());
  }
  measure_latency(false);
  measure_latency(true);
  measure_mp3_blocks();
}
