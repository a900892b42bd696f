#include <sqlite3.h>

#include <gtest/gtest.h>

#include "foundation/qz_app_fake.h"
#include "platform/db/database.h"
#include "platform/db/recordset.h"
#include "report/qz_rn_data.h"
#include "report/qz_rn_sample.h"
#include "report/qz_rn_tables.h"
#include "report/tests/report_test_util.h"
#include "testsupport/temp_dir.h"

namespace db = platform::db;

namespace {

class QzrnStorageTest : public ::testing::Test {
 protected:
  QzrnStorageTest() {
    year.create(dir.file("2024.lvd"));
    raw("PRAGMA synchronous=OFF");  // a test file need not survive a power cut
    for (const auto& sql : QzrnCreateStatements()) year.execute(sql);
    year.execute("CREATE TABLE QZVAR(nSoft Long,nNo Long,SVAR CHAR(10),SEXP CHAR(200),SNOTE CHAR(60),NTYPE LONG)");
    app.yearDb = &year;
    app.defaultVars = [](int nSoft, CQzVarSet& set) {
      if (nSoft == 3) set.Add(CQzVarItem("#c", "col()", 4, "当前表栏"));
    };
    QzSetApp(&app);
    // Every insert is logged with its table, so tests can see what a save wrote.
    raw("CREATE TABLE ins_log(t TEXT)");
    for (const char* t : {"bbInfo", "bbInfo1", "bbInfo2", "bbInfo3", "bbInfo4", "bbInfo5", "bbInfo6", "bbInfo7", "QZVAR"})
      raw(std::string("CREATE TRIGGER log_") + t + " AFTER INSERT ON " + t + " BEGIN INSERT INTO ins_log VALUES('" + t +
          "'); END");
  }
  ~QzrnStorageTest() override { QzSetApp(nullptr); }

