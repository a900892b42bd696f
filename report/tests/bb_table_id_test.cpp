#include <gtest/gtest.h>
#include <sqlite3.h>

#include "foundation/qz_app_fake.h"
#include "platform/db/database.h"
#include "platform/db/recordset.h"
#include "report/bb_table_id.h"
#include "report/qz_rn_data.h"
#include "report/qz_rn_sample.h"
#include "report/qz_rn_tables.h"
#include "report/tests/report_test_util.h"
#include "testsupport/temp_dir.h"

namespace db = platform::db;

namespace {

class BbTableIdTest : public ::testing::Test {
 protected:
  BbTableIdTest() {
    year.create(dir.file("2024.lvd"));
    MakeTables(year);
    app.yearDb = &year;
    QzSetApp(&app);
    // Report 5 "资产表" with child tables A (1), its child 1\2 and AB (12).
    AddReport(year, 5, "资产表");
    AddChild(year, 5, "1", "一月", "v1");
    AddChild(year, 5, "1\\2", "二级", "v12");
    AddChild(year, 5, "12", "十二月", "v2");
    year.execute("Insert Into QZVAR(nSoft,nNo,SVAR,SEXP,SNOTE,NTYPE) Values(3,5,'#a','1','',4)");
    year.execute("Insert Into QZVAR(nSoft,nNo,SVAR,SEXP,SNOTE,NTYPE) Values(1,5,'#b','1','',4)");
  }
  ~BbTableIdTest() override { QzSetApp(nullptr); }

  static void MakeTables(db::Database& d) {
    for (const auto& sql : QzrnCreateStatements()) d.execute(sql);
    d.execute("Create Table QZVAR(nSoft Long,nNo Long,SVAR CHAR(10),SEXP CHAR(200),SNOTE CHAR(60),NTYPE LONG)");
  }
  static void AddReport(db::Database& d, int no, const std::string& name) {
    CQzrnData sheet;
    QzrnSizeSheet(sheet, 2, 2);
    sheet.m_strName = name;
    sheet.m_cellTexts = {"a", "b", "c", "d"};
    ASSERT_TRUE(sheet.SaveToDatabase(no, "", false, &d));
  }
  static void AddChild(db::Database& d, int no, const std::string& path, const std::string& name,
                       const std::string& value) {
    CQzrnData sheet;
    ASSERT_TRUE(sheet.LoadFromDatabase(no, "", false, &d));
    sheet.m_strTitle = name;
    sheet.m_cellTexts = {value, "", "", ""};
    ASSERT_TRUE(sheet.SaveToDatabase(no, path, true, &d));
  }
  std::string query(const std::string& sql, db::Database* d = nullptr) {
    db::Recordset rs(d ? *d : year);
    rs.open(sql);
    std::string s;
    for (; !rs.isEof(); rs.moveNext()) {
      for (int i = 0; i < rs.fieldCount(); ++i) s += (i ? "," : "") + rs.getText(i);
      s += ";";
    }
    return s;
  }
  // Every row of every report table, to show that nothing changed.
  std::string everything() {
    std::string s;
    for (const char* t : {"bbInfo", "bbInfo1", "bbInfo2", "bbInfo3", "bbInfo4", "bbInfo5", "bbInfo6", "bbInfo7", "QZVAR"})
      s += std::string(t) + ":" + query(std::string("Select * From ") + t + " Order By 1,2,3") + "\n";
    return s;
  }

