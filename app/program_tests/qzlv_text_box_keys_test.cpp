// The text boxes of the report window's format bar (font name and size)
// keep their editing keys: Ctrl+Z, Ctrl+X, Ctrl+V, Delete and the like
// edit the box's text, as in any text box, instead of reaching the sheet
// through the window's keys; the window's other keys (F12, Ctrl+S) still
// work from the box.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <string>

#include "acceptance/tests/acceptance_report.h"
#include "report/qz_rn_child_frm.h"
#include "ui/qz_calc_dlg.h"

namespace text_box_keys {

using namespace acceptance;
using qzprog::WhenShownClosing;

// A new 2 x 2 report with "现金" typed into A1, its window active.
CQzrnView* ReportWithTypedCell(QzProgram& p) {
  CQzrnTree* tree = OpenReportTab(p);
  if (!tree) return nullptr;
  ClickItem(tree, tree->topLevelItem(0));
  QTest::keyClick(tree, Qt::Key_N, Qt::ControlModifier);
  CQzrnView* view = ActiveReportView(p);
  if (!view) return nullptr;
  view->setFocus();
  WhenShownClosing<CBbRowColDlg>([](CBbRowColDlg* dlg) {
    Type(dlg, CBbRowColDlg::IDC_ROWS, "2");
    Type(dlg, CBbRowColDlg::IDC_COLS, "2");
    Click(dlg, IDOK);
  });
  if (!TakeMenuCommand(p, 43302)) return nullptr;
  view->setFocus();
  GoTo(view, 0, 0);
  qzprog::TypeKeys(view, "现金");
  GoTo(view, 1, 1);
  return view;
}

TEST(TextBoxKeys, FormatBarBoxesKeepTheirEditingKeysAndTheSheetIsLeftAlone) {
  Session s;
  QzProgram p(QzProgram::kWithoutDesktop);
  ASSERT_TRUE(StartNewAccountSet(p, s.messages, s.home.home() + "/Ravonel数据/键位单位", 1));
  CQzMainFrm* frame = Frame(p);
  frame->show();
  testsupport::MakeActiveWindow(frame);
  CQzrnView* view = ReportWithTypedCell(p);
  ASSERT_NE(view, nullptr);
  CQzrnDoc* doc = view->GetDocument();
  const std::string typed = doc->GetCellText(0, 0, 0);
  const size_t undoSteps = doc->m_undo.size();
  ASSERT_GT(undoSteps, 0u);
  ASSERT_NE(typed.find("现金"), std::string::npos) << typed;
  auto* child = dynamic_cast<CQzrnChildFrm*>(frame->activeChildFrame());
  ASSERT_NE(child, nullptr);
  QComboBox* size = child->m_pFormatBar->m_pFontSizeCombo;
  ASSERT_TRUE(size->isVisible());
  QLineEdit* box = size->lineEdit();
  ASSERT_NE(box, nullptr);

  // The user clicks into the size box and edits its text by keys.
  testsupport::MakeActiveWindow(frame);
  QTest::mouseClick(box, Qt::LeftButton);
  box->setFocus(Qt::MouseFocusReason);
  box->selectAll();
  QTest::keyClicks(box, "16");
  ASSERT_EQ(box->text(), "16");
  struct Step {
    const char* what;
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    const char* boxAfter;
  } steps[] = {
      {"select all", Qt::Key_A, Qt::ControlModifier, "16"},
      {"cut", Qt::Key_X, Qt::ControlModifier, ""},
      {"paste", Qt::Key_V, Qt::ControlModifier, "16"},
      {"undo", Qt::Key_Z, Qt::ControlModifier, ""},
      {"redo", Qt::Key_Y, Qt::ControlModifier, "16"},
      {"paste again", Qt::Key_Insert, Qt::ShiftModifier, "1616"},
      {"start of the line", Qt::Key_Home, Qt::NoModifier, "1616"},
      {"Delete", Qt::Key_Delete, Qt::NoModifier, "616"},
  };
  for (const Step& step : steps) {
    QTest::keyClick(box, step.key, step.mods);
    QApplication::processEvents();
    EXPECT_EQ(box->text().toStdString(), step.boxAfter) << step.what;
    EXPECT_EQ(doc->GetCellText(0, 0, 0), typed) << step.what;
    EXPECT_EQ(doc->m_undo.size(), undoSteps) << step.what;
  }

  // The window's own keys still work from the box: F12 is the calculator.
  bool calculator = false;
  WhenShownClosing<CQzCalcDlg>([&](CQzCalcDlg* dlg) {
    calculator = true;
    dlg->reject();
  });
  QTest::keyClick(box, Qt::Key_F12);
  EXPECT_TRUE(calculator);
  // The sheet still holds only what was typed into it: closing asks to
  // save it, answered No.
  EXPECT_EQ(doc->GetCellText(0, 0, 0), typed);
  s.messages.queueAnswer(platform::MsgAnswer::No);
  CloseActiveWindow(p);
}

}  // namespace text_box_keys
