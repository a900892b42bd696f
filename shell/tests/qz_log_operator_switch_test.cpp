// The operation log when the operator at work changes: a login (操作环境注册,
// the log switched on) or a search while the log file cannot be written goes
// on and is shown as done, the log's failure is said, and no entry is
// written under a task the log does not hold; an operator renamed at work is
// found in the log browser by the name his entries carry.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <string>
#include <vector>

#include "foundation/dao_file.h"
#include "foundation/dao_query.h"
#include "platform/services/fakes.h"
#include "shell/qz_book_search_dlg.h"
#include "shell/qz_log_item.h"
#include "shell/qz_main_frm.h"
#include "shell/qz_operator_dlg.h"
#include "shell/tests/operator_edit.h"
#include "shell/tests/year_tools_fixture.h"
#include "testsupport/busy_file.h"

namespace log_operator_switch_test {

using qzshell_test::RunningProgram;

// The entries of the log file as "task:operation:label:note;".
std::string Entries(platform::db::Database* db) {
  std::vector<CQzLogItem> tasks;
  CQzLogItem::ReadTasks("", tasks, db);
  std::string out;
  for (const CQzLogItem& task : tasks) {
    std::vector<CQzLogEntry> entries;
    CQzLogItem::ReadEntries(task.nTask, entries, db);
    for (const CQzLogEntry& e : entries)
      out += std::to_string(e.nTask) + ":" + std::to_string(e.nTaskID) + ":" + e.sOp + ":" +
             e.sNote + ";";
  }
  return out;
}

void AddOperator(const std::string& yearFile) {
  platform::db::Database db;
  ASSERT_TRUE(OpenDaoDatabase(&db, yearFile));
  if (DaoQueryInt(&db, "Select Count(*) From OPR Where OPNO='102'") == 0)
    db.execute("Insert Into OPR(OPNO,NA,PSD) Values('102','张三','')");
  else
    db.execute("Update OPR Set NA='张三' Where OPNO='102'");
}

TEST(LogOperatorSwitch, ALoginWhileTheLogIsBusyGoesOnAsTheNewOperator) {
  RunningProgram program;
  program.MakeYear(2005);
  AddOperator(program.YearPath(2005));
  ASSERT_TRUE(program.Start(2005));
  program.loginOperator = "102";
  program.messages.shown.clear();
  {
    testsupport::BusyFile busy(program.app.m_logDb);
    program.app.dispatchCommand(qz_cmd::kRelogin);
  }
  EXPECT_EQ(program.app.GetOperatorNo(), "102");
  EXPECT_TRUE(program.app.GetYearDatabase()->isOpen());
  // The main window names the operator who works now.
  auto* frame = dynamic_cast<CQzMainFrm*>(program.app.GetMainFrame());
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->OperatorPane()->text().toStdString(), "操作：102,张三");
  std::vector<std::string> texts;
  for (const auto& m : program.messages.shown) texts.push_back(m.text);
  ASSERT_EQ(texts.size(), 1u) << ::testing::PrintToString(texts);
  EXPECT_EQ(texts[0].rfind("操作已完成，但未能写入操作日志：", 0), 0u) << texts[0];
  // Later work is logged under the new operator.
  QzLogStored(2, "以后");
  EXPECT_NE(Entries(&program.app.m_logDb).find(":2:张三(102):以后;"), std::string::npos)
      << Entries(&program.app.m_logDb);
  // And the log browser offers him among its operators.
  std::vector<std::string> labels;
  CQzLogItem::ReadLogOperators(labels, &program.app.m_logDb);
  EXPECT_EQ(labels, (std::vector<std::string>{"管理员(101)", "张三(102)"}));
}

// The log file refuses every new row while this lives, as a full disk does.
class RefusingLog {
 public:
  explicit RefusingLog(const std::string& path) {
    EXPECT_EQ(sqlite3_open(path.c_str(), &db_), SQLITE_OK);
    for (const char* table : {"QzTask", "QzLog", "QzLogOp"})
      Run(std::string("Create Trigger refuse_") + table + " Before Insert On " + table +
          " Begin Select Raise(Abort,'磁盘已满'); End");
  }
  ~RefusingLog() {
    for (const char* table : {"QzTask", "QzLog", "QzLogOp"})
      Run(std::string("Drop Trigger refuse_") + table);
    sqlite3_close(db_);
  }

 private:
  void Run(const std::string& sql) {
    EXPECT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
  }
  sqlite3* db_ = nullptr;
};

