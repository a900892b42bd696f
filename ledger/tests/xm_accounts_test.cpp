// Opening balances, code proposals, the account list's rules and the entry
// and attribute dialogs on real year files (the dialogs shown without a
// modal loop and confirmed through their OK path).
#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QRadioButton>
#include <QTest>

#include "foundation/qz_clipboard.h"
#include "ledger/tests/ledger_fixture.h"
#include "ledger/xm_account_dlg.h"
#include "ledger/xm_acct_attr_dlg.h"
#include "ledger/xm_acct_entry_dlg.h"
#include "ledger/xm_open_balance.h"
#include "ledger/zw_subt.h"
#include "testsupport/paste_keys.h"
#include "ui/qz_edit.h"

using xm_test::Account;
using xm_test::Dump;
using xm_test::Exec;
using xm_test::Record;
using xm_test::Rows;

namespace {

using xm_test::BrokenModule;

std::string Opening(const std::string& code, int f, double my, double nu, const std::string& op = "101") {
  return "Insert Into PX(T,CER,RN,DZ,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) Values('20260101','',0,'',"
         "'期 初 余 额','" + code + "'," + std::to_string(f) + "," + std::to_string(my) + "," +
         std::to_string(nu) + ",'4','01','" + op + "','0','0')";
}

class AccountsTest : public xm_test::YearFileTest {
 protected:
  AccountsTest() : YearFileTest("xm-accounts") {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenYearFile("2026.lvd", true));
    app.operatorNo = "102";
    app.dataTypes.push_back(&xm);
    Exec(db, {Account("1", "现金"), Account("1-2", "银行"), Account("1-2-1", "工行"),
              Account("1-2-3", "农行"), Account("1-2-10", "建行"), Account("2", "材料"),
              Account("2-1", "钢材", "0", "1", "吨"), Account("2-2", "木材", "0", "1", "方"),
              Account("3", "应付")});
  }
  std::vector<CZwSubt> Children(const std::string& parent) {
    CZwSubt engine;
    engine.KNO() = parent;
    std::vector<CQzData> rows;
    engine.SelectAll(&db, rows, 2);
    std::vector<CZwSubt> out;
    for (const CQzData& r : rows) {
      CZwSubt c;
      c.CopyFrom(r);
      out.push_back(c);
    }
    return out;
  }
  // No account with sub-accounts holds ledger rows.
  std::vector<std::string> ParentsWithRows() {
    return Rows(db, "Select Distinct P.KNO From PX P Where Exists (Select * From XM X Where "
                    "X.KNO Like P.KNO || '-%')");
  }

  CXmDataType xm;
};

TEST_F(AccountsTest, LoadAllSumsPerChildWithPriceSideAndTotals) {
  Exec(db, {Opening("1-2-1", 1, 100.5, 0), Opening("1-2-3", -1, 30, 0), Opening("2-1", 1, 300, 3),
            Opening("2-2", -1, 20, 4), Opening("3", 1, 0, 0)});
  // A quantity on an account without quantity accounting is not shown.
  Exec(db, {"Update PX Set NU=7 Where KNO='1-2-1'"});
  std::vector<CZwSubt> top = Children("");
  ASSERT_EQ(top.size(), 3u);
  std::vector<COpenBalance> sums;
  COpenBalance(0).LoadAll("", top, sums, &db);
  EXPECT_DOUBLE_EQ(sums[0].m_dAmount, 70.5);
  EXPECT_DOUBLE_EQ(sums[0].m_dQuantity, 0);  // FZ "0"
  EXPECT_DOUBLE_EQ(sums[1].m_dAmount, 280);
  EXPECT_EQ(XmOpeningBalanceColumns(sums[0]), (std::vector<std::string>{"", "", "借", "70.50"}));
  EXPECT_EQ(XmOpeningBalanceColumns(sums[2]), (std::vector<std::string>{"", "", "平", ""}));

  std::vector<CZwSubt> materials = Children("2");
  COpenBalance(0).LoadAll("2", materials, sums, &db);
  EXPECT_EQ(XmOpeningBalanceColumns(sums[0]), (std::vector<std::string>{"3", "100.00", "借", "300.00"}));
  EXPECT_EQ(XmOpeningBalanceColumns(sums[1]), (std::vector<std::string>{"-4", "5.00", "贷", "20.00"}));
  XmBalanceTotals totals;
  for (const COpenBalance& b : sums) totals.Add(b);
  EXPECT_EQ(totals.DebitText(), "           300.00");
  EXPECT_EQ(totals.CreditText(), "            20.00");
  EXPECT_EQ(totals.DifferenceText(), "           280.00");

  COpenBalance one(0);
  EXPECT_EQ(one.Load("1-2-3", &db), -1);
  EXPECT_DOUBLE_EQ(one.m_dAmount, 30);
  EXPECT_EQ(one.Load("1-2", &db), 0);
  EXPECT_DOUBLE_EQ(one.m_dAmount, 0);
}

// The year-end carry keeps the side in the sign (F 1, a credit negative);
// Load gives such a row back as Save writes it.
TEST_F(AccountsTest, LoadGivesTheSideInFAndAPositiveAmount) {
  struct Case {
    int f;
    double my, nu;
    int side;
    double amount, quantity;
  };
  const Case cases[] = {{1, -120.5, 0, -1, 120.5, 0},   {1, -710.5, -100, -1, 710.5, 100},
                        {1, 0, -5, -1, 0, 5},           {1, 40, 2, 1, 40, 2},
                        {-1, 30, 0, -1, 30, 0},         {-1, -8, 0, 1, 8, 0}};
  for (const Case& c : cases) {
    Exec(db, {"Delete From PX", Opening("3", c.f, c.my, c.nu)});
    COpenBalance b(0);
    EXPECT_EQ(b.Load("3", &db), c.side) << c.f << " " << c.my << " " << c.nu;
    EXPECT_DOUBLE_EQ(b.m_dAmount, c.amount) << c.my;
    EXPECT_DOUBLE_EQ(b.m_dQuantity, c.quantity) << c.nu;
    EXPECT_FALSE(std::signbit(b.m_dAmount) || std::signbit(b.m_dQuantity)) << c.my << " " << c.nu;
  }
  // The stored row stays as it is.
  EXPECT_EQ(Rows(db, "Select F,MY From PX"), (std::vector<std::string>{"-1|-8.0"}));
}

