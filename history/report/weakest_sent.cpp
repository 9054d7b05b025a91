#include "history/report/weakest_sent.h"

#include <system_error>

#include "history/history_file.h"
#include "history/report/send_report.h"
#include "history/schema.h"

namespace history {

std::string weakest_sent_characters(sql::Connection& connection, int count) {
  const SendReport report = load_send_report(connection, {});
  std::string characters;
  for (const SentCharacterFigures& c : report.characters) {
    if (static_cast<int>(characters.size()) >= count) break;
    characters += c.character;
  }
  return characters;
}

std::string weakest_sent_characters(const std::filesystem::path& path, int count) {
  std::error_code missing;
  if (path.empty() || !std::filesystem::exists(path, missing)) return {};
  try {
    sql::Connection connection = open_for_reading(path);
    // A newer schema may keep what is sent otherwise; an older one has no table for it, and the
    // query below fails.
    if (schema_version(connection) > latest_schema_version()) return {};
    return weakest_sent_characters(connection, count);
  } catch (const sql::Error&) {
    return {};
  }
}

}  // namespace history
