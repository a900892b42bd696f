#pragma once
// Translation of the program's SQL (the Access dialect) into SQLite's.
// Database and Recordset run every statement through translateSql.

#include <string>
#include <string_view>

struct sqlite3;

namespace platform::db {

// The SQLite form of one statement. Data-definition statements are handed to
// translateDdl (ddl.h); data statements to translateAccessSql
// (access_sql.h). Translations are cached by statement text, so a statement
// run again costs one lookup.
std::string translateSql(std::string_view sql);

// As translateSql, for a statement about to run on `db`: where the
// statement's Like prefixes may begin a number ("10*") and their columns are
// text columns of its tables, the form without the test of number values is
// given, so that SQLite reads a plain index range.
std::string translateSqlFor(sqlite3* db, std::string_view sql);

}  // namespace platform::db
