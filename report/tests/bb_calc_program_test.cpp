// Formulas in the running program: a child table opened from the report
// tree, Ctrl+Enter editing a fetch formula with its test, F5 calculating,
// undo restoring the values, and F7 listing a failing check.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QCheckBox>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "forms/form_resources.h"
#include "foundation/tests/temp_home.h"
#include "platform/services/fakes.h"
#include "report/bb_calc_dlg.h"
#include "report/bb_data_type.h"
#include "report/bb_sum_dlg.h"
#include "report/qz_rn_child_frm.h"
#include "report/qz_rn_doc.h"
#include "report/qz_rn_loader.h"
#include "report/qz_rn_sample.h"
#include "report/qz_rn_tree.h"
#include "report/qz_rn_view.h"
#include "resources/qz_resources.h"
#include "shell/qz_app_commands.h"
#include "shell/qz_app_windows.h"
#include "shell/qz_lv_app.h"
#include "shell/qz_main_frm.h"
#include "shell/qz_open_data_dlg.h"
#include "report/tests/report_program.h"
#include "ui/qz_edit.h"

namespace {

using qzprog::Button;
using qzprog::WhenShown;

// Drives the report window with real mouse and key events, from stored tables through the tree to
// the modal dialogs and back to the document's cells and undo list. ProgramCell() joins the first
// three layers of a cell with \x01: display, fetch formula, audit formula; a fourth, when present,
// is the value. Each WhenShown() callback must be registered before the key that opens its dialog,
// because the key press returns only after the dialog has closed. A flag set in the callback then
// proves that the dialog really appeared.
std::string ProgramCell(const std::string& display, const std::string& fetch, const std::string& audit = "") {
  return display + '\x01' + fetch + '\x01' + audit;
}

// The stages build on each other and cannot be reordered freely: the formula typed into A2 gives
// the first calculated value, the undo empties the values again, the audit then finds C2 empty,
// and the aggregation fills the emptied cells.
TEST(BbCalcProgram, FormulaEditCalculateUndoAndAuditFromTheReportWindow) {
  TempHome home;
  platform::RecordingMessageService messages;
  platform::ScopedMessageService scoped(&messages);
  CBbDataType reports;
  CQzlvApp app;
  rnprog::InstallReportProgram(app, reports);
  QzSetReportLoader(&QzrnGetReportLoader());  // as the program's start does

  auto* frame = rnprog::StartInNewUnit(app, messages, home.home());
  ASSERT_NE(frame, nullptr);

  // Report 1 with its formulas (row 2: fetch formulas; C2 an audit that
  // fails) and its child table 1.
  CQzrnData sheet;
  // Two rows of three columns stored row by row, so indexes 3, 4 and 5 of m_cellTexts are A2, B2
  // and C2.
  QzrnSizeSheet(sheet, 2, 3);
  // B2 gives 5 and C2 gives 5 * 2 = 10, while C2's audit wants 11, so that check fails with or
  // without a calculated value. A2 has only an audit, which holds.
  sheet.m_cellTexts = {"项目", "金额", "合计",
                       ProgramCell("", "", "1=1"), ProgramCell("", "2+3"), ProgramCell("", "get(\"B2\")*2", "get(\"C2\")=11")};
  sheet.m_strName = "资产负债表";
  ASSERT_TRUE(sheet.SaveToDatabase(1, "", false, app.GetYearDatabase()));
  CQzrnData child = sheet;
  child.m_strTitle = "一月";
  ASSERT_TRUE(child.SaveToDatabase(1, "1", false, app.GetYearDatabase()));
  // Child table 2 holds values to aggregate (the fourth layer).
  CQzrnData second = sheet;
  second.m_strTitle = "二月";
  // The texts already hold two separators; a third opens layer 3. B2 becomes an empty display,
  // 2+3, an empty audit and 20.5. The abc put into C2 is there to be skipped by the aggregation.
  for (std::size_t i = 3; i < 6; ++i) second.m_cellTexts[i] += '\x01';
  second.m_cellTexts[3] += "10";
  second.m_cellTexts[4] += "20.5";
  second.m_cellTexts[5] += "abc";
  ASSERT_TRUE(second.SaveToDatabase(1, "2", false, app.GetYearDatabase()));
  reports.RefreshPane();
  auto* tree = qobject_cast<CQzrnTree*>(reports.GetPane());
  ASSERT_NE(tree, nullptr);
  QTreeWidgetItem* mother = tree->topLevelItem(0)->child(0);
  ASSERT_NE(mother, nullptr);
  ASSERT_GE(mother->childCount(), 1);
  QTreeWidgetItem* item = mother->child(0);
  // An item under a collapsed parent has no visible rectangle, so the tree is expanded and laid
  // out before the click position is taken.
  tree->expandAll();
  frame->resize(900, 600);
  QApplication::processEvents();
  const QPoint at = tree->visualItemRect(item).center();
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
  auto* win = dynamic_cast<CQzrnChildFrm*>(frame->activeChildFrame());
  ASSERT_NE(win, nullptr);
  auto* doc = dynamic_cast<CQzrnDoc*>(win->activeDocument());
  ASSERT_NE(doc, nullptr);
  ASSERT_TRUE(doc->m_bSubTable);
  CQzrnView* view = win->Panes().front();
  view->setFocus();
  QApplication::processEvents();

  // Ctrl+Enter on A2 (no fetch formula: the editor opens empty); the test
  // shows what calculation would give; OK stores layer 1 as one undo step.
  doc->m_data.m_nCurCol = 0;
  // Column and row count from 0, so column 0 and row 1 are A2, at index 3 of the cell texts.
  doc->m_data.m_nCurRow = 1;
  const std::size_t undoBefore = doc->m_undo.size();
  bool edited = false;
  WhenShown<CBbFormulaDlg>([&](CBbFormulaDlg* dlg) {
    EXPECT_EQ(dlg->windowTitle().toStdString(), "编辑单元格 A2 的公式：");
    EXPECT_EQ(dlg->m_edit->GetWindowText(), "");
    dlg->m_edit->SetWindowText("1+1");
    QTest::mouseClick(Button(dlg, CBbFormulaDlg::IDC_TEST), Qt::LeftButton);
    // The test shows the bare result 2, whereas the calculation below stores the same formula's
    // value as 2.00.
    EXPECT_EQ(dlg->GetDlgItemText(CBbFormulaDlg::IDC_RESULT), "2");
    dlg->grab().save("/tmp/bb_formula_dlg.png");
    QTest::mouseClick(Button(dlg, IDOK), Qt::LeftButton);
    edited = true;
  });
  QTest::keyClick(view, Qt::Key_Return, Qt::ControlModifier);
  ASSERT_TRUE(edited);
  EXPECT_EQ(CQzrnDocModel::GetPlainLayer(doc->m_data.m_cellTexts[3], 1), "1+1");
  EXPECT_EQ(doc->m_undo.size(), undoBefore + 1);

  // F5: start runs every range, the second press confirms.
  bool calculated = false;
  WhenShown<CBbCalcDlg>([&](CBbCalcDlg* dlg) {
    EXPECT_EQ(Button(dlg, CBbCalcDlg::IDC_START)->text().toStdString(), "&B.开始");
    dlg->grab().save("/tmp/bb_calc_dlg_start.png");
    // No formula fails here, so one press runs to the end and the same button then reads confirm;
    // the second press applies the values and closes the dialog.
    QTest::mouseClick(Button(dlg, CBbCalcDlg::IDC_START), Qt::LeftButton);
    EXPECT_EQ(Button(dlg, CBbCalcDlg::IDC_START)->text().toStdString(), "&S.确认");
    EXPECT_FALSE(dlg->GetDlgItem(CBbCalcDlg::IDC_NEXT)->isEnabled());
    dlg->grab().save("/tmp/bb_calc_dlg_done.png");
    QTest::mouseClick(Button(dlg, CBbCalcDlg::IDC_START), Qt::LeftButton);
    calculated = true;
  });
  QTest::keyClick(view, Qt::Key_F5);
  ASSERT_TRUE(calculated);
  // After confirming, the document is in edit state 3, the layer that receives the calculated
  // values.
  EXPECT_EQ(doc->m_nEditState, 3);
  EXPECT_EQ(doc->GetCellText(0, 1, 3), "2.00");
  EXPECT_EQ(doc->GetCellText(1, 1, 3), "5.00");
  // C2 reads B2's new value from the same run: 5.00 * 2 gives 10.00.
  EXPECT_EQ(doc->GetCellText(2, 1, 3), "10.00");
  ASSERT_FALSE(doc->m_undo.empty());
  EXPECT_EQ(doc->m_undo.back().nKind, 102);
  QApplication::processEvents();
  frame->grab().save("/tmp/bb_calc_window.png");

  // Ctrl+Z restores the values as they were.
  QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
  // Only the calculation is undone. The formula typed into A2 belongs to the earlier undo step and
  // must still be there.
  EXPECT_EQ(CQzrnDocModel::LayerText(doc->m_data.m_cellTexts[4], 3), "");
  EXPECT_EQ(CQzrnDocModel::LayerText(doc->m_data.m_cellTexts[5], 3), "");
  EXPECT_EQ(CQzrnDocModel::GetPlainLayer(doc->m_data.m_cellTexts[3], 1), "1+1");

  // F7 lists the failing check of C2 (its value is empty after the undo).
  bool audited = false;
  WhenShown<CBbAuditDlg>([&](CBbAuditDlg* dlg) {
    QTest::mouseClick(Button(dlg, CBbAuditDlg::IDC_START), Qt::LeftButton);
    QTreeWidget* list = dlg->List();
    // B2 has no audit formula and gets no line, which leaves A2 and C2.
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->topLevelItem(0)->text(0).toStdString(), "A2");
    EXPECT_EQ(list->topLevelItem(0)->text(2).toStdString(), "正确!");
    EXPECT_EQ(list->topLevelItem(1)->text(0).toStdString(), "C2");
    EXPECT_EQ(list->topLevelItem(1)->text(2).toStdString(), "错误!");
    dlg->grab().save("/tmp/bb_audit_dlg.png");
    QTest::mouseClick(Button(dlg, IDCANCEL), Qt::LeftButton);
    audited = true;
  });
  QTest::keyClick(view, Qt::Key_F7);
  ASSERT_TRUE(audited);

