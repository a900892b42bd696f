// Editing in a report window opened from the report tree, through real
// key, input-method and mouse events under the offscreen platform.

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDeadlineTimer>
#include <QInputMethodEvent>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <cstdlib>

#include "platform/qt/qt_clipboard.h"
#include "platform/services/clipboard.h"
#include "report/bb_calc_dlg.h"
#include "report/bb_format_dlg.h"
#include "report/qz_rn_child_frm.h"
#include "report/qz_rn_tree.h"
#include "report/qz_rn_view.h"
#include "report_doc_fixture.h"

namespace rntest {
namespace {

class ReportEditTest : public ReportWindowFixture {
 protected:
  void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::keyClick(view, static_cast<Qt::Key>(key), mods);
  }
  std::string Text(int c, int r) const { return doc->GetCellText(c, r, 0); }
  void Ime(const QString& text) {
    QInputMethodEvent e;
    e.setCommitString(text);
    QApplication::sendEvent(view, &e);
  }
  bool Dispatch(int id) { return app->dispatchCommand(id); }
};

TEST_F(ReportEditTest, TypingChineseArrowsAndOneUndoStepPerRun) {
  CQzrnData& d = doc->m_data;
  d.m_cellTexts[0].clear();
  view->MoveCaretCell(0, 0, false, 0);
  Ime(QString::fromUtf8("中文"));
  QTest::keyClicks(view, "ab");
  EXPECT_EQ(Text(0, 0), "中文ab");
  EXPECT_EQ(d.m_nCaretPos, 6);
  EXPECT_EQ(doc->m_undo.size(), 1u);  // one typing step
  // The input method is told where the caret is.
  const QRectF caret = view->inputMethodQuery(Qt::ImCursorRectangle).toRectF();
  EXPECT_FALSE(caret.isEmpty());
  EXPECT_GT(caret.left(), view->GetHeaderSize().width());
  Key(Qt::Key_Left);
  Key(Qt::Key_Left);
  Key(Qt::Key_Left);  // back over 文 by two bytes
  EXPECT_EQ(d.m_nCaretPos, 2);
  Ime(QString::fromUtf8("字"));
  EXPECT_EQ(Text(0, 0), "中字文ab");
  EXPECT_EQ(doc->m_undo.size(), 2u);  // the arrow closed the first step
  Key(Qt::Key_Backspace);
  EXPECT_EQ(Text(0, 0), "中文ab");
  EXPECT_EQ(d.m_nCaretPos, 2);
  // Enter, Tab and Backspace are never typed as text.
  Key(Qt::Key_Tab);
  EXPECT_EQ(d.m_nCurCol, 1);
  EXPECT_EQ(Text(0, 0), "中文ab");
  Key(Qt::Key_Return);
  EXPECT_EQ(d.m_nCurRow, 1);
  EXPECT_EQ(d.m_nCaretPos, 0);
  // Right at the end of a text goes to the next cell.
  d.m_nCaretPos = 3;
  Key(Qt::Key_Right);
  EXPECT_EQ(d.m_nCurCol, 2);
  // Ctrl+Z through the accelerator undoes everything; counters come back.
  while (!doc->m_undo.empty()) Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Text(0, 0), "");  // as it was before the first character
  for (int n : doc->m_nChanges) EXPECT_EQ(n, 0);
  EXPECT_FALSE(doc->isModified());
  // Ctrl+Y and the tool bar's redo button bring it back.
  Key(Qt::Key_Y, Qt::ControlModifier);
  QAction* redo = nullptr;
  for (QAction* a : frame->m_wndToolBar->actions())
    if (a->data().toInt() == platform::cmd::EditRedo) redo = a;
  ASSERT_NE(redo, nullptr);
  frame->updateCommandUi();
  ASSERT_TRUE(redo->isEnabled());
  redo->trigger();
  EXPECT_EQ(doc->m_redo.size(), 1u);
  EXPECT_TRUE(doc->isModified());
}

