// The opening balance in entry dialog 861: a stored row without a side, and
// unit prices or amounts filled in that do not fit their field.
#include <gtest/gtest.h>

#include <QApplication>
#include <QRadioButton>
#include <QTest>

#include "ledger/tests/ledger_fixture.h"
#include "ledger/xm_acct_entry_dlg.h"
#include "ui/qz_edit.h"

using xm_test::Account;
using xm_test::Exec;
using xm_test::Rows;

namespace {

class BalanceEntryTest : public xm_test::YearFileTest {
 protected:
  BalanceEntryTest() : YearFileTest("xm-acct-entry-balance") {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenYearFile("2026.lvd", true));
    app.operatorNo = "102";
    Exec(db, {Account("2", "材料"), Account("2-1", "钢材", "0", "1", "吨"), Account("3", "应付")});
  }
  // An opening row as another program may leave it: no side.
  void SidelessRow(const std::string& code, double my, double nu, const char* f = "Null") {
    Exec(db, {"Insert Into PX(T,CER,RN,DZ,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) Values('20260101','',"
              "0,'','期 初 余 额','" +
              code + "'," + f + "," + std::to_string(my) + "," + std::to_string(nu) +
              ",'4','01','101','0','0')"});
  }
  bool Ticked(CAcctEntryDlg& dlg, int id) { return dlg.Item<QRadioButton>(id)->isChecked(); }
};

// A row without a side shows its figures with neither side ticked. Confirmed
// unchanged, it stays as it is; a changed balance needs a side, and is
// then stored on the side chosen.
TEST_F(BalanceEntryTest, RowWithoutASideIsNotMovedToADefaultSide) {
  for (const char* f : {"Null", "0"}) {
    SCOPED_TRACE(f);
    Exec(db, {"Delete From PX"});
    SidelessRow("3", 500, 0, f);
    const std::vector<std::string> stored = Rows(db, "Select F,MY,NU From PX");

    CAcctEntryDlg keep(0, &db, "", "3", false);
    keep.m_bOpenBalance = true;
    keep.m_nDirection = 1;
    keep.show();
    EXPECT_EQ(keep.GetDlgItemText(CAcctEntryDlg::IDC_AMOUNT), "500.00");
    EXPECT_FALSE(Ticked(keep, CAcctEntryDlg::IDC_DEBIT));
    EXPECT_FALSE(Ticked(keep, CAcctEntryDlg::IDC_CREDIT));
    keep.SetDlgItemText(CAcctEntryDlg::IDC_NAME, "应付款");
    keep.OnOK();
    EXPECT_EQ(keep.result(), IDOK);
    EXPECT_EQ(keep.m_nDirection, 1);  // the list keeps its side for the next account
    EXPECT_EQ(Rows(db, "Select NA From XM Where KNO='3'"), (std::vector<std::string>{"应付款"}));
    EXPECT_EQ(Rows(db, "Select F,MY,NU From PX"), stored);

    CAcctEntryDlg change(0, &db, "", "3", false);
    change.m_bOpenBalance = true;
    change.show();
    change.SetDlgItemText(CAcctEntryDlg::IDC_AMOUNT, "600");
    messages.shown.clear();
    change.OnOK();
    EXPECT_TRUE(change.isVisible());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "请选择期初余额的方向（借方或贷方）！");
    EXPECT_EQ(Rows(db, "Select F,MY,NU From PX"), stored);
    QTest::mouseClick(change.Item<QRadioButton>(CAcctEntryDlg::IDC_CREDIT), Qt::LeftButton);
    change.OnOK();
    EXPECT_EQ(change.result(), IDOK);
    EXPECT_EQ(change.m_nDirection, -1);
    EXPECT_EQ(Rows(db, "Select F,MY From PX"), (std::vector<std::string>{"-1|600.0"}));
  }
}