  // F8 with child table 2 as the source: its numbers replace the values,
  // the text cell is reported as skipped, and the change is one undo step.
  const std::string source2 = app.GetYearDatabase()->name() + "\\1\\2";
  const std::string source1 = app.GetYearDatabase()->name() + "\\1\\1";
  bool summed = false;
  WhenShown<CBbSumDlg>([&](CBbSumDlg* dlg) {
    EXPECT_EQ(dlg->windowTitle().toStdString(), "报表汇总");
    EXPECT_NE(dlg->GetDlgItemText(CBbSumDlg::IDC_TEXT).find("账套位置"), std::string::npos);
    dlg->grab().save("/tmp/bb_sum_dlg_program.png");
    // The text field first shows the location text, so the sources button is pressed before the
    // source is entered in that field.
    QTest::mouseClick(Button(dlg, CBbSumDlg::IDC_SOURCES), Qt::LeftButton);
    dlg->SetDlgItemText(CBbSumDlg::IDC_TEXT, source2);
    dlg->grab().save("/tmp/bb_sum_dlg_sources.png");
    QTest::mouseClick(Button(dlg, IDOK), Qt::LeftButton);
    summed = true;
  });
  const std::size_t undoBeforeSum = doc->m_undo.size();
  QTest::keyClick(view, Qt::Key_F8);
  ASSERT_TRUE(summed);
  // The values arrive as the source wrote them, 10 and 20.5, without the two decimals that
  // calculation adds.
  EXPECT_EQ(doc->GetCellText(0, 1, 3), "10");
  EXPECT_EQ(doc->GetCellText(1, 1, 3), "20.5");
  // C2 was empty after the undo and stays so, as abc is not a number; it is the one cell counted
  // in the message below.
  EXPECT_EQ(CQzrnDocModel::LayerText(doc->m_data.m_cellTexts[5], 3), "");
  ASSERT_EQ(doc->m_undo.size(), undoBeforeSum + 1);
  // Aggregation records kind 2, unlike the kind 102 of a calculation.
  EXPECT_EQ(doc->m_undo.back().nKind, 2);
  ASSERT_FALSE(messages.shown.empty());
  EXPECT_NE(messages.shown.back().text.find("1 个单元格不是数值"), std::string::npos);

