#include "run/output_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <stdexcept>

namespace run {
namespace {

namespace fs = std::filesystem;

// What `step` throws, or empty when it throws nothing.
std::string refusal(const std::function<void()>& step) {
  try {
    step();
  } catch (const std::runtime_error& error) {
    return error.what();
  }
  return "";
}

std::size_t open_descriptors() {
  return static_cast<std::size_t>(
      std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

class OutputFileTest : public testing::Test {
 protected:
  OutputFileTest()
      : dir_(fs::temp_directory_path() /
             ("output_file_" + std::to_string(::getpid()) + "_" +
              testing::UnitTest::GetInstance()->current_test_info()->name())) {
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "elsewhere");
  }
  ~OutputFileTest() override { fs::remove_all(dir_); }

  static std::string contents(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static void put(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }
  std::size_t entries() const {
    return static_cast<std::size_t>(
        std::distance(fs::recursive_directory_iterator(dir_), fs::recursive_directory_iterator()));
  }

  fs::path dir_;
};

TEST_F(OutputFileTest, TheNameAskedForGetsTheFileOnlyWhenItIsComplete) {
  struct Case {
    const char* name;
    const char* before;  // content before the run; null: none
    bool committed;
  };
  const Case cases[] = {
      {"new", nullptr, true},
      {"replaced", "old", true},
      {"new-failed", nullptr, false},
      {"kept-on-failure", "old", false},
  };
  for (const Case& c : cases) {
    const fs::path path = dir_ / c.name;
    if (c.before) put(path, c.before);
    const std::size_t before = entries();
    {
      OutputFile file(path.string());
      file.stream() << std::string(100'000, 'x') << "\n";  // more than one buffer
      // Half way, the name still holds what it held, and one temporary is beside it.
      EXPECT_EQ(fs::exists(path), c.before != nullptr) << c.name;
      if (c.before) {
        EXPECT_EQ(contents(path), c.before) << c.name;
      }
      EXPECT_EQ(entries(), before + 1) << c.name;
      if (c.committed) {
        EXPECT_NO_THROW(file.commit()) << c.name;
      }
    }
    if (c.committed) {
      EXPECT_EQ(contents(path), std::string(100'000, 'x') + "\n") << c.name;
    } else if (c.before) {
      EXPECT_EQ(contents(path), c.before) << c.name;
    } else {
      EXPECT_FALSE(fs::exists(path)) << c.name;
    }
    // Nothing left beside it.
    EXPECT_EQ(entries(), before + (!c.before && c.committed ? 1 : 0)) << c.name;
  }
}

// A run killed before its rename (SIGKILL) leaves its temporary beside the file. The next file
// of that name removes it once its writer's process is gone, and leaves alone the temporaries of
// writers that may still run, those of other names, and names that are no temporary's.
TEST_F(OutputFileTest, TheTemporariesOfWritersThatAreGoneAreRemoved) {
  const pid_t gone = fork();  // ended and reaped: its process id is nobody's now
  if (gone == 0) _exit(0);
  ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
  const pid_t alive = fork();
  if (alive == 0) {
    pause();
    _exit(0);
  }
  const std::string g = std::to_string(gone);
  const std::string a = std::to_string(alive);
  struct Case {
    std::string name;
    bool removed;
  };
  const Case cases[] = {
      {".s.json." + g + ".0123abcd", true},
      {".s.json." + g + ".89ABCDEF", true},
      {".s.json." + a + ".0123abcd", false},                           // still running
      {".s.json." + std::to_string(::getpid()) + ".0123abcd", false},  // this process
      {".e.jsonl." + g + ".0123abcd", false},                          // another file's
      {".s.json." + g + ".0123abc", false},
      {".s.json." + g + ".0123abcg", false},
      {".s.json.x" + g + ".0123abcd", false},
      {".s.json." + g + "..0123abcd", false},
      {".s.json.-" + g + ".0123abcd", false},
      {"s.json." + g + ".0123abcd", false},
  };
  for (const Case& c : cases) put(dir_ / c.name, "left");
  {
    OutputFile file((dir_ / "s.json").string());
    file.stream() << "new";
    file.commit();
  }
  kill(alive, SIGKILL);
  waitpid(alive, nullptr, 0);
  for (const Case& c : cases) EXPECT_EQ(!fs::exists(dir_ / c.name), c.removed) << c.name;
  EXPECT_EQ(contents(dir_ / "s.json"), "new");
}

TEST_F(OutputFileTest, ALinkKeepsLeadingToTheFileThatGetsTheContent) {
  put(dir_ / "elsewhere" / "real.json", "old");
  fs::create_symlink(dir_ / "elsewhere" / "real.json", dir_ / "link.json");
  OutputFile file((dir_ / "link.json").string());
  file.stream() << "new";
  ASSERT_NO_THROW(file.commit());
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.json"));
  EXPECT_EQ(contents(dir_ / "elsewhere" / "real.json"), "new");
}

TEST_F(OutputFileTest, WhatCannotBeWrittenIsReportedWithTheSystemsReason) {
  struct Case {
    std::string path;
    bool opens;  // the failure shows only when the bytes go out
    const char* reason;
  };
  const Case cases[] = {
      {(dir_ / "missing" / "x.json").string(), false, "No such file or directory"},
      {dir_.string(), false, "Is a directory"},
      {"/dev/full", true, "No space left on device"},
  };
  const std::size_t descriptors = open_descriptors();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::optional<OutputFile> file;
    const std::string refused = refusal([&] { file.emplace(c.path); });
    EXPECT_EQ(refused.empty(), c.opens) << refused;
    if (file) {
      file->stream() << "x";  // one byte: the failure is in the last write, at the commit
      const std::string failed = refusal([&] { file->commit(); });
      EXPECT_NE(failed.find(c.reason), std::string::npos) << failed;
      EXPECT_EQ(refusal([&] { file->commit(); }), "");  // told once
    } else {
      EXPECT_NE(refused.find(c.reason), std::string::npos) << refused;
    }
  }
  EXPECT_EQ(open_descriptors(), descriptors);  // a failed commit still closes its file
  // A device is written, never replaced.
  OutputFile null("/dev/null");
  null.stream() << "x";
  EXPECT_NO_THROW(null.commit());
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST_F(OutputFileTest, AnOpenFileNamedThroughProcIsWrittenWhereItIsNeverReplaced) {
  // /dev/stdout on a file: the file is written through the open descriptor, not renamed onto.
  const fs::path path = dir_ / "out.json";
  put(path, "");
  const int descriptor = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(descriptor, 0);
  struct stat before {};
  ::fstat(descriptor, &before);
  {
    OutputFile file("/proc/self/fd/" + std::to_string(descriptor));
    file.stream() << "new";
    ASSERT_NO_THROW(file.commit());
  }
  struct stat after {};
  ::stat(path.c_str(), &after);
  ::close(descriptor);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(contents(path), "new");
  EXPECT_EQ(entries(), 2u);  // the file and the directory "elsewhere"
}

TEST_F(OutputFileTest, OutputsThatLeadToOneFileAreFound) {
  put(dir_ / "a", "");
  fs::create_symlink(dir_ / "a", dir_ / "link");
  fs::create_hard_link(dir_ / "a", dir_ / "hard");
  const std::string a = (dir_ / "a").string();
  struct Case {
    std::string other;
    bool same;
  };
  const Case cases[] = {
      {a, true},
      {(dir_ / "." / "a").string(), true},
      {(dir_ / "elsewhere" / ".." / "a").string(), true},
      {(dir_ / "link").string(), true},
      {(dir_ / "hard").string(), true},
      {(dir_ / "b").string(), false},
      {"/dev/null", false},
  };
  for (const Case& c : cases) EXPECT_EQ(same_output_file(a, c.other), c.same) << c.other;
  EXPECT_TRUE(same_output_file((dir_ / "new").string(), (dir_ / "." / "new").string()));
  EXPECT_FALSE(same_output_file("/dev/null", "/dev/null"));
}

}  // namespace
}  // namespace run
