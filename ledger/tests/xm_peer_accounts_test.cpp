// Opening balances and account changes on year files another program wrote:
// records without a reconciliation mark that are booked records (they have
// a row number), opening rows with empty columns, and accounts without a
// level.
#include <gtest/gtest.h>

#include <QRadioButton>

#include "ledger/tests/ledger_fixture.h"
#include "ledger/xm_acct_entry_dlg.h"
#include "ledger/xm_open_balance.h"
#include "ledger/zw_subt.h"

using xm_test::Account;
using xm_test::Exec;
using xm_test::Rows;

namespace {

// A ledger row as another program may write it: every value is SQL text
// (NULL for an empty column).
std::string PeerRow(const std::string& t, const std::string& cer, const std::string& rn,
                    const std::string& kno, const std::string& f, const std::string& my,
                    const std::string& nu, const std::string& mry) {
  return "Insert Into PX(T,CER,RN,DZ,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) Values(" + t + "," + cer +
         "," + rn + ",'','" + mry + "','" + kno + "'," + f + "," + my + "," + nu +
         ",'4','01','102','0','0')";
}

class PeerAccountsTest : public xm_test::YearFileTest {
 protected:
  PeerAccountsTest() : YearFileTest("xm-peer-accounts") {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenYearFile("2026.lvd", true));
    app.operatorNo = "102";
    Exec(db, {Account("1", "现金"), Account("2", "银行"), Account("3", "应收"),
              Account("4", "应付"), Account("5", "其他")});
  }
  std::vector<COpenBalance> All() {
    std::vector<CZwSubt> accounts(5);
    for (int i = 0; i < 5; ++i) accounts[static_cast<std::size_t>(i)].KNO() = std::to_string(i + 1);
    std::vector<COpenBalance> result;
    COpenBalance(0).LoadAll("", accounts, result, &db);
    return result;
  }
};

// An opening row has row number 0 (or none) and no mark. A record another
// program left without a mark but with a row number is a booked record: it
// is no opening balance, and saving the account's opening balance keeps it.
TEST_F(PeerAccountsTest, RecordsWithARowNumberAreNoOpeningRows) {
  Exec(db, {PeerRow("'20260101'", "''", "0", "1", "1", "100", "0", "期初"),
            PeerRow("'20260315'", "NULL", "1", "1", "1", "30", "0", "三月无标记"),
            PeerRow("'20260316'", "''", "2", "2", "1", "30", "0", "三月空标记"),
            PeerRow("'20260101'", "NULL", "NULL", "3", "-1", "40", "0", "期初无行号"),
            PeerRow("'20260101'", "NULL", "0", "4", "1", "50", "0", "期初无标记")});
  struct Case {
    const char* code;
    int side;
    double amount;
  };
  const Case cases[] = {{"1", 1, 100}, {"2", 0, 0}, {"3", -1, 40}, {"4", 1, 50}, {"5", 0, 0}};
  const std::vector<COpenBalance> all = All();
  for (const Case& c : cases) {
    COpenBalance one(0);
    EXPECT_EQ(one.Load(c.code, &db), c.side) << c.code;
    EXPECT_DOUBLE_EQ(one.m_dAmount, c.amount) << c.code;
    EXPECT_DOUBLE_EQ(all[static_cast<std::size_t>(std::stoi(c.code) - 1)].m_dAmount,
                     c.side * c.amount)
        << c.code;
  }
  // Saving replaces the opening rows, with or without a stored mark or row
  // number, and nothing else.
  for (const char* code : {"1", "2", "3", "4"})
    ASSERT_TRUE(COpenBalance(0).Save(code, 1, 0, 7, &db));
  EXPECT_EQ(Rows(db, "Select KNO,RN,MY,MRY From PX Order By KNO,RN"),
            (std::vector<std::string>{"1|0|7.0|期 初 余 额", "1|1|30.0|三月无标记",
                                      "2|0|7.0|期 初 余 额", "2|2|30.0|三月空标记",
                                      "3|0|7.0|期 初 余 额", "4|0|7.0|期 初 余 额"}));
}

