#pragma once
// A raw in-memory SQLite connection with the layer's collation and SQL
// functions, for testing the dialect without a data file.

#include <sqlite3.h>

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/collation.h"
#include "platform/db/dialect.h"
#include "platform/db/sql_functions.h"

class RawDb {
 public:
  RawDb() {
    if (sqlite3_open(":memory:", &db_) != SQLITE_OK) throw std::runtime_error("open");
    platform::db::registerTextRules(db_);
    platform::db::registerSqlFunctions(db_);
  }
  ~RawDb() { sqlite3_close(db_); }
  RawDb(const RawDb&) = delete;
  RawDb& operator=(const RawDb&) = delete;

  sqlite3* handle() const { return db_; }

  // Runs SQLite text as it stands.
  void exec(const std::string& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
      std::string msg = err ? err : "?";
      sqlite3_free(err);
      throw std::runtime_error(msg + " in: " + sql);
    }
  }

  // Translates a statement of the program and returns its rows, each column
  // as text ("NULL" for a null), columns joined by "|", rows by ";".
  std::string query(std::string_view jetSql) { return rows(platform::db::translateSql(jetSql)); }

  std::string rows(const std::string& sql) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
      throw std::runtime_error(std::string(sqlite3_errmsg(db_)) + " in: " + sql);
    std::string out;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      if (!out.empty()) out += ";";
      for (int i = 0; i < sqlite3_column_count(st); ++i) {
        if (i) out += "|";
        if (sqlite3_column_type(st, i) == SQLITE_NULL)
          out += "NULL";
        else
          out += reinterpret_cast<const char*>(sqlite3_column_text(st, i));
      }
    }
    std::string err = rc == SQLITE_DONE ? "" : sqlite3_errmsg(db_);
    sqlite3_finalize(st);
    if (!err.empty()) throw std::runtime_error(err + " in: " + sql);
    return out;
  }

  // Result-column names of a translated statement.
  std::vector<std::string> columnNames(std::string_view jetSql) {
    const std::string sql = platform::db::translateSql(jetSql);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
      throw std::runtime_error(std::string(sqlite3_errmsg(db_)) + " in: " + sql);
    std::vector<std::string> names;
    for (int i = 0; i < sqlite3_column_count(st); ++i) names.push_back(sqlite3_column_name(st, i));
    sqlite3_finalize(st);
    return names;
  }

  // The query plan of a translated statement, details joined by "\n".
  std::string plan(std::string_view jetSql) {
    return rows("EXPLAIN QUERY PLAN " + platform::db::translateSql(jetSql));
  }

 private:
  sqlite3* db_ = nullptr;
};
