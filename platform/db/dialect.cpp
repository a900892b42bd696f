#include "platform/db/dialect.h"

#include <sqlite3.h>

#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/db/access_sql.h"
#include "platform/db/collation.h"
#include "platform/db/ddl.h"

namespace platform::db {

namespace {

// Statements are built from formats, so the set of distinct texts a session
// runs is bounded but can grow (codes, dates); the cache is emptied when it
// is full rather than tracking use.
constexpr std::size_t kCacheLimit = 4096;

struct Cache {
  std::mutex mutex;
  std::unordered_map<std::string, std::shared_ptr<const AccessTranslation>> map;
};

Cache& cache() {
  static Cache c;
  return c;
}

std::shared_ptr<const AccessTranslation> translation(std::string_view sql) {
  Cache& c = cache();
  const std::string key(sql);
  {
    std::lock_guard<std::mutex> lock(c.mutex);
    auto it = c.map.find(key);
    if (it != c.map.end()) return it->second;
  }
  auto t = translateAccessSqlFully(sql);
  if (!t) {
    // Handed on unchanged: SQLite reports what is wrong with it.
    t.emplace();
    t->sql = key;
  }
  auto shared = std::make_shared<const AccessTranslation>(std::move(*t));
  std::lock_guard<std::mutex> lock(c.mutex);
  if (c.map.size() >= kCacheLimit) c.map.clear();
  c.map.emplace(key, shared);
  return shared;
}

bool equalsNoCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    char x = *a, y = *b;
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return *a == *b;
}

// True when `column` is a text column (it carries the text collation) in
// every one of `tables` that has it, and at least one has it.
bool isTextColumn(sqlite3* db, const std::vector<std::string>& tables, const std::string& column) {
  bool found = false;
  for (const auto& table : tables) {
    const char* type = nullptr;
    const char* collation = nullptr;
    if (sqlite3_table_column_metadata(db, nullptr, table.c_str(), column.c_str(), &type,
                                      &collation, nullptr, nullptr, nullptr) != SQLITE_OK)
      continue;
    if (!collation || !equalsNoCase(collation, kTextCollation)) return false;
    found = true;
  }
  return found;
}

}  // namespace

std::string translateSql(std::string_view sql) {
  if (isDdl(sql)) return translateDdl(sql);
  return translation(sql)->sql;
}

std::string translateSqlFor(sqlite3* db, std::string_view sql) {
  if (isDdl(sql)) return translateDdl(sql);
  const auto t = translation(sql);
  if (t->textColumnsSql.empty() || !db) return t->sql;
  for (const auto& column : t->prefixColumns)
    if (!isTextColumn(db, t->tables, column)) return t->sql;
  return t->textColumnsSql;
}

}  // namespace platform::db
