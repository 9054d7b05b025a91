// Runs the real binaries headless, as a script or a later test would from outside.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/process.h"

namespace {

using test_support::read_file;
using Result = test_support::CommandResult;

// Takes a whole shell line, not a program with arguments: the tests below pass pipes,
// redirections, braces and traps through it. A path or script put into the line has to survive the
// shell's quoting, which is why key scripts stand in single quotes.
Result run(const std::string& command) {
  return test_support::run_command(command);
}

// The parameter is the path of the binary under test, so one test body runs once for each program.
// What differs between the two, such as the keys that make them sound, is chosen inside the test
// from the end of that path.
class HeadlessRun : public testing::TestWithParam<const char*> {
 protected:
  // googletest builds a new fixture object for each test, so this member is constructed before the
  // body and destroyed after it. Several tests count the files here or expect none, so nothing but
  // a run's outputs and the test's own files belongs in it.
  test_support::ScratchDirectory dir_{"headless_run"};
};

TEST_P(HeadlessRun, WritesTheScreenAndTheEvents) {
  const auto screen = dir_ / "s.json";
  const auto events = dir_ / "e.jsonl";
  const Result result =
      run(std::string(GetParam()) + " --keys '{wait 1s}' --clock 10:00:00.00 --screen " +
          screen.string() + " --events " + events.string());
  ASSERT_EQ(result.exit_code, 0) << result.output;

  // Parsing throws on malformed JSON, which googletest reports as a failure, so a cut file cannot
  // pass as far as the checks below.
  const nlohmann::json json = nlohmann::json::parse(read_file(screen));
  EXPECT_TRUE(json["mode"].is_number_integer());
  const int columns = json["columns"];
  EXPECT_TRUE(columns == 40 || columns == 80);
  EXPECT_TRUE(json["cursor"]["visible"].is_boolean());
  ASSERT_EQ(json["text"].size(), 25u);
  ASSERT_EQ(json["attributes"].size(), 25u);
  // An attribute takes two characters of the row's string per column: 80 characters on a screen of
  // 40 columns, 160 on one of 80.
  for (const auto& row : json["attributes"])
    EXPECT_EQ(row.get<std::string>().size(), 2u * static_cast<unsigned>(columns));

  std::istringstream lines(read_file(events));
  std::string line;
  // One JSON document per line: each line has to parse by itself, and the three fields must be
  // integers, not numbers in quotes or with a fraction.
  while (std::getline(lines, line)) {
    const nlohmann::json event = nlohmann::json::parse(line);
    EXPECT_TRUE(event["t_ns"].is_number_integer() && event["port"].is_number_integer() &&
                event["value"].is_number_integer())
        << line;
  }
}

TEST_P(HeadlessRun, WritesTheSoundAsWav) {
  const auto wav = dir_ / "w.wav";
  const Result result =
      run(std::string(GetParam()) + " --keys '{wait 1s}' --tone soft --wav " + wav.string());
  ASSERT_EQ(result.exit_code, 0) << result.output;
  const std::string bytes = read_file(wav);
  // An assertion and not an expectation: the header's 44 bytes must be there before the substr
  // calls and the indexes 40 to 43 below read them.
  ASSERT_GE(bytes.size(), 44u);
  EXPECT_EQ(bytes.substr(0, 4), "RIFF");
  EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(bytes.substr(36, 4), "data");
  // The size field is little-endian. Each byte goes through unsigned char first, since a plain
  // char of 0x80 or more may be negative and would fill the upper bits with ones. Bytes 80 BB 00
  // 00 give 128 + 187 * 256 = 48000.
  const auto data_size = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[40])) |
                         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[41])) << 8 |
                         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[42])) << 16 |
                         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[43])) << 24;
  // The size in the header must match what really follows it, so a size left over from before the
  // sound was written would be caught here.
  EXPECT_EQ(data_size, bytes.size() - 44);

  const Result bad = run(std::string(GetParam()) + " --keys x --wav /nonexistent-dir/w.wav");
  EXPECT_EQ(bad.exit_code, 2);
  EXPECT_NE(bad.output.find("cannot write"), std::string::npos) << bad.output;
}

