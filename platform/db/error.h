#pragma once
// The one exception type of the database layer. Every failure of a
// connection, a statement or a recordset is reported as an Error carrying a
// code, a message for the user and the SQL text that failed (empty when the
// failure was not caused by a statement).

#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;

namespace platform::db {

// Codes of errors the layer raises itself. They keep the numbers of the
// engine the program was written for, so that callers comparing codes keep
// working. Errors passed up from SQLite carry its primary result code
// (1..28), which never collides with these.
namespace errc {
inline constexpr int kNotValidPassword = 3031;   // wrong database password
inline constexpr int kFileInUse = 3045;          // file held by another user
inline constexpr int kCannotOpen = 3024;         // file not found / cannot be opened
inline constexpr int kFileExists = 3204;         // create over an existing file
inline constexpr int kAfterEnd = 3142;           // characters after the end of the statement
inline constexpr int kFieldTooSmall = 3163;      // text longer than its CHAR(n)
inline constexpr int kNotOpen = 3420;            // object no longer set (closed database)
inline constexpr int kTransaction = 3034;        // commit or rollback without a transaction
inline constexpr int kNeedExclusive = 3356;      // operation needs the file opened exclusively
inline constexpr int kSyntax = 3292;             // DDL the layer cannot translate
inline constexpr int kNoSuchTable = 3078;        // table not found
inline constexpr int kNoSuchField = 3265;        // field not found
inline constexpr int kNotDataFile = 3343;        // not a data file
inline constexpr int kTooComplex = 3360;         // statement nested too deep to run
inline constexpr int kCancelled = 3059;          // cancelled by the user from the progress window
inline constexpr int kDenied = 3112;             // no permission on the object (the layer's own tables)
}  // namespace errc

class Error : public std::runtime_error {
 public:
  Error(int code, std::string message, std::string sql = {});

  int code() const noexcept { return code_; }
  const std::string& message() const noexcept { return message_; }
  const std::string& sql() const noexcept { return sql_; }

 private:
  int code_;
  std::string message_;
  std::string sql_;
};

// Builds the Error for a failed SQLite call on `db` (rc is the call's result
// code). Errors raised by the layer's own SQL functions through
// sqlite3_result_error_code are mapped back to the layer's codes.
Error sqliteError(sqlite3* db, int rc, std::string_view sql = {});

// Error code a layer SQL function sets (sqlite3_result_error_code) when a
// text does not fit its CHAR(n) column; sqliteError turns it into
// errc::kFieldTooSmall.
inline constexpr int kSqliteFieldTooSmall = 18;  // SQLITE_TOOBIG

// True when the failure is another program holding the file (its write
// lasted past the busy timeout): the work can be tried again later.
inline bool isBusy(const Error& e) noexcept {
  constexpr int kSqliteBusy = 5, kSqliteLocked = 6;
  return e.code() == kSqliteBusy || e.code() == kSqliteLocked || e.code() == errc::kFileInUse;
}

// Message of a statement refused because its connection is in the middle of
// another one (see Database::insideCancelCheck).
inline constexpr const char* kBusyInStatement = "数据库正在执行一条语句，请等它结束或取消后再试。";

}  // namespace platform::db
