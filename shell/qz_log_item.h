#pragma once
// The operation log store. Each year file "<year>.lvd" has a log database
// "<year>_lvd.qzg" beside it with three tables:
//   QzTask   one row per stretch of work of one program instance (a task):
//            nTask, nThreadID (the process id), sT1 start and sT2 end time
//            ("%Y%m%d%H%M%S"; equal while the task runs), sComputer, sUser;
//   QzLog    one row per entry: nTask, sOp (operator label "name(code)"),
//            sT, nTaskID (operation: module × 100 + item), sNote;
//   QzLogOp  every operator label that began work on the file, once.
// Several program instances may share a log file. Task numbers are the
// highest plus one, checked after the insert inside a write transaction: an
// instance that finds its number taken rolls its row back and writes its
// entries under the shared number. QzLogOp keeps each label once the same
// way.
//
// CQzLogItem is the task record and carries every log operation. The
// application (CQzApp) owns the current task, the log database and the log
// switch; the logging constructors and the operations below use the
// application installed with QzSetApp, and do nothing when it is not a
// CQzApp. Other code constructs a CQzLogItem to write one entry.

#include <string>
#include <vector>

namespace platform::db {
class Database;
}
class CQzApp;

// One QzLog row as read back.
class CQzLogEntry {
 public:
  virtual ~CQzLogEntry() = default;
  int nTask = 0;
  std::string sOp;
  std::string sT;
  int nTaskID = 0;
  std::string sOperationName;
  std::string sNote;
};

class CQzLogItem {
 public:
  // An empty task record.
  CQzLogItem() = default;
  // Writes one entry of the operation (WriteEntry); the object stays empty.
  CQzLogItem(int operation, const std::string& note);
  // Writes one entry of operation module × 100 + item.
  CQzLogItem(int module, int item, const std::string& note);
  virtual ~CQzLogItem() = default;
  CQzLogItem(const CQzLogItem&) = default;
  CQzLogItem& operator=(const CQzLogItem&) = default;

  int nTask = 0;
  int nThreadID = 0;
  std::string sT1;
  std::string sT2;
  std::string sComputer;
  std::string sUser;

  // The longest note stored whole (GBK width); a longer one is cut to this
  // width, never inside a character, and "..." is appended.
  static constexpr int kMaxNoteWidth = 230;

  // The log file of the open year file: its folder + "<year>_<ext>.qzg".
  static std::string GetLogFileName();
  // The log file of a year of `folder`: "<folder>/<year>_<ext>.qzg", with
  // the program's extension (as written, "lvd").
  static std::string LogFileNameIn(const std::string& folder, int year);
  // The log file of the year file "<folder>/<year>.<ext>", the extension in
  // any case: LogFileNameIn of its folder and year; empty when the name has
  // no year.
  static std::string LogFileNameOf(const std::string& yearFile);
  // Moves the log file of a year file that was deleted, or that is made
  // anew where an old log was left, out of the way, so that another file of
  // that year does not take over the old tasks. The log keeps its entries
  // under its name + "." + `tag` + "-" + the time (never over another file),
  // its rollback journal with it. Nothing moves when there is no log or
  // another open holds it. Returns the new name, or empty.
  static std::string MoveLogAside(const std::string& yearFile, const std::string& tag);
  // Opens the log database of the open year file, or creates it with its
  // tables. 0 while logging is off or when it cannot be opened or made. A
  // new file is built under a temporary name and appears whole; of two
  // instances making it at once, both use the one that got the name first.
  // A file that exists but cannot be opened or lacks one of the tables is
  // renamed aside (its name + ".damaged-" + the time), never deleted, and a
  // new one is made.
  static int OpenLog();
  // How long OpenLog waits for another instance that holds the log file
  // alone while it makes it (2 s; tests shorten it).
  static int s_nOpenWaitMs;
  // Creates QzTask, QzLog and QzLogOp (errors raise platform::db::Error).
  static void CreateLogTables(platform::db::Database* db);
  // The name of an operation number; empty when no catalogue has it.
  static std::string GetOperationName(int operation);
  // The current local time as "%Y%m%d%H%M%S" (the clock service).
  static std::string GetTimeText();

  // Starts or continues the current task after a login; `previous` is the
  // label of the operator logged in before (empty for none). Nothing
  // happens while logging is off. False when the log file cannot be opened:
  // a message naming the file has been shown and the caller ends the
  // program (exit code 1). A log that opens but takes no row (busy in
  // another program, a full disk) is said and the login goes on; when the
  // task's own row is not in it the log closes until the next login.
  bool BeginWork(const std::string& previous);
  // Ends the current task: its end time and the end-of-work entry of the
  // label (empty: the logged-in operator); then the log database closes.
  void EndWork(const std::string& label);
  // Finds or creates the task's QzTask row and sets the record's nTask.
  // 1 when a row was found or the number is shared with another instance's
  // row, 0 when this record's row was added.
  static int FindOrAddTask(CQzLogItem& task, platform::db::Database* db);
  // The two steps of adding a task: the next free number (1 for an empty
  // table, else the highest plus one) and the insert-count-roll-back of the
  // record's row under its nTask (1 when the number turned out shared).
  static int NextTaskNumber(platform::db::Database* db);
  static int InsertTask(const CQzLogItem& task, platform::db::Database* db);

  // An entry of the current task by the logged-in operator, now.
  static void WriteEntry(int operation, const std::string& note);
  // Inserts one QzLog row; nothing while logging is off or the database
  // is not open. An empty note becomes the operation's name.
  static void InsertEntry(int task, const std::string& label, const std::string& time,
                          int operation, const std::string& note, platform::db::Database* db);
  // Adds the label to QzLogOp unless it is there.
  static void AddLogOperator(const std::string& label, platform::db::Database* db);
  // Deletes a task and its entries.
  static void DeleteTask(int task, platform::db::Database* db);
  // Deletes tasks and their entries; the entries of many tasks are found in
  // one pass over the log (the log has no index).
  static void DeleteTasks(const std::vector<int>& tasks, platform::db::Database* db);
  // Reads a task's row into `out`; 1 when found.
  static int ReadTask(int task, CQzLogItem& out, platform::db::Database* db);
  // Every task meeting the SQL condition (program text, never user input;
  // empty for all), by number; returns the count.
  static int ReadTasks(const std::string& condition, std::vector<CQzLogItem>& out,
                       platform::db::Database* db);
  static int ReadLogOperators(std::vector<std::string>& out, platform::db::Database* db);
  static int ReadComputers(std::vector<std::string>& out, platform::db::Database* db);
  // With an empty condition `out` is "all" and the result -1; else " %d "
  // of the task of every QzLog row meeting the condition, and the count.
  static int FindTasksWithEntries(const std::string& condition, std::string& out,
                                  platform::db::Database* db);
  // Keeps the tasks whose number the text of FindTasksWithEntries names
  // (all of them with "all"), in their order. The text is read once: it
  // names a task once per entry, so a long log makes it long.
  static void KeepTasksWithEntries(std::vector<CQzLogItem>& tasks, const std::string& text);
  // The entries of a task by time, and at equal times by operation
  // descending, each with its operation name; returns the count.
  static int ReadEntries(int task, std::vector<CQzLogEntry>& out, platform::db::Database* db);

  // The note cut to kMaxNoteWidth as InsertEntry stores it.
  static std::string CutNote(const std::string& note);
  // The logged-in operator's label: name + "(" + code + ")".
  static std::string OperatorLabel();
};
