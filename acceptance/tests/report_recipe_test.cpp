// Scenario: the report of the README's recipe. A report with the common
// functions and no month in them is saved with its number and name; its
// child tables numbered 1 and 2 are January and February: calculated with
// F5, each shows the figures of its own month.

#include <gtest/gtest.h>

#include <QApplication>

#include "acceptance/tests/acceptance_entry.h"
#include "acceptance/tests/acceptance_report.h"

namespace {

using namespace acceptance;

// The child table numbered `number` and named `name` of the report item
// (Ctrl+N on it, dialog 832), calculated (F5).
CQzrnView* CalculatedChild(QzProgram& p, CQzrnTree* tree, QTreeWidgetItem* report, const std::string& number,
                           const std::string& name) {
  ClickItem(tree, report);
  bool added = false;
  WhenShown<CBbSaveDlg>([&](CBbSaveDlg* dlg) {
    added = true;
    Type(dlg, CBbSaveDlg::IDC_CHILD_NO, number);
    Type(dlg, CBbSaveDlg::IDC_CHILD_NAME, name);
    Click(dlg, IDOK);
    if (dlg->isVisible()) dlg->reject();
  });
  QTest::keyClick(tree, Qt::Key_N, Qt::ControlModifier);
  CQzrnView* view = added ? ActiveReportView(p) : nullptr;
  if (!view) return nullptr;
  view->setFocus();
  return Calculate(view) ? view : nullptr;
}

TEST(Acceptance, ReportOfTheRecipeCalculatesEachMonth) {
  Session s;
  const std::string folder = s.home.home() + "/Ravonel数据/报表单位";
  QzProgram p(QzProgram::kWithoutDesktop);
  ASSERT_TRUE(StartNewAccountSet(p, s.messages, folder, 1));
  Frame(p)->resize(1100, 700);
  Frame(p)->show();
  ASSERT_TRUE(SetUpAccounts(p, {{"1", "现金", true, "1000"}, {"2", "银行存款", true, "8000"}}));
  {
    CQzlvView2* view = OpenByDate(p, "2", "10");
    ASSERT_NE(view, nullptr);
    TypeRows(view, view->Doc(), kDateCols, {{"提取现金", "1", "0001", "200", ""}, {"提取现金", "2", "0001", "", "200"}});
    ASSERT_TRUE(TakeMenuCommand(p, platform::cmd::FileSave));
    ASSERT_TRUE(TakeMenuCommand(p, platform::cmd::FileClose));
  }

  // ---- the report: rows and columns, texts, formulas without a month ----
  CQzrnTree* tree = OpenReportTab(p);
  ASSERT_NE(tree, nullptr);
  ClickItem(tree, tree->topLevelItem(0));
  EXPECT_EQ(tree->topLevelItem(0)->text(0).toStdString(), "我的报表");
  QTest::keyClick(tree, Qt::Key_N, Qt::ControlModifier);
  CQzrnView* view = ActiveReportView(p);
  ASSERT_NE(view, nullptr);
  view->setFocus();
  WhenShown<CBbRowColDlg>([&](CBbRowColDlg* dlg) {
    Type(dlg, CBbRowColDlg::IDC_ROWS, "4");
    Type(dlg, CBbRowColDlg::IDC_COLS, "2");
    Click(dlg, IDOK);
    if (dlg->isVisible()) dlg->reject();
  });
  ASSERT_TRUE(TakeMenuCommand(p, 43302));
  view->setFocus();
  const char* texts[4] = {"项目", "现金余额", "本月借方", "合计"};
  for (int r = 0; r < 4; ++r) {
    GoTo(view, 0, r);
    qzprog::TypeKeys(view, texts[r]);
  }
  QTest::keyClick(view, Qt::Key_F4);
  GoTo(view, 1, 1);
  EnterFormula(view, "xmy(\"1\")");
  GoTo(view, 1, 2);
  EnterFormula(view, "xmf(\"1\")");
  GoTo(view, 1, 3);
  EnterFormula(view, "sum(B2:B3)");
  ASSERT_TRUE(SaveInYearFile(view, "现金表"));
  CloseActiveWindow(p);
  QTreeWidgetItem* report = FindItem(tree, "(1)现金表");
  ASSERT_NE(report, nullptr);

  // ---- the tables of January (1) and February (2) ----
  CQzrnView* january = CalculatedChild(p, tree, report, "1", "一月");
  ASSERT_NE(january, nullptr);
  EXPECT_EQ(january->GetDocument()->GetCellText(1, 1, 3), "1000.00");
  EXPECT_EQ(january->GetDocument()->GetCellText(1, 2, 3), "");  // no turnover: left blank
  EXPECT_EQ(january->GetDocument()->GetCellText(1, 3, 3), "1000.00");
  QTest::keyClick(january, Qt::Key_S, Qt::ControlModifier);
  CloseActiveWindow(p);
  // The tree was filled again with the saved table: its item is found anew.
  report = FindItem(tree, "(1)现金表");
  ASSERT_NE(report, nullptr);
  CQzrnView* february = CalculatedChild(p, tree, report, "2", "二月");
  ASSERT_NE(february, nullptr);
  EXPECT_EQ(february->GetDocument()->GetCellText(1, 1, 3), "1200.00");
  EXPECT_EQ(february->GetDocument()->GetCellText(1, 2, 3), "200.00");
  EXPECT_EQ(february->GetDocument()->GetCellText(1, 3, 3), "1400.00");
  QApplication::processEvents();
  Frame(p)->grab().save("/tmp/acceptance_report_recipe.png");
}

}  // namespace
