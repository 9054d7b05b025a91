#pragma once

#include <memory>
#include <ostream>
#include <string>

namespace run {

// A text file the run writes (the final screen, the events). It is written under a temporary
// name beside the one asked for (".NAME.PID.XXXXXXXX", with the writer's process id) and
// renamed to it only by commit(), so a run that fails or dies never leaves a half-written file
// under that name; one killed before it could remove its temporary (SIGKILL) leaves it, and
// the next file of that name removes it once its writer's process is gone. A target that is
// not a plain file (a terminal, a pipe, /dev/null, /dev/stdout) is written directly.
class OutputFile {
 public:
  // Opens at once, so a path that cannot be written is found before the run; throws
  // std::runtime_error with the system's reason when it cannot.
  explicit OutputFile(const std::string& path);
  ~OutputFile();  // without a commit, removes the temporary
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  std::ostream& stream() { return stream_; }
  // Writes out what is buffered, closes, and gives the file its name. Throws
  // std::runtime_error with the system's reason when any of it failed (then the temporary is
  // removed); later commits do nothing more.
  void commit();

  const std::string& path() const { return path_; }

 private:
  class Buffer;

  void open_temporary();
  int close_and_rename();
  void discard();

  std::string path_;
  std::string final_path_;  // where the temporary goes: `path_` with its symbolic links resolved
  std::string temporary_;   // empty when written directly
  int descriptor_ = -1;
  std::unique_ptr<Buffer> buffer_;
  std::ostream stream_;
};

// Whether two output paths lead to the same file (the same name, a link to it, or the same file
// under another name). /dev/null may take any number of outputs.
bool same_output_file(const std::string& a, const std::string& b);

}  // namespace run
