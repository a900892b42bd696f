// Year-file information: switching the operation log off when the parameter
// file refuses the switch's row (a full disk): the program and the file
// keep saying the same, and confirming again stores the switch, the change
// of the texts made by that confirm logged once.

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "foundation/dao_query.h"
#include "shell/qz_log_item.h"
#include "shell/qz_year_info_dlg.h"
#include "shell/tests/year_tools_fixture.h"
#include "testsupport/busy_file.h"

namespace {

using qzshell_test::RunningProgram;
using qzshell_test::WhenShown;

int LogSwitchRows(CQzApp& app) {
  return DaoQueryInt(app.GetParamDatabase(), "Select Count(*) From SysCsTab Where Cs=0 And CsN=0");
}

// The notes of the log entries of the year-file information (operation 2)
// in the log of the year file at `yearPath`, read from the file itself and
// joined by "|".
std::string InfoNotes(const std::string& yearPath) {
  platform::db::Database log;
  if (OpenDaoDatabase(&log, CQzLogItem::LogFileNameOf(yearPath)) != 1) return "no log";
  return DaoQueryString(&log, "Select Group_Concat(sNote, '|') From QzLog Where nTaskID=2");
}

TEST(YearInfoLogSwitch, ARefusedSwitchRowLeavesTheLogOnAndIsStoredWhenConfirmedAgain) {
  RunningProgram program;
  program.MakeYear(2006);
  ASSERT_TRUE(program.Start(2006));
  ASSERT_EQ(program.app.m_nLogSwitch, 1);
  ASSERT_EQ(LogSwitchRows(program.app), 0);
  platform::db::Database* param = program.app.GetParamDatabase();
  param->execute(
      "CREATE TRIGGER refuse BEFORE INSERT ON SysCsTab WHEN NEW.Cs=0 AND NEW.CsN=0 "
      "BEGIN SELECT RAISE(ABORT, '磁盘已满'); END");
  bool shown = false;
  WhenShown<CQzYearInfoDlg>([&](CQzYearInfoDlg* dlg) {
    shown = true;
    QTest::mouseClick(dlg->Item<QRadioButton>(CQzYearInfoDlg::IDC_LOG_OFF), Qt::LeftButton);
    dlg->SetDlgItemText(CQzYearInfoDlg::IDC_UNIT, "乙公司");
    QTest::mouseClick(dlg->Item<QPushButton>(IDOK), Qt::LeftButton);
    // The failure is said and the dialog stays with the choice in it.
    EXPECT_EQ(program.messages.shown.back().icon, platform::MsgIcon::Error);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_TRUE(dlg->Item<QRadioButton>(CQzYearInfoDlg::IDC_LOG_OFF)->isChecked());
    // Nothing was switched: the file still says "on", and so does the program.
    EXPECT_EQ(LogSwitchRows(program.app), 0);
    EXPECT_EQ(program.app.m_nLogSwitch, 1);
    EXPECT_TRUE(program.app.GetLogDatabase()->isOpen());
    // A refused confirm stores and logs none of its texts either.
    EXPECT_NE(program.app.GetUnitName(), "乙公司");
    EXPECT_EQ(InfoNotes(program.YearPath(2006)), "");
    // Once the row can be written, confirming again stores it.
    param->execute("DROP TRIGGER refuse");
    QTest::mouseClick(dlg->Item<QPushButton>(IDOK), Qt::LeftButton);
    EXPECT_FALSE(dlg->isVisible());
    if (dlg->isVisible()) dlg->reject();
  });
  ASSERT_TRUE(program.Trigger(qz_cmd::kYearFileInfo));
  ASSERT_TRUE(shown);
  EXPECT_EQ(program.app.m_nLogSwitch, 0);
  EXPECT_EQ(DaoQueryString(param, "Select Max(CsVal) From SysCsTab Where Cs=0 And CsN=0"), "0");
  EXPECT_FALSE(program.app.GetLogDatabase()->isOpen());
  EXPECT_EQ(program.app.GetUnitName(), "乙公司");
  EXPECT_EQ(InfoNotes(program.YearPath(2006)),
            "修改主体及主管名为：乙公司 和 " + program.app.m_env.GetSupervisorName());
}

// Switching the log off while another program is writing into it: the end
// entry cannot be written, which is said, but the switch is stored and the
// program stops logging, the dialog closing as done. Before, the parameter
// file said "off" while the program went on logging, and the dialog stayed
// open as if nothing had been stored.
TEST(YearInfoLogSwitch, SwitchedOffWhileTheLogIsBusyTheLogStopsAsStored) {
  RunningProgram program;
  program.MakeYear(2006);
  ASSERT_TRUE(program.Start(2006));
  testsupport::BusyFile busy(program.app.m_logDb);
  bool shown = false;
  WhenShown<CQzYearInfoDlg>([&](CQzYearInfoDlg* dlg) {
    shown = true;
    QTest::mouseClick(dlg->Item<QRadioButton>(CQzYearInfoDlg::IDC_LOG_OFF), Qt::LeftButton);
    QTest::mouseClick(dlg->Item<QPushButton>(IDOK), Qt::LeftButton);
    EXPECT_FALSE(dlg->isVisible());
    if (dlg->isVisible()) dlg->reject();
  });
  ASSERT_TRUE(program.Trigger(qz_cmd::kYearFileInfo));
  busy.Release();
  ASSERT_TRUE(shown);
  EXPECT_EQ(LogSwitchRows(program.app), 1);
  EXPECT_EQ(program.app.m_nLogSwitch, 0);
  EXPECT_FALSE(program.app.GetLogDatabase()->isOpen());
  ASSERT_FALSE(program.messages.shown.empty());
  for (const auto& m : program.messages.shown)
    EXPECT_EQ(m.text.rfind("操作已完成，但未能写入操作日志：", 0), 0u) << m.text;
}

}  // namespace