TEST_P(HeadlessRun, BadCommandLinesAreRefusedClearly) {
  // Positions count from 0: a is 0, b is 1, and the brace that opens the unknown key is 2.
  Result result = run(std::string(GetParam()) + " --keys 'ab{Entr}'");
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_NE(result.output.find("at position 2"), std::string::npos) << result.output;

  result = run(std::string(GetParam()) + " --loudness");
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_NE(result.output.find("unknown option"), std::string::npos) << result.output;

  result = run(std::string(GetParam()) + " --help");
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_NE(result.output.find("--keys"), std::string::npos);
}

// Splits at newlines and drops them. A newline at the very end adds no empty line, so "a\nb\n"
// gives two entries, while a blank line in the middle counts as one. The two-line check on
// refusals rests on this.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A command line the program refuses gets its reason and where the options are told, two lines
// on standard error and nothing more, so that the reason stays in sight on a small terminal.
TEST_P(HeadlessRun, ARefusedCommandLineIsTheReasonAndWhereTheHelpIs) {
  const std::string program = GetParam();
  // The messages begin with the bare file name. If the path had no slash, rfind would give npos,
  // and npos + 1 wraps to 0, which keeps the whole string.
  const std::string name = program.substr(program.rfind('/') + 1);
  const char* const refusals[] = {
      "--volume 300",
      "--report --report-format xml",
      "--report --last 0",
      "--record a.aiff",
      "--loudness",
      "--keys",
      "--tone=sine",
      "--window --keys x",
      "--history h --no-history",
      "--since 2026-12-01",
      "--report --since 2026-13-01",
      "--timing fast",
      "--help=foo",
      "x",
  };
  for (const char* args : refusals) {
    // The order of the redirections matters: standard error is first sent to where standard output
    // goes at that moment, the captured stream, and only then is standard output thrown away.
    // Turned round, both would go to /dev/null and there would be nothing to check.
    const Result result = run("{ " + program + " " + args + " 2>&1 >/dev/null; }");
    EXPECT_EQ(result.exit_code, 2) << args;
    const std::vector<std::string> lines = lines_of(result.output);
    // This must stop the test on a mismatch, because lines[0] and lines[1] are read next.
    ASSERT_EQ(lines.size(), 2u) << args << "\n" << result.output;
    EXPECT_TRUE(lines[0].starts_with(name + ": ")) << lines[0];
    EXPECT_EQ(lines[1], "Try '" + name + " --help'.");
  }
}

// --help fits a terminal of 80 columns, every line of it.
TEST_P(HeadlessRun, HelpFitsEightyColumns) {
  const Result result = run(std::string(GetParam()) + " --help");
  ASSERT_EQ(result.exit_code, 0);
  const std::vector<std::string> lines = lines_of(result.output);
  // Without a least number of lines, an empty help text would pass the loop below.
  EXPECT_GT(lines.size(), 40u);
  for (const std::string& line : lines) {
    // Counts characters, not bytes, in UTF-8: continuation bytes have the form 10xxxxxx and are
    // left out. An é is C3 A9; C3 & C0 is C0 and counts, A9 & C0 is 80 and does not, so it makes
    // one column.
    const auto columns = std::count_if(line.begin(), line.end(), [](char c) {
      return (static_cast<unsigned char>(c) & 0xC0) != 0x80;  // a character's first byte
    });
    EXPECT_LE(columns, 80) << line;
  }
}

// The temporaries in `dir` (names that begin with a dot).
std::vector<std::string> temporaries_in(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with('.')) names.push_back(name);
  }
  // A directory is listed in no fixed order. Sorted, the events' temporary comes before the
  // screen's, as the test below expects at left[0] and left[1].
  std::sort(names.begin(), names.end());
  return names;
}