TEST_F(ReportEditTest, ShiftArrowsSelectAndTypingInARangeOnlyCollapsesIt) {
  CQzrnData& d = doc->m_data;
  view->MoveCaretCell(1, 1, false, 0);
  Key(Qt::Key_Right, Qt::ShiftModifier | Qt::ControlModifier);  // Ctrl: no caret move in the text
  Key(Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(d.m_nSelMode, 2);
  EXPECT_EQ(doc->NormalizedSel(), (QzRect{1, 1, 11, 2}));
  EXPECT_TRUE(d.m_selAreas.empty());  // Ctrl with a key adds no area
  const std::string before = Text(1, 1);
  QTest::keyClicks(view, "x");
  EXPECT_EQ(d.m_nSelMode, 0);
  EXPECT_EQ(Text(1, 1), before);
  // Shift+Left in the text selects it.
  d.m_nCaretPos = 3;
  Key(Qt::Key_Left, Qt::ShiftModifier);
  EXPECT_EQ(d.m_nSelMode, 1);
  EXPECT_EQ(d.m_nSelEnd, 2);
  // A picture of a text selection in the current cell and a range.
  d.m_cellTexts[static_cast<std::size_t>(d.CellIndex(1, 1))] = "选中文字ABC";
  d.m_nCaretPos = 4;
  d.m_nSelStart = 4;
  d.m_nSelEnd = 10;
  view->viewport()->repaint();
  main->grab().save("/tmp/report_edit_textsel.png");
  d.m_nSelMode = 2;
  d.m_rectSel = {2, 3, 4, 6};
  d.m_selAreas = {{6, 2, 7, 3}};
  view->viewport()->repaint();
  main->grab().save("/tmp/report_edit_range.png");
}

TEST_F(ReportEditTest, DeleteEmptiesTheRangeAndEveryCtrlAreaInOneStep) {
  CQzrnData& d = doc->m_data;
  auto cell = [&](int c, int r) -> std::string& {
    return d.m_cellTexts[static_cast<std::size_t>(d.CellIndex(c, r))];
  };
  for (int c = 1; c <= 5; ++c)
    for (int r = 1; r <= 4; ++r) cell(c, r) = "v";
  auto format = [&](int c, int r) { return d.m_cellFormats[static_cast<std::size_t>(d.CellIndex(c, r))]; };
  const QzCellPair plainFormat = format(5, 4);
  // The range B2:C3 after a Ctrl area F5 and another D2.
  d.m_nSelMode = 2;
  d.m_selAreas = {{5, 4, 5, 4}, {3, 1, 3, 1}};
  d.m_rectSel = {1, 1, 2, 2};
  d.m_nCurCol = 1;
  d.m_nCurRow = 1;
  const std::size_t steps = doc->m_undo.size();
  Key(Qt::Key_Delete);
  for (const QPoint p : {QPoint(1, 1), QPoint(2, 2), QPoint(5, 4), QPoint(3, 1)})
    EXPECT_EQ(cell(p.x(), p.y()), "") << p.x() << "," << p.y();
  EXPECT_EQ(cell(4, 4), "v");
  EXPECT_EQ(cell(3, 2), "v");
  EXPECT_EQ(doc->m_undo.size(), steps + 1);
  EXPECT_EQ(d.m_nSelMode, 0);
  EXPECT_TRUE(d.m_selAreas.empty());
  // A number format now reaches the current cell alone.
  doc->SetNumberFormat(-1, 0, true);
  EXPECT_EQ(format(1, 1), (QzCellPair{-1, 0}));
  EXPECT_EQ(format(5, 4), plainFormat);
  EXPECT_EQ(format(3, 1), plainFormat);
  // One undo brings every area back.
  Key(Qt::Key_Z, Qt::ControlModifier);
  for (const QPoint p : {QPoint(1, 1), QPoint(2, 2), QPoint(5, 4), QPoint(3, 1)})
    EXPECT_EQ(cell(p.x(), p.y()), "v") << p.x() << "," << p.y();
}

TEST_F(ReportEditTest, TypingAfterAnUndoOrRedoStartsAStepOfItsOwn) {
  CQzrnData& d = doc->m_data;
  // Typing "ab" then Bold, then back to the plain "ab" by undoing Bold, or
  // by undoing both and redoing the typing; Bold waits on the redo side.
  for (const bool viaRedo : {false, true}) {
    d.m_cellTexts[0].clear();
    doc->m_undo.clear();
    doc->m_redo.clear();
    view->MoveCaretCell(0, 0, false, 0);
    QTest::keyClicks(view, "ab");
    ASSERT_TRUE(Dispatch(32787));  // Bold
    ASSERT_NE(d.m_cellTexts[0], "ab");
    Key(Qt::Key_Z, Qt::ControlModifier);
    if (viaRedo) {
      Key(Qt::Key_Z, Qt::ControlModifier);
      Key(Qt::Key_Y, Qt::ControlModifier);
    }
    ASSERT_EQ(d.m_cellTexts[0], "ab") << viaRedo;
    d.m_nCaretPos = 2;
    QTest::keyClicks(view, "c");
    const std::string typed = d.m_cellTexts[0];
    EXPECT_EQ(Text(0, 0), "abc") << viaRedo;
    // The typing is a new edit: redo has nothing left to bring back over it,
    // and undo takes back the "c" alone.
    EXPECT_TRUE(doc->m_redo.empty()) << viaRedo;
    Key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(d.m_cellTexts[0], typed) << viaRedo;
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(d.m_cellTexts[0], "ab") << viaRedo;
  }
}

TEST_F(ReportEditTest, HeaderClicksDragAutoScrollAndBorderDrag) {
  CQzrnData& d = doc->m_data;
  // A click on the column header selects the column.
  const QSize header = view->GetHeaderSize();
  const platform::Rect b = view->GetCellRect(2, 0);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint((b.left + b.right) / 2, header.height() / 2));
  EXPECT_EQ(d.m_nSelMode, 2);
  EXPECT_TRUE(doc->IsCellSelected(2, -1));
  EXPECT_EQ(d.m_nCurCol, 2);
  // A Ctrl click adds the column as an extra area.
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, At(5, 5));
  EXPECT_EQ(d.m_selAreas.size(), 1u);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, At(0, 0));
  EXPECT_TRUE(d.m_selAreas.empty());

  // A drag below the pane keeps extending and scrolling every 100 ms.
  QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, At(1, 1));
  QTest::mouseMove(view->viewport(), At(1, 3));
  EXPECT_EQ(d.m_nSelMode, 2);
  EXPECT_EQ(d.m_rectSel.bottom, 3);
  // To the last row the pane shows whole.
  int last = 3;
  while (view->GetCellRect(1, last + 1).bottom < view->GetSheetRect(false).bottom) ++last;
  QTest::mouseMove(view->viewport(), At(1, last));
  EXPECT_EQ(d.m_rectSel.bottom, last);
  QMouseEvent below(QEvent::MouseMove, QPointF(At(1, 1).x(), view->viewport()->height() + 20),
                    view->viewport()->mapToGlobal(QPointF(At(1, 1).x(), view->viewport()->height() + 20)),
                    Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(view->viewport(), &below);
  const int first = view->m_nFirstRow;
  const int reached = d.m_rectSel.bottom;
  // The auto-scroll timer ticks every 100 ms; wait for two ticks however slow the machine.
  QDeadlineTimer deadline(20000);
  while ((view->m_nFirstRow <= first || d.m_rectSel.bottom <= reached + 1) && !deadline.hasExpired())
    QTest::qWait(20);
  EXPECT_GT(view->m_nFirstRow, first);
  EXPECT_GT(d.m_rectSel.bottom, reached + 1);
  QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, At(1, 1));
  EXPECT_FALSE(view->m_bCaptured);

  // Dragging the right border of column A's header 30 pixels right.
  view->OnVScroll(QzrnScroll::First);
  view->OnHScroll(QzrnScroll::First);
  const platform::Rect a = view->GetCellRect(0, 0);
  const int oldWidth = view->ColumnWidth(0);
  const QPoint grip(a.right, header.height() / 2);
  QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, grip);
  QTest::mouseMove(view->viewport(), grip + QPoint(30, 0));
  EXPECT_TRUE(view->IsDragLineShown());
  EXPECT_TRUE(frame->GetPaneText(0).startsWith(QString::fromUtf8("A 栏宽：")));
  EXPECT_TRUE(frame->GetPaneText(0).endsWith(QString::fromUtf8("毫米")));
  QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, grip + QPoint(30, 0));
  EXPECT_FALSE(view->IsDragLineShown());
  EXPECT_NEAR(view->ColumnWidth(0), oldWidth + 30, 1);
  ASSERT_FALSE(doc->m_undo.empty());
  EXPECT_EQ(doc->m_undo.back().nKind, 3);
  view->ReplayUndo(true);
  EXPECT_EQ(view->ColumnWidth(0), oldWidth);
}

