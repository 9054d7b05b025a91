#include "run/output_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <stdexcept>
#include <streambuf>
#include <string_view>

namespace run {
namespace {

// Where a plain file can be replaced by renaming onto it: the path with its symbolic links
// followed (renaming onto a link would replace the link). Empty when a link leads through
// /proc or /dev (/dev/stdout): those name an open file, not a place, and are written directly.
std::string place_of(const std::string& path) {
  namespace fs = std::filesystem;
  fs::path place(path);
  std::error_code failed;
  for (int hops = 0; hops < 40; ++hops) {
    const std::string text = fs::absolute(place, failed).lexically_normal().string();
    if (failed || text.starts_with("/proc/") || text.starts_with("/dev/")) return {};
    if (!fs::is_symlink(place, failed)) return failed ? std::string() : place.string();
    const fs::path target = fs::read_symlink(place, failed);
    if (failed) return {};
    place = target.is_absolute() ? target : place.parent_path() / target;
  }
  return {};
}

// The temporaries of `target` are ".NAME.PID.XXXXXXXX" beside it: the writer's process id, then
// a random part of 8 hex digits.
std::string temporary_prefix(const std::filesystem::path& target) {
  std::string prefix = ".";  // appended, not added: GCC 12 warns wrongly of "." + a string
  prefix += target.filename().string();
  prefix += '.';
  return prefix;
}

// The writer's process id in the name of one of `target`'s temporaries; none for a name that
// is not one.
std::optional<pid_t> writer_of(std::string_view name, std::string_view prefix) {
  if (!name.starts_with(prefix)) return std::nullopt;
  name.remove_prefix(prefix.size());
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos || name.size() - dot - 1 != 8) return std::nullopt;
  const std::string_view random = name.substr(dot + 1);
  if (!std::all_of(random.begin(), random.end(), [](char c) { return std::isxdigit(c) != 0; })) {
    return std::nullopt;
  }
  pid_t pid = 0;
  const char* end = name.data() + dot;
  const auto [stop, failed] = std::from_chars(name.data(), end, pid);
  if (failed != std::errc() || stop != end || pid <= 0) return std::nullopt;
  return pid;
}

// Removes the temporaries of `target` that a run killed before its rename (SIGKILL) left: those
// whose writer is no process any more. A writer that may still run is left alone.
void remove_stale_temporaries(const std::filesystem::path& target) {
  namespace fs = std::filesystem;
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  const std::string prefix = temporary_prefix(target);
  std::error_code failed;
  for (fs::directory_iterator entry(folder, failed), end; !failed && entry != end;
       entry.increment(failed)) {
    const std::optional<pid_t> writer = writer_of(entry->path().filename().string(), prefix);
    if (writer && *writer != ::getpid() && ::kill(*writer, 0) != 0 && errno == ESRCH) {
      ::unlink(entry->path().c_str());
    }
  }
}

// The system's reason for a failure that left `error_number` (EIO when it left none).
std::string reason(int error_number) {
  return std::strerror(error_number != 0 ? error_number : EIO);
}

}  // namespace

// Buffers the stream's bytes for a file descriptor and keeps the first write error.
class OutputFile::Buffer : public std::streambuf {
 public:
  explicit Buffer(int descriptor) : descriptor_(descriptor) {
    setp(bytes_.data(), bytes_.data() + bytes_.size());
  }
  int error_number() const { return error_number_; }

 protected:
  int_type overflow(int_type c) override {
    if (!drain()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  int sync() override { return drain() ? 0 : -1; }

 private:
  bool drain() {
    const char* next = pbase();
    while (error_number_ == 0 && next < pptr()) {
      const ssize_t written = ::write(descriptor_, next, static_cast<std::size_t>(pptr() - next));
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) {
        error_number_ = written < 0 ? errno : EIO;
        break;
      }
      next += written;
    }
    setp(bytes_.data(), bytes_.data() + bytes_.size());
    return error_number_ == 0;
  }

  int descriptor_;
  int error_number_ = 0;
  std::array<char, 1 << 16> bytes_{};
};

OutputFile::OutputFile(const std::string& path) : path_(path), final_path_(path), stream_(nullptr) {
  struct stat status {};
  const bool exists = ::stat(path.c_str(), &status) == 0;
  if (exists && S_ISREG(status.st_mode)) final_path_ = place_of(path);
  if (exists && (!S_ISREG(status.st_mode) || final_path_.empty())) {
    final_path_ = path;
    descriptor_ = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  } else {
    open_temporary();
  }
  if (descriptor_ < 0) throw std::runtime_error(reason(errno));
  buffer_ = std::make_unique<Buffer>(descriptor_);
  stream_.rdbuf(buffer_.get());
}

OutputFile::~OutputFile() {
  discard();
}

// A new file beside the one asked for, under a name of its own; first what killed runs left.
void OutputFile::open_temporary() {
  const std::filesystem::path target(final_path_);
  remove_stale_temporaries(target);
  std::random_device entropy;
  for (int attempt = 0; attempt < 100 && descriptor_ < 0; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "%ld.%08x", static_cast<long>(::getpid()), entropy());
    temporary_ = (target.parent_path() / (temporary_prefix(target) + suffix)).string();
    descriptor_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor_ < 0 && errno != EEXIST) break;
  }
  if (descriptor_ < 0) temporary_.clear();
}

void OutputFile::discard() {
  if (descriptor_ >= 0) ::close(descriptor_);
  descriptor_ = -1;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}

void OutputFile::commit() {
  if (descriptor_ < 0) return;
  stream_.flush();
  const int failure = close_and_rename();
  discard();
  if (failure != 0) throw std::runtime_error(reason(failure));
}

// Closes the file (whatever the writes met) and, when all went well, gives the temporary its
// name; the first failure's error number, or 0.
int OutputFile::close_and_rename() {
  int failure = buffer_->error_number();
  if (::close(descriptor_) != 0 && failure == 0) failure = errno;
  descriptor_ = -1;
  if (failure == 0 && !temporary_.empty()) {
    if (::rename(temporary_.c_str(), final_path_.c_str()) != 0) return errno;
    temporary_.clear();
  }
  return failure;
}

bool same_output_file(const std::string& a, const std::string& b) {
  namespace fs = std::filesystem;
  std::error_code failed;
  const fs::path one = fs::weakly_canonical(fs::absolute(a), failed);
  const fs::path other = fs::weakly_canonical(fs::absolute(b), failed);
  if (one == "/dev/null" || other == "/dev/null") return false;
  if (one == other) return true;
  struct stat first {};
  struct stat second {};
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

}  // namespace run