  qztest::TempDir dir{"bbcat"};
  db::Database year;
  FakeQzApp app;
  ScopedMessages messages;
};

TEST(BbTableIdSplit, SplitPath) {
  struct Case {
    const char* path;
    int no;
    const char* sub;
  };
  for (const Case& c : {Case{"", -1, ""}, Case{"7", 7, ""}, Case{"7\\A\\B", 7, "A\\B"}, Case{"\\A", 0, "A"}}) {
    int no = 99;
    std::string sub = "x";
    CBbTableId::SplitPath(c.path, no, sub);
    EXPECT_EQ(no, c.no) << c.path;
    EXPECT_EQ(sub, c.sub) << c.path;
  }
}

TEST_F(BbTableIdTest, LoadFindListAndChildTables) {
  CBbTableId id;
  EXPECT_TRUE(id.Load(5, "1", &year));
  EXPECT_EQ(id, CBbTableId(5, "1", "一月", ""));
  CBbTableId missing(1, "x", "y", "z");
  EXPECT_FALSE(missing.Load(5, "9", &year));
  EXPECT_EQ(missing, CBbTableId(1, "x", "y", "z"));
  CBbTableIdArray list;
  EXPECT_EQ(id.List("Where nNo=5 Order By sSubNo", list, &year), 4);
  EXPECT_EQ(id.List("Where nNo=5 And sSubNo=''", list, &year), 5);  // appended, not emptied
  CBbTableId found;
  EXPECT_EQ(found.FindIn(5, "12", list), 2);  // "", 1, 12, 1\2: backslashes sort after digits
  EXPECT_EQ(found.sNa, "十二月");
  EXPECT_EQ(found.FindIn(5, "9", list), -1);
  EXPECT_TRUE(CBbTableId::HasChildTables(5, &year));
  EXPECT_FALSE(CBbTableId::HasChildTables(6, &year));
}

TEST_F(BbTableIdTest, RenamingAChildOntoAnExistingOneIsRolledBack) {
  const std::string before = everything();
  CBbTableId renamed(5, "12", "新名", "");
  EXPECT_FALSE(renamed.Renumber(CBbTableId(5, "1"), &year));
  EXPECT_EQ(messages.texts(), "该子表已存在！");
  EXPECT_EQ(everything(), before);
}

TEST_F(BbTableIdTest, RenamingAChildMovesItsDescendants) {
  CBbTableId renamed(5, "3", "三月", "R3");
  ASSERT_TRUE(renamed.Renumber(CBbTableId(5, "1"), &year));
  EXPECT_EQ(query("Select sSubNo,sNa,srptNo From bbInfo7 Where nNo=5 Order By sSubNo"),
            ",资产表,;12,十二月,;3,三月,R3;3\\2,二级,;");
  EXPECT_EQ(query("Select sSubNo,sValue From bbInfo6 Where nNo=5 Order By sSubNo"), "12,v2;3,v1;3\\2,v12;");
  // Too long once the descendants follow: 14 + 2 - 1 = 15 is fine, one more is not.
  const std::string before = everything();
  CBbTableId tooLong(5, "1234567890123\\4", "", "");
  EXPECT_FALSE(tooLong.Renumber(CBbTableId(5, "3"), &year));
  EXPECT_EQ(messages.texts(), "修改成目标表号后表号超长！");
  EXPECT_EQ(everything(), before);
  // A child table does not change its report or become a mother table.
  EXPECT_FALSE(CBbTableId(6, "3").Renumber(CBbTableId(5, "3"), &year));
  EXPECT_FALSE(CBbTableId(5, "").Renumber(CBbTableId(5, "3"), &year));
}

// The year file refuses to change a report's header or a child table's
// catalogue row (a rule kept in the file): the rename or renumbering writes
// nothing, neither the catalogue name without the header's nor a path
// without its table, and says the file refused rather than that the number
// or path is taken.
TEST_F(BbTableIdTest, ARenameTheFileRefusesWritesNothingAndSaysSo) {
  year.execute(
      "CREATE TRIGGER keep_head BEFORE UPDATE ON bbInfo BEGIN SELECT RAISE(ABORT,'kept'); END");
  year.execute(
      "CREATE TRIGGER keep_child BEFORE UPDATE ON bbInfo7 WHEN OLD.sSubNo='12' BEGIN "
      "SELECT RAISE(ABORT,'kept'); END");
  const std::string before = everything();
  struct Case {
    CBbTableId now, old;
    const char* said;
  };
  const Case cases[] = {
      {CBbTableId(5, "", "新资产表", ""), CBbTableId(5, ""),
       "报表“5”修改失败，数据文件拒绝修改该表！"},
      {CBbTableId(9, "", "资产表", ""), CBbTableId(5, ""),
       "报表“5”修改失败，数据文件拒绝修改该表！"},
      {CBbTableId(5, "3", "十二月", ""), CBbTableId(5, "12"),
       "子表“5\\12”修改失败，数据文件拒绝修改该表！"},
  };
  // Said with the file free: another program can write meanwhile.
  int written = -1;
  messages.service.onShow = [&](const platform::MessageRequest&) {
    sqlite3* other = nullptr;
    if (sqlite3_open(year.name().c_str(), &other) != SQLITE_OK) return;
    written = sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    messages.service.shown.clear();
    written = -1;
    CBbTableId now = c.now;
    EXPECT_FALSE(now.Renumber(c.old, &year));
    EXPECT_EQ(messages.texts(), c.said);
    EXPECT_EQ(written, SQLITE_OK);
    EXPECT_EQ(everything(), before);
  }
  messages.service.onShow = nullptr;
  year.execute("DROP TRIGGER keep_head");
  year.execute("DROP TRIGGER keep_child");
  ASSERT_TRUE(CBbTableId(5, "", "新资产表", "").Renumber(CBbTableId(5, ""), &year));
  EXPECT_EQ(query("Select sNa From bbInfo Where nNo=5") +
                query("Select sNa From bbInfo7 Where nNo=5 And sSubNo=''"),
            "新资产表;新资产表;");
}

// Another program may leave a mother table's child path NULL instead of
// empty: that row is still the report's own catalogue row.
TEST_F(BbTableIdTest, AMotherRowWithANullChildPathIsTheReportsOwnRow) {
  year.execute("Update bbInfo7 Set sSubNo=NULL,srptNo='R1' Where nNo=5 And sSubNo=''");
  CBbTableId id;
  ASSERT_TRUE(id.Load(5, "", &year));
  EXPECT_EQ(id, CBbTableId(5, "", "资产表", "R1"));
  // A new name and report-up number reach that row; so does a new number.
  ASSERT_TRUE(
      CBbTableId(5, "", "新资产表", "R2").Renumber(CBbTableId(5, "", "资产表", "R1"), &year));
  EXPECT_EQ(query("Select sNa,srptNo From bbInfo7 Where nNo=5 And sSubNo Is Null"), "新资产表,R2;");
  ASSERT_TRUE(
      CBbTableId(9, "", "新资产表", "R3").Renumber(CBbTableId(5, "", "新资产表", "R2"), &year));
  EXPECT_EQ(query("Select sNa,srptNo From bbInfo7 Where nNo=9 And sSubNo Is Null"), "新资产表,R3;");
  EXPECT_EQ(query("Select Count(*) From bbInfo7 Where nNo=9"), "4;");
}

// A catalogue row another program left without a number, or with one beyond
// the range of report numbers, names no report: read as 0 or cut short it
// would stand for another report.
TEST_F(BbTableIdTest, ListLeavesOutRowsWithoutAUsableReportNumber) {
  for (const char* number : {"NULL", "4294967297", "-4294967295", "4294967301"})
    year.execute(std::string("Insert Into bbInfo7(nNo,sSubNo,sNa,srptNo) Values(") + number +
                 ",'','外来','')");
  year.execute("Insert Into bbInfo7(nNo,sSubNo,sNa,srptNo) Values(-7,'','负号','')");
  CBbTableIdArray list;
  CBbTableId().List("Where sSubNo='' Order By nNo", list, &year);
  std::string seen;
  for (const CBbTableId& r : list) seen += std::to_string(r.nNo) + r.sNa + ";";
  EXPECT_EQ(seen, "-7负号;5资产表;");
}

// The renamed row itself is not taken for one of its descendants when the
// new path lies below the old one: catalogue and cells move alike.
TEST_F(BbTableIdTest, RenamingAChildBelowItsOldPathMovesTheBranchOnce) {
  ASSERT_TRUE(CBbTableId(5, "1\\5", "一月", "").Renumber(CBbTableId(5, "1"), &year));
  EXPECT_EQ(query("Select sSubNo From bbInfo7 Where nNo=5 Order By sSubNo"), ";12;1\\5;1\\5\\2;");
  EXPECT_EQ(query("Select sSubNo,sValue From bbInfo6 Where nNo=5 Order By sSubNo"), "12,v2;1\\5,v1;1\\5\\2,v12;");
}

TEST_F(BbTableIdTest, RenumberingAReportMovesEveryTableAndItsVariables) {
  AddReport(year, 6, "利润表");
  const std::string before = everything();
  EXPECT_FALSE(CBbTableId(6, "", "资产表", "").Renumber(CBbTableId(5, ""), &year));
  EXPECT_EQ(messages.texts(), "该报表已存在！");
  EXPECT_EQ(everything(), before);

  ASSERT_TRUE(CBbTableId(9, "", "资产表", "R9").Renumber(CBbTableId(5, ""), &year));
  for (const char* t : {"bbInfo", "bbInfo1", "bbInfo2", "bbInfo3", "bbInfo4", "bbInfo5", "bbInfo6", "bbInfo7"})
    EXPECT_EQ(query(std::string("Select Count(*) From ") + t + " Where nNo=5"), "0;") << t;
  EXPECT_EQ(query("Select Count(*) From bbInfo6 Where nNo=9"), "3;");
  EXPECT_EQ(query("Select sNa,srptNo From bbInfo7 Where nNo=9 And sSubNo=''"), "资产表,R9;");
  EXPECT_EQ(query("Select nSoft,nNo From QZVAR Order By nSoft"), "1,5;3,9;");

  // Only the name: the number stays.
  ASSERT_TRUE(CBbTableId(9, "", "新资产表", "").Renumber(CBbTableId(9, ""), &year));
  EXPECT_EQ(query("Select sNa From bbInfo Where nNo=9"), "新资产表;");
  EXPECT_EQ(query("Select sNa From bbInfo7 Where nNo=9 And sSubNo=''"), "新资产表;");
}

TEST_F(BbTableIdTest, DeleteChildKeepsSiblingsThatShareItsDigits) {
  CBbTableId::Delete(5, "1", &year);
  EXPECT_EQ(query("Select sSubNo From bbInfo7 Where nNo=5 Order By sSubNo"), ";12;");
  EXPECT_EQ(query("Select sSubNo From bbInfo6 Where nNo=5 Order By sSubNo"), "12;");
  CBbTableId::Delete(5, "", &year);
  EXPECT_EQ(everything(),
            "bbInfo:\nbbInfo1:\nbbInfo2:\nbbInfo3:\nbbInfo4:\nbbInfo5:\nbbInfo6:\nbbInfo7:\nQZVAR:1,5,#b,1,,4;\n");
}

TEST_F(BbTableIdTest, CopyWithinAndAcrossFiles) {
  CBbTableId id;
  int newNo = 0;
  ASSERT_TRUE(id.Copy(5, newNo, &year, &year));
  EXPECT_EQ(newNo, 6);
  EXPECT_EQ(query("Select sSubNo,sNa From bbInfo7 Where nNo=6 Order By sSubNo"),
            ",复件_资产表;1,一月;12,十二月;1\\2,二级;");
  EXPECT_EQ(query("Select sSubNo,sValue From bbInfo6 Where nNo=6 Order By sSubNo"), "1,v1;12,v2;1\\2,v12;");
  ASSERT_TRUE(id.Copy(6, newNo, &year, &year));
  EXPECT_EQ(newNo, 7);
  EXPECT_EQ(query("Select sNa From bbInfo Where nNo=7"), "复件_资产表;");
  EXPECT_FALSE(id.Copy(40, newNo, &year, &year));

  db::Database other;
  other.create(dir.file("2025.lvd"));
  MakeTables(other);
  ASSERT_TRUE(id.Copy(5, newNo, &other, &year));
  EXPECT_EQ(newNo, 5);
  EXPECT_EQ(query("Select sNa From bbInfo Where nNo=5", &other), "资产表;");
  // A catalogue row alone holds the number too: the copy takes another.
  other.execute("Insert Into bbInfo7(nNo,sSubNo,sNa,srptNo) Values(8,'','孤行','')");
  AddReport(year, 8, "八");
  ASSERT_TRUE(id.Copy(8, newNo, &other, &year));
  EXPECT_EQ(newNo, 9);
}

// A name that fills its 60 bytes still copies: the prefix pushes it past
// the column, and the copy's name is cut there, never inside a character.
TEST_F(BbTableIdTest, CopyOfAReportWithTheLongestNameIsCutToTheColumn) {
  const struct {
    std::string name, copy;
  } cases[] = {
      {std::string(60, 'x'), "复件_" + std::string(55, 'x')},
      {std::string(27, 'x') + std::string(11, 'y') + "一二三四五六七八九十甲",
       "复件_" + std::string(27, 'x') + std::string(11, 'y') + "一二三四五六七八"},  // 5+38+16 = 59
  };
  int no = 20;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AddReport(year, no, c.name);
    CBbTableId id;
    int newNo = 0;
    ASSERT_TRUE(id.Copy(no, newNo, &year, &year));
    EXPECT_EQ(messages.texts(), "");
    EXPECT_EQ(query("Select sNa From bbInfo Where nNo=" + std::to_string(newNo)), c.copy + ";");
    EXPECT_EQ(query("Select sNa From bbInfo7 Where sSubNo='' And nNo=" + std::to_string(newNo)),
              c.copy + ";");
    no = newNo + 1;
  }
}

