#pragma once
// Translation of the program's SQL (the Access dialect) into SQLite's.
// Database runs every statement through translateSql.

#include <string>
#include <string_view>

namespace platform::db {

// The SQLite form of one statement. Data-definition statements are handed to
// translateDdl (ddl.h).
std::string translateSql(std::string_view sql);

}  // namespace platform::db
