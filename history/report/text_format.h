#pragma once

// What the report's writers share: numbers as text, headings, CSV fields.

#include <algorithm>
#include <cstdio>
#include <optional>
#include <ostream>
#include <string>

#include "history/report/report_options.h"

namespace history {

template <typename... Args>
std::string format(const char* pattern, Args... args) {
  char text[256];
  const int length = std::snprintf(text, sizeof text, pattern, args...);
  return std::string(text, static_cast<std::size_t>(std::clamp(length, 0, int{sizeof text} - 1)));
}

inline constexpr const char* kBold = "\x1b[1m";
inline constexpr const char* kRed = "\x1b[31m";
inline constexpr const char* kGreen = "\x1b[32m";
inline constexpr const char* kYellow = "\x1b[33m";
inline constexpr const char* kReset = "\x1b[0m";

// "1.25", or "-" for none.
std::string seconds_text(const std::optional<double>& seconds);
// "57.1%".
std::string percent_text(double fraction);
// A blank line and the heading, bold on a terminal.
void heading(std::ostream& out, const ReportOptions& options, const std::string& text);
// `text` in bold on a terminal.
std::string bold(const ReportOptions& options, const std::string& text);
// A CSV field, quoted where it needs it.
std::string csv_field(const std::string& text);
// A number in `pattern`, or an empty field for none.
std::string csv_number(const std::optional<double>& value, const char* pattern);

}  // namespace history
