/*
 * Helpers that build database files through the real upgrade steps, read them back as plain text,
 * and run work under a user whom file permissions bind.
 */
#include "history/testing/history_fixture.h"

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "history/schema.h"

namespace history::testing {

sql::Connection database_at_version(const std::filesystem::path& path, int version) {
  sql::Connection connection(path.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  if (version > 0) upgrade_schema(connection, version);
  return connection;
}

std::string rows(const std::filesystem::path& path, const std::string& query) {
  sql::Connection connection(path.string(), SQLITE_OPEN_READONLY);
  auto statement = connection.prepare(query);
  std::string text;
  while (statement.step()) {
    for (int i = 0; i < statement.columns(); ++i) {
      if (i > 0) text += "|";
      text += statement.is_null(i) ? "NULL" : statement.text(i);
    }
    text += "\n";
  }
  return text;
}

std::string testdata(const std::string& name) {
  std::ifstream in(std::filesystem::path(HISTORY_TESTDATA) / name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

int run_unprivileged(const std::function<int()>& work) {
  // Root passes over permission bits, so only root needs the child process.
  if (geteuid() != 0) return work();
  const pid_t child = fork();
  if (child == 0) {
    constexpr uid_t kNobody = 65534;
    // The group has to change first: once the user is no longer root, setgid() would be refused.
    if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(255);
    // _exit() skips the exit handlers and stream buffers copied from the parent, which would
    // otherwise run or be written twice.
    _exit(work());
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace history::testing