  void raw(const std::string& sql) {
    char* err = nullptr;
    ASSERT_EQ(sqlite3_exec(year.handle(), sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
  }
  // The tables written to since the log was last cleared, in order, each once.
  std::string written() {
    db::Recordset rs(year);
    rs.open("Select t From ins_log Group By t Order By t");
    std::string s;
    for (; !rs.isEof(); rs.moveNext()) s += (s.empty() ? "" : " ") + rs.getText(0);
    raw("DELETE FROM ins_log");
    return s;
  }
  std::string query(const std::string& sql) {
    db::Recordset rs(year);
    rs.open(sql);
    std::string s;
    for (; !rs.isEof(); rs.moveNext()) {
      for (int i = 0; i < rs.fieldCount(); ++i) s += (i ? "," : "") + rs.getText(i);
      s += ";";
    }
    return s;
  }

  qztest::TempDir dir{"qzrnstore"};
  db::Database year;
  FakeQzApp app;
  ScopedMessages messages;
};

TEST_F(QzrnStorageTest, WholeReportRoundTrip) {
  CQzrnData a;
  QzrnMakeSampleReport(a, 12, 6);
  a.m_cellTexts[0] = "It's \x1bG粗\x1c体" + std::string(1, kQzrnLayerSep) + "get('A1')" + kQzrnLayerSep + "";
  a.m_cellTexts[1] = "";
  ASSERT_TRUE(a.SaveToDatabase(5, "", false, &year));
  EXPECT_EQ(messages.texts(), "");

  CQzrnData b;
  ASSERT_TRUE(b.LoadFromDatabase(5, "", false, &year));
  EXPECT_EQ(b.m_strName, a.m_strName);
  EXPECT_EQ(b.m_strTitle, a.m_strName);
  EXPECT_EQ(b.m_strRptNo, a.m_strRptNo);
  EXPECT_EQ(b.m_nRows, 12);
  EXPECT_EQ(b.m_nCols, 6);
  EXPECT_TRUE(b.EqualPage(a));
  EXPECT_EQ(b.m_sizePaper, (QzSize{2970, 2100}));
  EXPECT_TRUE(b.EqualBreaks(a));
  EXPECT_TRUE(b.EqualSizes(a));
  EXPECT_EQ(b.m_strNote, a.m_strNote);
  EXPECT_EQ(b.m_cellAligns, a.m_cellAligns);
  EXPECT_EQ(b.m_spanStarts, a.m_spanStarts);
  EXPECT_EQ(b.m_spanEnds, a.m_spanEnds);
  EXPECT_EQ(b.m_cellFormats, a.m_cellFormats);
  EXPECT_EQ(b.m_cellBkColors, a.m_cellBkColors);
  EXPECT_EQ(b.m_gridLines, a.m_gridLines);
  // Every cell comes back with exactly three layers.
  EXPECT_EQ(b.m_cellTexts[0], a.m_cellTexts[0]);
  EXPECT_EQ(b.m_cellTexts[1], std::string(2, kQzrnLayerSep));
  EXPECT_EQ(b.m_cellTexts[7], a.m_cellTexts[7]);
  EXPECT_TRUE(b.EqualVariables(a));
  EXPECT_EQ(b.m_vars.nSoft, 3);
  EXPECT_EQ(b.m_vars.nNo, 5);

  // The stored conventions.
  EXPECT_EQ(query("Select nRowNum,nColNum From bbInfo Where nNo=5"), "-12,-6;");
  EXPECT_EQ(query("Select sValue From bbInfo5 Where nNo=5 And nx=1 And ny=1 Order By sFlg"),
            "It\x0Fs \x1bG粗\x1c体;get(\x0F" "A1\x0F);");
  EXPECT_EQ(query("Select sizePaper From bbInfo1 Where nNo=5"), "2100 2970;");
  EXPECT_EQ(query("Select nNo,sSubNo,sNa,srptNo From bbInfo7"), "5,,资产负债表,ZC01;");

  // Not found.
  CQzrnData c;
  EXPECT_FALSE(c.LoadFromDatabase(6, "", false, &year));
}

// Report rows of a year file (or of an exchange file, read the same way)
// with page geometry out of every range: the report loads with it in range.
TEST_F(QzrnStorageTest, OutOfRangeGeometryOfTheTablesIsBroughtIntoRange) {
  CQzrnData sheet;
  QzrnSizeSheet(sheet, 10, 4);
  sheet.m_strName = "表";
  ASSERT_TRUE(sheet.SaveToDatabase(7, "", false, &year));
  raw("UPDATE bbInfo1 SET rectStatic='-5 -2147483648 99999 7', sizePaper='2147483647 0', "
      "rectBound='-2147483648 5 5 2147483647', nLpFact=0, nScrFact=-3 WHERE nNo=7");
  raw("UPDATE bbInfo3 SET nValue=2147483647 WHERE nNo=7");
  raw("INSERT INTO bbInfo2(nNo,sFlg,sValue) VALUES(7,'0','-7')");
  CQzrnData d;
  ASSERT_TRUE(d.LoadFromDatabase(7, "", false, &year));
  for (auto w : d.m_colWidths) EXPECT_LE(w, kQzrnMaxCellSize);
  for (auto h : d.m_rowHeights) EXPECT_LE(h, kQzrnMaxCellSize);
  EXPECT_EQ(d.m_rectStatic, (QzRect{0, 0, kQzrnMaxCols, 7}));
  EXPECT_EQ(d.m_sizePaper, (QzSize{kQzrnMaxPaper, 0}));
  EXPECT_EQ(d.m_rectBound, (QzRect{0, 5, 5, kQzrnMaxPaper}));
  EXPECT_TRUE(d.m_colBreaks.empty());
  EXPECT_EQ(d.m_nLpFact, kQzrnMinScale);
  EXPECT_EQ(d.m_nScrFact, kQzrnMinZoom);

  // Numbers beyond the columns' 32-bit range (written by another program)
  // are taken at the range's ends: the report still opens.
  raw("UPDATE bbInfo1 SET bIsRowFirst=9223372036854775807, nLpFact=1.5e300, "
      "nScrFact=-9223372036854775807 WHERE nNo=7");
  CQzrnData e;
  ASSERT_TRUE(e.LoadFromDatabase(7, "", false, &year));
  EXPECT_EQ(e.m_nPrintFlags, 2147483647);
  EXPECT_EQ(e.m_nLpFact, kQzrnMaxScale);
  EXPECT_EQ(e.m_nScrFact, kQzrnMinZoom);
  EXPECT_EQ(messages.texts(), "");
}

// A row or column count that another program stored as no count at all
// (none, zero, text, beyond the largest sheet) is taken from the stored
// cells; a count the program could have written is kept as it is. Sizes
// beyond the 32-bit range are taken at its end, never wrapped round.
TEST_F(QzrnStorageTest, DamagedCountsAreTakenFromTheStoredCells) {
  CQzrnData sheet;
  QzrnSizeSheet(sheet, 10, 4);
  sheet.m_strName = "表";
  sheet.m_cellTexts[static_cast<std::size_t>(sheet.CellIndex(3, 9))] = "末";
  ASSERT_TRUE(sheet.SaveToDatabase(7, "", false, &year));
  CQzrnData written;
  ASSERT_TRUE(written.LoadFromDatabase(7, "", false, &year));
  struct Case {
    const char* rows;
    const char* cols;
    int wantRows, wantCols;
  } const cases[] = {
      {"-10", "-4", 10, 4},       {"10", "4", 10, 4},    {"-3", "-2", 3, 2},
      {"NULL", "NULL", 10, 4},    {"0", "0", 10, 4},     {"'x'", "'y'", 10, 4},
      {"1e300", "-1e300", 10, 4}, {"-901", "61", 10, 4}, {"-900", "-60", 900, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.rows) + "," + c.cols);
    raw(std::string("UPDATE bbInfo SET nRowNum=") + c.rows + ",nColNum=" + c.cols + " WHERE nNo=7");
    CQzrnData d;
    ASSERT_TRUE(d.LoadFromDatabase(7, "", false, &year));
    ASSERT_EQ(d.m_nRows, c.wantRows);
    ASSERT_EQ(d.m_nCols, c.wantCols);
    if (c.wantRows == 10 && c.wantCols == 4) {
      EXPECT_EQ(d.m_cellTexts[static_cast<std::size_t>(d.CellIndex(3, 9))].substr(0, 3), "末");
      EXPECT_TRUE(d.EqualTexts(written) && d.EqualAttributes(written) && d.EqualSizes(written));
    }
  }

  // With no stored cells the sheet is empty, as before.
  raw("DELETE FROM bbInfo3 WHERE nNo=7; DELETE FROM bbInfo4 WHERE nNo=7; DELETE FROM bbInfo5 WHERE "
      "nNo=7");
  raw("UPDATE bbInfo SET nRowNum=NULL,nColNum=0 WHERE nNo=7");
  CQzrnData empty;
  ASSERT_TRUE(empty.LoadFromDatabase(7, "", false, &year));
  EXPECT_EQ(empty.m_nRows, 0);
  EXPECT_EQ(empty.m_nCols, 0);

  CQzrnData sized;
  QzrnSizeSheet(sized, 2, 2);
  ASSERT_TRUE(sized.SaveToDatabase(8, "", false, &year));
  raw("UPDATE bbInfo3 SET nValue=4294967396 WHERE nNo=8 And nxy=1");
  CQzrnData wide;
  ASSERT_TRUE(wide.LoadFromDatabase(8, "", false, &year));
  EXPECT_EQ(wide.m_rowHeights[0], kQzrnMaxCellSize);
  EXPECT_EQ(wide.m_colWidths[0], kQzrnMaxCellSize);
  EXPECT_EQ(messages.texts(), "");
}

TEST_F(QzrnStorageTest, NotePiecesSizesAndDefaults) {
  CQzrnData a;
  QzrnSizeSheet(a, 3, 2);
  a.m_gridColors.assign(a.m_gridColors.size(), QzColorPair{0, 0});
  a.m_strNote = std::string(60, 'n');
  a.SaveToDatabase(1, "", false, &year);
  EXPECT_EQ(query("Select ny,Len(sValue) From bbInfo4 Where nNo=1 And sFlg='7' Order By ny"), "0,29;1,29;2,8;");
  // All attributes default: only the note is written.
  EXPECT_EQ(query("Select Count(*) From bbInfo4 Where nNo=1"), "3;");

  // A double-byte character at bytes 27 and 28 makes the first piece 28 bytes.
  a.m_strNote = std::string(26, 'x') + "中" + "  trailing blanks  ";
  a.SaveToDatabase(1, "", false, &year);
  EXPECT_EQ(query("Select ny,sValue From bbInfo4 Where nNo=1 And sFlg='7' Order By ny"),
            "0," + std::string(26, 'x') + "中 \x0F;1,  trailing blanks   \x0F;");
  CQzrnData b;
  ASSERT_TRUE(b.LoadFromDatabase(1, "", false, &year));
  EXPECT_EQ(b.m_strNote, a.m_strNote);  // trailing blanks of the note are kept

  // Trailing blanks of a cell layer are not.
  a.m_cellTexts[0] = "ab  ";
  a.SaveToDatabase(1, "", false, &year);
  ASSERT_TRUE(b.LoadFromDatabase(1, "", false, &year));
  EXPECT_EQ(b.m_cellTexts[0], std::string("ab") + kQzrnLayerSep + kQzrnLayerSep);

  // A positive size (older files) reads as the same size.
  year.execute("Update bbInfo Set nRowNum=3,nColNum=2 Where nNo=1");
  ASSERT_TRUE(b.LoadFromDatabase(1, "", false, &year));
  EXPECT_EQ(b.m_nRows, 3);
  EXPECT_EQ(b.m_nCols, 2);
  // Sizes beyond the sheet's limits, of a report whose stored cells reach
  // beyond them, are taken at the limits.
  year.execute("Insert Into bbInfo5(nNo,sFlg,nx,ny,sValue) Values(1,'0',100,1000,'beyond')");
  year.execute("Update bbInfo Set nRowNum=-2147483647,nColNum=-100000 Where nNo=1");
  ASSERT_TRUE(b.LoadFromDatabase(1, "", false, &year));
  EXPECT_EQ(b.m_nRows, kQzrnMaxRows);
  EXPECT_EQ(b.m_nCols, kQzrnMaxCols);
  EXPECT_EQ(b.m_cellTexts.size(), static_cast<std::size_t>(kQzrnMaxRows * kQzrnMaxCols));
  year.execute("Update bbInfo Set nRowNum=3,nColNum=2 Where nNo=1");
  // Rows outside the sheet are skipped.
  year.execute("Insert Into bbInfo5(nNo,sFlg,nx,ny,sValue) Values(1,'0',9,9,'far')");
  year.execute("Insert Into bbInfo4(nNo,sFlg,nx,ny,sValue) Values(1,'2',0,1,'5')");
  ASSERT_TRUE(b.LoadFromDatabase(1, "", false, &year));
  EXPECT_EQ(b.m_cellTexts.size(), 6u);
}

TEST_F(QzrnStorageTest, ChildTables) {
  CQzrnData a;
  QzrnSizeSheet(a, 2, 2);
  a.m_strName = "月报";
  a.m_cellTexts = {"标题", "", ",", ""};
  ASSERT_TRUE(a.SaveToDatabase(5, "", false, &year));

  // Child values are layer 3.
  a.m_strTitle = "一月";
  a.m_cellTexts = {std::string("标题") + kQzrnLayerSep + kQzrnLayerSep + kQzrnLayerSep,
                   std::string(3, kQzrnLayerSep) + "12.5", std::string(",") + std::string(3, kQzrnLayerSep) + "7",
                   std::string(3, kQzrnLayerSep) + "x'y"};
  ASSERT_TRUE(a.SaveToDatabase(5, "1/2", false, &year));
  EXPECT_EQ(query("Select sSubNo,nx,ny,sValue From bbInfo6 Order By ny,nx"), "1\\2,2,1,12.5;1\\2,1,2,7;1\\2,2,2,x'y;");
  EXPECT_EQ(query("Select sSubNo,sNa From bbInfo7 Order By sSubNo"), ",月报;1\\2,一月;");

  CQzrnData b;
  ASSERT_TRUE(b.LoadFromDatabase(5, "1\\2", false, &year));
  EXPECT_EQ(b.m_strTitle, "一月");
  EXPECT_EQ(b.m_strName, "月报");
  EXPECT_EQ(b.m_cellTexts[0], std::string("标题") + std::string(3, kQzrnLayerSep));
  EXPECT_EQ(b.m_cellTexts[1], std::string(3, kQzrnLayerSep) + "12.5");
  EXPECT_EQ(b.m_cellTexts[3], std::string(3, kQzrnLayerSep) + "x'y");

  // A report reference loads the size and the child values alone.
  CQzrnData c;
  ASSERT_TRUE(c.LoadFromSpec("5\\1\\2", &year));
  EXPECT_EQ(c.m_cellTexts, (std::vector<std::string>{"", "12.5", "7", "x'y"}));
  year.close();  // opened shared, as the reference opens it once more
  year.open(dir.file("2024.lvd"));
  raw("PRAGMA synchronous=OFF");
  ASSERT_TRUE(c.LoadFromSpec(year.name() + "\\5", nullptr));
  EXPECT_EQ(c.m_nRows, 2);
  EXPECT_EQ(c.m_cellTexts, (std::vector<std::string>{"", "", "", ""}));
  EXPECT_FALSE(c.LoadFromSpec("x.RVN", &year));
  EXPECT_FALSE(c.LoadFromSpec("5", nullptr));
}

TEST_F(QzrnStorageTest, IncrementalSaveWritesOnlyWhatChanged) {
  CQzrnData a;
  QzrnMakeSampleReport(a, 10, 4);
  ASSERT_TRUE(a.SaveChangedToDatabase(a, false, 2, "", &year));
  EXPECT_EQ(written(), "QZVAR bbInfo bbInfo1 bbInfo2 bbInfo3 bbInfo4 bbInfo5 bbInfo7");

  CQzrnData saved = a;
  saved.m_vars = a.m_vars;
  a.m_rowHeights[3] = 123;
  ASSERT_TRUE(a.SaveChangedToDatabase(saved, true, 2, "", &year));
  EXPECT_EQ(written(), "bbInfo3");
  EXPECT_EQ(query("Select nValue From bbInfo3 Where nNo=2 And sFlg='1' And nxy=4"), "123;");

  // With a child table open its values are written as well.
  ASSERT_TRUE(a.SaveChangedToDatabase(a, true, 2, "3", &year));
  EXPECT_EQ(written(), "bbInfo7");  // no child values, only its catalogue row
  a.m_vars.items.push_back({"#v", "1", 4, ""});
  // The older copy compared against, taken to stand for the rows as now
  // stored (as a window's copy does after each of its saves): a copy whose
  // rows were saved over since is refused instead.
  saved.m_storedStamps = a.m_storedStamps;
  ASSERT_TRUE(a.SaveChangedToDatabase(saved, true, 2, "", &year));
  EXPECT_EQ(written(), "QZVAR bbInfo3");
}

// A child table's sheet carries the child's report-up number and a copy of
// what the mother table owns, taken when the child was opened.
class QzrnChildSaveTest : public QzrnStorageTest {
 protected:
  QzrnChildSaveTest() {
    CQzrnData mother;
    QzrnSizeSheet(mother, 2, 2);
    mother.m_strName = "资产表";
    mother.m_strRptNo = "ZC01";
    mother.m_cellTexts = {"a", "b", "c", "d"};
    EXPECT_TRUE(mother.SaveToDatabase(5, "", false, &year));
    CQzrnData child;
    EXPECT_TRUE(child.LoadFromDatabase(5, "", false, &year));
    child.m_strTitle = "一月";
    child.m_strRptNo = "C1";
    child.m_cellTexts = {"v1", "", "", ""};
    child.SaveSubtableCells(5, "1", true, &year);
    written();
  }
  // The sheet of (5, sSubNo) as a window opens it, with its saved copy.
  void open(const std::string& sSubNo, CQzrnData& sheet, CQzrnData& saved) {
    ASSERT_TRUE(saved.LoadFromDatabase(5, sSubNo, false, &year));
    sheet = saved;
    sheet.m_vars = saved.m_vars;
  }
  std::string catalogue() { return query("Select sSubNo,sNa,srptNo From bbInfo7 Where nNo=5 Order By sSubNo"); }
};

TEST_F(QzrnChildSaveTest, ChildSaveKeepsTheMotherReportUpNumber) {
  // Passwords set in the child's window belong to the report; the mother's
  // catalogue row keeps its number.
  CQzrnData sheet, saved;
  open("1", sheet, saved);
  sheet.m_strWritePsd = "pw";
  ASSERT_TRUE(sheet.SaveChangedToDatabase(saved, true, 5, "1", &year, true));
  EXPECT_EQ(query("Select sWritePsd From bbInfo Where nNo=5"), "pw;");
  EXPECT_EQ(catalogue(), ",资产表,ZC01;1,一月,C1;");

  // A new child table whose name and number are set after the window took
  // its saved copy: only the child's rows are written.
  written();
  open("2", sheet, saved);
  sheet.m_strTitle = "二月";
  sheet.m_strRptNo = "C2";
  sheet.m_cellTexts[0] += "7";
  ASSERT_TRUE(sheet.SaveChangedToDatabase(saved, true, 5, "2", &year));
  EXPECT_EQ(written(), "bbInfo6 bbInfo7");
  EXPECT_EQ(catalogue(), ",资产表,ZC01;1,一月,C1;2,二月,C2;");

  // Written whole (as after a change of rows or columns), too.
  ASSERT_TRUE(sheet.SaveToDatabase(5, "2", false, &year));
  EXPECT_EQ(catalogue(), ",资产表,ZC01;1,一月,C1;2,二月,C2;");
}

TEST_F(QzrnChildSaveTest, ChildValuesDoNotPutBackOlderMotherTexts) {
  CQzrnData mother, motherSaved, child, childSaved;
  open("", mother, motherSaved);
  open("1", child, childSaved);
  // The mother's window saves a fetch formula in B1.
  mother.m_cellTexts[1] = "b\x01xmy(\"1002\")\x01";
  ASSERT_TRUE(mother.SaveChangedToDatabase(motherSaved, true, 5, "", &year));
  const std::string texts = "Select nx,ny,sFlg,sValue From bbInfo5 Where nNo=5 Order By 2,1,3";
  const std::string withFormula = query(texts);
  ASSERT_NE(withFormula.find("xmy"), std::string::npos);
  // The child's window then saves a value of D2: the mother's texts stay.
  written();
  child.m_cellTexts[3] += "42";
  ASSERT_TRUE(child.SaveChangedToDatabase(childSaved, true, 5, "1", &year, true));
  EXPECT_EQ(written(), "bbInfo6 bbInfo7");
  EXPECT_EQ(query(texts), withFormula);
  EXPECT_EQ(query("Select nx,ny,sValue From bbInfo6 Where nNo=5 Order By 2,1"), "1,1,v1;2,2,42;");
  // A change of a mother layer made in the child's window is still saved.
  childSaved = child;
  child.m_cellTexts[2] = "c2" + std::string(3, kQzrnLayerSep);
  ASSERT_TRUE(child.SaveChangedToDatabase(childSaved, true, 5, "1", &year, true));
  EXPECT_NE(query(texts).find("1,2,0,c2;"), std::string::npos) << query(texts);
}

TEST_F(QzrnStorageTest, FailuresLeaveTheStoredReport) {
  CQzrnData a;
  QzrnMakeSampleReport(a, 5, 3);
  ASSERT_TRUE(a.SaveToDatabase(4, "", false, &year));
  const std::string before = query("Select Count(*) From bbInfo3") + query("Select Count(*) From bbInfo5") +
                             query("Select nRowNum From bbInfo");

  // A layer wider than its column is refused before anything is deleted.
  CQzrnData wide;
  QzrnMakeSampleReport(wide, 7, 3);
  std::string formula(126, 'y');
  for (int i = 0; i < 63; ++i) formula += "长";  // 252 GBK bytes
  wide.m_cellTexts[static_cast<std::size_t>(wide.CellIndex(1, 2))] = "x" + std::string(1, kQzrnLayerSep) + formula;
  EXPECT_FALSE(wide.SaveToDatabase(4, "", false, &year));
  EXPECT_NE(messages.texts().find("单元格B3的取数公式太长"), std::string::npos) << messages.texts();
  EXPECT_EQ(before, query("Select Count(*) From bbInfo3") + query("Select Count(*) From bbInfo5") +
                        query("Select nRowNum From bbInfo"));

  // A statement that fails half-way rolls the whole save back.
  raw("CREATE TRIGGER boom BEFORE INSERT ON bbInfo5 WHEN NEW.sValue='boom' BEGIN SELECT RAISE(ABORT,'boom'); END");
  CQzrnData failing;
  QzrnMakeSampleReport(failing, 8, 3);
  failing.m_cellTexts[5] = "boom";
  EXPECT_THROW(failing.SaveToDatabase(4, "", false, &year), db::Error);
  EXPECT_EQ(year.transactionDepth(), 0);
  EXPECT_EQ(before, query("Select Count(*) From bbInfo3") + query("Select Count(*) From bbInfo5") +
                        query("Select nRowNum From bbInfo"));
}

}  // namespace
