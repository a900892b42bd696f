// Layout commands in a report window opened from the report tree: the line
// dialog, rows and columns, alignment, sizes, number formats, the print
// order and edit layer, each with its undo, and all of them disabled in a
// read-only report.

#include <QComboBox>
#include <QImage>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "report/bb_format_dlg.h"
#include "report_doc_fixture.h"

namespace rntest {
namespace {

// Drives layout commands through menu actions, bar buttons, keys and mouse clicks, then reads the
// sheet's arrays through d() to check what each one stored. A test first sets the caret or selects
// a range, because the commands act on that. Where a command opens a dialog, a WhenShown handler
// is registered before the action is triggered; it fills the dialog and closes it with OK. Undo()
// or the size of doc->m_undo then shows how many steps were recorded, so the order of commands
// within a test matters.
class ReportLayoutTest : public ReportWindowFixture {
 protected:
  static void Type(CQzDlg* dlg, int id, const QString& text) { qzprog::TypeInto(dlg->GetDlgItem(id), text.toStdString()); }
  // Clicks a radio button or check box on its indicator.
  static void Click(CQzDlg* dlg, int id) {
    // A fatal assertion leaves only this helper, not the calling test, which goes on with its next
    // statement. The click lands near the left edge because the default position, the widget's
    // centre, can lie beyond a short label, where the button ignores it.
    QWidget* w = dlg->GetDlgItem(id);
    ASSERT_NE(w, nullptr) << id;
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(6, w->height() / 2));
  }
  // Selects the range from (c1, r1) to (c2, r2) with the mouse.
  void SelectRange(int c1, int r1, int c2, int r2) {
    // The plain click sets the anchor and drops the former selection; the Shift click extends from
    // there, so the order matters.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, At(c1, r1));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ShiftModifier, At(c2, r2));
  }
  // Returns the lines stored at grid point (x, y): first is the vertical line at the left of cell
  // (x, y), second the horizontal line along its top. A cell's right and bottom lines therefore
  // belong to the points x + 1 and y + 1.
  QzCellPair Line(int x, int y) {
    return d().m_gridLines[static_cast<std::size_t>(d().PointIndex(x, y))];
  }
};

TEST_F(ReportLayoutTest, LineDialogDrawsThickOuterLines) {
  SelectRange(1, 1, 3, 3);
  ASSERT_EQ(doc->NormalizedSel(), (QzRect{1, 1, 3, 3}));
  const std::vector<QzCellPair> before = d().m_gridLines;
  QAction* action = MenuAction(43303);
  ASSERT_NE(action, nullptr);
  ASSERT_TRUE(action->isEnabled());
  bool shown = false;
  // The handler must be in place before the trigger, since the dialog is opened and closed inside
  // that call. The flag proves that it ran; without it a dialog that never opened would show up
  // only as wrong lines.
  WhenShown<CBbLineDlg>([&](CBbLineDlg* dlg) {
    shown = true;
    for (int id : {CBbLineDlg::IDC_TOP, CBbLineDlg::IDC_BOTTOM, CBbLineDlg::IDC_LEFT, CBbLineDlg::IDC_RIGHT}) {
      QTest::mouseClick(dlg->Item<QPushButton>(id), Qt::LeftButton);
      Click(dlg, CBbLineDlg::IDC_THICK);
      dlg->TakeColor(false, true, 0x000000);  // black from the colour popup
    }
    // With true as the first argument the colour goes to the cell backgrounds instead of a line.
    dlg->TakeColor(true, true, 0xCCFFFF);
    dlg->grab().save("/tmp/dlg828_window.png");
    QTest::mouseClick(dlg->Item<QPushButton>(IDOK), Qt::LeftButton);
  });
  action->trigger();
  ASSERT_TRUE(shown);
  // Cells 1 to 3 have their far edges at grid index 4, so the right frame is read at x = 4 and the
  // bottom frame at y = 4.
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(Line(1, i).first, 2);
    EXPECT_EQ(Line(4, i).first, 2);
    EXPECT_EQ(Line(i, 1).second, 2);
    EXPECT_EQ(Line(i, 4).second, 2);
  }
  // Point (2, 2) carries inner lines only, which the four outer buttons must leave alone.
  EXPECT_EQ(Line(2, 2), before[static_cast<std::size_t>(d().PointIndex(2, 2))]);
  EXPECT_EQ(d().m_cellBkColors[static_cast<std::size_t>(d().CellIndex(2, 2))], 0xCCFFFF);
  // The rendered sheet shows the thick frame: a dark run three pixels wide
  // on the range's left edge.
  view->MoveCaretCell(6, 10, false, 0);
  // Selected cells are drawn inverted, which would turn the light background dark and spoil the
  // pixel count below. Moving the caret away keeps its ring out of the picture as well.
  d().m_nSelMode = 0;
  view->viewport()->repaint();
  const QImage image = view->viewport()->grab().toImage();
  image.save("/tmp/report_line_dialog.png");
  // The cell rectangle is in sheet coordinates, so the scroll offset is subtracted to reach pixels
  // of the grabbed viewport. Half the height of row 2 keeps the scan clear of horizontal lines.
  const platform::Rect cell = view->GetCellRect(1, 2);
  const QPoint off = view->ScrollOffset();
  const int y = (cell.top + cell.bottom) / 2 - off.y();
  int dark = 0;
  // Looks at seven pixels, three on either side of the cell's left edge, so the exact placement of
  // the thick line does not matter.
  for (int x = cell.left - off.x() - 3; x <= cell.left - off.x() + 3; ++x)
    if (qGray(image.pixel(x, y)) < 64) ++dark;
  EXPECT_GE(dark, 3);
  // One undo step restores lines and backgrounds.
  Undo();
  EXPECT_EQ(d().m_gridLines, before);
  EXPECT_EQ(d().m_cellBkColors[static_cast<std::size_t>(d().CellIndex(2, 2))], 0xFFFFFF);
}

