/*
 * Prints one program's practice report from an SQLite history, or a single line when a text report
 * would be empty. The file is opened only if it exists, then checked for its schema version and
 * for the table that holds the program's practice. A missing file or table leaves no connection,
 * and the default-built report is used in its place. Loading comes before the first write to the
 * output stream, so an sql::Error while reading gives one line on the error stream, status 1 and
 * no partial report.
 */
#include "history/report/print_report.h"

#include <optional>
#include <system_error>

#include "history/history_file.h"
#include "history/report/copydrill_report.h"
#include "history/report/report_output.h"
#include "history/report/send_report.h"
#include "history/report/trainer_report.h"
#include "history/schema.h"
#include "history/sqlite.h"

namespace history {
namespace {

std::string nothing_line(const std::string& program, const std::filesystem::path& path,
                         const ReportOptions& options) {
  // With a filter set, the history may well hold practice outside the chosen sessions, so the line
  // must not say that nothing is recorded yet.
  if (options.since || options.last) {
    return "No " + program + " practice recorded in " + path.string() + " for the sessions chosen.";
  }
  return "No " + program + " practice recorded yet in " + path.string() + ": " +
         (program == "grouptrainer" ? "your sessions" : "your rounds") +
         " will be kept there from the next one on.";
}

bool table_exists(sql::Connection& connection, const std::string& name) {
  auto query = connection.prepare("SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = ?");
  query.bind(1, name);
  return query.step();
}

}  // namespace

int print_report(const std::string& program, const std::filesystem::path& path,
                 const ReportOptions& options, std::ostream& out, std::ostream& err) {
  const bool text = options.format == ReportFormat::text;
  const bool copydrill = program == "copydrill";
  const bool senddrill = program == "senddrill";
  // Given an error code, exists() reports a path it cannot examine as absent instead of throwing.
  std::error_code missing;
  std::optional<sql::Connection> connection;
  if (std::filesystem::exists(path, missing)) {
    try {
      connection.emplace(open_for_reading(path));
      const int version = schema_version(*connection);
      if (version > latest_schema_version()) {
        err << program << ": history " << path.string() << " is from a newer version (schema "
            << version << ", this one knows " << latest_schema_version() << ")\n";
        return 1;
      }
      // An older file has no tables for what came later: nothing of that is recorded in it.
      if (!table_exists(*connection, copydrill   ? "rounds"
                                     : senddrill ? "send_rounds"
                                                 : "trainer_settings")) {
        // A file at version 0 with schema entries of its own belongs to something else and is
        // refused. One with no entries at all, or a numbered version without this table, goes on
        // as nothing recorded.
        if (connection->integer_of("SELECT count(*) FROM sqlite_schema") != 0 && version == 0) {
          err << program << ": " << path.string() << " is not a history database\n";
          return 1;
        }
        connection.reset();
      }
    } catch (const sql::Error& error) {
      err << program << ": cannot read the history " << path.string() << ": " << error.what()
          << "\n";
      return 1;
    }
  }

  try {
    if (copydrill) {
      CopydrillReport report;
      if (connection) report = load_copydrill_report(*connection, options);
      // Only text gets the single line: CSV and JSON are written even when empty, so whatever
      // parses them finds the usual header or keys.
      if (text && report.total.answered == 0) {
        out << nothing_line(program, path, options) << "\n";
      } else {
        write_report(out, report, options);
      }
    } else if (senddrill) {
      SendReport report;
      if (connection) report = load_send_report(*connection, options);
      if (text && report.total.sent + report.total.free == 0) {
        out << nothing_line(program, path, options) << "\n";
      } else {
        write_report(out, report, options);
      }
    } else {
      TrainerReport report;
      if (connection) report = load_trainer_report(*connection, options);
      if (text && report.settings.empty()) {
        out << nothing_line(program, path, options) << "\n";
      } else {
        write_report(out, report, options);
      }
    }
  } catch (const sql::Error& error) {
    err << program << ": cannot read the history " << path.string() << ": " << error.what() << "\n";
    return 1;
  }
  return 0;
}

}  // namespace history