// An opening row with an empty amount, quantity or side counts as nothing
// there: the list and the dialog show no huge figures.
TEST_F(PeerAccountsTest, EmptyColumnsOfAnOpeningRowCountAsNothing) {
  Exec(db, {"Update XM Set FZ='1',FZN='吨' Where KNO In ('1','2','3')",
            PeerRow("'20260101'", "''", "0", "1", "1", "NULL", "NULL", "无金额"),
            PeerRow("'20260101'", "''", "0", "2", "1", "NULL", "5", "只有数量"),
            PeerRow("'20260101'", "''", "0", "3", "NULL", "60", "2", "无方向")});
  const std::vector<COpenBalance> all = All();
  EXPECT_EQ(XmOpeningBalanceColumns(all[0]), (std::vector<std::string>{"", "", "平", ""}));
  EXPECT_EQ(XmOpeningBalanceColumns(all[1]), (std::vector<std::string>{"5", "", "平", ""}));
  EXPECT_EQ(XmOpeningBalanceColumns(all[2]), (std::vector<std::string>{"", "", "平", ""}));
  XmBalanceTotals totals;
  for (const COpenBalance& b : all) totals.Add(b);
  EXPECT_EQ(totals.DifferenceText(), "             0.00");

  COpenBalance one(0);
  EXPECT_EQ(one.Load("1", &db), 1);
  EXPECT_DOUBLE_EQ(one.m_dAmount, 0);
  EXPECT_DOUBLE_EQ(one.m_dQuantity, 0);
  EXPECT_EQ(one.Load("3", &db), 0);  // no side: the dialog keeps its own
  EXPECT_DOUBLE_EQ(one.m_dAmount, 60);

  // The dialog shows the stored figures and saves the typed ones.
  CAcctEntryDlg dlg(0, &db, "", "2", false);
  dlg.m_bOpenBalance = true;
  dlg.show();
  EXPECT_EQ(dlg.GetDlgItemText(CAcctEntryDlg::IDC_QUANTITY), "5");
  EXPECT_EQ(dlg.GetDlgItemText(CAcctEntryDlg::IDC_AMOUNT), "");
  dlg.SetDlgItemText(CAcctEntryDlg::IDC_AMOUNT, "25");
  dlg.OnOK();
  EXPECT_EQ(dlg.result(), IDOK);
  EXPECT_EQ(Rows(db, "Select F,MY,NU From PX Where KNO='2'"),
            (std::vector<std::string>{"1|25.0|5.0"}));
}

// An opening row another program left with a record mark other than "4"
// (none, or "0") is not counted by the books, the balances or the carry:
// the list and the dialog leave it out as well, and saving the account's
// opening balance writes the typed one beside it and leaves it as stored.
TEST_F(PeerAccountsTest, OpeningRowsWithoutTheCountedMarkAreLeftOut) {
  Exec(db, {PeerRow("'20260101'", "''", "0", "1", "1", "100", "0", "期初"),
            PeerRow("'20260101'", "''", "0", "2", "1", "70", "0", "无记录标记"),
            PeerRow("'20260101'", "''", "0", "3", "-1", "30", "0", "零标记"),
            "Update PX Set MK=Null Where KNO='2'", "Update PX Set MK='0' Where KNO='3'"});
  const std::string odd = "Select KNO,F,MY,MK From PX Where KNO In ('2','3') Order By KNO";
  const std::vector<std::string> stored = Rows(db, odd);
  const std::vector<COpenBalance> all = All();
  EXPECT_EQ(XmOpeningBalanceColumns(all[0]), (std::vector<std::string>{"", "", "借", "100.00"}));
  EXPECT_EQ(XmOpeningBalanceColumns(all[1]), (std::vector<std::string>{"", "", "平", ""}));
  EXPECT_EQ(XmOpeningBalanceColumns(all[2]), (std::vector<std::string>{"", "", "平", ""}));

  COpenBalance one(0);
  EXPECT_EQ(one.Load("2", &db), 0);
  EXPECT_DOUBLE_EQ(one.m_dAmount, 0);

  CAcctEntryDlg dlg(0, &db, "", "3", false);
  dlg.m_bOpenBalance = true;
  dlg.show();
  EXPECT_EQ(dlg.GetDlgItemText(CAcctEntryDlg::IDC_AMOUNT), "");
  dlg.SetDlgItemText(CAcctEntryDlg::IDC_AMOUNT, "25");
  dlg.OnOK();
  EXPECT_EQ(dlg.result(), IDOK);
  EXPECT_EQ(Rows(db, odd + ",MK"), (std::vector<std::string>{stored[0], stored[1], "3|1|25.0|4"}));
}