// The copy's mother table keeps its own texts in every layer and its
// report-up number; its child tables bring only their values and names.
TEST_F(BbTableIdTest, CopyKeepsTheMotherTable) {
  {
    CQzrnData mother;
    ASSERT_TRUE(mother.LoadFromDatabase(5, "", false, &year));
    mother.m_cellTexts = {"标题\x01" "sum(A2)\x01" "A1>0", "b", "", "\x01\x01" "B2<>0"};
    mother.m_strRptNo = "R-77";
    ASSERT_TRUE(mother.SaveToDatabase(5, "", false, &year));
  }
  const auto mother = [&](int no, db::Database* d) {
    const std::string n = std::to_string(no);
    return query("Select sFlg,nx,ny,sValue From bbInfo5 Where nNo=" + n + " Order By 1,2,3", d) + "|" +
           query("Select srptNo From bbInfo7 Where sSubNo='' And nNo=" + n, d) + "|" +
           query("Select sSubNo,nx,ny,sValue From bbInfo6 Where nNo=" + n + " Order By 1,2,3", d) + "|" +
           query("Select sSubNo,sNa,srptNo From bbInfo7 Where sSubNo<>'' And nNo=" + n + " Order By 1", d);
  };
  const std::string source = mother(5, &year);
  ASSERT_NE(source.find("sum(A2)"), std::string::npos);
  ASSERT_NE(source.find("R-77"), std::string::npos);

  db::Database other;
  other.create(dir.file("2025.lvd"));
  MakeTables(other);
  struct Case {
    db::Database* target;
    int expectedNo;
  };
  for (const Case& c : {Case{&year, 6}, Case{&other, 5}}) {
    CBbTableId id;
    int newNo = 0;
    ASSERT_TRUE(id.Copy(5, newNo, c.target, &year));
    EXPECT_EQ(newNo, c.expectedNo);
    EXPECT_EQ(mother(newNo, c.target), source) << newNo;
  }
  EXPECT_EQ(mother(5, &year), source);
}

TEST_F(BbTableIdTest, CopyChildCatalogue) {
  db::Database other;
  other.create(dir.file("2025.lvd"));
  MakeTables(other);
  other.execute("Insert Into bbInfo7(nNo,sSubNo,sNa,srptNo) Values(2,'7\\2','旧','')");
  CBbTableId id;
  int newNo = 2;
  ASSERT_TRUE(id.CopyChildCatalogue(5, "1", newNo, "7", &other, &year));
  EXPECT_EQ(query("Select sSubNo,sNa From bbInfo7 Order By sSubNo", &other), "7\\2,二级;");
  ASSERT_TRUE(id.CopyChildCatalogue(5, "", newNo, "8", &other, &year));
  EXPECT_EQ(query("Select sSubNo,sNa From bbInfo7 Order By sSubNo", &other),
            "7\\2,二级;8\\1,一月;8\\12,十二月;8\\1\\2,二级;");
  ASSERT_TRUE(id.CopyChildCatalogue(5, "1", newNo, "", &other, &year));
  EXPECT_EQ(query("Select Count(*) From bbInfo7 Where sSubNo='2'", &other), "1;");
}

}  // namespace
