#include "pc/host/stderr_muted.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>

namespace pc::host {
namespace {

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The descriptors above stderr that refer to the file stderr is.
std::set<int> copies_of(const struct stat& file) {
  std::set<int> copies;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    const int fd = std::stoi(entry.path().filename().string());
    struct stat s {};
    if (fd > STDERR_FILENO && fstat(fd, &s) == 0 && same_file(s, file)) copies.insert(fd);
  }
  return copies;
}

// While it mutes, stderr is /dev/null and the copy it keeps of stderr is closed on exec, so a
// program started meanwhile inherits no way to the terminal; afterwards stderr is back.
TEST(StderrMuted, KeepsItsCopyCloseOnExecAndPutsStderrBack) {
  struct stat before {};
  ASSERT_EQ(fstat(STDERR_FILENO, &before), 0);
  struct stat null {};
  ASSERT_EQ(stat("/dev/null", &null), 0);
  const std::set<int> earlier = copies_of(before);
  {
    const StderrMuted muted;
    struct stat now {};
    ASSERT_EQ(fstat(STDERR_FILENO, &now), 0);
    EXPECT_TRUE(same_file(now, null));
    int kept = 0;
    for (const int fd : copies_of(before)) {
      if (earlier.contains(fd)) continue;
      ++kept;
      EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << fd;
    }
    EXPECT_EQ(kept, 1);
  }
  struct stat after {};
  ASSERT_EQ(fstat(STDERR_FILENO, &after), 0);
  EXPECT_TRUE(same_file(after, before));
  EXPECT_EQ(copies_of(before), earlier);
}

}  // namespace
}  // namespace pc::host
