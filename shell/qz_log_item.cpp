#include "shell/qz_log_item.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <thread>
#include <unordered_set>

#include "forms/qz_data_type.h"
#include "foundation/dao_file.h"
#include "foundation/dao_query.h"
#include "foundation/qz_atomic_file.h"
#include "foundation/qz_data.h"
#include "foundation/qz_date.h"
#include "foundation/qz_dbset.h"
#include "foundation/qz_format.h"
#include "foundation/qz_system_folders.h"
#include "platform/db/database.h"
#include "platform/db/file_lock.h"
#include "platform/db/null_value.h"
#include "platform/services/services.h"
#include "platform/text/gbk.h"
#include "platform/text/numbers.h"
#include "shell/qz_app.h"

namespace {

namespace fs = std::filesystem;

// The application whose log is written; null when the installed one is
// not the shell's.
bool LogOpen(CQzApp* app, platform::db::Database* db) {
  return app && app->m_nLogSwitch && db && db->isOpen();
}

std::string SamePath(const std::string& path) {
  std::error_code ec;
  fs::path p = fs::weakly_canonical(fs::absolute(path, ec), ec);
  return p.lexically_normal().string();
}

// Makes the log file at `path` whole or not at all: it is built with its
// tables under a temporary name beside it and then given its name by a
// link, which never replaces a file that another instance made meanwhile.
// A program killed while making it leaves only the temporary file, which a
// later start removes. True when the file exists afterwards, made here or
// by another instance; false when it could not be made.
bool MakeLogFile(const std::string& path) {
  // Every user who works in the year file writes its log: the log gets the
  // year file's permissions (shared with a group, or private).
  CQzApp* app = QzShellApp();
  platform::db::Database* year = app ? app->m_env.GetDatabase() : nullptr;
  const std::string yearPath = year && year->isOpen() ? year->name() : std::string();
  const int err = QzMakeDataFileBeside(
      path,
      [&yearPath](platform::db::Database& maker) {
        CQzLogItem::CreateLogTables(&maker);
        if (!yearPath.empty()) QzTakeFileMode(yearPath, maker.name());
      },
      nullptr, "log-tables");
  // EEXIST: another instance gave its log the name first; that one is used.
  std::error_code ec;
  return err == 0 || err == EEXIST || fs::exists(path, ec);
}

// The rows of a task. Another program may leave a task's number empty: such
// a task is read as task 0, and its rows are found, shown and cleared as 0.
std::string TaskIs(int task) {
  return task == 0 ? std::string("(nTask=0 Or nTask Is Null)") : StrFormat("nTask=%d", task);
}

// Opens or makes the log file at `path` into `db`, shared.
bool OpenOrCreate(platform::db::Database* db, const std::string& path) {
  return MakeLogFile(path) && OpenDaoDatabase(db, path) == 1;
}

}  // namespace

CQzLogItem::CQzLogItem(int operation, const std::string& note) { WriteEntry(operation, note); }

CQzLogItem::CQzLogItem(int module, int item, const std::string& note) {
  WriteEntry(module * 100 + item, note);
}

std::string CQzLogItem::GetLogFileName() {
  CQzApp* app = QzShellApp();
  if (!app) return {};
  return LogFileNameIn(app->m_env.GetFolder(), app->m_env.GetYear());
}

std::string CQzLogItem::LogFileNameIn(const std::string& folder, int year) {
  // Named with the program's own extension, whatever the case of the year
  // file's (2004.LVD has its log in 2004_lvd.qzg): the log is found by the
  // same name it was written under.
  const CQzApp* app = QzShellApp();
  const std::string ext = app && !app->m_strExt.empty() ? app->m_strExt : std::string("lvd");
  std::string name = folder;
  if (!name.empty() && name.back() != '/') name += '/';
  return name + StrFormat("%d_%s.qzg", year, ext);
}

std::string CQzLogItem::LogFileNameOf(const std::string& yearFile) {
  const fs::path file(yearFile);
  const std::string stem = file.stem().string();
  int year = 0;
  std::size_t used = 0;
  if (!platform::text::parseInt(stem, year, &used) || used != stem.size()) return {};
  return LogFileNameIn(file.parent_path().string(), year);
}

