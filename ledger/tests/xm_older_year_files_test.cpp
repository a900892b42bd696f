// Year files written by an older version or by another program, met at the
// login and as the previous year of the year-end carry.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QPushButton>
#include <QTest>

#include "foundation/dao_query.h"
#include "ledger/xm_data_type.h"
#include "shell/qz_carry_dlg.h"
#include "shell/tests/year_tools_fixture.h"

namespace {

using qzshell_test::RunningProgram;
using qzshell_test::WhenShown;

// The schema of a data file: every table's and index's statement.
std::string Schema(const std::string& path) {
  platform::db::Database db;
  EXPECT_TRUE(OpenDaoDatabase(&db, path));
  std::string out;
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db.handle(), "SELECT name,ifnull(sql,'') FROM sqlite_master ORDER BY name", -1,
                     &st, nullptr);
  while (sqlite3_step(st) == SQLITE_ROW)
    out += std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) + ": " +
           reinterpret_cast<const char*>(sqlite3_column_text(st, 1)) + "\n";
  sqlite3_finalize(st);
  return out;
}

// The module outlives the program: the main window's closing asks every
// module to save its pane.
struct LedgerModule {
  CXmDataType ledger;
};

struct LedgerProgram : LedgerModule, RunningProgram {
  LedgerProgram() {
    app.m_moduleRegistrars.push_back([this] { ledger.Initialize(); });
  }

  // Logs in to year `year`; false, and a failure, when the login threw.
  bool StartWithoutThrow(int year) {
    try {
      return Start(year);
    } catch (const std::exception& e) {
      ADD_FAILURE() << "the login ended the program: " << e.what();
    }
    return false;
  }
};

// A file without the tables of the form templates, the table of parameter
// rows or the table of formula variables is brought up to date at the
// login: the program starts, says nothing, and the tables are there with
// their rows (the business months and the version rows are written as for
// any older file).
TEST(OlderYearFileAtLogin, MissingFrameworkTablesAreMade) {
  const std::vector<std::vector<std::string>> cases = {
      {"Drop Table QzFormList", "Drop Table QzFormFormula", "Drop Table QzFormTopWord",
       "Drop Table QzFormHeadNote"},
      {"Drop Table QzFormHeadNote"},
      {"Drop Table SysCsTab"},
      {"Drop Table QZVAR"},
  };
  for (const auto& drops : cases) {
    SCOPED_TRACE(drops.front());
    LedgerProgram program;
    program.MakeYear(2006);
    qzshell_test::Execute(program.YearPath(2006), drops);
    const bool started = program.StartWithoutThrow(2006);
    ASSERT_TRUE(started);
    for (const auto& shown : program.messages.shown) ADD_FAILURE() << shown.text;
    platform::db::Database* db = program.app.m_env.GetDatabase();
    for (const char* table :
         {"QzFormList", "QzFormFormula", "QzFormTopWord", "QzFormHeadNote", "QZVAR"})
      EXPECT_TRUE(db->tableExists(table)) << table;
    EXPECT_EQ(DaoQueryInt(db, "Select Count(*) From SysCsTab Where CS=4 And Len(RTrim(CsVal))=8"),
              13);
    EXPECT_EQ(DaoQueryInt(db, "Select Count(*) From SysCsTab Where CS=9133"), 2);
  }
}

// A file whose template list cannot be read (another program left a table
// of that name with other columns): the login says so, the program starts.
TEST(OlderYearFileAtLogin, AnUnreadableTemplateListIsSaid) {
  LedgerProgram program;
  program.MakeYear(2006);
  qzshell_test::Execute(program.YearPath(2006),
                        {"Drop Table QzFormList", "Create Table QzFormList (nFlag LONG)"});
  const bool started = program.StartWithoutThrow(2006);
  EXPECT_TRUE(started);
  EXPECT_EQ(program.messages.shown.size(), 1u);
}

