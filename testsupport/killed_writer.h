#pragma once
// A data file as a writer killed in the middle of a transaction leaves it: a
// child process runs `sql` in a transaction under a small page cache (so the
// changed pages reach the file before the commit, as a large save does) and
// is killed before committing. The rollback journal stays beside the file,
// and a read-only open cannot read it until the journal is played back.

#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/db/database.h"

namespace testsupport {

// True when the child ended killed, as planned.
inline bool KillWriterMidway(const std::string& path, const std::string& password,
                             const std::string& sql) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    platform::db::Database db;
    try {
      db.open(path, platform::db::Sharing::Shared, platform::db::Access::ReadWrite, password);
      sqlite3_exec(db.handle(), "PRAGMA cache_size=10", nullptr, nullptr, nullptr);
      db.beginTrans();
      db.execute(sql);
    } catch (...) {
      std::_Exit(1);
    }
    ::kill(::getpid(), SIGKILL);
    std::_Exit(2);
  }
  int status = 0;
  return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFSIGNALED(status) &&
         WTERMSIG(status) == SIGKILL;
}

}  // namespace testsupport
