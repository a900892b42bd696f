// Year-file information and the main window's caption, which names the
// unit: whatever the dialog stored shows in the caption once it closes,
// confirmed or cancelled after a failure.

#include <gtest/gtest.h>

#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "foundation/dao_query.h"
#include "shell/qz_year_info_dlg.h"
#include "shell/tests/year_tools_fixture.h"

namespace {

using qzshell_test::RunningProgram;
using qzshell_test::TypeThroughIme;
using qzshell_test::WhenShown;

std::string Caption(RunningProgram& program) {
  return program.app.GetMainFrame()->windowTitle().toStdString();
}

TEST(YearInfoCaption, TheCaptionShowsTheStoredUnitNameHoweverTheDialogCloses) {
  struct Case {
    const char* name;
    bool refuseLogSwitch;  // the parameter file refuses the log switch confirmed with the texts
    bool confirm;          // the dialog closes by "确认", else by "取消"
    const char* unitAfter;
  };
  const Case cases[] = {
      {"confirmed", false, true, "乙公司"},
      // The refused switch stores none of the texts confirmed with it.
      {"cancelled after the switch was refused", true, false, nullptr},
      {"cancelled with nothing stored", false, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunningProgram program;
    program.MakeYear(2006);
    ASSERT_TRUE(program.Start(2006));
    const std::string before = program.app.GetUnitName();
    ASSERT_NE(before, "乙公司");
    ASSERT_NE(Caption(program).find(before), std::string::npos) << Caption(program);
    if (c.refuseLogSwitch)
      program.app.GetParamDatabase()->execute(
          "CREATE TRIGGER refuse BEFORE INSERT ON SysCsTab WHEN NEW.Cs=0 AND NEW.CsN=0 "
          "BEGIN SELECT RAISE(ABORT, '磁盘已满'); END");
    bool shown = false;
    WhenShown<CQzYearInfoDlg>([&](CQzYearInfoDlg* dlg) {
      shown = true;
      TypeThroughIme(dlg, CQzYearInfoDlg::IDC_UNIT, "乙公司");
      if (c.refuseLogSwitch) {
        QTest::mouseClick(dlg->Item<QRadioButton>(CQzYearInfoDlg::IDC_LOG_OFF), Qt::LeftButton);
        QTest::mouseClick(dlg->Item<QPushButton>(IDOK), Qt::LeftButton);
        EXPECT_EQ(program.messages.shown.back().icon, platform::MsgIcon::Error);
        EXPECT_TRUE(dlg->isVisible());
      }
      QTest::mouseClick(dlg->Item<QPushButton>(c.confirm ? IDOK : IDCANCEL), Qt::LeftButton);
      EXPECT_FALSE(dlg->isVisible());
      if (dlg->isVisible()) dlg->reject();
    });
    ASSERT_TRUE(program.Trigger(qz_cmd::kYearFileInfo));
    ASSERT_TRUE(shown);
    const std::string unit = c.unitAfter ? c.unitAfter : before;
    EXPECT_EQ(DaoQueryString(program.app.m_env.GetDatabase(), "Select Max(NA) From SYSTAB"), unit);
    EXPECT_EQ(program.app.GetUnitName(), unit);
    const std::string caption = Caption(program);
    EXPECT_NE(caption.find(unit + "("), std::string::npos) << caption;
  }
}

}  // namespace
