// The runs in a browser page: on the page's machine as a learner uses it, or in the page's test
// mode on the simulator, typing what the page says; either way with the learner's history,
// which the page keeps in its storage and asks about between the program's turns.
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
#include "run/page_history.h"
#include "run/screen_json.h"

namespace run {
namespace {

using pc::page::PageBridge;

constexpr pc::Nanoseconds kVirtualTimeLimit = pc::seconds(100LL * 60 * 60);

std::string screen_json(const pc::Machine& machine) {
  return screen_to_json(machine.video().snapshot()).dump(2);
}

// The page's events go to the session; its questions of the history and the test API's for the
// screen are answered.
void serve(PageBridge& bridge, pc::page::PageSession& session, const pc::Machine& machine,
           PageHistory& history) {
  bridge.serve_to(&session, [&machine, &history] {
    history.serve();
    pc::page::PageTestApi::answer_screen([&machine] { return screen_json(machine); });
  });
}

// The run on `machine`, shown on the page, its speaker into `sound`; the page is told the end.
int run_shown(const std::string& name, pc::Machine& machine, pc::page::PageSession& session,
              pc::audio::OrderedRenderer& sound, const ProgramEntry& program, PageHistory& history,
              bool virtual_time) {
  machine.add_port_listener(&sound);
  history::Recorder& recorder = history.begin_session(machine.now(), virtual_time);
  const RunEnd end = run_program(program, machine, &session, recorder, history.course_source());
  history.end_session();
  machine.remove_port_listener(&sound);
  sound.finish(machine.now());
  if (const auto message = end_message(end)) PageBridge::failed(name + ": " + *message);
  const int status = exit_status(end);
  PageBridge::finished(status, screen_json(machine));
  return status;
}

int run_on_page(const std::string& name, const std::string& title, const RunOptions& options,
                const ProgramEntry& program, PageHistory& history) {
  pc::MachineConfig config;
  config.clock_at_start = PageBridge::local_time_of_day();
  PageBridge bridge;
  pc::page::WorkletSink worklet(pc::page::WorkletSink::Mode::played);
  pc::audio::OrderedRenderer sound(options.sound, worklet);
  const pc::page::PageMachine* running = nullptr;
  const pc::page::PageSession* shown = nullptr;
  pc::page::PageMachine machine(config, bridge, [&] {
    // What the program recorded is committed before the browser's turn, which stores it.
    history.write_queued();
    if (running) sound.render_settled(running->earliest_next_stamp());
    // A silent speaker needs no samples on time: the program sleeps until its next deadline,
    // a tick its handler needs, a key, or the screen's next frame (a change not yet shown, a
    // blink).
    if (!sound.idle()) return pc::page::PageMachine::kSoundingPause;
    return shown ? shown->next_frame_after(running->now()) - running->now() : pc::kForever;
  });
  running = &machine;
  pc::page::PageSession session(machine, title);
  shown = &session;
  serve(bridge, session, machine, history);
  return run_shown(name, machine, session, sound, program, history, false);
}

int run_page_test(const std::string& name, const std::string& title, const RunOptions& options,
                  const ProgramEntry& program, PageHistory& history) {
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
  pc::page::WorkletSink worklet(pc::page::WorkletSink::Mode::recorded);
  pc::audio::OrderedRenderer sound(options.sound, worklet);
  pc::page::PageSession session(machine, title);
  PageBridge bridge;
  serve(bridge, session, machine, history);
  machine.load_script(*script);
  // Once the page knows the run has started: the keys it sends are typed at the script's
  // current instant, and then it says how long to wait after them, or that the script ends.
  const ProgramEntry scripted = [&](pc::Machine& on, history::Recorder& recorder,
                                    history::CourseSource& course) {
    machine.open_script([&] {
      history.write_queued();
      const pc::Nanoseconds wait =
          pc::page::PageTestApi::next_script_wait([&bridge] { bridge.serve(); });
      if (wait < 0) {
        machine.close_script();
      } else {
        machine.extend_script(wait);
      }
    });
    return program(on, recorder, course);
  };
  return run_shown(name, machine, session, sound, scripted, history, true);
}

}  // namespace

void run_page(const std::string& name, const std::string& title,
              const std::optional<RunOptions>& options, const ProgramEntry& program) {
  // The page names the file it loaded from its storage, or keeps none (--no-history).
  PageHistory history(name, options && options->history_file && !options->no_history
                                ? std::filesystem::path(*options->history_file)
                                : std::filesystem::path());
  const auto serve_history = [&history] { history.serve(); };
  PageBridge::wait_for_start(serve_history);
  if (options) {
    if (options->keys) {
      run_page_test(name, title, *options, program, history);
    } else {
      run_on_page(name, title, *options, program, history);
    }
  }
  PageBridge::serve_for_ever(serve_history);
}

}  // namespace run
