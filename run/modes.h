#pragma once

#include <optional>
#include <string>

#include "run/run_options.h"
#include "run/run_program.h"

// The runs a command line can ask for, each composed of a machine, a front end, the speaker's
// sink and the history (see run_program). Each gives the process's exit status.
namespace run {

// On this computer: the terminal and a window of its own (with `title` in the terminal's title
// and the window's title bar), headless on the simulator with a key script, and the report of
// the history.
int run_on_terminal(const std::string& name, const std::string& title, const RunOptions& options,
                    const ProgramEntry& program);
int run_in_window(const std::string& name, const std::string& title, const RunOptions& options,
                  const ProgramEntry& program);
int run_headless(const std::string& name, const RunOptions& options, const ProgramEntry& program);
int run_report(const std::string& name, const RunOptions& options);
// Merges --history-merge's file into the history.
int run_history_merge(const std::string& name, const RunOptions& options);

// In a browser page: on the page's machine, or in its test mode on the simulator (--keys), once
// the page has started; before and after it the page's questions of the history are answered,
// for as long as the page is open. `options` are none when the page's address was refused.
[[noreturn]] void run_page(const std::string& name, const std::string& title,
                           const std::optional<RunOptions>& options, const ProgramEntry& program);

}  // namespace run
