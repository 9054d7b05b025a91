#include "run/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <streambuf>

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

// A new file beside the one asked for, under a name of its own.
void OutputFile::open_temporary() {
  const std::filesystem::path target(final_path_);
  std::random_device entropy;
  for (int attempt = 0; attempt < 100 && descriptor_ < 0; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%08x", entropy());
    std::string name = ".";
    name += target.filename().string();
    name += '.';
    name += suffix;
    temporary_ = (target.parent_path() / name).string();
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
