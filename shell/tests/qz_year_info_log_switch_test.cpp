// Year-file information: switching the operation log off when the parameter
// file refuses the switch's row (a full disk): the program and the file
// keep saying the same, and confirming again stores the switch.

#include <gtest/gtest.h>

#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "foundation/dao_query.h"
#include "shell/qz_year_info_dlg.h"
#include "shell/tests/year_tools_fixture.h"

namespace {

using qzshell_test::RunningProgram;
using qzshell_test::WhenShown;

int LogSwitchRows(CQzApp& app) {
  return DaoQueryInt(app.GetParamDatabase(), "Select Count(*) From SysCsTab Where Cs=0 And CsN=0");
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
    QTest::mouseClick(dlg->Item<QPushButton>(IDOK), Qt::LeftButton);
    // The failure is said and the dialog stays with the choice in it.
    EXPECT_EQ(program.messages.shown.back().icon, platform::MsgIcon::Error);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_TRUE(dlg->Item<QRadioButton>(CQzYearInfoDlg::IDC_LOG_OFF)->isChecked());
    // Nothing was switched: the file still says "on", and so does the program.
    EXPECT_EQ(LogSwitchRows(program.app), 0);
    EXPECT_EQ(program.app.m_nLogSwitch, 1);
    EXPECT_TRUE(program.app.GetLogDatabase()->isOpen());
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
}

}  // namespace