TEST_F(ReportLayoutTest, InsertAndDeleteRowsThroughTheMenuWithUndo) {
  view->MoveCaretCell(2, 4, false, 0);
  const CQzrnData before = d();
  WhenShown<CBbRowColDlg>([&](CBbRowColDlg* dlg) {
    Type(dlg, CBbRowColDlg::IDC_ROWS, "2");
    Type(dlg, CBbRowColDlg::IDC_COLS, "1");
    QTest::mouseClick(dlg->Item<QPushButton>(IDOK), Qt::LeftButton);
  });
  MenuAction(43302)->trigger();
  ASSERT_EQ(d().m_nRows, 62);
  ASSERT_EQ(d().m_nCols, 13);
  // Texts name their original place as "row,column". One column and two rows inserted at (2, 4)
  // push "4,2" to column 3, row 6.
  EXPECT_EQ(doc->GetCellText(3, 6, 0), "4,2");
  EXPECT_EQ(doc->GetCellText(2, 4, 0), "");
  ASSERT_FALSE(doc->m_structChanges.empty());
  EXPECT_TRUE(doc->isModified());
  // New cells are white, never the theme's colour.
  EXPECT_EQ(d().m_cellBkColors[static_cast<std::size_t>(d().CellIndex(2, 4))], 0xFFFFFF);
  Undo();
  EXPECT_EQ(d().m_nRows, 60);
  EXPECT_EQ(d().m_cellTexts, before.m_cellTexts);

  // Nothing to insert records nothing.
  const std::size_t steps = doc->m_undo.size();
  // OK is pressed with no counts typed.
  WhenShown<CBbRowColDlg>([&](CBbRowColDlg* dlg) { QTest::mouseClick(dlg->Item<QPushButton>(IDOK), Qt::LeftButton); });
  MenuAction(43302)->trigger();
  EXPECT_EQ(doc->m_undo.size(), steps);

  // Delete two rows from row 3 (1-based).
  WhenShown<CBbRowColDlg>([&](CBbRowColDlg* dlg) {
    Type(dlg, CBbRowColDlg::IDC_START_ROW, "3");
    Type(dlg, CBbRowColDlg::IDC_ROWS, "2");
    QTest::mouseClick(dlg->Item<QPushButton>(IDOK), Qt::LeftButton);
  });
  MenuAction(43317)->trigger();
  EXPECT_EQ(d().m_nRows, 58);
  // Row 3 in the dialog is index 2. Deleting indexes 2 and 3 brings the old row 4 up to index 2.
  EXPECT_EQ(doc->GetCellText(0, 2, 0), "4,0");
  Undo();
  EXPECT_EQ(d().m_nRows, 60);
  EXPECT_EQ(doc->GetCellText(0, 2, 0), "2,0");
}

