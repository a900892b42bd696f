#include "shell/qz_log_item.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

#include "foundation/dao_file.h"
#include "foundation/dao_query.h"
#include "foundation/qz_app_fake.h"
#include "foundation/qz_format.h"
#include "foundation/qz_system_folders.h"
#include "foundation/tests/temp_home.h"
#include "forms/qz_data_type.h"
#include "platform/services/fakes.h"
#include "shell/qz_app.h"
#include "shell/tests/year_file.h"

namespace {

namespace fs = std::filesystem;
using platform::db::Database;

class LogStore : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = home.mkdir("Ravonel数据/甲");
    qzshell_test::MakeYearFile(folder + "/2006.lvd", 2006);
    qzshell_test::MakeYearFile(folder + "/2007.lvd", 2007);
    qzshell_test::Execute(folder + "/2006.lvd", {"Update OPR Set NA='张三' Where OPNO='102'"});
    ASSERT_TRUE(app.m_env.Open(folder + "/2006", "101", false, "lvd"));
  }
  void SetTime(int hour, int minute, int second) { clock.time = {2006, 3, 4, hour, minute, second, 6}; }
  std::string LogPath(int year) const { return folder + "/" + std::to_string(year) + "_lvd.qzg"; }
  // Entries of a task as "op:note;" in the store's order.
  std::string Entries(int task, Database* db) {
    std::vector<CQzLogEntry> entries;
    CQzLogItem::ReadEntries(task, entries, db);
    std::string out;
    for (const CQzLogEntry& e : entries) out += std::to_string(e.nTaskID) + ":" + e.sOp + ":" + e.sNote + ";";
    return out;
  }

  TempHome home;
  std::string folder;
  platform::FixedClock clock{{2006, 3, 4, 9, 0, 0, 6}};
  platform::ScopedClock clockScope{&clock};
  platform::RecordingMessageService messages;
  platform::ScopedMessageService messageScope{&messages};
  CQzApp app;
  ScopedQzApp appScope{&app};
};

TEST_F(LogStore, FirstLoginMakesTheFileTheTaskAndTheStartEntry) {
  EXPECT_EQ(CQzLogItem::GetLogFileName(), LogPath(2006));
  ASSERT_TRUE(app.m_logTask.BeginWork(""));
  ASSERT_TRUE(fs::exists(LogPath(2006)));
  Database* db = &app.m_logDb;
  ASSERT_TRUE(db->isOpen());
  EXPECT_FALSE(db->isExclusive());  // other instances share it
  EXPECT_EQ(app.m_logTask.nTask, 1);
  EXPECT_EQ(app.m_logTask.nThreadID, static_cast<int>(::getpid()));
  EXPECT_EQ(app.m_logTask.sT1, "20060304090000");
  CQzLogItem task;
  ASSERT_EQ(CQzLogItem::ReadTask(1, task, db), 1);
  EXPECT_EQ(task.sT2, task.sT1);  // not ended yet
  EXPECT_EQ(task.sComputer, GetComputerNameStr());
  EXPECT_EQ(task.sUser, GetUserNameStr());
  EXPECT_EQ(Entries(1, db), "0:管理员(101):操作员：管理员(101) 开始工作;");
  std::vector<std::string> ops;
  EXPECT_EQ(CQzLogItem::ReadLogOperators(ops, db), 1);
  EXPECT_EQ(ops[0], "管理员(101)");

  // Logging constructors write under the task, with the operation's name
  // for an empty note.
  SetTime(9, 1, 0);
  CQzLogItem(13, "");
  CQzLogItem(5, 1, "");  // module 5 has no descriptor: an empty note
  CQzLogItem(10, "增加操作员：O'Neil(1'3)");
  app.LogExport("导出“日记账”");
  // At one time the higher operation number comes first.
  EXPECT_EQ(Entries(1, db),
            "0:管理员(101):操作员：管理员(101) 开始工作;501:管理员(101):;29:管理员(101):导出“日记账”;"
            "13:管理员(101):打开文档;10:管理员(101):增加操作员：O'Neil(1'3);");

  // The end: end time and entry, and the database closes.
  SetTime(10, 0, 0);
  app.m_logTask.EndWork("");
  EXPECT_FALSE(db->isOpen());
  Database reader;
  ASSERT_TRUE(OpenDaoDatabase(&reader, LogPath(2006)));
  ASSERT_EQ(CQzLogItem::ReadTask(1, task, &reader), 1);
  EXPECT_EQ(task.sT2, "20060304100000");
  EXPECT_NE(Entries(1, &reader).find("1:管理员(101):操作员：管理员(101) 结束工作;"), std::string::npos);
  // Nothing is written while the log is closed.
  CQzLogItem(13, "after");
  EXPECT_EQ(DaoQueryInt(&reader, "Select Count(*) From QzLog Where sNote='after'"), 0);
}

