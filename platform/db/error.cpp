#include "platform/db/error.h"

#include <sqlite3.h>

#include <cerrno>

namespace platform::db {

Error::Error(int code, std::string message, std::string sql)
    : std::runtime_error(message), code_(code), message_(std::move(message)), sql_(std::move(sql)) {}

Error sqliteError(sqlite3* db, int rc, std::string_view sql) {
  std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  const int primary = rc & 0xff;
  if (primary == SQLITE_TOOBIG && message.find("CHAR(") != std::string::npos)
    return Error(errc::kFieldTooSmall, std::move(message), std::string(sql));
  if (primary == SQLITE_INTERRUPT)
    return Error(errc::kCancelled, "操作已被用户取消。", std::string(sql));
  if (primary == SQLITE_AUTH)
    return Error(errc::kDenied, "没有权限使用该对象：" + message, std::string(sql));
  if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
    message = "数据库正被其他用户使用，请稍后再试。（" + message + "）";
  // The engine's own texts of a failed write are English; the user is told
  // in the program's words, the engine's text kept after them. A write that
  // found no room (a full disk, a quota, a file size limit) says so, whether
  // the engine saw a short write or the system's refusal.
  const int system = db ? sqlite3_system_errno(db) : 0;
  if (primary == SQLITE_FULL ||
      (primary == SQLITE_IOERR && (system == ENOSPC || system == EDQUOT || system == EFBIG)))
    message = "磁盘已满，不能写入。（" + message + "）";
  else if (primary == SQLITE_IOERR)
    message = "读写磁盘出错。（" + message + "）";
  return Error(primary, std::move(message), std::string(sql));
}

}  // namespace platform::db
