// The documents agree with the programs: every option a program's --help lists is in its man
// page (in the SYNOPSIS and as an entry of OPTIONS, which lists no other) and in the README.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "tests/support/process.h"

namespace {

using Options = std::set<std::string>;

// The long options named in `text`.
Options options_in(const std::string& text) {
  static const std::regex option("--[a-z]+(-[a-z]+)*");
  Options found;
  for (auto at = std::sregex_iterator(text.begin(), text.end(), option);
       at != std::sregex_iterator(); ++at) {
    found.insert(at->str());
  }
  return found;
}

// The part of a man page from `.SH heading` to the next heading, its escaped minus signs plain.
std::string section(const std::string& page, const std::string& heading) {
  const std::size_t start = page.find(".SH " + heading + "\n");
  if (start == std::string::npos) return {};
  const std::size_t end = page.find("\n.SH ", start + 1);
  std::string text = page.substr(start, end == std::string::npos ? end : end - start);
  for (std::size_t at = text.find("\\-"); at != std::string::npos; at = text.find("\\-", at)) {
    text.erase(at, 1);
  }
  return text;
}

// The tag lines of a section's entries: each line after a .TP.
std::string entry_tags(const std::string& text) {
  std::istringstream lines(text);
  std::string tags;
  bool tag = false;
  for (std::string line; std::getline(lines, line);) {
    if (tag) tags += line + "\n";
    tag = line == ".TP";
  }
  return tags;
}

class Documents : public testing::TestWithParam<const char*> {};

TEST_P(Documents, HaveEveryOptionTheHelpLists) {
  const std::string program = GetParam();
  const std::string name = program.substr(program.rfind('/') + 1);
  const test_support::CommandResult help = test_support::run_command(program + " --help");
  ASSERT_EQ(help.exit_code, 0);
  // The list: a line an option, each beginning "  --name".
  Options listed;
  std::istringstream lines(help.output);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("  --")) listed.insert(line.substr(2, line.find(' ', 2) - 2));
  }
  ASSERT_GT(listed.size(), 20u);

  const std::string page = test_support::read_file(std::string(DOC_DIR) + "/" + name + ".1");
  ASSERT_FALSE(page.empty()) << name;
  const Options synopsis = options_in(section(page, "SYNOPSIS"));
  const Options entries = options_in(entry_tags(section(page, "OPTIONS")));
  const Options readme = options_in(test_support::read_file(README_FILE));
  for (const std::string& option : listed) {
    EXPECT_TRUE(synopsis.contains(option)) << name << "(1) SYNOPSIS lacks " << option;
    EXPECT_TRUE(readme.contains(option)) << "README.md lacks " << option;
  }
  EXPECT_EQ(entries, listed) << name << "(1) OPTIONS";
}

INSTANTIATE_TEST_SUITE_P(EveryProgram, Documents,
                         testing::Values(COPYDRILL_BINARY, GROUPTRAINER_BINARY, SENDDRILL_BINARY),
                         [](const auto& param) {
                           const std::string program = param.param;
                           return program.substr(program.rfind('/') + 1);
                         });

}  // namespace