// The log is written by every user who works in the year file: a new log
// gets the year file's permissions (shared with a group, or private).
TEST_F(LogStore, ANewLogTakesTheYearFilesPermissions) {
  for (const mode_t mode : {mode_t{0660}, mode_t{0600}}) {
    SCOPED_TRACE(mode);
    fs::remove(LogPath(2006));
    ASSERT_EQ(::chmod((folder + "/2006.lvd").c_str(), mode), 0);
    ASSERT_TRUE(app.m_logTask.BeginWork(""));
    struct stat st {};
    ASSERT_EQ(::stat(LogPath(2006).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode);
    app.m_logTask.EndWork("");
  }
}

TEST_F(LogStore, NotesAreCutByGbkWidthNeverInsideACharacter) {
  ASSERT_TRUE(app.m_logTask.BeginWork(""));
  std::string chinese;
  for (int i = 0; i < 115; ++i) chinese += "账";
  const std::string exact = chinese;        // 230 wide
  const std::string over = "a" + chinese;   // 231 wide
  EXPECT_EQ(CQzLogItem::CutNote(exact), exact);
  const std::string cut = CQzLogItem::CutNote(over);
  EXPECT_EQ(cut, "a" + chinese.substr(0, 114 * 3) + "...");
  EXPECT_EQ(CQzLogItem::CutNote(std::string(231, 'x')), std::string(230, 'x') + "...");
  CQzLogItem(13, exact);
  CQzLogItem(14, over);
  EXPECT_EQ(DaoQueryString(&app.m_logDb, "Select RTrim(sNote) From QzLog Where nTaskID=13"), exact);
  EXPECT_EQ(DaoQueryString(&app.m_logDb, "Select RTrim(sNote) From QzLog Where nTaskID=14"), cut);
}

TEST_F(LogStore, OperatorChangesOnOneFile) {
  ASSERT_TRUE(app.m_logTask.BeginWork(""));
  const std::string first = "管理员(101)";
  SetTime(9, 5, 0);
  ASSERT_TRUE(app.m_logTask.BeginWork(first));  // the same operator again: nothing
  EXPECT_EQ(DaoQueryInt(&app.m_logDb, "Select Count(*) From QzLog"), 1);

  ASSERT_TRUE(app.m_env.Open(folder + "/2006", "102", false, "lvd"));
  SetTime(9, 6, 0);
  ASSERT_TRUE(app.m_logTask.BeginWork(first));
  EXPECT_EQ(app.m_logTask.nTask, 1);
  EXPECT_EQ(Entries(1, &app.m_logDb),
            "0:管理员(101):操作员：管理员(101) 开始工作;1:管理员(101):操作员：管理员(101) 结束工作;"
            "0:张三(102):操作员：张三(102) 开始工作;");
  EXPECT_EQ(DaoQueryInt(&app.m_logDb, "Select Count(*) From QzTask"), 1);
  std::vector<std::string> ops;
  EXPECT_EQ(CQzLogItem::ReadLogOperators(ops, &app.m_logDb), 2);
  // Back to the first: its label is stored once.
  ASSERT_TRUE(app.m_env.Open(folder + "/2006", "101", false, "lvd"));
  ASSERT_TRUE(app.m_logTask.BeginWork("张三(102)"));
  EXPECT_EQ(CQzLogItem::ReadLogOperators(ops, &app.m_logDb), 2);
}

TEST_F(LogStore, AnotherYearFileEndsTheTaskAndContinuesInItsLog) {
  ASSERT_TRUE(app.m_logTask.BeginWork(""));
  ASSERT_TRUE(app.m_env.Open(folder + "/2007", "101", false, "lvd"));
  SetTime(11, 0, 0);
  ASSERT_TRUE(app.m_logTask.BeginWork("管理员(101)"));
  EXPECT_EQ(app.m_logDb.name(), fs::weakly_canonical(LogPath(2007)).string());
  CQzLogItem task;
  ASSERT_EQ(CQzLogItem::ReadTask(1, task, &app.m_logDb), 1);
  EXPECT_EQ(task.sT1, "20060304090000");  // the first start of this instance's work
  EXPECT_EQ(Entries(1, &app.m_logDb), "0:管理员(101):操作员：管理员(101) 开始工作;");

  Database old;
  ASSERT_TRUE(OpenDaoDatabase(&old, LogPath(2006)));
  ASSERT_EQ(CQzLogItem::ReadTask(1, task, &old), 1);
  EXPECT_EQ(task.sT2, "20060304110000");
  EXPECT_EQ(Entries(1, &old),
            "0:管理员(101):操作员：管理员(101) 开始工作;1:管理员(101):操作员：管理员(101) 结束工作;");
}

TEST_F(LogStore, TaskNumbersQueriesAndDeletion) {
  ASSERT_TRUE(app.m_logTask.BeginWork(""));
  Database* db = &app.m_logDb;
  auto add = [&](int thread, const std::string& t1, const std::string& computer) {
    CQzLogItem task;
    task.nThreadID = thread;
    task.sT1 = task.sT2 = t1;
    task.sComputer = computer;
    task.sUser = "u";
    EXPECT_EQ(CQzLogItem::FindOrAddTask(task, db), 0);
    return task.nTask;
  };
  EXPECT_EQ(add(7, "20060304100000", "机器'乙"), 2);
  EXPECT_EQ(add(8, "20060304100000", "机器'乙"), 3);
  CQzLogItem same;
  same.nThreadID = 7;
  same.sT1 = "20060304100000";
  EXPECT_EQ(CQzLogItem::FindOrAddTask(same, db), 1);  // found
  EXPECT_EQ(same.nTask, 2);
  CQzLogItem::InsertEntry(3, "李四(103)", "20060304100001", 13, "", db);
  CQzLogItem::InsertEntry(3, "李四(103)", "20060304100001", 17, "印", db);
  CQzLogItem::InsertEntry(3, "李四(103)", "20060304100000", 12, "新", db);
  EXPECT_EQ(Entries(3, db), "12:李四(103):新;17:李四(103):印;13:李四(103):打开文档;");
  std::vector<CQzLogEntry> entries;
  CQzLogItem::ReadEntries(3, entries, db);
  EXPECT_EQ(entries[1].sOperationName, "打印文档");

  std::vector<CQzLogItem> tasks;
  EXPECT_EQ(CQzLogItem::ReadTasks("", tasks, db), 3);
  EXPECT_EQ(tasks[2].nThreadID, 8);
  EXPECT_EQ(tasks[2].sComputer, "机器'乙");
  EXPECT_EQ(CQzLogItem::ReadTasks("nThreadID=7", tasks, db), 1);
  std::vector<std::string> computers;
  EXPECT_EQ(CQzLogItem::ReadComputers(computers, db), 2);
  std::string found;
  EXPECT_EQ(CQzLogItem::FindTasksWithEntries("", found, db), -1);
  EXPECT_EQ(found, "all");
  EXPECT_EQ(CQzLogItem::FindTasksWithEntries("nTaskID>=12", found, db), 3);
  EXPECT_EQ(found, " 3  3  3 ");
  // The browser keeps the tasks the text names, each once, in their order.
  CQzLogItem::ReadTasks("", tasks, db);
  CQzLogItem::KeepTasksWithEntries(tasks, found);
  ASSERT_EQ(tasks.size(), 1u);
  EXPECT_EQ(tasks[0].nTask, 3);

  // Numbers go on from the highest, also past deleted ones; an empty table
  // starts again at 1.
  CQzLogItem::DeleteTask(2, db);
  EXPECT_EQ(add(9, "20060304120000", "m"), 4);
  CQzLogItem::DeleteTask(3, db);
  EXPECT_EQ(Entries(3, db), "");
  EXPECT_EQ(add(10, "20060304130000", "m"), 5);
  for (int t : {1, 4, 5}) CQzLogItem::DeleteTask(t, db);
  EXPECT_EQ(add(11, "20060304140000", "m"), 1);
}

// The tasks kept for a text of task numbers are those a search of the text
// for " %d " finds, each once and in the tasks' order, also for a text of
// thousands of entries.
TEST(LogTaskFilter, KeepsTheTasksTheTextNames) {
  std::string many;
  for (int i = 0; i < 5000; ++i) many += StrFormat(" %d ", i % 3 ? 7 : 1200 + i);
  const struct {
    std::string text;
  } cases[] = {{"all"},    {""},   {" 3 "}, {" 3  3  3 "}, {" 12  -5  0 "},
               {" 1  2 "}, {"3 "}, {" 3"},  {many}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    std::vector<CQzLogItem> tasks;
    for (int n : {0, 1, 2, 3, 7, 12, -5, 1203, 1212, 6200, 6198, 99999}) {
      tasks.emplace_back();
      tasks.back().nTask = n;
    }
    std::vector<int> expected;
    for (const CQzLogItem& t : tasks)
      if (c.text == "all" || c.text.find(StrFormat(" %d ", t.nTask)) != std::string::npos)
        expected.push_back(t.nTask);
    CQzLogItem::KeepTasksWithEntries(tasks, c.text);
    std::vector<int> kept;
    for (const CQzLogItem& t : tasks) kept.push_back(t.nTask);
    EXPECT_EQ(kept, expected);
  }
}

TEST_F(LogStore, TwoInstancesTakingOneNumberShareItAndLoseNoEntry) {
  ASSERT_TRUE(app.m_logTask.BeginWork(""));
  Database a, b;
  ASSERT_TRUE(OpenDaoDatabase(&a, LogPath(2006)));
  ASSERT_TRUE(OpenDaoDatabase(&b, LogPath(2006)));
  CQzLogItem ta, tb;
  ta.nThreadID = 100;
  tb.nThreadID = 200;
  ta.sT1 = ta.sT2 = tb.sT1 = tb.sT2 = "20060304093000";
  // Both read the highest number before either inserts.
  ta.nTask = CQzLogItem::NextTaskNumber(&a);
  tb.nTask = CQzLogItem::NextTaskNumber(&b);
  ASSERT_EQ(ta.nTask, 2);
  ASSERT_EQ(tb.nTask, 2);
  EXPECT_EQ(CQzLogItem::InsertTask(ta, &a), 0);
  EXPECT_EQ(CQzLogItem::InsertTask(tb, &b), 1);  // rolled back: the number is shared
  EXPECT_EQ(DaoQueryInt(&a, "Select Count(*) From QzTask Where nTask=2"), 1);
  EXPECT_EQ(a.transactionDepth(), 0);
  EXPECT_EQ(b.transactionDepth(), 0);
  CQzLogItem::InsertEntry(ta.nTask, "甲(103)", "20060304093001", 13, "a", &a);
  CQzLogItem::InsertEntry(tb.nTask, "乙(104)", "20060304093002", 13, "b", &b);
  EXPECT_EQ(DaoQueryInt(&a, "Select Count(*) From QzLog Where nTask=2"), 2);
}

TEST_F(LogStore, ConcurrentInstancesGetDistinctOrSharedNumbers) {
  ASSERT_TRUE(app.m_logTask.BeginWork(""));
  constexpr int kPerThread = 15;
  // Each instance has its own connection, opened here: the settings the
  // open reads are the program's single-threaded state, not the workers'.
  Database dbFirst, dbSecond;
  ASSERT_TRUE(OpenDaoDatabase(&dbFirst, LogPath(2006)));
  ASSERT_TRUE(OpenDaoDatabase(&dbSecond, LogPath(2006)));
  auto worker = [&](int thread, Database* db, std::vector<int>* numbers) {
    for (int i = 0; i < kPerThread; ++i) {
      CQzLogItem task;
      task.nThreadID = thread;
      task.sT1 = task.sT2 = StrFormat("2006030410%04d", i);
      CQzLogItem::FindOrAddTask(task, db);
      numbers->push_back(task.nTask);
      db->execute(StrFormat("Insert Into QzLog(nTask,sOp,sT,nTaskID,sNote) Values(%d,'x','t',13,'%d-%d')",
                            task.nTask, thread, i));
    }
  };
  std::vector<int> first, second;
  std::thread t1(worker, 1, &dbFirst, &first), t2(worker, 2, &dbSecond, &second);
  t1.join();
  t2.join();
  ASSERT_EQ(first.size(), static_cast<std::size_t>(kPerThread));
  ASSERT_EQ(second.size(), static_cast<std::size_t>(kPerThread));
  Database* db = &app.m_logDb;
  // Every number in use has exactly one task row, and every entry is there.
  for (const std::vector<int>* numbers : {&first, &second})
    for (int n : *numbers)
      EXPECT_EQ(DaoQueryInt(db, StrFormat("Select Count(*) From QzTask Where nTask=%d", n)), 1) << n;
  EXPECT_EQ(DaoQueryInt(db, "Select Count(*) From QzLog Where nTaskID=13"), 2 * kPerThread);
}

TEST_F(LogStore, LoggingSwitchedOffWritesNothing) {
  app.m_nLogSwitch = 0;
  EXPECT_TRUE(app.m_logTask.BeginWork(""));
  EXPECT_FALSE(fs::exists(LogPath(2006)));
  EXPECT_FALSE(app.m_logDb.isOpen());
  CQzLogItem(13, "x");
  EXPECT_EQ(CQzLogItem::OpenLog(), 0);
  EXPECT_FALSE(fs::exists(LogPath(2006)));
}

TEST_F(LogStore, ADamagedLogIsMovedAsideAndAnUnusableOneEndsWithAMessage) {
  { std::ofstream(LogPath(2006)) << "not a database"; }
  SetTime(8, 7, 6);
  ASSERT_TRUE(app.m_logTask.BeginWork(""));
  const std::string aside = LogPath(2006) + ".damaged-20060304080706";
  ASSERT_TRUE(fs::exists(aside));
  std::ifstream in(aside);
  std::string content;
  std::getline(in, content);
  EXPECT_EQ(content, "not a database");
  EXPECT_EQ(DaoQueryInt(&app.m_logDb, "Select Count(*) From QzLog"), 1);
  EXPECT_TRUE(messages.shown.empty());
  app.m_logTask.EndWork("");

  // A log file that another instance holds alone (it is making it) is
  // waited for, never moved aside.
  {
    const int wait = CQzLogItem::s_nOpenWaitMs;
    CQzLogItem::s_nOpenWaitMs = 100;
    Database maker;
    maker.create(LogPath(2006) + ".new");
    maker.close();
    fs::remove(LogPath(2006));
    fs::rename(LogPath(2006) + ".new", LogPath(2006));
    maker.open(LogPath(2006), platform::db::Sharing::Exclusive);
    SetTime(8, 9, 9);
    EXPECT_EQ(CQzLogItem::OpenLog(), 0);
    EXPECT_TRUE(fs::exists(LogPath(2006)));
    EXPECT_FALSE(fs::exists(LogPath(2006) + ".damaged-20060304080909"));
    CQzLogItem::s_nOpenWaitMs = wait;
  }

  // A log that can be neither opened nor made: the message names the file.
  ASSERT_TRUE(app.m_env.Open(folder + "/2007", "101", false, "lvd"));
  // A folder in the log's place, and its name aside taken too.
  SetTime(8, 8, 8);
  fs::create_directories(LogPath(2007) + "/x");
  fs::create_directories(LogPath(2007) + ".damaged-20060304080808/y");
  EXPECT_FALSE(app.m_logTask.BeginWork(""));
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_NE(messages.shown[0].text.find(LogPath(2007)), std::string::npos) << messages.shown[0].text;
  EXPECT_EQ(messages.shown[0].icon, platform::MsgIcon::Error);
}

// A log found damaged at a time whose name aside an earlier damaged log
// already holds (the clock set back to it, or two in one second) leaves
// that one as it was and takes the next free name.
TEST_F(LogStore, ADamagedLogNeverGoesOverAnEarlierOneOfTheSameTime) {
  SetTime(8, 7, 6);
  const std::string aside = LogPath(2006) + ".damaged-20060304080706";
  { std::ofstream(aside) << "earlier"; }
  { std::ofstream(LogPath(2006)) << "later"; }
  ASSERT_TRUE(app.m_logTask.BeginWork(""));
  const auto content = [](const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
  };
  EXPECT_EQ(content(aside), "earlier");
  EXPECT_EQ(content(aside + "-2"), "later");
  EXPECT_EQ(DaoQueryInt(&app.m_logDb, "Select Count(*) From QzLog"), 1);
  EXPECT_TRUE(messages.shown.empty());
  app.m_logTask.EndWork("");
}

// Names in the account set's folder other than the year files.
std::vector<std::string> LogFolderExtras(const std::string& folder) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    if (name != "2006.lvd" && name != "2007.lvd") out.push_back(name);
  }
  std::sort(out.begin(), out.end());
  return out;
}