// A press held still on a cell, while the drag timer ticks, keeps the caret
// on that cell: the tick goes on from where the mouse is, not from where an
// earlier drag left it (above the sheet, or past its bottom).
TEST_F(ReportEditTest, APressHeldStillOnACellSelectsNoRangeWhileTheTimerTicks) {
  CQzrnData& d = doc->m_data;
  auto holdOn = [&](QPoint at) {
    QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    ASSERT_NE(view->m_nTimer, 0);
    QTimerEvent tick(view->m_nTimer);
    QApplication::sendEvent(view, &tick);
    QApplication::sendEvent(view, &tick);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  };
  holdOn(At(3, 3));
  EXPECT_EQ(d.m_nSelMode, 0);
  EXPECT_EQ(d.m_nCurCol, 3);
  EXPECT_EQ(d.m_nCurRow, 3);
  EXPECT_EQ(view->m_nFirstRow, 0);
  EXPECT_EQ(view->m_nFirstCol, 0);
  // After a drag that ran past the pane's bottom.
  QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, At(1, 1));
  QMouseEvent below(
      QEvent::MouseMove, QPointF(At(1, 1).x(), view->viewport()->height() + 20),
      view->viewport()->mapToGlobal(QPointF(At(1, 1).x(), view->viewport()->height() + 20)),
      Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(view->viewport(), &below);
  QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, At(1, 1));
  const int first = view->m_nFirstRow;
  const int row = first + 2;
  holdOn(At(2, row));
  EXPECT_EQ(d.m_nSelMode, 0);
  EXPECT_EQ(d.m_nCurCol, 2);
  EXPECT_EQ(d.m_nCurRow, row);
  EXPECT_EQ(view->m_nFirstRow, first);
}