TEST_F(AccountsTest, SaveReplacesTheRowsInOneTransaction) {
  Exec(db, {Opening("1-2", 1, 5, 0), Opening("1-2-1", 1, 9, 0)});
  COpenBalance b(0);
  ASSERT_TRUE(b.Save("1-2-1", -1, 1.23456, 12.345, &db));
  EXPECT_EQ(Rows(db, "Select KNO,F,MY,NU,MRY,OPNO,RN,TT,MK From PX Order By KNO"),
            (std::vector<std::string>{"1-2-1|-1|12.35|1.2346|期 初 余 额|102|0|01|4"}));
  // A previous year's file makes it a carried balance; a negative amount
  // is the other side.
  app.previousYearFile = dir.file("2025.lvd");
  ASSERT_TRUE(b.Save("1-2-1", 1, 0, -8, &db));
  EXPECT_EQ(Rows(db, "Select F,MY,MRY From PX"), (std::vector<std::string>{"-1|8.0|上 年 结 转"}));
  // Zero removes the row and inserts none.
  ASSERT_TRUE(b.Save("1-2-1", 1, 0, 0, &db));
  EXPECT_TRUE(Rows(db, "Select * From PX").empty());

  // Without business month 1 nothing is written.
  Exec(db, {Opening("3", 1, 5, 0), "Delete From SysCsTab Where Cs=4 And CsN=1"});
  const std::string before = Dump(db);
  EXPECT_FALSE(b.Save("3", 1, 0, 7, &db));
  EXPECT_EQ(Dump(db), before);
}

TEST_F(AccountsTest, NextCodeProposals) {
  EXPECT_EQ(XmProposeCodePart(&db, "XM", "1-2-", 22), "11");
  EXPECT_EQ(XmProposeCodePart(&db, "XM", "3-", 23), "1");
  EXPECT_EQ(XmProposeCodePart(&db, "XM", "", 25), "4");
  for (int i = 4; i <= 9; ++i) Exec(db, {Account(std::to_string(i), "科目")});
  EXPECT_EQ(XmProposeCodePart(&db, "XM", "", 25), "10");
  // A code part that would be too long becomes nines.
  const std::string prefix = "1-1-1-1-1-1-1-1-1-1-11-";  // 23 characters
  ASSERT_EQ(prefix.size(), 23u);
  Exec(db, {Account(prefix + "99", "长")});
  EXPECT_EQ(XmProposeCodePart(&db, "XM", prefix, 25 - 23), "99");
  // A change keeps the subtree within 25 characters.
  EXPECT_EQ(XmChangeCodePartLimit(&db, "XM", "1-2", "1-"), 25 - 2 - 3);
  EXPECT_EQ(XmChangeCodePartLimit(&db, "XM", "3", ""), 25);
}

TEST_F(AccountsTest, QueryMonths) {
  struct Case {
    std::string first, last;
    int focus;
    std::string message, outFirst, outLast;
  };
  const std::vector<Case> cases = {
      {"1", "12", 0, "", "01", "12"},
      {"03", "3", 0, "", "03", "03"},
      {"", "3", 1001, "起始月份必须在1～12之内，请重输！", "", ""},
      {"13", "3", 1001, "起始月份必须在1～12之内，请重输！", "", ""},
      {"1", "0", 1009, "终止月份必须在1～12之内，请重输！", "", ""},
      {"3", "1", 1009, "终止月份不得小于起始月份，请重输！", "", ""},
  };
  for (Case c : cases) {
    std::string message;
    EXPECT_EQ(XmCheckQueryMonths(c.first, c.last, message), c.focus) << c.first << "/" << c.last;
    EXPECT_EQ(message, c.message);
    if (c.focus == 0) {
      EXPECT_EQ(c.first, c.outFirst);
      EXPECT_EQ(c.last, c.outLast);
    }
  }
}

TEST_F(AccountsTest, WhichAccountsCanBeEntered) {
  Exec(db, {Account("4", "在用", "1"), Record("20260105", "0", 1, "3", 1, 5)});
  const std::string longCode = "1-1-1-1-1-1-1-1-1-1-1-1-1";  // 25 characters
  Exec(db, {Account(longCode, "长")});
  CQzAccountDlg dlg(0, &db, 0, "", false, false, false, false, false, false, false, 5, false);
  EXPECT_TRUE(dlg.CanEnterCode("1"));       // has sub-accounts
  EXPECT_TRUE(dlg.CanEnterCode("3"));       // a leaf with records may get its first sub-account
  EXPECT_FALSE(dlg.CanEnterCode("2-1"));    // quantity accounting
  EXPECT_FALSE(dlg.CanEnterCode("4"));      // in use
  EXPECT_FALSE(dlg.CanEnterCode("77"));     // no such account
  EXPECT_FALSE(dlg.CanEnterCode(longCode));
  EXPECT_TRUE(dlg.IsLowestLevel("3"));
  EXPECT_FALSE(dlg.IsLowestLevel("1-2"));
}

// Entry dialog 861, shown and confirmed.
class EntryTest : public AccountsTest {
 protected:
  void Confirm(CAcctEntryDlg& dlg) { dlg.OnOK(); }
};

TEST_F(EntryTest, FirstSubAccountTakesOverEveryRowOfItsParent) {
  Exec(db, {Record("20260105", "0", 1, "3", 1, 5), Opening("3", -1, 40, 0, "103"),
            "Update PX Set OPNO='104' Where RN=1"});
  CAcctEntryDlg dlg(0, &db, "3", "", true);
  dlg.show();
  EXPECT_EQ(dlg.GetDlgItemText(CAcctEntryDlg::IDC_CODE), "1");
  EXPECT_EQ(dlg.GetDlgItemText(CAcctEntryDlg::IDC_PREFIX), "3-");
  dlg.SetDlgItemText(CAcctEntryDlg::IDC_NAME, "应付甲");
  Confirm(dlg);
  EXPECT_EQ(dlg.result(), IDOK);
  EXPECT_EQ(dlg.m_strPrefix, "3-1");
  EXPECT_EQ(Rows(db, "Select KNO,OPNO From PX Order By RN"),
            (std::vector<std::string>{"3-1|103", "3-1|104"}));
  EXPECT_TRUE(ParentsWithRows().empty());
  EXPECT_EQ(app.logRows.back(), (std::pair<int, std::string>{200, "增加科目：应付甲(3-1)"}));
  ASSERT_FALSE(messages.shown.empty());
  EXPECT_EQ(messages.shown.back().text, "账户“3”原有的账簿记录（含期初余额）已转到新的子账户“3-1”下。");
}

TEST_F(EntryTest, FailedMoveOfTheRecordsChangesNothing) {
  Exec(db, {Record("20260105", "0", 1, "3", 1, 5), Opening("3", -1, 40, 0)});
  BrokenModule broken;
  app.dataTypes.push_back(&broken);
  const std::string before = Dump(db);
  CAcctEntryDlg dlg(0, &db, "3", "", true);
  dlg.show();
  dlg.SetDlgItemText(CAcctEntryDlg::IDC_NAME, "应付甲");
  Confirm(dlg);
  EXPECT_TRUE(dlg.isVisible());  // the failure is shown, the dialog stays
  EXPECT_FALSE(messages.shown.empty());
  EXPECT_EQ(Dump(db), before);
  dlg.reject();
}