// A quantity account's row without a side: a changed quantity alone is a
// change of the balance too.
TEST_F(BalanceEntryTest, ChangedQuantityOfARowWithoutASideNeedsASide) {
  SidelessRow("2-1", 300, 3);
  CAcctEntryDlg dlg(0, &db, "2", "2-1", false);
  dlg.m_bOpenBalance = true;
  dlg.show();
  EXPECT_EQ(dlg.GetDlgItemText(CAcctEntryDlg::IDC_QUANTITY), "3");
  dlg.SetDlgItemText(CAcctEntryDlg::IDC_QUANTITY, "4");
  dlg.OnOK();
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_EQ(Rows(db, "Select F,MY,NU From PX"), (std::vector<std::string>{"<null>|300.0|3.0"}));
  QTest::mouseClick(dlg.Item<QRadioButton>(CAcctEntryDlg::IDC_DEBIT), Qt::LeftButton);
  dlg.OnOK();
  EXPECT_EQ(dlg.result(), IDOK);
  EXPECT_EQ(Rows(db, "Select F,MY,NU From PX"), (std::vector<std::string>{"1|300.0|4.0"}));
}

// A unit price or amount worked out from the other figures that has more
// digits than its field takes is named, not dropped without a word; a unit
// price that no longer matches is not left standing.
TEST_F(BalanceEntryTest, FilledInValueThatDoesNotFitIsNamed) {
  struct Case {
    const char* quantity;
    const char* price;
    const char* amount;
    bool pricePart;  // the unit price is filled in (else the amount)
    const char* message;
    const char* price_after;
    const char* amount_after;
  } cases[] = {
      {"0.0001", "5", "9999999999999.99", true,
       "算出的单价“99999999999999900”超出了该栏的位数，没有填入！", "", "9999999999999.99"},
      {"10000000000", "100000", "", false,
       "算出的金额“1000000000000000.00”超出了该栏的位数，没有填入！", "100000", ""},
      // What fits is filled in as before.
      {"4", "5", "10", true, "", "2.5", "10"},
      {"4", "2.5", "", false, "", "2.5", "10.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    CAcctEntryDlg dlg(0, &db, "2", "2-1", false);
    dlg.m_bOpenBalance = true;
    dlg.show();
    dlg.SetDlgItemText(CAcctEntryDlg::IDC_QUANTITY, c.quantity);
    dlg.SetDlgItemText(CAcctEntryDlg::IDC_PRICE, c.price);
    dlg.SetDlgItemText(CAcctEntryDlg::IDC_AMOUNT, c.amount);
    messages.shown.clear();
    // The message gives the focus back to the edit: the same figures are
    // named once.
    for (int i = 0; i < 2; ++i) {
      if (c.pricePart)
        dlg.OnUnitPriceFocus();
      else
        dlg.OnAmountFocus();
    }
    if (*c.message) {
      ASSERT_EQ(messages.shown.size(), 1u);
      EXPECT_EQ(messages.shown[0].text, c.message);
    } else {
      EXPECT_TRUE(messages.shown.empty());
    }
    EXPECT_EQ(dlg.GetDlgItemText(CAcctEntryDlg::IDC_PRICE), c.price_after);
    EXPECT_EQ(dlg.GetDlgItemText(CAcctEntryDlg::IDC_AMOUNT), c.amount_after);
    EXPECT_EQ(dlg.GetDlgItemText(CAcctEntryDlg::IDC_QUANTITY), c.quantity);
  }
}

// The unit price or rate shown for a stored balance is rounded (2 to 4
// decimals when loaded, 6 when worked out on entering the price): an amount
// emptied and worked out again comes from the exact stored figures and so
// comes back as it was. Ten million won stored at 52134.70 show the rate
// 0.0052 (or 0.005213), which would give 52000.00 (or 52130.00); 300 tons
// at 1000.00 show 3.3333, which would give 999.99. A price the user types
// is taken as typed.
TEST_F(BalanceEntryTest, AmountWorkedOutAgainFromAReloadedBalanceIsTheStoredOne) {
  Exec(db,
       {"Insert Into WBT(WNO,NA,HO) Values('2','韩元','')", Account("4", "韩元户", "0", "2", "2"),
        "Insert Into PX(T,CER,RN,DZ,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) Values('20260101','',"
        "0,'','期 初 余 额','4',1,52134.70,10000000,'4','01','101','0','0')",
        "Insert Into PX(T,CER,RN,DZ,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) Values('20260101','',"
        "0,'','期 初 余 额','2-1',1,1000,300,'4','01','101','0','0')"});
  enum Path {
    kBackThroughPrice,   // amount emptied, Shift+Tab to the price, Tab back
    kPriceEnteredFirst,  // Tab from the quantity into the price (worked out
                         // again from amount and quantity), then as above
    kNewQuantity,        // another quantity typed, then as the first
    kTypedPrice,         // another price typed, then Tab to the amount
  };
  struct Case {
    const char* code;
    const char* parent;
    Path path;
    const char* typed;  // the quantity or price typed
    const char* shownPrice;
    const char* amount;  // worked out by hand
    const char* stored;  // F|MY|NU after OK
  } cases[] = {
      {"4", "", kBackThroughPrice, "", "0.0052", "52134.70", "1|52134.7|10000000.0"},
      {"4", "", kPriceEnteredFirst, "", "0.005213", "52134.70", "1|52134.7|10000000.0"},
      // 2,500,000 x 0.00521347 = 13033.675
      {"4", "", kNewQuantity, "2500000", "0.0052", "13033.68", "1|13033.68|2500000.0"},
      {"4", "", kTypedPrice, "0.006", "0.006", "60000.00", "1|60000.0|10000000.0"},
      {"2-1", "2", kBackThroughPrice, "", "3.3333", "1000.00", "1|1000.0|300.0"},
      {"2-1", "2", kPriceEnteredFirst, "", "3.333333", "1000.00", "1|1000.0|300.0"},
      // 600 x 1000 / 300 (3.3333 x 600 would be 1999.98)
      {"2-1", "2", kNewQuantity, "600", "3.3333", "2000.00", "1|2000.0|600.0"},
      {"2-1", "2", kTypedPrice, "3.3333", "3.3333", "999.99", "1|999.99|300.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.code) + " " + std::to_string(c.path));
    CAcctEntryDlg dlg(0, &db, c.parent, c.code, false);
    dlg.m_bOpenBalance = true;
    dlg.show();
    QApplication::setActiveWindow(&dlg);
    auto* quantity = dlg.Item<CQzEdit>(CAcctEntryDlg::IDC_QUANTITY);
    auto* price = dlg.Item<CQzEdit>(CAcctEntryDlg::IDC_PRICE);
    auto* amount = dlg.Item<CQzEdit>(CAcctEntryDlg::IDC_AMOUNT);
    ASSERT_EQ(dlg.focusWidget(), quantity);
    if (c.path == kNewQuantity) {
      quantity->selectAll();
      QTest::keyClicks(quantity, c.typed);
    }
    if (c.path == kPriceEnteredFirst) QTest::keyClick(quantity, Qt::Key_Tab);
    if (c.path == kTypedPrice) {
      price->setFocus();
      price->selectAll();
      QTest::keyClicks(price, c.typed);
    }
    amount->setFocus();
    amount->selectAll();
    QTest::keyClick(amount, Qt::Key_Delete);
    QTest::keyClick(amount, Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_EQ(dlg.focusWidget(), price);
    EXPECT_EQ(price->text().toStdString(), c.shownPrice);
    EXPECT_EQ(amount->text().toStdString(), "");
    QTest::keyClick(price, Qt::Key_Tab);
    ASSERT_EQ(dlg.focusWidget(), amount);
    EXPECT_EQ(amount->text().toStdString(), c.amount);
    dlg.OnOK();
    EXPECT_EQ(dlg.result(), IDOK);
    EXPECT_EQ(Rows(db, std::string("Select F,MY,NU From PX Where KNO='") + c.code + "'"),
              (std::vector<std::string>{c.stored}));
    Exec(db, {std::string("Update PX Set MY=") + (c.code[0] == '4' ? "52134.70" : "1000") +
              ",NU=" + (c.code[0] == '4' ? "10000000" : "300") + " Where KNO='" + c.code + "'"});
  }
}

}  // namespace