// An account another program left without a level, or without the width
// and side of a multi-column sub-account, can be changed: the level follows
// from the code and is stored, the empty width and side are stored as none.
TEST_F(PeerAccountsTest, AccountsWithoutALevelCanBeChanged) {
  Exec(db, {Account("1-1", "库存"), Account("1-1-2", "零钱"),
            "Update XM Set CLAS=NULL Where KNO In ('2','1-1-2')",
            "Update XM Set DLF=NULL,DLW=NULL Where KNO='1-1-2'"});
  struct Case {
    const char* parent;
    const char* code;
    const char* part;
    const char* name;
    const char* stored;
  };
  const Case cases[] = {{"", "2", "2", "银行存款", "2|银行存款|1|0|0"},
                        {"1-1", "1-1-2", "3", "零用钱", "1-1-3|零用钱|3|0|0"}};
  for (const Case& c : cases) {
    messages.shown.clear();
    CAcctEntryDlg dlg(0, &db, c.parent, c.code, false);
    dlg.show();
    dlg.SetDlgItemText(CAcctEntryDlg::IDC_CODE, c.part);
    dlg.SetDlgItemText(CAcctEntryDlg::IDC_NAME, c.name);
    dlg.OnOK();
    EXPECT_EQ(dlg.result(), IDOK) << c.code;
    EXPECT_TRUE(messages.shown.empty()) << (messages.shown.empty() ? "" : messages.shown[0].text);
    EXPECT_EQ(Rows(db, std::string("Select KNO,NA,CLAS,DLF,DLW From XM Where NA='") + c.name + "'"),
              (std::vector<std::string>{c.stored}))
        << c.code;
  }
}

// Several opening rows of one account (another program may split a
// balance) show as their sum in the list and in the dialog, and changing
// the account's name keeps that sum (its rows stay as stored).
TEST_F(PeerAccountsTest, SeveralOpeningRowsOfOneAccountAreSummed) {
  Exec(db, {PeerRow("'20260101'", "''", "0", "1", "1", "100", "0", "期初"),
            PeerRow("'20260101'", "NULL", "NULL", "1", "1", "50", "0", "期初二"),
            PeerRow("'20260101'", "''", "0", "2", "-1", "80", "0", "期初"),
            PeerRow("'20260101'", "''", "0", "2", "1", "30", "0", "期初二"),
            PeerRow("'20260101'", "''", "0", "3", "1", "-20", "0", "上年结转"),
            PeerRow("'20260101'", "''", "0", "3", "-1", "10", "0", "期初二"),
            PeerRow("'20260101'", "''", "0", "3", "NULL", "99", "0", "无方向")});
  const std::vector<COpenBalance> all = All();
  struct Case {
    const char* code;
    int side;
    const char* shown;
    double kept;
  };
  const Case cases[] = {{"1", 1, "150.00", 150}, {"2", -1, "50.00", 50}, {"3", -1, "30.00", 30}};
  for (const Case& c : cases) {
    const std::size_t i = static_cast<std::size_t>(std::stoi(c.code) - 1);
    EXPECT_EQ(XmOpeningBalanceColumns(all[i])[3], c.shown) << c.code;
    CAcctEntryDlg dlg(0, &db, "", c.code, false);
    dlg.m_bOpenBalance = true;
    dlg.show();
    EXPECT_EQ(dlg.GetDlgItemText(CAcctEntryDlg::IDC_AMOUNT), c.shown) << c.code;
    EXPECT_EQ(dlg.Item<QRadioButton>(CAcctEntryDlg::IDC_CREDIT)->isChecked(), c.side == -1)
        << c.code;
    dlg.SetDlgItemText(CAcctEntryDlg::IDC_NAME, std::string("改名") + c.code);
    dlg.OnOK();
    EXPECT_EQ(dlg.result(), IDOK) << c.code;
    COpenBalance after(0);
    EXPECT_EQ(after.Load(c.code, &db), c.side) << c.code;
    EXPECT_DOUBLE_EQ(after.m_dAmount, c.kept) << c.code;
  }
  EXPECT_EQ(Rows(db, "Select Count(*) From PX"), std::vector<std::string>{"7"});
}

// A new account is offered the code after the largest of its level, the
// accounts without a stored level counted by their codes.
TEST_F(PeerAccountsTest, NewAccountsAreOfferedACodeNotInUse) {
  Exec(db, {Account("1-1", "库存"), Account("1-2", "零钱"), Account("1-2-7", "硬币"),
            "Update XM Set CLAS=NULL Where KNO In ('5','1-2','1-2-7')"});
  const std::pair<const char*, const char*> cases[] = {{"", "6"}, {"1", "3"}, {"1-2", "8"}};
  for (const auto& [parent, proposed] : cases) {
    CAcctEntryDlg dlg(0, &db, parent, "", true);
    dlg.show();
    EXPECT_EQ(dlg.GetDlgItemText(CAcctEntryDlg::IDC_CODE), proposed) << parent;
    dlg.reject();
  }
}

}  // namespace
