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

#include <QFileDialog>
#include <QLineEdit>

#include "shell/qz_app_commands.h"
#include "shell/qz_book_dir_tree.h"

namespace acceptance {

// ---- more than one account set ----

// The ledger tab of the module box, clicked (its menus are the ledger's).
inline void OpenLedgerTab(QzProgram& p) {
  QTabBar* bar = Frame(p)->Tabs()->tabBar();
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
}

// A new login (Alt+1, dialog 815) into a new account set in `folder`.
inline bool LogInToNewAccountSetByRelogin(QzProgram& p, platform::RecordingMessageService& messages,
                                          const std::string& folder, int operatorRow = 1) {
  bool shown = false;
  WhenShown<CQzOpenDataDlg>([&](CQzOpenDataDlg* open) {
    shown = true;
    LogInToNewAccountSet(open, messages, folder, operatorRow);
    if (open->isVisible()) open->reject();
  });
  return TakeMenuCommand(p, qz_cmd::kRelogin) && shown;
}

// A new login (Alt+1, dialog 815) into the year file of `year` of the
// account set whose folder item reads `folderName`: the year item below
// it clicked, the operator of row `operatorRow` chosen.
inline bool LogInToYearFile(QzProgram& p, const std::string& folderName, const std::string& year,
                            int operatorRow = 1) {
  bool chosen = false;
  WhenShown<CQzOpenDataDlg>([&](CQzOpenDataDlg* open) {
    QTreeWidget* tree = open->Tree();
    tree->expandAll();
    if (QTreeWidgetItem* folder = FindItem(tree, folderName))
      for (int i = 0; i < folder->childCount(); ++i)
        if (folder->child(i)->text(0).toStdString() == year + " 年") {
          ClickItem(tree, folder->child(i));
          chosen = true;
        }
    open->grab().save("/tmp/acceptance_815_year_file.png");
    open->Operators()->setCurrentIndex(operatorRow);
    if (chosen) Click(open, IDOK);
    if (open->isVisible()) open->reject();
  });
  return TakeMenuCommand(p, qz_cmd::kRelogin) && chosen;
}

// ---- the fund report of an account set ----

// The fund report designed and saved in the year file as "资金表", then
// its January table "一月" made, calculated (F5), saved (Ctrl+S) and
// closed. The report tab's tree, or null when a step failed.
inline CQzrnTree* FundReportWithJanuaryTable(QzProgram& p) {
  CQzrnTree* tree = OpenReportTab(p);
  if (!tree) return nullptr;
  CQzrnView* view = DesignFundReport(p, tree);
  if (!view || !SaveInYearFile(view, "资金表")) return nullptr;
  CloseActiveWindow(p);
  QTreeWidgetItem* report = FindItem(tree, "(1)资金表");
  if (!report) return nullptr;
  view = NewChildTable(p, tree, report, "一月");
  if (!view || !Calculate(view)) return nullptr;
  QTest::keyClick(view, Qt::Key_S, Qt::ControlModifier);
  if (view->GetDocument()->isModified()) return nullptr;
  CloseActiveWindow(p);
  return tree;
}

// Opens a table of the report tree by a double click; its window.
inline CQzrnView* OpenFromReportTree(QzProgram& p, QTreeWidget* tree, QTreeWidgetItem* item) {
  if (!item) return nullptr;
  tree->scrollToItem(item);
  const QPoint at = tree->visualItemRect(item).center();
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
  QApplication::processEvents();
  return ActiveReportView(p);
}

// Answers the next file dialog (the system's or the report module's) with
// `path`, typed into its name box as a user does, nothing picked in its
// lists; `asked` (when given) tells that the dialog showed.
inline void ChooseFileInDialog(const std::string& path, bool* asked = nullptr) {
  WhenShown<QFileDialog>([path, asked](QFileDialog* files) {
    if (asked) *asked = true;
    for (auto* list : files->findChildren<QAbstractItemView*>()) list->clearSelection();
    auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (name)
      name->setText(QString::fromStdString(path));
    else
      ADD_FAILURE() << "the file dialog has no name box";
    static_cast<QDialog*>(files)->accept();
  });
}

}  // namespace acceptance
