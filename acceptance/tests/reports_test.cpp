// Scenario 6: a report over the ledger. The bookkeeper designs a report in
// the report module -- its size, texts, fetch formulas over the ledger's
// balances -- and saves it in the year file; its January table,
// calculated, shows the balances the test computes from what it typed.

#include <gtest/gtest.h>

#include <QApplication>
#include <QInputMethodEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>

#include "acceptance/tests/acceptance_util.h"
#include "platform/framework/child_frame.h"
#include "report/bb_calc_dlg.h"
#include "report/bb_format_dlg.h"
#include "report/bb_save_dlg.h"
#include "report/qz_rn_child_frm.h"
#include "report/qz_rn_doc.h"
#include "report/qz_rn_tree.h"
#include "report/qz_rn_view.h"

namespace {

using namespace acceptance;

void ClickItem(QTreeWidget* tree, QTreeWidgetItem* item) {
  ASSERT_NE(item, nullptr);
  tree->scrollToItem(item);
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
}

CQzrnView* ActiveReportView(QzProgram& p) {
  auto* child = dynamic_cast<CQzrnChildFrm*>(Frame(p)->activeChildFrame());
  return child && !child->Panes().empty() ? child->Panes().front() : nullptr;
}

// Types text into the current cell as a user does: ASCII by keys, the
// rest through the input method.
void TypeText(CQzrnView* view, const std::string& text) { qzprog::TypeKeys(view, text); }

// The formula of the current cell through Ctrl+Enter (dialog 840).
void EnterFormula(CQzrnView* view, const std::string& formula) {
  bool edited = false;
  WhenShown<CBbFormulaDlg>([&](CBbFormulaDlg* dlg) {
    edited = true;
    TypeInto(dlg->m_edit, formula);
    Click(dlg, IDOK);
    if (dlg->isVisible()) dlg->reject();
  });
  QTest::keyClick(view, Qt::Key_Return, Qt::ControlModifier);
  EXPECT_TRUE(edited) << formula;
}

void GoTo(CQzrnView* view, int col, int row) {
  QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
  for (int r = 0; r < row; ++r) QTest::keyClick(view, Qt::Key_Down);
  for (int c = 0; c < col; ++c) QTest::keyClick(view, Qt::Key_Right);
}

TEST(Acceptance, ReportOverTheLedger) {
  Session s;
  const std::string folder = s.home.home() + "/Ravonel数据/报表单位";
  QzProgram p;
  ASSERT_TRUE(StartNewAccountSet(p, s.messages, folder, 1));
  Frame(p)->resize(1100, 700);
  Frame(p)->show();
  ASSERT_TRUE(SetUpAccounts(p, {{"1", "现金", true, "1200"}, {"2", "银行存款", true, "8000"}}));

  // ---- a new report in the report module's tab, 4 rows by 2 columns ----
  QTabWidget* tabs = Frame(p)->Tabs();
  ASSERT_EQ(tabs->tabText(1).toStdString(), "报表");
  QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(1).center());
  auto* tree = Frame(p)->findChild<CQzrnTree*>();
  ASSERT_NE(tree, nullptr);
  ClickItem(tree, tree->topLevelItem(0));
  QTest::keyClick(tree, Qt::Key_N, Qt::ControlModifier);
  CQzrnView* view = ActiveReportView(p);
  ASSERT_NE(view, nullptr);
  CQzrnDoc* doc = view->GetDocument();
  view->setFocus();
  bool sized = false;
  WhenShown<CBbRowColDlg>([&](CBbRowColDlg* dlg) {
    sized = true;
    Type(dlg, CBbRowColDlg::IDC_ROWS, "4");
    Type(dlg, CBbRowColDlg::IDC_COLS, "2");
    dlg->grab().save("/tmp/acceptance_825.png");
    Click(dlg, IDOK);
    if (dlg->isVisible()) dlg->reject();
  });
  ASSERT_TRUE(TakeMenuCommand(p, 43302));
  ASSERT_TRUE(sized);
  ASSERT_EQ(doc->m_data.m_nRows, 4);
  ASSERT_EQ(doc->m_data.m_nCols, 2);
  view->setFocus();

