#include "tests/support/x_terminal.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/process.h"

extern char** environ;

namespace test_support {
namespace {

// Starts `command` through the shell on `display`, in a process group of its own. Returns its
// process id, or -1.
pid_t spawn(const std::string& command, const std::string& display) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry = *e;
    if (!entry.starts_with("DISPLAY=") && !entry.starts_with("LC_ALL=")) env.emplace_back(entry);
  }
  env.push_back("DISPLAY=" + display);
  env.emplace_back("LC_ALL=C.UTF-8");  // terminals in UTF-8, as on any desktop
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  const std::string line = "exec " + command;
  const char* argv[] = {"sh", "-c", line.c_str(), nullptr};

  const pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    for (int fd = 3; fd < 256; ++fd) close(fd);
    execve("/bin/sh", const_cast<char* const*>(argv), envp.data());
    _exit(127);
  }
  return pid;
}

void stop(pid_t pid) {
  if (pid <= 0) return;
  kill(-pid, SIGTERM);
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
}

// "ESC [ ? mode ; value $ y" answers, as the mode query script wrote them.
std::map<int, int> parse_mode_reports(const std::string& text) {
  std::map<int, int> modes;
  for (std::size_t at = text.find("\x1b[?"); at != std::string::npos;
       at = text.find("\x1b[?", at + 1)) {
    int mode = 0, value = 0;
    char dollar = 0, y = 0;
    if (std::sscanf(text.c_str() + at + 3, "%d;%d%c%c", &mode, &value, &dollar, &y) == 4 &&
        dollar == '$' && y == 'y') {
      modes[mode] = value;
    }
  }
  return modes;
}

// The "ESC [ ? flags u" answer, or -1.
int parse_keyboard_flags(const std::string& text) {
  for (std::size_t at = text.find("\x1b[?"); at != std::string::npos;
       at = text.find("\x1b[?", at + 1)) {
    int flags = 0;
    char u = 0;
    if (std::sscanf(text.c_str() + at + 3, "%d%c", &flags, &u) == 2 && u == 'u') return flags;
  }
  return -1;
}

std::string unique_name(const std::string& name) {
  std::string unique = name + "_" + std::to_string(::getpid()) + "_" +
                       testing::UnitTest::GetInstance()->current_test_info()->name();
  for (char& c : unique) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return unique;
}

bool installed(const std::string& program) {
  return run_command("command -v " + program + " >/dev/null").exit_code == 0;
}

}  // namespace

std::uint32_t RgbImage::pixel(int x, int y) const {
  const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                          static_cast<std::size_t>(x)) *
                         3;
  return static_cast<std::uint32_t>(rgb[at] << 16 | rgb[at + 1] << 8 | rgb[at + 2]);
}

std::string XServer::missing_tools() {
  std::string missing;
  for (const char* tool : {"Xvfb", "xdotool", "xprop", "xwd", "convert"}) {
    if (!installed(tool)) missing += std::string(missing.empty() ? "" : ", ") + tool;
  }
  return missing;
}

RgbImage XServer::screenshot() const {
  RgbImage image;
  const std::filesystem::path base =
      std::filesystem::temp_directory_path() / unique_name("xshot" + display().substr(1));
  const std::string xwd = base.string() + ".xwd", ppm = base.string() + ".ppm";
  if (run_command("xwd -display " + display() + " -root -silent -out " + xwd + " && convert " +
                  xwd + " " + ppm)
          .exit_code != 0) {
    return image;
  }
  std::ifstream in(ppm, std::ios::binary);
  // The header's words, past comments.
  auto word = [&in] {
    std::string w;
    while (in >> w && w.starts_with('#')) std::getline(in, w);
    return w;
  };
  const std::string magic = word();
  image.width = std::atoi(word().c_str());
  image.height = std::atoi(word().c_str());
  const int maximum = std::atoi(word().c_str());
  in.get();
  if (magic == "P6" && maximum == 255 && image.width > 0 && image.height > 0) {
    image.rgb.resize(static_cast<std::size_t>(image.width) *
                     static_cast<std::size_t>(image.height) * 3);
    in.read(reinterpret_cast<char*>(image.rgb.data()),
            static_cast<std::streamsize>(image.rgb.size()));
    if (!in) image = RgbImage{};
  } else {
    image = RgbImage{};
  }
  std::filesystem::remove(xwd);
  std::filesystem::remove(ppm);
  return image;
}

