// The format bar and the font commands in a report window opened from the
// report tree: combos, style toggles with Ctrl areas, zoom, read-only.

#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <QTreeWidget>

#include "report/qz_rn_child_frm.h"
#include "report/qz_rn_tree.h"
#include "report/qz_rn_view.h"
#include "report_doc_fixture.h"

namespace rntest {
namespace {

class ReportFormatTest : public ReportWindowFixture {
 protected:
  void SetText(int c, int r, const std::string& text) {
    doc->m_data.m_cellTexts[static_cast<std::size_t>(doc->m_data.CellIndex(c, r))] = text;
  }
  LOGFONT FontOf(int c, int r) const {
    LOGFONT f;
    std::uint32_t color = 0;
    doc->m_data.GetFontAt(doc->GetCellText(c, r, 0), 1, f, color);
    return f;
  }
  // Picks an item as the user does: the item is chosen and the list closes.
  static void Choose(QComboBox* box, const QString& text) {
    const int i = box->findText(text);
    ASSERT_GE(i, 0) << text.toStdString();
    box->setCurrentIndex(i);
    Q_EMIT box->activated(i);
    QCoreApplication::processEvents();
  }
};

TEST_F(ReportFormatTest, FontSizeComboChangesTheSelectedCellsInOneUndoStep) {
  CQzrnData& d = doc->m_data;
  SetText(1, 1, "收入");
  SetText(2, 1, "支出");
  SetText(3, 1, "合计");
  view->MoveCaretCell(1, 1, false, 0);
  QTest::keyClick(view, Qt::Key_Right, Qt::ShiftModifier | Qt::ControlModifier);
  ASSERT_EQ(d.m_nSelMode, 2);
  const std::size_t steps = doc->m_undo.size();
  Choose(frame->m_pFormatBar->m_pFontSizeCombo, "20");
  EXPECT_EQ(FontOf(1, 1).lfHeight, 20);
  EXPECT_EQ(FontOf(2, 1).lfHeight, 20);
  EXPECT_EQ(doc->m_undo.size(), steps + 1);
  EXPECT_TRUE(view->hasFocus());
  // The bar shows the size of the selection.
  EXPECT_EQ(frame->m_pFormatBar->m_pFontSizeCombo->currentText(), "20");
  // The position of the current cell follows it.
  view->MoveCaretCell(2, 1, false, 0);
  QTest::keyClick(view, Qt::Key_Right, Qt::ShiftModifier | Qt::ControlModifier);
  EXPECT_EQ(frame->GetPaneText(2), QString::fromUtf8("C栏,2行"));
  view->MoveCaretCell(1, 1, false, 0);
  // Undo restores both cells.
  QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(doc->GetCellText(1, 1, 0), "收入");
  EXPECT_EQ(doc->GetCellText(2, 1, 0), "支出");
  // A face from the name combo.
  view->MoveCaretCell(1, 1, false, 0);
  QTest::keyClick(view, Qt::Key_Right, Qt::ShiftModifier | Qt::ControlModifier);
  Choose(frame->m_pFormatBar->m_pFontNameCombo, QString::fromUtf8("黑体"));
  EXPECT_EQ(FontOf(2, 1).lfFaceName, "黑体");
}

TEST_F(ReportFormatTest, BoldButtonTogglesOverCtrlAreas) {
  CQzrnData& d = doc->m_data;
  SetText(0, 0, "甲");
  SetText(3, 4, "乙");
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, At(0, 0));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, At(3, 4));
  ASSERT_FALSE(d.m_selAreas.empty());
  QAction* bold = BarAction(32787);
  ASSERT_NE(bold, nullptr);
  frame->updateCommandUi();
  ASSERT_TRUE(bold->isEnabled());
  EXPECT_FALSE(bold->isChecked());
  const std::size_t steps = doc->m_undo.size();
  bold->trigger();
  EXPECT_EQ(FontOf(0, 0).lfWeight, 700);
  EXPECT_EQ(FontOf(3, 4).lfWeight, 700);
  EXPECT_EQ(doc->m_undo.size(), steps + 1);
  EXPECT_TRUE(doc->m_bBold);
  frame->updateCommandUi();
  EXPECT_TRUE(bold->isChecked());
  // Again: bold throughout becomes normal.
  bold->trigger();
  EXPECT_EQ(FontOf(0, 0).lfWeight, 400);
  EXPECT_EQ(FontOf(3, 4).lfWeight, 400);
  EXPECT_FALSE(doc->m_bBold);
  // Italic and underline by their buttons.
  BarAction(43308)->trigger();
  BarAction(43309)->trigger();
  EXPECT_EQ(FontOf(3, 4).lfItalic, 1);
  EXPECT_EQ(FontOf(3, 4).lfUnderline, 1);
}