TEST_F(ReportEditTest, CopyAndPasteThroughTheSystemClipboard) {
  platform::QtClipboard system;
  platform::ScopedClipboard scoped(&system);
  CQzrnData& d = doc->m_data;
  d.m_cellTexts[static_cast<std::size_t>(d.CellIndex(0, 0))] = "\x1bG" "a" "\x1bH";
  d.m_cellTexts[static_cast<std::size_t>(d.CellIndex(1, 0))] = "b";
  d.m_cellTexts[static_cast<std::size_t>(d.CellIndex(0, 1))] = "c";
  d.m_cellTexts[static_cast<std::size_t>(d.CellIndex(1, 1))] = "d";
  d.m_nSelMode = 2;
  d.m_rectSel = {0, 0, 1, 1};
  ASSERT_TRUE(Dispatch(platform::cmd::EditCopy));
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "a\tb\nc\td\n");
  // Pasted back inside the program the bold run stays.
  view->MoveCaretCell(4, 4, false, 0);
  d.m_nSelMode = 0;
  frame->updateCommandUi();
  ASSERT_TRUE(Dispatch(platform::cmd::EditPaste));
  EXPECT_EQ(Text(4, 4), "\x1bG" "a" "\x1bH");
  EXPECT_EQ(Text(5, 5), "d");
  // Another program's text: control characters removed, rich copy dropped.
  // The clipboard's change enables paste on the tool bar.
  QGuiApplication::clipboard()->clear();
  QCoreApplication::processEvents();
  QAction* paste = nullptr;
  for (QAction* a : frame->m_wndToolBar->actions())
    if (a->data().toInt() == platform::cmd::EditPaste) paste = a;
  ASSERT_NE(paste, nullptr);
  EXPECT_FALSE(paste->isEnabled());
  QGuiApplication::clipboard()->setText(QString::fromUtf8("甲\x01\x1b\tX\x03\r\n乙\t丙\r\n"));
  QCoreApplication::processEvents();
  EXPECT_TRUE(paste->isEnabled());
  view->MoveCaretCell(10, 4, false, 0);  // three columns at the last-but-one: two kept
  ASSERT_TRUE(Dispatch(platform::cmd::EditPaste));
  EXPECT_EQ(Text(10, 4), "甲");
  EXPECT_EQ(Text(11, 4), "X");
  EXPECT_EQ(Text(11, 5), "丙");
  EXPECT_TRUE(module.m_strClipText.empty());
  // One undo step brings every touched cell back.
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(CQzrnDocModel::GetPlainLayer(Text(10, 4), 0), "4,10");
  // A single field is inserted at the caret.
  QGuiApplication::clipboard()->setText("xy\nz");
  view->MoveCaretCell(3, 3, false, 0);
  d.m_nCaretPos = 1;
  ASSERT_TRUE(Dispatch(platform::cmd::EditPaste));
  EXPECT_EQ(CQzrnDocModel::GetPlainLayer(Text(3, 3), 0), "3xy,3");
  // Cut of a text selection.
  d.m_nSelMode = 1;
  d.m_nSelStart = 1;
  d.m_nSelEnd = 3;
  frame->updateCommandUi();
  ASSERT_TRUE(Dispatch(platform::cmd::EditCut));
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "xy");
  EXPECT_EQ(CQzrnDocModel::GetPlainLayer(Text(3, 3), 0), "3,3");
}