// A run killed by SIGKILL leaves its temporaries beside the outputs it named; the next run of
// the same outputs removes them, its writer being gone.
TEST_P(HeadlessRun, TheTemporariesOfARunKilledAreRemovedByTheNext) {
  const std::string program = GetParam();
  // A thousand hours of answer passes or of practice in virtual time: long enough to be killed
  // while it runs.
  const char* keys = program.ends_with("copydrill")
                         ? "x20{Enter}4{Enter}{wait 3600000s}"
                         : "13{Enter}18{Enter}700{Enter}{Enter}{F10}{wait 3600000s}";
  // Forked and executed directly, with no shell between: the pid in hand is then the program's
  // own, the one that gets the SIGKILL and the one looked for in the names of the temporaries.
  const pid_t killed = fork();
  if (killed == 0) {
    // In the child, the directory is changed so that the outputs can be given by bare names, as
    // the second run gives them. Failures leave through _exit, which runs none of the exit
    // handlers and flushes none of the buffers copied from the test process.
    if (chdir(dir_.path().c_str()) != 0) _exit(127);
    // The script waits 3600000 s, which is 1000 hours and past the usual limit of 100 hours, so
    // the limit is raised to 1001 hours; otherwise the run would be refused before it made a file.
    execl(program.c_str(), program.c_str(), "--keys", keys, "--max-time", "1001h", "--screen",
          "s.json", "--events", "e.jsonl", nullptr);
    _exit(127);
  }
  const std::string pid = std::to_string(killed);
  // Real time, unlike the script's waits. If the two temporaries do not show up within a minute,
  // the loop ends anyway, the child is still killed and reaped, and the count further down fails.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (temporaries_in(dir_.path()).size() < 2 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(killed, SIGKILL);
  int status = 0;
  // Reaped before the next run starts: a killed child that nobody has waited for keeps its pid as
  // a zombie, and could still look like a living writer.
  ASSERT_EQ(waitpid(killed, &status, 0), killed);
  // Shows that the run died by the signal and had not ended by itself, nor with the 127 of a
  // failed chdir or exec.
  ASSERT_TRUE(WIFSIGNALED(status));
  const std::vector<std::string> left = temporaries_in(dir_.path());
  ASSERT_EQ(left.size(), 2u);
  EXPECT_TRUE(left[0].starts_with(".e.jsonl." + pid + ".")) << left[0];
  EXPECT_TRUE(left[1].starts_with(".s.json." + pid + ".")) << left[1];

  // Changes to the same directory and names the same outputs, since it is a run of the same
  // outputs that clears what the killed one left.
  const Result next = run("cd " + dir_.path().string() + " && " + program +
                          " --keys '{wait 1s}' --screen s.json --events e.jsonl");
  ASSERT_EQ(next.exit_code, 0) << next.output;
  EXPECT_EQ(temporaries_in(dir_.path()), std::vector<std::string>{});
  EXPECT_TRUE(std::filesystem::exists(dir_ / "s.json"));
  EXPECT_TRUE(std::filesystem::exists(dir_ / "e.jsonl"));
}