  // A run stopped with the cancel button applies nothing.
  const std::vector<std::string> cellsBefore = doc->m_data.m_cellTexts;
  bool stopped = false;
  WhenShown<CBbSumDlg>([&](CBbSumDlg* dlg) {
    QTest::mouseClick(Button(dlg, CBbSumDlg::IDC_SOURCES), Qt::LeftButton);
    // Two sources, one on each line, so that work is still left when the first is done.
    dlg->SetDlgItemText(CBbSumDlg::IDC_TEXT, source2 + "\r\n" + source1);
    // The hook is called from within the run with the number of sources done. Acting only at 1
    // places the cancel between the two sources, where OK must be disabled.
    dlg->m_afterSource = [&](int done, int) {
      if (done != 1) return;
      EXPECT_TRUE(dlg->IsRunning());
      EXPECT_FALSE(dlg->GetDlgItem(IDOK)->isEnabled());
      QTest::mouseClick(Button(dlg, IDCANCEL), Qt::LeftButton);
      stopped = true;
    };
    QTest::mouseClick(Button(dlg, IDOK), Qt::LeftButton);
  });
  QTest::keyClick(view, Qt::Key_F8);
  ASSERT_TRUE(stopped);
  // The first source had already been read when the run was cancelled, so this shows that partial
  // sums do not reach the sheet.
  EXPECT_EQ(doc->m_data.m_cellTexts, cellsBefore);
  EXPECT_EQ(doc->m_undo.size(), undoBeforeSum + 1);