TEST_F(ReportFormatTest, ZoomMarksModifiedOnlyWhenItChanges) {
  CQzrnData& d = doc->m_data;
  QComboBox* zoom = frame->m_pFormatBar->m_pZoomCombo;
  ASSERT_EQ(zoom->currentIndex(), (d.m_nScrFact - 25) / 25);
  const bool modified = doc->isModified();
  Choose(zoom, zoom->itemText(zoom->currentIndex()));
  EXPECT_EQ(doc->isModified(), modified);
  EXPECT_EQ(doc->m_nChanges[8], 0);
  Choose(zoom, "150%");
  EXPECT_EQ(d.m_nScrFact, 150);
  EXPECT_EQ(doc->m_nChanges[8], 1);
  EXPECT_TRUE(doc->isModified());
}

TEST_F(ReportFormatTest, FontCommandsAreDisabledInAReadOnlyReport) {
  frame->updateCommandUi();
  for (int id : {43301, 32787, 43308, 43309, 43336, 33354}) EXPECT_TRUE(app->queryCommand(id).enabled) << id;
  doc->m_bReadOnly = true;
  for (int id : {43301, 32787, 43308, 43309, 43336, 33354}) EXPECT_FALSE(app->queryCommand(id).enabled) << id;
  SetText(0, 0, "甲");
  view->MoveCaretCell(0, 0, false, 0);
  BarAction(32787)->trigger();
  EXPECT_EQ(doc->GetCellText(0, 0, 0), "甲");
}

TEST_F(ReportFormatTest, LinePresetsOnATwoByTwoRangeWithOneUndoStep) {
  CQzrnData& d = doc->m_data;
  auto line = [&](int x, int y) { return d.m_gridLines[static_cast<std::size_t>(d.PointIndex(x, y))]; };
  auto color = [&](int x, int y) { return d.m_gridColors[static_cast<std::size_t>(d.PointIndex(x, y))]; };
  view->MoveCaretCell(1, 1, false, 0);
  QTest::keyClick(view, Qt::Key_Down, Qt::ShiftModifier);
  d.m_rectSel.right = 2;  // a 2 x 2 range
  ASSERT_EQ(doc->NormalizedSel(), (QzRect{1, 1, 2, 2}));
  const std::vector<QzCellPair> before = d.m_gridLines;
  const std::size_t steps = doc->m_undo.size();
  BarAction(43336)->trigger();  // 框粗网细
  EXPECT_EQ(doc->m_undo.size(), steps + 1);
  for (int y : {1, 2}) {
    EXPECT_EQ(line(1, y).first, 2);  // left
    EXPECT_EQ(line(3, y).first, 2);  // right
    EXPECT_EQ(line(2, y).first, 1);  // inner vertical
  }
  for (int x : {1, 2}) {
    EXPECT_EQ(line(x, 1).second, 2);  // top
    EXPECT_EQ(line(x, 3).second, 2);  // bottom
    EXPECT_EQ(line(x, 2).second, 1);  // inner horizontal
    EXPECT_EQ(color(x, 2).second, 0);
  }
  // Outside the range nothing changed.
  EXPECT_EQ(line(0, 1), before[static_cast<std::size_t>(d.PointIndex(0, 1))]);
  // A picture with the range no longer selected.
  const QzRect sel = d.m_rectSel;
  d.m_nSelMode = 0;
  view->MoveCaretCell(5, 5, false, 0);
  view->viewport()->repaint();
  view->grab().save("/tmp/report_lines_thick.png");
  view->MoveCaretCell(1, 1, false, 0);
  d.m_nSelMode = 2;
  d.m_rectSel = sel;
  // The same preset again changes nothing and records nothing.
  BarAction(43336)->trigger();
  EXPECT_EQ(doc->m_undo.size(), steps + 1);
  // 去掉边框线 removes frame and inner lines; the frame colours stay.
  d.m_gridColors[static_cast<std::size_t>(d.PointIndex(1, 1))].first = 0x0000FF;
  app->dispatchCommand(33354);
  EXPECT_EQ(line(1, 1).first, 0);
  EXPECT_EQ(line(2, 1).first, 0);
  EXPECT_EQ(color(1, 1).first, 0x0000FF);
  // Undo twice restores the sheet's lines.
  QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
  QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(d.m_gridLines, before);
  // With a Ctrl area the line commands do nothing.
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, At(0, 0));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, At(3, 4));
  BarAction(43337)->trigger();
  EXPECT_EQ(d.m_gridLines, before);
}

}  // namespace
}  // namespace rntest