TEST_P(HeadlessRun, OutputsThatCannotBeWrittenAreRefusedBeforeTheRunWithTheReason) {
  const std::string program = GetParam();
  const std::string d = dir_.path().string() + "/";
  // The pipe lives in a directory of its own, because after each case dir_ has to be empty.
  const test_support::ScratchDirectory elsewhere("headless_run_fifo");
  const auto fifo = elsewhere / "pipe.wav";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string options;
    std::string message;
  };
  // The first three cases name one file in two ways: plainly, through "./" and through "x/..",
  // where x is never created. In the second, the message names --events before --wav although the
  // command line has them the other way round. In the last, /dev/full can be opened but refuses
  // the bytes written to it, and the sound files named before it must not stay behind.
  const Case cases[] = {
      {"--screen " + d + "f --events " + d + "f", "--screen and --events both write to " + d + "f"},
      {"--wav " + d + "f --events " + d + "./f", "--events and --wav both write to " + d + "f"},
      {"--wav " + d + "f.wav --record " + d + "x/../f.wav", "--wav and --record both write to"},
      {"--events " + d + "e --screen " + d + "no/s.json",
       "cannot write " + d + "no/s.json: No such file or directory"},
      {"--events " + d + "e --wav " + d, "cannot write " + d + ": Is a directory"},
      {"--events " + d + "e --record " + fifo.string(),
       "cannot write " + fifo.string() + ": --record needs a file it can seek in, not a pipe"},
      {"--events " + d + "e --record " + d + "r.mp3 --record " + d + "r.flac --wav /dev/full",
       "cannot write /dev/full: No space left on device"},
  };
  for (const Case& c : cases) {
    const Result result = run(program + " --keys '{wait 1s}' " + c.options);
    EXPECT_EQ(result.exit_code, 2) << c.options;
    EXPECT_NE(result.output.find(program.substr(program.rfind('/') + 1) + ": " + c.message),
              std::string::npos)
        << c.options << "\n"
        << result.output;
    // Nothing is left behind: not the outputs that could be written, nor a temporary.
    EXPECT_TRUE(std::filesystem::is_empty(dir_.path())) << c.options;
    // Made anew, so that a file left by one failing case does not make the cases after it fail
    // too.
    std::filesystem::remove_all(dir_.path());
    std::filesystem::create_directories(dir_.path());
  }
  // Every problem is told; none hides another.
  const Result all = run(program + " --keys x --screen " + d + "no/s.json --events " + d +
                         "no/e.jsonl --wav " + d);
  EXPECT_EQ(all.exit_code, 2);
  for (const std::string& line : {"cannot write " + d + "no/s.json: No such file or directory",
                                  "cannot write " + d + "no/e.jsonl: No such file or directory",
                                  "cannot write " + d + ": Is a directory"}) {
    EXPECT_NE(all.output.find(line), std::string::npos) << line << "\n" << all.output;
  }
  // What was there before stays untouched, also when a sound file fails only as it is opened.
  std::ofstream(dir_ / "kept.wav") << "old";
  // The WAV file itself could be written; it is the screen's missing directory that refuses the
  // run, and the old content must survive that.
  EXPECT_EQ(
      run(program + " --keys x --wav " + d + "kept.wav --screen " + d + "no/s.json").exit_code, 2);
  EXPECT_EQ(read_file(dir_ / "kept.wav"), "old");
  std::ofstream(dir_ / "kept.flac") << "old";
  // The same with a FLAC file that exists and can be written, while the other sound output is the
  // one that fails.
  EXPECT_EQ(run(program + " --keys x --wav /dev/full --record " + d + "kept.flac").exit_code, 2);
  EXPECT_EQ(read_file(dir_ / "kept.flac"), "old");
  // A pipe on standard output, the way a pipe is usually given.
  const Result piped = run(program + " --keys x --wav /dev/stdout 2>&1 | cat");
  // Checked by its text alone: the exit status of a pipeline is that of its last command, here
  // cat. The 2>&1 sends the message down the same pipe, so cat passes it on.
  EXPECT_NE(piped.output.find("cannot write /dev/stdout: --wav needs a file it can seek in"),
            std::string::npos)
      << piped.output;
}

TEST_P(HeadlessRun, AFailedOutputIsReportedAndTheOthersAreStillWritten) {
  if (run("command -v prlimit").exit_code != 0) GTEST_SKIP() << "prlimit (util-linux) is missing";
  const std::string program = GetParam();
  const auto screen = dir_ / "s.json";
  const auto events = dir_ / "e.jsonl";
  const auto wav = dir_ / "w.wav";
  const std::string outputs =
      " --screen " + screen.string() + " --events " + events.string() + " --wav " + wav.string();
  // Every write, up to the last byte, meets a limit on the size of any one file.
  const auto limited = [&](std::uintmax_t bytes, const std::string& script) {
    // By default a write past the size limit kills the process with SIGXFSZ. A signal ignored in
    // the shell stays ignored in the programs it starts, so here the write fails with "File too
    // large" instead and the program can report it.
    return run("trap '' XFSZ; prlimit --fsize=" + std::to_string(bytes) + " " + program +
               " --keys '" + script + "'" + outputs);
  };
  // A run without a limit gives the contents, and through them the sizes, that the limited runs
  // are measured against. The comparisons need the same script to give the same bytes each time.
  ASSERT_EQ(run(program + " --keys '{wait 1s}'" + outputs).exit_code, 0);
  const std::string full_screen = read_file(screen);
  const std::string full_events = read_file(events);
  // The limit holds for each file separately and allows exactly this many bytes, so the larger of
  // these two files still just fits.
  const std::uintmax_t largest = std::max(full_screen.size(), full_events.size());

  // The sound outgrows the limit: it is reported, the screen and the events are whole.
  Result result = limited(largest, "{wait 1s}");
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_NE(result.output.find("cannot write " + wav.string() + ": File too large"),
            std::string::npos)
      << result.output;
  EXPECT_EQ(read_file(screen), full_screen);
  EXPECT_EQ(read_file(events), full_events);

  // One byte short for the screen: both failures reported, and the screen's name is not given
  // a cut file (the one from the run before stays).
  std::filesystem::remove(events);
  // The events file was removed first, so its presence below proves that this run wrote it; the
  // comparison also needs it to fit under this smaller limit. The screen file was left in place,
  // as the old one is what must still be there.
  result = limited(full_screen.size() - 1, "{wait 1s}");
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_NE(result.output.find("cannot write " + screen.string() + ": File too large"),
            std::string::npos)
      << result.output;
  EXPECT_NE(result.output.find("cannot write " + wav.string()), std::string::npos);
  EXPECT_EQ(read_file(screen), full_screen);
  EXPECT_EQ(read_file(events), full_events);
  // The three names given as outputs and nothing more: a temporary left by the failed screen would
  // make it four.
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir_.path()))
    ++files;
  EXPECT_EQ(files, 3u);
}

