#pragma once
// A statement prepared once and run many times with values bound to its
// parameters ("?", numbered from 1), so that values never become SQL text:
//
//   PreparedStatement ins(db, "Insert Into T(A,B) Values(?,?)");
//   for (...) { ins.bind(1, n); ins.bind(2, text); ins.execute(); }
//
//   PreparedStatement sel(db, "Select RTrim(B) From T Where A=?");
//   sel.bind(1, n);
//   while (sel.step()) use(sel.getText(0));
//
// The SQL goes through translateSqlFor like every statement of the layer, so
// it is written in the program's dialect; CHAR(n) widths are checked on bound
// texts too. Errors are platform::db::Error carrying the SQL text.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/db/database.h"

struct sqlite3_stmt;

namespace platform::db {

class PreparedStatement {
 public:
  // Translates and prepares one statement; throws Error when the database
  // is closed or the statement is wrong.
  PreparedStatement(Database& db, std::string_view sql);
  ~PreparedStatement();
  PreparedStatement(const PreparedStatement&) = delete;
  PreparedStatement& operator=(const PreparedStatement&) = delete;

  // Values of parameter `index` (from 1). They stay bound across runs until
  // bound again.
  void bind(int index, std::int64_t value);
  void bind(int index, int value) { bind(index, static_cast<std::int64_t>(value)); }
  void bind(int index, double value);
  void bind(int index, std::string_view text);
  void bind(int index, const std::string& text) { bind(index, std::string_view(text)); }
  void bind(int index, const char* text) { bind(index, std::string_view(text)); }
  void bindNull(int index);
  // Binds text without copying it: the bytes must stay unchanged until the
  // statement has run (for loops that bind a buffer of their own per row).
  void bindStatic(int index, std::string_view text);

  // Runs a statement that changes data to its end and makes it ready to run
  // again; returns the number of rows it changed.
  int execute();

  // Reads the next row of a query: false at the end (the statement is then
  // ready to run again). Columns are numbered from 0.
  bool step();
  bool isNull(int column) const;
  std::int64_t getInt64(int column) const;
  // The value as a 32-bit integer: a larger one throws Error (overflow).
  std::int32_t getLong(int column) const;
  double getDouble(int column) const;
  std::string getText(int column) const;
  // The text of a column without copying it; valid until the next step,
  // reset or read of the same column as another type.
  std::string_view getTextView(int column) const;
  // Ends a query early; the statement is ready to run again.
  void reset();
  // The engine's statement, for loops over many rows that read each column
  // once through sqlite3_column_value while holding the connection's lock.
  sqlite3_stmt* handle() const { return stmt_; }

  const std::string& sql() const { return sql_; }

 private:
  void check(int rc) const;

  Database& db_;
  sqlite3_stmt* stmt_ = nullptr;
  std::string sql_;
  bool running_ = false;
};

}  // namespace platform::db
