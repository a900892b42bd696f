#include "report/qz_rn_doc_model.h"

#include <gtest/gtest.h>

#include "report/qz_rn_sample.h"

namespace {

const std::string S(1, kQzrnLayerSep);
const std::string kBold = "\x1bG";
const std::string kBig = "\x1bP20\x1c";

TEST(QzrnLayers, GetCellLayer) {
  EXPECT_EQ(CQzrnDocModel::GetCellLayer(kBold + "abc", 1, false), "abc");
  EXPECT_EQ(CQzrnDocModel::GetCellLayer(kBold + "abc" + S + "get(A1)", 1, false), "get(A1)");
  EXPECT_EQ(CQzrnDocModel::GetCellLayer(kBold + "abc" + S + "get(A1)", 0, false), "abc");
  EXPECT_EQ(CQzrnDocModel::GetCellLayer(kBold + "abc" + S + "get(A1)", 0, true), kBold + "abc");
  EXPECT_EQ(CQzrnDocModel::GetCellLayer(kBold + "abc" + S, 1, true), kBold + "abc");
  EXPECT_EQ(CQzrnDocModel::GetCellLayer(kBig + kBold + "a" + kBold + "bc" + S + "f", 1, true), kBig + kBold + "f");
  EXPECT_EQ(CQzrnDocModel::GetPlainLayer(kBold + "abc" + S + "x", 0), "abc");
  EXPECT_EQ(CQzrnDocModel::GetPlainLayer(kBold + "abc" + S + "x", 1), "x");
  EXPECT_EQ(CQzrnDocModel::GetPlainLayer(kBold + "abc" + S + "x", 2), "");
  EXPECT_EQ(CQzrnDocModel::StripTextCodes(kBig + "中" + kBold + "文"), "中文");
  EXPECT_EQ(CQzrnDocModel::ApplyLeadCodes(kBig + "中" + kBold + "文", "x"), kBig + "x");
}

TEST(QzrnLayers, MergeCellLayer) {
  const struct {
    std::string cell;
    std::string text;
    int layer;
    std::string result;
  } cases[] = {
      {"abc", "f", 2, "abc" + S + S + "f"},
      {"abc" + S + "f" + S + "a", "g", 1, "abc" + S + "g" + S + "a"},
      // Only the display text keeps codes.
      {"abc", kBold + "f", 1, "abc" + S + "f"},
      {"abc", kBold + "x", 0, kBold + "x"},
      // A child value needs an empty or all-comma display text.
      {"word" + S + S, "12", 3, "word" + S + S + S},
      {",," + S + S, "12", 3, ",," + S + S + S + "12"},
      {kBold + S + S + S + "1", "12", 3, kBold + S + S + S + "12"},
      // A new display text over a cell with a child value drops that value
      // (when the old display text was not empty).
      {"old" + S + "f" + S + "a" + S + "9", "new", 0, "new" + S + "f" + S + "a"},
      {"" + S + "f" + S + "a" + S + "9", "new", 0, "new" + S + "f" + S + "a" + S + "9"},
  };
  for (const auto& c : cases) {
    std::string cell = c.cell;
    CQzrnDocModel::MergeCellLayer(cell, c.text, c.layer);
    EXPECT_EQ(cell, c.result) << c.cell << " / " << c.layer;
  }
}

TEST(QzrnLayers, FormattedText) {
  CQzrnDocModel doc;
  QzrnSizeSheet(doc.m_data, 1, 1);
  const struct {
    std::string text;
    QzCellPair format;
    std::string shown;
  } cases[] = {
      {"1234.5", {0, 2}, "1,234.5"},
      {"1234.5", {2, 2}, "1,234.50"},
      {"1234.5", {-1, 2}, "1234.5"},
      {"0", {2, 2}, ""},
      {"0.001", {2, 2}, ""},
      {"-1234", {0, 2}, "-1,234"},
      {kBold + "1234.5", {2, 2}, kBold + "1,234.50"},
      {"1" + kBold + "234.5", {2, 2}, "1" + kBold + "234.5"},  // a code inside: not a number
      {"-", {2, 2}, "-"},                                      // no digit: a word
      {"abc", {2, 2}, "abc"},
  };
  for (const auto& c : cases) {
    doc.m_data.m_cellTexts[0] = c.text;
    doc.m_data.m_cellFormats[0] = c.format;
    EXPECT_EQ(doc.GetFormattedText(0, 0, true, true), c.shown) << c.text;
    EXPECT_EQ(doc.GetFormattedText(0, 0, true, false), c.text) << c.text;
  }
  // Cells outside the sheet read as empty and are not written.
  EXPECT_EQ(doc.GetFormattedText(1, 0, true, true), "");
  EXPECT_EQ(doc.GetCellText(0, 5, 0), "");
  doc.SetCellText(-1, 0, "x");
}

TEST(QzrnLayers, CellTextsOfTheEditLayer) {
  CQzrnDocModel doc;
  QzrnSizeSheet(doc.m_data, 1, 2);
  doc.m_data.m_cellTexts = {kBig + "标题" + S + "f1", ""};
  EXPECT_EQ(doc.GetCellText(0, 0, 0), kBig + "标题");
  EXPECT_EQ(doc.GetCellText(0, 0, 1), kBig + "f1");
  EXPECT_EQ(doc.GetCellText(0, 0, 2), kBig);
  doc.m_nEditState = 2;
  doc.SetCellText(1, 0, kBold + "A1>0");
  EXPECT_EQ(doc.m_data.m_cellTexts[1], S + S + "A1>0");

  std::vector<std::string> texts;
  doc.GetAllCellTexts(texts, 0);
  EXPECT_EQ(texts, (std::vector<std::string>{"标题", ""}));
  doc.GetAllCellTexts(texts, 2);
  EXPECT_EQ(texts, (std::vector<std::string>{"", "A1>0"}));
  // Display texts computed back keep the font the cell began with.
  doc.SetAllCellTexts({"新", "x"}, 0);
  EXPECT_EQ(doc.m_data.m_cellTexts[0], kBig + "新" + S + "f1");
  EXPECT_EQ(doc.m_data.m_cellTexts[1], "x" + S + S + "A1>0");
  doc.SetAllCellTexts({"only one"}, 1);  // not one text per cell: nothing
  EXPECT_EQ(doc.m_data.m_cellTexts[0], kBig + "新" + S + "f1");
}

// Texts fetched again into the vector of an earlier fetch: each comes out
// as a fresh fetch gives it, whatever the text it replaces.
TEST(QzrnLayers, CellTextsFetchedAgainIntoTheSameVector) {
  CQzrnDocModel doc;
  QzrnSizeSheet(doc.m_data, 1, 6);
  doc.m_data.m_cellTexts = {
      "v" + S + "get(A1)*2", "v" + S + "sum(B1:C1)", "v" + S + "1", "v" + S + kBold + "A1+1", "v",
      "v" + S + S + "x"};
  std::vector<std::string> texts{"get(A1)*2", "sum(B1:C2)", "a much longer text before",
                                 "",          "stale",      "old"};
  doc.GetAllCellTexts(texts, 1);
  EXPECT_EQ(texts, (std::vector<std::string>{"get(A1)*2", "sum(B1:C1)", "1", "A1+1", "", ""}));
  for (std::size_t i = 0; i < texts.size(); ++i)
    EXPECT_EQ(texts[i], CQzrnDocModel::GetPlainLayer(doc.m_data.m_cellTexts[i], 1)) << i;
  doc.GetAllCellTexts(texts, 2);
  EXPECT_EQ(texts, (std::vector<std::string>{"", "", "", "", "", "x"}));
}

}  // namespace
