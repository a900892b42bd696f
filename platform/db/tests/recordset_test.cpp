// The recordset over query text: binding by name, the null markers, moving,
// and the refusal of statements that change data.

#include "platform/db/recordset.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/db/dialect.h"
#include "testsupport/temp_dir.h"

using platform::db::Database;
using platform::db::Error;
using platform::db::Recordset;
namespace errc = platform::db::errc;

namespace {

// Gives each test a new database with three SysCsTab rows under Cs 9001, whose CsVal has trailing
// blanks, leading blanks and a null in turn, and an empty PX table. Tests that check for 3 records
// rely on exactly these rows.
class RecordsetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db.create(dir.file("2001.lvd"));
    db.execute("CREATE TABLE SYSCSTAB(CS LONG,CSN LONG,CSNA CHAR(200),CSVAL CHAR(200))");
    db.execute("CREATE TABLE PX(T CHAR(8),KNO CHAR(25),F LONG,MY DOUBLE,MRY MEMO)");
    db.execute("Insert Into SysCsTab(Cs,CsN,CsNa,CsVal) Values(9001,1,'甲','abc  ')");
    db.execute("Insert Into SysCsTab(Cs,CsN,CsNa,CsVal) Values(9001,2,'乙','  def')");
    db.execute("Insert Into SysCsTab(Cs,CsN,CsNa,CsVal) Values(9001,3,'丙',Null)");
  }

  // Reads the first column without testing for the end, so it suits only queries that return a
  // record, as Select Count(*) does even on an empty table.
  int count(const std::string& sql) {
    Recordset rs(db);
    rs.open(sql);
    return rs.getLong(0);
  }

  qztest::TempDir dir{"qzdb"};
  Database db;
};

TEST_F(RecordsetTest, BindsColumnsByNameAndReadsEveryRecord) {
  Recordset rs(db);
  rs.open("Select Cs,CsN,Rtrim(CsNa),CsVal From SysCsTab Where Cs=9001 Order By CsN");
  ASSERT_TRUE(rs.isOpen());
  // An expression without an alias is named Expr plus 1000 and its zero-based position, so
  // Rtrim(CsNa) in column 2 becomes Expr1002.
  EXPECT_EQ(rs.fieldName(2), "Expr1002");
  // Names are looked up without regard to case: "csn" finds CsN and "EXPR1002" finds Expr1002.
  const int csn = rs.fieldIndex("csn"), na = rs.fieldIndex("EXPR1002"), val = rs.fieldIndex("CsVal");
  // findField answers -1 for an unknown name, where fieldIndex further down throws kNoSuchField.
  EXPECT_EQ(rs.findField("nothing"), -1);
  std::string seen;
  for (; !rs.isEof(); rs.moveNext()) {
    // Starts as true so that the missing N on the first two records proves getText clears the
    // flag, rather than merely leaving it alone.
    bool null = true;
    const std::string text = rs.getText(val, &null);
    seen += std::to_string(rs.getLong(csn)) + rs.getText(na) + "[" + text + "]" + (null ? "N" : "") + ";";
  }
  // Texts are read as stored: the caller trims.
  EXPECT_EQ(seen, "1甲[abc  ];2乙[  def];3丙[]N;");
  EXPECT_EQ(rs.recordCount(), 3);
  // The loop has stopped at the end, where neither moving on nor reading a field is allowed.
  EXPECT_THROW(rs.moveNext(), Error);
  EXPECT_THROW(rs.getLong(0), Error);
  try {
    rs.fieldIndex("Nope");
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(e.code(), errc::kNoSuchField);
  }
}