// Logging switched on again while the log takes no row: the task is not in
// the log, so nothing is written under its number, which another program
// would take for its own task; the next login begins the task in the log.
TEST(LogOperatorSwitch, ATaskThatCouldNotBeWrittenTakesNoEntriesUntilTheNextLogin) {
  platform::FixedClock clock{{2005, 3, 4, 9, 0, 0, 5}};
  platform::ScopedClock clockScope{&clock};
  RunningProgram program;
  program.MakeYear(2005);
  AddOperator(program.YearPath(2005));
  ASSERT_TRUE(program.Start(2005));
  platform::db::Database* log = &program.app.m_logDb;
  const std::string path = log->name();
  // Switched off and on again, as the year-file information dialog does.
  program.app.EndLogWork();
  program.app.m_nLogSwitch = 0;
  clock.time.second = 30;
  program.messages.shown.clear();
  {
    RefusingLog refusing(path);
    program.app.m_nLogSwitch = 1;
    program.app.BeginLogWork("");
  }
  ASSERT_EQ(program.messages.shown.size(), 1u);
  EXPECT_EQ(program.messages.shown[0].text.rfind("操作已完成，但未能写入操作日志：", 0), 0u)
      << program.messages.shown[0].text;
  QzLogStored(2, "没有任务");
  platform::db::Database check;
  ASSERT_TRUE(OpenDaoDatabase(&check, path));
  EXPECT_EQ(DaoQueryInt(&check,
                        "Select Count(*) From QzLog Where nTask Not In (Select nTask From QzTask)"),
            0);
  EXPECT_EQ(DaoQueryInt(&check, "Select Count(*) From QzLog Where sNote='没有任务'"), 0);

  // The next login begins the task and logs again.
  clock.time.minute = 5;
  program.loginOperator = "102";
  program.app.dispatchCommand(qz_cmd::kRelogin);
  QzLogStored(2, "以后");
  EXPECT_EQ(DaoQueryInt(&check,
                        "Select Count(*) From QzLog Where nTask Not In (Select nTask From QzTask)"),
            0);
  const std::string entries = Entries(&check);
  EXPECT_NE(entries.find("2:0:张三(102):操作员：张三(102) 开始工作;"), std::string::npos)
      << entries;
  EXPECT_NE(entries.find("2:2:张三(102):以后;"), std::string::npos) << entries;
}

// A search that finds the open account set while the log is held by another
// program: the set and its year are selected, and the log's failure is said
// as such.
TEST(LogOperatorSwitch, ASearchWhileTheLogIsBusySelectsTheOpenSet) {
  RunningProgram program;
  program.MakeYear(2005);
  ASSERT_TRUE(program.Start(2005));
  CQzBookSearchDlg dlg(false);
  dlg.show();
  dlg.Location()->setText(QString::fromStdString(program.folder));
  program.messages.shown.clear();
  {
    testsupport::BusyFile busy(program.app.m_logDb);
    QTest::mouseClick(dlg.Item<QPushButton>(CQzBookSearchDlg::IDC_SEARCH), Qt::LeftButton);
  }
  ASSERT_NE(dlg.Years()->currentItem(), nullptr);
  EXPECT_EQ(dlg.Years()->currentItem()->text().toStdString(), "2005");
  ASSERT_EQ(program.messages.shown.size(), 1u);
  EXPECT_EQ(program.messages.shown[0].text.rfind("操作已完成，但未能写入操作日志：", 0), 0u)
      << program.messages.shown[0].text;
}

// The logged-in operator renames himself: the entries he writes from then on
// carry the new name, and the log browser offers that name among its
// operators, so that they are found by it.
TEST(LogOperatorSwitch, AnOperatorRenamedAtWorkIsOfferedByTheNameHisEntriesCarry) {
  RunningProgram program;
  program.MakeYear(2005);
  ASSERT_TRUE(program.Start(2005));
  bool shown = false;
  qzshell_test::WhenShown<CQzOperatorDlg>([&](CQzOperatorDlg* dlg) {
    shown = true;
    qzshell_test::RenameFirstOperator(dlg, "张总");
  });
  ASSERT_TRUE(program.Trigger(qz_cmd::kOperators));
  ASSERT_TRUE(shown);
  QzLogStored(2, "改名以后");
  platform::db::Database* log = &program.app.m_logDb;
  const std::string entries = Entries(log);
  EXPECT_NE(entries.find(":10:管理员(101):修改操作员(101)为：张总(101);"), std::string::npos)
      << entries;
  EXPECT_NE(entries.find(":2:张总(101):改名以后;"), std::string::npos) << entries;
  std::vector<std::string> labels;
  CQzLogItem::ReadLogOperators(labels, log);
  EXPECT_EQ(labels, (std::vector<std::string>{"管理员(101)", "张总(101)"}));
  std::string tasks;
  EXPECT_EQ(CQzLogItem::FindTasksWithEntries("sOp='张总(101)'", tasks, log), 1);
}

}  // namespace log_operator_switch_test