// A file that is already current keeps its tables and indexes as they are.
TEST(OlderYearFileAtLogin, ACurrentFileKeepsItsSchema) {
  LedgerProgram program;
  program.MakeYear(2006);
  {
    // The ledger's tables, as a first login makes them.
    platform::db::Database db;
    ASSERT_TRUE(OpenDaoDatabase(&db, program.YearPath(2006)));
    program.ledger.UpgradeTables(&db);
  }
  const std::string before = Schema(program.YearPath(2006));
  ASSERT_TRUE(program.Start(2006));
  EXPECT_TRUE(program.messages.shown.empty());
  EXPECT_EQ(Schema(program.YearPath(2006)), before);
}

// The previous year's file was last opened by an older version: its
// account table still has DW (the quantity mark) and its records lack the
// later columns. Carrying the accounts and the balances brings it up to
// date first, as a login would, and then carries: DW '1' becomes K4 '9'.
TEST(OlderYearFileInTheCarry, AccountsAndBalancesComeFromAnOldPreviousYear) {
  LedgerProgram program;
  program.MakeYear(2005);
  program.MakeYear(2006);
  qzshell_test::Execute(
      program.YearPath(2005),
      {"Create Table XM (KNO CHAR(25),NA CHAR(30),CLAS LONG,OP CHAR(1),FZ CHAR(1),FZN CHAR(10),"
       "DL CHAR(1),DLF LONG,DLW LONG,DW CHAR(1))",
       "Insert Into XM (KNO,NA,CLAS,OP,FZ,DW) Values ('101','现金',1,'1','0','1')",
       "Insert Into XM (KNO,NA,CLAS,OP,FZ,DW) Values ('102','银行存款',1,'1','0','0')",
       "Create Table PX (T CHAR(8),CER CHAR(4),RN LONG,MRY CHAR(40),KNO CHAR(25),F LONG,"
       "MY DOUBLE,NU DOUBLE,MK CHAR(1),TT CHAR(2))",
       "Insert Into PX Values('20050301','0001',1,'收款','101',1,100,0,'4','03')",
       "Insert Into PX Values('20050302','0002',1,'付款','102',-1,30.5,0,'4','03')"});
  ASSERT_TRUE(program.Start(2006));
  bool shown = false;
  WhenShown<CQzCarryDlg>([&](CQzCarryDlg* dlg) {
    shown = true;
    ASSERT_EQ(dlg->Codes(), (std::vector<int>{2100, 2101, 2000, 2001}));
    dlg->List()->SetItemSelected(2, true);
    dlg->List()->SetItemSelected(3, true);
    QTest::mouseClick(dlg->Item<QPushButton>(IDOK), Qt::LeftButton);
    dlg->EndDialog(IDCANCEL);
  });
  ASSERT_TRUE(program.Trigger(qz_cmd::kYearEndCarry));
  ASSERT_TRUE(shown);
  ASSERT_EQ(program.messages.shown.size(), 1u);
  EXPECT_EQ(program.LastMessage(), "结转完毕！");
  platform::db::Database* db = program.app.m_env.GetDatabase();
  EXPECT_EQ(DaoQueryString(db, "Select Max(NA) From XM Where KNO='102'"), "银行存款");
  EXPECT_EQ(DaoQueryString(db, "Select iif(K4 Is Null,'null',K4) From XM Where KNO='101'"), "9");
  EXPECT_EQ(DaoQueryString(db, "Select iif(K4 Is Null,'null',K4) From XM Where KNO='102'"), "");
  EXPECT_DOUBLE_EQ(DaoQueryDouble(db, "Select Sum(F*MY) From PX Where KNO='101' And Cer=''"), 100);
  EXPECT_DOUBLE_EQ(DaoQueryDouble(db, "Select Sum(F*MY) From PX Where KNO='102' And Cer=''"),
                   -30.5);
  // The previous year's file is now in the current layout.
  platform::db::Database prev;
  ASSERT_TRUE(OpenDaoDatabase(&prev, program.YearPath(2005)));
  EXPECT_FALSE(prev.fieldExists("XM", "DW"));
  EXPECT_TRUE(prev.fieldExists("PX", "LY"));
}

}  // namespace