TEST_F(ReportLayoutTest, AlignmentButtonsSpansAndCheckMarks) {
  SelectRange(1, 2, 3, 2);
  QAction* centreAcross = BarAction(43329);
  ASSERT_NE(centreAcross, nullptr);
  const std::size_t steps = doc->m_undo.size();
  centreAcross->trigger();
  for (int c = 1; c <= 3; ++c) {
    const std::size_t i = static_cast<std::size_t>(d().CellIndex(c, 2));
    EXPECT_EQ(d().m_cellAligns[i].first, 6);
    // Every cell of the span stores its first and last column, here 1 and 3, not just the leftmost
    // one.
    EXPECT_EQ(d().m_spanStarts[i].first, 1);
    EXPECT_EQ(d().m_spanEnds[i].first, 3);
  }
  EXPECT_EQ(doc->m_undo.size(), steps + 1);
  frame->updateCommandUi();
  EXPECT_TRUE(centreAcross->isChecked());
  EXPECT_FALSE(BarAction(43310)->isChecked());
  // Again: nothing to change, no step.
  centreAcross->trigger();
  EXPECT_EQ(doc->m_undo.size(), steps + 1);
  // Vertical span over rows, then its check mark.
  SelectRange(5, 3, 5, 6);
  BarAction(43335)->trigger();
  frame->updateCommandUi();
  EXPECT_TRUE(BarAction(43335)->isChecked());
  // Two steps are taken back, the span over rows and the centring; the repeated centring recorded
  // none.
  Undo();
  Undo();
  EXPECT_EQ(d().m_cellAligns[static_cast<std::size_t>(d().CellIndex(2, 2))].first, 0);
  // The dialog from the menu.
  view->MoveCaretCell(0, 0, false, 0);
  WhenShown<CBbAlignDlg>([&](CBbAlignDlg* dlg) {
    dlg->grab().save("/tmp/dlg826_window.png");
    QTest::mouseClick(dlg->Item<QRadioButton>(1042), Qt::LeftButton);
    QTest::mouseClick(dlg->Item<QPushButton>(IDOK), Qt::LeftButton);
  });
  MenuAction(43304)->trigger();
  EXPECT_EQ(d().m_cellAligns[0].first, 1);
}

TEST_F(ReportLayoutTest, SizesAndNumberFormatsThroughTheirDialogs) {
  SelectRange(1, 1, 2, 3);
  WhenShown<CBbSizeDlg>([&](CBbSizeDlg* dlg) {
    Type(dlg, CBbSizeDlg::IDC_HEIGHT, "12.5");
    Type(dlg, CBbSizeDlg::IDC_WIDTH, "40");
    QTest::mouseClick(dlg->Item<QPushButton>(IDOK), Qt::LeftButton);
  });
  MenuAction(43305)->trigger();
  // Sizes are stored as ten times the number typed: 12.5 gives 125 and 40 gives 400. Column 3 lies
  // outside the range and keeps its 200.
  EXPECT_EQ(d().m_rowHeights[2], 125);
  EXPECT_EQ(d().m_colWidths[1], 400);
  EXPECT_EQ(d().m_colWidths[3], 200);
  Undo();
  EXPECT_EQ(d().m_rowHeights[2], 80);
  EXPECT_EQ(d().m_colWidths[1], 200);

  // A Ctrl area joins the range; the dialog's 文字型 reaches every cell.
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, At(5, 8));
  ASSERT_FALSE(d().m_selAreas.empty());
  WhenShown<CBbNumFormatDlg>([&](CBbNumFormatDlg* dlg) {
    QTest::mouseClick(dlg->Item<QRadioButton>(CBbNumFormatDlg::IDC_TEXT), Qt::LeftButton);
    QTest::mouseClick(dlg->Item<QPushButton>(IDOK), Qt::LeftButton);
  });
  MenuAction(43318)->trigger();
  auto format = [&](int c, int r) { return d().m_cellFormats[static_cast<std::size_t>(d().CellIndex(c, r))]; };
  // The pair {-1, 0} is the text format; {2, 2} is what the untouched cells hold.
  EXPECT_EQ(format(1, 1), (QzCellPair{-1, 0}));
  EXPECT_EQ(format(5, 8), (QzCellPair{-1, 0}));
  EXPECT_EQ(format(0, 0), (QzCellPair{2, 2}));
  // Formats now differ over a wider range: 保持原状 keeps each.
  SelectRange(0, 0, 1, 1);
  WhenShown<CBbNumFormatDlg>([&](CBbNumFormatDlg* dlg) {
    EXPECT_TRUE(dlg->KeepsFormats());
    QTest::mouseClick(dlg->Item<QPushButton>(IDOK), Qt::LeftButton);
  });
  MenuAction(43318)->trigger();
  EXPECT_EQ(format(1, 1), (QzCellPair{-1, 0}));
  EXPECT_EQ(format(0, 0), (QzCellPair{2, 2}));
  // A single undo reaches the text format, so confirming the dialog with the formats kept recorded
  // no step.
  Undo();
  EXPECT_EQ(format(5, 8), (QzCellPair{2, 2}));
}

