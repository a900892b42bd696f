#pragma once
// Another program writing to the same year file, for tests of what two
// programs do at the same instant.

#include <sqlite3.h>

#include "platform/db/database.h"

namespace formtest {

// `other` is the other program's connection, in the middle of a write
// transaction. While an OtherWriter lives, the moment `year` finds the file
// busy the other program's transaction commits and the wait ends; `waits`
// counts how often that happened.
class OtherWriter {
 public:
  OtherWriter(platform::db::Database& year, platform::db::Database& other)
      : year_(year), other_(other) {
    sqlite3_busy_handler(year_.handle(), &OtherWriter::busy, this);
  }
  ~OtherWriter() {
    sqlite3_busy_timeout(year_.handle(), platform::db::Database::kDefaultBusyTimeoutMs);
  }
  OtherWriter(const OtherWriter&) = delete;
  OtherWriter& operator=(const OtherWriter&) = delete;

  int waits = 0;

 private:
  static int busy(void* data, int) {
    auto* self = static_cast<OtherWriter*>(data);
    if (self->other_.transactionDepth() > 0) self->other_.commitTrans();
    return ++self->waits < 100;
  }

  platform::db::Database& year_;
  platform::db::Database& other_;
};

// Whether the other program can begin to write at once (it is left with no
// busy wait of its own).
inline bool CanWriteNow(platform::db::Database& other) {
  sqlite3_busy_timeout(other.handle(), 0);
  const bool wrote =
      sqlite3_exec(other.handle(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
  if (wrote) sqlite3_exec(other.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
  return wrote;
}

}  // namespace formtest
