#include "report/qz_rn_data.h"

#include <gtest/gtest.h>

#include "report/qz_rn_sample.h"

namespace {

TEST(QzrnData, NewSheetHasTheDefaults) {
  CQzrnData d;
  EXPECT_EQ(d.m_nRows, 0);
  EXPECT_EQ(d.m_nCols, 0);
  ASSERT_EQ(d.m_gridLines.size(), 1u);
  EXPECT_EQ(d.m_gridLines[0], (QzCellPair{1, 1}));
  EXPECT_EQ(d.m_gridColors[0], (QzColorPair{0xC0C0C0, 0xC0C0C0}));
  EXPECT_EQ(d.m_rectBound, (QzRect{200, 250, 200, 200}));
  EXPECT_EQ(d.m_rectStatic, (QzRect{1, 2, 1, 1}));
  EXPECT_EQ(d.m_sizePaper, (QzSize{2100, 2970}));
  EXPECT_EQ(d.m_nScrFact, 100);
  EXPECT_EQ(d.m_nLpFact, 100);
  EXPECT_EQ(d.m_strSignature, "Qzrn-> 1.0");
  EXPECT_TRUE(d.m_cellTexts.empty());
}

TEST(QzrnData, CopyKeepsTheTargetsVariables) {
  CQzrnData a;
  QzrnMakeSampleReport(a, 4, 3);
  CQzrnData b;
  b.m_vars.items = {{"#x", "1", 4, ""}};
  b = a;
  EXPECT_TRUE(b.EqualTexts(a));
  EXPECT_TRUE(b.EqualAttributes(a));
  EXPECT_TRUE(b.EqualPage(a));
  EXPECT_TRUE(b.EqualHeader(a));
  EXPECT_EQ(b.m_colBreaks, a.m_colBreaks);
  ASSERT_EQ(b.m_vars.items.size(), 1u);
  EXPECT_EQ(b.m_vars.items[0].name, "#x");
  CQzrnData c(a);
  EXPECT_TRUE(c.EqualTexts(a));
  EXPECT_TRUE(c.m_vars.items.empty());
}

struct PasteCase {
  const char* block;
  const char* before;  // cells of a 2 x 2 sheet, row by row, joined by '|'
  const char* after;
  const char* result;
};

std::string Cells(const CQzrnData& d) {
  std::string s;
  for (const auto& t : d.m_cellTexts) s += (s.empty() ? "" : "|") + t;
  return s;
}

TEST(QzrnData, PasteTextWritesTheBlockAndReturnsWhatItReplaced) {
  const PasteCase cases[] = {
      // A final line break ends the only row; the block is clipped to the sheet.
      {"x\ty\tz\n", "a|b|c|d", "x|y|c|d", "a\tb\n"},
      // A line without a break after the last break is no row.
      {"x\ny", "a|b|c|d", "x|b|c|d", "a\n"},
      // A single line without any break is one row.
      {"x", "a|b|c|d", "x|b|c|d", "a\n"},
      // CR LF, LF CR and CR are line breaks.
      {"x\r\ny\n\rz\r", "a|b|c|d", "x|b|y|d", "a\nc\n"},
      // Character 3 leaves a cell; an unchanged cell is reported as 3.
      {"\x03\tb\nq\n", "a|b|c|d", "a|b|q|", "\x03\t\x03\nc\td\n"},
      // The first line gives the block's width.
      {"x\n\ty\n", "a|b|c|d", "x|b||d", "a\nc\n"},
  };
  for (const auto& t : cases) {
    CQzrnData d;
    d.m_nRows = d.m_nCols = 2;
    d.m_cellTexts.clear();
    std::string before = t.before;
    for (std::size_t s = 0, e; s <= before.size(); s = e + 1) {
      e = before.find('|', s);
      if (e == std::string::npos) e = before.size();
      d.m_cellTexts.push_back(before.substr(s, e - s));
    }
    const std::string result = d.PasteText(t.block, 0, 0);
    EXPECT_EQ(Cells(d), t.after) << t.block;
    EXPECT_EQ(result, t.result) << t.block;
    // Pasting the result back restores the sheet.
    d.PasteText(result, 0, 0);
    EXPECT_EQ(Cells(d), t.before) << t.block;
  }
}

TEST(QzrnData, PasteIntoOneCellSheet) {
  CQzrnData d;
  d.m_nRows = d.m_nCols = 1;
  d.m_cellTexts = {"old"};
  EXPECT_EQ(d.PasteText("a\tb\n", 0, 0), "old\n");
  EXPECT_EQ(d.m_cellTexts[0], "a");
}

TEST(QzrnData, GetChangedRange) {
  CQzrnData a, b;
  QzrnSizeSheet(a, 2, 3);
  QzrnSizeSheet(b, 2, 3);
  QzRect r{9, 9, 9, 9};
  EXPECT_EQ(a.GetChangedRange(b, r), "");
  EXPECT_EQ(r, (QzRect{2, 1, 0, 0}));

  b.m_cellTexts[static_cast<std::size_t>(b.CellIndex(1, 0))] = "x";
  b.m_cellTexts[static_cast<std::size_t>(b.CellIndex(2, 1))] = "y";
  EXPECT_EQ(a.GetChangedRange(b, r), "x\t\x03\n\x03\ty\n");
  EXPECT_EQ(r, (QzRect{1, 0, 2, 1}));

  // Sheets of different shapes compare over their common part.
  CQzrnData c;
  QzrnSizeSheet(c, 1, 5);
  c.m_cellTexts[4] = "far";
  c.m_cellTexts[1] = "x";
  EXPECT_EQ(a.GetChangedRange(c, r), "x\n");
  EXPECT_EQ(r, (QzRect{1, 0, 1, 0}));

  CQzrnData empty;
  r = QzRect{7, 7, 7, 7};
  EXPECT_EQ(a.GetChangedRange(empty, r), "");
  EXPECT_EQ(r, (QzRect{7, 7, 7, 7}));
}

}  // namespace
