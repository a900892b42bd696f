#pragma once
// The report module as a user reaches it: the report tab of the module box,
// a report designed there (size, texts, formulas typed with Ctrl+Enter),
// saved in the year file, and its child tables made from the tree and
// calculated with F5.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>

#include <memory>
#include <string>
#include <vector>

#include "acceptance/tests/acceptance_util.h"
#include "platform/framework/child_frame.h"
#include "report/bb_calc_dlg.h"
#include "report/bb_format_dlg.h"
#include "report/bb_save_dlg.h"
#include "report/qz_rn_child_frm.h"
#include "report/qz_rn_doc.h"
#include "report/qz_rn_tree.h"
#include "report/qz_rn_view.h"

namespace acceptance {

inline void ClickItem(QTreeWidget* tree, QTreeWidgetItem* item) {
  ASSERT_NE(item, nullptr);
  tree->scrollToItem(item);
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
}

// The item of the tree whose text is `text`; null when none.
inline QTreeWidgetItem* FindItem(QTreeWidget* tree, const std::string& text) {
  const auto found = tree->findItems(QString::fromStdString(text), Qt::MatchExactly | Qt::MatchRecursive);
  return found.isEmpty() ? nullptr : found.front();
}

// Chooses command `id` of the tree's context menu; false when the menu has
// it greyed or not at all.
inline bool TreeMenuCommand(CQzTreeCtrl* tree, int id) { return qzprog::ContextMenuCommand(tree, id); }

inline CQzrnView* ActiveReportView(QzProgram& p) {
  auto* child = dynamic_cast<CQzrnChildFrm*>(Frame(p)->activeChildFrame());
  return child && !child->Panes().empty() ? child->Panes().front() : nullptr;
}

// The report tab of the module box, clicked; its tree.
inline CQzrnTree* OpenReportTab(QzProgram& p) {
  QTabWidget* tabs = Frame(p)->Tabs();
  if (tabs->tabText(1).toStdString() != "报表") return nullptr;
  QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(1).center());
  return Frame(p)->findChild<CQzrnTree*>();
}

// The formula of the current cell through Ctrl+Enter (dialog 840), in the
// layer the view edits.
inline void EnterFormula(CQzrnView* view, const std::string& formula) {
  bool edited = false;
  WhenShown<CBbFormulaDlg>([&](CBbFormulaDlg* dlg) {
    edited = true;
    dlg->m_edit->selectAll();
    TypeInto(dlg->m_edit, formula);
    Click(dlg, IDOK);
    if (dlg->isVisible()) dlg->reject();
  });
  QTest::keyClick(view, Qt::Key_Return, Qt::ControlModifier);
  EXPECT_TRUE(edited) << formula;
}

// The caret to column `col`, row `row` (0-based) by keys.
inline void GoTo(CQzrnView* view, int col, int row) {
  QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
  for (int r = 0; r < row; ++r) QTest::keyClick(view, Qt::Key_Down);
  for (int c = 0; c < col; ++c) QTest::keyClick(view, Qt::Key_Right);
}

// The fund report of the scenarios, designed in a new report window from
// the tree's root (Ctrl+N): 4 rows by 2 columns through "增加行、栏"
// (825), the texts typed, the fetch formulas of B2..B4 (F4): the January
// balances of accounts 1 and 2 and their sum, and the audit formula of B4
// that checks the sum. The window stays open, not yet saved.
inline CQzrnView* DesignFundReport(QzProgram& p, CQzrnTree* tree) {
  ClickItem(tree, tree->topLevelItem(0));
  QTest::keyClick(tree, Qt::Key_N, Qt::ControlModifier);
  CQzrnView* view = ActiveReportView(p);
  if (!view) return nullptr;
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
  if (!TakeMenuCommand(p, 43302) || !sized || doc->m_data.m_nRows != 4 || doc->m_data.m_nCols != 2) {
    ADD_FAILURE() << "the report was not sized";
    return nullptr;
  }
  view->setFocus();

  const char* texts[4][2] = {{"项目", "金额"}, {"现金", ""}, {"银行存款", ""}, {"合计", ""}};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 2; ++c)
      if (*texts[r][c]) {
        GoTo(view, c, r);
        qzprog::TypeKeys(view, texts[r][c]);
      }

  // F4: the fetch formulas.
  QTest::keyClick(view, Qt::Key_F4);
  EXPECT_EQ(doc->m_nEditState, 1);
  GoTo(view, 1, 1);
  EnterFormula(view, "xmy(\"1\",\"1\")");
  GoTo(view, 1, 2);
  EnterFormula(view, "xmy(\"2\",\"1\")");
  GoTo(view, 1, 3);
  EnterFormula(view, "get(\"B2\")+get(\"B3\")");
  // The audit layer ("审核公式编辑状态"), typed into the cell: the total
  // must equal its parts.
  if (!TakeMenuCommand(p, 43315)) ADD_FAILURE() << "no audit layer command";
  EXPECT_EQ(doc->m_nEditState, 2);
  view->setFocus();
  GoTo(view, 1, 3);
  qzprog::TypeKeys(view, "get(\"B4\")=get(\"B2\")+get(\"B3\")");
  return view;
}

// Ctrl+S of a report that is not yet in the year file: dialog 832 names it.
inline bool SaveInYearFile(CQzrnView* view, const std::string& name) {
  bool saved = false;
  WhenShown<CBbSaveDlg>([&](CBbSaveDlg* dlg) {
    saved = true;
    Type(dlg, CBbSaveDlg::IDC_MOTHER_NAME, name);
    dlg->grab().save("/tmp/acceptance_832.png");
    Click(dlg, IDOK);
    if (dlg->isVisible()) dlg->reject();
  });
  view->setFocus();
  QTest::keyClick(view, Qt::Key_S, Qt::ControlModifier);
  return saved && view->GetDocument()->m_data.m_strName == name;
}

// Closes the active window (Ctrl+F4 of the file menu) and lets it go.
inline void CloseActiveWindow(QzProgram& p) {
  ASSERT_TRUE(TakeMenuCommand(p, platform::cmd::FileClose));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QApplication::processEvents();
}

// A child table named `title` of the report item `report` (Ctrl+N on it,
// dialog 832); its window.
inline CQzrnView* NewChildTable(QzProgram& p, CQzrnTree* tree, QTreeWidgetItem* report, const std::string& title) {
  ClickItem(tree, report);
  bool added = false;
  WhenShown<CBbSaveDlg>([&](CBbSaveDlg* dlg) {
    added = true;
    Type(dlg, CBbSaveDlg::IDC_CHILD_NAME, title);
    Click(dlg, IDOK);
    if (dlg->isVisible()) dlg->reject();
  });
  QTest::keyClick(tree, Qt::Key_N, Qt::ControlModifier);
  if (!added) return nullptr;
  CQzrnView* view = ActiveReportView(p);
  if (view) view->setFocus();
  return view;
}

// F5 in a child table: dialog 834 started (the first click reads the
// formulas, the second runs them).
inline bool Calculate(CQzrnView* view) {
  bool calculated = false;
  WhenShown<CBbCalcDlg>([&](CBbCalcDlg* dlg) {
    calculated = true;
    Click(dlg, CBbCalcDlg::IDC_START);
    Click(dlg, CBbCalcDlg::IDC_START);
    if (dlg->isVisible()) dlg->reject();
  });
  view->setFocus();
  QTest::keyClick(view, Qt::Key_F5);
  return calculated;
}

}  // namespace acceptance