TEST_F(LogStore, AKilledMakingOfTheLogLeavesNoLogAndTheNextStartWorks) {
  EXPECT_EXIT(
      {
        ::setenv("QZLV_KILL_AT", "log-tables", 1);
        app.m_logTask.BeginWork("");
        std::_Exit(0);
      },
      ::testing::KilledBySignal(SIGKILL), "");
  // Only the temporary file of the killed program is left, never a log
  // without its tables.
  const std::vector<std::string> left = LogFolderExtras(folder);
  ASSERT_FALSE(left.empty());
  for (const std::string& name : left) EXPECT_NE(name.find(".qztmp-"), std::string::npos) << name;
  ASSERT_TRUE(app.m_logTask.BeginWork(""));
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(LogFolderExtras(folder), std::vector<std::string>{"2006_lvd.qzg"});

  // A log left with only some of its tables (as a kill between them left
  // it in earlier versions) is moved aside, and a new one begins.
  app.m_logTask.EndWork("");
  fs::remove(LogPath(2006));
  {
    Database half;
    half.create(LogPath(2006));
    half.execute("Create Table QzTask(nTask Long,nThreadID Long,sT1 Char(14),sT2 Char(14),"
                 "sComputer Char(240),sUser Char(240))");
    half.execute("Create Table QzLog(nTask Long,sOp Char(20),sT Char(14),nTaskID Long,"
                 "sNote Char(240))");
  }
  SetTime(8, 7, 6);
  bool ok = false;
  EXPECT_NO_THROW(ok = app.m_logTask.BeginWork(""));
  EXPECT_TRUE(ok);
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_TRUE(fs::exists(LogPath(2006) + ".damaged-20060304080706"));
  EXPECT_EQ(DaoQueryInt(&app.m_logDb, "Select Count(*) From QzLogOp"), 1);
}

TEST_F(LogStore, TwoInstancesStartingAtOnceWithoutALogBothWorkInOne) {
  // The two start together, again and again: each time both begin work,
  // in one log file, and no log is moved aside.
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    for (const std::string& name : LogFolderExtras(folder)) fs::remove(folder + "/" + name);
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    pid_t kids[2];
    for (pid_t& kid : kids) {
      kid = ::fork();
      if (kid == 0) {
        ::close(go[1]);
        char c;
        const bool started = ::read(go[0], &c, 1) == 0 && app.m_logTask.BeginWork("");
        std::_Exit(started ? 0 : 1);
      }
    }
    ::close(go[0]);
    ::close(go[1]);  // both start now
    for (pid_t kid : kids) {
      int status = 0;
      ASSERT_EQ(::waitpid(kid, &status, 0), kid);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    ASSERT_EQ(LogFolderExtras(folder), std::vector<std::string>{"2006_lvd.qzg"});
    Database log;
    ASSERT_TRUE(OpenDaoDatabase(&log, LogPath(2006)));
    EXPECT_EQ(DaoQueryInt(&log, "Select Count(*) From QzTask"), 2);
  }
}

}  // namespace
