/*
 * Runs one SQL statement many times over a single engine statement that the object owns from
 * construction to destruction. The constructor translates and prepares the text, the bind methods
 * fill its parameters, and then execute runs it to the end or step hands out rows for the column
 * readers. The flag running_ joins these paths: step raises it while a row is current, and binding
 * or execute calls reset first, which rewinds a query left halfway.
 */
#include "platform/db/prepared_statement.h"

#include <sqlite3.h>

#include <limits>

#include "platform/db/dialect.h"
#include "platform/db/recordset.h"

namespace platform::db {

PreparedStatement::PreparedStatement(Database& db, std::string_view sql) : db_(db), sql_(sql) {
  sqlite3* h = db_.handle();
  if (!h) throw Error(errc::kNotOpen, "数据库没有打开。", sql_);
  std::string translated;
  try {
    translated = translateSqlFor(h, sql);
  } catch (const Error& e) {
    throw e.sql().empty() ? Error(e.code(), e.message(), sql_) : e;
  }
  const char* tail = nullptr;
  const int rc = sqlite3_prepare_v2(h, translated.c_str(), static_cast<int>(translated.size()),
                                    &stmt_, &tail);
  if (rc != SQLITE_OK) throw sqliteError(h, rc, sql_);
  if (!stmt_) throw Error(errc::kSyntax, "SQL 文本中没有语句。", sql_);
  for (const char* p = tail; p && *p; ++p) {
    if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n' && *p != ';') {
      // The destructor does not run for an object whose constructor throws, so the statement is
      // finalized here by hand.
      sqlite3_finalize(stmt_);
      stmt_ = nullptr;
      throw Error(errc::kAfterEnd, "在 SQL 语句结束后找到字符。", sql_);
    }
  }
}

PreparedStatement::~PreparedStatement() { sqlite3_finalize(stmt_); }

void PreparedStatement::check(int rc) const {
  if (rc != SQLITE_OK) throw sqliteError(db_.handle(), rc, sql_);
}

// SQLite refuses to bind to a statement that is in the middle of its rows, hence the reset; it
// keeps the values bound to the other parameters.
void PreparedStatement::bind(int index, std::int64_t value) {
  reset();
  check(sqlite3_bind_int64(stmt_, index, value));
}

void PreparedStatement::bind(int index, double value) {
  reset();
  check(sqlite3_bind_double(stmt_, index, value));
}

void PreparedStatement::bind(int index, std::string_view text) {
  reset();
  // SQLITE_TRANSIENT makes SQLite copy the bytes before returning, so the caller's buffer may
  // change at once.
  check(sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}

void PreparedStatement::bindStatic(int index, std::string_view text) {
  reset();
  check(sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8));
}

void PreparedStatement::bindNull(int index) {
  reset();
  check(sqlite3_bind_null(stmt_, index));
}

void PreparedStatement::reset() {
  if (running_) {
    sqlite3_reset(stmt_);
    running_ = false;
  }
}

int PreparedStatement::execute() {
  reset();
  sqlite3* h = db_.handle();
  // The connection's running total is compared before and after, so rows changed by triggers count
  // too.
  const int before = sqlite3_total_changes(h);
  int rc;
  while ((rc = sqlite3_step(stmt_)) == SQLITE_ROW) {
  }
  if (rc != SQLITE_DONE) {
    Error e = sqliteError(h, rc, sql_);
    sqlite3_reset(stmt_);
    throw e;
  }
  sqlite3_reset(stmt_);
  return sqlite3_total_changes(h) - before;
}

bool PreparedStatement::step() {
  running_ = true;
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  running_ = false;
  if (rc == SQLITE_DONE) {
    // After this reset another step would run the query again from its first row.
    sqlite3_reset(stmt_);
    return false;
  }
  Error e = sqliteError(db_.handle(), rc, sql_);
  sqlite3_reset(stmt_);
  throw e;
}

bool PreparedStatement::isNull(int column) const {
  return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

// SQLite converts here: a NULL reads as 0, so isNull is the way to tell it from a stored 0.
std::int64_t PreparedStatement::getInt64(int column) const {
  return sqlite3_column_int64(stmt_, column);
}

std::int32_t PreparedStatement::getLong(int column) const {
  const std::int64_t v = sqlite3_column_int64(stmt_, column);
  if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
    throw Error(errc::kOverflow, "溢出。", sql_);
  return static_cast<std::int32_t>(v);
}

double PreparedStatement::getDouble(int column) const { return sqlite3_column_double(stmt_, column); }

std::string PreparedStatement::getText(int column) const {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)))
           : std::string();
}

std::string_view PreparedStatement::getTextView(int column) const {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  return p ? std::string_view(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)))
           : std::string_view();
}

}  // namespace platform::db
