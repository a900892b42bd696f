/*
 * Tests the database helpers on real files in a temporary folder: bringing files to the current
 * password, reading through the recordset and the scalar queries, and appending or copying tables.
 * DaoTest puts in-memory settings in place of the program's own and supplies the file helpers;
 * DbsetTest and AppendTest build on it and add their tables in SetUp. Results are mostly checked
 * from outside the helper under test, by opening the file again with a chosen password or by
 * querying the target.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "foundation/dao_file.h"
#include "foundation/dao_query.h"
#include "foundation/qz_dbset.h"
#include "platform/db/recordset.h"
#include "platform/services/fakes.h"
#include "platform/settings/settings_store.h"
#include "testsupport/temp_dir.h"

namespace db = platform::db;

namespace {

// The base of all fixtures here. A database member of a derived fixture is destroyed before the
// members of this class, so it is gone before `dir` is.
class DaoTest : public ::testing::Test {
 protected:
  DaoTest() : user_(&userStore), machine_(&machineStore) {}
  std::string file(const std::string& name) const { return dir.file(name); }

  // A file with the given password (empty: none) and a SysCsTab.
  std::string makeFile(const std::string& name, const std::string& password) {
    // This connection ends with the function. The password tests need that, because an open left
    // behind would make the file count as in use elsewhere.
    db::Database d;
    d.create(file(name), password);
    d.execute("CREATE TABLE SYSCSTAB(CS LONG,CSN LONG,\t\t\tCSNA CHAR(200),CSVAL CHAR(200))");
    return file(name);
  }

  // True when a plain open with exactly this password succeeds.
  bool opensWith(const std::string& path, const std::string& password) {
    // Tries one password without the candidate list of OpenDaoDatabase. A file without a password
    // opens with any text, so true alone does not prove that a password is set; the tests add a
    // wrong password that must fail. Any db::Error, a missing file included, counts as false.
    try {
      db::Database d;
      d.open(path, db::Sharing::Shared, db::Access::ReadOnly, password);
      return true;
    } catch (const db::Error&) {
      return false;
    }
  }

  platform::MemorySettingsStore userStore;
  platform::MemorySettingsStore machineStore{true};
  qztest::TempDir dir{"qzdao"};

 private:
  // Declared after the two stores because they take their addresses: they are built after the
  // stores and destroyed before them.
  platform::ScopedUserSettings user_;
  platform::ScopedMachineSettings machine_;
};

// --- passwords and data files ---------------------------------------------

TEST_F(DaoTest, PasswordSettingDefaultsAndOverrides) {
  // The old entry shows that the call replaces the content of the vector instead of adding to it.
  std::vector<std::string> c{"stale"};
  EXPECT_EQ(GetDbPasswordCandidates(c), 2);
  // The order matters to callers: the current password comes first, the former one second.
  EXPECT_EQ(c, (std::vector<std::string>{"qv.LRW.ua", "qv.KRVDLAP.ua"}));
  EXPECT_EQ(DbPasswordSetting::Load().probe, "Quorendasi");
  machineStore.preset(DbPasswordSetting::kKey, DbPasswordSetting::kCurrentName, "m");
  machineStore.preset(DbPasswordSetting::kKey, DbPasswordSetting::kFormerName, "mf");
  EXPECT_EQ(GetCurrentDbPassword(), "m");
  // The user's settings win over the machine's for each value on its own. Only the current
  // password is set here, so the former one still comes from the machine store.
  userStore.setValue(DbPasswordSetting::kKey, DbPasswordSetting::kCurrentName, "u");
  GetDbPasswordCandidates(c);
  EXPECT_EQ(c, (std::vector<std::string>{"u", "mf"}));
}

TEST_F(DaoTest, CreateAndOpenWithCandidates) {
  db::Database d;
  const std::string path = file("new.lvd");
  ASSERT_EQ(CreateDaoDatabase(&d, path), 1);
  EXPECT_TRUE(d.isOpen());
  d.close();
  EXPECT_TRUE(opensWith(path, "qv.LRW.ua"));
  EXPECT_FALSE(opensWith(path, "other"));
  EXPECT_EQ(CreateDaoDatabase(&d, path), 0);  // never over an existing file
  EXPECT_FALSE(d.isOpen());

  // One file for each outcome of the candidate list: no password, the former password, and a
  // password that is not in the list.
  const std::string none = makeFile("none.lvd", "");
  const std::string former = makeFile("former.lvd", "qv.KRVDLAP.ua");
  const std::string other = makeFile("other.lvd", "elsewhere");
  EXPECT_EQ(OpenDaoDatabase(&d, none), 1);
  EXPECT_FALSE(d.isExclusive());
  EXPECT_EQ(OpenDaoDatabase(&d, former), 1);  // already open: nothing happens
  // The call above returned 1 although another file was asked for, so only the name shows that the
  // first file is still the open one.
  EXPECT_EQ(d.name(), std::filesystem::absolute(none).string());
  d.close();
  EXPECT_EQ(OpenDaoDatabase(&d, former), 1);
  d.close();
  EXPECT_EQ(OpenDaoDatabase(&d, other), 0);
  EXPECT_FALSE(d.isOpen());
  EXPECT_EQ(OpenDaoDatabase(&d, file("missing.lvd")), 0);

  // Reopening needs an open database: it gives 0 here, where the last open failed, and 1 below.
  EXPECT_EQ(ReopenDaoDatabase(&d), 0);
  ASSERT_EQ(OpenDaoDatabase(&d, none), 1);
  EXPECT_EQ(ReopenDaoDatabase(&d), 1);
  EXPECT_TRUE(d.isOpen());
}

TEST_F(DaoTest, YearFilesAreBroughtToTheCurrentPassword) {
  db::Database d;
  // A database that was not opened has no file to bring up, so the result is 0.
  EXPECT_EQ(OpenDaoDatabaseSetPassword(&d), 0);

  const std::string none = makeFile("none.lvd", "");
  ASSERT_EQ(OpenDaoDatabase(&d, none), 1);
  EXPECT_EQ(OpenDaoDatabaseSetPassword(&d), 1);
  EXPECT_TRUE(d.isOpen());
  // Changing the password needs more than a shared open (see SetDaoPassword below), yet the caller
  // must get the file back shared, or other copies of the program would be shut out.
  EXPECT_FALSE(d.isExclusive());
  d.close();
  EXPECT_TRUE(opensWith(none, "qv.LRW.ua"));
  // Fails only because a password is now set; before the call this file opened with any text.
  EXPECT_FALSE(opensWith(none, "anything"));

  const std::string former = makeFile("former.lvd", "qv.KRVDLAP.ua");
  ASSERT_EQ(OpenDaoDatabase(&d, former), 1);
  EXPECT_EQ(OpenDaoDatabaseSetPassword(&d), 1);
  d.close();
  EXPECT_TRUE(opensWith(former, "qv.LRW.ua"));
  EXPECT_FALSE(opensWith(former, "qv.KRVDLAP.ua"));
}

TEST_F(DaoTest, YearFileOnTheCurrentPasswordKeepsItsOpen) {
  // Nothing to change: the shared open stays as it is (its temporary table
  // would not survive a reopen).
  const std::string current = makeFile("current.lvd", "qv.LRW.ua");
  db::Database d;
  ASSERT_EQ(OpenDaoDatabase(&d, current), 1);
  d.execute("CREATE TEMP TABLE kept(x INTEGER)");
  EXPECT_EQ(OpenDaoDatabaseSetPassword(&d), 1);
  EXPECT_TRUE(d.isOpen());
  EXPECT_FALSE(d.isExclusive());
  EXPECT_TRUE(d.execute("SELECT x FROM kept", false));
  d.close();
  EXPECT_TRUE(opensWith(current, "qv.LRW.ua"));
  EXPECT_FALSE(opensWith(current, "anything"));

  // An exclusive or read-only open ends shared and read-write, as before.
  d.open(current, db::Sharing::Exclusive, db::Access::ReadWrite, "qv.LRW.ua");
  // The password already fits, so the result 1 says little. The checks on sharing and access after
  // each call are what show that the file was opened anew.
  EXPECT_EQ(OpenDaoDatabaseSetPassword(&d), 1);
  EXPECT_FALSE(d.isExclusive());
  d.close();
  d.open(current, db::Sharing::Shared, db::Access::ReadOnly, "qv.LRW.ua");
  EXPECT_EQ(OpenDaoDatabaseSetPassword(&d), 1);
  EXPECT_FALSE(d.isReadOnly());
}

TEST_F(DaoTest, YearFileInUseElsewhereKeepsItsPassword) {
  const std::string none = makeFile("none.lvd", "");
  db::Database elsewhere;
  // This second shared open is what keeps the password from being changed.
  elsewhere.open(none);
  db::Database d;
  ASSERT_EQ(OpenDaoDatabase(&d, none), 1);
  // Still 1: the password could not be changed, but the year file is open and usable, and that is
  // what the result reports.
  EXPECT_EQ(OpenDaoDatabaseSetPassword(&d), 1);
  EXPECT_TRUE(d.isOpen());
  EXPECT_FALSE(d.isExclusive());
  d.close();
  elsewhere.close();
  EXPECT_TRUE(opensWith(none, "anything"));  // unchanged

  // A file still on the former password, in use elsewhere: the current
  // password does not open it, and the year file must not be left closed.
  const std::string former = makeFile("former.lvd", "qv.KRVDLAP.ua");
  elsewhere.open(former, db::Sharing::Shared, db::Access::ReadWrite, "qv.KRVDLAP.ua");
  ASSERT_EQ(OpenDaoDatabase(&d, former), 1);
  EXPECT_EQ(OpenDaoDatabaseSetPassword(&d), 1);
  EXPECT_TRUE(d.isOpen());
  EXPECT_FALSE(d.isExclusive());
  // The same name shows that `d` is back on the year file and not merely open on something.
  EXPECT_EQ(d.name(), elsewhere.name());
  d.close();
  elsewhere.close();
  EXPECT_TRUE(opensWith(former, "qv.KRVDLAP.ua"));  // unchanged
}

TEST_F(DaoTest, FailedPasswordChangeDoesNotLeaveTheFileExclusive) {
  // A file whose password is the probe opens with it, but the change from
  // "no password" then fails.
  const std::string probe = makeFile("probe.lvd", "Quorendasi");
  db::Database d;
  d.open(probe, db::Sharing::Shared, db::Access::ReadWrite, "Quorendasi");
  // Unlike a file in use elsewhere, a failed change gives 0, but `d` must stay open and shared all
  // the same.
  EXPECT_EQ(OpenDaoDatabaseSetPassword(&d), 0);
  ASSERT_TRUE(d.isOpen());
  EXPECT_FALSE(d.isExclusive());
  db::Database other;
  // Needs no EXPECT: a refused open throws db::Error, which fails the test.
  other.open(probe, db::Sharing::Shared, db::Access::ReadWrite, "Quorendasi");  // not locked out
}

TEST_F(DaoTest, SetDaoPassword) {
  db::Database d;
  ASSERT_EQ(CreateDaoDatabase(&d, file("a.lvd")), 1);
  // The wrong old password must be refused without harm, since the next line changes the password
  // from the right one on the same open.
  EXPECT_EQ(SetDaoPassword(&d, "wrong", "x"), 0);
  EXPECT_EQ(SetDaoPassword(&d, "qv.LRW.ua", "x"), 1);
  d.close();
  // A closed database gives 0, and the check after it shows that the file kept the password set
  // before.
  EXPECT_EQ(SetDaoPassword(&d, "x", "y"), 0);
  EXPECT_TRUE(opensWith(file("a.lvd"), "x"));
  d.open(file("a.lvd"), db::Sharing::Shared, db::Access::ReadWrite, "x");
  EXPECT_EQ(SetDaoPassword(&d, "x", "y"), 0);  // a shared open cannot change it
}

// --- the recordset and the scalar queries -----------------------------------

class DbsetTest : public DaoTest {
 protected:
  // The rows are chosen for the tests below: texts with blanks and a tab at their ends for the
  // trimming, a memo of 1000 characters for long texts, and an empty table E whose Max and Sum are
  // null.
  void SetUp() override {
    d.create(file("y.lvd"));
    d.execute("CREATE TABLE SYSCSTAB(CS LONG,CSN LONG,\t\t\tCSNA CHAR(200),CSVAL CHAR(200))");
    d.execute("Insert Into SysCsTab Values(9001,1,'name','abc  ')");
    d.execute("Insert Into SysCsTab Values(9001,2,'  lead','  x \t')");
    d.execute("CREATE TABLE M(N LONG,MY DOUBLE,BIG MEMO)");
    d.execute("Insert Into M Values(1,2.5,'" + std::string(1000, 'm') + "')");
    d.execute("CREATE TABLE E(N LONG,MY DOUBLE)");
  }
  db::Database d;
};

TEST_F(DbsetTest, ReadsByNameWithExprNaming) {
  // The counts are for whole numbers, doubles and texts in that order; 2 + 0 + 2 gives the four
  // fields.
  QZ_Dbset rs(2, 0, 2, &d);
  EXPECT_EQ(rs.m_nFields, 4);
  EXPECT_EQ(rs.m_nTextSize, 255);
  rs.m_strLongName = {"Cs", "csn"};
  // An expression without a name is called Expr plus 1000 and its column index from 0. The two
  // Rtrim columns are at 2 and 3, so they are Expr1002 and Expr1003. Column names match without
  // regard to case, as "csn" for CsN shows.
  rs.m_strTextName = {"Expr1002", "Expr1003"};
  rs.Open("Select Cs,CsN,Rtrim(CsNa),Rtrim(CsVal) From SysCsTab Where Cs=9001 Order By CsN");
  ASSERT_FALSE(rs.IsEOF());
  EXPECT_EQ(rs.m_lValue[0], 9001);
  EXPECT_EQ(rs.m_lValue[1], 1);
  EXPECT_EQ(rs.m_strValue[0], "name");
  EXPECT_EQ(rs.m_strValue[1], "abc");
  rs.MoveNext();
  ASSERT_FALSE(rs.IsEOF());
  EXPECT_EQ(rs.m_strValue[0], "  lead");
  EXPECT_EQ(rs.m_strValue[1], "  x");  // trailing white space goes, leading stays
  rs.MoveNext();
  EXPECT_TRUE(rs.IsEOF());
  rs.Close();

  // Without Rtrim the stored blanks are trimmed too.
  QZ_Dbset one(0, 0, 1, &d);
  one.m_strTextName[0] = "CsVal";
  one.Open("SELECT CsVal FROM SysCsTab Where Cs=9001 And CsN=1");
  EXPECT_EQ(one.m_strValue[0], "abc");
  // Opens the same recordset again without a Close in between; the row of the earlier query must
  // not remain.
  one.Open("SELECT CsVal FROM SysCsTab Where Cs=1 And CsN=1");
  EXPECT_TRUE(one.IsEOF());
}

TEST_F(DbsetTest, MemoTextsAreReadWhole) {
  QZ_Dbset rs(0, 0, 1, &d);
  rs.m_strTextName[0] = "big";
  rs.Open("Select BIG From M");
  // Far more than the 255 that m_nTextSize holds in the test above, so that size must not cut a
  // memo.
  EXPECT_EQ(rs.m_strValue[0].size(), 1000u);
}

TEST_F(DbsetTest, ErrorsComeOutOfOpen) {
  QZ_Dbset rs(1, 0, 0, &d);
  // The query itself is good, but its result has no column of this name. Open must throw and leave
  // the recordset closed.
  rs.m_strLongName[0] = "nope";
  EXPECT_THROW(rs.Open("Select CS From SysCsTab"), db::Error);
  EXPECT_FALSE(rs.IsOpen());
  rs.m_strLongName[0] = "Expr1000";
  EXPECT_THROW(rs.Open("Select Count(*) From Missing"), db::Error);
  EXPECT_THROW(rs.Open("Delete From SysCsTab"), db::Error);
  // Both rows are still there, so the Delete was refused before it took effect.
  EXPECT_EQ(DaoQueryInt(&d, "Select Count(*) From SysCsTab"), 2);
  EXPECT_THROW(DaoQueryInt(&d, "Select Count(* From SysCsTab"), db::Error);
}

TEST_F(DbsetTest, ScalarQueriesAndNullMarkers) {
  EXPECT_EQ(DaoQueryInt(&d, "Select Count(*) From E"), 0);
  // Max over an empty table is null, and a null comes back as a fixed marker: this number for
  // whole numbers, -9.123e19 for doubles and an empty text for strings. A caller that wants 0 has
  // to ask for it in the query, as the iif forms below do.
  EXPECT_EQ(DaoQueryInt(&d, "Select Max(N) From E"), 1246576928);
  EXPECT_EQ(DaoQueryDouble(&d, "Select Max(MY) From E"), -9.123e19);
  EXPECT_EQ(DaoQueryString(&d, "Select Max(CsVal) From SysCsTab Where Cs=0"), "");
  EXPECT_EQ(DaoQueryInt(&d, "Select iif(Count(*)>0,Max(N),0) From E"), 0);
  EXPECT_EQ(DaoQueryDouble(&d, "Select iif(Count(*)>0,Sum(MY),0) From E"), 0.0);
  EXPECT_EQ(DaoQueryDouble(&d, "Select iif(Count(*)>0,Sum(MY),0) From M"), 2.5);
  EXPECT_EQ(DaoQueryString(&d, "SELECT Rtrim(CsVal) FROM SysCsTab Where Cs=9001 And CsN=1"), "abc");
  // No row at all also gives an empty text, so the caller cannot tell a missing row from a null or
  // blank value.
  EXPECT_EQ(DaoQueryString(&d, "SELECT Rtrim(CsVal) FROM SysCsTab Where Cs=9001 And CsN=7"), "");
  // A plain column keeps its own name and is not read as Expr1000.
  EXPECT_THROW(DaoQueryInt(&d, "Select N From M"), db::Error);

  QZ_Dbset rs(1, 1, 0, &d);
  rs.m_strLongName[0] = "Expr1000";
  rs.m_strDoubleName[0] = "Expr1001";
  rs.Open("Select Max(N),Max(MY) From E");
  // An aggregate without grouping returns one row even for an empty table, so the recordset is not
  // at its end and the markers can be read from it.
  ASSERT_FALSE(rs.IsEOF());
  EXPECT_EQ(rs.m_lValue[0], 1246576928);
  EXPECT_EQ(rs.m_dValue[0], -9.123e19);
}

// --- appending and copying tables -------------------------------------------

class AppendTest : public DaoTest {
 protected:
  void SetUp() override {
    src.create(file("src.lvd"));
    dst.create(file("dst.lvd"));
    for (db::Database* x : {&src, &dst})
      x->execute("CREATE TABLE XM(KNO CHAR(25),NA CHAR(30),CLAS LONG,MY DOUBLE,S SHORT)");
  }
  // Puts a result into one text to compare: "|" between fields, ";" after each record, and
  // "<null>" for null so that it differs from an empty text. Records (1, null) and (2, 'x') give
  // "1|<null>;2|x;".
  std::string rows(db::Database& x, const std::string& sql) {
    db::Recordset rs(x);
    rs.open(sql);
    std::string out;
    for (; !rs.isEof(); rs.moveNext()) {
      for (int i = 0; i < rs.fieldCount(); ++i) {
        bool null = false;
        const std::string v = rs.getText(i, &null);
        out += null ? "<null>" : v;
        out += i + 1 < rs.fieldCount() ? "|" : ";";
      }
    }
    return out;
  }
  db::Database src, dst;
};

TEST_F(AppendTest, AppendsEveryRecordExactly) {
  // The quote, the Chinese text, the nulls and the long fractions are values that an append by way
  // of SQL text could easily spoil.
  src.execute("Insert Into XM Values('1001','现金 O''Brien  ',1,0.1,3)");
  src.execute("Insert Into XM Values('1002',NULL,NULL,123456789.123456789,NULL)");
  src.execute("Insert Into XM Values('1003','x',2,1e-7,0)");
  platform::RecordingProgress progress;
  ASSERT_EQ(DaoAppendTable(&src, &dst, "xm", &progress), 1);
  EXPECT_EQ(rows(dst, "Select KNO,NA,CLAS,S From XM Order By KNO"),
            "1001|现金 O'Brien|1|3;1002|<null>|<null>|<null>;1003|x|2|0;");
  db::Recordset rs(dst);
  rs.open("Select MY From XM Order By KNO");
  // Compared exactly, without a tolerance: a double that passed through a shortened decimal text
  // would fail here.
  EXPECT_EQ(rs.getDouble(0), 0.1);
  rs.moveNext();
  EXPECT_EQ(rs.getDouble(0), 123456789.123456789);
  rs.moveNext();
  EXPECT_EQ(rs.getDouble(0), 1e-7);
  // Progress is reported by record index from 0; without key fields no texts are sent.
  EXPECT_EQ(progress.positions, (std::vector<int>{0, 1, 2}));
  EXPECT_TRUE(progress.texts.empty());
}

TEST_F(AppendTest, KeysSkipRecordsAlreadyThere) {
  for (int i = 1; i <= 6; ++i)
    src.execute("Insert Into XM(KNO,CLAS) Values('10" + std::to_string(i) + "'," + std::to_string(i) + ")");
  // The target's keys end in two blanks and the source's do not, so the test also shows that
  // trailing blanks do not count when keys are compared.
  for (int i = 1; i <= 3; ++i)
    dst.execute("Insert Into XM(KNO,CLAS) Values('10" + std::to_string(i) + "  ',0)");
  platform::RecordingProgress progress;
  ASSERT_EQ(DaoAppendTable(&src, &dst, "XM", &progress, {"KNo"}), 1);
  // Records 101 to 103 keep CLAS 0: a record whose key is already there is skipped, not updated.
  EXPECT_EQ(rows(dst, "Select Rtrim(KNO),CLAS From XM Order By KNO"), "101|0;102|0;103|0;104|4;105|5;106|6;");
  // Six texts for three added records: skipped records are reported as well.
  ASSERT_EQ(progress.texts.size(), 6u);
  EXPECT_EQ(progress.texts[0], "101  ");
  // Two keys.
  dst.execute("Delete From XM Where CLAS=5");
  ASSERT_EQ(DaoAppendTable(&src, &dst, "XM", nullptr, {"KNO", "clas"}), 1);
  // Five records were left in the target. 101, 102 and 103 are added again because their CLAS
  // differs (0 there, 1 to 3 in the source), and 105 because it was deleted; 104 and 106 match on
  // both keys. 5 + 4 gives 9.
  EXPECT_EQ(DaoQueryInt(&dst, "Select Count(*) From XM"), 9);
  // A source field the target's table lacks fails the append.
  dst.execute("CREATE TABLE K(A LONG)");
  src.execute("CREATE TABLE K(A LONG,B LONG)");
  src.execute("Insert Into K Values(1,2)");
  EXPECT_EQ(DaoAppendTable(&src, &dst, "K"), 0);
}

TEST_F(AppendTest, RefusesUnsupportedFieldsAndRollsBackFailures) {
  for (db::Database* x : {&src, &dst}) x->execute("CREATE TABLE D(A LONG,T DATETIME)");
  // The date is null, and the append is still refused: the type of the field decides, not its
  // value.
  src.execute("Insert Into D Values(1,NULL)");
  EXPECT_EQ(DaoAppendTable(&src, &dst, "D"), 0);
  EXPECT_EQ(DaoQueryInt(&dst, "Select Count(*) From D"), 0);
  EXPECT_EQ(DaoAppendTable(&src, &dst, "Missing"), 0);

  // The third record does not fit the target's narrower column: nothing stays.
  dst.execute("CREATE TABLE W(A LONG,S CHAR(2))");
  src.execute("CREATE TABLE W(A LONG,S CHAR(10))");
  src.execute("Insert Into W Values(1,'ab')");
  src.execute("Insert Into W Values(2,'cd')");
  src.execute("Insert Into W Values(3,'toolong')");
  EXPECT_EQ(DaoAppendTable(&src, &dst, "W"), 0);
  EXPECT_EQ(DaoQueryInt(&dst, "Select Count(*) From W"), 0);
  // A transaction left open by the failed append would take in whatever the caller writes next.
  EXPECT_EQ(dst.transactionDepth(), 0);
}

TEST_F(AppendTest, CopyAllTables) {
  src.execute("Insert Into XM(KNO) Values('1001')");
  src.execute("CREATE TABLE WBT(WNO CHAR(4),NA CHAR(10),HO CHAR(25))");
  src.execute("Insert Into WBT Values('01','美元','')");
  // The source now has the current password and the target has none, so the copy must find the
  // right password for each file. Both are closed because the copy takes paths and opens the files
  // itself.
  src.setPassword("", GetCurrentDbPassword());
  src.close();
  dst.close();
  const std::string s = file("src.lvd"), t = file("dst.lvd");
  // The target lacks WBT: the copy stops there and XM's rows are rolled back.
  EXPECT_EQ(DaoCopyAllTables(s, t), "拷贝表 “WBT” 失败！");
  dst.open(t);
  EXPECT_EQ(DaoQueryInt(&dst, "Select Count(*) From XM"), 0);
  dst.execute("CREATE TABLE WBT(WNO CHAR(4),NA CHAR(10),HO CHAR(25))");
  dst.close();
  EXPECT_EQ(DaoCopyAllTables(s, t), "");
  // The copy must let go of both files, or the caller could not open them exclusively afterwards.
  EXPECT_FALSE(db::Database::isFileInUse(s));
  EXPECT_FALSE(db::Database::isFileInUse(t));
  dst.open(t);
  EXPECT_EQ(DaoQueryString(&dst, "Select Rtrim(NA) From WBT"), "美元");
  // One record, not two: the first, failed copy left nothing behind.
  EXPECT_EQ(DaoQueryInt(&dst, "Select Count(*) From XM"), 1);
}

TEST_F(AppendTest, CopyAllTablesReportsFiles) {
  src.close();
  dst.close();
  // The messages differ by side: a missing source is reported as a failed open, a missing target
  // as a file that does not exist.
  EXPECT_EQ(DaoCopyAllTables(file("none.lvd"), file("dst.lvd")), "打开 “" + file("none.lvd") + "” 失败！");
  EXPECT_EQ(DaoCopyAllTables(file("src.lvd"), file("none.lvd")), "“" + file("none.lvd") + "” 不存在！");
  {
    db::Database locked;
    // The exclusive open makes an existing target impossible to open, which gives the failed-open
    // message and not the one for a missing file. The lock ends with the block.
    locked.open(file("dst.lvd"), db::Sharing::Exclusive);
    EXPECT_EQ(DaoCopyAllTables(file("src.lvd"), file("dst.lvd")), "打开 “" + file("dst.lvd") + "” 失败！");
  }
}

TEST_F(AppendTest, ExistenceTests) {
  src.execute("CREATE TABLE SYSCSTAB(CS LONG)");
  // Names match without regard to case but as a whole: the same name with a "1" added is not
  // found.
  EXPECT_EQ(DaoTableExists(&src, "syscstab"), 1);
  EXPECT_EQ(DaoTableExists(&src, "syscstab1"), 0);
  EXPECT_EQ(DaoFieldExists(&src, "XM", "kno"), 1);
  EXPECT_EQ(DaoFieldExists(&src, "XM", "DW"), 0);
  // A missing field gives 0, but a missing table throws, so a caller that is unsure of the table
  // asks DaoTableExists first.
  EXPECT_THROW(DaoFieldExists(&src, "nope", "a"), db::Error);
}

}  // namespace
