// Creating and upgrading the ledger tables, the business-month guards and
// the default page setups.
#include <gtest/gtest.h>

#include "ledger/tests/ledger_fixture.h"
#include "ledger/zw_subt.h"
#include "ui/qz_page_setup.h"

using xm_test::Dump;
using xm_test::Exec;
using xm_test::Rows;

namespace {

// The oldest layout: PX without OPNO, LY and DZ; XM with DW and no marks;
// no currency tables.
void MakeOldestFile(platform::db::Database& db) {
  // The operators stand out of order, 105 before 103, so a test can tell the lowest code from the
  // first row. The forms 120, 121 and 122 are ones the upgrade drops, whatever their nForm, while
  // 127 has to stay. One account has DW '1' and the other '0', to show both outcomes when that
  // column is replaced by marks.
  Exec(db, {"CREATE TABLE OPR (OPNO CHAR(3),NA CHAR(20))",
            "Insert Into OPR Values('101','系统管理员')",
            "Insert Into OPR Values('105','李四')",
            "Insert Into OPR Values('103','张三')",
            "CREATE TABLE QzFormList (nFlag LONG,nForm LONG)",
            "Insert Into QzFormList Values(120,0)", "Insert Into QzFormList Values(121,0)",
            "Insert Into QzFormList Values(122,1)", "Insert Into QzFormList Values(127,0)",
            "CREATE TABLE XM (KNO CHAR(25),NA CHAR(30),CLAS LONG,OP CHAR(1),FZ CHAR(1),"
            "FZN CHAR(10),DL CHAR(1),DLF LONG,DLW LONG,DW CHAR(1))",
            "Insert Into XM Values('1','现金',1,'0','0','','0',0,0,'1')",
            "Insert Into XM Values('2','银行',1,'0','0','','0',0,0,'0')",
            "CREATE TABLE PX (T CHAR(8),CER CHAR(4),RN LONG,MRY CHAR(40),KNO CHAR(25),F LONG,"
            "MY DOUBLE,NU DOUBLE,MK CHAR(1),TT CHAR(2))",
            "Insert Into PX Values('20260105','0',1,'收款','1',1,100,0,'4','01')",
            "Insert Into PX Values('20260101','',0,'上年结转','2',1,50,0,'4','01')"});
}

// Each test starts with an empty database in its own temporary directory and builds the layout it
// needs there. Messages go to a recorder, so a refusal can be read back instead of opening a
// window.
class XmTables : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::setMessageService(&messages);
    // A fatal failure here keeps the test body from running on a database that was not created.
    ASSERT_TRUE(CreateDaoDatabase(&db, dir.file("old.lvd")));
  }
  // The service is set by pointer to a member of this fixture, so it has to be cleared before the
  // fixture is destroyed.
  void TearDown() override { platform::setMessageService(nullptr); }

  // Members are destroyed in reverse order, so db goes before the directory that holds its file.
  // Keep dir declared first.
  qztest::TempDir dir{"xm-tables"};
  platform::db::Database db;
  platform::RecordingMessageService messages;
  CXmDataType xm;
};

TEST_F(XmTables, NewFileGetsTheFourTablesOnce) {
  xm_test::MakeYearFile(db, dir.file("new.lvd"), 2026);
  for (const char* t : {"PX", "XM", "WBT", "WBR"}) EXPECT_TRUE(db.tableExists(t)) << t;
  EXPECT_EQ(Rows(db, "SELECT name FROM pragma_table_info('PX')"),
            (std::vector<std::string>{"T", "CER", "RN", "DZ", "MRY", "KNO", "F", "MY", "NU", "MK",
                                      "TT", "OPNO", "LY", "bz"}));
  EXPECT_EQ(Rows(db, "SELECT name FROM pragma_table_info('XM')"),
            (std::vector<std::string>{"KNO", "NA", "CLAS", "OP", "FZ", "FZN", "DL", "DLF", "DLW",
                                      "K0", "K1", "K2", "K3", "K4"}));
  // The default page setups of the nine kinds.
  EXPECT_EQ(DaoQueryInt(&db, "Select Count(*) From QZPAGESET"), 9);
  // A second login changes nothing.
  const std::string before = Dump(db);
  // The whole dump is compared, so a column added twice or a second set of page setups would show
  // up.
  xm.UpgradeTables(&db);
  EXPECT_EQ(Dump(db), before);
}

