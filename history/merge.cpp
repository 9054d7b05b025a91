/*
 * Merges the sessions of one history file into another with SQL built from the target's own
 * schema. session_tables orders the tables parents first, and that order carries the rest:
 * belonging climbs it from a row to its session, drop_sessions walks it backwards and
 * copy_sessions forwards. The source comes in as an upgraded in-memory copy attached beside the
 * target; choose then settles each session, and two temp tables hand the chosen ids to the
 * deleting and copying SQL. Ids are moved by one fixed shift per table, so references can be moved
 * by plain addition.
 */
#include "history/merge.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "history/history_file.h"
#include "history/schema.h"

namespace history {
namespace {

constexpr const char* kSessions = "sessions";
// Written without quotes in ATTACH and DETACH, so it has to stay a plain identifier.
constexpr const char* kIncoming = "merge_incoming";

// An embedded quote is doubled, as SQL wants it inside a quoted name: a"b becomes "a""b".
std::string quoted(const std::string& name) {
  std::string text = "\"";
  for (const char c : name) {
    text += c;
    if (c == '"') text += c;
  }
  return text + "\"";
}

std::string in_schema(const std::string& schema, const std::string& table) {
  return quoted(schema) + "." + quoted(table);
}

// Columns that name a row of another table by its id with no foreign key (0: none): the
// course's marks, the last characters row when it began or brought a character in. Moved with
// the rows of the file they were written in, they keep apart the answers of their own moment.
struct ValueReference {
  const char* table;
  const char* column;
  const char* names;
};
// The table in the third place needs an id of its own: copy_sessions looks up its shift by that
// name, and a name without one would yield a shift of 0.
constexpr ValueReference kValueReferences[] = {
    {"course_starts", "after_character_id", "characters"},
    {"course_characters", "after_character_id", "characters"},
};

const ValueReference* value_reference(const std::string& table, const std::string& column) {
  for (const ValueReference& reference : kValueReferences) {
    if (table == reference.table && column == reference.column) return &reference;
  }
  return nullptr;
}

// A table as the merge sees it: its columns, its own id (an INTEGER PRIMARY KEY) if it has one,
// and for the session's rows below `sessions` the one column that names its parent's id.
struct Table {
  std::string name;
  std::vector<std::string> columns;
  std::optional<std::string> id;
  // Empty for `sessions`, and for a table without exactly one foreign key column, which
  // session_tables then refuses.
  std::string parent;
  std::string parent_column;
  std::string parent_key;  // the column of the parent it names (empty: its primary key)
};

Table describe(sql::Connection& connection, const std::string& name) {
  Table table;
  table.name = name;
  auto info = connection.prepare("SELECT name, type, pk FROM pragma_table_info(?)");
  info.bind(1, name);
  int key_columns = 0;
  std::string key;
  std::string key_type;
  while (info.step()) {
    table.columns.push_back(info.text(0));
    // pk is 0 for a column outside the primary key, else its place in the key. A key of two
    // columns therefore counts 2 and gives the table no id.
    if (info.integer(2) > 0) {
      ++key_columns;
      key = info.text(0);
      key_type = info.text(1);
    }
  }
  std::transform(key_type.begin(), key_type.end(), key_type.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  // Only an INTEGER PRIMARY KEY of a rowid table is the rowid itself, with no index of its own.
  auto key_index = connection.prepare("SELECT 1 FROM pragma_index_list(?) WHERE origin = 'pk'");
  key_index.bind(1, name);
  if (key_columns == 1 && key_type == "INTEGER" && !key_index.step()) table.id = key;
  return table;
}

// Every table of the schema, parents before their children, `sessions` first; throws
// MergeUncovered for a table no rule covers.
std::vector<Table> session_tables(sql::Connection& connection) {
  std::map<std::string, Table> waiting;
  for (const std::string& name : table_names(connection))
    waiting[name] = describe(connection, name);
  // contains() goes first because operator[] would add an empty table under the missing name.
  if (!waiting.contains(kSessions) || !waiting[kSessions].id) {
    throw MergeUncovered("the history has no sessions table to merge by");
  }
  std::vector<Table> ordered{waiting[kSessions]};
  waiting.erase(kSessions);
  for (auto& [name, table] : waiting) {
    auto keys = connection.prepare(
        "SELECT id, \"table\", \"from\", \"to\" FROM pragma_foreign_key_list(?)");
    keys.bind(1, name);
    int count = 0;
    while (keys.step()) {
      ++count;
      table.parent = keys.text(1);
      table.parent_column = keys.text(2);
      table.parent_key = keys.text(3);
    }
    if (count != 1) table.parent.clear();
  }
  // Each pass takes the tables whose parent is already placed, until a pass moves none. If keys
  // hang on characters and characters on rounds, name order lets only rounds in on the first pass,
  // and the other two follow on the second.
  for (bool moved = true; moved && !waiting.empty();) {
    moved = false;
    for (auto it = waiting.begin(); it != waiting.end();) {
      const auto parent = std::find_if(ordered.begin(), ordered.end(),
                                       [&](const Table& t) { return t.name == it->second.parent; });
      // The key must point at the parent's own id, because that is the one column whose values get
      // a known shift.
      if (parent != ordered.end() && parent->id &&
          (it->second.parent_key.empty() || it->second.parent_key == *parent->id)) {
        ordered.push_back(it->second);
        it = waiting.erase(it);
        moved = true;
      } else {
        ++it;
      }
    }
  }
  // What is left has no single parent, or its chain never reaches `sessions`, as with a table that
  // refers to itself.
  if (!waiting.empty()) {
    throw MergeUncovered("the history's table " + waiting.begin()->first +
                         " has no rule for merging");
  }
  return ordered;
}

// The rows of `table` in `schema` that belong to the sessions whose ids `sessions_sql` selects.
std::string belonging(const std::vector<Table>& tables, const Table& table,
                      const std::string& schema, const std::string& sessions_sql) {
  // The recursion ends here, at the table whose ids sessions_sql selects directly.
  if (table.name == kSessions) return quoted(*table.id) + " IN (" + sessions_sql + ")";
  const auto parent = std::find_if(tables.begin(), tables.end(),
                                   [&](const Table& t) { return t.name == table.parent; });
  // Nests one IN per step up the chain. For a table two steps below `sessions` the rows are those
  // whose parent is in (the parents whose own parent is in (the sessions)). The parent is sure to
  // be found, since session_tables places a table only after its parent.
  return quoted(table.parent_column) + " IN (SELECT " + quoted(*parent->id) + " FROM " +
         in_schema(schema, parent->name) + " WHERE " +
         belonging(tables, *parent, schema, sessions_sql) + ")";
}

std::int64_t rows_of_session(sql::Connection& connection, const std::vector<Table>& tables,
                             const std::string& schema, std::int64_t session) {
  std::int64_t rows = 0;
  for (const Table& table : tables) {
    auto count = connection.prepare("SELECT count(*) FROM " + in_schema(schema, table.name) +
                                    " WHERE " + belonging(tables, table, schema, "?1"));
    // "?1" stands once in the text however deep the nesting is, so a single bind serves each
    // table.
    count.bind(1, session);
    count.step();
    rows += count.integer(0);
  }
  return rows;
}

// Only sessions taken from the incoming file are listed; a session that is kept shows up in the
// counts alone.
struct Choice {
  std::vector<std::int64_t> copied;   // incoming sessions
  std::vector<std::int64_t> dropped;  // the history's, replaced by the copied ones
  MergeCounts counts;
};

Choice choose(sql::Connection& connection, const std::vector<Table>& tables) {
  Choice choice;
  auto incoming = connection.prepare("SELECT id, uid, events FROM " +
                                     in_schema(kIncoming, kSessions) + " ORDER BY id");
  auto ours = connection.prepare("SELECT id, events FROM main.sessions WHERE uid = ?");
  while (incoming.step()) {
    const std::int64_t id = incoming.integer(0);
    // A statement that has been stepped must be reset before it takes a new value.
    ours.reset();
    ours.bind(1, incoming.text(1));
    if (!ours.step()) {
      choice.copied.push_back(id);
      ++choice.counts.added;
      continue;
    }
    const std::int64_t our_id = ours.integer(0);
    const std::int64_t their_events = incoming.integer(2);
    const std::int64_t our_events = ours.integer(1);
    // Rows are counted only when the events tie. With 40 events on both sides, 25 rows against 24
    // takes theirs; 24 against 24 keeps ours, which is why merging the same file again changes
    // nothing.
    const bool theirs_later =
        their_events > our_events ||
        (their_events == our_events && rows_of_session(connection, tables, kIncoming, id) >
                                           rows_of_session(connection, tables, "main", our_id));
    if (theirs_later) {
      choice.copied.push_back(id);
      choice.dropped.push_back(our_id);
      ++choice.counts.updated;
    } else {
      ++choice.counts.kept;
    }
  }
  return choice;
}

void fill(sql::Connection& connection, const std::string& table,
          const std::vector<std::int64_t>& ids) {
  // The table name goes into the SQL as it stands, so callers must pass a plain identifier.
  connection.execute("CREATE TEMP TABLE " + table + " (id INTEGER PRIMARY KEY)");
  auto insert = connection.prepare("INSERT INTO temp." + table + " (id) VALUES (?)");
  for (const std::int64_t id : ids) insert.run(id);
}

void drop_sessions(sql::Connection& connection, const std::vector<Table>& tables) {
  // Children go first: belonging finds them through their parents' rows, which must still be
  // there, and foreign keys must not be left pointing at nothing.
  for (auto table = tables.rbegin(); table != tables.rend(); ++table) {
    connection.execute("DELETE FROM " + in_schema("main", table->name) + " WHERE " +
                       belonging(tables, *table, "main", "SELECT id FROM temp.merge_dropped"));
  }
}

// Copies the chosen sessions' rows, each table's ids moved past the history's own and every
// reference (a foreign key, or one of kValueReferences) moved with the id it names.
void copy_sessions(sql::Connection& connection, const std::vector<Table>& tables) {
  // The shifts are worked out before the first insert, because inserting would raise the maximum
  // they rest on.
  std::map<std::string, std::int64_t> shift;
  const std::string chosen = "SELECT id FROM temp.merge_copied";
  for (const Table& table : tables) {
    if (!table.id) continue;
    const std::string id = quoted(*table.id);
    // The lowest incoming id lands just past the highest in main. With a maximum of 10 and a
    // lowest incoming id of 3 the shift is 11 - 3 = 8, so 3 becomes 11. Into an empty table it is
    // 1 - 3 = -2, so 3 becomes 1. Order and gaps are kept.
    shift[table.name] = connection.integer_of(
        "SELECT coalesce((SELECT max(" + id + ") FROM " + in_schema("main", table.name) +
        "), 0) + 1 - coalesce((SELECT min(" + id + ") FROM " + in_schema(kIncoming, table.name) +
        " WHERE " + belonging(tables, table, kIncoming, chosen) + "), 0)");
  }
  for (const Table& table : tables) {
    std::string names;
    std::string values;
    // Columns are matched by name, so their order may differ between the two databases.
    for (const std::string& column : table.columns) {
      if (!names.empty()) {
        names += ", ";
        values += ", ";
      }
      names += quoted(column);
      if (table.id && column == *table.id) {
        values += quoted(column) + " + " + std::to_string(shift[table.name]);
      } else if (column == table.parent_column) {
        values += quoted(column) + " + " + std::to_string(shift[table.parent]);
      } else if (const ValueReference* reference = value_reference(table.name, column)) {
        // 0 means no row and must stay 0; a 7 with a shift of 20 becomes 27.
        values += "CASE WHEN " + quoted(column) + " = 0 THEN 0 ELSE " + quoted(column) + " + " +
                  std::to_string(shift[reference->names]) + " END";
      } else {
        values += quoted(column);
      }
    }
    connection.execute("INSERT INTO " + in_schema("main", table.name) + " (" + names + ") SELECT " +
                       values + " FROM " + in_schema(kIncoming, table.name) + " WHERE " +
                       belonging(tables, table, kIncoming, chosen));
  }
}

// A copy of the file at the latest schema, in memory, attached to `target` as kIncoming.
void attach_copy(sql::Connection& target, const std::filesystem::path& source) {
  // The upgrade runs on a connection of its own, where the copy is the main database; only the
  // finished result goes into the attached one.
  sql::Connection copy(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  {
    sql::Connection reading = open_checked_for_reading(source);
    sqlite3_backup* backup = sqlite3_backup_init(copy.handle(), "main", reading.handle(), "main");
    if (backup == nullptr) sql::check(copy.handle(), SQLITE_ERROR);
    sqlite3_backup_step(backup, -1);
    // finish releases the backup before check can throw.
    sql::check(copy.handle(), sqlite3_backup_finish(backup));
  }
  upgrade_schema(copy);
  // Attached before the transaction begins, since a backup cannot write into a database that is in
  // use by one.
  target.execute(std::string("ATTACH DATABASE ':memory:' AS ") + kIncoming);
  sqlite3_backup* backup = sqlite3_backup_init(target.handle(), kIncoming, copy.handle(), "main");
  if (backup == nullptr) sql::check(target.handle(), SQLITE_ERROR);
  sqlite3_backup_step(backup, -1);
  sql::check(target.handle(), sqlite3_backup_finish(backup));
}

}  // namespace

std::vector<std::string> table_names(sql::Connection& connection) {
  // Reads main alone, so temp tables and the attached copy are not listed; sorting by name gives a
  // repeatable order.
  auto query = connection.prepare(
      "SELECT name FROM main.sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
      "ORDER BY name");
  std::vector<std::string> names;
  while (query.step()) names.push_back(query.text(0));
  return names;
}

MergeCounts merge_history(sql::Connection& target, const std::filesystem::path& source) {
  // Runs outside the try: if it throws, there is nothing attached or begun to undo.
  const std::vector<Table> tables = session_tables(target);
  Choice choice;
  try {
    attach_copy(target, source);
    // The write lock is taken before choosing, so no other writer can change a session between the
    // choice and the copy.
    target.execute("BEGIN IMMEDIATE");
    choice = choose(target, tables);
    fill(target, "merge_copied", choice.copied);
    fill(target, "merge_dropped", choice.dropped);
    // Dropping comes before copying, so the old and the new copy of a session never stand side by
    // side under one uid.
    drop_sessions(target, tables);
    copy_sessions(target, tables);
    // The detach has to follow the commit: a database still in a transaction cannot be detached.
    target.execute(
        "DROP TABLE temp.merge_copied; DROP TABLE temp.merge_dropped; COMMIT; DETACH DATABASE " +
        std::string(kIncoming));
  } catch (...) {
    // The failure may have come before the attach or the BEGIN, so the results of these calls are
    // ignored. The rollback goes first, because the detach needs the transaction closed.
    sqlite3_exec(target.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_exec(target.handle(),
                 "DROP TABLE IF EXISTS temp.merge_copied; DROP TABLE IF EXISTS temp.merge_dropped",
                 nullptr, nullptr, nullptr);
    sqlite3_exec(target.handle(), (std::string("DETACH DATABASE ") + kIncoming).c_str(), nullptr,
                 nullptr, nullptr);
    throw;
  }
  return choice.counts;
}

std::string merge_counts_text(const MergeCounts& counts) {
  // Only the first count carries the noun: "1 session added, 0 brought up to date, 3 already
  // there".
  const auto sessions = [](int n) {
    return std::to_string(n) + (n == 1 ? " session" : " sessions");
  };
  return sessions(counts.added) + " added, " + std::to_string(counts.updated) +
         " brought up to date, " + std::to_string(counts.kept) + " already there";
}

}  // namespace history