// A formula of several lines (or a text with a tab) copied as part of a
// range reaches other programs one cell per sheet cell, and pasted back it
// fills the same cells, leaving the cells under and beside the block alone.
TEST_F(ReportEditTest, CopiedRangeKeepsOneCellPerCellForCellsWithBreaks) {
  platform::QtClipboard system;
  platform::ScopedClipboard scoped(&system);
  CQzrnData& d = doc->m_data;
  const std::string sep(1, '\x01');
  auto cell = [&](int c, int r) -> std::string& {
    return d.m_cellTexts[static_cast<std::size_t>(d.CellIndex(c, r))];
  };
  cell(0, 0) = "甲" + sep + "sum(B1)\r\n+1";
  cell(1, 0) = "乙" + sep + "get(A1)\n*2";
  cell(0, 1) = "丙" + sep + "a\tb";
  cell(1, 1) = "丁" + sep + "3";
  for (int c = 4; c <= 6; ++c)
    for (int r = 4; r <= 6; ++r) cell(c, r) = "原" + std::to_string(c) + std::to_string(r);
  frame->updateCommandUi();
  ASSERT_TRUE(Dispatch(43316));  // 取数公式编辑状态
  ASSERT_EQ(doc->m_nEditState, 1);
  d.m_nSelMode = 2;
  d.m_rectSel = {0, 0, 1, 1};
  ASSERT_TRUE(Dispatch(platform::cmd::EditCopy));
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(),
            "sum(B1)  +1\tget(A1) *2\na b\t3\n");
  view->MoveCaretCell(4, 4, false, 0);
  d.m_nSelMode = 0;
  frame->updateCommandUi();
  ASSERT_TRUE(Dispatch(platform::cmd::EditPaste));
  EXPECT_EQ(doc->GetCellText(4, 4, 1), "sum(B1)  +1");
  EXPECT_EQ(doc->GetCellText(5, 4, 1), "get(A1) *2");
  EXPECT_EQ(doc->GetCellText(4, 5, 1), "a b");
  EXPECT_EQ(doc->GetCellText(5, 5, 1), "3");
  for (int c = 4; c <= 6; ++c) EXPECT_EQ(cell(c, 6), "原" + std::to_string(c) + "6") << c;
  for (int r = 4; r <= 5; ++r) EXPECT_EQ(cell(6, r), "原6" + std::to_string(r)) << r;
  // The display texts of the pasted cells stay as they were.
  EXPECT_EQ(doc->GetCellText(4, 4, 0), "原44");
}

// A block from a spreadsheet whose cell holds a line break or a tab (written
// quoted) fills one cell with it, its breaks made blanks, instead of running
// on into the cells below; a single quoted cell is inserted at the caret.
TEST_F(ReportEditTest, QuotedSpreadsheetCellsArePastedAsOneCell) {
  platform::QtClipboard system;
  platform::ScopedClipboard scoped(&system);
  CQzrnData& d = doc->m_data;
  auto cell = [&](int c, int r) -> std::string& {
    return d.m_cellTexts[static_cast<std::size_t>(d.CellIndex(c, r))];
  };
  for (int r = 2; r <= 5; ++r) cell(2, r) = cell(3, r) = "原";
  QGuiApplication::clipboard()->setText(
      QString::fromUtf8("\"应收\r\n账款\"\t\"1\t2\"\r\n\"说\"\"明\"\t6\r\n"));
  view->MoveCaretCell(2, 2, false, 0);
  frame->updateCommandUi();
  ASSERT_TRUE(Dispatch(platform::cmd::EditPaste));
  EXPECT_EQ(cell(2, 2), "应收 账款");
  EXPECT_EQ(cell(3, 2), "1 2");
  EXPECT_EQ(cell(2, 3), "说\"明");
  EXPECT_EQ(cell(3, 3), "6");
  EXPECT_EQ(cell(2, 4), "原");
  EXPECT_EQ(cell(3, 4), "原");
  // One undo step brings the block's cells back.
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(cell(2, 2), "原");
  EXPECT_EQ(cell(3, 3), "原");
  QGuiApplication::clipboard()->setText(QString::fromUtf8("\"甲\n乙\"\n"));
  const std::string below = cell(2, 6);
  view->MoveCaretCell(2, 5, false, 0);
  d.m_nCaretPos = 3;
  ASSERT_TRUE(Dispatch(platform::cmd::EditPaste));
  EXPECT_EQ(cell(2, 5), "原甲 乙");
  EXPECT_EQ(cell(2, 6), below);
}

