// Journal entry rows: the completion rules of grid rows, the save and load
// of ledger records on real year files, the month opening balance and the
// grid's recalculation rules.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "forms/tests/other_writer.h"
#include "foundation/qz_format.h"
#include "foundation/qz_number.h"
#include "ledger/tests/ledger_fixture.h"
#include "ledger/xm_entry_rows.h"

using xm_test::Account;
using xm_test::Dump;
using xm_test::Exec;
using xm_test::Rows;

namespace {

// Grid columns: summary, voucher, quantity, debit, credit.
constexpr XmEntryColumns kColumns{0, 1, 2, 3, 4};

TEST(EntryRules, CompletionOfGridRows) {
  struct Case {
    std::vector<std::string> cells;
    bool kept;
    int f;
    double my, nu;
    std::string voucher;
  };
  const std::vector<Case> cases = {
      {{"买", "12", "", "0.0005", ""}, false, 0, 0, 0, "0012"},   // nearly nothing: empty
      {{"买", "", "", "0.001", ""}, false, 0, 0, 0, ""},          // 0.001 is no debit
      {{"卖", "123456", "2", "", "5"}, true, -1, 5, 2, "3456"},
      {{"盘", "0", "3", "", ""}, true, 1, 0, 3, ""},              // a quantity alone is a debit
      {{"付", "abc", "", "7.5", "9"}, true, 1, 7.5, 0, ""},       // the debit wins
      {{"付", "-7", "", "", "0.002"}, true, -1, 0.002, 0, "0007"},
  };
  for (const Case& c : cases) {
    std::vector<std::vector<std::string>> cells = {c.cells};
    std::vector<CEntryRow> out;
    const auto faults = XmCollectEntryRows(cells, kColumns, nullptr, out);
    EXPECT_TRUE(faults.empty());
    EXPECT_EQ(cells[0][1], c.voucher) << c.cells[1];
    ASSERT_EQ(out.size(), c.kept ? 1u : 0u) << c.cells[3];
    if (!c.kept) continue;
    EXPECT_EQ(out[0].F, c.f);
    EXPECT_DOUBLE_EQ(out[0].MY, c.my);
    EXPECT_DOUBLE_EQ(out[0].NU, c.nu);
    EXPECT_EQ(out[0].DZ, c.voucher);
    EXPECT_EQ(out[0].MRY, c.cells[0]);
  }
}

TEST(EntryRules, FaultyRowsAreReportedNotDropped) {
  std::vector<std::vector<std::string>> cells = {
      {"甲", "", "-2", "10", ""},   // opposite signs on a quantity account
      {"乙", "", "", "", ""},       // empty
      {"丙", "", "", "8", ""},      // the document refuses its account
      {"丁", "", "1", "3", ""},
      {"一二三四五六七八九十一二三四五六七八九十一", "", "1", "3", ""},  // 42 bytes
  };
  std::vector<CEntryRow> out;
  const auto faults = XmCollectEntryRows(
      cells, kColumns,
      [](int row, CEntryRow& r, bool* auxiliary, std::string* reason) {
        r.KNO = row == 2 ? "9" : "1";
        *auxiliary = true;
        if (row == 2) {
          *reason = "账户9不存在";
          return false;
        }
        return true;
      },
      out);
  ASSERT_EQ(faults.size(), 3u);
  EXPECT_EQ(faults[0].row, 0);
  EXPECT_EQ(faults[1].row, 2);
  EXPECT_EQ(faults[2].row, 4);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].MRY, "丁");
  EXPECT_NE(XmFaultMessage(faults).find("第3行：账户9不存在"), std::string::npos);

  // Without a summary column nothing is produced and every row is a fault.
  XmEntryColumns noSummary = kColumns;
  noSummary.summary = -1;
  out.clear();
  EXPECT_EQ(XmCollectEntryRows(cells, noSummary, nullptr, out).size(), 5u);
  EXPECT_TRUE(out.empty());
}

