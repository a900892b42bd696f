// Undo and redo of the report editor: the stack cap, the counters, block
// payloads that keep every character, structure snapshots and the child
// tables.

#include <gtest/gtest.h>

#include "report/qz_rn_doc.h"
#include "report/qz_rn_sample.h"
#include "report_doc_fixture.h"

namespace {

// True when each change counter in m_nChanges is back at zero. The tests use it to show that undo
// takes back the count its step added when it was pushed.
bool AllZero(const CQzrnDoc& doc) {
  for (int n : doc.m_nChanges)
    if (n != 0) return false;
  return true;
}

// Inserts `count` empty rows at `at` (texts and sizes only), as the insert
// command leaves the mother table, with its undo step.
void InsertRows(CQzrnDoc& doc, int at, int count) {
  // The step is recorded before the sheet is resized, because undo must bring back the sheet as it
  // stands now. A change reads {column, row, columns, rows}, positive for an insertion and
  // negative for a deletion.
  doc.PushStructureUndo({0, at, 0, count});
  doc.m_structChanges.push_back({0, at, 0, count});
  CQzrnData old = doc.m_data;
  QzrnSizeSheet(doc.m_data, old.m_nRows + count, old.m_nCols);
  // Rows above `at` keep their place and the others move down by `count`: with at 1 and count 2,
  // row 1 lands in row 3. The texts are read from the copy because both sheets' rows overlap in
  // the one array.
  for (int r = 0; r < old.m_nRows; ++r)
    for (int c = 0; c < old.m_nCols; ++c)
      doc.m_data.m_cellTexts[static_cast<std::size_t>(doc.m_data.CellIndex(c, r < at ? r : r + count))] =
          old.m_cellTexts[static_cast<std::size_t>(old.CellIndex(c, r))];
}

TEST(QzrnUndo, TwentyStepsAndCountersComeBack) {
  CQzrnDoc doc;
  QzrnSizeSheet(doc.m_data, 5, 5);
  // Steps 0, 3, 6 and so on are size steps (kind 3), the rest text steps (kind 0). The 21st push
  // exceeds the cap of 20, so step 0, a size step, falls off the bottom of the stack.
  for (int i = 0; i < 21; ++i) {
    ReportUndoRecord rec;
    rec.nKind = i % 3 == 0 ? 3 : 0;
    rec.sText = rec.nKind == 3 ? "0 1 200\n" : std::to_string(i);
    doc.m_data.m_nCurCol = i % 5;
    doc.PushUndo(rec, true, true, true);
  }
  EXPECT_EQ(doc.m_undo.size(), 20u);
  EXPECT_FALSE(AllZero(doc));
  // ReplayUndo(true) undoes and ReplayUndo(false) redoes one step. Each returns the kind of the
  // step it replayed, or a negative number when none is left, which ends this loop.
  int undone = 0;
  while (doc.ReplayUndo(true) >= 0) ++undone;
  EXPECT_EQ(undone, 20);
  EXPECT_TRUE(doc.m_undo.empty());
  EXPECT_EQ(doc.m_redo.size(), 20u);
  // The dropped first step's count stays (a size step: counter 4); every
  // other step came back.
  int total = 0;
  for (int n : doc.m_nChanges) total += n;
  EXPECT_EQ(total, 1);
  EXPECT_EQ(doc.m_nChanges[4], 1);
  // A new edit empties the redo side.
  ReportUndoRecord rec;
  rec.sText = "x";
  doc.PushUndo(rec, true, true, true);
  EXPECT_TRUE(doc.m_redo.empty());
}

TEST(QzrnUndo, ClosedTypingRecordStillBalances) {
  CQzrnDoc doc;
  QzrnSizeSheet(doc.m_data, 2, 2);
  doc.m_nEditState = 1;
  ReportUndoRecord rec;
  rec.nKind = 1;
  doc.PushUndo(rec, true, true, true);
  // Closing turns the open typing record (kind 1) into a finished text step (kind 0). The push has
  // already counted it in counter 1, and closing must not count it a second time.
  doc.CloseTypingUndo();
  EXPECT_EQ(doc.m_undo.back().nKind, 0);
  EXPECT_EQ(doc.m_nChanges[1], 1);
  // The layer being edited is switched away before the undo. The step must still lower counter 1,
  // which its push raised, and not the counter of the layer now in use.
  doc.m_nEditState = 0;
  EXPECT_EQ(doc.ReplayUndo(true), 0);
  EXPECT_EQ(doc.m_nEditState, 1);  // the layer of the step
  EXPECT_TRUE(AllZero(doc));
  // Read-only documents move no counter.
  doc.m_bReadOnly = true;
  doc.PushUndo(rec, true, true, true);
  EXPECT_TRUE(AllZero(doc));
}

TEST(QzrnUndo, BlocksKeepLineBreaksTabsAndTheUnchangedMark) {
  CQzrnDoc doc;
  QzrnSizeSheet(doc.m_data, 4, 4);
  CQzrnData& d = doc.m_data;
  // The text holds the very characters a payload could mistake for its own row breaks, cell breaks
  // or unchanged mark, so undo must return them as content.
  d.m_cellTexts[5] = "两行\n文本\t含\x03";
  d.m_cellTexts[6] = "a\x01" "get(A1)";
  const CQzrnData before = d;
  d.m_cellTexts[5].clear();
  d.m_cellTexts[6] = "b";
  d.m_cellTexts[10] = "c";
  // Unlike a structure step, a block step is pushed after the edit: it compares the earlier copy
  // with the present sheet. Cells 5, 6 and 10 of a sheet four columns wide are (1,1), (2,1) and
  // (2,2) as column and row, so the block starts at column 1, row 1.
  ASSERT_TRUE(doc.PushBlockUndo(before));
  EXPECT_EQ(doc.m_undo.back().nCol, 1);
  EXPECT_EQ(doc.m_undo.back().nRow, 1);
  EXPECT_EQ(doc.ReplayUndo(true), 2);
  EXPECT_EQ(d.m_cellTexts[5], "两行\n文本\t含\x03");
  EXPECT_EQ(d.m_cellTexts[6], "a\x01" "get(A1)");  // every layer
  EXPECT_EQ(d.m_cellTexts[10], "");
  EXPECT_EQ(doc.ReplayUndo(false), 2);
  EXPECT_EQ(d.m_cellTexts[6], "b");
  EXPECT_EQ(d.m_cellTexts[10], "c");
  // A second undo after the redo shows that the counters balance over a full round and not just on
  // the first undo.
  EXPECT_EQ(doc.ReplayUndo(true), 2);
  EXPECT_TRUE(AllZero(doc));
}

TEST(QzrnUndo, SizesAlignmentsLinesAndFormats) {
  CQzrnDoc doc;
  QzrnSizeSheet(doc.m_data, 3, 3);
  CQzrnData& d = doc.m_data;
  const auto widths = d.m_colWidths;
  const auto heights = d.m_rowHeights;
  d.m_colWidths[1] = 555;
  d.m_rowHeights[2] = 0;
  ReportUndoRecord rec;
  ASSERT_TRUE(doc.BuildSizeUndo(widths, heights, rec));
  // Each payload line is axis, index and old size, with axis 0 for columns and 1 for rows. Column
  // 1 went from 200 to 555 and row 2 from 80 to 0, so the old 200 and 80 are what is kept.
  EXPECT_EQ(rec.sText, "0 1 200\n1 2 80\n");
  doc.PushUndo(rec, true, true, true);
  const auto aligns = d.m_cellAligns;
  d.m_cellAligns[4] = {2, 1};
  ASSERT_TRUE(doc.BuildAlignUndo(aligns, d.m_spanStarts, d.m_spanEnds, rec));
  doc.PushUndo(rec, true, true, true);
  const auto lines = d.m_gridLines;
  const auto bk = d.m_cellBkColors;
  d.m_gridLines[0] = {2, 2};
  d.m_cellBkColors[8] = 0x00FFFF;
  ASSERT_TRUE(doc.BuildLineUndo(lines, d.m_gridColors, bk, rec));
  doc.PushUndo(rec, true, true, true);
  d.m_nSelMode = 0;
  rec.sText = doc.SetNumberFormat(0, 0, true);
  // SetNumberFormat hands back only the payload text, so the kind has to be set here; the record
  // still carries what the line step left in it.
  rec.nKind = 6;
  doc.PushUndo(rec, true, true, true);
  // The steps come off newest first: format, lines, alignment, sizes.
  for (int i = 0; i < 4; ++i) EXPECT_GE(doc.ReplayUndo(true), 0);
  EXPECT_EQ(d.m_colWidths, widths);
  EXPECT_EQ(d.m_rowHeights, heights);
  EXPECT_EQ(d.m_cellAligns, aligns);
  EXPECT_EQ(d.m_gridLines, lines);
  EXPECT_EQ(d.m_cellBkColors, bk);
  EXPECT_EQ(d.m_cellFormats[0], (QzCellPair{2, 2}));
  EXPECT_TRUE(AllZero(doc));
  for (int i = 0; i < 4; ++i) EXPECT_GE(doc.ReplayUndo(false), 0);
  EXPECT_EQ(d.m_colWidths[1], 555);
  EXPECT_EQ(d.m_cellBkColors[8], 0x00FFFF);
  // Malformed payloads are read safely.
  rec.nKind = 3;
  // A row index far beyond the sheet, a negative column index and a line without numbers. No
  // expectation follows; the test asks only that the call returns.
  rec.sText = "1 99999999 5\n0 -4 3\nxx\n";
  doc.ApplySizeUndo(rec);
}

TEST(QzrnUndo, StructureUndoKeepsPasswordsAndSettings) {
  CQzrnDoc doc;
  QzrnSizeSheet(doc.m_data, 3, 2);
  doc.m_data.m_cellTexts[2] = "r1";
  InsertRows(doc, 1, 2);
  EXPECT_EQ(doc.m_data.m_nRows, 5);
  // These are set after the insertion was recorded, so the sheet kept for undo lacks them. Undo
  // must carry them over from the current sheet instead of putting the old values back.
  doc.m_data.m_strWritePsd = "secret";
  doc.m_data.m_nScrFact = 150;
  doc.m_data.m_strNote = "汇总程序";
  doc.m_data.m_selAreas = {{0, 0, 1, 4}};
  EXPECT_EQ(doc.ReplayUndo(true), 10);
  EXPECT_EQ(doc.m_data.m_nRows, 3);
  EXPECT_EQ(doc.m_data.m_cellTexts[2], "r1");
  EXPECT_EQ(doc.m_data.m_strWritePsd, "secret");
  EXPECT_EQ(doc.m_data.m_nScrFact, 150);
  EXPECT_EQ(doc.m_data.m_strNote, "汇总程序");
  // The selected area reached row 4, which the sheet of three rows no longer has, so undo drops
  // the selection.
  EXPECT_TRUE(doc.m_data.m_selAreas.empty());
  // The five-row sheet that undo replaced is kept here, and the redo below takes it back.
  EXPECT_EQ(doc.m_redoSheets.size(), 1u);
  EXPECT_EQ(doc.ReplayUndo(false), 10);
  EXPECT_EQ(doc.m_data.m_nRows, 5);
  EXPECT_EQ(doc.m_data.m_strWritePsd, "secret");
}

// Deletes `count` rows at `at` as the delete command does, with its undo
// step and its pending change.
void DeleteRows(CQzrnDoc& doc, int at, int count) {
  // The count is negative in the recorded change but positive in the call to DeleteRowsCols. As
  // with an insertion, the step must be pushed while the rows are still there.
  const StructureChange change{0, at, 0, -count};
  doc.PushStructureUndo(change);
  doc.m_structChanges.push_back(change);
  doc.DeleteRowsCols(0, at, 0, count);
}

// Writes the pending structure changes in list order, each as {column, row, columns, rows}, so
// that a test can check their order as well as their content.
std::string Pending(const CQzrnDoc& doc) {
  std::string out;
  for (const StructureChange& c : doc.m_structChanges)
    out += "{" + std::to_string(c.nCol) + "," + std::to_string(c.nRow) + "," + std::to_string(c.nCols) + "," +
           std::to_string(c.nRows) + "}";
  return out;
}

TEST(QzrnUndo, StructureStepsLeaveOnlyTheChangesChildTablesStillNeed) {
  CQzrnDoc doc;
  QzrnSizeSheet(doc.m_data, 6, 3);
  DeleteRows(doc, 1, 2);
  ASSERT_EQ(Pending(doc), "{0,1,0,-2}");
  // Not saved yet: undo takes the pending deletion back, redo makes it again.
  EXPECT_EQ(doc.ReplayUndo(true), 10);
  EXPECT_EQ(Pending(doc), "");
  EXPECT_EQ(doc.ReplayUndo(false), 10);
  EXPECT_EQ(Pending(doc), "{0,1,0,-2}");
  // Saved (the save empties the list): undo needs the reverse change, and a
  // redo before the next save takes that back again.
  doc.m_structChanges.clear();
  // The save has already taken two rows out at row 1, so dropping a list entry is not enough: undo
  // has to queue an insertion of two rows there.
  EXPECT_EQ(doc.ReplayUndo(true), 10);
  EXPECT_EQ(Pending(doc), "{0,1,0,2}");
  EXPECT_EQ(doc.ReplayUndo(false), 10);
  EXPECT_EQ(Pending(doc), "");
  // Two unsaved steps come off in turn; an older saved one gets its reverse.
  EXPECT_EQ(doc.ReplayUndo(true), 10);
  InsertRows(doc, 0, 1);
  DeleteRows(doc, 2, 1);
  EXPECT_EQ(Pending(doc), "{0,1,0,2}{0,0,0,1}{0,2,0,-1}");
  EXPECT_EQ(doc.ReplayUndo(true), 10);
  EXPECT_EQ(doc.ReplayUndo(true), 10);
  // Both unsaved steps removed their own entries from the end of the list. The insertion queued
  // for the saved deletion stays, since no save has carried it out yet.
  EXPECT_EQ(Pending(doc), "{0,1,0,2}");
  EXPECT_EQ(doc.m_data.m_nRows, 6);
}

TEST(QzrnUndo, UndoingADeletionBringsBackBreaksAndFixedRowsAndColumns) {
  CQzrnDoc doc;
  QzrnSizeSheet(doc.m_data, 6, 3);
  CQzrnData& d = doc.m_data;
  d.m_rowBreaks = {4};
  d.m_colBreaks = {2};
  d.m_rectStatic = {1, 3, 1, 2};
  // One change removes column 2 and rows 3 to 5 together. Row break 4 and column break 2 both lie
  // in the deleted part, and the last number of m_rectStatic drops from 2 to 0. Undo must restore
  // these from the kept sheet, as they cannot be worked out from the change.
  const StructureChange change{2, 3, -1, -3};
  doc.PushStructureUndo(change);
  doc.m_structChanges.push_back(change);
  doc.DeleteRowsCols(2, 3, 1, 3);
  ASSERT_TRUE(d.m_rowBreaks.empty());
  ASSERT_TRUE(d.m_colBreaks.empty());
  ASSERT_EQ(d.m_rectStatic, (QzRect{1, 3, 1, 0}));
  EXPECT_EQ(doc.ReplayUndo(true), 10);
  EXPECT_EQ(d.m_nRows, 6);
  EXPECT_EQ(d.m_rowBreaks, (std::vector<std::int32_t>{4}));
  EXPECT_EQ(d.m_colBreaks, (std::vector<std::int32_t>{2}));
  EXPECT_EQ(d.m_rectStatic, (QzRect{1, 3, 1, 2}));
  // Redo brings the shape after the deletion back, its breaks included.
  EXPECT_EQ(doc.ReplayUndo(false), 10);
  EXPECT_EQ(d.m_nRows, 3);
  EXPECT_TRUE(d.m_rowBreaks.empty());
  EXPECT_EQ(d.m_rectStatic, (QzRect{1, 3, 1, 0}));
}

TEST(QzrnUndo, FontChangesRecordAStepOnlyWhenSomethingChanges) {
  CQzrnDoc doc;
  QzrnSizeSheet(doc.m_data, 2, 2);
  doc.m_data.m_cellTexts = {"a", "b", "c", "d"};
  LOGFONT bold = CQzrnDocModel::DefaultTextState().font;
  bold.lfWeight = 700;
  doc.m_data.m_nSelMode = 2;
  // The selection runs from column 0 to column 1 of row 0, which is cells 0 and 1. The font code
  // goes in front of each cell's text, so the step is recorded as a block of texts (kind 2).
  doc.m_data.m_rectSel = {0, 0, 1, 0};
  EXPECT_TRUE(doc.ApplyFont(bold, 0, "\x1bG"));
  EXPECT_EQ(doc.m_data.m_cellTexts[1], "\x1bG" "b");
  EXPECT_EQ(doc.m_undo.size(), 1u);
  EXPECT_EQ(doc.m_undo.back().nKind, 2);
  // The same change again changes nothing and records nothing.
  EXPECT_TRUE(doc.ApplyFont(bold, 0, "\x1bG"));
  EXPECT_EQ(doc.m_undo.size(), 1u);
  EXPECT_EQ(doc.ReplayUndo(true), 2);
  EXPECT_EQ(doc.m_data.m_cellTexts[0], "a");
  EXPECT_EQ(doc.m_data.m_cellTexts[1], "b");
}

// These tests run against a stored report, because child tables follow structure changes only when
// the mother is saved.
class QzrnUndoChildren : public rntest::ReportFixture {};

TEST_F(QzrnUndoChildren, UndoingSavedInsertsKeepsChildTablesInStep) {
  AddReport(5, "月报", 4, 2);
  AddChild(5, "1", "一月", 4, 2);
  CQzrnDoc* doc = Template()->OpenReport(nullptr, true, 5, "", false, true);
  ASSERT_NE(doc, nullptr);
  const auto child = [this](int x, int y) {
    return Value("Select sValue From bbInfo6 Where nNo=5 And sSubNo='1' And nx=" + std::to_string(x) +
                 " And ny=" + std::to_string(y));
  };
  InsertRows(*doc, 1, 1);
  InsertRows(*doc, 3, 2);
  ASSERT_TRUE(doc->doFileSave());
  // The first insert moves old rows 1, 2, 3 to 2, 3, 4; the second moves those at 3 and 4 to 5 and
  // 6. Old row 2 is then row 5, stored as ny 6 because the table counts from 1.
  EXPECT_EQ(child(1, 6), "1:2,0");  // the child follows both inserts
  EXPECT_EQ(doc->ReplayUndo(true), 10);
  EXPECT_EQ(doc->ReplayUndo(true), 10);
  // The save emptied the list, so each undo queues a reverse change, the later insert first.
  // Removing rows 3 and 4 and then row 1 brings the child back to its four rows; in the other
  // order old row 2 would be lost.
  EXPECT_EQ(doc->m_structChanges.size(), 2u);
  ASSERT_TRUE(doc->doFileSave());
  EXPECT_EQ(Count("Select -nRowNum From bbInfo Where nNo=5"), 4);
  for (int r = 0; r < 4; ++r) EXPECT_EQ(child(1, r + 1), "1:" + std::to_string(r) + ",0") << r;
  EXPECT_EQ(CQzrnDocModel::GetPlainLayer(doc->m_data.m_cellTexts[2], 0), "1,0");
}

TEST_F(QzrnUndoChildren, UnsavedDeletionUndoneKeepsChildValues) {
  AddReport(5, "月报", 4, 2);
  AddChild(5, "1", "一月", 4, 2);
  CQzrnDoc* doc = Template()->OpenReport(nullptr, true, 5, "", false, true);
  ASSERT_NE(doc, nullptr);
  const auto child = [this](int x, int y) {
    return Value("Select sValue From bbInfo6 Where nNo=5 And sSubNo='1' And nx=" + std::to_string(x) +
                 " And ny=" + std::to_string(y));
  };
  DeleteRows(*doc, 1, 2);
  // The undo must leave nothing pending. If the deletion and an insertion both reached the child
  // at the save, rows 1 and 2 would come back empty, as the child's values are not in the mother's
  // sheet.
  EXPECT_EQ(doc->ReplayUndo(true), 10);
  ASSERT_TRUE(doc->doFileSave());
  EXPECT_EQ(Count("Select -nRowNum From bbInfo Where nNo=5"), 4);
  for (int r = 0; r < 4; ++r) EXPECT_EQ(child(1, r + 1), "1:" + std::to_string(r) + ",0") << r;
  // Redone after that save, the deletion reaches the child at the next one.
  EXPECT_EQ(doc->ReplayUndo(false), 10);
  ASSERT_TRUE(doc->doFileSave());
  EXPECT_EQ(Count("Select -nRowNum From bbInfo Where nNo=5"), 2);
  EXPECT_EQ(child(1, 1), "1:0,0");
  // With rows 1 and 2 gone, old row 3 moves up to the second row.
  EXPECT_EQ(child(1, 2), "1:3,0");
}

}  // namespace
