#pragma once
// The engine's own check of a data file: "ok" when the file is sound, else
// the first fault it names.

#include <sqlite3.h>

#include <string>

#include "platform/db/database.h"

namespace qztest {

inline std::string integrityCheck(platform::db::Database& db) {
  sqlite3_stmt* q = nullptr;
  std::string result;
  if (sqlite3_prepare_v2(db.handle(), "PRAGMA integrity_check", -1, &q, nullptr) == SQLITE_OK &&
      sqlite3_step(q) == SQLITE_ROW)
    result = reinterpret_cast<const char*>(sqlite3_column_text(q, 0));
  sqlite3_finalize(q);
  return result;
}

}  // namespace qztest