TEST(EntryRules, SameContent) {
  CEntryRow a;
  a.T = "20260301";
  a.KNO = "1";
  a.F = 1;
  a.MY = 10;
  CEntryRow b = a;
  b.OPNO = "103";
  b.MY = 10.0000005;
  EXPECT_TRUE(a.SameContent(b));
  b.MRY = "x";
  EXPECT_FALSE(a.SameContent(b));
  b.Reset();
  EXPECT_EQ(b.F, 0);
  EXPECT_TRUE(b.MRY.empty());
}

TEST(EntryRules, Recalculation) {
  XmAmountCells v{true, true, true, true, "4", "", "", ""};
  // Quantity 4, then debit 100: rate 25.
  v.debit = "100";
  XmRecalculate(v, XmChangedCell::Debit);
  EXPECT_EQ(v.rate, "25");
  // Quantity 5: rate 20, the debit stays.
  v.quantity = "5";
  XmRecalculate(v, XmChangedCell::Quantity);
  EXPECT_EQ(v.rate, "20");
  EXPECT_EQ(v.debit, "100");
  // Rate 30: debit 150.
  v.rate = "30";
  XmRecalculate(v, XmChangedCell::Rate);
  EXPECT_EQ(v.debit, "150");

  // Credit 80 with quantity 2: rate 40; then a debit of 60 empties the credit.
  XmAmountCells w{true, true, true, true, "2", "", "", "80"};
  XmRecalculate(w, XmChangedCell::Credit);
  EXPECT_EQ(w.rate, "40");
  w.debit = "60";
  const XmRecalc r = XmRecalculate(w, XmChangedCell::Debit);
  EXPECT_TRUE(r.credit);
  EXPECT_EQ(w.credit, "");
  EXPECT_EQ(w.rate, "30");

  // A negative rate turns positive first.
  XmAmountCells n{true, true, true, true, "2", "-6.5", "", ""};
  XmRecalculate(n, XmChangedCell::Rate);
  EXPECT_EQ(n.rate, "6.5");
  EXPECT_EQ(n.debit, "13");

  // The amount uses the exact rate: debit 10.00 with quantity 30000 stays 10.
  XmAmountCells x{true, true, true, true, "", "", "10.00", ""};
  x.quantity = "30000";
  XmRecalculate(x, XmChangedCell::Quantity);
  EXPECT_EQ(x.rate, "0.000333");
  EXPECT_EQ(x.debit, "10");

  // Without a rate column nothing is computed.
  XmAmountCells y{true, false, true, true, "3", "", "5", ""};
  EXPECT_FALSE(XmRecalculate(y, XmChangedCell::Quantity).rate);
  EXPECT_EQ(y.debit, "5");
}

// Quantity times unit price (or foreign amount times rate) is rounded as the
// decimals typed make it: 3 x 0.145 is 0.435 and gives 0.44, though the
// double product lies just below the half cent.
TEST(EntryRules, AmountOfQuantityAndRateRoundsTheHalfCentUp) {
  struct Case {
    const char *quantity, *rate, *amount;
  } cases[] = {
      {"3", "0.145", "0.44"},  {"3", "0.075", "0.23"},
      {"3", "0.475", "1.43"},  {"-3", "0.145", "-0.44"},
      {"1.5", "0.7", "1.05"},  {"100", "6.82755", "682.76"},
      {"3", "0.1449", "0.43"}, {"1234567.5", "0.001", "1234.57"},
  };
  for (const Case& c : cases) {
    XmAmountCells v{true, true, true, true, c.quantity, c.rate, "", ""};
    XmRecalculate(v, XmChangedCell::Rate);
    EXPECT_EQ(v.debit, c.amount) << c.quantity << " x " << c.rate;
    XmAmountCells w{true, true, true, true, c.quantity, "", "", ""};
    ASSERT_TRUE(XmFillRate(w, StrToDouble(c.rate)));
    EXPECT_EQ(w.debit, c.amount) << c.quantity << " x " << c.rate << " (filled rate)";
  }
  // A credit row keeps its side.
  XmAmountCells credit{true, true, true, true, "3", "0.145", "", "9"};
  XmRecalculate(credit, XmChangedCell::Rate);
  EXPECT_EQ(credit.credit, "0.44");
  EXPECT_EQ(credit.debit, "");
}

