/*
 * Checks that the schema text splits into numbered steps, and that applying them builds, upgrades
 * or refuses a real database file. Older histories are made by stopping at an early version and
 * adding that version's rows; the file is then reopened and upgraded. The outcome is compared,
 * through schema_of(), with the definitions of a database created in one go, so both paths must
 * end in the same text.
 */
#include "history/schema.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "history/testing/history_fixture.h"
#include "tests/support/process.h"

namespace history {
namespace {

using testing::database_at_version;
using testing::testdata;

TEST(SchemaSteps, SectionsInOrderFromOne) {
  const auto steps = parse_schema_steps(
      "-- header\n-- version 1\nCREATE TABLE a (x);\n-- version 2\nCREATE TABLE b (y);\n");
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[0].version, 1);
  EXPECT_EQ(steps[0].sql, "CREATE TABLE a (x);\n");
  EXPECT_EQ(steps[1].version, 2);
  EXPECT_EQ(steps[1].sql, "CREATE TABLE b (y);\n");
}

TEST(SchemaSteps, RefusesFilesNotLaidOutInSections) {
  // Each text breaks one rule: no heading, a start at 2, a gap, a repeated number, something after
  // the number, no number at all.
  for (const char* text : {"CREATE TABLE a (x);\n", "-- version 2\nCREATE TABLE a (x);\n",
                           "-- version 1\n-- version 3\n", "-- version 1\n-- version 1\n",
                           "-- version 1x\n", "-- version \n"}) {
    EXPECT_THROW(parse_schema_steps(text), std::invalid_argument) << text;
  }
}

// Every table and index, as SQLite keeps their definitions.
std::string schema_of(sql::Connection& connection) {
  // Sorting by name keeps the text independent of the order of creation, so two databases can be
  // compared as strings. SQLite's own objects are left out.
  auto query = connection.prepare(
      "SELECT type, name, sql FROM sqlite_schema WHERE name NOT LIKE 'sqlite_%' ORDER BY name");
  std::string text;
  while (query.step()) text += query.text(0) + " " + query.text(1) + ": " + query.text(2) + "\n";
  return text;
}

TEST(Schema, TheEmbeddedFileBuildsAValidDatabase) {
  test_support::ScratchDirectory scratch("history_schema");
  auto connection = database_at_version(scratch / "h.sqlite3", latest_schema_version());
  EXPECT_EQ(schema_version(connection), latest_schema_version());
  // A floor, not an exact number, so that adding a version does not break this test.
  EXPECT_GE(latest_schema_version(), 3);
  EXPECT_EQ(connection.text_of("PRAGMA integrity_check"), "ok");
  for (const char* table : {"sessions", "rounds", "characters", "keys", "trainer_settings",
                            "trainer_characters", "send_rounds", "sent_characters", "sent_marks"}) {
    // The heading runs from "table " to the colon, so a table whose name only begins or ends with
    // the wanted one does not match.
    std::string heading = "table ";
    heading += table;
    heading += ":";
    EXPECT_NE(schema_of(connection).find(heading), std::string::npos) << table;
  }
}

// The rows a history of each earlier version holds; empty where the version has no file.
std::string rows_of_version(int version) {
  if (version == 1) return testdata("schema_v1_rows.sql");
  // Rows add up: a version 2 history also holds what version 1 could. A new version needs its own
  // branch here, since with no rows the rating check in the upgrade test cannot pass.
  if (version == 2) return testdata("schema_v1_rows.sql") + testdata("schema_v2_rows.sql");
  return {};
}

TEST(Schema, UpgradesInPlaceFromEveryEarlierVersionKeepingItsRows) {
  test_support::ScratchDirectory scratch("history_schema");
  auto fresh = database_at_version(scratch / "fresh.sqlite3", latest_schema_version());
  const std::string latest = schema_of(fresh);

  for (int version = 0; version < latest_schema_version(); ++version) {
    SCOPED_TRACE(version);
    const auto path = scratch.path() / ("version" + std::to_string(version) + ".sqlite3");
    {
      // The inner block closes this connection before the file is opened again, so the upgrade
      // starts from what was really stored.
      auto old = database_at_version(path, version);
      ASSERT_EQ(schema_version(old), version);
      old.execute(rows_of_version(version));
    }
    // Without SQLITE_OPEN_CREATE a missing file is an error and not a new, empty database.
    auto connection = sql::Connection(path.string(), SQLITE_OPEN_READWRITE);
    // Version 0 has no keys table to count, so a constant stands in for the query.
    const auto keys_before =
        connection.integer_of(version >= 1 ? "SELECT count(*) FROM keys" : "SELECT 0");
    upgrade_schema(connection);
    EXPECT_EQ(schema_version(connection), latest_schema_version());
    EXPECT_EQ(schema_of(connection), latest);
    EXPECT_EQ(connection.text_of("PRAGMA foreign_key_check"), "");
    if (version >= 1) {
      EXPECT_EQ(connection.integer_of("SELECT count(*) FROM keys"), keys_before);
      EXPECT_EQ(connection.text_of("SELECT rating FROM rounds WHERE id = 1"), "VERY GOOD!");
    }
    if (version >= 2) {
      EXPECT_EQ(connection.text_of("SELECT group_concat(character, '') FROM trainer_characters"),
                "EJI");
      EXPECT_EQ(connection.integer_of("SELECT ended_ms FROM trainer_settings WHERE id = 2"), 90000);
    }
    // What came later is there, empty, and takes rows.
    EXPECT_EQ(connection.integer_of("SELECT count(*) FROM send_rounds"), 0);
    // Parents go in before children: session 9, its round 1, that round's character 1, then the
    // character's mark. The foreign key check after it covers these rows too.
    connection.execute(
        "INSERT INTO sessions (id, program, version, started_at) VALUES"
        " (9, 'senddrill', '0.1.0', '2026-12-03 10:00:00.000');"
        "INSERT INTO send_rounds (id, session_id, number, started_at, started_ms, wpm, frequency,"
        " key, material) VALUES (1, 9, 1, '2026-12-03 10:00:01.000', 1000, 20, 700, 'straight',"
        " 'free');"
        "INSERT INTO sent_characters (id, round_id, number, at_ms, decoded, pattern, word_before)"
        " VALUES (1, 1, 1, 1500, 'T', '-', 0);"
        "INSERT INTO sent_marks (character_id, seq, mark_ms) VALUES (1, 1, 180)");
    EXPECT_EQ(connection.text_of("PRAGMA foreign_key_check"), "");
    // A second upgrade has nothing left to do.
    upgrade_schema(connection);
    EXPECT_EQ(schema_of(connection), latest);
  }
}

TEST(Schema, AFailedStepLeavesTheDatabaseAtItsVersion) {
  test_support::ScratchDirectory scratch("history_schema");
  auto connection = database_at_version(scratch / "h.sqlite3", 1);
  // A table in the way of version 2: its step fails, and nothing of it stays.
  connection.execute("CREATE TABLE trainer_settings (x)");
  EXPECT_THROW(upgrade_schema(connection), sql::Error);
  EXPECT_EQ(schema_version(connection), 1);
  // The version number alone would not show a half-applied step, so the other table of version 2
  // must be absent as well.
  EXPECT_EQ(
      connection.integer_of("SELECT count(*) FROM sqlite_schema WHERE name = 'trainer_characters'"),
      0);
}

}  // namespace
}  // namespace history