TEST_F(RecordsetTest, NullsReadAsTheMarkersWithTheirFlag) {
  Recordset rs(db);
  // PX is empty, so the aggregates still give one record: the three Max values are null, while the
  // iif sees a count of 0 and takes its last argument, a real 0.
  rs.open("Select Max(F),Max(MY),Max(KNO),iif(Count(*)>0,Sum(MY),0) From PX");
  ASSERT_FALSE(rs.isEof());
  bool null = false;
  // A null number reads as a fixed marker value, not as 0, so callers must ask for the flag or use
  // isNull before they calculate with it.
  EXPECT_EQ(rs.getLong(rs.fieldIndex("Expr1000"), &null), 1246576928);
  EXPECT_TRUE(null);
  EXPECT_EQ(rs.getDouble(rs.fieldIndex("Expr1001"), &null), -9.123e19);
  EXPECT_TRUE(null);
  EXPECT_EQ(rs.getText(rs.fieldIndex("Expr1002"), &null), "");
  EXPECT_TRUE(null);
  // The flag is still true from the previous read, so this also checks that a real value resets
  // it.
  EXPECT_EQ(rs.getDouble(rs.fieldIndex("Expr1003"), &null), 0.0);
  EXPECT_FALSE(null);
  EXPECT_TRUE(rs.isNull(0));
  EXPECT_FALSE(rs.isNull(3));
}

TEST_F(RecordsetTest, ReadsLongTextsWholeAndConvertsNumbers) {
  const std::string memo(1000, 'x');
  db.execute("Insert Into PX(T,KNO,F,MY,MRY) Values('20010101','1001',1,2.5,'" + memo + "')");
  db.execute("Insert Into PX(T,KNO,F,MY,MRY) Values('20010102','1002',-1,3.5,' 12 ')");
  Recordset rs(db);
  rs.open("Select MRY,MY,KNO,F/2 From PX Order By T");
  EXPECT_EQ(rs.getText(0), memo);
  EXPECT_EQ(rs.getLong(1), 2);  // halves go to the even neighbour
  EXPECT_EQ(rs.getText(1), "2.5");
  // KNO is a text column; its digits are converted on reading.
  EXPECT_EQ(rs.getLong(2), 1001);
  // F is a LONG holding 1, yet the / operator divides as real numbers and gives 0.5, not 0.
  EXPECT_EQ(rs.getDouble(3), 0.5);
  EXPECT_THROW(rs.getDouble(0), Error);  // not a number
  rs.moveNext();
  // The stored text is ' 12 ': blanks around a number do not stop the conversion.
  EXPECT_EQ(rs.getLong(0), 12);
  // 3.5 rounds up to 4 while 2.5 above rounded down to 2; plain rounding of halves upwards would
  // have given 3 there.
  EXPECT_EQ(rs.getLong(1), 4);
  // 3e10 is a valid double but lies beyond the 32-bit limit of 2147483647, so getLong must report
  // an overflow instead of cutting it off.
  db.execute("Insert Into PX(T,KNO,F,MY) Values('20010103','9',1,3e10)");
  rs.open("Select MY From PX Where T='20010103'");
  try {
    rs.getLong(0);
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(e.code(), errc::kOverflow);
  }
}

TEST_F(RecordsetTest, MoveLastCountsTheRecords) {
  Recordset rs(db);
  rs.open("Select CsN From SysCsTab Where Cs=9001 Order By CsN");
  // Before moveLast the count covers only the records reached so far, so a newly opened set with
  // records says 1, not 3.
  EXPECT_EQ(rs.recordCount(), 1);
  rs.moveLast();
  EXPECT_FALSE(rs.isEof());
  EXPECT_EQ(rs.getLong(0), 3);
  EXPECT_EQ(rs.recordCount(), 3);
  rs.moveNext();
  EXPECT_TRUE(rs.isEof());

  // Opening again on the same object drops the earlier result, and the count falls from 3 to 0.
  rs.open("Select CsN From SysCsTab Where Cs=1");
  EXPECT_TRUE(rs.isEof());
  EXPECT_EQ(rs.recordCount(), 0);
  EXPECT_THROW(rs.moveLast(), Error);
}

