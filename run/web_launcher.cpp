// pc::launch in a browser page: the same command line (from the page's address), the program
// on the page's machine, or on the simulator with an open script in the page's test mode.
#include <iostream>

#include "pc/page/page_bridge.h"
#include "pc/page/page_machine.h"
#include "pc/page/page_session.h"
#include "pc/page/web_sound.h"
#include "pc/sim/sim_machine.h"
#include "run/launcher.h"
#include "run/run_options.h"
#include "run/screen_json.h"

namespace pc {
namespace {

using page::PageBridge;

constexpr Nanoseconds kVirtualTimeLimit = seconds(100LL * 60 * 60);

// Runs the program to its end; a run stopped because its script was used up ends normally.
int run_program(const std::string& name, Machine& machine, const ProgramEntry& program) {
  try {
    return program(machine, nullptr);  // a page keeps no history: it has no file for it
  } catch (const RunStopped& stopped) {
    if (stopped.reason() == RunStopped::Reason::script_used_up) return 0;
    std::cerr << name << ": " << stopped.what() << "\n";
    return 1;
  } catch (const std::exception& error) {
    PageBridge::failed(name + ": " + error.what());
    return 1;
  }
}

// The test mode: virtual time as with --keys; the page's key events are typed at the script's
// current instant and the page says how long to wait after them, or that the script ends.
int run_virtual(const std::string& name, const RunOptions& options, const ProgramEntry& program) {
  const auto parsed = parse_key_script(*options.keys);
  if (const auto* error = std::get_if<KeyScriptError>(&parsed)) {
    PageBridge::failed(name + ": keys: " + error->message);
    return 2;
  }
  MachineConfig config;
  config.clock_at_start = options.clock;
  sim::SimMachine machine(config);
  machine.set_time_limit(kVirtualTimeLimit);
  page::WebSound sound(options.sound, PageBridge::samples);
  machine.add_port_listener(&sound);
  page::PageSession session(machine);
  PageBridge page;
  page.serve_to(session, [&machine] { return screen_to_json(machine.video().snapshot()).dump(2); });
  PageBridge::started();
  machine.load_script(std::get<KeyScript>(parsed));
  int status = 0;
  try {
    machine.open_script([&] {
      const Nanoseconds wait = page.next_script_wait();
      if (wait < 0) {
        machine.close_script();
      } else {
        machine.extend_script(wait);
      }
    });
    status = run_program(name, machine, program);
  } catch (const RunStopped&) {
    status = 0;
  }
  machine.remove_port_listener(&sound);
  sound.finish(machine.now());
  page.finished(status, screen_to_json(machine.video().snapshot()).dump(2));
  return status;
}

int run_on_page(const std::string& name, const RunOptions& options, const ProgramEntry& program) {
  MachineConfig config;
  config.clock_at_start = PageBridge::local_time_of_day();
  PageBridge page;
  page::WebSound sound(options.sound, PageBridge::sounding_samples);
  page::PageMachine* running = nullptr;
  page::PageSession* session = nullptr;
  page::PageMachine machine(config, page, [&] {
    if (running) sound.render_settled(running->earliest_next_stamp());
    // A silent speaker needs no samples on time: the program sleeps until its next deadline,
    // a tick, a key or the screen's next blink.
    if (!sound.idle()) return page::PageMachine::kSoundingPause;
    return session ? session->next_blink_after(running->now()) - running->now() : kForever;
  });
  running = &machine;
  machine.add_port_listener(&sound);
  page::PageSession page_session(machine);
  session = &page_session;
  page.serve_to(page_session,
                [&machine] { return screen_to_json(machine.video().snapshot()).dump(2); });
  PageBridge::started();
  const int status = run_program(name, machine, program);
  machine.remove_port_listener(&sound);
  sound.finish(machine.now());
  page.finished(status, screen_to_json(machine.video().snapshot()).dump(2));
  return status;
}

}  // namespace

int launch(const std::string& program_name, int argc, char** argv, const ProgramEntry& program,
           const std::vector<ProgramOption>& program_options) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const auto parsed = parse_run_options(args, program_options);
  if (const auto* error = std::get_if<RunOptionsError>(&parsed)) {
    PageBridge::failed(program_name + ": " + error->message);
    return 2;
  }
  const RunOptions& options = std::get<RunOptions>(parsed);
  if (options.keys) return run_virtual(program_name, options, program);
  return run_on_page(program_name, options, program);
}

}  // namespace pc
