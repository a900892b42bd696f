// Every data statement the program runs translates and runs against the
// year-file schema, and a handful give exactly the results the program
// relies on.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/db/access_sql.h"
#include "platform/db/database.h"
#include "platform/db/dialect.h"
#include "platform/db/recordset.h"
#include "testsupport/temp_dir.h"

using platform::db::Database;
using platform::db::Recordset;

namespace {

// The path is fixed at build time from QZ_SOURCE_DIR, so the tests find the corpus files from
// whatever directory they are run in.
std::string dataFile(const char* name) {
  return std::string(QZ_SOURCE_DIR "/platform/db/tests/") + name;
}

// Lines of a corpus file, "\t" turned into tabs; '#' lines and blank lines
// skipped. With a group name, only the lines of the groups "@ <name>".
std::vector<std::string> readLines(const char* name, const std::vector<std::string>& groups = {}) {
  // A file that cannot be opened raises no error here: getline fails at once and the list comes
  // back empty, so callers must check what they got.
  std::ifstream in(dataFile(name));
  std::vector<std::string> out;
  std::string line;
  // With groups named, lines before the first header are dropped, and every "@ " header decides
  // afresh whether the lines below it are taken.
  bool take = groups.empty();
  while (std::getline(in, line)) {
    if (line.rfind("@ ", 0) == 0) {
      take = false;
      for (const auto& g : groups)
        if (line.substr(2) == g) take = true;
      continue;
    }
    if (!take || line.empty() || line[0] == '#') continue;
    // Each pass turns two characters into one tab, which cannot form a new "\t", so the search
    // from the start of the line comes to an end.
    for (std::size_t p; (p = line.find("\\t")) != std::string::npos;) line.replace(p, 2, "\t");
    out.push_back(line);
  }
  return out;
}

class CorpusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db.create(dir.file("2001.lvd"));
    db.beginTrans();  // one write to disk for the whole schema
    for (const auto& ddl : readLines("ddl_corpus.txt", {"year file", "log file"})) db.execute(ddl);
    // Tables of the double-entry ledger that the statements also name.
    db.execute(
        "CREATE TABLE Subt(KNO CHAR(25),NA CHAR(30),CLAS LONG,OP CHAR(1),FZ CHAR(1),FZN CHAR(10),"
        "DL CHAR(1),DLF LONG,DLW LONG,DW CHAR(1),K0 CHAR(1),K1 CHAR(1),K2 CHAR(1),K3 CHAR(1),"
        "K4 CHAR(1))");
    db.execute(
        "CREATE TABLE P0(T CHAR(8),CER CHAR(4),RN LONG,MRY CHAR(40),KNO CHAR(25),F LONG,"
        "MY DOUBLE,NU DOUBLE,MK CHAR(1),TT CHAR(2))");
    db.execute("CREATE TABLE Prg(KNO CHAR(25))");
    db.commitTrans();
  }

  // Flattens a result into one string, "|" between fields and ";" between rows, so that a test
  // compares values and row order at once. No ";" is written while the string is still empty, so a
  // first row of empty text leaves no trace.
  std::string text(const std::string& sql) {
    Recordset rs(db);
    rs.open(sql);
    std::string out;
    for (; !rs.isEof(); rs.moveNext()) {
      if (!out.empty()) out += ";";
      for (int i = 0; i < rs.fieldCount(); ++i) out += (i ? "|" : "") + rs.getText(i);
    }
    return out;
  }

  // Must stay declared before db: members are destroyed in reverse order, so the database goes
  // before its folder does.
  qztest::TempDir dir{"qzdb"};
  Database db;
};

TEST_F(CorpusTest, EveryStatementTranslatesPreparesAndRuns) {
  const auto statements = readLines("sql_corpus.txt");
  // Without this, an unreadable or shortened corpus would pass with little or nothing run.
  ASSERT_GT(statements.size(), 200u);
  db.execute("Insert Into XM(KNO,NA,CLAS,FZ,FZN,DL) Values('1001','现金',1,'0','01','1')");
  db.execute("Insert Into PX(T,CER,RN,KNO,F,MY,NU,MK,TT,OPNO) "
             "Values('20010105','0',1,'1001-01',1,12.5,0,'4','01','101')");
  // The statements run in corpus order inside one transaction, so later ones see what earlier ones
  // changed until the rollback.
  db.beginTrans();
  for (const auto& sql : statements) {
    // Asked separately because the string from translateSql does not tell whether a translation
    // took place.
    EXPECT_TRUE(platform::db::tryTranslateAccessSql(sql).has_value()) << sql;
    const std::string sqlite = platform::db::translateSql(sql);
    sqlite3_stmt* st = nullptr;
    // Preparing apart from running shows the translated text with SQLite's own message, and EXPECT
    // lets the loop go on to the next statement.
    const int rc = sqlite3_prepare_v2(db.handle(), sqlite.c_str(), -1, &st, nullptr);
    EXPECT_EQ(rc, SQLITE_OK) << sql << "\n  -> " << sqlite << "\n  " << sqlite3_errmsg(db.handle());
    sqlite3_finalize(st);
    if (rc == SQLITE_OK) {
      try {
        db.execute(sql);
      } catch (const platform::db::Error& e) {
        ADD_FAILURE() << sql << "\n  -> " << sqlite << "\n  " << e.message();
      }
    }
  }
  db.rollback();
}

