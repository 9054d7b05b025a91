// The checkout's scripts as a newcomer runs them: scripts/start installs only what the programs
// need and never asks the npm registry, the programs alone configure without any test package,
// and scripts/start web says in one line why a port cannot be served.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/process.h"

namespace {

using test_support::run_command;
using test_support::shell_quoted;

// SOURCE_DIR is a macro the build has to define. The scripts run straight from this checkout,
// except in the npm test, which runs a scratch copy.
const std::filesystem::path kSource = SOURCE_DIR;

// A port of 127.0.0.1 held by this test: listening or, for a closed one, bound only.
class HeldPort {
 public:
  // The address leaves the port at 0, so the kernel picks a free one and getsockname reads back
  // which.
  explicit HeldPort(bool listening) : socket_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    auto* any = reinterpret_cast<sockaddr*>(&address);
    // The steps short-circuit: if one fails, port_ stays 0, which the tests assert against before
    // using it. A port bound without listening refuses connections, yet stays taken while the
    // socket is open.
    if (::bind(socket_, any, length) == 0 && (!listening || ::listen(socket_, 1) == 0) &&
        ::getsockname(socket_, any, &length) == 0) {
      port_ = ntohs(address.sin_port);
    }
  }
  // The port is given up here, so the object has to outlive every command that relies on it.
  ~HeldPort() { ::close(socket_); }
  // A copy would close the same descriptor a second time.
  HeldPort(const HeldPort&) = delete;
  HeldPort& operator=(const HeldPort&) = delete;
  int port() const { return port_; }

 private:
  int socket_;
  int port_ = 0;
};

// Reads one package name per output line. A failing script is recorded with EXPECT, because ASSERT
// cannot be used in a function that returns a value.
std::vector<std::string> package_list(const std::string& group) {
  const auto result = run_command((kSource / "scripts/deps").string() + " --list " + group);
  EXPECT_EQ(result.exit_code, 0) << result.output;
  std::vector<std::string> packages;
  std::istringstream lines(result.output);
  for (std::string line; std::getline(lines, line);) packages.push_back(line);
  return packages;
}

// Stops at the first package that is missing; an empty list counts as installed.
bool installed(const std::vector<std::string>& packages) {
  for (const std::string& p : packages) {
    // A node from elsewhere (with its own npm) does, as scripts/deps takes it.
    if ((p == "nodejs" || p == "npm") &&
        run_command("command -v " + std::string(p == "npm" ? "npm" : "node")).exit_code == 0) {
      continue;
    }
    // The status text is searched because dpkg still knows a package that was removed but left its
    // configuration behind. The single quotes keep the shell from expanding ${Status}, and the
    // exit code is that of grep.
    if (run_command("dpkg-query -W -f='${Status}' " + p + " | grep -q 'install ok installed'")
            .exit_code != 0) {
      return false;
    }
  }
  return true;
}

TEST(Deps, TheProgramsNeedNothingOfTheTestsAndThePagesOnlyEmscriptenAndNpmMore) {
  const auto build = package_list("build");
  const auto web = package_list("web");
  const auto test = package_list("test");
  ASSERT_FALSE(build.empty());
  // A multiset keeps duplicates, so a package listed in two groups counts 2 and fails below, where
  // a set would hide it.
  std::multiset<std::string> all(build.begin(), build.end());
  all.insert(web.begin(), web.end());
  all.insert(test.begin(), test.end());
  for (const std::string& p : all) EXPECT_EQ(all.count(p), 1u) << p << " is in two groups";
  struct Case {
    // Only a reference, so the three lists must outlive the cases.
    const std::vector<std::string>& group;
    const char* package;
    bool in_it;
  };
  for (const Case& c :
       {Case{build, "libsdl2-dev", true}, Case{build, "console-data", true},
        Case{build, "librsvg2-bin", true}, Case{build, "libmp3lame-dev", true},
        Case{web, "emscripten", true}, Case{web, "npm", true}, Case{test, "googletest", true},
        Case{build, "googletest", false}, Case{build, "libvterm-dev", false},
        Case{build, "libx11-dev", false}, Case{build, "npm", false}, Case{build, "chromium", false},
        Case{build, "xterm", false}, Case{build, "lintian", false},
        Case{build, "emscripten", false}}) {
    EXPECT_EQ(std::count(c.group.begin(), c.group.end(), c.package) == 1, c.in_it) << c.package;
  }
  EXPECT_EQ(all.count("libbenchmark-dev"), 0u) << "nothing uses Google Benchmark";
}

