#include "platform/db/sql_functions.h"

namespace platform::db {

// Minimal form: registers nothing yet.
void registerSqlFunctions(sqlite3*) {}

}  // namespace platform::db