// A sound file that outgrows a limit on the size of a file, or fills a small filesystem (a
// tmpfs of its own, where the test may mount one), is told in every format: the encoders'
// writes are checked as the WAV's are.
TEST_P(HeadlessRun, ASoundFileCutShortIsToldInEveryFormat) {
  if (run("command -v prlimit").exit_code != 0) GTEST_SKIP() << "prlimit (util-linux) is missing";
  const std::string program = GetParam();
  const std::string name = program.substr(program.rfind('/') + 1);
  // Tones for a while: every format outgrows 16 KiB.
  const std::string keys =
      name == "copydrill"
          ? "x20{Enter}4{Enter}{wait 1s}'{wait 1s}2{wait 1s}'{wait 1s}f{wait 1s}'{wait 1s}"
            "2{wait 1s}'{wait 1s}f{wait 1s}"
          : "13{Enter}18{Enter}700{Enter}{Enter}{F3}{F10}{wait 30s}{Alt-X}";
  const auto full = dir_ / "full";
  std::filesystem::create_directory(full);
  // Tried once beforehand to learn whether mounting is allowed. The mount is made in a mount
  // namespace of its own with private propagation, so it is not seen outside and goes away when
  // the last process in that namespace ends.
  const std::string mount_full = "mount -t tmpfs -o size=16k tmpfs " + full.string();
  const bool can_mount =
      run("unshare --mount --propagation private sh -c '" + mount_full + "'").exit_code == 0;
  struct Case {
    std::string before;  // what the run goes under
    std::filesystem::path directory;
    std::string reason;
  };
  // Each prefix goes directly before the program and its arguments. In the second, sh -c takes the
  // first word after its script, the program, as $0 and the rest as $@, so exec runs the same
  // command once the small filesystem is mounted. Both cases leave room for 16 KiB, 16384 bytes.
  const Case cases[] = {
      {"trap '' XFSZ; prlimit --fsize=16384 ", dir_.path(), "File too large"},
      {"unshare --mount --propagation private sh -c '" + mount_full + " && exec \"$0\" \"$@\"' ",
       full, "No space left on device"},
  };
  for (const Case& c : cases) {
    if (c.directory == full && !can_mount) {
      std::cout << "no tmpfs of its own here (it needs root): only the limit is tried\n";
      continue;
    }
    for (const char* extension : {".wav", ".flac", ".ogg", ".opus", ".mp3"}) {
      const std::string sound = (c.directory / (std::string("sound") + extension)).string();
      // The copydrill keys contain single quotes of their own, so plain quotes around them would
      // end early; the helper quotes them for the shell.
      const Result result = run(c.before + program + " --keys " + test_support::shell_quoted(keys) +
                                " --record " + sound);
      EXPECT_EQ(result.exit_code, 2) << c.before << extension << "\n" << result.output;
      // Compares the whole output, so the failure has to be told once, in one line, with nothing
      // from an encoder beside it.
      EXPECT_EQ(result.output, name + ": cannot write " + sound + ": " + c.reason + "\n")
          << c.before << extension;
    }
  }
}