// A block running past the last row or column: the cells that fit are
// written in one undo step, and the user is told how many values were left
// out (empty fields do not count).
TEST_F(ReportEditTest, BlockPastTheSheetSaysHowManyValuesWereLeftOut) {
  platform::QtClipboard system;
  platform::ScopedClipboard scoped(&system);
  CQzrnData& d = doc->m_data;
  ASSERT_EQ(d.m_nRows, 60);
  ASSERT_EQ(d.m_nCols, 12);
  QGuiApplication::clipboard()->setText(
      QString::fromUtf8("甲\t乙\t丙\r\n丁\t戊\t\r\n己\t庚\t辛\r\n"));
  view->MoveCaretCell(10, 58, false, 0);
  messages.shown.clear();
  frame->updateCommandUi();
  ASSERT_TRUE(Dispatch(platform::cmd::EditPaste));
  EXPECT_EQ(Text(10, 58), "甲");
  EXPECT_EQ(Text(11, 58), "乙");
  EXPECT_EQ(Text(10, 59), "丁");
  EXPECT_EQ(Text(11, 59), "戊");
  // 丙 right of the last column, 己, 庚 and 辛 below the last row.
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(LastMessage(), "有4个单元格的内容落在表格之外，没有粘贴。");
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Text(10, 58), "58,10");
  EXPECT_EQ(Text(11, 59), "59,11");
  // A block that fits says nothing.
  view->MoveCaretCell(0, 0, false, 0);
  ASSERT_TRUE(Dispatch(platform::cmd::EditPaste));
  EXPECT_EQ(Text(2, 2), "辛");
  EXPECT_EQ(messages.shown.size(), 1u);
}

// A clipboard text whose first line is very wide over many short lines (a
// text of a few hundred kilobytes) is read as the fields each line holds,
// not as the first line's width for every line, which would not fit in
// memory.
TEST_F(ReportEditTest, AWideFirstLineOverManyShortLinesIsPastedLineByLine) {
  platform::QtClipboard system;
  platform::ScopedClipboard scoped(&system);
  std::string text = "a" + std::string(40000, '\t') + "\n";
  for (int i = 0; i < 40000; ++i) text += "b\n";
  QGuiApplication::clipboard()->setText(QString::fromStdString(text));
  view->MoveCaretCell(0, 0, false, 0);
  messages.shown.clear();
  frame->updateCommandUi();
  ASSERT_TRUE(Dispatch(platform::cmd::EditPaste));
  EXPECT_EQ(Text(0, 0), "a");
  EXPECT_EQ(Text(1, 0), "");
  EXPECT_EQ(Text(0, 59), "b");
  EXPECT_EQ(Text(1, 59), "");
  EXPECT_EQ(LastMessage(), "有39941个单元格的内容落在表格之外，没有粘贴。");
}

// A character outside GBK cannot go into a report (its files are GBK):
// typed or pasted, it is named and nothing goes in; the euro sign can.
TEST_F(ReportEditTest, CharactersOutsideGbkAreRefusedByName) {
  platform::QtClipboard system;
  platform::ScopedClipboard scoped(&system);
  CQzrnData& d = doc->m_data;
  d.m_cellTexts[0].clear();
  view->MoveCaretCell(0, 0, false, 0);
  messages.shown.clear();
  Ime(QString::fromUtf8("价😀"));
  EXPECT_EQ(Text(0, 0), "");
  EXPECT_EQ(LastMessage(), "字符“😀”（U+1F600）不在GBK字符集内，原系统的文件容纳不了它，不能存入数据。");
  Ime(QString::fromUtf8("€5"));
  EXPECT_EQ(Text(0, 0), "€5");
  QGuiApplication::clipboard()->setText(QString::fromUtf8("甲\t𠀀"));
  view->MoveCaretCell(2, 2, false, 0);
  const std::string before = Text(2, 2);
  ASSERT_TRUE(Dispatch(platform::cmd::EditPaste));
  EXPECT_EQ(Text(2, 2), before);
  EXPECT_NE(LastMessage().find("U+20000"), std::string::npos) << LastMessage();
  EXPECT_EQ(messages.shown.size(), 2u);
}

