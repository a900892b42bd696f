#include "foundation/qz_data_access.h"

#include "platform/db/database.h"
#include "platform/db/error.h"

namespace qz_data_access {

namespace {

// SQLite's primary codes of a constraint failure and a type mismatch.
constexpr int kConstraint = 19;
constexpr int kMismatch = 20;

// Constraint failures, type mismatches and texts wider than their column:
// the row is refused, the file is fine.
bool IsRefusal(int code) {
  return code == kConstraint || code == kMismatch || code == platform::db::errc::kFieldTooSmall;
}

}  // namespace

void ExecuteRefusable(platform::db::Database* db, const std::string& sql) {
  if (!db || !db->isOpen())
    throw platform::db::Error(platform::db::errc::kNotOpen, "数据库没有打开。", sql);
  if (db->execute(sql, false)) return;
  const platform::db::Error* error = db->lastError();
  if (!error) throw platform::db::Error(platform::db::errc::kNotOpen, "语句没有执行。", sql);
  if (IsRefusal(error->code())) return;
  throw *error;
}

}  // namespace qz_data_access
