// The running program with the ledger module: the year-end carry-forward
// dialog opened from the main window offers the ledger's four items and
// carries its accounts from the previous year's file.

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include "foundation/dao_query.h"
#include "ledger/xm_data_type.h"
#include "shell/qz_carry_dlg.h"
#include "shell/tests/year_tools_fixture.h"

namespace {

using qzshell_test::RunningProgram;
using qzshell_test::WhenShown;

TEST(LedgerInTheRunningProgram, CarryDialogOffersTheFourLedgerItems) {
  CXmDataType ledger;
  RunningProgram program;
  program.app.m_moduleRegistrars.push_back([&ledger] { ledger.Initialize(); });
  program.MakeYear(2005);
  program.MakeYear(2006);
  ASSERT_TRUE(program.Start(2006));
  // Login made the ledger's tables in both files; the earlier year gets an account.
  {
    platform::db::Database prev;
    ASSERT_TRUE(OpenDaoDatabase(&prev, program.YearPath(2005)));
    ledger.UpgradeTables(&prev);
    prev.execute("Insert Into XM (KNO, NA, CLAS, OP) Values ('101', '现金', 1, '1')");
  }
  bool shown = false;
  WhenShown<CQzCarryDlg>([&](CQzCarryDlg* dlg) {
    shown = true;
    ASSERT_EQ(dlg->List()->GetItemCount(), 4);
    EXPECT_EQ(dlg->Codes(), (std::vector<int>{2100, 2101, 2000, 2001}));
    EXPECT_EQ(dlg->List()->GetItemText(0, 0), "外币科目");
    EXPECT_EQ(dlg->List()->GetItemText(1, 0), "外币汇率");
    EXPECT_EQ(dlg->List()->GetItemText(2, 0), "单式账科目");
    EXPECT_EQ(dlg->List()->GetItemText(3, 0), "单式账账簿余额");
    EXPECT_EQ(dlg->GetDlgItemText(CQzCarryDlg::IDC_PREVIOUS), "2005");
    dlg->grab().save("/tmp/qz_carry_ledger.png");
    dlg->List()->SetItemSelected(2, true);
    QTest::mouseClick(dlg->Item<QPushButton>(IDOK), Qt::LeftButton);
    EXPECT_EQ(program.LastMessage(), "结转完毕！");
    EXPECT_EQ(dlg->Icons()[2], CQzCarryDlg::kIconCarried);
    dlg->EndDialog(IDCANCEL);
  });
  ASSERT_TRUE(program.Trigger(qz_cmd::kYearEndCarry));
  EXPECT_TRUE(shown);
  EXPECT_EQ(DaoQueryString(program.app.m_env.GetDatabase(), "Select Max(NA) From XM"), "现金");
}

}  // namespace