std::string CQzLogItem::MoveLogAside(const std::string& yearFile, const std::string& tag) {
  const std::string path = LogFileNameOf(yearFile);
  std::error_code ec;
  if (path.empty() || !fs::is_regular_file(path, ec)) return {};
  // Only a log nobody works in moves: the lock is held until it has.
  platform::db::FileLock lock;
  if (!lock.tryLock(path, true)) return {};
  const std::string stem = path + "." + tag + "-" + GetTimeText();
  std::string aside = stem;
  for (int n = 2; fs::exists(fs::symlink_status(aside, ec)) ||
                  fs::exists(fs::symlink_status(aside + "-journal", ec));
       ++n)
    aside = stem + "-" + std::to_string(n);
  fs::rename(path, aside, ec);
  if (ec) return {};
  // A journal left by a killed writer belongs to the moved log: a new log
  // of the old name would otherwise take it for its own.
  if (fs::exists(fs::symlink_status(path + "-journal", ec)))
    fs::rename(path + "-journal", aside + "-journal", ec);
  return aside;
}

int CQzLogItem::s_nOpenWaitMs = 2000;

int CQzLogItem::OpenLog() {
  CQzApp* app = QzShellApp();
  if (!app) return 0;
  const std::string path = GetLogFileName();
  if (!app->m_nLogSwitch) return 0;
  platform::db::Database* db = &app->m_logDb;
  db->close();
  std::error_code ec;
  // Made here, or by another instance that gave its file the name first.
  if (!fs::exists(path, ec) && !MakeLogFile(path)) return 0;
  auto opened = [&] {
    // All three tables: a file that lacks one is not a usable log.
    if (OpenDaoDatabase(db, path) == 1 && db->tableExists("QzTask") && db->tableExists("QzLog") &&
        db->tableExists("QzLogOp"))
      return true;
    db->close();
    return false;
  };
  if (opened()) return 1;
  // Another instance may hold the file alone for a moment: wait for it; a
  // file in use is never moved aside.
  constexpr int kStepMs = 20;
  for (int waited = 0; waited < s_nOpenWaitMs && platform::db::Database::isFileInUse(path);
       waited += kStepMs) {
    std::this_thread::sleep_for(std::chrono::milliseconds(kStepMs));
    if (opened()) return 1;
  }
  if (platform::db::Database::isFileInUse(path)) return 0;
  // Kept as evidence: the damaged file moves aside and a new one begins.
  // It never goes over an earlier damaged log of the same time (two in one
  // second, or a clock set back): it takes the next free "-2", "-3", ...
  const std::string stem = path + ".damaged-" + GetTimeText();
  std::string aside = stem;
  if (fs::is_regular_file(fs::symlink_status(path, ec)))
    for (int n = 2; fs::exists(fs::symlink_status(aside, ec)); ++n)
      aside = stem + "-" + std::to_string(n);
  fs::rename(path, aside, ec);
  if (ec) return 0;
  return OpenOrCreate(db, path) ? 1 : 0;
}

void CQzLogItem::CreateLogTables(platform::db::Database* db) {
  db->execute(
      "Create Table QzTask(nTask Long,nThreadID Long,sT1 Char(14),sT2 Char(14),sComputer Char(240),"
      "sUser Char(240))");
  db->execute("Create Table QzLog(nTask Long,sOp Char(20),sT Char(14),nTaskID Long,sNote Char(240))");
  db->execute("Create Table QzLogOp(sOp Char(20))");
}

std::string CQzLogItem::GetOperationName(int operation) {
  CQzApp* app = QzShellApp();
  if (!app) return {};
  const int module = operation / 100, item = operation % 100;
  std::vector<int> numbers;
  std::vector<std::string> names;
  if (module == 0) {
    app->GetLogOperations(numbers, names);
  } else if (CQzDataType* type = app->FindDataType(module)) {
    type->GetLogOperations(&numbers, &names);
  }
  for (std::size_t i = 0; i < numbers.size() && i < names.size(); ++i)
    if (numbers[i] == item) return names[i];
  return {};
}

std::string CQzLogItem::GetTimeText() { return GetToday("%Y%m%d%H%M%S"); }

std::string CQzLogItem::OperatorLabel() {
  QzAppServices& app = QzGetApp();
  return app.GetOperatorName() + "(" + app.GetOperatorNo() + ")";
}

