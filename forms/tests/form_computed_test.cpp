// Computed columns and number scaling of table documents.

#include "form_demo.h"
#include "formula/caculate_child.h"

namespace formtest {
namespace {

using Strings = std::vector<std::string>;

// Each test hands its rows to make and calls one calculation step directly on the document, so no
// view, frame or query on XM takes part.
class FormComputed : public FormFixture {
 protected:
  // A document of kind 501, template 7, whose stored columns have the given
  // specs (all shown; each NUMBER column with 2 most decimals), and rows.
  std::unique_ptr<DemoDoc> make(const Strings& specs, const std::vector<Strings>& rows) {
    CQzFormTemplate t;
    t.Bind(&year, kKindA, 7);
    t.sFna = "计算";
    t.nOpen = 1;
    t.nTopNum = 1;
    for (std::size_t i = 0; i < specs.size(); ++i) {
      CQzFormFormula f;
      // Stored column numbers start at 101 while cells are indexed from 0: the first spec becomes
      // column 101, is #c1 in formulas and is cell 0 of a row.
      f.Set(static_cast<int>(101 + i), 1010, 0, 2, specs[i]);
      t.arFormula.push_back(f);
    }
    // Tests may call make several times in one year file, always for kind 501, template 7. Without
    // this delete the columns of an earlier call could still be stored when the next document
    // loads its template.
    CQzFormTemplate::DeleteStored(kKindA, 7, &year);
    t.StoreWhole();
    auto doc = std::make_unique<DemoDoc>();
    // No document template opens this document, so its kind and template number are set by hand.
    // LoadTemplate needs both to find the columns stored just above.
    doc->m_nFlag = kKindA;
    doc->m_entry.nForm = 7;
    doc->InitDocument();
    doc->LoadTemplate();
    for (const Strings& r : rows) {
      doc->AppendBlankRow();
      // A row may give fewer cells than there are columns, the rest staying blank, but never more,
      // as the index is not checked.
      for (std::size_t i = 0; i < r.size(); ++i) doc->m_arRows.back()[i] = r[i];
    }
    return doc;
  }
};

TEST_F(FormComputed, ColumnsAreComputedFromTheirRow) {
  // The grouping comma is accepted in a number cell: 1,200.5 * 2 gives 2401, written without
  // decimals. In the second row the old "x" has to give way to the empty result.
  auto doc = make({"A/NUMBER", "B/NUMBER", "C/NUMBER/RIGHT/02/0/#c1*#c2"},
                  {{"1,200.5", "2", ""}, {"3", "", "x"}, {"", "", ""}});
  doc->CalcFormulaColumns();
  EXPECT_EQ(doc->m_arRows[0][2], "2401");
  EXPECT_EQ(doc->m_arRows[1][2], "");  // 3 * 0 is zero, written empty
  EXPECT_EQ(doc->m_arRows[2][2], "");
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(FormComputed, SelectorsOrderTheFormulas) {
  // Position 4 (selector 1) runs before position 3 (selector 2) and sees
  // the old value of column 3.
  auto doc = make({"A/NUMBER", "B/NUMBER", "C/NUMBER/RIGHT/02/0/2:#c1", "D/NUMBER/RIGHT/02/0/1:#c3+1"},
                  {{"5", "", "10", ""}});
  // Column 4 is computed first, from the old 10, giving 11, and then column 3 takes 5 from column
  // 1. In plain column order column 4 would have read 5 and shown 6.
  doc->CalcFormulaColumns();
  EXPECT_EQ(doc->m_arRows[0], (Strings{"5", "", "5", "11"}));
}

TEST_F(FormComputed, LaterFormulasSeeEarlierResultsAndTextsAreQuoted) {
  auto doc = make({"名称/STRING", "N/NUMBER", "T/STRING/LEFT/02/0/#c1+\"-\"+#c2",
                   "U/NUMBER/RIGHT/02/0/#c2*10"},
                  {{"现金", "7", "", ""}});
  doc->CalcFormulaColumns();
  EXPECT_EQ(doc->m_arRows[0][2], "现金-7");
  EXPECT_EQ(doc->m_arRows[0][3], "70");
}

TEST_F(FormComputed, AFailingRowEmptiesOnlyItsCell) {
  // 6/3 gives 2, 6/0 fails and clears the "old" cell, and 6/2 still gives 3. A failure in one row
  // neither stops the loop nor shows a message.
  auto doc = make({"A/NUMBER", "B/NUMBER", "C/NUMBER/RIGHT/02/0/#c1/#c2"},
                  {{"6", "3", "old"}, {"6", "0", "old"}, {"6", "2", "old"}});
  doc->CalcFormulaColumns();
  EXPECT_EQ(doc->m_arRows[0][2], "2");
  EXPECT_EQ(doc->m_arRows[1][2], "");
  EXPECT_EQ(doc->m_arRows[2][2], "3");
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(FormComputed, AMalformedFormulaStopsTheRunWithItsMessage) {
  // The literal in column 3 is never closed. Column 2 has a valid formula and still keeps "old",
  // so a bad formula must be found before any cell is written.
  auto doc = make({"A/NUMBER", "B/NUMBER/RIGHT/02/0/#c1+1", "C/NUMBER/RIGHT/02/0/\"ab // c"},
                  {{"1", "old", "old"}});
  doc->CalcFormulaColumns();
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "栏公式：“\"ab // c”出错！");
  EXPECT_EQ(doc->m_arRows[0], (Strings{"1", "old", "old"}));
}

TEST_F(FormComputed, NothingIsPreparedWithoutComputedColumnsOrRows) {
  // The first document has rows but no formula. The second has a formula but no rows: its column
  // is still reported, by its index 1 from 0, while no variables are set up in the calculator.
  auto doc = make({"A/NUMBER", "B/NUMBER"}, {{"1", "2"}});
  CCaculateChild calc;
  std::vector<int> columns;
  Strings formulas;
  EXPECT_FALSE(doc->CompileColumnFormula(calc, columns, formulas));
  EXPECT_TRUE(calc.m_vars.items.empty());
  auto empty = make({"A/NUMBER", "C/NUMBER/RIGHT/02/0/#c1"}, {});
  EXPECT_FALSE(empty->CompileColumnFormula(calc, columns, formulas));
  EXPECT_EQ(columns, (std::vector<int>{1}));
  EXPECT_TRUE(calc.m_vars.items.empty());
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(FormComputed, ColumnRangesBecomeSums) {
  // Expansion works on the formula text alone, so no rows are needed. Twelve columns let ranges
  // reach two-digit numbers and be cut at the last one. An end below the start leaves just the end
  // column, as #c5:3 shows, and an end too long for a 64-bit integer is cut like any other large
  // one.
  Strings specs(12, "X/NUMBER");
  auto doc = make(specs, {});
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"#c2:4", "(#c2+#c3+#c4)"},
      {"#c1:3", "(#c1+#c2+#c3)"},
      {"#c10:12", "(#c10+#c11+#c12)"},
      {"#c5:3", "(#c3)"},
      {"#c1:2*#c3:4", "(#c1+#c2)*(#c3+#c4)"},
      {"#c2:2", "(#c2)"},
      // Ranges end at the last shown column.
      {"#c11:999999999", "(#c11+#c12)"},
      {"#c11:99999999999999999999", "(#c11+#c12)"},
      // A ":" that does not follow a column reference stops the expansion.
      {"\"a:b\"+#c1:2", "\"a:b\"+#c1:2"},
      {"#c1+1:2", "#c1+1:2"},
      {"#c1:", "#c1:"},
      {"#c1:x", "#c1:x"},
      {"abc", "abc"},
  };
  for (const Case& c : cases) EXPECT_EQ(doc->ExpandColumnRanges(c.in), c.out) << c.in;
}

TEST_F(FormComputed, RangesAreSummedInRows) {
  auto doc = make({"A/NUMBER", "B/NUMBER", "C/NUMBER", "S/NUMBER/RIGHT/02/0/#c1:3"},
                  {{"1", "2", "3", ""}});
  doc->CalcFormulaColumns();
  EXPECT_EQ(doc->m_arRows[0][3], "6");
}

TEST_F(FormComputed, ScalingFormatsOnceEveryRow) {
  // A scale of -2 moves the point two places left, 12345 to 123.45. A scale of 0 still formats:
  // 1,234.567 loses its comma and is rounded to 1234.57. Zero and texts that are no number become
  // empty.
  auto doc = make({"名称/STRING", "A/NUMBER/RIGHT/00/-2", "B/NUMBER/RIGHT/00/0"},
                  {{"x", "12345", "1,234.567"}, {"y", "0", "abc"}, {"z", "", "3"}});
  EXPECT_EQ(doc->ApplyScaleFactors(), 3);
  EXPECT_EQ(doc->m_arRows[0], (Strings{"x", "123.45", "1234.57"}));
  EXPECT_EQ(doc->m_arRows[1], (Strings{"y", "", ""}));
  EXPECT_EQ(doc->m_arRows[2], (Strings{"z", "", "3"}));
  // A second call (after the document added a row) scales only the new row.
  doc->AppendBlankRow();
  doc->m_arRows.back() = {"w", "500", "7"};
  doc->ApplyScaleFactors();
  // Scaling the first row twice would turn 123.45 into 1.23, so unchanged cells prove that
  // finished rows are skipped.
  EXPECT_EQ(doc->m_arRows[0], (Strings{"x", "123.45", "1234.57"}));
  EXPECT_EQ(doc->m_arRows[3], (Strings{"w", "5", "7"}));
  doc->ApplyScaleFactors();
  EXPECT_EQ(doc->m_arRows[3], (Strings{"w", "5", "7"}));
  // Rows a document pushed itself count as new.
  doc->m_arRows.push_back({"v", "100", "1"});
  doc->ApplyScaleFactors();
  EXPECT_EQ(doc->m_arRows[4], (Strings{"v", "1", "1"}));
}

TEST_F(FormComputed, ScalingRoundsTheShiftedNumberHalfUp) {
  // Each case: scale, most decimals, cell, shown text. The halves are those
  // of the number as typed, shifted by the scale.
  struct Case {
    int scale, more;
    const char* cell;
    const char* shown;
  } cases[] = {
      {-1, 2, "0.35", "0.04"},   {-1, 2, "-0.35", "-0.04"},  {-2, 3, "0.35", "0.004"},
      {-3, 4, "2.05", "0.0021"}, {-6, 3, "3500", "0.004"},   {-6, 4, "50", "0.0001"},
      {-4, 2, "12,350", "1.24"}, {-2, 2, "12345", "123.45"}, {2, 2, "1.005", "100.5"},
      {1, 2, "1.0045", "10.05"}, {0, 2, "2.675", "2.68"},    {-2, 0, "0.4", ""},
      {300, 2, "1e10", ""},
  };
  // 0.35 shifted by -1 is 0.035 and shows 0.04, and the negative half goes away from zero. 2.675
  // has to give 2.68 although the nearest double lies just below it. 0.4 shifted by -2 rounds to
  // zero at no decimals, and 1e10 shifted by 300 exceeds the range of a double; both show empty.
  for (const Case& c : cases) {
    auto doc = make({"A/NUMBER/RIGHT/00/" + std::to_string(c.scale)}, {{c.cell}});
    // Replaces the 2 decimals that make stored. It has to come before the scaling, which formats a
    // row only once.
    doc->m_arMore[0] = c.more;
    doc->ApplyScaleFactors();
    EXPECT_EQ(doc->m_arRows[0][0], c.shown) << c.scale << " " << c.more << " " << c.cell;
  }
}

TEST_F(FormComputed, CellTextsCannotLeaveTheirLiteral) {
  // Pasted into the formula unchanged, this text would close its literal after the a and add an
  // sql call that empties XM.
  const std::string attack = "a\"+sql(\"Delete From XM\")+\"";
  auto doc = make({"T/STRING", "N/NUMBER", "R/STRING/LEFT/02/0/#c1", "S/NUMBER/RIGHT/02/0/#c2+1"},
                  {{attack, "1+sql(\"Delete From XM\")", "", ""}, {"O'Brien \"x\"", "2,000", "", ""}});
  doc->CalcFormulaColumns();
  EXPECT_EQ(count("Select Count(*) From XM"), 2);
  // Double quotes inside a cell come out as full-width ones, which cannot end the literal; the
  // apostrophe in the other row is kept.
  EXPECT_EQ(doc->m_arRows[0][2], "a＂+sql(＂Delete From XM＂)+＂");
  EXPECT_EQ(doc->m_arRows[0][3], "1");  // a number cell that is no number is empty
  EXPECT_EQ(doc->m_arRows[1][2], "O'Brien ＂x＂");
  EXPECT_EQ(doc->m_arRows[1][3], "2001");
}

}  // namespace
}  // namespace formtest
