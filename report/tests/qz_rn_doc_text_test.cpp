#include <gtest/gtest.h>

#include "report/qz_rn_doc_model.h"
#include "report/qz_rn_sample.h"

namespace {

const std::string G = "\x1bG";
const std::string H = "\x1bH";

TEST(QzrnText, InsertDeleteAndCut) {
  const struct {
    std::string text, inserted;
    int pos;
    std::string out;
    int posOut;
  } inserts[] = {
      {G + "ab", "x", 1, G + "axb", 2},
      {G + "ab", "x", 0, G + "xab", 1},
      {"a" + G + "b", "x", 1, "ax" + G + "b", 2},  // before the codes that follow
      {"中文", "字", 2, "中字文", 4},
      {"", "中", 0, "中", 2},
  };
  for (const auto& c : inserts) {
    std::string t = c.text;
    int pos = c.pos;
    CQzrnDocModel::InsertTextAt(t, c.inserted, pos);
    EXPECT_EQ(t, c.out) << c.text;
    EXPECT_EQ(pos, c.posOut) << c.text;
  }
  const struct {
    std::string text;
    int pos, count;
    std::string out;
    int posOut;
  } deletes[] = {
      {"a中b", 3, -1, "ab", 1},   // Backspace over a Chinese character: both bytes, back by 2
      {"a中b", 1, 1, "ab", 1},    // Delete before it
      {"ab中", 1, -1, "b中", 0},  // after a single-byte character: one byte
      {"ab" + G + "c", 3, -1, "ab", 2},  // the codes after the last character go
      {"ab", 0, -1, "ab", 0},
      {G + H + "ab", 2, 1, "ab", 2},  // normalised
  };
  for (const auto& c : deletes) {
    std::string t = c.text;
    int pos = c.pos;
    CQzrnDocModel::DeleteTextChars(t, pos, c.count);
    EXPECT_EQ(t, c.out) << c.text << " " << c.pos << " " << c.count;
    EXPECT_EQ(pos, c.posOut) << c.text;
  }
  std::string t = "a" + G + "bc" + H + "d";
  EXPECT_EQ(CQzrnDocModel::CutTextSpan(t, 3, 1), "bc");
  EXPECT_EQ(t, "ad");  // d keeps its (plain) look
  t = "ab" + G + "cd";
  EXPECT_EQ(CQzrnDocModel::CutTextSpan(t, 1, 3), "bc");
  EXPECT_EQ(t, "a" + G + "d");  // d stays bold
}

TEST(QzrnText, NormalizeAndCodeStrings) {
  EXPECT_EQ(CQzrnDocModel::NormalizeCodes(G + H + "ab"), "ab");
  EXPECT_EQ(CQzrnDocModel::NormalizeCodes("ab" + G), "ab");
  EXPECT_EQ(CQzrnDocModel::NormalizeCodes(G), G);
  EXPECT_EQ(CQzrnDocModel::NormalizeCodes("a" + G + "\x1bP20\x1c" + H + "b"), "a\x1bP20\x1c" "b");
  LOGFONT a = CQzrnDocModel::DefaultTextState().font, b = a;
  a.lfWeight = 600;
  b.lfWeight = 400;
  EXPECT_EQ(CQzrnDocModel::BuildCodeString(a, b, 0, 0), "");
  b.lfWeight = 700;
  b.lfHeight = 20;
  EXPECT_EQ(CQzrnDocModel::BuildCodeString(a, b, 0, 255), "\x1bQ255\x1c\x1bP20\x1c" + G);
  EXPECT_TRUE(CQzrnDocModel::CodeConflicts(H, G));
  EXPECT_FALSE(CQzrnDocModel::CodeConflicts("\x1b" "A", G));
  EXPECT_EQ(CQzrnDocModel::StripConflictingCodes("a" + H + "b\x1b" "A", G), "ab\x1b" "A");
}

TEST(QzrnText, FontChanges) {
  const LOGFONT bold = [] {
    LOGFONT f = CQzrnDocModel::DefaultTextState().font;
    f.lfWeight = 700;
    return f;
  }();
  std::string t = "abc";
  CQzrnDocModel::ApplyFontToText(t, 1, 2, bold, 0, G);
  EXPECT_EQ(t, "a" + G + "b" + H + "c");
  // An empty span: the new codes are followed at once by the restoring ones,
  // so the look is unchanged and a character typed there looks like "a".
  t = "abc";
  CQzrnDocModel::ApplyFontToText(t, 1, 1, bold, 0, G);
  EXPECT_EQ(CQzrnDocModel::NormalizeCodes(t), "abc");
  int pos = 1;
  CQzrnDocModel::InsertTextAt(t, "x", pos);
  LOGFONT f;
  std::uint32_t c = 0;
  CQzrnDocModel::ParseCodes(t, 2, f, c);
  EXPECT_EQ(f.lfWeight, 400);
  // Over the whole text the codes lead it.
  t = "ab";
  CQzrnDocModel::ApplyFontToText(t, 0, 2, bold, 0, G);
  EXPECT_EQ(t, G + "ab");
}

TEST(QzrnText, SelectionFormatMixesDifferingAttributes) {
  CQzrnDocModel m;
  QzrnSizeSheet(m.m_data, 2, 2);
  m.m_data.m_cellTexts[0] = "a" + G + "b";
  m.m_data.m_nSelMode = 1;
  m.m_data.m_nSelStart = 0;
  m.m_data.m_nSelEnd = 2;
  LOGFONT f;
  std::uint32_t c = 1;
  std::string mixed;
  m.GetSelectionFormat(f, c, mixed);
  EXPECT_EQ(f.lfWeight, 400);
  EXPECT_EQ(c, 0u);
  EXPECT_TRUE(QzHasStyleCode(mixed, QzStyle::Bold));
  EXPECT_FALSE(QzHasEscCode(mixed, 'P'));
}

TEST(QzrnSelection, HeadersCtrlAreasAndClamping) {
  CQzrnDocModel m;
  QzrnSizeSheet(m.m_data, 4, 3);
  CQzrnData& d = m.m_data;
  d.m_nSelMode = 2;
  d.m_rectSel = {1, 3, 1, 0};  // column B, every row, anchor at the bottom
  EXPECT_TRUE(m.IsCellSelected(1, -1));
  EXPECT_FALSE(m.IsCellSelected(0, -1));
  EXPECT_FALSE(m.IsCellSelected(-1, 0));
  EXPECT_TRUE(m.IsCellSelected(1, 2));
  d.m_rectSel = {1, 0, 1, 2};  // not every row: the header is not selected
  EXPECT_FALSE(m.IsCellSelected(1, -1));
  d.m_rectSel = {0, 0, 2, 3};
  EXPECT_TRUE(m.IsCellSelected(-1, -1));
  // Ctrl presses add the range before them; a plain press empties them.
  d.m_rectSel = {0, 0, 0, 0};
  m.AddCtrlArea(2, 2, false, true);
  EXPECT_EQ(d.m_selAreas.size(), 1u);
  EXPECT_EQ(d.m_rectSel.left, 2);
  d.m_rectSel.right = 2;
  d.m_rectSel.bottom = 3;
  EXPECT_TRUE(m.IsCellSelected(0, 0));
  EXPECT_TRUE(m.IsCellSelected(2, 3));
  m.AddCtrlArea(1, 1, true, true);  // Shift: nothing
  EXPECT_EQ(d.m_selAreas.size(), 1u);
  EXPECT_TRUE(m.AddCtrlArea(1, 1, false, false));
  EXPECT_TRUE(d.m_selAreas.empty());
  d.m_rectSel = {-3, 9, 7, -1};
  m.ClampSelection();
  EXPECT_EQ(d.m_rectSel, (QzRect{0, 3, 2, 0}));
  // Areas reaching past the sheet are cut to it.
  d.m_selAreas = {{1, 1, 50, 50}};
  EXPECT_EQ(m.SelectedAreas().back(), (QzRect{1, 1, 2, 3}));
  // Outside range mode the areas are not selected: the current cell alone.
  d.m_nCurCol = 0;
  d.m_nCurRow = 1;
  for (int mode : {0, 1}) {
    d.m_nSelMode = mode;
    EXPECT_EQ(m.SelectedAreas(), (std::vector<QzRect>{{0, 1, 0, 1}})) << mode;
  }
}

TEST(QzrnSelection, NumberFormatsAndSums) {
  CQzrnDocModel m;
  QzrnSizeSheet(m.m_data, 3, 3);
  CQzrnData& d = m.m_data;
  d.m_cellTexts[0] = "1.5";
  d.m_cellTexts[1] = " 2 ";
  d.m_cellTexts[3] = "x";
  d.m_cellTexts[4] = "\x1bG" "3";
  d.m_nSelMode = 2;
  d.m_rectSel = {1, 1, 0, 0};
  EXPECT_EQ(m.BuildSumExpression(), "1.5+2+3");
  const std::string undo = m.SetNumberFormat(0, 4, true);
  EXPECT_EQ(undo, "0 0 2 2\n1 0 2 2\n0 1 2 2\n1 1 2 2\n");
  QzCellPair f;
  bool uniform = false;
  m.GetUniformNumberFormat(f, uniform);
  EXPECT_TRUE(uniform);
  EXPECT_EQ(f, (QzCellPair{0, 4}));
  const std::string redo = m.ApplyNumberFormatText(undo);
  EXPECT_EQ(d.m_cellFormats[4], (QzCellPair{2, 2}));
  EXPECT_EQ(redo, "0 0 0 4\n1 0 0 4\n0 1 0 4\n1 1 0 4\n");
}

}  // namespace
