/*
 * Runs the report module's data type against real SQLite year files in a temporary directory:
 * registration, table creation, conversion of the single-level format and the carry into the next
 * year. Most tests call one module method and then compare table contents as flattened text, while
 * the fixture collects the messages shown. UpgradeTables has to run on both year files before
 * CarryForward, because it creates the tables that the carry reads and fills. Two carry tests
 * install a progress sink to interfere in the middle of a run and take it out again afterwards.
 * The last test goes through the real application object instead of the fake.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <memory>

#include <QProgressDialog>
#include <QPushButton>
#include <QTest>

#include "foundation/qz_app_fake.h"
#include "platform/db/database.h"
#include "platform/db/recordset.h"
#include "platform/qt/wait_window.h"
#include "platform/services/fakes.h"
#include "report/bb_data_type.h"
#include "report/qz_rn_doc_template.h"
#include "report/tests/report_test_util.h"
#include "shell/qz_app.h"
#include "testsupport/press_cancel.h"
#include "testsupport/temp_dir.h"

namespace db = platform::db;

namespace {

// Flattens a result for comparison: commas between columns, a semicolon after each row, so rows
// (1,-10,-5) and (2,-8,-4) read "1,-10,-5;2,-8,-4;". No rows give an empty string. Queries that
// can return several rows need an Order By, or the text depends on the scan order.
std::string Query(db::Database& d, const std::string& sql) {
  db::Recordset rs(d);
  rs.open(sql);
  std::string s;
  for (; !rs.isEof(); rs.moveNext()) {
    for (int i = 0; i < rs.fieldCount(); ++i) s += (i ? "," : "") + rs.getText(i);
    s += ";";
  }
  return s;
}

class BbDataTypeTest : public ::testing::Test {
 protected:
  BbDataTypeTest() {
    year.create(dir.file("2024.lvd"));
    app.yearDb = &year;
    QzSetApp(&app);
  }
  // The destructor body runs before the members are destroyed, so the global application pointer
  // is cleared while app still exists.
  ~BbDataTypeTest() override { QzSetApp(nullptr); }

  // A year file of the single-level report format: numeric child-table
  // numbers, no catalogue, positive sizes, the old format tables.
  void MakeOldFormat(db::Database& d, int nameWidth = 60) {
    // The failure test passes a larger nameWidth so that its overlong name still fits the declared
    // column of the old table.
    d.execute("Create Table bbInfo(nNo Long,sNa Char(" + std::to_string(nameWidth) +
              "),sCopyRight Char(10),sWritePsd Char(20),sReadPsd Char(20),nRowNum Long,nColNum Long)");
    d.execute("Create Table bbInfo1(nNo Long,rectBound char(30),rectStatic char(30),sizePaper char(12),"
              "bIsRowFirst Long,nScrFact Long,nLpFact Long)");
    d.execute("Create Table bbInfo6(nNo Long,nSubNo Long,nx Long,ny Long,sValue char(250))");
    d.execute("Insert Into bbInfo(nNo,sNa,nRowNum,nColNum) Values(1,'资产负债表',10,5)");
    // One size is already negative and one positive, which shows that the conversion negates only
    // positive counts: -8 stays, 4 becomes -4.
    d.execute("Insert Into bbInfo(nNo,sNa,nRowNum,nColNum) Values(2,'利润表',-8,4)");
    // Child table 3 holds two cells and child table 12 one. Once the numbers are text, "12" sorts
    // before "3", which is the order the expected results use.
    d.execute("Insert Into bbInfo6(nNo,nSubNo,nx,ny,sValue) Values(1,3,1,1,'100')");
    d.execute("Insert Into bbInfo6(nNo,nSubNo,nx,ny,sValue) Values(1,3,2,1,'200')");
    d.execute("Insert Into bbInfo6(nNo,nSubNo,nx,ny,sValue) Values(1,12,1,1,'7')");
    for (const char* t : {"FMT1", "FMT2", "FMT3", "SheetTab"}) d.execute(std::string("Create Table ") + t + "(A Long)");
  }

  // Members are destroyed in reverse order, so the database declared after dir is gone before the
  // directory object is.
  qztest::TempDir dir{"bbtype"};
  db::Database year;
  FakeQzApp app;
  CBbDataType module;
  ScopedMessages messages;
};

TEST_F(BbDataTypeTest, RegistersModuleThreeWithItsRights) {
  std::unique_ptr<platform::DocTemplate> registered;
  // The hook takes ownership of the template handed over, and the unique_ptr deletes it. It
  // captures a local by reference, so nothing may register a template after this test body ends.
  app.addTemplate = [&registered](platform::DocTemplate* t) { registered.reset(t); };
  module.Initialize();
  // The report document's template, resource 304.
  ASSERT_NE(dynamic_cast<CQzrnDocTemplate*>(registered.get()), nullptr);
  EXPECT_EQ(registered->resourceId(), 304);
  EXPECT_EQ(module.GetSoft(), 3);
  EXPECT_EQ(module.GetLabel(), "报表");
  ASSERT_EQ(app.dataTypes.size(), 1u);
  EXPECT_EQ(app.dataTypes[0], &module);
  std::vector<std::string> items, names;
  module.GetPowerItems(&items, &names);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(CQzDataType::GetPowerCode(3, items[0]), "0303");
  EXPECT_EQ(CQzDataType::GetPowerCode(3, items[1]), "0304");
  EXPECT_EQ(names[0], "导出报表");
  EXPECT_EQ(names[1], "载入报表");
  std::vector<int> codes;
  std::vector<std::string> carryNames, tables;
  module.GetCarryItems(&codes, &carryNames, &tables);
  EXPECT_EQ(codes, std::vector<int>{0});
  EXPECT_EQ(carryNames, std::vector<std::string>{"报表表样"});
  // Both table names sit in one string, separated by a space. The list is not everything the carry
  // writes: the carry test below also finds rows in bbInfo2 and bbInfo7.
  EXPECT_EQ(tables, std::vector<std::string>{"bbInfo bbInfo1"});
  EXPECT_TRUE(module.m_strClipText.empty());
}

TEST_F(BbDataTypeTest, NewFileGetsTheEightTablesWithoutAMessage) {
  module.UpgradeTables(&year);
  for (const char* t : {"bbInfo", "bbInfo1", "bbInfo2", "bbInfo3", "bbInfo4", "bbInfo5", "bbInfo6", "bbInfo7"})
    EXPECT_TRUE(year.tableExists(t)) << t;
  // Counts the indexes of the whole file, so adding an index to any report table changes this
  // number.
  EXPECT_EQ(Query(year, "Select Count(*) From sqlite_master Where type='index'"), "8;");
  EXPECT_EQ(messages.texts(), "");
  module.UpgradeTables(&year);  // a second opening changes nothing
  EXPECT_EQ(messages.texts(), "");
}

TEST_F(BbDataTypeTest, OldFormatMigratesOnce) {
  MakeOldFormat(year);
  module.UpgradeTables(&year);
  EXPECT_EQ(messages.texts(), "需要为“报表的多级化”而升级本年度数据");
  // The catalogue gets one row per report with an empty sSubNo and one per distinct child table:
  // the two cells of child table 3 yield a single row, giving four rows in all.
  EXPECT_EQ(Query(year, "Select nNo,sSubNo,sNa,srptNo From bbInfo7 Order By nNo,sSubNo"),
            "1,,资产负债表,;1,12,月,;1,3,月,;2,,利润表,;");
  EXPECT_EQ(Query(year, "Select nNo,sSubNo,nx,ny,sValue From bbInfo6 Order By nNo,sSubNo,nx"),
            "1,12,1,1,7;1,3,1,1,100;1,3,2,1,200;");
  EXPECT_FALSE(year.tableExists("bbInfotmp"));
  EXPECT_FALSE(year.tableExists("FMT1"));
  EXPECT_FALSE(year.tableExists("SheetTab"));
  EXPECT_EQ(Query(year, "Select nNo,nRowNum,nColNum From bbInfo Order By nNo"), "1,-10,-5;2,-8,-4;");
  // The second run must recognise the converted file. Negating again would turn -10 back into 10,
  // and the message text would grow beyond the single notice.
  module.UpgradeTables(&year);
  EXPECT_EQ(messages.texts(), "需要为“报表的多级化”而升级本年度数据");
  EXPECT_EQ(Query(year, "Select nNo,nRowNum,nColNum From bbInfo Order By nNo"), "1,-10,-5;2,-8,-4;");
  EXPECT_EQ(Query(year, "Select Count(*) From bbInfo7"), "4;");
}

TEST_F(BbDataTypeTest, FailureMidMigrationLeavesTheFileAsItWas) {
  // A report name too long for the catalogue fails the conversion after
  // bbInfo6 has been rebuilt.
  MakeOldFormat(year, 80);
  // Seventy characters fit the 80-wide column made here, so this update succeeds and the error
  // arises only inside UpgradeTables.
  year.execute("Update bbInfo Set sNa='" + std::string(70, 'N') + "' Where nNo=2");
  EXPECT_THROW(module.UpgradeTables(&year), db::Error);
  EXPECT_FALSE(year.tableExists("bbInfo7"));
  EXPECT_FALSE(year.tableExists("bbInfotmp"));
  // The old column being back shows that the rebuilt bbInfo6 was undone together with the
  // catalogue, so the whole conversion has to stay in one transaction.
  EXPECT_TRUE(year.fieldExists("bbInfo6", "nSubNo"));
  EXPECT_EQ(Query(year, "Select Count(*) From bbInfo6"), "3;");
}

TEST_F(BbDataTypeTest, ReadOnlyFileWithNegativeSizesStillOpens) {
  module.UpgradeTables(&year);
  // Both sizes are already negative, so nothing is left to convert. The upgrade must find that out
  // by reading, since SQLite refuses an update on a read-only connection even when no row matches.
  year.execute("Insert Into bbInfo(nNo,sNa,nRowNum,nColNum) Values(1,'表',-3,-2)");
  const std::string path = year.name();
  year.close();
  db::Database readOnly;
  readOnly.open(path, db::Sharing::Shared, db::Access::ReadOnly);
  EXPECT_NO_THROW(module.UpgradeTables(&readOnly));
}

TEST_F(BbDataTypeTest, CarryForwardSkipsHeldReportsAndCarriesEveryBreak) {
  module.UpgradeTables(&year);
  db::Database next;
  next.create(dir.file("2025.lvd"));
  module.UpgradeTables(&next);
  for (int n : {1, 2}) {
    year.execute("Insert Into bbInfo(nNo,sNa,nRowNum,nColNum) Values(" + std::to_string(n) + ",'表" +
                 std::to_string(n) + "',-3,-2)");
    year.execute("Insert Into bbInfo1(nNo,nScrFact) Values(" + std::to_string(n) + ",100)");
    // Two rows share the report number and flag and differ only in sValue; a carry that kept one
    // row per flag would lose a break.
    year.execute("Insert Into bbInfo2(nNo,sFlg,sValue) Values(" + std::to_string(n) + ",'C','2')");
    year.execute("Insert Into bbInfo2(nNo,sFlg,sValue) Values(" + std::to_string(n) + ",'C','5')");
    year.execute("Insert Into bbInfo6(nNo,sSubNo,nx,ny,sValue) Values(" + std::to_string(n) + ",'1',1,1,'9')");
    year.execute("Insert Into bbInfo7(nNo,sSubNo,sNa,srptNo) Values(" + std::to_string(n) + ",'','表','')");
    year.execute("Insert Into bbInfo7(nNo,sSubNo,sNa,srptNo) Values(" + std::to_string(n) + ",'1','月','')");
  }
  // The next year already holds another report numbered 2.
  next.execute("Insert Into bbInfo(nNo,sNa,nRowNum,nColNum) Values(2,'别的表',-1,-1)");
  next.execute("Insert Into bbInfo2(nNo,sFlg,sValue) Values(2,'R','1')");

  // The second argument selects the carry item, and 0 is the only code GetCarryItems returns. With
  // 1, the next year keeps just the report it already had.
  module.CarryForward(0, 1, &year, &next, nullptr);  // another item: nothing
  EXPECT_EQ(Query(next, "Select Count(*) From bbInfo"), "1;");
  module.CarryForward(0, 0, &year, &next, nullptr);
  EXPECT_EQ(Query(next, "Select nNo,sNa From bbInfo Order By nNo"), "1,表1;2,别的表;");
  // Report 2 is skipped in every table, not just in bbInfo: its own R row stays and no C rows are
  // mixed in.
  EXPECT_EQ(Query(next, "Select nNo,sFlg,sValue From bbInfo2 Order By nNo,sValue"), "1,C,2;1,C,5;2,R,1;");
  EXPECT_EQ(Query(next, "Select nNo,sSubNo From bbInfo7 Order By nNo,sSubNo"), "1,;1,1;");
  // The child table's catalogue entry is carried, but its cell values stay behind in the old year.
  EXPECT_EQ(Query(next, "Select Count(*) From bbInfo6"), "0;");
  EXPECT_EQ(Query(next, "Select nNo,nScrFact From bbInfo1"), "1,100;");
  // Joins both counts as text, here "3;2;", so a repeated carry that added rows to either table
  // would show.
  const std::string once = Query(next, "Select Count(*) From bbInfo2") + Query(next, "Select Count(*) From bbInfo7");
  module.CarryForward(0, 0, &year, &next, nullptr);
  EXPECT_EQ(Query(next, "Select Count(*) From bbInfo2") + Query(next, "Select Count(*) From bbInfo7"), once);
}

// Another program carries the reports into the same next year while this
// one is about to: whichever comes second finds the reports there (or the
// file busy) and never carries them a second time.
class BbCarryByAnotherProgram : public platform::RecordingProgress {
 public:
  BbCarryByAnotherProgram(CBbDataType& module, db::Database& from, const std::string& path)
      : module_(module), from_(from), path_(path) {}
  // Runs a complete second carry from inside the first one's progress call. The nested carry may
  // report progress to this same sink, so ran_ is set before it starts; otherwise begin would
  // recurse.
  void begin(const std::string& text, int total) override {
    platform::RecordingProgress::begin(text, total);
    if (ran_) return;
    ran_ = true;
    // A separate connection is needed for the two carries to compete for the file's lock as two
    // programs would.
    db::Database other;
    other.open(path_, db::Sharing::Shared, db::Access::ReadWrite);
    // The outer carry cannot go on until begin returns, so waiting longer for its lock would only
    // delay the test.
    sqlite3_busy_timeout(other.handle(), 1);
    try {
      module_.CarryForward(0, 0, &from_, &other, nullptr);
    } catch (const db::Error&) {
      busy = true;
    }
  }
  bool busy = false;

 private:
  CBbDataType& module_;
  db::Database& from_;
  std::string path_;
  bool ran_ = false;
};

TEST_F(BbDataTypeTest, ACarryRacingAnotherProgramsCarriesEachReportOnce) {
  module.UpgradeTables(&year);
  db::Database next;
  next.create(dir.file("2025.lvd"));
  module.UpgradeTables(&next);
  const std::string path = next.name();
  next.close();
  next.open(path, db::Sharing::Shared, db::Access::ReadWrite);  // as two programs share it
  year.execute("Insert Into bbInfo(nNo,sNa,nRowNum,nColNum) Values(1,'表1',-3,-2)");
  year.execute("Insert Into bbInfo2(nNo,sFlg,sValue) Values(1,'C','2')");
  BbCarryByAnotherProgram other(module, year, next.name());
  platform::setProgressSink(&other);
  bool done = false;
  EXPECT_NO_THROW(done = module.CarryForward(0, 0, &year, &next, nullptr));
  platform::setProgressSink(nullptr);
  EXPECT_TRUE(done);
  // The inner carry being refused shows that the outer one already holds the write lock when it
  // first reports progress. Checking for existing reports before taking that lock would let both
  // carry them.
  EXPECT_TRUE(other.busy);
  EXPECT_EQ(
      Query(next, "Select Count(*) From bbInfo") + Query(next, "Select Count(*) From bbInfo2"),
      "1;1;");
}

// 取消 pressed in the progress window after the first of two reports stops
// the carry: the next year holds neither report (none in part), the window
// is gone, and a later carry carries both.
TEST_F(BbDataTypeTest, ACarryCancelledInTheProgressWindowCarriesNothing) {
  module.UpgradeTables(&year);
  db::Database next;
  next.create(dir.file("2025.lvd"));
  module.UpgradeTables(&next);
  for (int n : {1, 2}) {
    year.execute("Insert Into bbInfo(nNo,sNa,nRowNum,nColNum) Values(" + std::to_string(n) +
                 ",'表" + std::to_string(n) + "',-3,-2)");
    year.execute("Insert Into bbInfo2(nNo,sFlg,sValue) Values(" + std::to_string(n) + ",'C','2')");
  }
  testsupport::PressCancel progress;
  progress.atPosition = 1;
  platform::setProgressSink(&progress);
  try {
    module.CarryForward(0, 0, &year, &next, nullptr);
    // Reached only if no exception came; it records a failure and lets the remaining checks run.
    ADD_FAILURE() << "the carry went on";
  } catch (const db::Error& e) {
    EXPECT_EQ(e.code(), db::errc::kCancelled);
    EXPECT_EQ(e.message(), "操作已被用户取消。");
  }
  EXPECT_EQ(progress.dialog(), nullptr);
  EXPECT_EQ(
      Query(next, "Select Count(*) From bbInfo") + Query(next, "Select Count(*) From bbInfo2"),
      "0;0;");
  // Depth zero means the cancelled carry closed its transaction, so the later carry on the same
  // connection starts afresh.
  EXPECT_EQ(next.transactionDepth(), 0);
  // Turns the cancel press off, so the same sink can serve the carry that must complete.
  progress.atPosition = -1;
  EXPECT_TRUE(module.CarryForward(0, 0, &year, &next, nullptr));
  platform::setProgressSink(nullptr);
  EXPECT_EQ(Query(next, "Select nNo From bbInfo Order By nNo") +
                Query(next, "Select Count(*) From bbInfo2"),
            "1;2;2;");
}

}  // namespace

namespace {

// The application's year-file schema takes the report tables from the
// registered descriptor.
TEST(BbDataTypeInApp, NewYearFileThroughTheApplication) {
  qztest::TempDir dir{"bbapp"};
  db::Database year;
  year.create(dir.file("2024.lvd"));
  CQzApp app;
  CBbDataType module;
  // The module is listed by hand, without Initialize, so CreateTables reaches the report tables
  // through this list alone.
  app.m_arDataType = {&module};
  app.CreateTables(&year);
  for (const char* t : {"bbInfo", "bbInfo1", "bbInfo2", "bbInfo3", "bbInfo4", "bbInfo5", "bbInfo6", "bbInfo7", "QZVAR"})
    EXPECT_TRUE(year.tableExists(t)) << t;
}

}  // namespace
