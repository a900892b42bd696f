// Clearing log tasks while another copy of the program on this machine is
// still writing its task into the same log: that task is refused, so the
// entries the other copy writes afterwards stay under a listed task; the
// task of a copy that is no longer running is cleared.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "foundation/dao_query.h"
#include "foundation/qz_format.h"
#include "foundation/qz_system_folders.h"
#include "platform/text/gbk.h"
#include "shell/tests/log_browser_fixture.h"
#include "ui/qz_list_commands.h"

namespace {

using qzlog_test::Listed;
using qzshell_test::WhenShown;

// The id of a process that has ended.
int EndedProcess() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return static_cast<int>(child);
}

class LogTasksOfOtherCopies : public qzlog_test::LogProgramTest {
 protected:
  // A task begun on this machine by the process `pid`, not ended, with its
  // start entry.
  void AddTask(int task, int pid) {
    const std::string start = program.app.m_logTask.sT1;
    const std::string computer = platform::text::cutToWidth(GetComputerNameStr(), 240);
    log->execute(StrFormat(
        "Insert Into QzTask(nTask,nThreadID,sT1,sT2,sComputer,sUser) Values(%d,%d,%s,%s,%s,'张')",
        task, pid, SqlQuote(start), SqlQuote(start), SqlQuote(computer)));
    log->execute(StrFormat(
        "Insert Into QzLog(nTask,sOp,sT,nTaskID,sNote) Values(%d,'出纳(103)',%s,0,'开始')", task,
        SqlQuote(start)));
  }
};

TEST_F(LogTasksOfOtherCopies, ARunningCopysTaskIsKeptAndAnEndedCopysIsCleared) {
  // Task 2: a copy still running (the process that started this test);
  // task 3: a copy that was killed without ending its task.
  AddTask(2, static_cast<int>(::getppid()));
  AddTask(3, EndedProcess());
  bool shown = false;
  WhenShown<CQzLogQueryDlg>([&](CQzLogQueryDlg* dlg) {
    shown = true;
    ASSERT_EQ(Listed(dlg), (std::vector<int>{1, 2, 3}));
    for (int row = 0; row < 3; ++row) dlg->Tasks()->SetItemSelected(row, true);
    program.messages.shown.clear();
    dlg->Tasks()->OnCommand(qz_list_cmd::kDelete);
    ASSERT_EQ(program.messages.shown.size(), 2u);
    EXPECT_EQ(program.messages.shown[0].text, "不能删除当前任务！");
    EXPECT_EQ(program.messages.shown[1].text, "任务2正被本机上运行的另一个程序使用，不能删除！");
    EXPECT_EQ(Listed(dlg), (std::vector<int>{1, 2}));
    EXPECT_EQ(DaoQueryInt(log, "Select Count(*) From QzLog Where nTask=2"), 1);
    EXPECT_EQ(DaoQueryInt(log, "Select Count(*) From QzLog Where nTask=3"), 0);
    EXPECT_EQ(
        DaoQueryInt(log, "Select Count(*) From QzLog Where nTaskID=11 And sNote='清除任务：3 '"),
        1);
    dlg->EndDialog(IDCANCEL);
  });
  program.Trigger(qz_cmd::kViewLog);
  EXPECT_TRUE(shown);
}

}  // namespace
