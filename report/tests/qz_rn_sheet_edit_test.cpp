// Editing a report sheet through the window's menus and keys, checked
// against whole copies of the sheet: each step and its undo and redo give
// back exactly the sheet they started from.

#include <QClipboard>
#include <QGuiApplication>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <string>
#include <vector>

#include "platform/qt/qt_clipboard.h"
#include "platform/services/clipboard.h"
#include "report/bb_format_dlg.h"
#include "report_doc_fixture.h"

namespace rntest {
namespace {

class SheetEditTest : public ReportWindowFixture {
 protected:
  static void Type(CQzDlg* dlg, int id, const std::string& text) {
    qzprog::TypeInto(dlg->GetDlgItem(id), text);
  }
  // Inserts or deletes through the menu and its dialog: from 1-based row
  // `row` and column letters `col`.
  void RowsCols(bool insert, int row, const std::string& col, int rows, int cols) {
    bool shown = false;
    WhenShown<CBbRowColDlg>([&](CBbRowColDlg* dlg) {
      shown = true;
      Type(dlg, CBbRowColDlg::IDC_START_ROW, std::to_string(row));
      Type(dlg, CBbRowColDlg::IDC_START_COL, col);
      Type(dlg, CBbRowColDlg::IDC_ROWS, std::to_string(rows));
      Type(dlg, CBbRowColDlg::IDC_COLS, std::to_string(cols));
      QTest::mouseClick(dlg->Item<QPushButton>(IDOK), Qt::LeftButton);
    });
    MenuAction(insert ? 43302 : 43317)->trigger();
    EXPECT_TRUE(shown);
  }
  // The parts of the sheet in which two copies differ ("" when none).
  static std::string Differences(const CQzrnData& a, const CQzrnData& b) {
    std::string out;
    auto note = [&out](bool same, const char* what) {
      if (!same) out += std::string(what) + " ";
    };
    note(a.m_nRows == b.m_nRows && a.m_nCols == b.m_nCols, "shape");
    note(a.m_rowHeights == b.m_rowHeights && a.m_colWidths == b.m_colWidths, "sizes");
    note(a.m_gridLines == b.m_gridLines && a.m_gridColors == b.m_gridColors, "lines");
    note(a.m_cellBkColors == b.m_cellBkColors, "backgrounds");
    note(a.m_cellAligns == b.m_cellAligns && a.m_spanStarts == b.m_spanStarts &&
             a.m_spanEnds == b.m_spanEnds,
         "alignment");
    note(a.m_cellFormats == b.m_cellFormats, "formats");
    note(a.m_cellTexts == b.m_cellTexts, "texts");
    note(a.m_rowBreaks == b.m_rowBreaks && a.m_colBreaks == b.m_colBreaks, "breaks");
    note(a.m_rectStatic == b.m_rectStatic, "fixed");
    return out;
  }
};

// Deleting every row (or every column) leaves a sheet without cells; its
// undo must still be at hand to bring the sheet back.
TEST_F(SheetEditTest, DeletingEveryRowOrColumnCanBeUndone) {
  d().m_rowBreaks = {10, 30};
  const CQzrnData whole = d();
  RowsCols(false, 1, "A", 60, 0);
  ASSERT_EQ(d().m_nRows, 0);
  EXPECT_TRUE(MenuAction(platform::cmd::EditUndo)->isEnabled());
  Undo();
  EXPECT_EQ(Differences(d(), whole), "");
  Redo();
  EXPECT_EQ(d().m_nRows, 0);
  Undo();
  EXPECT_EQ(Differences(d(), whole), "");

  RowsCols(false, 1, "A", 0, 12);
  ASSERT_EQ(d().m_nCols, 0);
  EXPECT_TRUE(MenuAction(platform::cmd::EditUndo)->isEnabled());
  Undo();
  EXPECT_EQ(Differences(d(), whole), "");
}

// A paste refused for a character outside GBK changes nothing: the text
// selected in the cell, which the paste would have replaced, stays.
TEST_F(SheetEditTest, RefusedPasteKeepsTheSelectedText) {
  platform::QtClipboard system;
  platform::ScopedClipboard scoped(&system);
  QGuiApplication::clipboard()->setText(QString::fromUtf8("甲😀"));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, At(2, 3));
  QTest::keyClick(view, Qt::Key_Home);
  QTest::keyClick(view, Qt::Key_End, Qt::ShiftModifier);
  ASSERT_EQ(d().m_nSelMode, 1);
  const CQzrnData before = d();
  const std::size_t steps = doc->m_undo.size();
  messages.shown.clear();
  QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
  EXPECT_NE(LastMessage().find("U+1F600"), std::string::npos) << LastMessage();
  EXPECT_EQ(Differences(d(), before), "");
  EXPECT_EQ(doc->m_undo.size(), steps);
  for (int n : doc->m_nChanges) EXPECT_EQ(n, 0);
}

// A text selection shrunk back to the caret, or Shift+Home at the start of
// the text, selects nothing: typing or Delete over it adds no empty step
// and does not mark the report changed.
TEST_F(SheetEditTest, AnEmptyTextSelectionLeavesNoStep) {
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, At(2, 3));
  QTest::keyClick(view, Qt::Key_Home);
  QTest::keyClick(view, Qt::Key_Home, Qt::ShiftModifier);
  ASSERT_EQ(d().m_nSelMode, 1);
  QTest::keyClick(view, Qt::Key_Delete);
  EXPECT_TRUE(doc->m_undo.empty());
  EXPECT_FALSE(doc->isModified());