bool CQzLogItem::BeginWork(const std::string& previous) {
  CQzApp* app = QzShellApp();
  if (!app || !app->m_nLogSwitch) return true;
  platform::db::Database* db = &app->m_logDb;
  const std::string label = OperatorLabel();
  auto failed = [&] {
    platform::messageBox("无法打开操作日志文件“" + GetLogFileName() + "”，程序将结束。", "",
                         platform::MsgButtons::Ok, platform::MsgIcon::Error);
    return false;
  };
  try {
    if (!db->isOpen()) {
      if (!OpenLog()) return failed();
      sComputer = platform::text::cutToWidth(GetComputerNameStr(), 240);
      sUser = platform::text::cutToWidth(GetUserNameStr(), 240);
      nThreadID = static_cast<int>(::getpid());
      sT1 = GetTimeText();
      sT2 = sT1;
    } else if (SamePath(db->name()) == SamePath(GetLogFileName())) {
      if (previous == label) return true;
      InsertEntry(nTask, previous, GetTimeText(), 1, "操作员：" + previous + " 结束工作", db);
    } else {
      // Another year file: the task ends in the old log and the work goes on,
      // with the same start time, in the new one.
      EndWork(previous);
      if (!OpenLog()) return failed();
    }
    // The task, its first entry and the operator's name are written as one
    // commit: the log file is synced once, and holds all three or none.
    platform::db::Transaction tx(*db);
    FindOrAddTask(*this, db);
    WriteEntry(0, "操作员：" + label + " 开始工作");
    AddLogOperator(label, db);
    tx.commit();
  } catch (const platform::db::Error& e) {
    // The login is done whatever the log file holds (busy in another
    // program, a full disk): that is said, and the login goes on as the new
    // operator. A task whose row could not be written is not in the log:
    // the log closes, so that no entry goes under a number another program
    // may take for its own task, and the next login begins the task again.
    platform::errorBox(std::string("操作已完成，但未能写入操作日志：") + e.what());
    if (db->isOpen() &&
        DaoQueryInt(db, StrFormat("Select Count(*) From QzTask Where nThreadID=%d And sT1=%s",
                                  nThreadID, SqlQuote(sT1))) <= 0)
      db->close();
  }
  return true;
}

void CQzLogItem::EndWork(const std::string& label) {
  CQzApp* app = QzShellApp();
  if (!app) return;
  platform::db::Database* db = &app->m_logDb;
  if (!db->isOpen()) return;
  try {
    const std::string where = StrFormat(" Where nThreadID=%d And sT1=%s", nThreadID, SqlQuote(sT1));
    if (DaoQueryInt(db, "Select Count(*) From QzTask" + where) > 0)
      db->execute("Update QzTask Set sT2=" + SqlQuote(GetTimeText()) + where);
    const std::string who = label.empty() ? OperatorLabel() : label;
    InsertEntry(nTask, who, GetTimeText(), 1, "操作员：" + who + " 结束工作", db);
  } catch (const platform::db::Error& e) {
    // The work has ended whatever the log file holds (damaged, full, held by
    // another program): the program still quits, or goes on in another year
    // file, and says that the end was not written.
    platform::errorBox(std::string("操作已完成，但未能写入操作日志：") + e.what());
  }
  db->close();
}

int CQzLogItem::NextTaskNumber(platform::db::Database* db) {
  if (DaoQueryInt(db, "SELECT Count(*) FROM QzTask") <= 0) return 1;
  return platform::db::orZero(DaoQueryInt(db, "SELECT Max(nTask) FROM QzTask")) + 1;
}

int CQzLogItem::InsertTask(const CQzLogItem& task, platform::db::Database* db) {
  // A write transaction from its start: of two instances inserting the same
  // number at once, the second sees the first's row and rolls its own back.
  platform::db::Transaction tx(*db);
  db->execute(StrFormat("Insert Into QzTask(nTask,nThreadID,sT1,sT2,sComputer,sUser) "
                        "Values(%d,%d,%s,%s,%s,%s)",
                        task.nTask, task.nThreadID, SqlQuote(task.sT1), SqlQuote(task.sT2),
                        SqlQuote(task.sComputer), SqlQuote(task.sUser)),
              false);
  if (DaoQueryInt(db, StrFormat("Select Count(*) From QzTask Where nTask=%d", task.nTask)) >= 2)
    return 1;  // rolled back: the number is shared with the other instance's row
  tx.commit();
  return 0;
}

