#pragma once
// The inserts and deletes of the code-table engine (qz_data.h), whose
// refusal of a row the engine finds out by counting afterwards.

#include <string>

namespace platform::db {
class Database;
}

namespace qz_data_access {

// Runs an insert or delete whose row the database may refuse: a refused row
// (a duplicate key, a value too long or of the wrong kind for its column)
// is simply not written and the caller counts afterwards. Any other
// failure (a locked or full file, a broken statement) is raised as
// platform::db::Error: it is not a refusal.
void ExecuteRefusable(platform::db::Database* db, const std::string& sql);

}  // namespace qz_data_access