// A prefix that may begin a number reads a plain index range on a text
// column, and still finds the numbers of a number column.
TEST_F(RecordsetTest, PrefixOfDigitsUsesThePlainRangeOnTextColumns) {
  db.execute("CREATE TABLE T2(KNO CHAR(10),N LONG)");
  db.execute("CREATE INDEX T2 ON T2(KNO)");
  // Each value is stored as text in KNO and as a number in N. '10*' matches 10 and 101, and '1*'
  // matches 1, 10, 101 and 11.
  for (const char* v : {"1", "10", "101", "2", "11"})
    db.execute(std::string("Insert Into T2(KNO,N) Values('") + v + "'," + v + ")");
  EXPECT_EQ(count("Select Count(*) From T2 Where KNO Like '10*'"), 2);
  EXPECT_EQ(count("Select Count(*) From T2 Where N Like '10*'"), 2);
  EXPECT_EQ(count("Select Count(*) From T2 Where N Like '1*'"), 4);
  using platform::db::translateSqlFor;
  // The translation depends on the column's type in the open database. " OR " marks the wider form
  // for number columns; its absence here shows that the text column got the plain range.
  EXPECT_EQ(translateSqlFor(db.handle(), "Select Count(*) From T2 Where KNO Like '10*'")
                .find(" OR "),
            std::string::npos);
  EXPECT_NE(translateSqlFor(db.handle(), "Select Count(*) From T2 Where N Like '10*'").find(" OR "),
            std::string::npos);
  // A column that is a number in one of the tables keeps the safe form.
  db.execute("CREATE TABLE T3(KNO LONG)");
  // The wider form is kept even though the query names T2.KNO explicitly, because T3 has a LONG
  // column of the same name.
  EXPECT_NE(translateSqlFor(db.handle(), "Select Count(*) From T2,T3 Where T2.KNO Like '10*'")
                .find(" OR "),
            std::string::npos);
}

TEST_F(RecordsetTest, RefusesStatementsThatChangeData) {
  const char* statements[] = {
      "Delete From SysCsTab",
      "Update SysCsTab Set CsVal='x'",
      "Insert Into SysCsTab(Cs) Values(1)",
      "Drop Table SysCsTab",
      "Create Table T2(A LONG)",
      "ATTACH DATABASE 'x.db' AS x",
      "PRAGMA writable_schema=1",
      " \tPRAGMA table_info(SysCsTab)",
      "ALTER TABLE SysCsTab ALTER COLUMN CsVal CHAR(10)",
      "Delete From SysCsTab Where Cs In (Select Cs From SysCsTab)",
  };
  for (const char* sql : statements) {
    Recordset rs(db);
    try {
      rs.open(sql);
      ADD_FAILURE() << sql;
    } catch (const Error& e) {
      // The connection itself refuses to attach other files.
      EXPECT_EQ(e.code(), std::string_view(sql).starts_with("ATTACH") ? errc::kDenied : errc::kNotAQuery)
          << sql;
      // The error carries the caller's text unchanged, including leading blanks.
      EXPECT_EQ(e.sql(), sql);
    }
    EXPECT_FALSE(rs.isOpen());
  }
  // The refusal must come before anything runs: the Delete and Drop statements above would
  // otherwise have cost rows or the table.
  EXPECT_EQ(count("Select Count(*) From SysCsTab"), 3);
  EXPECT_TRUE(db.tableExists("SysCsTab"));
  EXPECT_FALSE(std::filesystem::exists(dir.file("x.db")));

  Recordset rs(db);
  try {
    // A valid query in front does not let a second statement through; the count afterwards shows
    // that the Delete did not run.
    rs.open("Select 1; Delete From SysCsTab");
    ADD_FAILURE();
  } catch (const Error& e) {
    EXPECT_EQ(e.code(), errc::kAfterEnd);
  }
  EXPECT_EQ(count("Select Count(*) From SysCsTab"), 3);
}

TEST_F(RecordsetTest, ReportsBadSqlWithTheTextAndAClosedDatabase) {
  Recordset rs(db);
  try {
    rs.open("Select Nothing From SysCsTab");
    ADD_FAILURE();
  } catch (const Error& e) {
    EXPECT_EQ(e.sql(), "Select Nothing From SysCsTab");
    EXPECT_NE(e.message().find("Nothing"), std::string::npos);
  }
  Database closed;
  // A recordset may be built on a database that is not open; the error comes only when a query is
  // opened.
  Recordset rs2(closed);
  try {
    rs2.open("Select 1");
    ADD_FAILURE();
  } catch (const Error& e) {
    EXPECT_EQ(e.code(), errc::kNotOpen);
  }
}

}  // namespace