int CQzLogItem::FindOrAddTask(CQzLogItem& task, platform::db::Database* db) {
  const int found = platform::db::orZero(
      DaoQueryInt(db, StrFormat("SELECT nTask+0 FROM QzTask Where nThreadID=%d And sT1=%s",
                                task.nThreadID, SqlQuote(task.sT1))));
  if (found != 0) {
    task.nTask = found;
    return 1;
  }
  task.nTask = NextTaskNumber(db);
  return InsertTask(task, db);
}

void CQzLogItem::WriteEntry(int operation, const std::string& note) {
  CQzApp* app = QzShellApp();
  if (!app) return;
  platform::db::Database* db = &app->m_logDb;
  const std::string label = OperatorLabel();
  InsertEntry(app->m_logTask.nTask, label, GetTimeText(), operation, note, db);
  // The log browser finds entries by the operators the log lists: the label
  // of every entry is listed, also one whose login could not be written (the
  // log was busy then) or that changed at work (the operator renamed himself).
  if (LogOpen(app, db) && DaoQueryInt(db, "Select Count(*) From QzLogOp Where sOp=" +
                                              SqlQuote(platform::text::cutToWidth(label, 20))) <= 0)
    AddLogOperator(label, db);
}

std::string CQzLogItem::CutNote(const std::string& note) {
  if (platform::text::gbkWidth(note) <= kMaxNoteWidth) return note;
  return platform::text::cutToWidth(note, kMaxNoteWidth) + "...";
}

void CQzLogItem::InsertEntry(int task, const std::string& label, const std::string& time, int operation,
                             const std::string& note, platform::db::Database* db) {
  if (!LogOpen(QzShellApp(), db)) return;
  const std::string text = CutNote(note.empty() ? GetOperationName(operation) : note);
  db->execute(StrFormat("Insert Into QzLog(nTask,sOp,sT,nTaskID,sNote) Values(%d,%s,%s,%d,%s)", task,
                        SqlQuote(platform::text::cutToWidth(label, 20)), SqlQuote(time), operation,
                        SqlQuote(text)));
}

void CQzLogItem::AddLogOperator(const std::string& label, platform::db::Database* db) {
  const std::string value = SqlQuote(platform::text::cutToWidth(label, 20));
  platform::db::Transaction tx(*db);
  db->execute("Insert Into QzLogOp(sOp) Values(" + value + ")", false);
  if (DaoQueryInt(db, "Select Count(*) From QzLogOp Where sOp=" + value) < 2) tx.commit();
}

void CQzLogItem::DeleteTask(int task, platform::db::Database* db) { DeleteTasks({task}, db); }

void CQzLogItem::DeleteTasks(const std::vector<int>& tasks, platform::db::Database* db) {
  // A statement per task would read the whole log once for every task: a
  // clearing of a thousand tasks in a log of 100,000 entries took seconds.
  // The tasks go in a few statements of some hundred numbers each.
  constexpr std::size_t kPerStatement = 500;
  for (std::size_t from = 0; from < tasks.size(); from += kPerStatement) {
    std::string numbers;
    bool none = false;
    for (std::size_t i = from; i < std::min(tasks.size(), from + kPerStatement); ++i) {
      numbers += (numbers.empty() ? "" : ",") + StrFormat("%d", tasks[i]);
      none = none || tasks[i] == 0;
    }
    // Task 0 stands also for the rows another program left without a number.
    const std::string condition =
        "(nTask In (" + numbers + ")" + (none ? " Or nTask Is Null)" : ")");
    db->execute("Delete From QzTask Where " + condition);
    db->execute("Delete From QzLog Where " + condition);
  }
}

int CQzLogItem::ReadTask(int task, CQzLogItem& out, platform::db::Database* db) {
  std::vector<CQzLogItem> rows;
  if (ReadTasks(TaskIs(task), rows, db) < 1) return 0;
  out = rows.front();
  return 1;
}