TEST(EntryRules, RateFillMarksFlagsAndNumbers) {
  XmAmountCells v{true, true, true, true, "100", "", "", ""};
  EXPECT_FALSE(XmFillRate(v, 0));
  EXPECT_EQ(v.rate, "");
  EXPECT_TRUE(XmFillRate(v, 6.82755));
  EXPECT_EQ(v.rate, "6.82755");
  EXPECT_EQ(v.debit, "682.76");
  EXPECT_FALSE(XmFillRate(v, 7));  // a filled cell stays
  // Without a quantity the rate is filled and the amount stays.
  for (const char* quantity : {"", "0"}) {
    XmAmountCells w{true, true, true, true, quantity, "", "720", ""};
    EXPECT_TRUE(XmFillRate(w, 7.2)) << quantity;
    EXPECT_EQ(w.rate, "7.2") << quantity;
    EXPECT_EQ(w.debit, "720") << quantity;
  }
  XmAmountCells noQuantityColumn{false, true, true, true, "", "", "", "35"};
  EXPECT_TRUE(XmFillRate(noQuantityColumn, 7.2));
  EXPECT_EQ(noQuantityColumn.credit, "35");
  EXPECT_EQ(XmLoadedRate(682.755, 100), "6.82755");
  EXPECT_EQ(XmLoadedRate(5, 0), "");
  EXPECT_EQ(XmMarkText("0"), "本账达");
  EXPECT_EQ(XmMarkText("1"), "对方达");
  EXPECT_EQ(XmMarkText("2"), "双方达");
  EXPECT_EQ(XmMarkText("3"), "");
  EXPECT_EQ(XmMarkText(""), "");
  EXPECT_TRUE(XmIsFlagged("0010", 2));
  EXPECT_FALSE(XmIsFlagged("0010", 1));
  EXPECT_FALSE(XmIsFlagged("0010", 9));
  EXPECT_EQ(XmCellNumber(1234567.891, 2), "1234567.89");
  EXPECT_EQ(XmCellNumber(0.0000001, 6), "");
}

