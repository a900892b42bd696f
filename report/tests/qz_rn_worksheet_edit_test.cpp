// Editing a monthly report sheet through the window's menus, dialogs and
// keys: steps that change nothing leave no undo step and do not mark the
// report changed.

#include <QPushButton>
#include <QTest>

#include <functional>
#include <string>
#include <vector>

#include "report/bb_format_dlg.h"
#include "report_doc_fixture.h"

namespace rnworksheet {
namespace {

using namespace rntest;

class WorksheetEditTest : public ReportWindowFixture {
 protected:
  // Inserts or deletes through the menu and its dialog: from 0-based row
  // `row` and column `col` (below column Z).
  void RowsCols(bool insert, int row, int col, int rows, int cols) {
    bool shown = false;
    WhenShown<CBbRowColDlg>([&](CBbRowColDlg* dlg) {
      shown = true;
      auto type = [dlg](int id, const std::string& text) {
        qzprog::TypeInto(dlg->GetDlgItem(id), text);
      };
      type(CBbRowColDlg::IDC_START_ROW, std::to_string(row + 1));
      type(CBbRowColDlg::IDC_START_COL, std::string(1, static_cast<char>('A' + col)));
      type(CBbRowColDlg::IDC_ROWS, std::to_string(rows));
      type(CBbRowColDlg::IDC_COLS, std::to_string(cols));
      QTest::mouseClick(dlg->Item<QPushButton>(IDOK), Qt::LeftButton);
      if (dlg->isVisible()) {
        ADD_FAILURE() << "the dialog refused its values";
        dlg->reject();
      }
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
    return out;
  }
};

// Cells that hold no formula: Delete, Backspace or a range Delete in the
// formula or audit state change nothing, so they leave no undo step and do
// not mark the report changed. New rows, like empty cells read from a report
// file, hold an empty text without layer marks.
TEST_F(WorksheetEditTest, ClearingAnEmptyFormulaLeavesNoStep) {
  RowsCols(true, 60, 0, 2, 0);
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
}  // namespace rnworksheet