int CQzLogItem::ReadTasks(const std::string& condition, std::vector<CQzLogItem>& out,
                          platform::db::Database* db) {
  out.clear();
  QZ_Dbset rs(2, 0, 4, db);
  rs.m_strTextName = {"sT1", "sT2", "sComputer", "sUser"};
  rs.m_strLongName = {"nThreadID", "nTask"};
  std::string sql = "SELECT sT1,sT2,sComputer,sUser,nThreadID,nTask From QzTask";
  if (!condition.empty()) sql += " Where " + condition;
  rs.Open(sql + " Order By nTask");
  for (; !rs.IsEOF(); rs.MoveNext()) {
    CQzLogItem item;
    item.sT1 = rs.m_strValue[0];
    item.sT2 = rs.m_strValue[1];
    item.sComputer = rs.m_strValue[2];
    item.sUser = rs.m_strValue[3];
    item.nThreadID = platform::db::orZero(rs.m_lValue[0]);
    item.nTask = platform::db::orZero(rs.m_lValue[1]);
    out.push_back(item);
  }
  return static_cast<int>(out.size());
}

namespace {

int ReadTexts(const std::string& sql, std::vector<std::string>& out, platform::db::Database* db) {
  out.clear();
  QZ_Dbset rs(0, 0, 1, db);
  rs.m_strTextName = {"Expr1000"};
  rs.Open(sql);
  for (; !rs.IsEOF(); rs.MoveNext()) out.push_back(rs.m_strValue[0]);
  return static_cast<int>(out.size());
}

}  // namespace

int CQzLogItem::ReadLogOperators(std::vector<std::string>& out, platform::db::Database* db) {
  return ReadTexts("SELECT RTrim(sOp) From QzLogOp", out, db);
}

int CQzLogItem::ReadComputers(std::vector<std::string>& out, platform::db::Database* db) {
  return ReadTexts("SELECT distinct RTrim(sComputer) From QzTask", out, db);
}

int CQzLogItem::FindTasksWithEntries(const std::string& condition, std::string& out,
                                     platform::db::Database* db) {
  if (condition.empty()) {
    out = "all";
    return -1;
  }
  out.clear();
  QZ_Dbset rs(1, 0, 0, db);
  rs.m_strLongName = {"nTask"};
  rs.Open("SELECT nTask From QzLog Where " + condition);
  int count = 0;
  for (; !rs.IsEOF(); rs.MoveNext(), ++count)
    out += StrFormat(" %d ", platform::db::orZero(rs.m_lValue[0]));
  return count;
}

void CQzLogItem::KeepTasksWithEntries(std::vector<CQzLogItem>& tasks, const std::string& text) {
  if (text == "all") return;
  // The text is " %d " of each entry's task: the numbers between blanks.
  std::unordered_set<long> named;
  const char* p = text.c_str();
  for (;;) {
    while (*p == ' ') ++p;
    if (!*p) break;
    char* end = nullptr;
    const long n = std::strtol(p, &end, 10);
    if (end == p) {
      // Not a number: skip the word, as a search for " %d " would.
      while (*p && *p != ' ') ++p;
      continue;
    }
    // A number counts between two blanks, as " %d " is searched.
    if (p != text.c_str() && p[-1] == ' ' && *end == ' ') named.insert(n);
    p = end;
  }
  tasks.erase(std::remove_if(tasks.begin(), tasks.end(),
                             [&named](const CQzLogItem& task) { return !named.count(task.nTask); }),
              tasks.end());
}

int CQzLogItem::ReadEntries(int task, std::vector<CQzLogEntry>& out, platform::db::Database* db) {
  out.clear();
  QZ_Dbset rs(1, 0, 3, db);
  rs.m_strTextName = {"sOp", "sT", "sNote"};
  rs.m_strLongName = {"nTaskID"};
  rs.Open("SELECT sOp,sT,sNote,nTaskID From QzLog Where " + TaskIs(task) +
          " Order By sT,-1*nTaskID");
  for (; !rs.IsEOF(); rs.MoveNext()) {
    CQzLogEntry entry;
    entry.nTask = task;
    entry.sOp = rs.m_strValue[0];
    entry.sT = rs.m_strValue[1];
    entry.sNote = rs.m_strValue[2];
    // An entry without an operation number names no operation.
    const bool noOperation = rs.m_lValue[0] == platform::db::kNullLong;
    entry.nTaskID = platform::db::orZero(rs.m_lValue[0]);
    if (!noOperation) entry.sOperationName = GetOperationName(entry.nTaskID);
    out.push_back(entry);
  }
  return static_cast<int>(out.size());
}