TEST_F(XmTables, OldestLayoutUpgradesWithDataKept) {
  MakeOldestFile(db);
  xm.UpgradeTables(&db);
  // Both records get 103, the lowest operator code other than 101, although 105 was inserted
  // first. DZ comes out blank, LY and bz as 0, and the opening row keeps its empty CER.
  EXPECT_EQ(Rows(db, "Select T,CER,RN,KNO,F,MY,OPNO,DZ,LY,bz From PX Order By T"),
            (std::vector<std::string>{"20260101||0|2|1|50.0|103||0|0",
                                      "20260105|0|1|1|1|100.0|103||0|0"}));
  EXPECT_FALSE(db.fieldExists("XM", "DW"));
  // The old DW flag lives on in K4: account 1 had DW '1' and gets '9', account 2 had '0' and gets
  // no mark. K0 to K3 start blank for both.
  EXPECT_EQ(Rows(db, "Select KNO,NA,K0,K1,K2,K3,K4 From XM Order By KNO"),
            (std::vector<std::string>{"1|现金|||||9", "2|银行|||||"}));
  EXPECT_EQ(Rows(db, "Select nFlag From QzFormList"), (std::vector<std::string>{"127"}));
  EXPECT_TRUE(db.tableExists("WBT"));
  EXPECT_TRUE(db.tableExists("WBR"));
  const std::string before = Dump(db);
  xm.UpgradeTables(&db);
  EXPECT_EQ(Dump(db), before);
}

TEST_F(XmTables, LayoutWithLyButWithoutDzGetsOnlyDz) {
  // This file is partly upgraded: XM already has its marks, PX has OPNO, LY and bz but no DZ, and
  // WBT exists without WBR. Each column and table therefore has to be tested for by itself, since
  // the presence of one says nothing about the next.
  Exec(db, {"CREATE TABLE QzFormList (nFlag LONG,nForm LONG)",
            "Insert Into QzFormList Values(122,0)", "Insert Into QzFormList Values(130,0)",
            "CREATE TABLE OPR (OPNO CHAR(3),NA CHAR(20))",
            "CREATE TABLE XM (KNO CHAR(25),NA CHAR(30),CLAS LONG,OP CHAR(1),FZ CHAR(1),"
            "FZN CHAR(10),DL CHAR(1),DLF LONG,DLW LONG,K0 CHAR(1),K1 CHAR(1),K2 CHAR(1),"
            "K3 CHAR(1),K4 CHAR(1))",
            "CREATE TABLE PX (T CHAR(8),CER CHAR(4),RN LONG,MRY CHAR(40),KNO CHAR(25),F LONG,"
            "MY DOUBLE,NU DOUBLE,MK CHAR(1),TT CHAR(2),OPNO CHAR(3),LY CHAR(1),bz CHAR(1))",
            "Insert Into PX Values('20260105','0',1,'收款','1',1,100,0,'4','01','102','1','1')",
            "CREATE TABLE WBT (WNO CHAR(4),NA CHAR(10),HO CHAR(25))"});
  xm.UpgradeTables(&db);
  // LY and bz keep their values; only DZ is new.
  EXPECT_EQ(Rows(db, "Select OPNO,LY,bz,DZ From PX"), (std::vector<std::string>{"102|1|1|"}));
  // The obsolete form 122 goes even though the other tables are nearly current, and 130 stays.
  EXPECT_EQ(Rows(db, "Select nFlag From QzFormList"), (std::vector<std::string>{"130"}));
  EXPECT_TRUE(db.tableExists("WBR"));
}

TEST_F(XmTables, OnlyTheSystemOperatorLeavesOperatorCodesEmpty) {
  MakeOldestFile(db);
  // With 105 and 103 gone only 101 is left, and the upgrade does not credit old records to that
  // operator.
  db.execute("Delete From OPR Where OPNO<>'101'");
  xm.UpgradeTables(&db);
  // Blank, never NULL.
  EXPECT_EQ(Rows(db, "Select OPNO From PX"), (std::vector<std::string>{"", ""}));
}

TEST_F(XmTables, FailureMidUpgradeLeavesTheFileUnchanged) {
  MakeOldestFile(db);
  // An index on DW makes its removal, a late step, fail.
  db.execute("CREATE INDEX XMDW ON XM(DW)");
  const std::string before = Dump(db);
  // The error has to reach the caller. By this point earlier steps have already changed the file,
  // so the equal dump below shows that they were rolled back.
  EXPECT_THROW(xm.UpgradeTables(&db), platform::db::Error);
  EXPECT_EQ(Dump(db), before);
  // A transaction left open would swallow later writes on this connection, so the depth has to be
  // back at zero.
  EXPECT_EQ(db.transactionDepth(), 0);
}

TEST_F(XmTables, CreateAccountTablesAddsEachColumnOnce) {
  // K0 and K1 exist already beside DW: only K2 to K4 are added.
  Exec(db, {"CREATE TABLE Subt (KNO CHAR(25),NA CHAR(30),CLAS LONG,OP CHAR(1),FZ CHAR(1),"
            "FZN CHAR(10),DL CHAR(1),DLF LONG,DLW LONG,K0 CHAR(1),K1 CHAR(1),DW CHAR(1))",
            "Insert Into Subt Values('1','现金',1,'0','0','','0',0,0,'a','b','1')"});
  // The same conversion works on a table of another name. The existing marks a and b are kept, K2
  // and K3 come out blank, and DW '1' again becomes K4 '9' before DW is dropped.
  CreateAccountTables("Subt", &db);
  EXPECT_EQ(Rows(db, "Select K0,K1,K2,K3,K4 From Subt"), (std::vector<std::string>{"a|b|||9"}));
  EXPECT_FALSE(db.fieldExists("Subt", "DW"));
}

