// Runs the real grouptrainer in a real terminal: inside tmux, typing with send-keys and reading
// the screen back with capture-pane. Skipped where tmux is not installed or the build has no
// terminal session to draw on.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

namespace {

struct Result {
  int exit_code;
  std::string output;
};

Result run(const std::string& command) {
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return {-1, "popen failed"};
  std::string output;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
  const int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

// One private tmux server with one 80 x 25 window running `command`.
class Tmux {
 public:
  explicit Tmux(const std::string& command)
      : socket_("-L grouptrainer_terminal_" + std::to_string(::getpid()) + "_" +
                testing::UnitTest::GetInstance()->current_test_info()->name()) {
    tmux("-f /dev/null new-session -d -s t -x 80 -y 25");
    tmux("set-option -g remain-on-exit on");
    tmux("respawn-pane -k -t t '" + command + "'");
  }
  ~Tmux() { tmux("kill-server"); }

  Result tmux(const std::string& args) const { return run("tmux " + socket_ + " " + args); }
  void send(const std::string& keys) const { tmux("send-keys -t t " + keys); }
  // The visible screen, or with `history` everything that scrolled off it too.
  std::string screen(bool history = false) const {
    return tmux(std::string("capture-pane -p -t t") + (history ? " -S -" : "")).output;
  }
  std::string row(int n) const {
    std::istringstream lines(screen());
    std::string line;
    for (int i = 0; i <= n && std::getline(lines, line); ++i) {
    }
    return line;
  }
  // Waits (a generous while: this checks what, not how fast) until `ready` holds.
  bool wait_for(const std::function<bool()>& ready) const {
    for (int i = 0; i < 300; ++i) {
      if (ready()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return ready();
  }
  bool wait_for_text(const std::string& text) const {
    return wait_for([&] { return screen().find(text) != std::string::npos; });
  }

 private:
  std::string socket_;
};

constexpr const char* kStatus =
    "w13 c18 10 1=.EJIQ 2=?TYAZ 3=,RCSO 4=58NDP 5=62XHF 6=49MGU 7=70KBL 8=-31VW";

TEST(GroupTrainerTerminal, PromptsHelpPracticeAndAltX) {
#ifndef HAVE_TERMINAL_SESSION
  GTEST_SKIP() << "this build has no terminal session";
#endif
  if (run("command -v tmux").exit_code != 0) GTEST_SKIP() << "tmux is not installed";
  // The pane's shell writes the exit status down: tmux may see the pane die well before it
  // reaps the process and knows its status.
  const std::filesystem::path status_file =
      std::filesystem::temp_directory_path() /
      ("grouptrainer_terminal_status_" + std::to_string(::getpid()));
  std::filesystem::remove(status_file);
  Tmux tmux(std::string(GROUPTRAINER_BINARY) + "; echo $? >" + status_file.string());
  const auto exit_status = [&status_file]() -> std::string {
    std::ifstream in(status_file);
    std::string status;
    std::getline(in, status);
    return status;
  };
  ASSERT_TRUE(tmux.wait_for_text("Input words per minute rate -")) << tmux.screen();
  EXPECT_NE(tmux.row(2).find("* * * * *   TAMBRIX   * * * * *"), std::string::npos);
  tmux.send("1 3 Enter");
  ASSERT_TRUE(tmux.wait_for_text("Input character rate (wpm) -")) << tmux.screen();
  tmux.send("1 8 Enter");
  ASSERT_TRUE(tmux.wait_for_text("Input audio frequency -")) << tmux.screen();
  tmux.send("7 0 0 Enter");
  ASSERT_TRUE(tmux.wait_for_text("Press -ENTER- to continue...")) << tmux.screen();
  EXPECT_NE(tmux.row(14).find("F10.......Toggle between learn and practice modes"),
            std::string::npos)
      << tmux.screen();

  tmux.send("Enter");
  ASSERT_TRUE(tmux.wait_for_text(kStatus)) << tmux.screen();
  EXPECT_EQ(tmux.screen().find("Press -ENTER-"), std::string::npos);

  // A few seconds of practice: the first group's characters appear, in groups of five.
  tmux.send("F10");
  ASSERT_TRUE(tmux.wait_for([&] { return tmux.row(0).size() >= 7; })) << tmux.screen();
  const std::string sent = tmux.row(0);
  EXPECT_EQ(sent[5], ' ') << sent;
  for (const int i : {0, 1, 2, 3, 4, 6}) {
    EXPECT_NE(std::string(".EJIQ").find(sent[static_cast<std::size_t>(i)]), std::string::npos)
        << sent;
  }

  tmux.send("M-x");
  ASSERT_TRUE(tmux.wait_for([&] { return !exit_status().empty(); })) << tmux.screen();
  EXPECT_EQ(exit_status(), "0");
  std::filesystem::remove(status_file);
  // What the trainer left stays, above where the shell goes on.
  const std::string after = tmux.screen(true);
  EXPECT_NE(after.find(kStatus), std::string::npos) << after;
  EXPECT_NE(after.find(sent.substr(0, 7)), std::string::npos) << after;
}

}  // namespace