  // Enable rules: not while the audit layer (calculation) or the fetch
  // layer (audit) is edited, never for a read-only document or a mother table.
  EXPECT_TRUE(view->CanCalculate(2));
  doc->m_nEditState = 2;
  EXPECT_FALSE(view->CanCalculate(2));
  EXPECT_TRUE(view->CanCalculate(1));
  // Back to state 3, which blocks neither command, so that the read-only flag alone causes the
  // next refusal.
  doc->m_nEditState = 3;
  doc->m_bReadOnly = true;
  EXPECT_FALSE(view->CanCalculate(2));
  doc->m_bReadOnly = false;
  doc->m_bSubTable = false;
  EXPECT_FALSE(view->CanCalculate(1));
  doc->m_bSubTable = true;

  // The stages above changed the document; emptying the change counters and the undo list makes it
  // count as unchanged when its window closes.
  doc->m_nChanges = {};
  doc->m_undo.clear();
  win->subWindow()->close();
  // Qt keeps deferred deletions until control returns to an event loop, so they are delivered by
  // hand here, while the application object is still alive.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QApplication::processEvents();
  frame->close();
  app.ExitInstance();
  // The loader and the application pointer are global, but app is local to this test; resetting
  // them keeps later tests from reaching a destroyed object.
  QzSetReportLoader(nullptr);
  QzSetApp(nullptr);
}

