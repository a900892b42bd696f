// A quantity carried from the year before holds more decimals than the
// opening-balance dialog shows (the carry keeps 6, the quantity edit takes
// 4). Changing only the amount or the side of such an account keeps the
// carried quantity; a quantity the user types replaces it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QRadioButton>
#include <QTest>
#include <cmath>

#include "ledger/tests/ledger_fixture.h"
#include "ledger/xm_acct_entry_dlg.h"
#include "ledger/xm_carry.h"
#include "ui/qz_edit.h"

using xm_test::Account;
using xm_test::Exec;
using xm_test::Record;
using xm_test::Rows;

namespace {

class CarriedQuantity : public xm_test::YearFileTest {
 protected:
  CarriedQuantity() : YearFileTest("xm-carried-quantity") {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenYearFile("2026.lvd", true));
    app.operatorNo = "102";
    app.year = 2026;
    xm_test::MakeYearFile(source, dir.file("2025.lvd"), 2025);
    for (platform::db::Database* file : {&source, &db})
      Exec(*file, {Account("2", "材料"), Account("2-1", "钢材", "0", "1", "吨")});
  }
  // Books the year before's records of 2-1 (amount, quantity) and carries
  // them into the year file.
  void Carry(const std::vector<std::pair<double, double>>& records) {
    Exec(source, {"Delete From PX"});
    Exec(db, {"Delete From PX"});
    int rn = 1;
    for (const auto& [amount, quantity] : records)
      Exec(source, {Record("20250310", "0", rn++, "2-1", amount < 0 ? -1 : 1, std::fabs(amount),
                           std::fabs(quantity))});
    CarryForwardBalances(0, &source, &db, nullptr, nullptr);
  }
  platform::db::Database source;
};

TEST_F(CarriedQuantity, ChangingTheAmountOrTheSideKeepsTheCarriedQuantity) {
  const struct {
    const char* what;
    double amount, quantity;  // booked the year before
    const char* shownQuantity;
    const char* typedQuantity;  // nullptr: left as shown
    const char* typedAmount;
    bool credit;
    std::vector<std::string> after;  // F|MY|NU of the opening row
  } cases[] = {
      {"amount", 10000, 10.0 / 3, "3.3333", nullptr, "12000", false, {"1|12000.0|3.333333"}},
      {"side", 10000, 10.0 / 3, "3.3333", nullptr, nullptr, true, {"-1|10000.0|3.333333"}},
      {"credit amount", -500, -0.123457, "0.1235", nullptr, "600", true, {"-1|600.0|0.123457"}},
      {"below the shown decimals", 10, 0.00004, "", nullptr, "12", false, {"1|12.0|4.0e-05"}},
      {"typed quantity", 10000, 10.0 / 3, "3.3333", "4", nullptr, false, {"1|10000.0|4.0"}},
      {"typed as shown", 10000, 10.0 / 3, "3.3333", "3.3333", "12000", false,
       {"1|12000.0|3.333333"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Carry({{c.amount, c.quantity}});
    CAcctEntryDlg dlg(0, &db, "2", "2-1", false);
    dlg.m_bOpenBalance = true;
    dlg.show();
    ASSERT_EQ(dlg.m_nLayout, 2);
    EXPECT_EQ(dlg.GetDlgItemText(CAcctEntryDlg::IDC_QUANTITY), c.shownQuantity);
    if (c.typedQuantity) dlg.SetDlgItemText(CAcctEntryDlg::IDC_QUANTITY, c.typedQuantity);
    if (c.typedAmount) dlg.SetDlgItemText(CAcctEntryDlg::IDC_AMOUNT, c.typedAmount);
    dlg.Item<QRadioButton>(c.credit ? CAcctEntryDlg::IDC_CREDIT : CAcctEntryDlg::IDC_DEBIT)->click();
    dlg.OnOK();
    ASSERT_EQ(dlg.result(), IDOK) << ::testing::PrintToString(messages.texts());
    EXPECT_EQ(Rows(db, "Select F,MY,NU From PX Where KNO='2-1'"), c.after);
  }
}

// The amount worked out again from the price (the user empties it and goes
// back through the price) is the price times the carried quantity, not
// times the 4 decimals shown: 10000.00, not 3000.0003 x 3.3333 = 9999.90.
// The same for the price worked out from a typed amount.
TEST_F(CarriedQuantity, FiguresWorkedOutFromTheShownQuantityUseTheCarriedOne) {
  Carry({{10000, 10.0 / 3}});
  CAcctEntryDlg dlg(0, &db, "2", "2-1", false);
  dlg.m_bOpenBalance = true;
  dlg.show();
  QApplication::setActiveWindow(&dlg);
  auto* price = dlg.Item<CQzEdit>(CAcctEntryDlg::IDC_PRICE);
  auto* amount = dlg.Item<CQzEdit>(CAcctEntryDlg::IDC_AMOUNT);
  EXPECT_EQ(price->text().toStdString(), "3000.0003");
  amount->setFocus();
  amount->selectAll();
  QTest::keyClick(amount, Qt::Key_Delete);
  QTest::keyClick(amount, Qt::Key_Tab, Qt::ShiftModifier);
  ASSERT_EQ(dlg.focusWidget(), price);
  QTest::keyClick(price, Qt::Key_Tab);
  ASSERT_EQ(dlg.focusWidget(), amount);
  EXPECT_EQ(amount->text().toStdString(), "10000.00");

  amount->selectAll();
  QTest::keyClicks(amount, "12000");
  QTest::keyClick(amount, Qt::Key_Tab, Qt::ShiftModifier);
  ASSERT_EQ(dlg.focusWidget(), price);
  EXPECT_EQ(price->text().toStdString(), "3600.00036");  // 12000 / 3.333333
  dlg.OnOK();
  ASSERT_EQ(dlg.result(), IDOK);
  EXPECT_EQ(Rows(db, "Select F,MY,NU From PX Where KNO='2-1'"),
            std::vector<std::string>{"1|12000.0|3.333333"});
}

// Accounts the carry leaves out are listed with what they held: a stock
// account with a quantity but no amount named only "0.00".
TEST_F(CarriedQuantity, SkippedAccountsNameTheirQuantityOrForeignAmount) {
  Exec(source, {Account("3", "美元存款", "0", "2", "0001"), Account("4", "现金"),
                Record("20250310", "0", 1, "2-1", 1, 0, 5.25),
                Record("20250311", "0", 2, "3", -1, 725.34, 100),
                Record("20250312", "0", 3, "4", 1, 80, 2)});
  Exec(db, {"Delete From XM Where KNO='2-1'"});
  std::vector<CarrySkip> skipped;
  CarryForwardBalances(0, &source, &db, nullptr, &skipped);
  EXPECT_EQ(DescribeSkipped(skipped),
            "以下项目未能结转："
            "\n2-1  目标账套中没有该账户  0.00  数量 5.25"
            "\n3  目标账套中没有该账户  -725.34  外币 -100"
            "\n4  目标账套中没有该账户  80.00");
}

}  // namespace