TEST_F(ReportLayoutTest, PrintOrderAndEditStates) {
  QAction* byRow = MenuAction(43325);
  QAction* byCol = MenuAction(43326);
  byRow->trigger();
  EXPECT_TRUE(doc->m_bPrintByRow);
  // The two orders exclude each other, and choosing the active one again clears it, leaving
  // neither set.
  byCol->trigger();
  EXPECT_TRUE(doc->m_bPrintByCol);
  EXPECT_FALSE(doc->m_bPrintByRow);
  byCol->trigger();
  EXPECT_FALSE(doc->m_bPrintByCol || doc->m_bPrintByRow);
  // F4 shows the fetch formulas; the child layer needs an open child table.
  QTest::keyClick(view, Qt::Key_F4);
  EXPECT_EQ(doc->m_nEditState, 1);
  EXPECT_TRUE(MenuAction(43316)->isChecked());
  EXPECT_FALSE(MenuAction(43314)->isEnabled());
  MenuAction(43313)->trigger();
  EXPECT_EQ(doc->m_nEditState, 0);
}

TEST_F(ReportLayoutTest, SizeComboGoesBlankOverMixedSizes) {
  // The escape prefix sets size 20 inside the cell's text; the neighbour has none and takes the
  // sheet's own size.
  d().m_cellTexts[static_cast<std::size_t>(d().CellIndex(1, 1))] = "\x1bP20\x1c" "甲";
  d().m_cellTexts[static_cast<std::size_t>(d().CellIndex(2, 1))] = "乙";
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, At(1, 1));
  EXPECT_EQ(frame->m_pFormatBar->m_pFontSizeCombo->currentText(), "20");
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ShiftModifier, At(2, 1));
  ASSERT_EQ(d().m_nSelMode, 2);
  // Sizes differ across the two cells, so the 20 shown after the first click must not linger.
  EXPECT_EQ(frame->m_pFormatBar->m_pFontSizeCombo->currentIndex(), -1);
  EXPECT_EQ(frame->m_pFormatBar->m_pFontSizeCombo->currentText(), "");
}

TEST_F(ReportLayoutTest, LayoutCommandsAreDisabledInAReadOnlyReport) {
  const int ids[] = {43302, 43303, 43304, 43305, 43317, 43318};
  for (int id : ids) EXPECT_TRUE(MenuAction(id)->isEnabled()) << id;
  doc->m_bReadOnly = true;
  for (int id : ids) EXPECT_FALSE(MenuAction(id)->isEnabled()) << id;
  frame->updateCommandUi();
  EXPECT_FALSE(BarAction(43329)->isEnabled());
  const auto aligns = d().m_cellAligns;
  // Called directly, past the disabled button, to show that the view itself refuses to change a
  // read-only report.
  view->ApplyAlignment(2);
  EXPECT_EQ(d().m_cellAligns, aligns);
}

}  // namespace
}  // namespace rntest
