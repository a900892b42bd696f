#pragma once
// Another program in the middle of a write to a data file, for tests of
// what the program does when it finds the file busy.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "platform/db/database.h"

namespace testsupport {

// While this lives, another connection holds the write lock of the file
// `db` has open, and `db` gives up waiting for it after a millisecond;
// Release() (or the end of its life) commits the other write and gives `db`
// back its usual wait if it still has the file open.
class BusyFile {
 public:
  explicit BusyFile(platform::db::Database& db) : db_(db) {
    sqlite3_busy_timeout(db_.handle(), 1);
    EXPECT_EQ(sqlite3_open(db_.name().c_str(), &other_), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(other_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  }
  ~BusyFile() { Release(); }
  BusyFile(const BusyFile&) = delete;
  BusyFile& operator=(const BusyFile&) = delete;

  void Release() {
    if (!other_) return;
    sqlite3_exec(other_, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other_);
    other_ = nullptr;
    // The program may have closed the file meanwhile.
    if (db_.handle())
      sqlite3_busy_timeout(db_.handle(), platform::db::Database::kDefaultBusyTimeoutMs);
  }

 private:
  platform::db::Database& db_;
  sqlite3* other_ = nullptr;
};

}  // namespace testsupport