TEST_F(ReportEditTest, EnterPageAndHomeEndKeys) {
  CQzrnData& d = doc->m_data;
  // Enter skips hidden rows and puts the caret at 0.
  d.m_rowHeights[3] = 0;
  view->MoveCaretCell(0, 2, false, 0);
  d.m_nCaretPos = 2;
  Key(Qt::Key_Return);
  EXPECT_EQ(d.m_nCurRow, 4);
  EXPECT_EQ(d.m_nCaretPos, 0);
  // Enter in the last row does nothing.
  view->MoveCaretCell(0, d.m_nRows - 1, false, 0);
  Key(Qt::Key_Return);
  EXPECT_EQ(d.m_nCurRow, d.m_nRows - 1);
  // Ctrl+End: the last cell, brought into view; Ctrl+Home: the first.
  view->MoveCaretCell(0, 0, false, 0);
  Key(Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(d.m_nCurRow, d.m_nRows - 1);
  EXPECT_EQ(d.m_nCurCol, d.m_nCols - 1);
  EXPECT_GT(view->m_nFirstRow, 0);
  Key(Qt::Key_Home, Qt::ControlModifier);
  EXPECT_EQ(d.m_nCurRow, 0);
  EXPECT_EQ(d.m_nCurCol, 0);
  // Page Down moves the current cell and the panes by a page.
  Key(Qt::Key_PageDown);
  EXPECT_GT(d.m_nCurRow, 5);
  EXPECT_GT(view->m_nFirstRow, 0);
  Key(Qt::Key_PageUp);
  EXPECT_EQ(d.m_nCurRow, 0);
  // End and Home move the caret in the text; Shift+Home selects.
  Key(Qt::Key_End);
  EXPECT_EQ(d.m_nCaretPos, 3);  // "0,0"
  Key(Qt::Key_Home, Qt::ShiftModifier);
  EXPECT_EQ(d.m_nSelMode, 1);
  EXPECT_EQ(d.m_nCaretPos, 0);
  EXPECT_EQ(d.m_nSelEnd, 0);
  EXPECT_EQ(d.m_nSelStart, 3);
  // Read-only: typing and deleting change nothing.
  doc->m_bReadOnly = true;
  QTest::keyClicks(view, "q");
  Key(Qt::Key_Delete);
  EXPECT_EQ(CQzrnDocModel::GetPlainLayer(Text(0, 0), 0), "0,0");
  doc->m_bReadOnly = false;
}

// Ctrl+Enter, the formula typed, Enter: the formula editor closes and the
// cell keeps the formula as typed, also after a test has put the caret back
// to the start of the field.
TEST_F(ReportEditTest, EnterInTheFormulaEditorConfirmsTheTypedFormula) {
  struct Case {
    const char* name;
    bool tested;
  };
  for (const Case& c : {Case{"typed", false}, Case{"tested", true}}) {
    view->MoveCaretCell(1, 1, false, 0);
    bool closed = false;
    std::string test;
    WhenShown<CBbFormulaDlg>([&](CBbFormulaDlg* dlg) {
      dlg->m_edit->setFocus();
      dlg->m_edit->selectAll();
      QTest::keyClicks(dlg->m_edit, "1+1");
      if (c.tested) {
        QTest::mouseClick(dlg->GetDlgItem(CBbFormulaDlg::IDC_TEST), Qt::LeftButton);
        test = dlg->GetDlgItemText(CBbFormulaDlg::IDC_RESULT);
        dlg->m_edit->setFocus();
      }
      QTest::keyClick(dlg->m_edit, Qt::Key_Return);
      closed = !dlg->isVisible();
      if (!closed) dlg->reject();
    });
    Key(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(closed) << c.name;
    if (c.tested) {
      EXPECT_EQ(test, "2");
    }
    EXPECT_EQ(
        CQzrnDocModel::GetPlainLayer(
            doc->m_data.m_cellTexts[static_cast<std::size_t>(doc->m_data.CellIndex(1, 1))], 1),
        "1+1")
        << c.name;
  }
}

// The number format of a cell changed by keys alone: Tab reaches the arrows
// of 至少保留 and 最多保留 (their fields take no focus) and Down lowers them.
TEST_F(ReportEditTest, NumberFormatDecimalsAreSetByKeys) {
  CQzrnData& d = doc->m_data;
  const std::size_t cell = static_cast<std::size_t>(d.CellIndex(1, 1));
  d.m_cellFormats[cell] = {2, 2};
  view->MoveCaretCell(1, 1, false, 0);
  std::vector<int> stepped;
  bool closed = false;
  WhenShown<CBbNumFormatDlg>([&](CBbNumFormatDlg* dlg) {
    for (int spin : {CBbNumFormatDlg::IDC_MIN_SPIN, CBbNumFormatDlg::IDC_MAX_SPIN}) {
      for (int i = 0; i < 10 && dlg->GetDlgCtrlID(QApplication::focusWidget()) != spin; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      if (dlg->GetDlgCtrlID(QApplication::focusWidget()) != spin) continue;
      stepped.push_back(spin);
      for (int i = 0; i < 3; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
      if (const char* shots = std::getenv("QZ_SCREENSHOT_DIR"))
        dlg->grab().save(QString::fromUtf8(shots) +
                         QStringLiteral("/number_format_keys_%1.png").arg(spin));
    }
    EXPECT_EQ(dlg->GetDlgItemText(CBbNumFormatDlg::IDC_MIN), "0 位小数");
    EXPECT_EQ(dlg->GetDlgItemText(CBbNumFormatDlg::IDC_MAX), "0 位小数");
    for (int i = 0; i < 6 && dlg->isVisible(); ++i)
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    closed = !dlg->isVisible();
    if (!closed) dlg->reject();
  });
  ASSERT_TRUE(Dispatch(43318));  // "单元格数值格式..."
  EXPECT_EQ(stepped,
            (std::vector<int>{CBbNumFormatDlg::IDC_MIN_SPIN, CBbNumFormatDlg::IDC_MAX_SPIN}));
  EXPECT_TRUE(closed);
  EXPECT_EQ(d.m_cellFormats[cell], (QzCellPair{0, 0}));
}

TEST_F(ReportEditTest, ALongTextScrollsInsideTheCurrentCellToKeepTheCaretVisible) {
  CQzrnData& d = doc->m_data;
  d.m_cellTexts[0] = "一二三四五六七八九十甲乙丙丁戊己庚辛壬癸";
  view->MoveCaretCell(0, 0, false, 0);
  Key(Qt::Key_End);
  EXPECT_EQ(d.m_nCaretPos, 40);
  view->renderToImage();
  EXPECT_GT(d.m_nTextFirst, 0);
  EXPECT_EQ(d.m_nTextFirst % 2, 0);  // never inside a character
  // The caret stays inside the cell.
  const platform::Rect cell = view->GetCellRect(0, 0);
  const QPoint off = view->ScrollOffset();
  EXPECT_LE(view->caretPos().x() + off.x(), cell.right);
  Key(Qt::Key_Home);
  view->renderToImage();
  EXPECT_EQ(d.m_nTextFirst, 0);
}

TEST_F(ReportEditTest, RightClickWithARangeKeepsItAndOpensTheMenu) {
  CQzrnData& d = doc->m_data;
  d.m_nSelMode = 2;
  d.m_rectSel = {1, 1, 3, 3};
  bool shown = false;
  QTimer::singleShot(50, [&] {
    if (QWidget* popup = QApplication::activePopupWidget()) {
      shown = true;
      popup->close();
    }
  });
  QTest::mouseClick(view->viewport(), Qt::RightButton, Qt::NoModifier, At(5, 5));
  QContextMenuEvent menu(QContextMenuEvent::Mouse, At(5, 5), view->viewport()->mapToGlobal(At(5, 5)));
  QApplication::sendEvent(view->viewport(), &menu);
  EXPECT_TRUE(shown);
  EXPECT_EQ(d.m_nSelMode, 2);
  EXPECT_EQ(doc->NormalizedSel(), (QzRect{1, 1, 3, 3}));
  // Without a selection a right click moves the current cell first.
  d.m_nSelMode = 0;
  QTest::mouseClick(view->viewport(), Qt::RightButton, Qt::NoModifier, At(4, 2));
  EXPECT_EQ(d.m_nCurCol, 4);
  EXPECT_EQ(d.m_nCurRow, 2);
}

TEST_F(ReportEditTest, ContextMenuResourceAndHelpKeyword) {
  const platform::Menu* menu = platform::resources().menu(kQzrnContextMenu);
  ASSERT_NE(menu, nullptr);
  const auto& items = menu->front().items;
  ASSERT_EQ(items.size(), 14u);
  EXPECT_EQ(items[0].id, 57643);
  EXPECT_EQ(items[7].id, 43319);
  EXPECT_EQ(items[13].id, 33359);
}

}  // namespace
}  // namespace rntest
