// Dialog 861 confirmed while a balance field holds only the start of a
// number ("-", ".", "-."): the stored opening balance stays, the text is
// named and the field gets the focus back.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "ledger/tests/ledger_fixture.h"
#include "ledger/xm_acct_entry_dlg.h"
#include "ui/qz_edit.h"

using xm_test::Account;
using xm_test::Exec;
using xm_test::Rows;

namespace {

class HalfTypedBalanceTest : public xm_test::YearFileTest {
 protected:
  HalfTypedBalanceTest() : YearFileTest("xm-acct-entry-half-typed") {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenYearFile("2026.lvd", true));
    app.operatorNo = "102";
    Exec(db, {Account("2", "材料"), Account("2-1", "钢材", "0", "1", "吨"), Account("3", "应付")});
    Exec(db, {"Insert Into PX(T,CER,RN,DZ,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) Values('20260101','',"
              "0,'','期 初 余 额','3',1,500,0,'4','01','101','0','0')",
              "Insert Into PX(T,CER,RN,DZ,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) Values('20260101','',"
              "0,'','期 初 余 额','2-1',1,300,3,'4','01','101','0','0')"});
  }
  // Replaces the text of edit `id` by typing `keys` into it, as the user does.
  static void Type(CAcctEntryDlg& dlg, int id, const char* keys) {
    auto* edit = dlg.Item<CQzEdit>(id);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, QString::fromUtf8(keys));
    ASSERT_EQ(edit->text().toStdString(), keys);
  }
  static void ClickOk(CAcctEntryDlg& dlg) {
    QTest::mouseClick(dlg.Item<QPushButton>(IDOK), Qt::LeftButton);
  }
};

TEST_F(HalfTypedBalanceTest, ConfirmingTheStartOfANumberKeepsTheStoredBalance) {
  const std::vector<std::string> stored = Rows(db, "Select KNO,F,MY,NU From PX Order By KNO");
  struct Case {
    const char* code;
    const char* parent;
    int field;
    const char* text;
  } cases[] = {
      {"3", "", CAcctEntryDlg::IDC_AMOUNT, "-"},   {"3", "", CAcctEntryDlg::IDC_AMOUNT, "."},
      {"3", "", CAcctEntryDlg::IDC_AMOUNT, "-."},  {"2-1", "2", CAcctEntryDlg::IDC_QUANTITY, "-"},
      {"2-1", "2", CAcctEntryDlg::IDC_PRICE, "."}, {"2-1", "2", CAcctEntryDlg::IDC_AMOUNT, "-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.code) + " " + c.text);
    CAcctEntryDlg dlg(0, &db, c.parent, c.code, false);
    dlg.m_bOpenBalance = true;
    dlg.show();
    ASSERT_NO_FATAL_FAILURE(Type(dlg, c.field, c.text));
    messages.shown.clear();
    ClickOk(dlg);
    EXPECT_TRUE(dlg.isVisible());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.shown[0].text.find(std::string("“") + c.text + "”"), std::string::npos)
        << messages.shown[0].text;
    EXPECT_EQ(dlg.focusWidget(), dlg.GetDlgItem(c.field));
    EXPECT_EQ(dlg.GetDlgItemText(c.field), c.text);  // what was typed stays to be finished
    EXPECT_EQ(Rows(db, "Select KNO,F,MY,NU From PX Order By KNO"), stored);
  }
}

// A new account confirmed with "-" as its amount is not made without the
// balance the user was typing.
TEST_F(HalfTypedBalanceTest, NewAccountWithTheStartOfAnAmountIsNotMade) {
  CAcctEntryDlg dlg(0, &db, "", "3", true);
  dlg.m_bOpenBalance = true;
  dlg.show();
  ASSERT_NO_FATAL_FAILURE(Type(dlg, CAcctEntryDlg::IDC_AMOUNT, "-"));
  ClickOk(dlg);
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_EQ(Rows(db, "Select Count(*) From XM Where KNO='4'"), (std::vector<std::string>{"0"}));
  // Finished, the credit balance is stored with the account.
  QTest::keyClicks(dlg.GetDlgItem(CAcctEntryDlg::IDC_AMOUNT), "80");
  ClickOk(dlg);
  EXPECT_EQ(dlg.result(), IDOK);
  EXPECT_EQ(Rows(db, "Select F,MY From PX Where KNO='4'"), (std::vector<std::string>{"-1|80.0"}));
}

// What was legal before stays legal: an emptied amount clears the balance,
// a whole number is stored, and an untouched dialog confirms.
TEST_F(HalfTypedBalanceTest, EmptyAndWholeValuesAreStillTaken) {
  {
    CAcctEntryDlg dlg(0, &db, "2", "2-1", false);
    dlg.m_bOpenBalance = true;
    dlg.show();
    messages.shown.clear();
    ClickOk(dlg);
    EXPECT_EQ(dlg.result(), IDOK);
    EXPECT_TRUE(messages.shown.empty());
  }
  {
    CAcctEntryDlg dlg(0, &db, "", "3", false);
    dlg.m_bOpenBalance = true;
    dlg.show();
    ASSERT_NO_FATAL_FAILURE(Type(dlg, CAcctEntryDlg::IDC_AMOUNT, "-12.5"));
    ClickOk(dlg);
    EXPECT_EQ(dlg.result(), IDOK);
    EXPECT_EQ(Rows(db, "Select F,MY From PX Where KNO='3'"), (std::vector<std::string>{"-1|12.5"}));
  }
  {
    CAcctEntryDlg dlg(0, &db, "", "3", false);
    dlg.m_bOpenBalance = true;
    dlg.show();
    ASSERT_NO_FATAL_FAILURE(Type(dlg, CAcctEntryDlg::IDC_AMOUNT, ""));
    ClickOk(dlg);
    EXPECT_EQ(dlg.result(), IDOK);
    EXPECT_EQ(Rows(db, "Select Count(*) From PX Where KNO='3'"), (std::vector<std::string>{"0"}));
  }
}

}  // namespace