  // The texts of the mother table.
  const char* texts[4][2] = {{"项目", "金额"}, {"现金", ""}, {"银行存款", ""}, {"合计", ""}};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 2; ++c)
      if (*texts[r][c]) {
        GoTo(view, c, r);
        TypeText(view, texts[r][c]);
      }
  GoTo(view, 0, 0);
  EXPECT_EQ(doc->GetCellText(0, 1, 0), "现金");
  EXPECT_EQ(doc->GetCellText(1, 0, 0), "金额");

  // The fetch formulas (F4): each account's balance at the end of January;
  // the total adds them.
  QTest::keyClick(view, Qt::Key_F4);
  EXPECT_EQ(doc->m_nEditState, 1);
  GoTo(view, 1, 1);
  EnterFormula(view, "xmy(\"1\",\"1\")");
  GoTo(view, 1, 2);
  EnterFormula(view, "xmy(\"2\",\"1\")");
  GoTo(view, 1, 3);
  EnterFormula(view, "get(\"B2\")+get(\"B3\")");
  Frame(p)->grab().save("/tmp/acceptance_report_formulas.png");

  // ---- saved in the year file (Ctrl+S, dialog 832) ----
  bool saved = false;
  WhenShown<CBbSaveDlg>([&](CBbSaveDlg* dlg) {
    saved = true;
    Type(dlg, CBbSaveDlg::IDC_MOTHER_NAME, "资金表");
    dlg->grab().save("/tmp/acceptance_832.png");
    Click(dlg, IDOK);
    if (dlg->isVisible()) dlg->reject();
  });
  QTest::keyClick(view, Qt::Key_S, Qt::ControlModifier);
  ASSERT_TRUE(saved) << (s.messages.shown.empty() ? "" : s.messages.shown.back().text);
  EXPECT_EQ(doc->m_data.m_strName, "资金表");
  ASSERT_TRUE(TakeMenuCommand(p, platform::cmd::FileClose));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QApplication::processEvents();
  ASSERT_EQ(ActiveReportView(p), nullptr);
  // The tree lists it.
  ASSERT_GT(tree->topLevelItem(0)->childCount(), 0);
  EXPECT_EQ(tree->topLevelItem(0)->child(0)->text(0).toStdString(), "(1)资金表");

  // ---- its January table (Ctrl+N on the report, dialog 832), calculated
  // (F5) ----
  ClickItem(tree, tree->topLevelItem(0)->child(0));
  bool added = false;
  WhenShown<CBbSaveDlg>([&](CBbSaveDlg* dlg) {
    added = true;
    Type(dlg, CBbSaveDlg::IDC_CHILD_NAME, "一月");
    Click(dlg, IDOK);
    if (dlg->isVisible()) dlg->reject();
  });
  QTest::keyClick(tree, Qt::Key_N, Qt::ControlModifier);
  ASSERT_TRUE(added);
  view = ActiveReportView(p);
  ASSERT_NE(view, nullptr);
  doc = view->GetDocument();
  ASSERT_TRUE(doc->m_bSubTable);
  view->setFocus();
  bool calculated = false;
  WhenShown<CBbCalcDlg>([&](CBbCalcDlg* dlg) {
    calculated = true;
    Click(dlg, CBbCalcDlg::IDC_START);
    Click(dlg, CBbCalcDlg::IDC_START);
    if (dlg->isVisible()) dlg->reject();
  });
  QTest::keyClick(view, Qt::Key_F5);
  ASSERT_TRUE(calculated);
  // The balances at the end of January: the opening balances typed.
  EXPECT_EQ(doc->GetCellText(1, 1, 3), "1200.00");
  EXPECT_EQ(doc->GetCellText(1, 2, 3), "8000.00");
  EXPECT_EQ(doc->GetCellText(1, 3, 3), "9200.00");
  // The table keeps the report's texts.
  EXPECT_EQ(doc->GetCellText(0, 0, 0), "项目");
  EXPECT_EQ(doc->GetCellText(0, 3, 0), "合计");
  QApplication::processEvents();
  Frame(p)->grab().save("/tmp/acceptance_report_calculated.png");
}

}  // namespace
