// The runs in a browser page: on the page's machine as a learner uses it, or in the page's test
// mode on the simulator, typing what the page says. A page keeps no history.
#include <optional>

#include "pc/audio/ordered_renderer.h"
#include "pc/page/page_bridge.h"
#include "pc/page/page_machine.h"
#include "pc/page/page_session.h"
#include "pc/page/page_test_api.h"
#include "pc/page/worklet_sink.h"
#include "pc/sim/key_script.h"
#include "pc/sim/sim_machine.h"
#include "run/modes.h"
#include "run/screen_json.h"

namespace run {
namespace {

using pc::page::PageBridge;

constexpr pc::Nanoseconds kVirtualTimeLimit = pc::seconds(100LL * 60 * 60);

std::string screen_json(const pc::Machine& machine) {
  return screen_to_json(machine.video().snapshot()).dump(2);
}

// The page's events go to the session; the test API's question for the screen is answered.
void serve(PageBridge& bridge, pc::page::PageSession& session, const pc::Machine& machine) {
  bridge.serve_to(&session, [&machine] {
    pc::page::PageTestApi::answer_screen([&machine] { return screen_json(machine); });
  });
}

// The run on `machine`, shown on the page, its speaker into `sound`; the page is told the end.
int run_shown(const std::string& name, pc::Machine& machine, pc::page::PageSession& session,
              pc::audio::OrderedRenderer& sound, const ProgramEntry& program) {
  history::NullRecorder nowhere;
  machine.add_port_listener(&sound);
  const RunEnd end = run_program(program, machine, &session, nowhere);
  machine.remove_port_listener(&sound);
  sound.finish(machine.now());
  if (const auto message = end_message(end)) PageBridge::failed(name + ": " + *message);
  const int status = exit_status(end);
  PageBridge::finished(status, screen_json(machine));
  return status;
}

}  // namespace

int run_on_page(const std::string& name, const RunOptions& options, const ProgramEntry& program) {
  pc::MachineConfig config;
  config.clock_at_start = PageBridge::local_time_of_day();
  PageBridge bridge;
  pc::page::WorkletSink worklet(pc::page::WorkletSink::Silence::left_out);
  pc::audio::OrderedRenderer sound(options.sound, worklet);
  const pc::page::PageMachine* running = nullptr;
  const pc::page::PageSession* shown = nullptr;
  pc::page::PageMachine machine(config, bridge, [&] {
    if (running) sound.render_settled(running->earliest_next_stamp());
    // A silent speaker needs no samples on time: the program sleeps until its next deadline,
    // a tick its handler needs, a key, or the screen's next frame (a change not yet shown, a
    // blink).
    if (!sound.idle()) return pc::page::PageMachine::kSoundingPause;
    return shown ? shown->next_frame_after(running->now()) - running->now() : pc::kForever;
  });
  running = &machine;
  pc::page::PageSession session(machine);
  shown = &session;
  serve(bridge, session, machine);
  return run_shown(name, machine, session, sound, program);
}

int run_page_test(const std::string& name, const RunOptions& options, const ProgramEntry& program) {
  std::optional<pc::KeyScript> script;
  try {
    script = pc::parse_key_script(*options.keys);
  } catch (const pc::KeyScriptError& error) {
    PageBridge::refused(2, name + ": keys: " + error.what());
    return 2;
  }
  pc::MachineConfig config;
  config.clock_at_start = options.clock;
  pc::sim::SimMachine machine(config);
  machine.set_time_limit(kVirtualTimeLimit);
  pc::page::WorkletSink worklet(pc::page::WorkletSink::Silence::sent);
  pc::audio::OrderedRenderer sound(options.sound, worklet);
  pc::page::PageSession session(machine);
  PageBridge bridge;
  serve(bridge, session, machine);
  machine.load_script(*script);
  // Once the page knows the run has started: the keys it sends are typed at the script's
  // current instant, and then it says how long to wait after them, or that the script ends.
  const ProgramEntry scripted = [&](pc::Machine& on, history::Recorder& recorder) {
    machine.open_script([&] {
      const pc::Nanoseconds wait =
          pc::page::PageTestApi::next_script_wait([&bridge] { bridge.serve(); });
      if (wait < 0) {
        machine.close_script();
      } else {
        machine.extend_script(wait);
      }
    });
    return program(on, recorder);
  };
  return run_shown(name, machine, session, sound, scripted);
}

}  // namespace run
