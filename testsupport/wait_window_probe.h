#pragma once
// Watches the statements a window runs on the year file and notes, for each
// one that reads the record table, whether the wait window was on screen at
// that moment.
#include <sqlite3.h>

#include <QApplication>
#include <QLabel>
#include <QWidget>

#include <cctype>
#include <string>

namespace testsupport {

// True while the program's wait window ("正在处理，请稍候……") is shown.
inline bool WaitWindowShown() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (!w->isVisible()) continue;
    for (QLabel* label : w->findChildren<QLabel*>())
      if (label->text() == QStringLiteral("正在处理，请稍候……")) return true;
  }
  return false;
}

class RecordReads {
 public:
  explicit RecordReads(sqlite3* db) : m_db(db) {
    sqlite3_trace_v2(m_db, SQLITE_TRACE_STMT, &RecordReads::Seen, this);
  }
  ~RecordReads() { sqlite3_trace_v2(m_db, 0, nullptr, nullptr); }
  RecordReads(const RecordReads&) = delete;
  RecordReads& operator=(const RecordReads&) = delete;

  int reads = 0;        // statements reading the record table PX
  int readsUnseen = 0;  // of them, run while no wait window was shown

 private:
  static int Seen(unsigned, void* self, void*, void* x) {
    std::string sql = static_cast<const char*>(x);
    for (char& c : sql) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (sql.find("FROM PX") == std::string::npos) return 0;
    auto* reads = static_cast<RecordReads*>(self);
    ++reads->reads;
    if (!WaitWindowShown()) ++reads->readsUnseen;
    return 0;
  }
  sqlite3* m_db;
};

// Counts the virtual-machine steps of the statements that read the record
// table PX: a statement that reads every record takes at least one step per
// record, one that stops at the first match only a few.
class RecordTableSteps {
 public:
  explicit RecordTableSteps(sqlite3* db) : m_db(db) {
    sqlite3_trace_v2(m_db, SQLITE_TRACE_PROFILE, &RecordTableSteps::Ended, this);
  }
  ~RecordTableSteps() { sqlite3_trace_v2(m_db, 0, nullptr, nullptr); }
  RecordTableSteps(const RecordTableSteps&) = delete;
  RecordTableSteps& operator=(const RecordTableSteps&) = delete;

  int steps = 0;

 private:
  static int Ended(unsigned, void* self, void* p, void*) {
    auto* stmt = static_cast<sqlite3_stmt*>(p);
    std::string sql = sqlite3_sql(stmt);
    for (char& c : sql) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (sql.find("FROM PX") != std::string::npos)
      static_cast<RecordTableSteps*>(self)->steps +=
          sqlite3_stmt_status(stmt, SQLITE_STMTSTATUS_VM_STEP, 0);
    return 0;
  }
  sqlite3* m_db;
};

}  // namespace testsupport
