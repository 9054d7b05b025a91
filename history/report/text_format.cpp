/*
 * Turns numbers and text into the strings the report prints; a missing value becomes a dash in
 * text but an empty field in CSV.
 */
#include "history/report/text_format.h"

namespace history {

std::string seconds_text(const std::optional<double>& seconds) {
  return seconds ? format("%.2f", *seconds) : std::string("-");
}

std::string percent_text(double fraction) {
  return format("%.1f%%", fraction * 100.0);
}

std::string bold(const ReportOptions& options, const std::string& text) {
  return options.terminal ? kBold + text + kReset : text;
}

void heading(std::ostream& out, const ReportOptions& options, const std::string& text) {
  out << "\n" << bold(options, text) << "\n";
}

std::string csv_field(const std::string& text) {
  // A comma, a quote or a line break calls for quoting; inside, each quote is doubled, so a"b
  // becomes "a""b".
  if (text.find_first_of(",\"\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

std::string csv_number(const std::optional<double>& value, const char* pattern) {
  return value ? format(pattern, *value) : std::string();
}

}  // namespace history
