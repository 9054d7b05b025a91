/*
 * Checks the command line the programs share: what parse_run_options stores, what it refuses, and
 * that the usage text agrees with the parser. Tests of accepted lines read the fields of the
 * returned RunOptions, while tests of refused ones go through a helper that turns the thrown
 * RunOptionsError into its text. The last test reads the help back and feeds each listed option to
 * the parser, so a new shared option may need a fitting value or a companion option there, and
 * changes the expected count.
 */
#include "run/run_options.h"

#include <gtest/gtest.h>

#include <map>

namespace run {
namespace {

using pc::seconds;
using pc::TimeOfDay;
namespace audio = pc::audio;

// Why a command line is refused; empty when it is taken.
std::string refusal(const std::vector<std::string>& args,
                    const std::vector<ProgramOption>& own = {}) {
  // Only RunOptionsError counts as a refusal. Another exception would leave the helper and fail
  // the calling test, so a std::invalid_argument from an option's `apply` must have become a
  // RunOptionsError by the time it gets here.
  try {
    parse_run_options(args, own);
  } catch (const RunOptionsError& refused) {
    return refused.what();
  }
  // A refusal with an empty what() would look like acceptance, so a test that expects a refusal
  // also demands a reason.
  return "";
}

// A value may be the next argument or follow an equals sign, and the mix here covers both. The key
// script is needed too: --screen without one is among the refused lines further down.
TEST(RunOptions, HeadlessOptionsInBothForms) {
  const RunOptions options = parse_run_options(
      {"--keys", "{wait 1s}", "--clock=12:34:56.78", "--screen", "s.json", "--events=e.jsonl"});
  // An empty optional never equals a plain value, so one comparison checks both that the option
  // was stored and what it holds.
  EXPECT_EQ(options.keys, "{wait 1s}");
  // The digits after the point are stored as a whole number: 12:34:56.78 gives the four fields 12,
  // 34, 56 and 78.
  EXPECT_EQ(options.clock, (TimeOfDay{12, 34, 56, 78}));
  EXPECT_EQ(options.screen_file, "s.json");
  EXPECT_EQ(options.events_file, "e.jsonl");

  const auto plain = parse_run_options({});
  EXPECT_FALSE(plain.keys);
  EXPECT_EQ(plain.clock, TimeOfDay{});
}

// The sound options depend on no key script: the first command line has none and the second has
// one.
TEST(RunOptions, SoundOptionsGoWithHostAndHeadlessRuns) {
  const auto host = parse_run_options({"--wav", "out.wav", "--tone=soft", "--volume", "100"});
  EXPECT_FALSE(host.keys);
  EXPECT_EQ(host.wav_file, "out.wav");
  EXPECT_EQ(host.sound.tone, audio::ToneShape::soft);
  // 100 here and 0 below are the two ends of the accepted range; 101 and -1 are refused further
  // down.
  EXPECT_EQ(host.sound.volume_percent, 100);

  const auto headless = parse_run_options({"--keys", "x", "--wav=a.wav", "--volume=0"});
  EXPECT_EQ(headless.wav_file, "a.wav");
  // Zero is a volume like the others and must not be taken for a missing value that falls back to
  // the default.
  EXPECT_EQ(headless.sound.volume_percent, 0);

  const auto plain = parse_run_options({});
  EXPECT_FALSE(plain.wav_file);
  EXPECT_EQ(plain.sound.tone, audio::ToneShape::square);
  EXPECT_EQ(plain.sound.volume_percent, audio::kDefaultVolumePercent);
  // A default raised to 50 or more fails here, although the comparison above would still pass.
  EXPECT_LT(audio::kDefaultVolumePercent, 50);
}

TEST(RunOptions, AKeyFileATimeLimitAndARecording) {
  const auto options =
      parse_run_options({"--keys-file", "-", "--max-time=90m", "--record", "take.OGG"});
  // The dash is a value here, not the start of an option. It is stored as it stands and `keys`
  // stays empty, so the script itself is still to be read by whoever uses the options.
  EXPECT_EQ(options.keys_file, "-");
  EXPECT_FALSE(options.keys);
  // The suffix sets the unit: 90m is 90 * 60 = 5400 seconds.
  EXPECT_EQ(options.max_time, seconds(90 * 60));
  // The extension is recognised in upper case too, and the name is kept as typed.
  EXPECT_EQ(options.record_file, "take.OGG");
  EXPECT_EQ(parse_run_options({}).max_time, seconds(100 * 3600));
}

TEST(RunOptions, HistoryRecordedOrReported) {
  const auto plain = parse_run_options({});
  EXPECT_FALSE(plain.history_file);
  EXPECT_FALSE(plain.no_history);
  EXPECT_FALSE(plain.report);
  EXPECT_EQ(plain.report_format, "text");

  // --history goes with a headless run as well as with a report; the field is the same in both.
  const auto headless = parse_run_options({"--keys", "x", "--history=h.sqlite3"});
  EXPECT_EQ(headless.history_file, "h.sqlite3");
  EXPECT_TRUE(parse_run_options({"--no-history"}).no_history);

  // --since, --last and --report-format are refused without --report, so all of them are tried
  // together with it. The date stays text, while the count becomes a number.
  const auto report = parse_run_options({"--report", "--history", "h", "--since", "2026-12-01",
                                         "--last=3", "--report-format", "json"});
  EXPECT_TRUE(report.report);
  EXPECT_EQ(report.history_file, "h");
  EXPECT_EQ(report.report_since, "2026-12-01");
  EXPECT_EQ(report.report_last, 3);
  EXPECT_EQ(report.report_format, "json");
  EXPECT_FALSE(report.report_detail);
  EXPECT_TRUE(parse_run_options({"--report", "--report-detail"}).report_detail);
}

// --aspect and --full-screen are taken only beside --window. The value `square` spells out the
// default, so it gives the same false as leaving --aspect out.
TEST(RunOptions, WindowOptions) {
  const auto window = parse_run_options({"--window", "--aspect=4:3", "--full-screen"});
  EXPECT_TRUE(window.window);
  EXPECT_TRUE(window.aspect_4_3);
  EXPECT_TRUE(window.full_screen);
  const auto square = parse_run_options({"--window", "--aspect", "square"});
  EXPECT_FALSE(square.aspect_4_3);
  EXPECT_FALSE(square.full_screen);
  EXPECT_FALSE(parse_run_options({}).window);
}

TEST(RunOptions, HelpAndVersion) {
  EXPECT_TRUE(parse_run_options({"--help"}).help);
  EXPECT_TRUE(parse_run_options({"--version"}).version);
  // The whole text is compared, so a change of program_version has to be made here too. The name
  // at the start is the argument.
  EXPECT_EQ(run_options_version("copydrill"),
            "copydrill 0.1.0\n"
            "Copyright (C) 2026 the morse-trainers authors\n"
            "License GPL-2.0-or-later: the GNU General Public License, version 2 or later.\n"
            "This is free software: you are free to change and redistribute it; there is NO\n"
            "WARRANTY, to the extent permitted by law. The console fonts built in are Debian's\n"
            "console-data, under the GNU GPL version 2.\n");
}

// Where an option is taken only in company, the entry for its bad value supplies that company.
// Thus --max-time 0s comes after --keys x: alone it would be refused for the missing key script,
// and the bad value would go untested.
TEST(RunOptions, MistakesAreRefusedWithAReason) {
  const std::vector<std::vector<std::string>> bad = {{"--keys"},
                                                     {"--speed", "5"},
                                                     {"--keys", "x", "--clock", "25:00:00"},
                                                     {"--screen", "s.json"},
                                                     {"--tone", "sine"},
                                                     {"--volume", "101"},
                                                     {"--volume", "-1"},
                                                     {"--volume", "loud"},
                                                     {"--volume="},
                                                     {"--wav"},
                                                     {"x"},
                                                     {"--help=foo"},
                                                     {"--version=3"},
                                                     {"--help="},
                                                     {"--window=yes"},
                                                     {"--keys", "x", "--max-time", "0s"},
                                                     {"--keys", "x", "--max-time", "1d"},
                                                     {"--max-time", "1h"},
                                                     {"--keys", "x", "--keys-file", "f"},
                                                     {"--record", "x.aiff"},
                                                     {"--record", "wav"},
                                                     {"--window", "--keys", "x"},
                                                     {"--window", "--keys-file", "-"},
                                                     {"--aspect", "4:3"},
                                                     {"--full-screen"},
                                                     {"--window", "--aspect", "16:9"},
                                                     {"--history="},
                                                     {"--history", "h", "--no-history"},
                                                     {"--since", "2026-12-01"},
                                                     {"--last", "2"},
                                                     {"--report-format", "csv"},
                                                     {"--report-detail"},
                                                     {"--report", "--report-detail=yes"},
                                                     {"--report", "--last", "0"},
                                                     {"--report", "--last", "many"},
                                                     {"--report", "--report-format", "xml"},
                                                     {"--report", "--keys", "x"},
                                                     {"--report", "--window"},
                                                     {"--report", "--no-history"},
                                                     {"--report", "--wav", "a.wav"},
                                                     {"--history-merge", ""},
                                                     {"--history-merge", "a", "--report"},
                                                     {"--history-merge", "a", "--keys", "x"},
                                                     {"--history-merge", "a", "--no-history"}};
  for (const auto& args : bad) {
    // This asks only for some reason, not for a particular one. The first argument labels a
    // failure, so no entry may be an empty list.
    EXPECT_FALSE(refusal(args).empty()) << args[0];
  }
}

// A program's own option: taken in both forms, refused with its own reason, listed in the
// usage under the shared ones; unknown to a program without it.
TEST(RunOptions, AProgramsOwnOptionIsTakenRefusedAndListed) {
  // The option's function writes to this string by reference, so it has to outlive `own` and the
  // calls that use it.
  std::string taken;
  const std::vector<ProgramOption> own = {{"--timing", "T", "design|standard",
                                           "how it is timed\nsecond line",
                                           [&taken](const std::string& value) {
                                             if (value != "standard") {
                                               throw std::invalid_argument("no '" + value + "'");
                                             }
                                             taken = value;
                                           }}};
  ASSERT_EQ(refusal({"--timing", "standard"}, own), "");
  EXPECT_EQ(taken, "standard");
  // Cleared so that the form with the equals sign must set it again; the value left from the first
  // form would satisfy the check by itself.
  taken.clear();
  ASSERT_EQ(refusal({"--keys", "x", "--timing=standard"}, own), "");
  EXPECT_EQ(taken, "standard");
  // The text thrown by `apply` has to arrive unchanged, with nothing put before or after it.
  EXPECT_EQ(refusal({"--timing", "fast"}, own), "no 'fast'");
  EXPECT_NE(refusal({"--timing"}, own), "");
  // Without `own` the name is unknown, so this refusal cannot come from the option's own function.
  EXPECT_NE(refusal({"--timing", "x"}), "");

  const std::string usage = run_options_usage("grouptrainer", own);
  // A line of its own in the usage, under the sound options and as far in.
  EXPECT_NE(usage.find("[--volume 0-100]\n       [--timing design|standard]\n"), std::string::npos)
      << usage;
  // The help starts after 20 characters: two of indent, ten for `--timing T` and eight of padding.
  // Its second line is indented by the same 20.
  EXPECT_NE(usage.find("  --timing T        how it is timed\n                    second line\n"),
            std::string::npos)
      << usage;
  // An option passed for one program must not stay behind in the usage of another.
  EXPECT_EQ(run_options_usage("copydrill").find("--timing"), std::string::npos);
}

// The list in the help comes from the same table as the parsing: every option it names is taken,
// a value after it where it shows one, and the usage line names them all.
TEST(RunOptions, EveryOptionTheHelpListsIsTaken) {
  const std::string usage = run_options_usage("prog");
  // The synopsis is all the text before the first blank line; the option list is searched for in
  // the whole usage.
  const std::string synopsis = usage.substr(0, usage.find("\n\n"));
  std::size_t listed = 0;
  std::size_t at = 0;
  // An entry is a line with exactly two spaces before its dashes, so help lines indented further
  // are passed over. Adding 3 skips the line break and both spaces, which puts `start` on the
  // first dash.
  while ((at = usage.find("\n  --", at)) != std::string::npos) {
    const std::size_t start = at + 3;
    const std::size_t end = usage.find_first_of(" \n", start);
    const std::string name = usage.substr(start, end - start);
    // One space followed by something else means a value, as in `--timing T`; two spaces are the
    // padding before the help of a switch.
    const bool takes_value = usage[end] == ' ' && usage[end + 1] != ' ';
    std::vector<std::string> args = {name};
    if (takes_value) {
      // Only options that would refuse a plain 7 are listed. For the rest 7 serves as a file name,
      // a key script, a volume or a number of sessions.
      const std::map<std::string, std::string> values = {
          {"--clock", "01:02:03.04"}, {"--tone", "soft"},     {"--aspect", "4:3"},
          {"--max-time", "7s"},       {"--record", "7.flac"}, {"--since", "2026-12-01"},
          {"--report-format", "csv"}};
      args.push_back(values.contains(name) ? values.at(name) : "7");
    }
    // These get a key script beside them, which makes the run headless; the two blocks below add
    // --window or --report in the same way.
    if (name == "--clock" || name == "--max-time" || name == "--screen" || name == "--events") {
      args.insert(args.end(), {"--keys", "x"});
    }
    if (name == "--aspect" || name == "--full-screen") args.push_back("--window");
    if (name == "--since" || name == "--last" || name == "--report-format" ||
        name == "--report-detail") {
      args.emplace_back("--report");
    }
    EXPECT_EQ(refusal(args), "") << name;
    // --report and --history-merge replace a run, so each is looked for on a usage line of its own
    // instead of in brackets.
    if (name == "--report") {
      EXPECT_NE(synopsis.find(" prog --report "), std::string::npos);
    } else if (name == "--history-merge") {
      EXPECT_NE(synopsis.find(" prog --history-merge FILE"), std::string::npos);
    } else if (name != "--help" && name != "--version") {
      // In brackets, or after the bar of the other way to give a key script.
      const bool shown = synopsis.find("[" + name + " ") != std::string::npos ||
                         synopsis.find("[" + name + "]") != std::string::npos ||
                         synopsis.find("| " + name + " ") != std::string::npos;
      EXPECT_TRUE(shown) << name;
    }
    ++listed;
    at = end;
  }
  // Without this count the test would pass if the search found nothing. It has to change whenever
  // a shared option is added or removed.
  EXPECT_EQ(listed, 23u);
  // The loop finds only names with two dashes, so the short form is checked by itself.
  EXPECT_TRUE(parse_run_options({"-h"}).help);
}

}  // namespace
}  // namespace run