TEST_F(XmTables, MonthChangeRefusedByRecordsBetweenTheDates) {
  xm_test::MakeYearFile(db, dir.file("m.lvd"), 2026);
  // The opening row has an empty CER and lies on the old start date. The ordinary record of 15
  // December is outside the range when the start moves to the 20th, but inside it when the start
  // moves to the 1st.
  Exec(db, {xm_test::Record("20260101", "", 0, "1", 1, 10),
            xm_test::Record("20251215", "0", 1, "1", 1, 5)});
  // Opening rows never block; a record between the dates does, either way.
  EXPECT_TRUE(CXmDataType::CanChangeMonthIn(&db, "20260101", "20251220"));
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_FALSE(CXmDataType::CanChangeMonthIn(&db, "20260101", "20251201"));
  EXPECT_FALSE(CXmDataType::CanChangeMonthIn(&db, "20251201", "20260101"));
  // Two refusals give two messages; the allowed change before them gave none.
  ASSERT_EQ(messages.shown.size(), 2u);
  EXPECT_EQ(messages.shown[0].text, "在修改的范围内已有单式账账簿记录，修改失败!");
  // Through the hook on the open year file.
  FakeQzApp app;
  // The hook takes no database argument and finds the year file through the current application,
  // so the fake has to be in place before it is called.
  app.yearDb = &db;
  ScopedQzApp scope(&app);
  EXPECT_FALSE(xm.CanChangeMonth(1, "20260101", "20251201"));
  // Only a change of the first month moves the opening rows. Month 2 leaves them on 20260101,
  // while month 1 below takes them along to 20251220.
  xm.OnMonthChanged(2, "20260201", "20260205");
  EXPECT_EQ(Rows(db, "Select T From PX Where CER=''"), (std::vector<std::string>{"20260101"}));
  xm.OnMonthChanged(1, "20260101", "20251220");
  // An empty CER sorts before '0', so the opening row comes first with its new date, and the
  // ordinary record keeps 20251215.
  EXPECT_EQ(Rows(db, "Select T From PX Order By CER"),
            (std::vector<std::string>{"20251220", "20251215"}));
}

// One input for the page setup, a kind and its mode string, with the layout it should lead to.
struct PageCase {
  int nFlag;
  const char* mode;
  bool wide;
};

TEST(XmPageSetup, WideAndNarrowLayouts) {
  // Kinds 122 and 126 choose their layout by mode, and not by the same values. An empty mode has
  // to fall back to the narrow layout.
  const PageCase cases[] = {{122, "0", false},  {122, "5", true},    {122, "110", true},
                            {122, "220", true}, {122, "100", false}, {122, "209", false},
                            {122, "", false},   {126, "3", false},   {126, "4", true}};
  CXmDataType xm;
  for (const PageCase& c : cases) {
    CQzPageSetup ps;
    xm.GetDefaultPageSetup(c.nFlag, c.mode, &ps);
    // Names the failing case, for example "122/110", since all cases share the same checks.
    SCOPED_TRACE(std::to_string(c.nFlag) + "/" + c.mode);
    EXPECT_EQ(ps.PageCopies, 0);
    EXPECT_EQ(ps.PageWidth, 2100);
    EXPECT_EQ(ps.PageLength, 2970);
    EXPECT_EQ(ps.PageRow, 22);
    EXPECT_EQ(ps.PageBottom, 150);
    if (c.wide) {
      EXPECT_EQ(ps.nWidths.size(), 14u);
      // A negative lfHeight gives the character height, so -10 is smaller print than -14. The wide
      // layout needs it to fit 14 columns on the same page width that holds 8 in the narrow one.
      EXPECT_EQ(ps.Font(1).lfHeight, -12);
      EXPECT_EQ(ps.Font(2).lfHeight, -10);
      EXPECT_EQ(ps.Font(3).lfHeight, -12);
    } else {
      EXPECT_EQ(ps.nWidths, (std::vector<int>{3, 3, 4, 40, 12, 12, 2, 12}));
      EXPECT_EQ(ps.Font(2).lfHeight, -14);
    }
  }
  // These kinds are tried with mode "0" only. Kind 128 sets no column widths, so its list stays
  // empty.
  const std::pair<int, std::vector<int>> widths[] = {{120, {3, 50, 12, 12, 4}},
                                                     {121, {30, 40, 12, 12, 4}},
                                                     {127, {3, 3, 4, 30, 35, 2, 12}},
                                                     {130, {14, 42, 4, 4, 8, 10}},
                                                     {128, {}}};
  for (const auto& [nFlag, w] : widths) {
    // A fresh setup for each kind, so widths from the previous one cannot pass for this one's.
    CQzPageSetup ps;
    xm.GetDefaultPageSetup(nFlag, "0", &ps);
    EXPECT_EQ(ps.nWidths, w) << nFlag;
    // These kinds start with one copy, unlike 122 and 126 above, which start with 0.
    EXPECT_EQ(ps.PageCopies, 1) << nFlag;
  }
}

}  // namespace