TEST_P(HeadlessRun, HelpAndVersionFailWhenTheirTextCannotBeWritten) {
  const std::string program = GetParam();
  struct Case {
    std::string command;
    std::string message;
  };
  // Two ways for standard output to fail: /dev/full takes the open and refuses the bytes, while
  // >&- starts the program with the descriptor closed. Either way the text is lost, and the exit
  // status has to say so.
  const Case cases[] = {
      {"{ " + program + " --help >/dev/full; }", "cannot write standard output: No space left"},
      {"{ " + program + " --version >/dev/full; }", "cannot write standard output: No space left"},
      {"{ " + program + " --help >&-; }", "cannot write standard output: Bad file descriptor"},
      {"{ " + program + " --version >&-; }", "cannot write standard output: Bad file descriptor"},
      {program + " --help=foo", "--help takes no value"},
      {program + " --version=3", "--version takes no value"},
  };
  for (const Case& c : cases) {
    const Result result = run(c.command);
    EXPECT_EQ(result.exit_code, 2) << c.command;
    EXPECT_NE(result.output.find(c.message), std::string::npos) << c.command << "\n"
                                                                << result.output;
  }
}

TEST_P(HeadlessRun, AKeyScriptFromAFileOrStandardInput) {
  const std::string program = GetParam();
  const auto script = dir_ / "keys.txt";
  const auto screen = dir_ / "s.json";
  const auto reference = dir_ / "r.json";
  ASSERT_EQ(run(program + " --keys '13{Enter}{wait 1s}' --screen " + reference.string()).exit_code,
            0);
  // Line breaks in a file type nothing.
  std::ofstream(script) << "13\n{Enter}\r\n{wait 1s}\n";
  // The file spreads the reference's keys over lines, with both \n and \r\n. Had a line break
  // typed anything, the 13 would have been entered differently and the screens could differ.
  Result result = run(program + " --keys-file " + script.string() + " --screen " + screen.string());
  ASSERT_EQ(result.exit_code, 0) << result.output;
  EXPECT_EQ(read_file(screen), read_file(reference));
  result = run("printf '13{Enter}{wait 1s}' | " + program + " --keys-file - --screen " +
               screen.string());
  ASSERT_EQ(result.exit_code, 0) << result.output;
  EXPECT_EQ(read_file(screen), read_file(reference));

  // Longer than the system lets one argument be.
  std::string long_script;
  while (long_script.size() < 200'000) long_script += "{wait 0s}";
  std::ofstream(script) << long_script << "{wait 1s}";
  result = run(program + " --keys-file " + script.string());
  EXPECT_EQ(result.exit_code, 0) << result.output;

  std::ofstream(script) << "ab\n{Entr}";
  result = run(program + " --keys-file " + script.string());
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_NE(result.output.find("--keys-file " + script.string() +
                               ": at position 3 (line 2, column 1): unknown key"),
            std::string::npos)
      << result.output;
  result = run(program + " --keys-file " + (dir_ / "missing").string());
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_NE(result.output.find("cannot read " + (dir_ / "missing").string() +
                               ": No such file or directory"),
            std::string::npos)
      << result.output;
}

// A key file is read as it is parsed and no further than its first mistake: each writer sends
// far more than a pipe holds, and is cut off when the run stops reading (its status is then
// not 0). The run says why in one line.
TEST_P(HeadlessRun, AKeyFileIsReadNoFurtherThanItsFirstMistake) {
  const std::string program = GetParam();
  const std::string name = std::filesystem::path(program).filename().string();
  struct Case {
    std::string writer;
    int exit_code;
    std::string message;  // the whole of what the run says
  };
  const std::string at_zero = "--keys-file -: at position 0 (line 1, column 1): ";
  const Case cases[] = {
      {"head -c 20000000 /dev/zero", 2,
       at_zero + "only printable ASCII characters type themselves; name other keys in braces"},
      {"{ printf '{'; head -c 20000000 /dev/zero | tr '\\0' a; }", 2,
       at_zero + "unknown key '{" + std::string(32, 'a') + "...'"},
      {"yes x | head -n 2000000", 2,
       "--keys-file -: at position 2000000 (line 1000001, column 1): more than 1000000 keys "
       "(the most one script may type)"},
  };
  const auto status = dir_ / "writer_status";
  for (const Case& c : cases) {
    // A pipeline reports the status of its last command, the program, so the inner braces save the
    // writer's own status in a file. Where the writer is itself a pipeline, that is the status of
    // its last part, the one that feeds the program.
    const Result result = run("{ { " + c.writer + "; echo $? >" + status.string() + "; } | " +
                              program + " --keys-file -; }");
    EXPECT_EQ(result.exit_code, c.exit_code) << c.writer << "\n" << result.output;
    EXPECT_EQ(result.output, name + ": " + c.message + "\n") << c.writer;
    EXPECT_NE(read_file(status), "0\n") << c.writer << ": read to its end";
  }
  // Up to the most keys a script may type, read to the end and run.
  const Result result = run("yes x | head -n 1000000 | " + program + " --keys-file -");
  EXPECT_EQ(result.exit_code, 0) << result.output;
}

TEST_P(HeadlessRun, TheTimeLimitIsKeptAndCanBeChanged) {
  const std::string program = GetParam();
  struct Case {
    std::string options;
    int exit_code;
    std::string message;
  };
  std::string ten_long_waits;
  // One such wait is about 10^18 ns and fits a signed 64-bit count; ten are about 10^19, past its
  // largest value of some 9.2 * 10^18. The refusal is expected at position 0, since the first wait
  // alone is over the limit.
  for (int i = 0; i < 10; ++i) ten_long_waits += "{wait 999999999s}";
  // 100 hours are 360000 s, so the second case is one second over, and its wait stands at position
  // 1, after the x. In the third, "{wait 1s}" fills positions 0 to 8, and the wait at 9 brings the
  // sum to 3 s against a limit of 2 s.
  const Case cases[] = {
      {"--keys '" + ten_long_waits + "'", 2,
       "at position 0: the waits add up to more than the "
       "run's time limit of 100h"},
      {"--keys 'x{wait 360001s}'", 2,
       "at position 1: the waits add up to more than the run's "
       "time limit of 100h"},
      {"--keys '{wait 1s}{wait 2s}' --max-time 2s", 2, "at position 9"},
      {"--keys '{wait 1s}{wait 2s}' --max-time 10s", 0, ""},
      {"--keys x --max-time 0s", 2, "--max-time takes a duration"},
      {"--keys x --max-time 5", 2, "--max-time takes a duration"},
      {"--max-time 1h", 2, "go with --keys"},
      {"--keys x --keys-file -", 2, "not both"},
      {"--keys x --record x.aiff", 2, "--record takes a file ending in .wav, .flac"},
  };
  for (const Case& c : cases) {
    // Standard input is empty, so a case that came to read it, by way of "--keys-file -", would
    // meet the end at once and not wait on the test's own input.
    const Result result = run(program + " " + c.options + " </dev/null");
    EXPECT_EQ(result.exit_code, c.exit_code) << c.options << "\n" << result.output;
    EXPECT_NE(result.output.find(c.message), std::string::npos) << c.options << "\n"
                                                                << result.output;
  }
}

TEST_P(HeadlessRun, RecordsInTheFormatOfTheExtension) {
  const std::string program = GetParam();
  const auto wav = dir_ / "w.wav";
  const auto flac = dir_ / "r.flac";
  const Result result =
      run(program + " --keys '{wait 1s}' --wav " + wav.string() + " --record " + flac.string());
  ASSERT_EQ(result.exit_code, 0) << result.output;
  // The first four bytes tell the formats apart, so this checks what was really encoded and not
  // just the file's name.
  EXPECT_EQ(read_file(wav).substr(0, 4), "RIFF");
  EXPECT_EQ(read_file(flac).substr(0, 4), "fLaC");
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, HeadlessRun,
                         testing::Values(COPYDRILL_BINARY, GROUPTRAINER_BINARY),
                         [](const auto& param) {
                           // Gives the tests readable names in place of numbers. The index follows
                           // the order of the values above, so the two must be changed together.
                           return param.index == 0 ? "copydrill" : "grouptrainer";
                         });

}  // namespace