// Statements cut anywhere (half-typed user SQL) are translated or handed on
// unchanged, never crash the translator.
TEST(CorpusCut, TruncatedStatementsAreHandledQuietly) {
  // The cuts are at bytes, from the empty string to one byte short of the whole, so a Chinese
  // character may be split too.
  for (const auto& sql : readLines("sql_corpus.txt"))
    for (std::size_t n = 0; n < sql.size(); ++n)
      EXPECT_NO_THROW(platform::db::translateAccessSql(std::string_view(sql).substr(0, n))) << sql;
}

TEST_F(CorpusTest, RecodeUpdateReplacesThePrefixOfTheSubtree) {
  for (const char* kno : {"1001", "1001-01", "1001-01-02", "10010", "1002"})
    db.execute(std::string("Insert Into XM(KNO,CLAS) Values('") + kno + "',1)");
  // Mid from the fifth character keeps the rest of the code: "1001-01" gives "-01" and becomes
  // "2001-01", while "1001" gives nothing and becomes "2001". "10010" stays, since the pattern
  // requires the dash.
  db.execute("Update XM Set KNO='2001'+Mid(KNO,5) Where (KNO='1001' Or KNO Like '1001-*')");
  EXPECT_EQ(text("Select KNO From XM Order By KNO"), "10010;1002;2001;2001-01;2001-01-02");
}

TEST_F(CorpusTest, BlankMarkTestsAgree) {
  // The amounts are powers of two, so a sum names its rows: 3 is the empty and the blank mark,
  // without '0' (4) or Null (8).
  db.execute("Insert Into PX(KNO,CER,MY) Values('1001','',1)");
  db.execute("Insert Into PX(KNO,CER,MY) Values('1001','  ',2)");
  db.execute("Insert Into PX(KNO,CER,MY) Values('1001','0',4)");
  db.execute("Insert Into PX(KNO,CER,MY) Values('1001',Null,8)");
  EXPECT_EQ(text("Select Sum(MY) From PX Where KNO='1001' And strcomp(CER,'    ',0)=0"), "3");
  EXPECT_EQ(text("Select Sum(MY) From PX Where KNO='1001' And Cer=''"), "3");
  // A comparison with NULL is never true, so the Null row's 8 stays out of the sum.
  EXPECT_EQ(text("Select Sum(MY) From PX Where (Cer='' Or Cer=NULL) And KNo='1001'"), "3");
  db.execute("Delete From PX Where KNO='1001' And strcomp(CER,'    ',0)=0");
  EXPECT_EQ(text("Select Count(*) From PX"), "2");
}

TEST_F(CorpusTest, CountGuardGivesZeroForNoRows) {
  const char* sql =
      "Select iif(Count(*)>0,Sum(MY),0) From PX Where Mk = '4' And T>='20010101' And "
      "T<='20011231' And f=1";
  Recordset rs(db);
  rs.open(sql);
  // Starts true so that the check below proves getDouble cleared it; Sum alone over no rows would
  // be Null.
  bool null = true;
  EXPECT_EQ(rs.getDouble(rs.fieldIndex("Expr1000"), &null), 0.0);
  EXPECT_FALSE(null);
  db.execute("Insert Into PX(T,MK,F,MY) Values('20010301','4',1,2.25)");
  // F=-1 fails the f=1 condition, so the sum stays 2.25 rather than 7.25.
  db.execute("Insert Into PX(T,MK,F,MY) Values('20010302','4',-1,5)");
  rs.open(sql);
  EXPECT_EQ(rs.getDouble(0), 2.25);
}

TEST_F(CorpusTest, ChildrenOrderByTheNumberOfTheirOwnPart) {
  for (const char* kno : {"1001", "1001-10", "1001-2", "1001-2-5", "1001-9", "1002-1"})
    db.execute(std::string("Insert Into XM(KNO,CLAS) Values('") + kno + "'," +
               std::to_string(1 + std::count(kno, kno + std::strlen(kno), '-')) + ")");
  // For "1001-10", Mid from 6 gives "10"; it holds no dash, so 1000-1 characters are kept and Val
  // gives 10. Sorted as text, "1001-10" would come before "1001-2".
  EXPECT_EQ(text("Select KNO From XM Where KNO Like '1001-*' And  CLAS=2 Order By "
                 "Val(Rtrim(Mid(Mid(KNO,6),1,iif(Instr(1,Mid(KNO,6),'-',0)>0,"
                 "Instr(1,Mid(KNO,6),'-',0),1000)-1)))"),
            "1001-2;1001-9;1001-10");
}

TEST_F(CorpusTest, PrefixLikeUsesTheIndex) {
  for (const char* sql : {"Select Count(*) From XM Where KNO Like '1001-*'",
                          "Select iif(Count(*)>0,sum(f*my),0) From PX Where MK='4' And "
                          "(KNO='1001' Or KNO Like '1001-*')",
                          "Select Count(*) From bbinfo7 Where nNo=3 And sSubNo Like '1\\*'"}) {
    sqlite3_stmt* st = nullptr;
    const std::string q = "EXPLAIN QUERY PLAN " + platform::db::translateSql(sql);
    ASSERT_EQ(sqlite3_prepare_v2(db.handle(), q.c_str(), -1, &st, nullptr), SQLITE_OK);
    std::string detail;
    while (sqlite3_step(st) == SQLITE_ROW)
      detail += reinterpret_cast<const char*>(sqlite3_column_text(st, 3)) + std::string("\n");
    sqlite3_finalize(st);
    // Both checks are needed: SQLite may report a full pass over an index as "SCAN ... USING
    // INDEX", which has the word INDEX but does not narrow the search.
    EXPECT_NE(detail.find("INDEX"), std::string::npos) << sql << "\n" << detail;
    EXPECT_EQ(detail.find("SCAN"), std::string::npos) << sql << "\n" << detail;
  }
}

}  // namespace