XTerminal::XTerminal(const XServer& server, const std::string& name, const std::string& emulator,
                     const std::string& command)
    : server_(server),
      title_(unique_name(name)),
      dir_(std::filesystem::temp_directory_path() / title_) {
  std::filesystem::remove_all(dir_);
  std::filesystem::create_directories(dir_);
  const std::string d = dir_.string();
  // The modes: Meta and Alt send Esc (1036, 1039), cursor shown (25), autowrap (7), cursor
  // keys (1); the keyboard protocol's flags; the device attributes last, which every terminal
  // answers.
  std::ofstream(dir_ / "modes.sh")
      << "exec </dev/tty\nsaved=$(stty -g)\nstty raw -echo\n"
         "printf '\\033[?1036$p\\033[?1039$p\\033[?25$p\\033[?7$p\\033[?1$p\\033[?u\\033[c'\n"
         "answer=\nwhile IFS= read -r -s -n1 -t 5 c; do answer+=$c; [ \"$c\" = c ] && break; "
         "done\nstty \"$saved\"\nprintf '%s' \"$answer\" > \"$1\"\n";
  // The status file comes last: once it is there, everything else is. The command runs
  // without the X display, which it does not use: with one, SDL opens a D-Bus connection whose
  // buffer LeakSanitizer reports as leaked in libdbus. The learner's history goes into this
  // terminal's own directory, never into the home of whoever runs the tests.
  std::ofstream(dir_ / "run.sh") << "cd " << d
                                 << "\nunset DISPLAY WINDOWID\nexport XDG_DATA_HOME=" << d
                                 << "/data\nbash " << d << "/modes.sh " << d << "/modes_before\n"
                                 << "sh -c 'echo $$ > " << d << "/pid; exec " << command
                                 << "'\nstatus=$?\nstty -a > " << d << "/stty 2>&1\nbash " << d
                                 << "/modes.sh " << d << "/modes_after\necho $status > " << d
                                 << "/status.tmp; mv " << d << "/status.tmp " << d
                                 << "/status\nsleep 60\n";
  const bool kitty = emulator.starts_with("kitty ");
  // kitty keeps its settings and caches in this directory, never in the home; a title given
  // on its command line would stay whatever the command sets.
  const std::string start = kitty ? "env LIBGL_ALWAYS_SOFTWARE=1 KITTY_CONFIG_DIRECTORY=" + d +
                                        " KITTY_CACHE_DIRECTORY=" + d + " " + emulator +
                                        " -o initial_window_width=80c -o initial_window_height=25c"
                                        " -o remember_window_size=no --class " +
                                        title_ + " bash " + d + "/run.sh"
                                  : emulator + " -geometry 80x25+0+0 -name " + title_ + " -title " +
                                        title_ + " -e bash " + d + "/run.sh";
  pid_ = spawn(start, server.display());
}

XTerminal::~XTerminal() {
  stop(pid_);
  std::filesystem::remove_all(dir_);
}

void XTerminal::press(const std::string& keys) const {
  // Not before the command runs: keys typed while the script still reads the terminal's mode
  // answers would go to it, not to the command (on a loaded machine the window can be there
  // well before the script gets that far).
  send("key --delay 30 " + keys);
}

void XTerminal::send(const std::string& commands) const {
  wait_for([&] { return pid() != 0; });
  run_command("DISPLAY=" + server_.display() + " timeout 60 xdotool windowfocus --sync " +
              window() + " " + commands);
}

const std::string& XTerminal::window() const {
  if (window_.empty()) {
    std::string id = run_command("DISPLAY=" + server_.display() +
                                 " timeout 60 xdotool search --sync --classname '^" + title_ + "$'")
                         .output;
    while (!id.empty() && std::isspace(static_cast<unsigned char>(id.back()))) id.pop_back();
    window_ = id.substr(id.find_last_of('\n') + 1);
  }
  return window_;
}

std::string XTerminal::title() const {
  // xprop writes `_NET_WM_NAME = "..."`, with a quote or backslash in it escaped.
  const std::string line =
      run_command("DISPLAY=" + server_.display() + " LC_ALL=C.UTF-8 xprop -notype -id " + window() +
                  " _NET_WM_NAME")
          .output;
  const std::size_t open = line.find('"');
  const std::size_t close = line.rfind('"');
  if (open == std::string::npos || close <= open) return {};
  std::string title;
  for (std::size_t at = open + 1; at < close; ++at) {
    if (line[at] == '\\' && at + 1 < close) ++at;
    title += line[at];
  }
  return title;
}

bool XTerminal::wait_for(const std::function<bool()>& ready) const {
  // A deadline on the clock, not a count of tries: on a loaded machine each look is itself slow.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  while (std::chrono::steady_clock::now() < deadline) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return ready();
}

bool XTerminal::ended() const {
  return std::filesystem::exists(dir_ / "status");
}

int XTerminal::exit_status() const {
  const std::string status = read_file(dir_ / "status");
  return status.empty() ? -1 : std::stoi(status);
}

int XTerminal::pid() const {
  const std::string pid = read_file(dir_ / "pid");
  return pid.empty() ? 0 : std::stoi(pid);
}

std::string XTerminal::settings_after() const {
  return read_file(dir_ / "stty");
}

std::map<int, int> XTerminal::modes_before() const {
  return parse_mode_reports(read_file(dir_ / "modes_before"));
}

std::map<int, int> XTerminal::modes_after() const {
  return parse_mode_reports(read_file(dir_ / "modes_after"));
}

int XTerminal::keyboard_flags_before() const {
  return parse_keyboard_flags(read_file(dir_ / "modes_before"));
}

int XTerminal::keyboard_flags_after() const {
  return parse_keyboard_flags(read_file(dir_ / "modes_after"));
}

}  // namespace test_support
