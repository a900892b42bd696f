// Editing the formula, audit and child layers of cells that do not hold
// those layers yet (texts of one layer, as report files and new rows keep
// them): a command that changes no text leaves the cells, the undo stack
// and the modified state as they were.

#include <QTest>

#include "report_doc_fixture.h"

namespace rntest {
namespace {

// Bold over the selection in the fetch-formula layer: the codes belong to
// the display text alone, so nothing changes whatever the cells hold.
TEST(QzrnLayerEdit, FontChangeInAnotherLayerChangesNothing) {
  CQzrnDoc doc;
  QzrnSizeSheet(doc.m_data, 2, 2);
  doc.m_data.m_cellTexts = {"", "abc", "x\x01y", "\x1bGq\x01\x01"};
  const std::vector<std::string> before = doc.m_data.m_cellTexts;
  LOGFONT bold = CQzrnDocModel::DefaultTextState().font;
  bold.lfWeight = 700;
  for (int layer : {1, 2, 3}) {
    doc.m_nEditState = layer;
    doc.m_data.m_nSelMode = 2;
    doc.m_data.m_rectSel = {0, 0, 1, 1};
    EXPECT_TRUE(doc.ApplyFont(bold, 0, "\x1bG")) << layer;
    // The text selection of one cell likewise.
    doc.m_data.m_nSelMode = 1;
    doc.m_data.m_nCurCol = 1;
    doc.m_data.m_nSelStart = 0;
    doc.m_data.m_nSelEnd = 3;
    EXPECT_FALSE(doc.ApplyFont(bold, 0, "\x1bG")) << layer;
    EXPECT_EQ(doc.m_data.m_cellTexts, before) << layer;
    EXPECT_TRUE(doc.m_undo.empty()) << layer;
    EXPECT_FALSE(doc.HasChanges()) << layer;
  }
  // A formula layer that holds text is not touched either; the display
  // text still takes the change.
  doc.m_nEditState = 0;
  doc.m_data.m_nSelMode = 2;
  EXPECT_TRUE(doc.ApplyFont(bold, 0, "\x1bG"));
  EXPECT_EQ(doc.m_data.m_cellTexts[1], "\x1bGabc");
  EXPECT_EQ(doc.m_data.m_cellTexts[2], "\x1bGx\x01y");
  EXPECT_EQ(doc.m_undo.size(), 1u);
}

// Writing a layer with the text it already holds leaves the stored text;
// a new text still goes into its layer.
TEST(QzrnLayerEdit, SettingALayerToItsOwnTextKeepsTheCell) {
  const std::string sep(1, '\x01');
  CQzrnDoc doc;
  QzrnSizeSheet(doc.m_data, 1, 2);
  doc.m_data.m_cellTexts = {"abc", "d" + sep + "A1"};
  struct Case {
    int col, layer;
    std::string text, stored;
  };
  const Case cases[] = {{0, 1, "", "abc"},
                        {0, 2, "", "abc"},
                        {0, 3, "", "abc"},
                        {0, 0, "abc", "abc"},
                        {1, 1, "A1", "d" + sep + "A1"},
                        {1, 3, "", "d" + sep + "A1"},
                        {0, 2, "B2", "abc" + sep + sep + "B2"},
                        {1, 1, "", "d" + sep}};
  for (const Case& c : cases) {
    doc.m_nEditState = c.layer;
    doc.SetCellText(c.col, 0, c.text);
    EXPECT_EQ(doc.m_data.m_cellTexts[static_cast<std::size_t>(c.col)], c.stored)
        << c.col << " layer " << c.layer << " [" << c.text << "]";
  }
}

// In a report window: Delete over cells without formulas in the
// fetch-formula layer is no edit; the report is not modified.
class LayerEditWindowTest : public ReportWindowFixture {};

TEST_F(LayerEditWindowTest, DeletingEmptyFormulasIsNoEdit) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      d().m_cellTexts[static_cast<std::size_t>(d().CellIndex(c, r))] =
          "文" + std::to_string(r * 3 + c);
  ASSERT_FALSE(doc->isModified());
  const std::vector<std::string> before = d().m_cellTexts;
  frame->updateCommandUi();
  ASSERT_TRUE(app->dispatchCommand(43316));  // 取数公式编辑状态
  ASSERT_EQ(doc->m_nEditState, 1);
  view->MoveCaretCell(0, 0, false, 0);
  QTest::keyClick(view, Qt::Key_Down, Qt::ShiftModifier);
  QTest::keyClick(view, Qt::Key_Right, Qt::ShiftModifier);
  ASSERT_EQ(d().m_nSelMode, 2);
  QTest::keyClick(view, Qt::Key_Delete);
  EXPECT_EQ(d().m_cellTexts, before);
  EXPECT_TRUE(doc->m_undo.empty());
  EXPECT_FALSE(doc->isModified());
  frame->updateCommandUi();
  EXPECT_FALSE(MenuAction(platform::cmd::EditUndo)->isEnabled());
}

}  // namespace
}  // namespace rntest