// In a copy of the scripts, with no node packages yet and the npm registry out of reach: what
// scripts/start installs for the programs asks nothing of npm; the pages' SQLite and the tests'
// packages do (so the registry was really needed and really closed), and the pages' install
// brings none of the tests' packages.
TEST(Deps, WhatStartInstallsForTheProgramsNeedsNoNpmRegistry) {
  const auto build = package_list("build");
  const auto web = package_list("web");
  if (!installed(build) || !installed(web)) {
    GTEST_SKIP() << "the build and web packages are not all installed (scripts/deps build web)";
  }
  const test_support::ScratchDirectory dir("deps");
  // Without the recursive option this copies the files directly in scripts, not its subfolders.
  std::filesystem::copy(kSource / "scripts", dir / "scripts");
  for (const char* folder : {"tests/web", "pc/page/sqlite"}) {
    std::filesystem::create_directories(dir / folder);
    for (const char* file : {"package.json", "package-lock.json", ".npmrc"}) {
      if (std::filesystem::exists(kSource / folder / file)) {
        std::filesystem::copy(kSource / folder / file, dir / folder / file);
      }
    }
  }
  const HeldPort closed(false);
  ASSERT_NE(closed.port(), 0);
  // With no retries the refused connection fails at once, and the empty cache of its own keeps
  // packages npm fetched earlier from standing in for the registry.
  const std::string env =
      "env npm_config_registry=http://127.0.0.1:" + std::to_string(closed.port()) +
      "/ npm_config_fetch_retries=0 " +
      "npm_config_cache=" + shell_quoted((dir / "npm-cache").string()) + " ";
  const std::string deps = shell_quoted((dir / "scripts/deps").string());
  const auto result = run_command(env + deps + " build");
  EXPECT_EQ(result.exit_code, 0) << result.output;
  // These runs must fail: they show that the success above did not come from a registry still
  // within reach.
  if (run_command("command -v npm").exit_code == 0) {
    EXPECT_NE(run_command(env + deps + " build web").exit_code, 0) << "the registry was not closed";
    if (installed(package_list("test"))) {
      EXPECT_NE(run_command(env + deps + " test").exit_code, 0) << "the registry was not closed";
    }
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "tests/web/node_modules"));
}

TEST(Programs, ConfigureAloneWithNoTestsNoBenchmarksAndNoTestPackages) {
  const test_support::ScratchDirectory dir("programs");
  const std::string tree = shell_quoted((dir / "tree").string());
  const auto configured = run_command("cmake -S " + shell_quoted(kSource.string()) + " -B " + tree +
                                      " -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTS=OFF");
  ASSERT_EQ(configured.exit_code, 0) << configured.output;
  // With -N ctest lists the tests without running them.
  const auto tests = run_command("ctest --test-dir " + tree + " -N");
  EXPECT_NE(tests.output.find("Total Tests: 0"), std::string::npos) << tests.output;
  const auto targets = run_command("cmake --build " + tree + " --target help");
  // The leading dots and the newline make the whole target name match: "senddrill" alone would
  // also be found in "senddrill_testing".
  for (const char* program : {"copydrill", "grouptrainer", "senddrill"}) {
    EXPECT_NE(targets.output.find("... " + std::string(program) + "\n"), std::string::npos);
  }
  for (const char* left_out :
       {"gtest", "timer_jitter_bench", "page_picture", "pc_testing", "senddrill_testing"}) {
    EXPECT_EQ(targets.output.find("... " + std::string(left_out) + "\n"), std::string::npos)
        << left_out;
  }
  // The packages only the tests need were not even looked for.
  const std::string cache = test_support::read_file(dir / "tree/CMakeCache.txt");
  // CMake's searches usually leave entries in the cache even when they find nothing, so a missing
  // name tells more than a failed search would.
  for (const char* test_only : {"VTERM", "X11_X11_LIB", "googletest", "PULSE_SIMPLE"}) {
    EXPECT_EQ(cache.find(test_only), std::string::npos) << test_only;
  }
}

TEST(StartWeb, APortThatCannotBeServedIsOneLineAndExitTwo) {
  if (run_command("command -v python3").exit_code != 0) GTEST_SKIP() << "python3 is missing";
  const HeldPort in_use(true);
  ASSERT_NE(in_use.port(), 0);
  const std::string port = std::to_string(in_use.port());
  const std::string usage =
      "usage: scripts/start copydrill|grouptrainer|senddrill [options] | web [PORT]\n";
  struct Case {
    std::string port;
    std::string output;
  };
  // The usage cases are a word, a number above the highest port, 65535, and zero.
  for (const Case& c : {Case{port, "scripts/start: port " + port + " is in use\n"},
                        Case{"eighty", usage}, Case{"70000", usage}, Case{"0", usage}}) {
    // If the script went on serving, timeout would end it after a minute with exit code 124, so
    // the test fails instead of hanging.
    const auto result =
        run_command("timeout 60 " + (kSource / "scripts/start").string() + " web " + c.port);
    EXPECT_EQ(result.exit_code, 2) << c.port;
    // The whole output is compared, so one extra line, such as a Python traceback, fails too.
    EXPECT_EQ(result.output, c.output) << c.port;
  }
}

}  // namespace