  QTest::keyClick(view, Qt::Key_Right, Qt::ShiftModifier);
  QTest::keyClick(view, Qt::Key_Left, Qt::ShiftModifier);
  ASSERT_EQ(d().m_nSelMode, 1);
  QTest::keyClicks(view, "x");
  EXPECT_EQ(doc->GetCellText(2, 3, 0), "x3,2");
  EXPECT_EQ(doc->m_undo.size(), 1u);
  Undo();
  EXPECT_EQ(doc->GetCellText(2, 3, 0), "3,2");
  EXPECT_FALSE(doc->isModified());

  // A real selection is still cut as one step.
  QTest::keyClick(view, Qt::Key_Home);
  QTest::keyClick(view, Qt::Key_Right, Qt::ShiftModifier);
  QTest::keyClick(view, Qt::Key_Delete);
  EXPECT_EQ(doc->GetCellText(2, 3, 0), ",2");
  Undo();
  EXPECT_EQ(doc->GetCellText(2, 3, 0), "3,2");
}

// A copied empty cell pasted into another cell inserts nothing: no step,
// and the report is not marked changed. A cell with text is inserted at the
// caret as one step.
TEST_F(SheetEditTest, PastingACopiedEmptyCellLeavesNoStep) {
  platform::QtClipboard system;
  platform::ScopedClipboard scoped(&system);
  d().m_cellTexts[static_cast<std::size_t>(d().CellIndex(1, 1))].clear();
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, At(1, 1));
  QTest::keyClick(view, Qt::Key_Right, Qt::ShiftModifier);
  QTest::keyClick(view, Qt::Key_Left, Qt::ShiftModifier);
  ASSERT_EQ(d().m_nSelMode, 2);
  QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
  ASSERT_EQ(QGuiApplication::clipboard()->text().toStdString(), "\n");
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, At(4, 4));
  const CQzrnData before = d();
  QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(Differences(d(), before), "");
  EXPECT_TRUE(doc->m_undo.empty());
  EXPECT_FALSE(doc->isModified());

  QGuiApplication::clipboard()->setText("ab\n");
  QTest::keyClick(view, Qt::Key_Home);
  QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(doc->GetCellText(4, 4, 0), "ab4,4");
  EXPECT_EQ(d().m_nCaretPos, 2);
  EXPECT_EQ(doc->m_undo.size(), 1u);
  Undo();
  EXPECT_EQ(Differences(d(), before), "");
}