// A code part is a whole number of 1 to 2147483647: a longer one (a bank
// account number typed as a code) is refused as too large, not as empty.
TEST_F(EntryTest, CodePartsPastTheLargestAreRefusedAsTooLarge) {
  const struct {
    const char* code;
    const char* refusal;  // empty: stored
  } cases[] = {
      {"2147483647", ""},
      {"2147483648", "账户代码不能大于2147483647！"},
      {"622202123456", "账户代码不能大于2147483647！"},
      {"0", "账户代码不能为空值或小于1！"},
      {"", "账户代码不能为空值或小于1！"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    CAcctEntryDlg dlg(0, &db, "1-2", "", true);
    dlg.show();
    dlg.SetDlgItemText(CAcctEntryDlg::IDC_CODE, c.code);
    ASSERT_EQ(dlg.GetDlgItemText(CAcctEntryDlg::IDC_CODE), c.code);
    dlg.SetDlgItemText(CAcctEntryDlg::IDC_NAME, "新户");
    messages.shown.clear();
    Confirm(dlg);
    const std::string stored = std::string("1-2-") + c.code;
    if (*c.refusal == 0) {
      EXPECT_TRUE(messages.shown.empty()) << messages.shown.front().text;
      EXPECT_EQ(dlg.result(), IDOK);
      EXPECT_EQ(Rows(db, "Select NA From XM Where KNO='" + stored + "'"),
                std::vector<std::string>{"新户"});
    } else {
      ASSERT_FALSE(messages.shown.empty());
      EXPECT_EQ(messages.shown.back().text, c.refusal);
      EXPECT_TRUE(dlg.isVisible());
      EXPECT_TRUE(Rows(db, "Select NA From XM Where KNO='" + stored + "'").empty());
      dlg.reject();
    }
  }
}

TEST_F(EntryTest, BadInputIsRefused) {
  CAcctEntryDlg dlg(0, &db, "1-2", "", true);
  dlg.show();
  for (const char* code : {"", "0", "000"}) {
    dlg.SetDlgItemText(CAcctEntryDlg::IDC_CODE, code);
    dlg.SetDlgItemText(CAcctEntryDlg::IDC_NAME, "新户");
    Confirm(dlg);
    ASSERT_FALSE(messages.shown.empty());
    EXPECT_EQ(messages.shown.back().text, "账户代码不能为空值或小于1！") << code;
    EXPECT_TRUE(dlg.isVisible());
  }
  // A name wider than 30 GBK bytes cannot be typed or set into the edit,
  // and the account record refuses it with a message.
  messages.shown.clear();
  dlg.SetDlgItemText(CAcctEntryDlg::IDC_CODE, "007");
  const std::string wide = "一二三四五六七八九十一二三四五六";  // 32 bytes
  dlg.SetDlgItemText(CAcctEntryDlg::IDC_NAME, wide);
  EXPECT_EQ(dlg.GetDlgItemText(CAcctEntryDlg::IDC_NAME), "新户");
  CZwSubt record;
  record.KNO() = "1-2-8";
  record.NA() = wide;
  record.OP() = "0";
  record.FZ() = "0";
  EXPECT_FALSE(record.Insert(&db, true));
  ASSERT_FALSE(messages.shown.empty());
  EXPECT_TRUE(Rows(db, "Select * From XM Where KNO='1-2-8'").empty());
  // 007 is stored as 7.
  dlg.SetDlgItemText(CAcctEntryDlg::IDC_NAME, "七号户");
  Confirm(dlg);
  EXPECT_EQ(dlg.result(), IDOK);
  EXPECT_EQ(Rows(db, "Select NA,CLAS From XM Where KNO='1-2-7'"),
            (std::vector<std::string>{"七号户|3"}));
}

TEST_F(EntryTest, OpeningBalanceOfANewAndAChangedAccount) {
  Exec(db, {Opening("1-2-1", 1, 55, 0), Opening("2-1", 1, 300, 3.1234)});
  // A new account starts empty, whatever the selected sibling holds.
  CAcctEntryDlg add(0, &db, "1-2", "1-2-1", true);
  add.m_bOpenBalance = true;
  add.m_nDirection = -1;
  add.show();
  EXPECT_EQ(add.m_nLayout, 1);
  EXPECT_EQ(add.GetDlgItemText(CAcctEntryDlg::IDC_NAME), "工行");
  EXPECT_EQ(add.GetDlgItemText(CAcctEntryDlg::IDC_AMOUNT), "");
  add.SetDlgItemText(CAcctEntryDlg::IDC_NAME, "中行");
  Confirm(add);
  EXPECT_EQ(add.result(), IDOK);
  EXPECT_TRUE(Rows(db, "Select * From PX Where KNO='1-2-11'").empty());

  // A quantity account shows its stored 4-decimal quantity; changing only the
  // amount keeps it.
  CAcctEntryDlg change(0, &db, "2", "2-1", false);
  change.m_bOpenBalance = true;
  change.show();
  EXPECT_EQ(change.m_nLayout, 2);
  EXPECT_EQ(change.GetDlgItemText(CAcctEntryDlg::IDC_QUANTITY), "3.1234");
  EXPECT_EQ(change.GetDlgItemText(CAcctEntryDlg::IDC_UNIT), "吨");
  EXPECT_EQ(change.windowTitle().toStdString(), "修改账户代码、名称和期初数...");
  change.SetDlgItemText(CAcctEntryDlg::IDC_AMOUNT, "310");
  Confirm(change);
  EXPECT_EQ(change.result(), IDOK);
  EXPECT_EQ(Rows(db, "Select F,MY,NU From PX Where KNO='2-1'"),
            (std::vector<std::string>{"1|310.0|3.1234"}));

  // Completion: quantity 3 and amount 10 give the unit price; quantity 3
  // and price 2.5 give the amount.
  CAcctEntryDlg calc(0, &db, "2", "2-2", false);
  calc.m_bOpenBalance = true;
  calc.show();
  calc.SetDlgItemText(CAcctEntryDlg::IDC_QUANTITY, "3");
  calc.SetDlgItemText(CAcctEntryDlg::IDC_AMOUNT, "10");
  calc.OnUnitPriceFocus();
  EXPECT_EQ(calc.GetDlgItemText(CAcctEntryDlg::IDC_PRICE), "3.333333");
  calc.SetDlgItemText(CAcctEntryDlg::IDC_PRICE, "2.5");
  calc.SetDlgItemText(CAcctEntryDlg::IDC_AMOUNT, "");
  calc.OnAmountFocus();
  EXPECT_EQ(calc.GetDlgItemText(CAcctEntryDlg::IDC_AMOUNT), "7.50");

  // Without business month 1 the account changes, the balance does not.
  Exec(db, {"Delete From SysCsTab Where Cs=4 And CsN=1"});
  messages.shown.clear();
  calc.SetDlgItemText(CAcctEntryDlg::IDC_NAME, "木料");
  Confirm(calc);
  ASSERT_FALSE(messages.shown.empty());
  EXPECT_EQ(messages.shown.back().text, "请先设置业务月，否则不能保存期初余额。");
  EXPECT_EQ(Rows(db, "Select NA From XM Where KNO='2-2'"), (std::vector<std::string>{"木料"}));
  EXPECT_TRUE(Rows(db, "Select * From PX Where KNO='2-2'").empty());
}

// Carried credit balances (F 1, negative amounts) open on the credit side
// with positive figures, and changing the amount keeps them credits.
TEST_F(EntryTest, CarriedCreditBalanceStaysACredit) {
  const auto carried = [](const std::string& code, double my, double nu) {
    return "Insert Into PX(TT,T,CER,RN,DZ,MRY,KNO,OPNO,F,MY,NU,MK,LY,bz) Values('01','20260101',"
           "'',0,'','上年结转','" + code + "','',1," + std::to_string(my) + "," +
           std::to_string(nu) + ",'4','0','0')";
  };
  Exec(db, {Account("4", "美元户", "0", "2", "0001"),
            "Insert Into WBT(WNO,NA,HO) Values('0001','美元','')", carried("3", -120.5, 0),
            carried("4", -710.5, -100)});
  CAcctEntryDlg plain(0, &db, "", "3", false);
  plain.m_bOpenBalance = true;
  plain.show();
  EXPECT_FALSE(plain.Item<QRadioButton>(CAcctEntryDlg::IDC_DEBIT)->isChecked());
  EXPECT_TRUE(plain.Item<QRadioButton>(CAcctEntryDlg::IDC_CREDIT)->isChecked());
  EXPECT_EQ(plain.GetDlgItemText(CAcctEntryDlg::IDC_AMOUNT), "120.50");
  plain.SetDlgItemText(CAcctEntryDlg::IDC_AMOUNT, "100");
  Confirm(plain);
  EXPECT_EQ(plain.result(), IDOK);
  EXPECT_EQ(Rows(db, "Select F,MY From PX Where KNO='3'"), (std::vector<std::string>{"-1|100.0"}));

  CAcctEntryDlg foreign(0, &db, "", "4", false);
  foreign.m_bOpenBalance = true;
  foreign.show();
  EXPECT_EQ(foreign.m_nLayout, 2);
  EXPECT_TRUE(foreign.Item<QRadioButton>(CAcctEntryDlg::IDC_CREDIT)->isChecked());
  EXPECT_EQ(foreign.GetDlgItemText(CAcctEntryDlg::IDC_QUANTITY), "100");
  EXPECT_EQ(foreign.GetDlgItemText(CAcctEntryDlg::IDC_PRICE), "7.105");
  EXPECT_EQ(foreign.GetDlgItemText(CAcctEntryDlg::IDC_AMOUNT), "710.50");
  foreign.SetDlgItemText(CAcctEntryDlg::IDC_QUANTITY, "200");
  foreign.SetDlgItemText(CAcctEntryDlg::IDC_AMOUNT, "1421");
  Confirm(foreign);
  EXPECT_EQ(foreign.result(), IDOK);
  EXPECT_EQ(Rows(db, "Select F,MY,NU From PX Where KNO='4'"),
            (std::vector<std::string>{"-1|1421.0|200.0"}));
}

// A failure in the opening balance, after the account is written, leaves the
// file and the log as they were, and confirming again succeeds.
TEST_F(EntryTest, FailedBalanceUndoesTheAccountAndARetryWorks) {
  struct Case {
    bool add;
    const char* prefix;
    const char* old;
    const char* code;  // the last part typed
    const char* stored;
    std::vector<std::string> logs;
  };
  const Case cases[] = {
      {true, "1-2", "", "11", "1-2-11",
       {"增加科目：中行(1-2-11)", "录入科目中行(1-2-11)的期初余额：88"}},
      {false, "2", "2-1", "5", "2-5",
       {"修改科目：钢材(2-1)成中行(2-5)", "将(2-5)的期初余额修改成：88"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    char* err = nullptr;
    ASSERT_EQ(sqlite3_exec(db.handle(),
                           "CREATE TRIGGER refuse BEFORE INSERT ON PX BEGIN SELECT RAISE(ABORT,'disk full'); END",
                           nullptr, nullptr, &err),
              SQLITE_OK);
    const std::string before = Dump(db);
    const std::size_t logged = app.logRows.size();
    CAcctEntryDlg dlg(0, &db, c.prefix, c.old, c.add);
    dlg.m_bOpenBalance = true;
    dlg.show();
    dlg.SetDlgItemText(CAcctEntryDlg::IDC_CODE, c.code);
    dlg.SetDlgItemText(CAcctEntryDlg::IDC_NAME, "中行");
    dlg.SetDlgItemText(CAcctEntryDlg::IDC_AMOUNT, "88");
    messages.shown.clear();
    Confirm(dlg);
    EXPECT_TRUE(dlg.isVisible());
    ASSERT_FALSE(messages.shown.empty());
    EXPECT_NE(messages.shown.back().text.find("disk full"), std::string::npos);
    EXPECT_EQ(Dump(db), before);
    EXPECT_EQ(app.logRows.size(), logged);

    ASSERT_EQ(sqlite3_exec(db.handle(), "DROP TRIGGER refuse", nullptr, nullptr, &err), SQLITE_OK);
    Confirm(dlg);
    EXPECT_EQ(dlg.result(), IDOK);
    EXPECT_EQ(Rows(db, std::string("Select NA From XM Where KNO='") + c.stored + "'"),
              (std::vector<std::string>{"中行"}));
    EXPECT_EQ(Rows(db, std::string("Select MY From PX Where KNO='") + c.stored + "'"),
              (std::vector<std::string>{"88.0"}));
    ASSERT_EQ(app.logRows.size(), logged + 2);
    EXPECT_EQ(app.logRows[logged].second, c.logs[0]);
    EXPECT_EQ(app.logRows[logged + 1].second, c.logs[1]);
  }
}

// The year file refuses to let an account's record go (a rule kept in the
// file): re-coding or renaming it leaves the account, its records and the
// log as they were and says the file refused, not that the code is taken;
// both go through once the file lets the record go.
TEST_F(EntryTest, ChangeOfAnAccountTheFileKeepsIsSaidRefused) {
  Exec(db, {Record("20260105", "0", 1, "2-1", 1, 30, 2)});
  struct Case {
    const char* code;  // the last part typed
    const char* name;
    const char* stored;  // code|name afterwards
  };
  const Case cases[] = {{"5", "钢材", "2-5|钢材"}, {"1", "钢铁", "2-1|钢铁"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    char* err = nullptr;
    ASSERT_EQ(sqlite3_exec(db.handle(),
                           "CREATE TRIGGER keep BEFORE DELETE ON XM WHEN OLD.KNO='2-1' "
                           "BEGIN SELECT RAISE(ABORT,'kept'); END",
                           nullptr, nullptr, &err),
              SQLITE_OK);
    const std::string before = Dump(db);
    const std::size_t logged = app.logRows.size();
    CAcctEntryDlg dlg(0, &db, "2", "2-1", false);
    dlg.show();
    dlg.SetDlgItemText(CAcctEntryDlg::IDC_CODE, c.code);
    dlg.SetDlgItemText(CAcctEntryDlg::IDC_NAME, c.name);
    messages.shown.clear();
    Confirm(dlg);
    EXPECT_TRUE(dlg.isVisible());
    ASSERT_FALSE(messages.shown.empty());
    EXPECT_EQ(messages.shown.back().text, "“2-1”修改失败，数据文件拒绝修改该项！");
    EXPECT_EQ(Dump(db), before);
    EXPECT_EQ(app.logRows.size(), logged);

    ASSERT_EQ(sqlite3_exec(db.handle(), "DROP TRIGGER keep", nullptr, nullptr, &err), SQLITE_OK);
    Confirm(dlg);
    EXPECT_EQ(dlg.result(), IDOK);
    EXPECT_EQ(Rows(db, "Select KNO,NA From XM Where KNO In ('2-1','2-5')"),
              (std::vector<std::string>{c.stored}));
    EXPECT_EQ(Rows(db, "Select KNO From PX"),
              (std::vector<std::string>{std::string(c.stored).substr(0, 3)}));
    EXPECT_EQ(app.logRows.size(), logged + 1);
    // Back as it was for the next case.
    Exec(db, {"Update XM Set KNO='2-1',NA='钢材' Where KNO='" + std::string(c.stored).substr(0, 3) +
                  "'",
              "Update PX Set KNO='2-1'"});
  }
}

// Another user gives the account its first sub-account (which takes over its
// opening row) while its balance is open here: confirming writes no row on
// the account that now has sub-accounts, says why and keeps the dialog.
TEST_F(EntryTest, BalanceOfAnAccountThatGotSubAccountsMeanwhile) {
  Exec(db, {Opening("3", -1, 40, 0)});
  CAcctEntryDlg change(0, &db, "", "3", false);
  change.m_bOpenBalance = true;
  change.show();
  ASSERT_EQ(change.m_nLayout, 1);
  {
    platform::db::Database other;
    ASSERT_TRUE(OpenDaoDatabase(&other, dir.file("2026.lvd")));
    app.yearDb = &other;
    CAcctEntryDlg add(0, &other, "3", "", true);
    add.show();
    add.SetDlgItemText(CAcctEntryDlg::IDC_NAME, "应付甲");
    add.OnOK();
    ASSERT_EQ(add.result(), IDOK);
    app.yearDb = &db;
  }
  const std::string before = Dump(db);
  const std::size_t logged = app.logRows.size();
  messages.shown.clear();
  change.SetDlgItemText(CAcctEntryDlg::IDC_NAME, "应付款");
  change.SetDlgItemText(CAcctEntryDlg::IDC_AMOUNT, "70");
  Confirm(change);
  EXPECT_TRUE(change.isVisible());
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "账户“3”已有下级账户，期初余额只能录入到下级账户！");
  EXPECT_EQ(Dump(db), before);
  EXPECT_EQ(app.logRows.size(), logged);
  EXPECT_EQ(Rows(db, "Select KNO,F,MY From PX"), (std::vector<std::string>{"3-1|-1|40.0"}));
  change.reject();

  // Saved directly, the balance of a parent is refused the same way; its
  // sub-account's balance is saved.
  COpenBalance balance(0);
  EXPECT_THROW(balance.Save("1-2", 1, 0, 5, &db), platform::db::Error);
  EXPECT_EQ(Dump(db), before);
  EXPECT_TRUE(balance.Save("3-1", 1, 0, 5, &db));
  EXPECT_EQ(Rows(db, "Select KNO,F,MY From PX"), (std::vector<std::string>{"3-1|1|5.0"}));
}

TEST_F(AccountsTest, AttributesOfOneAndOfSeveralAccounts) {
  Exec(db, {"Insert Into WBT(WNO,NA,HO) Values('1','美元','')",
            "Insert Into WBT(WNO,NA,HO) Values('2','日元','')"});
  {
    CAcctAttrDlg dlg(0, &db, "1-2", {"1-2-1"});
    dlg.show();
    ASSERT_EQ(dlg.CurrencyCombo()->count(), 2);
    EXPECT_EQ(dlg.CurrencyCombo()->itemText(0).toStdString(), "1    美元");
    EXPECT_FALSE(dlg.MultiCheck()->isEnabled());       // a leaf has no multi-column book
    EXPECT_FALSE(dlg.DebitColumnCheck()->isEnabled());  // the parent's book is not multi-column
    QTest::mouseClick(dlg.CurrencyCheck(), Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_TRUE(dlg.CurrencyCombo()->isEnabled());
    dlg.OnOK();
    ASSERT_FALSE(messages.shown.empty());
    EXPECT_EQ(messages.shown.back().text, "你已设置了外币核算，请选择币种。");
    dlg.CurrencyCombo()->setCurrentIndex(1);
    dlg.OnOK();
    EXPECT_EQ(dlg.result(), IDOK);
  }
  // DLF and DLW stay while their controls are disabled.
  EXPECT_EQ(Rows(db, "Select FZ,FZN,DLF,DLW From XM Where KNO='1-2-1'"),
            (std::vector<std::string>{"2|2|0|0"}));
  {
    // Quantity accounting for a leaf and a parent: the parent keeps its own.
    CAcctAttrDlg dlg(0, &db, "", {"3", "1"});
    dlg.show();
    EXPECT_EQ(dlg.MultiCheck()->checkState(), Qt::Unchecked);
    QTest::mouseClick(dlg.QuantityCheck(), Qt::LeftButton, {}, QPoint(4, 4));
    dlg.SetDlgItemText(CAcctAttrDlg::IDC_UNIT, "件");
    dlg.OnOK();
    EXPECT_EQ(dlg.result(), IDOK);
  }
  EXPECT_EQ(Rows(db, "Select KNO,FZ,FZN From XM Where KNO In ('1','3') Order By KNO"),
            (std::vector<std::string>{"1|0|件", "3|1|件"}));
  EXPECT_EQ(app.logRows.back().second, "修改科目：3、1等的属性。");
  {
    // Several accounts differing in the multi-column mark show it undecided
    // and leave it.
    Exec(db, {"Update XM Set DL='1' Where KNO='1'"});
    CAcctAttrDlg dlg(0, &db, "", {"1", "2"});
    dlg.show();
    EXPECT_EQ(dlg.MultiCheck()->checkState(), Qt::PartiallyChecked);
    dlg.OnOK();
  }
  EXPECT_EQ(Rows(db, "Select KNO,DL From XM Where KNO In ('1','2') Order By KNO"),
            (std::vector<std::string>{"1|1", "2|0"}));
}

// A currency account in a file without currencies (its accounts carried
// without them) shows no currency; confirming keeps its currency accounting
// unless another one is chosen.
TEST_F(AccountsTest, CurrencyAccountKeepsItsCurrencyWhenTheFileHasNone) {
  Exec(db, {"Update XM Set FZ='2',FZN='0001' Where KNO In ('3','2-1')"});
  {
    CAcctAttrDlg dlg(0, &db, "", {"3"});
    dlg.show();
    EXPECT_FALSE(dlg.CurrencyCheck()->isEnabled());
    EXPECT_FALSE(dlg.CurrencyCheck()->isChecked());
    dlg.OnOK();
    EXPECT_EQ(dlg.result(), IDOK);
  }
  {
    CAcctAttrDlg dlg(0, &db, "2", {"2-1"});
    dlg.show();
    QTest::mouseClick(dlg.QuantityCheck(), Qt::LeftButton, {}, QPoint(4, 4));
    dlg.SetDlgItemText(CAcctAttrDlg::IDC_UNIT, "吨");
    dlg.OnOK();
    EXPECT_EQ(dlg.result(), IDOK);
  }
  EXPECT_EQ(Rows(db, "Select KNO,FZ,FZN From XM Where KNO In ('3','2-1') Order By KNO"),
            (std::vector<std::string>{"2-1|1|吨", "3|2|0001"}));
}

// Several accounts change together or not at all, and the log follows the
// change.
TEST_F(AccountsTest, AttributesOfSeveralAccountsInOneTransaction) {
  const auto confirm = [&](const std::vector<std::string>& codes) {
    CAcctAttrDlg dlg(0, &db, "", codes);
    dlg.show();
    QTest::mouseClick(dlg.QuantityCheck(), Qt::LeftButton, {}, QPoint(4, 4));
    dlg.SetDlgItemText(CAcctAttrDlg::IDC_UNIT, "件");
    dlg.OnOK();
    return dlg.result();
  };
  const std::string fz = "Select KNO,FZ,FZN From XM Where KNO In ('1','3') Order By KNO";
  const std::vector<std::string> unchanged{"1|0|", "3|0|"};
  ASSERT_EQ(Rows(db, fz), unchanged);
  const std::size_t logged = app.logRows.size();
  // The second account is refused, or fails with a database error.
  const std::pair<const char*, const char*> failures[] = {
      {"SELECT RAISE(ABORT,'refused')", "修改失败，可能是某些字段不合要求！"},
      {"DELETE FROM NoSuchTable", "NoSuchTable"},
  };
  for (const auto& [action, shown] : failures) {
    SCOPED_TRACE(action);
    char* err = nullptr;
    ASSERT_EQ(sqlite3_exec(db.handle(),
                           (std::string("CREATE TRIGGER refuse BEFORE INSERT ON XM WHEN NEW.KNO='1' BEGIN ") +
                            action + "; END")
                               .c_str(),
                           nullptr, nullptr, &err),
              SQLITE_OK);
    const std::string before = Dump(db);
    messages.shown.clear();
    EXPECT_EQ(confirm({"3", "1"}), 0);
    ASSERT_FALSE(messages.shown.empty());
    EXPECT_NE(messages.shown.back().text.find(shown), std::string::npos) << messages.shown.back().text;
    EXPECT_EQ(Dump(db), before);
    EXPECT_EQ(app.logRows.size(), logged);
    ASSERT_EQ(sqlite3_exec(db.handle(), "DROP TRIGGER refuse", nullptr, nullptr, &err), SQLITE_OK);
  }

  // An account deleted since the selection stops the change of all.
  Exec(db, {"Delete From XM Where KNO='2-2'"});
  messages.shown.clear();
  EXPECT_EQ(confirm({"3", "2-2", "1"}), IDCANCEL);
  ASSERT_FALSE(messages.shown.empty());
  EXPECT_EQ(messages.shown.back().text, "被选择对象已被删除，无法更新设置！");
  EXPECT_EQ(Rows(db, fz), unchanged);
  EXPECT_EQ(app.logRows.size(), logged);

  EXPECT_EQ(confirm({"3", "1"}), IDOK);
  EXPECT_EQ(Rows(db, fz), (std::vector<std::string>{"1|0|件", "3|1|件"}));
  ASSERT_EQ(app.logRows.size(), logged + 1);
  EXPECT_EQ(app.logRows.back().second, "修改科目：3、1等的属性。");
}

}  // namespace

namespace {

// Two year files, each with its account list.
class ClipboardTest : public AccountsTest {
 protected:
  void SetUp() override {
    AccountsTest::SetUp();
    xm_test::MakeYearFile(other, dir.file("2027.lvd"), 2027);
    Exec(db, {Record("20260105", "0", 1, "1-2-3", 1, 5), Record("20260106", "0", 2, "1-2-10", 1, 6)});
  }
  std::unique_ptr<CQzAccountDlg> Open(platform::db::Database* on, const std::string& code) {
    auto dlg = std::make_unique<CQzAccountDlg>(0, on, 0, code, false, false, false, false, false,
                                               false, false, 5, false);
    dlg->show();
    return dlg;
  }
  platform::db::Database other;
};

TEST_F(ClipboardTest, CopyIntoAnotherYearFileAndMoveWithinOne) {
  // Copy the subtree of 1-2 into the other file's top level.
  auto source = Open(&db, "1-2");
  ASSERT_EQ(source->m_list.SelectedCode(), "1-2");
  source->m_list.OnCommand(qz_list_cmd::kCopy);
  auto target = Open(&other, "");
  ASSERT_EQ(target->m_list.GetItemCount(), 0);
  target->m_list.OnCommand(qz_list_cmd::kPaste);
  EXPECT_EQ(Rows(other, "Select KNO,NA,CLAS From XM Order By KNO"),
            (std::vector<std::string>{"2|银行|1", "2-1|工行|2", "2-10|建行|2", "2-3|农行|2"}));
  // The records stay in their own file.
  EXPECT_TRUE(Rows(other, "Select * From PX").empty());
  EXPECT_EQ(app.logRows.back(), (std::pair<int, std::string>{200, "复制：科目：1-2->2"}));

  // Cut 1-2-3 and paste it under 3: the account and its records move.
  source->m_list.OnCommand(qz_list_cmd::kForward);
  ASSERT_EQ(source->m_strCode, "1-2");
  source->m_list.ClearSelection();
  ASSERT_GE(source->m_list.SelectItemByText("1-2-3"), 0);
  source->m_list.OnCommand(qz_list_cmd::kCut);
  auto mover = Open(&db, "3");
  mover->m_list.OnCommand(qz_list_cmd::kBack);
  mover->m_list.ClearSelection();
  mover->m_list.SelectItemByText("3");
  mover->m_list.OnCommand(qz_list_cmd::kForward);
  ASSERT_EQ(mover->m_strCode, "3");
  mover->m_list.OnCommand(qz_list_cmd::kPaste);
  EXPECT_EQ(Rows(db, "Select KNO From XM Where KNO Like '3%' Order By KNO"),
            (std::vector<std::string>{"3", "3-3"}));
  EXPECT_EQ(Rows(db, "Select KNO From PX Order By RN"), (std::vector<std::string>{"3-3", "1-2-10"}));
  EXPECT_EQ(app.logRows.back().second, "移动：科目：1-2-3->3-3");
  EXPECT_TRUE(ParentsWithRows().empty());
}

// A currency account copied into another year file keeps its currency's
// number, which means a currency only within its own file: the paste goes
// in when the number names the same currency there, and is refused whole
// when it names another one or none.
TEST_F(ClipboardTest, CurrencyAccountsPasteOnlyWhereTheirCurrencyIsTheSame) {
  Exec(db,
       {"Insert Into WBT(WNO,NA,HO) Values('0001','美元','')",
        "Insert Into WBT(WNO,NA,HO) Values('0002','日元','')", Account("5", "外币户"),
        Account("5-1", "美元户", "0", "2", "0001"), Account("5-2", "日元户", "0", "2", "0002")});
  auto source = Open(&db, "5");
  ASSERT_EQ(source->m_list.SelectedCode(), "5");
  source->m_list.OnCommand(qz_list_cmd::kCopy);
  const struct {
    std::vector<std::string> currencies;  // of the other file
    bool pasted;
    const char* refusal;
  } cases[] = {
      {{"Insert Into WBT(WNO,NA,HO) Values('0001','日元','')"},
       false,
       "账户“5-1 美元户”的币种“0001 美元”在本年度文件中不存在或代码不同，不能粘贴！"},
      {{"Insert Into WBT(WNO,NA,HO) Values('0001','美元','')"},
       false,
       "账户“5-2 日元户”的币种“0002 日元”在本年度文件中不存在或代码不同，不能粘贴！"},
      {{"Insert Into WBT(WNO,NA,HO) Values('0001','美元','')",
        "Insert Into WBT(WNO,NA,HO) Values('0002','日元','')"},
       true,
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.currencies.size());
    other.execute("Delete From WBT");
    other.execute("Delete From XM");
    Exec(other, c.currencies);
    const std::string before = Dump(other);
    auto target = Open(&other, "");
    messages.shown.clear();
    target->m_list.OnCommand(qz_list_cmd::kPaste);
    if (c.pasted) {
      EXPECT_TRUE(messages.shown.empty());
      EXPECT_EQ(Rows(other, "Select KNO,NA,FZN From XM Order By KNO"),
                (std::vector<std::string>{"5|外币户|", "5-1|美元户|0001", "5-2|日元户|0002"}));
    } else {
      ASSERT_EQ(messages.shown.size(), 1u);
      EXPECT_EQ(messages.shown[0].text, c.refusal);
      EXPECT_EQ(Dump(other), before);
    }
  }
}

TEST_F(ClipboardTest, PastingFromAFileThatIsNoYearFileIsRefused) {
  // A data file without the year identity.
  platform::db::Database plain;
  ASSERT_TRUE(CreateDaoDatabase(&plain, dir.file("plain.lvd")));
  plain.execute("Create Table XM (KNO CHAR(25),NA CHAR(30),CLAS LONG,OP CHAR(1),FZ CHAR(1),FZN CHAR(10),DL CHAR(1),DLF LONG,DLW LONG,K0 CHAR(1),K1 CHAR(1),K2 CHAR(1),K3 CHAR(1),K4 CHAR(1))");
  plain.close();
  for (const std::string& path : {dir.file("plain.lvd"), std::string("/etc/passwd")}) {
    ASSERT_EQ(SetClipboardText("复制" + path + "\n5\n", 532), 1);
    const std::string before = Dump(db);
    auto dlg = Open(&db, "");
    messages.shown.clear();
    dlg->m_list.OnCommand(qz_list_cmd::kPaste);
    ASSERT_FALSE(messages.shown.empty()) << path;
    EXPECT_EQ(messages.shown.back().text, "打开源数据库：" + path + " 失败！");
    EXPECT_EQ(Dump(db), before);
  }
}

// The operation log cannot be written after a change is stored (busy in
// another program, a full disk): the change stands, the failure is said,
// the dialogs close as done and the list shows what the year file holds.
TEST_F(ClipboardTest, ALogThatCannotBeWrittenLeavesTheChangeShownAsStored) {
  auto dlg = Open(&db, "3");
  ASSERT_EQ(dlg->m_strCode, "");
  auto codes = [&] {
    std::vector<std::string> out;
    for (int r = 0; r < dlg->m_list.GetItemCount(); ++r)
      out.push_back(dlg->m_list.GetItemText(r, 0));
    return out;
  };
  const std::size_t logged = app.logRows.size();
  app.logFailure = [] {
    throw platform::db::Error(platform::db::errc::kFileInUse, "日志文件正被其他用户使用");
  };
  messages.shown.clear();

  // A new account: the entry dialog closes as confirmed and the list shows it.
  int runs = 0, result = 0;
  dlg->m_fnRunDialog = [&](CQzDlg& d) {
    if (runs++) return static_cast<int>(IDCANCEL);
    d.show();
    d.SetDlgItemText(CAcctEntryDlg::IDC_CODE, "4");
    d.SetDlgItemText(CAcctEntryDlg::IDC_NAME, "存款");
    d.OnOK();
    result = d.result();
    return result;
  };
  EXPECT_NO_THROW(dlg->m_list.OnCommand(qz_list_cmd::kNew));
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(Rows(db, "Select NA From XM Where KNO='4'"), std::vector<std::string>{"存款"});
  EXPECT_EQ(codes(), (std::vector<std::string>{"1", "2", "3", "4"}));
  EXPECT_EQ(dlg->m_list.SelectedCode(), "4");

  // A subtree pasted under it is listed and selected there.
  dlg->m_list.ClearSelection();
  dlg->m_list.SelectItemByText("2");
  dlg->m_list.OnCommand(qz_list_cmd::kCopy);
  dlg->m_list.ClearSelection();
  dlg->m_list.SelectItemByText("4");
  dlg->m_list.OnCommand(qz_list_cmd::kForward);
  ASSERT_EQ(dlg->m_strCode, "4");
  EXPECT_NO_THROW(dlg->m_list.OnCommand(qz_list_cmd::kPaste));
  EXPECT_EQ(Rows(db, "Select KNO From XM Where KNO Like '4-%' Order By KNO"),
            (std::vector<std::string>{"4-2", "4-2-1", "4-2-2"}));
  EXPECT_EQ(codes(), std::vector<std::string>{"4-2"});
  EXPECT_EQ(dlg->m_list.SelectedCode(), "4-2");

  // Deleted again, it leaves the list, which goes back to the level above.
  messages.queueAnswer(platform::MsgAnswer::Yes);
  EXPECT_NO_THROW(dlg->m_list.OnCommand(qz_list_cmd::kDelete));
  EXPECT_TRUE(Rows(db, "Select KNO From XM Where KNO Like '4-%'").empty());
  EXPECT_EQ(dlg->m_strCode, "");
  EXPECT_EQ(codes(), (std::vector<std::string>{"1", "2", "3", "4"}));

  // Attributes: the dialog closes as confirmed.
  {
    CAcctAttrDlg attr(0, &db, "", {"4"});
    attr.show();
    QTest::mouseClick(attr.QuantityCheck(), Qt::LeftButton, {}, QPoint(4, 4));
    attr.SetDlgItemText(CAcctAttrDlg::IDC_UNIT, "件");
    attr.OnOK();
    EXPECT_EQ(attr.result(), IDOK);
  }
  EXPECT_EQ(Rows(db, "Select FZ,FZN From XM Where KNO='4'"), std::vector<std::string>{"1|件"});

  int failures = 0;
  for (const auto& m : messages.shown)
    if (m.text.rfind("操作已完成，但未能写入操作日志：", 0) == 0) {
      ++failures;
      EXPECT_EQ(m.icon, platform::MsgIcon::Error);
    }
  EXPECT_EQ(failures, 4);
  EXPECT_EQ(app.logRows.size(), logged);
  app.logFailure = nullptr;
}

TEST_F(AccountsTest, LayoutsOfTheThreeModes) {
  Exec(db, {Opening("1-2-1", 1, 100, 0)});
  CQzAccountDlg setting(0, &db, 0, "1-2", false, false, false, false, false, false, false, 5, false);
  setting.show();
  EXPECT_EQ(setting.windowTitle().toStdString(), "设置或修改账户");
  EXPECT_EQ(setting.m_list.SelectedCode(), "1-2");
  EXPECT_FALSE(setting.GetDlgItem(CQzAccountDlg::IDC_DEBIT_TOTAL)->isVisible());
  setting.grab().save("/tmp/xm_account_setting.png");
  {
    // Menu 300 offers the attributes before the delete item.
    std::unique_ptr<QMenu> menu(setting.m_list.BuildContextMenu());
    QAction* attributes = QzMenuFindCommand(menu.get(), CQzAccountDlg::kAttributes);
    ASSERT_NE(attributes, nullptr);
    EXPECT_EQ(attributes->text().toStdString(), "属性(&K)");
    EXPECT_TRUE(attributes->isEnabled());
  }
  {
    // Without the right of account setting nothing can be changed.
    app.allPowers = false;
    app.powers = "0212";
    CQzAccountDlg locked(0, &db, 0, "1-2", false, true, false, false, false, false, false, 5, false);
    locked.show();
    EXPECT_FALSE(locked.GetDlgItem(CQzAccountDlg::IDC_NEW)->isEnabled());
    EXPECT_FALSE(locked.GetDlgItem(CQzAccountDlg::IDC_ATTRIBUTES)->isEnabled());
    for (int id : {qz_list_cmd::kNew, qz_list_cmd::kModify, qz_list_cmd::kDelete, qz_list_cmd::kCut,
                   CQzAccountDlg::kAttributes})
      EXPECT_FALSE(locked.m_list.IsCommandEnabled(id)) << id;
    std::string code = "1-2";
    EXPECT_FALSE(locked.EditItem(code, false));
    app.allPowers = true;
  }

  CQzAccountDlg balances(0, &db, 0, "1-2-1", false, true, false, false, false, false, false, 5, false);
  balances.show();
  EXPECT_EQ(balances.m_strCode, "1-2");
  EXPECT_EQ(balances.GetDlgItemText(CQzAccountDlg::IDC_PARENT), "1-2  银行");
  EXPECT_EQ(balances.GetDlgItemText(CQzAccountDlg::IDC_CLOSE), "&X.后退");
  EXPECT_TRUE(balances.GetDlgItem(CQzAccountDlg::IDC_DEBIT_TOTAL)->isVisible());
  EXPECT_FALSE(balances.GetDlgItem(CQzAccountDlg::IDC_FIRST_MONTH)->isVisible());
  balances.grab().save("/tmp/xm_account_balances.png");

  CQzAccountDlg query(0, &db, 3, "", true, false, true, false, false, false, false, 5, false);
  query.m_strPeriod = "20260312";
  query.show();
  EXPECT_EQ(query.windowTitle().toStdString(), "查询选取账户");
  EXPECT_EQ(query.GetDlgItemText(CQzAccountDlg::IDC_PERIOD), "查询时间：2026 年");
  EXPECT_EQ(query.GetDlgItemText(CQzAccountDlg::IDC_FIRST_MONTH), "03");
  // A parent shows the multi-column options once the check is ticked.
  query.m_list.ClearSelection();
  query.m_list.SelectItemByText("1");
  EXPECT_EQ(query.GetDlgItemText(CQzAccountDlg::IDC_CURRENT), "1");
  EXPECT_TRUE(query.GetDlgItem(CQzAccountDlg::IDC_MULTI_COLUMN)->isVisible());
  QTest::mouseClick(query.Item<QCheckBox>(CQzAccountDlg::IDC_MULTI_COLUMN), Qt::LeftButton, {},
                    QPoint(4, 4));
  EXPECT_TRUE(query.GetDlgItem(CQzAccountDlg::IDC_COLUMNS)->isVisible());
  EXPECT_EQ(query.height(), query.DluToPixels(0, 0, 1, CQzAccountDlg::kHeightFull).height());
  query.grab().save("/tmp/xm_account_query.png");
  // Months 3 and 1 are refused with the focus on the last month.
  query.SetDlgItemText(CQzAccountDlg::IDC_LAST_MONTH, "1");
  query.OnOK();
  ASSERT_FALSE(messages.shown.empty());
  EXPECT_EQ(messages.shown.back().text, "终止月份不得小于起始月份，请重输！");
  EXPECT_TRUE(query.isVisible());
  EXPECT_EQ(query.m_strCode, "");  // still the top level
  query.SetDlgItemText(CQzAccountDlg::IDC_LAST_MONTH, "12");
  query.OnOK();
  EXPECT_EQ(query.result(), IDOK);
  EXPECT_EQ(query.m_strCode, "1");
  EXPECT_EQ(query.m_strFirstMonth, "03");
  EXPECT_EQ(query.m_strLastMonth, "12");
  EXPECT_EQ(query.m_arSelected, (std::vector<std::string>{"1"}));
  EXPECT_EQ(query.m_nColumns, 5);
}

// A month pasted too long for its two digits is refused whole: cut short,
// "123" would query up to month 12 and "2026-03" from month "20".
TEST_F(AccountsTest, TooLongMonthPasteIsRefusedWhole) {
  CQzAccountDlg query(0, &db, 3, "", true, false, true, false, false, false, false, 5, false);
  query.m_strPeriod = "20260312";
  query.show();
  for (const auto& [id, pasted, kept] : std::vector<std::tuple<int, QString, std::string>>{
           {CQzAccountDlg::IDC_FIRST_MONTH, "2026-03", "03"},
           {CQzAccountDlg::IDC_LAST_MONTH, "123", "12"}}) {
    messages.shown.clear();
    auto* edit = query.Item<CQzEdit>(id);
    edit->setFocus();
    edit->selectAll();
    testsupport::PasteKeys(edit, pasted);
    EXPECT_EQ(query.GetDlgItemText(id), kept) << pasted.toStdString();
    ASSERT_EQ(messages.shown.size(), 1u) << pasted.toStdString();
    EXPECT_EQ(messages.shown[0].text.rfind("文字太长，未能放入：最多2个字节", 0), 0u)
        << messages.shown[0].text;
  }
}

}  // namespace