class EntrySaveTest : public xm_test::YearFileTest {
 protected:
  EntrySaveTest() : YearFileTest("xm-entry") {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenYearFile("2026.lvd", true));
    app.operatorNo = "102";
    // Business months start on the 26th of the month before.
    std::vector<std::string> months;
    for (int n = 1; n <= 12; ++n)
      months.push_back(StrFormat("Update SysCsTab Set CsVal='%s' Where Cs=4 And CsN=%d",
                                 n == 1 ? std::string("20251226") : StrFormat("2026%02d26", n - 1), n));
    months.push_back("Update SysCsTab Set CsVal='20261225' Where Cs=4 And CsN=13");
    Exec(db, months);
    Exec(db, {Account("1", "现金"), Account("2", "材料")});
  }
  static CEntryRow Row(const std::string& t, int f, double my, double nu = 0,
                       const std::string& cer = "0", const std::string& kno = "1") {
    CEntryRow r;
    r.T = t;
    r.KNO = kno;
    r.F = f;
    r.MY = my;
    r.NU = nu;
    r.CER = cer;
    r.MRY = "摘要";
    return r;
  }
  void Raw(const std::string& sql) {
    char* error = nullptr;
    ASSERT_EQ(sqlite3_exec(db.handle(), sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << error;
  }

};

TEST_F(EntrySaveTest, SaveByAccountNumbersRowsAndKeepsOtherOperators) {
  Exec(db, {"Insert Into PX(T,CER,RN,DZ,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) Values("
            "'20260310','0',1,'','他人','1',1,9,0,'4','03','103','0','0')"});
  std::vector<CEntryRow> rows = {Row("20260301", 1, 10), Row("20260302", 1, 0), Row("20260326", -1, 4),
                                 Row("20260303", 1, 0.000001), Row("20260331", 1, 0, 3, "1")};
  ASSERT_TRUE(SaveEntryRows("1", "202603", rows, &db, true));
  EXPECT_EQ(Rows(db, "Select T,RN,TT,MK,F,MY,NU,OPNO From PX Where OPNO='102' Order By RN"),
            (std::vector<std::string>{"20260301|1|03|4|1|10.0|0.0|102",
                                      "20260326|2|04|4|-1|4.0|0.0|102",
                                      "20260331|3|04|0|1|0.0|3.0|102"}));
  // Saved again: the operator's rows are replaced, the other's stay.
  rows.resize(1);
  ASSERT_TRUE(SaveEntryRows("1", "202603", rows, &db, true));
  EXPECT_EQ(Rows(db, "Select OPNO,RN From PX Order By OPNO"),
            (std::vector<std::string>{"102|1", "103|1"}));
  std::vector<CEntryRow> loaded;
  LoadEntryRows("1", "202603", loaded, &db, true);
  ASSERT_EQ(loaded.size(), 2u);
  EXPECT_TRUE(loaded[0].SameContent(rows[0]));
  EXPECT_EQ(loaded[1].OPNO, "103");
  // By date only the operator's own rows.
  loaded.clear();
  LoadEntryRows("", "20260310", loaded, &db, false);
  EXPECT_TRUE(loaded.empty());
}

TEST_F(EntrySaveTest, EmptyAmountsWrittenByAPeerLoadAndSaveAsZero) {
  for (const bool byAccount : {true, false}) {
    Exec(db, {"Delete From PX",
              "Insert Into PX(T,CER,RN,DZ,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) Values("
              "'20260310','0',1,'','空','1',1,NULL,NULL,'4','03','102','0','0')"});
    std::vector<CEntryRow> loaded;
    LoadEntryRows("1", byAccount ? "202603" : "20260310", loaded, &db, byAccount);
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].MY, 0.0);
    EXPECT_EQ(loaded[0].NU, 0.0);
    // Saved back, a row without amount or quantity is an empty row, as a
    // row typed so; never the reader's null marker as a figure.
    ASSERT_TRUE(SaveEntryRows("1", "202603", loaded, &db, true));
    EXPECT_TRUE(Rows(db, "Select MY,NU From PX Where OPNO='102'").empty());
  }
}

TEST_F(EntrySaveTest, MonthOpeningBalanceCountsOpeningRowsAndMarkedRowsNot) {
  Exec(db, {"Insert Into PX(T,CER,RN,DZ,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) Values("
            "'20260101','',0,'','期初','1',1,100,0,'4','01','102','0','0')"});
  ASSERT_TRUE(SaveEntryRows("1", "202601", {Row("20260105", 1, 30), Row("20260106", -1, 5, 0, "1")},
                            &db, true));
  ASSERT_TRUE(SaveEntryRows("1", "202602", {Row("20260205", -1, 20)}, &db, true));
  EXPECT_DOUBLE_EQ(MonthOpeningBalance("1", "202601", &db), 100);
  EXPECT_DOUBLE_EQ(MonthOpeningBalance("1", "202602", &db), 130);
  EXPECT_DOUBLE_EQ(MonthOpeningBalance("1", "202603", &db), 110);
  EXPECT_DOUBLE_EQ(MonthOpeningBalance("2", "202603", &db), 0);
}

