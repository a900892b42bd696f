// Fuzz entry point for the SQL translator: any bytes, as a statement a
// formula may carry, are translated and prepared on an empty in-memory
// database with the layer's collation and functions. Nothing may crash;
// errors are expected.
#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/db/collation.h"
#include "platform/db/dialect.h"
#include "platform/db/error.h"
#include "platform/db/sql_functions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static sqlite3* db = [] {
    sqlite3* h = nullptr;
    sqlite3_open(":memory:", &h);
    platform::db::registerTextRules(h);
    platform::db::registerSqlFunctions(h);
    sqlite3_exec(h, "CREATE TABLE T(K TEXT COLLATE QZTEXT, V REAL)", nullptr, nullptr, nullptr);
    return h;
  }();
  const std::string_view sql(reinterpret_cast<const char*>(data), size);
  std::string translated;
  try {
    translated = platform::db::translateSql(sql);
  } catch (const platform::db::Error&) {
    return 0;
  }
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, translated.c_str(), static_cast<int>(translated.size()), &st, nullptr) ==
      SQLITE_OK)
    sqlite3_finalize(st);
  return 0;
}
