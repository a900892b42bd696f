#pragma once
// Translation of the program's SQL (the Access dialect) into SQLite's.
// Database and Recordset run every statement through translateSql.

#include <string>
#include <string_view>

namespace platform::db {

// The SQLite form of one statement. Data-definition statements are handed to
// translateDdl (ddl.h); data statements to translateAccessSql
// (access_sql.h). Translations are cached by statement text, so a statement
// run again costs one lookup.
std::string translateSql(std::string_view sql);

}  // namespace platform::db