TEST_F(EntrySaveTest, AFailingInsertLeavesTheStoredRows) {
  ASSERT_TRUE(SaveEntryRows("", "20260305", {Row("", 1, 5, 0, "0", "1"), Row("", 1, 6, 0, "0", "2")},
                            &db, false));
  const std::string before = Dump(db);
  Raw("CREATE TRIGGER fail BEFORE INSERT ON PX WHEN NEW.KNO='bad' "
      "BEGIN SELECT RAISE(ABORT,'injected'); END");
  const std::string withTrigger = Dump(db);
  EXPECT_FALSE(SaveEntryRows("", "20260305",
                             {Row("", 1, 7, 0, "0", "1"), Row("", 1, 8, 0, "0", "bad")}, &db, false));
  ASSERT_FALSE(messages.shown.empty());
  EXPECT_EQ(Dump(db), withTrigger);
  // A date outside the business year is refused the same way.
  EXPECT_FALSE(SaveEntryRows("1", "202612", {Row("20261228", 1, 5)}, &db, true));
  EXPECT_EQ(Dump(db), withTrigger);
  // Over a calendar that places no date the refusal names the damage.
  Exec(db, {"Update SysCsTab Set CsVal='2026-2-1' Where Cs=4 And CsN=3"});
  const std::string damaged = Dump(db);
  EXPECT_FALSE(SaveEntryRows("1", "202603", {Row("20260305", 1, 5)}, &db, true));
  EXPECT_NE(messages.shown.back().text.find("月份参数已被破坏：三月起始日“2026-2-1”"),
            std::string::npos)
      << messages.shown.back().text;
  EXPECT_EQ(Dump(db), damaged);
  (void)before;
}

TEST_F(EntrySaveTest, ASaveWhileAnotherInstanceWritesIsRefused) {
  platform::db::Database other;
  ASSERT_TRUE(OpenDaoDatabase(&other, dir.file("2026.lvd")));
  ASSERT_TRUE(SaveEntryRows("1", "202603", {Row("20260301", 1, 10)}, &db, true));
  // A short wait for the other instance's save (the time applies when the
  // file is opened).
  db.close();
  db.setBusyTimeout(100);
  ASSERT_TRUE(OpenDaoDatabase(&db, dir.file("2026.lvd")));
  {
    platform::db::Transaction holding(other);
    other.execute("Update PX Set MRY='别人' Where RN=1");
    EXPECT_FALSE(SaveEntryRows("1", "202603", {Row("20260302", 1, 20)}, &db, true));
    ASSERT_FALSE(messages.shown.empty());
    EXPECT_EQ(messages.shown.back().text, "有人正在存盘！");
    holding.commit();
  }
  EXPECT_EQ(Rows(db, "Select T,MRY From PX"), (std::vector<std::string>{"20260301|别人"}));
  EXPECT_TRUE(SaveEntryRows("1", "202603", {Row("20260302", 1, 20)}, &db, true));
}

// Another program moves the business months while a save waits for the
// file: the rows take the months as they stand when they are written.
TEST_F(EntrySaveTest, MonthsMovedByAnotherProgramDuringTheSaveAreTheOnesWritten) {
  platform::db::Database other;
  ASSERT_TRUE(OpenDaoDatabase(&other, dir.file("2026.lvd")));
  other.beginTrans();
  // From now on months start on the 1st: the 26th of March is in March.
  for (int n = 1; n <= 12; ++n)
    other.execute(StrFormat("Update SysCsTab Set CsVal='2026%02d01' Where Cs=4 And CsN=%d", n, n));
  other.execute("Update SysCsTab Set CsVal='20261231' Where Cs=4 And CsN=13");
  {
    formtest::OtherWriter writer(db, other);
    ASSERT_TRUE(SaveEntryRows("1", "202603", {Row("20260326", 1, 10)}, &db, true));
    EXPECT_GT(writer.waits, 0);
  }
  EXPECT_EQ(Rows(db, "Select T,TT From PX Where RN>0"), (std::vector<std::string>{"20260326|03"}));
}

}  // namespace
