#pragma once
// The SQL functions the program's statements call, registered on every
// connection Database opens.

struct sqlite3;

namespace platform::db {

void registerSqlFunctions(sqlite3* db);

}  // namespace platform::db
