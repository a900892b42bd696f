// A report whose stored row or column count another program damaged (no
// value, zero, text, or a number far beyond the largest sheet): the report
// window opens it at the size its stored cells show, and saving it keeps
// its cells, formulas and child tables.

#include <sqlite3.h>

#include "report/qz_rn_doc.h"
#include "report/tests/report_doc_fixture.h"

namespace rntest {
namespace {

class QzrnDamagedSizeTest : public ReportFixture {
 protected:
  void Raw(const std::string& sql) {
    char* err = nullptr;
    ASSERT_EQ(sqlite3_exec(year.handle(), sql.c_str(), nullptr, nullptr, &err), SQLITE_OK)
        << (err ? err : "");
  }
  // Every stored text of report nNo: layers 0 to 2 and the child values.
  std::string Stored(int nNo) {
    const std::string n = std::to_string(nNo);
    return Value(
        "Select group_concat(t,';') From (Select 'T'||RTrim(sFlg)||nx||','||ny||'='||RTrim(sValue) "
        "t "
        "From bbInfo5 Where nNo=" +
        n +
        " Union All Select 'C'||RTrim(sSubNo)||nx||','||ny||'='||"
        "RTrim(sValue) From bbInfo6 Where nNo=" +
        n + " Order By 1)");
  }
};

TEST_F(QzrnDamagedSizeTest, DamagedCountOpensAtTheStoredSizeAndSavingKeepsTheReport) {
  struct Case {
    const char* column;
    const char* value;
  };
  const Case cases[] = {
      {"nRowNum", "NULL"},   {"nRowNum", "0"},     {"nRowNum", "1e300"},
      {"nRowNum", "-1e300"}, {"nRowNum", "'abc'"}, {"nColNum", "NULL"},
      {"nColNum", "0"},      {"nColNum", "1e300"}, {"nColNum", "-9223372036854775808"},
  };
  int nNo = 40;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.column) + "=" + c.value);
    ++nNo;
    AddReport(nNo, "资产表", 5, 3);
    AddChild(nNo, "1", "一月", 5, 3);
    // A fetch formula in the last cell, so that every layer is kept.
    Raw("INSERT INTO bbInfo5(nNo,sFlg,nx,ny,sValue) VALUES(" + std::to_string(nNo) +
        ",'1',3,5,'get(1)')");
    const std::string before = Stored(nNo);
    Raw("UPDATE bbInfo SET " + std::string(c.column) + "=" + c.value +
        " WHERE nNo=" + std::to_string(nNo));

    CQzrnDoc* doc = Template()->OpenReport(nullptr, true, nNo, "", false, true);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->m_data.m_nRows, 5);
    EXPECT_EQ(doc->m_data.m_nCols, 3);
    EXPECT_EQ(doc->GetCellText(2, 4, 0), "4,2");
    EXPECT_EQ(doc->GetCellText(2, 4, 1), "get(1)");

    // An edited cell saved: only that cell changes.
    doc->SetCellText(0, 0, "改");
    doc->m_nChanges[0] = 1;
    ASSERT_TRUE(doc->doFileSave());
    std::string expected = before;
    expected.replace(expected.find("T01,1=0,0"), 9, "T01,1=改");
    EXPECT_EQ(Stored(nNo), expected);

    // A row inserted and saved: the cells and the child values move down.
    doc->InsertRows(0, 1);
    doc->m_structChanges = {{0, 0, 0, 1}};
    ASSERT_TRUE(doc->doFileSave());
    EXPECT_EQ(Count("Select -nRowNum From bbInfo Where nNo=" + std::to_string(nNo)), 6);
    EXPECT_EQ(Count("Select -nColNum From bbInfo Where nNo=" + std::to_string(nNo)), 3);
    EXPECT_EQ(Value("Select sValue From bbInfo5 Where sFlg='0' And nx=3 And ny=6 And nNo=" +
                    std::to_string(nNo)),
              "4,2");
    EXPECT_EQ(
        Value("Select sValue From bbInfo6 Where nx=3 And ny=6 And nNo=" + std::to_string(nNo)),
        "1:4,2");
    doc->onCloseDocument();
    ProcessDeletes();
  }
}

}  // namespace
}  // namespace rntest
