#pragma once
// Another program's change made at a chosen moment of a read: a second
// connection writes when a statement of the first one starts.

#include <sqlite3.h>

#include <functional>
#include <string>
#include <utility>

#include "platform/db/database.h"

namespace books_test {

// Runs `then` once, when the first statement whose text holds `marker`
// starts on `db`: another program's change at that moment.
class WhenStatementStarts {
 public:
  WhenStatementStarts(platform::db::Database& db, std::string marker, std::function<void()> then)
      : db_(db), marker_(std::move(marker)), then_(std::move(then)) {
    sqlite3_trace_v2(db_.handle(), SQLITE_TRACE_STMT, &WhenStatementStarts::Trace, this);
  }
  ~WhenStatementStarts() { sqlite3_trace_v2(db_.handle(), 0, nullptr, nullptr); }

 private:
  static int Trace(unsigned, void* self, void* statement, void*) {
    auto* w = static_cast<WhenStatementStarts*>(self);
    const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
    if (w->then_ && sql && std::string(sql).find(w->marker_) != std::string::npos) {
      auto then = std::move(w->then_);
      w->then_ = nullptr;
      then();
    }
    return 0;
  }
  platform::db::Database& db_;
  std::string marker_;
  std::function<void()> then_;
};

// The other program's attempt to run `sql` on `other`; `changed` tells
// whether it got in. One held back by a read of this program (its wait
// off) comes after that read.
inline std::function<void()> TryToWrite(platform::db::Database& other, std::string sql,
                                        bool& changed) {
  return [&other, sql = std::move(sql), &changed] {
    try {
      other.execute(sql);
      changed = true;
    } catch (const platform::db::Error&) {
      // held back by the read
    }
  };
}

}  // namespace books_test
