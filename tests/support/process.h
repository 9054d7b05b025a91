#pragma once

// Running the real binaries from tests: a command line through the shell, the files they write.

#include <filesystem>
#include <string>

namespace test_support {

struct CommandResult {
  int exit_code;       // -1 when the command did not exit normally
  std::string output;  // standard output and standard error together
};

CommandResult run_command(const std::string& command);

std::string read_file(const std::filesystem::path& path);

// One shell word, whatever `text` holds.
std::string shell_quoted(const std::string& text);

// A fresh directory for one test, named after it, removed with everything in it at the end.
class ScratchDirectory {
 public:
  explicit ScratchDirectory(const std::string& prefix);
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

}  // namespace test_support
