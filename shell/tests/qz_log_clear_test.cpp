// Clearing tasks in the operation log browser when the log file cannot take
// a write (a full disk): the clearing is whole or not at all, the list shows
// what the log holds, and a clearing done whose own entry cannot be written
// is said as done.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstring>

#include "forms/form_data_type.h"
#include "foundation/dao_query.h"
#include "foundation/qz_format.h"
#include "shell/qz_log_doc.h"
#include "shell/tests/log_browser_fixture.h"
#include "ui/qz_list_commands.h"

namespace log_clear_test {

using qzshell_test::WhenShown;

using qzlog_test::Listed;

class LogClear : public qzlog_test::LogProgramTest {
 protected:
  void SetUp() override {
    LogProgramTest::SetUp();
    if (HasFatalFailure()) return;
    // Tasks 2 and 3 of another machine, earlier today, with an entry each.
    const std::string t = program.app.m_logTask.sT1.substr(0, 8) + "000001";
    for (int task : {2, 3}) {
      log->execute(
          StrFormat("Insert Into QzTask(nTask,nThreadID,sT1,sT2,sComputer,sUser) "
                    "Values(%d,77,'%s','%s','机器乙','张')",
                    task, t, t));
      log->execute(
          StrFormat("Insert Into QzLog(nTask,sOp,sT,nTaskID,sNote) "
                    "Values(%d,'出纳(103)','%s',0,'开始')",
                    task, t));
    }
  }
  // Clears tasks 2 and 3 from the browser; the tasks listed afterwards.
  std::vector<int> ClearBoth() {
    std::vector<int> listed;
    bool shown = false;
    WhenShown<CQzLogQueryDlg>([&](CQzLogQueryDlg* dlg) {
      shown = true;
      EXPECT_EQ(Listed(dlg), (std::vector<int>{1, 2, 3}));
      dlg->Tasks()->SetItemSelected(1, true);
      dlg->Tasks()->SetItemSelected(2, true);
      program.messages.shown.clear();
      dlg->Tasks()->OnCommand(qz_list_cmd::kDelete);
      listed = Listed(dlg);
      dlg->EndDialog(IDCANCEL);
    });
    EXPECT_TRUE(program.Trigger(qz_cmd::kViewLog));
    EXPECT_TRUE(shown);
    return listed;
  }
  int Count(const std::string& sql) { return DaoQueryInt(log, sql); }
};

// The second task's entries cannot be deleted: neither task is cleared, and
// the list still shows both.
TEST_F(LogClear, AClearingThatFailsHalfWayClearsNothing) {
  log->execute(
      "Create Trigger FullDisk Before Delete On QzLog When OLD.nTask=3 "
      "Begin Select Raise(Abort, '磁盘已满'); End");
  EXPECT_EQ(ClearBoth(), (std::vector<int>{1, 2, 3}));
  ASSERT_EQ(program.messages.shown.size(), 1u);
  EXPECT_NE(program.messages.shown[0].text.find("磁盘已满"), std::string::npos);
  EXPECT_EQ(Count("Select Count(*) From QzTask Where nTask In (2,3)"), 2);
  EXPECT_EQ(Count("Select Count(*) From QzLog Where nTask In (2,3)"), 2);
}

// The clearing is done but its own entry cannot be written: the list shows
// the clearing, which is said to be done.
TEST_F(LogClear, AClearingWhoseEntryCannotBeWrittenIsSaidDone) {
  log->execute(
      "Create Trigger FullDisk Before Insert On QzLog When NEW.nTaskID=11 "
      "Begin Select Raise(Abort, '磁盘已满'); End");
  EXPECT_EQ(ClearBoth(), (std::vector<int>{1}));
  ASSERT_EQ(program.messages.shown.size(), 1u);
  EXPECT_EQ(program.messages.shown[0].text.rfind("操作已完成，但未能写入操作日志：", 0), 0u)
      << program.messages.shown[0].text;
  EXPECT_EQ(Count("Select Count(*) From QzTask Where nTask In (2,3)"), 0);
  EXPECT_EQ(Count("Select Count(*) From QzLog Where nTask In (2,3)"), 0);
}

// An administrator clears most of a long log at once: the tasks and their
// entries go, the one left unselected stays whole, and the entries are
// found in one pass over the log, not one per task (with 100,000 entries a
// thousand tasks took seconds, without a wait window).
TEST_F(LogClear, ManyTasksAreClearedInOnePassOverTheLog) {
  const std::string t = program.app.m_logTask.sT1.substr(0, 8) + "000002";
  log->beginTrans();
  for (int task = 4; task <= 301; ++task) {
    log->execute(
        StrFormat("Insert Into QzTask(nTask,nThreadID,sT1,sT2,sComputer,sUser) "
                  "Values(%d,77,'%s','%s','机器乙','张')",
                  task, t, t));
    // Each task begins with its start-of-work entry, as the program writes.
    for (int i = 0; i < 20; ++i)
      log->execute(StrFormat(
          "Insert Into QzLog(nTask,sOp,sT,nTaskID,sNote) Values(%d,'出纳(103)','%s',%d,'记账')",
          task, t, i == 0 ? 0 : 601));
  }
  log->commitTrans();
  int passes = 0;
  log->setStatementGuard([&](int action, const char* table, const char*) {
    if (action == SQLITE_DELETE && table && strcasecmp(table, "QzLog") == 0) ++passes;
    return true;
  });
  std::vector<int> listed;
  qzprog::WhenShownClosing<CQzLogQueryDlg>([&](CQzLogQueryDlg* dlg) {
    ASSERT_EQ(dlg->Tasks()->GetItemCount(), 301);
    for (int row = 1; row < 300; ++row) dlg->Tasks()->SetItemSelected(row, true);
    dlg->Tasks()->OnCommand(qz_list_cmd::kDelete);
    listed = Listed(dlg);
    dlg->EndDialog(IDCANCEL);
  });
  EXPECT_TRUE(program.Trigger(qz_cmd::kViewLog));
  log->setStatementGuard({});
  EXPECT_EQ(listed, (std::vector<int>{1, 301}));
  EXPECT_EQ(passes, 1);
  EXPECT_EQ(Count("Select Count(*) From QzTask Where nTask Between 2 And 300"), 0);
  EXPECT_EQ(Count("Select Count(*) From QzLog Where nTask Between 2 And 300"), 0);
  EXPECT_EQ(Count("Select Count(*) From QzLog Where nTask=301"), 20);
  EXPECT_GT(Count("Select Count(*) From QzLog Where nTask=1 And nTaskID=11"), 0);
}

}  // namespace log_clear_test