// Opens the mother table first, where calculation is disabled, then runs the child table's
// calculation twice: once confirmed after a refused Escape, once discarded. The second run must
// leave the first run's values and undo list untouched.
TEST(BbCalcProgram, CalculationSaysWhatItDidListsFailuresAndAsksBeforeDiscarding) {
  TempHome home;
  platform::RecordingMessageService messages;
  platform::ScopedMessageService scoped(&messages);
  CBbDataType reports;
  CQzlvApp app;
  rnprog::InstallReportProgram(app, reports);
  QzSetReportLoader(&QzrnGetReportLoader());
  auto* frame = rnprog::StartInNewUnit(app, messages, home.home());
  ASSERT_NE(frame, nullptr);
  frame->resize(900, 600);
  frame->show();

  // Row 2: A2 and C2 calculate, B2's formula lacks its closing bracket.
  CQzrnData sheet;
  QzrnSizeSheet(sheet, 2, 3);
  // C2 depends on A2 only, so B2's failure does not spread: 2+3 gives 5 and C2 gives 10.
  sheet.m_cellTexts = {"项目", "余额", "合计", ProgramCell("", "2+3"), ProgramCell("", "xmy(101"),
                       ProgramCell("", "get(\"A2\")*2")};
  sheet.m_strName = "资金表";
  ASSERT_TRUE(sheet.SaveToDatabase(1, "", false, app.GetYearDatabase()));
  CQzrnData child = sheet;
  child.m_strTitle = "一月";
  ASSERT_TRUE(child.SaveToDatabase(1, "1", false, app.GetYearDatabase()));
  reports.RefreshPane();
  auto* tree = qobject_cast<CQzrnTree*>(reports.GetPane());
  ASSERT_NE(tree, nullptr);
  tree->expandAll();
  QApplication::processEvents();
  // A table opened with the tree's "打开" (Ctrl+O).
  auto open = [&](QTreeWidgetItem* item) -> CQzrnChildFrm* {
    // The position is taken anew on each call, as the tree may have moved its items since the last
    // one.
    const QPoint at = tree->visualItemRect(item).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    QTest::keyClick(tree, Qt::Key_O, Qt::ControlModifier);
    QApplication::processEvents();
    return dynamic_cast<CQzrnChildFrm*>(frame->activeChildFrame());
  };
  QTreeWidgetItem* mother = tree->topLevelItem(0)->child(0);
  ASSERT_NE(mother, nullptr);
  ASSERT_GE(mother->childCount(), 1);

  // The mother table: F5 greyed, and the status bar says why.
  CQzrnChildFrm* win = open(mother);
  ASSERT_NE(win, nullptr);
  auto* doc = dynamic_cast<CQzrnDoc*>(win->activeDocument());
  ASSERT_NE(doc, nullptr);
  ASSERT_FALSE(doc->m_bSubTable);
  frame->updateCommandUi();
  QAction* calculate = rnprog::FindAction(frame->menuBar(), 43319);
  ASSERT_NE(calculate, nullptr);
  // The menu is never opened here, so the action's update handler is run explicitly before its
  // enabled state is read.
  platform::updateActions({calculate});
  EXPECT_FALSE(calculate->isEnabled());
  EXPECT_EQ(win->GetPaneText(0).toStdString(), CQzrnView::kMotherTableHint);
  frame->grab().save("/tmp/bb_calc_mother_table.png");
  rnprog::CloseChild(win);

  win = open(mother->child(0));
  ASSERT_NE(win, nullptr);
  doc = dynamic_cast<CQzrnDoc*>(win->activeDocument());
  ASSERT_TRUE(doc->m_bSubTable);
  frame->updateCommandUi();
  // The hint belongs to mother tables; opening the child table must clear it.
  EXPECT_TRUE(win->GetPaneText(0).isEmpty());
  CQzrnView* view = win->Panes().front();
  view->setFocus();

  // Start without pause: the run goes over B2, then tells what it did and
  // which formula failed; the focus is on the button that keeps the results;
  // Escape asks first (No keeps the dialog), Enter confirms.
  messages.shown.clear();
  bool shown = false;
  WhenShown<CBbCalcDlg>([&](CBbCalcDlg* dlg) {
    shown = true;
    auto* pause = qobject_cast<QCheckBox*>(dlg->GetDlgItem(CBbCalcDlg::IDC_PAUSE));
    ASSERT_NE(pause, nullptr);
    // The click lands near the left edge, on the box itself; the centre of a wide check box can
    // lie beyond its label, where a click does nothing.
    QTest::mouseClick(pause, Qt::LeftButton, {}, QPoint(4, pause->height() / 2));
    EXPECT_TRUE(pause->isChecked());
    EXPECT_TRUE(dlg->m_bPauseOnError);
    // The second click turns pausing off again, which the run below needs in order to pass B2
    // without stopping.
    QTest::mouseClick(pause, Qt::LeftButton, {}, QPoint(4, pause->height() / 2));
    EXPECT_FALSE(pause->isChecked());
    EXPECT_FALSE(dlg->m_bPauseOnError);

    QTest::mouseClick(Button(dlg, CBbCalcDlg::IDC_START), Qt::LeftButton);
    EXPECT_EQ(Button(dlg, CBbCalcDlg::IDC_START)->text().toStdString(), "&S.确认");
    EXPECT_EQ(dlg->GetDlgItemText(CBbCalcDlg::IDC_HINT), "计算完毕：已计算 2 个公式，1 个公式出错未计算。");
    ASSERT_EQ(messages.shown.size(), 1u);
    const std::string& list = messages.shown[0].text;
    EXPECT_NE(list.find("B2："), std::string::npos) << list;
    EXPECT_NE(list.find("函数无右括号！"), std::string::npos) << list;
    // A2 was calculated, so its name must be absent from the list of failures.
    EXPECT_EQ(list.find("A2："), std::string::npos) << list;
    EXPECT_EQ(dlg->focusWidget(), Button(dlg, CBbCalcDlg::IDC_START));
    dlg->grab().save("/tmp/bb_calc_dlg_finished.png");

    // No answer is queued for this question; the dialog stays open, in line with the default
    // button checked below.
    QTest::keyClick(dlg, Qt::Key_Escape);
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[1].text, CBbCalcDlg::kDiscardQuestion);
    EXPECT_EQ(messages.shown[1].defaultButton, 1);  // "否"
    EXPECT_TRUE(dlg->isVisible());
    QTest::keyClick(dlg, Qt::Key_Return);
    EXPECT_FALSE(dlg->isVisible());
    // If the check above failed, the dialog would still be open and its modal loop would hang the
    // test, so it is closed by hand.
    if (dlg->isVisible()) dlg->EndDialog(IDCANCEL);
  });
  QTest::keyClick(view, Qt::Key_F5);
  ASSERT_TRUE(shown);
  EXPECT_EQ(doc->GetCellText(0, 1, 3), "5.00");
  // The failed formula leaves B2's value empty while its neighbours are filled.
  EXPECT_EQ(doc->GetCellText(1, 1, 3), "");
  EXPECT_EQ(doc->GetCellText(2, 1, 3), "10.00");

  // Results thrown away on purpose: "是" closes and nothing changes.
  const std::vector<std::string> before = doc->m_data.m_cellTexts;
  const std::size_t undo = doc->m_undo.size();
  messages.shown.clear();
  // Answers are used in the order the messages appear: the list of failures comes at the end of
  // the run, the discard question only on cancel.
  messages.queueAnswer(platform::MsgAnswer::Ok);   // the list of failures
  messages.queueAnswer(platform::MsgAnswer::Yes);  // discard
  shown = false;
  WhenShown<CBbCalcDlg>([&](CBbCalcDlg* dlg) {
    shown = true;
    QTest::mouseClick(Button(dlg, CBbCalcDlg::IDC_START), Qt::LeftButton);
    QTest::mouseClick(Button(dlg, IDCANCEL), Qt::LeftButton);
    EXPECT_FALSE(dlg->isVisible());
    if (dlg->isVisible()) dlg->EndDialog(IDCANCEL);
  });
  QTest::keyClick(view, Qt::Key_F5);
  ASSERT_TRUE(shown);
  // Exactly the two expected messages: a third would mean that closing asked or reported something
  // more.
  EXPECT_EQ(messages.shown.size(), 2u);
  EXPECT_EQ(doc->m_data.m_cellTexts, before);
  EXPECT_EQ(doc->m_undo.size(), undo);

  doc->m_nChanges = {};
  doc->m_undo.clear();
  rnprog::CloseChild(win);
  frame->close();
  app.ExitInstance();
  QzSetReportLoader(nullptr);
  QzSetApp(nullptr);
}

}  // namespace
