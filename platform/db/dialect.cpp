#include "platform/db/dialect.h"

#include <mutex>
#include <unordered_map>

#include "platform/db/access_sql.h"
#include "platform/db/ddl.h"

namespace platform::db {

namespace {

// Statements are built from formats, so the set of distinct texts a session
// runs is bounded but can grow (codes, dates); the cache is emptied when it
// is full rather than tracking use.
constexpr std::size_t kCacheLimit = 4096;

struct Cache {
  std::mutex mutex;
  std::unordered_map<std::string, std::string> map;
};

Cache& cache() {
  static Cache c;
  return c;
}

}  // namespace

std::string translateSql(std::string_view sql) {
  if (isDdl(sql)) return translateDdl(sql);
  Cache& c = cache();
  {
    std::lock_guard<std::mutex> lock(c.mutex);
    auto it = c.map.find(std::string(sql));
    if (it != c.map.end()) return it->second;
  }
  std::string out = translateAccessSql(sql);
  std::lock_guard<std::mutex> lock(c.mutex);
  if (c.map.size() >= kCacheLimit) c.map.clear();
  c.map.emplace(std::string(sql), out);
  return out;
}

}  // namespace platform::db