// Up and Down keep the caret's position, which in the next cell can fall
// inside a Chinese character or past the end of a shorter text. Typed
// characters still come out in the order typed, after that character, and
// Backspace there removes the character the caret stands after.
TEST_F(SheetEditTest, TypingAtACaretCarriedIntoAnotherCell) {
  auto cell = [&](int c, int r) -> std::string& {
    return d().m_cellTexts[static_cast<std::size_t>(d().CellIndex(c, r))];
  };
  cell(1, 1).clear();
  cell(1, 2) = "中文";
  cell(1, 3) = "x";
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, At(1, 1));
  QTest::keyClicks(view, "a");
  QTest::keyClick(view, Qt::Key_Down);
  ASSERT_EQ(d().m_nCaretPos, 1);  // inside 中
  QTest::keyClicks(view, "xy");
  EXPECT_EQ(cell(1, 2), "中xy文");
  EXPECT_EQ(d().m_nCaretPos, 4);
  QTest::keyClick(view, Qt::Key_Backspace);
  EXPECT_EQ(cell(1, 2), "中x文");

  d().m_nCaretPos = 4;  // inside 文
  QTest::keyClick(view, Qt::Key_Backspace);
  EXPECT_EQ(cell(1, 2), "中x");
  EXPECT_EQ(d().m_nCaretPos, 3);

  // Past the end of a shorter text: the caret ends right after what was typed.
  QTest::keyClick(view, Qt::Key_End);
  QTest::keyClicks(view, "12");
  QTest::keyClick(view, Qt::Key_Down);
  QTest::keyClicks(view, "pq");
  EXPECT_EQ(cell(1, 3), "xpq");
  EXPECT_EQ(d().m_nCaretPos, 3);
}

// Cells that hold no formula: Delete, Backspace or a range Delete in the
// formula or audit state change nothing, so they leave no undo step and do
// not mark the report changed. New rows, like empty cells read from a report
// file, hold an empty text without layer marks.
TEST_F(SheetEditTest, ClearingAnEmptyFormulaLeavesNoStep) {
  RowsCols(true, 61, "A", 2, 0);
  ASSERT_EQ(d().m_nRows, 62);
  ASSERT_TRUE(doc->doFileSave()) << LastMessage();
  ASSERT_FALSE(doc->isModified());
  const CQzrnData saved = d();
  const std::size_t steps = doc->m_undo.size();
  struct Case {
    int state;  // 取数公式 (43316) or 审核公式 (43315)
    const char* name;
    std::function<void()> keys;
  };
  const std::vector<Case> cases = {
      {43316, "Delete", [&] { QTest::keyClick(view, Qt::Key_Delete); }},
      {43316, "Backspace", [&] { QTest::keyClick(view, Qt::Key_Backspace); }},
      {43315, "Delete", [&] { QTest::keyClick(view, Qt::Key_Delete); }},
      {43315, "range Delete",
       [&] {
         QTest::keyClick(view, Qt::Key_Right, Qt::ShiftModifier);
         QTest::keyClick(view, Qt::Key_Up, Qt::ShiftModifier);
         ASSERT_EQ(d().m_nSelMode, 2);
         QTest::keyClick(view, Qt::Key_Delete);
       }},
  };
  for (const Case& c : cases) {
    MenuAction(c.state)->trigger();
    view->MoveCaretCell(3, 61, false, 0);
    c.keys();
    EXPECT_EQ(doc->m_undo.size(), steps) << c.state << " " << c.name;
    EXPECT_FALSE(doc->isModified()) << c.state << " " << c.name;
    EXPECT_EQ(Differences(d(), saved), "") << c.state << " " << c.name;
  }
  // A formula there is still cleared as one step.
  MenuAction(43316)->trigger();
  view->MoveCaretCell(3, 61, false, 0);
  QTest::keyClicks(view, "A1");
  QTest::keyClick(view, Qt::Key_Backspace);
  EXPECT_EQ(doc->GetCellText(3, 61, 1), "A");
  Undo();
  EXPECT_EQ(doc->GetCellText(3, 61, 1), "A1");
}

}  // namespace
}  // namespace rntest
