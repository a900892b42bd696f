// The account list, the attribute dialog and the currency dialogs while
// another program changes the chart of accounts or the currencies of the
// same year file (a second connection stands in for it).
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QTest>

#include <functional>
#include <memory>

#include "forms/tests/other_writer.h"
#include "foundation/dao_file.h"
#include "ledger/tests/ledger_fixture.h"
#include "ledger/wb_currency.h"
#include "ledger/wb_currency_dlg.h"
#include "ledger/xm_account_dlg.h"
#include "ledger/xm_acct_attr_dlg.h"
#include "ledger/xm_acct_entry_dlg.h"
#include "ledger/xm_open_balance.h"

using xm_test::Account;
using xm_test::Dump;
using xm_test::Exec;
using xm_test::Record;
using xm_test::Rows;

namespace {

class ChartMeanwhile : public xm_test::YearFileTest {
 protected:
  ChartMeanwhile() : YearFileTest("xm-meanwhile") {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenYearFile("2026.lvd", true));
    app.operatorNo = "102";
    app.year = 2026;
    app.dataTypes.push_back(&xm);
    Exec(db, {Account("1", "现金"), Account("3", "应付"), Account("3-1", "应付甲"),
              Account("5", "其他"), Account("5-1", "其他甲"), Account("6", "预付"),
              Record("20260105", "0", 1, "6", 1, 5),
              "Insert Into WBT(WNO,NA,HO) Values('0001','美元','')",
              "Insert Into WBR(WNO,T,MY1,MY2) Values('0001','20260101',100,720)"});
    ASSERT_TRUE(OpenDaoDatabase(&other, dir.file("2026.lvd")));
  }
  std::unique_ptr<CQzAccountDlg> Open(const std::string& code) {
    auto dlg = std::make_unique<CQzAccountDlg>(0, &db, 0, code, false, false, false, false, false,
                                               false, false, 5, false);
    dlg->show();
    return dlg;
  }

  // From now on, whether the other program could write is noted each time
  // a message is shown.
  void WatchTheOtherProgram() {
    messages.onShow = [this](const platform::MessageRequest&) {
      otherCouldWrite.push_back(formtest::CanWriteNow(other));
    };
  }
  // The other program makes `change`, then OK is pressed in `dlg` (an
  // account, attribute or opening-balance dialog): it is refused with
  // `shown` alone, said while the other program could write, and nothing
  // is written.
  template <typename Dialog>
  void ExpectRefusedWithTheFileFree(Dialog& dlg, const std::string& change,
                                    const std::string& shown) {
    other.execute(change);
    const std::string before = Dump(db);
    messages.shown.clear();
    otherCouldWrite.clear();
    dlg.OnOK();
    EXPECT_NE(dlg.result(), IDOK);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, shown);
    EXPECT_EQ(otherCouldWrite, std::vector<bool>{true});
    EXPECT_EQ(Dump(db), before);
  }

  CXmDataType xm;
  platform::db::Database other;
  std::vector<bool> otherCouldWrite;
};

// The other program records on the only sub-account while the delete
// question is up: the account is refused as used, instead of being folded
// into its parent with its records.
TEST_F(ChartMeanwhile, AccountPutToUseWhileItsDeleteIsAskedStays) {
  auto dlg = Open("3-1");
  ASSERT_EQ(dlg->m_list.SelectedCode(), "3-1");
  messages.onShow = [&](const platform::MessageRequest& r) {
    if (r.buttons == platform::MsgButtons::YesNo)
      other.execute(Record("20260106", "0", 2, "3-1", 1, 7));
  };
  messages.queueAnswer(platform::MsgAnswer::Yes);
  const std::size_t logged = app.logRows.size();
  dlg->m_list.OnCommand(qz_list_cmd::kDelete);
  messages.onShow = nullptr;
  ASSERT_EQ(messages.shown.size(), 2u);
  EXPECT_EQ(messages.shown[1].text,
            "账户“3-1 应付甲”或其下级账户已在使用(有账簿记录或年初余额)，不能删除！");
  EXPECT_EQ(Rows(db, "Select KNO,NA From XM Where KNO Like '3%' Order By KNO"),
            (std::vector<std::string>{"3|应付", "3-1|应付甲"}));
  EXPECT_EQ(Rows(db, "Select KNO From PX Where RN=2"), std::vector<std::string>{"3-1"});
  EXPECT_EQ(app.logRows.size(), logged);
  EXPECT_EQ(dlg->m_list.SelectedCode(), "3-1");

  // Unused, it goes as before.
  other.execute("Delete From PX Where RN=2");
  messages.queueAnswer(platform::MsgAnswer::Yes);
  dlg->m_list.OnCommand(qz_list_cmd::kDelete);
  EXPECT_EQ(Rows(db, "Select KNO From XM Where KNO Like '3%'"), std::vector<std::string>{"3"});
  EXPECT_EQ(app.logRows.back().second, "删除科目：3-1");
}

// The level shown was deleted by the other program: neither a new account
// nor a pasted or moved one is placed below a code that is no longer there
// (it would be out of sight in the list, with its records).
TEST_F(ChartMeanwhile, NothingIsPlacedUnderALevelDeletedMeanwhile) {
  auto copy = Open("1");
  copy->m_list.OnCommand(qz_list_cmd::kCopy);
  auto dlg = Open("5-1");
  ASSERT_EQ(dlg->m_strCode, "5");
  other.execute("Delete From XM Where KNO Like '5*'");
  const std::string before = Dump(db);
  int runs = 0;
  dlg->m_fnRunDialog = [&](CQzDlg& d) {
    if (runs++) return static_cast<int>(IDCANCEL);
    d.show();
    d.SetDlgItemText(CAcctEntryDlg::IDC_NAME, "其他乙");
    d.OnOK();
    return d.result();
  };
  messages.shown.clear();
  dlg->m_list.OnCommand(qz_list_cmd::kNew);
  EXPECT_EQ(runs, 0);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "上级账户“5”已不存在，不能在其下增加账户！");
  EXPECT_EQ(Dump(db), before);
  // The list shows the level that is still there.
  EXPECT_EQ(dlg->m_strCode, "");
  EXPECT_EQ(dlg->m_list.GetItemCount(), 3);

  // A paste into the emptied level, and a move.
  for (bool cut : {false, true}) {
    SCOPED_TRACE(cut);
    Exec(db, {Account("7", "七"), Account("7-1", "七甲")});
    if (cut) {
      auto from = Open("6");
      from->m_list.OnCommand(qz_list_cmd::kCut);
    }
    auto to = Open("7-1");
    ASSERT_EQ(to->m_strCode, "7");
    other.execute("Delete From XM Where KNO Like '7*'");
    const std::string unchanged = Dump(db);
    messages.shown.clear();
    to->m_list.OnCommand(qz_list_cmd::kPaste);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "上级账户“7”已不存在，不能在其下粘贴账户！");
    EXPECT_EQ(Dump(db), unchanged);
    EXPECT_EQ(to->m_strCode, "");
  }
  // Deleted between the command and the write, the paste is refused too.
  Exec(db, {Account("8", "八"), Account("8-1", "八甲")});
  auto late = Open("8-1");
  other.execute("Delete From XM Where KNO Like '8*'");
  const std::string unchanged = Dump(db);
  messages.shown.clear();
  std::string code = "8-6";
  EXPECT_FALSE(late->PasteItem(&db, "6", code, true));
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "上级账户“8”已不存在，不能在其下粘贴账户！");
  EXPECT_EQ(Dump(db), unchanged);
  EXPECT_EQ(Rows(db, "Select KNO From PX"), std::vector<std::string>{"6"});
}

// The currency chosen in the attribute dialog was deleted by the other
// program: no account is given a currency that is not there.
TEST_F(ChartMeanwhile, AttributeCurrencyDeletedMeanwhile) {
  CAcctAttrDlg dlg(0, &db, "", {"1", "6"});
  dlg.show();
  QTest::mouseClick(dlg.CurrencyCheck(), Qt::LeftButton, {}, QPoint(4, 4));
  dlg.CurrencyCombo()->setCurrentIndex(0);
  ASSERT_EQ(DeleteCurrency("0001", &other), 1);
  const std::string before = Dump(db);
  const std::size_t logged = app.logRows.size();
  dlg.OnOK();
  EXPECT_TRUE(dlg.isVisible());
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "币种“0001”已被删除，请重新选择币种。");
  EXPECT_EQ(Dump(db), before);
  EXPECT_EQ(app.logRows.size(), logged);
  // The dialog shows the currencies there are (none) and keeps the rest.
  EXPECT_EQ(dlg.CurrencyCombo()->count(), 0);
  EXPECT_FALSE(dlg.CurrencyCheck()->isChecked());
  EXPECT_FALSE(dlg.CurrencyCheck()->isEnabled());
  QTest::mouseClick(dlg.QuantityCheck(), Qt::LeftButton, {}, QPoint(4, 4));
  dlg.SetDlgItemText(CAcctAttrDlg::IDC_UNIT, "件");
  dlg.OnOK();
  EXPECT_EQ(dlg.result(), IDOK);
  EXPECT_EQ(Rows(db, "Select KNO,FZ,FZN From XM Where KNO In ('1','6') Order By KNO"),
            (std::vector<std::string>{"1|1|件", "6|1|件"}));
}

// The currency being changed, or given a rate, was deleted by the other
// program: the change is not reported as done, no rate is left for a
// number no currency has, and the lists show what is there.
TEST_F(ChartMeanwhile, CurrencyDeletedWhileItsDialogIsOpen) {
  CQzCurrencyDlg dlg(&db);
  dlg.show();
  ASSERT_EQ(dlg.m_pCurrencies->GetItemCount(), 1);
  ASSERT_EQ(dlg.m_pRates->GetItemCount(), 1);
  ASSERT_EQ(DeleteCurrency("0001", &other), 1);
  const std::string before = Dump(db);
  const std::size_t logged = app.logRows.size();

  // A new rate.
  int runs = 0;
  dlg.m_pRates->m_fnRunEdit = [&](CRateDlg& d) {
    ++runs;
    d.show();
    d.SetDlgItemText(CRateDlg::IDC_MONTH, "03");
    d.SetDlgItemText(CRateDlg::IDC_DAY, "15");
    d.SetDlgItemText(CRateDlg::IDC_BASE, "710");
    d.OnOK();
    return d.result();
  };
  dlg.m_pRates->OnNewItem();
  EXPECT_EQ(runs, 1);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "代码为0001的外币已不存在，不能设置汇率！");
  EXPECT_EQ(Dump(db), before);
  EXPECT_EQ(app.logRows.size(), logged);
  EXPECT_EQ(dlg.m_pCurrencies->GetItemCount(), 0);
  EXPECT_EQ(dlg.m_pRates->m_strCurrencyNo, "");
  EXPECT_EQ(dlg.m_pRates->GetItemCount(), 0);

  // A changed currency, from a list that still shows it.
  Exec(other, {"Insert Into WBT(WNO,NA,HO) Values('0002','日元','')"});
  dlg.m_pCurrencies->Reload();
  ASSERT_EQ(dlg.m_pCurrencies->SelectNumber("0002"), 0);
  ASSERT_EQ(DeleteCurrency("0002", &other), 1);
  const std::string gone = Dump(db);
  dlg.m_pCurrencies->m_fnRunEdit = [&](CCurrencyDlg& d) {
    d.show();
    d.SetDlgItemText(CCurrencyDlg::IDC_NAME, "日圆");
    d.SetDlgItemText(CCurrencyDlg::IDC_NUMBER, "3");
    d.OnOK();
    return d.result();
  };
  messages.shown.clear();
  dlg.m_pCurrencies->OnModifyItem();
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "代码为0002的外币已不存在，不能修改！");
  EXPECT_EQ(Dump(db), gone);
  EXPECT_EQ(app.logRows.size(), logged);
  EXPECT_EQ(dlg.m_pCurrencies->GetItemCount(), 0);
}

// The other program deletes the level while the new account's dialog is
// open: the account is not placed below the code that is gone.
TEST_F(ChartMeanwhile, NewAccountIsNotAddedBelowALevelDeletedWhileTyping) {
  auto dlg = Open("5-1");
  ASSERT_EQ(dlg->m_strCode, "5");
  int runs = 0;
  dlg->m_fnRunDialog = [&](CQzDlg& d) {
    if (runs++) return static_cast<int>(IDCANCEL);
    d.show();
    d.SetDlgItemText(CAcctEntryDlg::IDC_NAME, "其他乙");
    other.execute("Delete From XM Where KNO Like '5*'");
    d.OnOK();
    return d.result();
  };
  const std::size_t logged = app.logRows.size();
  messages.shown.clear();
  dlg->m_list.OnCommand(qz_list_cmd::kNew);
  ASSERT_FALSE(messages.shown.empty());
  EXPECT_EQ(messages.shown[0].text, "上级账户“5”已不存在，不能在其下增加账户！");
  EXPECT_EQ(Rows(db, "Select KNO From XM Where KNO Like '5*'"), std::vector<std::string>{});
  EXPECT_EQ(app.logRows.size(), logged);
}

// A refusal found once the change holds the year file (the level gone, the
// level given auxiliary accounting, the account or one of the accounts gone)
// is shown after the file is free again: the other program can write while
// the user reads it, and nothing is written.
TEST_F(ChartMeanwhile, RefusalsAreShownWithoutHoldingTheFile) {
  WatchTheOtherProgram();
  struct Case {
    const char* name;
    std::string parent;  // the level shown in the list
    std::string code;    // the account changed, empty for a new one
    const char* change;  // what the other program does while the dialog is open
    std::string shown;
  };
  const std::vector<Case> entries = {
      {"level deleted", "5", "", "Delete From XM Where KNO Like '5*'",
       "上级账户“5”已不存在，不能在其下增加账户！"},
      {"level given quantities", "6", "", "Update XM Set FZ='1',FZN='件' Where KNO='6'",
       "账户“6 预付”已设置辅助核算（数量金额或外币），不能增加下级账户！"},
      {"account deleted", "3", "3-1", "Delete From XM Where KNO='3-1'",
       "源对象“3-1”已不存在，不能修改！"},
  };
  for (const Case& c : entries) {
    SCOPED_TRACE(c.name);
    CAcctEntryDlg dlg(0, &db, c.parent, c.code, c.code.empty());
    dlg.show();
    dlg.SetDlgItemText(CAcctEntryDlg::IDC_NAME, "新名");
    ExpectRefusedWithTheFileFree(dlg, c.change, c.shown);
  }

  // The attribute dialog for two accounts, one of which the other program
  // deletes.
  CAcctAttrDlg dlg(0, &db, "", {"1", "6"});
  dlg.show();
  ExpectRefusedWithTheFileFree(dlg, "Delete From XM Where KNO='6'",
                               "被选择对象已被删除，无法更新设置！");

  // An opening balance given to an account that the other program has just
  // given a sub-account.
  CAcctEntryDlg balance(0, &db, "", "1", false);
  balance.m_bOpenBalance = true;
  balance.show();
  ASSERT_EQ(balance.m_nLayout, 1);
  balance.SetDlgItemText(CAcctEntryDlg::IDC_AMOUNT, "100");
  ExpectRefusedWithTheFileFree(balance, Account("1-1", "现金甲"),
                               "账户“1”已有下级账户，期初余额只能录入到下级账户！");
  messages.onShow = nullptr;
}

// A code that is already there (typed by the user, or given meanwhile by
// the other program) is refused after the file is free again.
TEST_F(ChartMeanwhile, DuplicateCodesAreRefusedWithoutHoldingTheFile) {
  WatchTheOtherProgram();
  struct Case {
    std::string code;  // the account changed, empty for a new one
    const char* change;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"", "Update XM Set NA='应付甲' Where KNO='3-1'", "产生重码，不能插入！"},
      {"3-1",
       "Insert Into XM(KNO,NA,CLAS,OP,FZ,FZN,DL,DLF,DLW,K0,K1,K2,K3,K4) "
       "Values('3-2','应付乙',2,'0','0','','0',0,0,'','','','','')",
       "目标代码“3-2”产生重码，不能修改！"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    CAcctEntryDlg dlg(0, &db, "3", c.code, c.code.empty());
    dlg.show();
    dlg.SetDlgItemText(CAcctEntryDlg::IDC_CODE, c.code.empty() ? "1" : "2");
    dlg.SetDlgItemText(CAcctEntryDlg::IDC_NAME, "新名");
    ExpectRefusedWithTheFileFree(dlg, c.change, c.shown);
  }
  messages.onShow = nullptr;
}

// An account stored against the field rules (a column width no account can
// be given, written by the other program) cannot take its attributes: the
// refusal is said after the file is free again.
TEST_F(ChartMeanwhile, AttributesRefusedByTheFieldRulesWithoutHoldingTheFile) {
  WatchTheOtherProgram();
  CAcctAttrDlg dlg(0, &db, "", {"1"});
  dlg.show();
  ExpectRefusedWithTheFileFree(dlg, "Update XM Set DLW=150 Where KNO='1'",
                               "多栏式子目栏的栏宽 ：“150”不合适！");
  EXPECT_TRUE(dlg.isVisible());
  messages.onShow = nullptr;
}

// A paste refused once it holds the year file (the account copied has been
// deleted by the other program; the copy comes from another year file whose
// currency this file gives another number; the code is there already) is
// said after the file is free again, also under a lowest-level account,
// where the list holds the file while the first account goes in. Nothing is
// written and nothing is logged.
TEST_F(ChartMeanwhile, PasteRefusalsAreShownWithoutHoldingTheFile) {
  platform::db::Database earlier;
  xm_test::MakeYearFile(earlier, dir.file("2025.lvd"), 2025);
  Exec(earlier,
       {"Insert Into WBT(WNO,NA,HO) Values('0001','日元','')",
        Account("9", "日元户", "0", "2", "0001"), Account("3", "应付"), Account("3-1", "应付丙")});
  earlier.close();
  ASSERT_TRUE(OpenDaoDatabase(&earlier, dir.file("2025.lvd")));
  auto fromEarlier = [&](const std::string& code) {
    return [&earlier, code] {
      auto source = std::make_unique<CQzAccountDlg>(0, &earlier, 0, code, false, false, false,
                                                    false, false, false, false, 5, false);
      source->show();
      ASSERT_EQ(source->m_list.SelectedCode(), code);
      source->m_list.OnCommand(qz_list_cmd::kCopy);
    };
  };
  struct Case {
    const char* name;
    std::function<void()> copy;
    std::string level;   // the level pasted into
    const char* change;  // what the other program does after the copy
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"source deleted, lowest level",
       [&] {
         auto source = Open("6");
         source->m_list.OnCommand(qz_list_cmd::kCopy);
       },
       "1", "Delete From XM Where KNO='6'", "源对象“6”已不存在，不能粘贴！"},
      {"currency of another number, lowest level", fromEarlier("9"), "1", "",
       "账户“9 日元户”的币种“0001 日元”在本年度文件中不存在或代码不同，不能粘贴！"},
      {"code there already", fromEarlier("3-1"), "3", "", "目标对象“3-1”已存在，不能覆盖！"},
  };
  WatchTheOtherProgram();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.copy();
    auto to = Open(c.level);
    to->m_list.OnCommand(qz_list_cmd::kForward);
    ASSERT_EQ(to->m_strCode, c.level);
    if (*c.change) other.execute(c.change);
    const std::string before = Dump(db);
    const std::size_t logged = app.logRows.size();
    messages.shown.clear();
    otherCouldWrite.clear();
    to->m_list.OnCommand(qz_list_cmd::kPaste);
    QCoreApplication::processEvents();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, c.shown);
    EXPECT_EQ(otherCouldWrite, std::vector<bool>{true});
    EXPECT_EQ(Dump(db), before);
    EXPECT_EQ(app.logRows.size(), logged);
    Exec(db, {"Delete From XM Where KNO='6'", Account("6", "预付")});
  }
  messages.onShow = nullptr;
}

// The other program renames the account or changes its opening balance while
// its change dialog is open: confirming the dialog does not write back the
// name or the balance it showed over the other program's change. Only what
// the dialog would write counts: a name change without the balance fields
// leaves the other program's balance as it is, and goes through.
TEST_F(ChartMeanwhile, AccountChangedElsewhereIsNotOverwrittenByItsDialog) {
  WatchTheOtherProgram();
  const std::string changedElsewhere =
      "没有存盘：您打开此账户之后，它已在别处（另一个窗口或另一个程序）被修改并存了盘。"
      "为免覆盖那些修改，本次什么也没有写。\n请取消后重新打开此账户，再修改。";
  struct Case {
    const char* name;
    int edit;  // the field the user changes
    const char* typed;
    const char* change;  // what the other program does meanwhile
  };
  const std::vector<Case> cases = {
      {"renamed, balance typed", CAcctEntryDlg::IDC_AMOUNT, "150",
       "Update XM Set NA='库存现金' Where KNO='1'"},
      {"balance changed, name typed", CAcctEntryDlg::IDC_NAME, "现钞",
       "Update PX Set MY=300 Where KNO='1'"},
      {"balance cleared, name typed", CAcctEntryDlg::IDC_NAME, "现钞",
       "Delete From PX Where KNO='1'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Exec(db, {"Delete From PX Where KNO='1'", "Update XM Set NA='现金' Where KNO='1'"});
    ASSERT_TRUE(COpenBalance(0).Save("1", 1, 0, 100, &db));
    CAcctEntryDlg dlg(0, &db, "", "1", false);
    dlg.m_bOpenBalance = true;
    dlg.show();
    ASSERT_EQ(dlg.m_nLayout, 1);
    dlg.SetDlgItemText(c.edit, c.typed);
    ExpectRefusedWithTheFileFree(dlg, c.change, changedElsewhere);
    EXPECT_TRUE(dlg.isVisible());
  }

  // Without the balance fields only the name is written: the balance the
  // other program stored stays.
  Exec(db, {"Delete From PX Where KNO='1'", "Update XM Set NA='现金' Where KNO='1'"});
  ASSERT_TRUE(COpenBalance(0).Save("1", 1, 0, 100, &db));
  CAcctEntryDlg names(0, &db, "", "1", false);
  names.show();
  ASSERT_EQ(names.m_nLayout, 0);
  names.SetDlgItemText(CAcctEntryDlg::IDC_NAME, "现钞");
  other.execute("Update PX Set MY=300 Where KNO='1'");
  names.OnOK();
  EXPECT_EQ(names.result(), IDOK);
  EXPECT_EQ(Rows(db, "Select NA From XM Where KNO='1'"), std::vector<std::string>{"现钞"});
  EXPECT_EQ(Rows(db, "Select F,MY From PX Where KNO='1'"), std::vector<std::string>{"1|300.0"});
  messages.onShow = nullptr;
}

// The other program changes the auxiliary accounting of an account while
// the attribute dialog is open on it (alone or among others): confirming
// does not write the values the dialog read over that change. A change of
// what the dialog does not write (the name) is kept, and the attributes go
// through.
TEST_F(ChartMeanwhile, AttributesChangedElsewhereAreNotOverwritten) {
  WatchTheOtherProgram();
  const auto quantityInPieces = [](CAcctAttrDlg& dlg) {
    QTest::mouseClick(dlg.QuantityCheck(), Qt::LeftButton);
    dlg.SetDlgItemText(CAcctAttrDlg::IDC_UNIT, "件");
  };
  const auto refusal = [](const std::string& code) {
    return "没有存盘：您打开此对话框之后，账户“" + code +
           "”的属性已在别处（另一个窗口或另一个程序）被修改并存了盘。"
           "为免覆盖那些修改，本次什么也没有写。\n请取消后重新打开，再修改。";
  };
  struct Case {
    std::vector<std::string> codes;
    const char* change;  // what the other program does while the dialog is open
    std::string changed;
  };
  const std::vector<Case> cases = {
      {{"1"}, "Update XM Set FZ='2',FZN='0001' Where KNO='1'", "1"},
      {{"1", "6"}, "Update XM Set FZ='1',FZN='吨' Where KNO='6'", "6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.changed);
    Exec(db, {"Update XM Set FZ='0',FZN='' Where KNO='1' Or KNO='6'"});
    CAcctAttrDlg dlg(0, &db, "", c.codes);
    dlg.show();
    quantityInPieces(dlg);
    ExpectRefusedWithTheFileFree(dlg, c.change, refusal(c.changed));
    EXPECT_TRUE(dlg.isVisible());
  }

  Exec(db, {"Update XM Set FZ='0',FZN='' Where KNO='1' Or KNO='6'"});
  CAcctAttrDlg dlg(0, &db, "", {"1"});
  dlg.show();
  quantityInPieces(dlg);
  other.execute("Update XM Set NA='库存现金' Where KNO='1'");
  dlg.OnOK();
  EXPECT_EQ(dlg.result(), IDOK);
  EXPECT_EQ(Rows(db, "Select NA,FZ,FZN From XM Where KNO='1'"),
            std::vector<std::string>{"库存现金|1|件"});
  messages.onShow = nullptr;
}

// The other program renames the currency or gives it another exchange
// account while its change dialog is open: confirming the dialog does not
// write back the name or the account it showed over that change. The
// dialog stays open; cancelled, it leaves the other program's values.
TEST_F(ChartMeanwhile, CurrencyChangedElsewhereIsNotOverwrittenByItsDialog) {
  WatchTheOtherProgram();
  const std::string changedElsewhere =
      "没有存盘：您打开此币种之后，它已在别处（另一个窗口或另一个程序）被修改并存了盘。"
      "为免覆盖那些修改，本次什么也没有写。\n请取消后重新打开此币种，再修改。";
  struct Case {
    const char* name;
    int edit;  // the field the user changes
    const char* typed;
    const char* change;  // what the other program does meanwhile
    std::string stored;  // the currency's row afterwards
  };
  const std::vector<Case> cases = {
      {"account given, name typed", CCurrencyDlg::IDC_NAME, "美金",
       "Update WBT Set HO='6' Where WNO='0001'", "0001|美元|6"},
      {"renamed, account typed", CCurrencyDlg::IDC_ACCOUNT, "6",
       "Update WBT Set NA='美金' Where WNO='0001'", "0001|美金|"},
      {"renamed, number typed", CCurrencyDlg::IDC_NUMBER, "2",
       "Update WBT Set NA='美金' Where WNO='0001'", "0001|美金|"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Exec(db, {"Update WBT Set NA='美元',HO='' Where WNO='0001'"});
    CQzCurrencyDlg dlg(&db);
    dlg.show();
    ASSERT_EQ(dlg.m_pCurrencies->SelectNumber("0001"), 0);
    int runs = 0;
    dlg.m_pCurrencies->m_fnRunEdit = [&](CCurrencyDlg& d) {
      ++runs;
      d.show();
      d.SetDlgItemText(c.edit, c.typed);
      ExpectRefusedWithTheFileFree(d, c.change, changedElsewhere);
      EXPECT_TRUE(d.isVisible());
      return static_cast<int>(IDCANCEL);
    };
    dlg.m_pCurrencies->OnModifyItem();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(Rows(db, "Select WNO,NA,HO From WBT"), std::vector<std::string>{c.stored});
  }

  // Typed to the value the other program stored, the change goes through.
  Exec(db, {"Update WBT Set NA='美元',HO='' Where WNO='0001'"});
  CQzCurrencyDlg dlg(&db);
  dlg.show();
  ASSERT_EQ(dlg.m_pCurrencies->SelectNumber("0001"), 0);
  dlg.m_pCurrencies->m_fnRunEdit = [&](CCurrencyDlg& d) {
    d.show();
    d.SetDlgItemText(CCurrencyDlg::IDC_NAME, "美金");
    d.SetDlgItemText(CCurrencyDlg::IDC_ACCOUNT, "6");
    other.execute("Update WBT Set NA='美金' Where WNO='0001'");
    d.OnOK();
    return d.result();
  };
  dlg.m_pCurrencies->OnModifyItem();
  EXPECT_EQ(Rows(db, "Select WNO,NA,HO From WBT"), std::vector<std::string>{"0001|美金|6"});
  messages.onShow = nullptr;
}

// The other program changes or deletes a rate while its change dialog is
// open: confirming the dialog neither writes the amounts it showed back
// over that change, nor adds a second rate next to it, nor says the date
// is taken. The dialog stays open; cancelled, the list shows the rates
// as stored.
TEST_F(ChartMeanwhile, RateChangedElsewhereIsNotOverwrittenByItsDialog) {
  WatchTheOtherProgram();
  const std::string changedElsewhere =
      "没有存盘：您打开此汇率之后，它已在别处（另一个窗口或另一个程序）被修改或删除并存了盘。"
      "为免覆盖那些修改，本次什么也没有写。\n请取消后重新打开此汇率，再修改。";
  struct Case {
    const char* name;
    int edit;  // the field the user changes
    const char* typed;
    const char* change;               // what the other program does meanwhile
    std::vector<std::string> stored;  // the currency's rates afterwards
  };
  const std::vector<Case> cases = {
      {"base changed, foreign typed",
       CRateDlg::IDC_FOREIGN,
       "1",
       "Update WBR Set MY2=730 Where WNO='0001'",
       {"20260101|100.0|730.0"}},
      {"base changed, date moved",
       CRateDlg::IDC_MONTH,
       "02",
       "Update WBR Set MY2=730 Where WNO='0001'",
       {"20260101|100.0|730.0"}},
      {"foreign changed, base typed",
       CRateDlg::IDC_BASE,
       "710",
       "Update WBR Set MY1=10 Where WNO='0001'",
       {"20260101|10.0|720.0"}},
      {"deleted, base typed", CRateDlg::IDC_BASE, "710", "Delete From WBR", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Exec(db,
         {"Delete From WBR", "Insert Into WBR(WNO,T,MY1,MY2) Values('0001','20260101',100,720)"});
    CQzCurrencyDlg dlg(&db);
    dlg.show();
    ASSERT_EQ(dlg.m_pCurrencies->SelectNumber("0001"), 0);
    ASSERT_EQ(dlg.m_pRates->SelectDate("20260101"), 0);
    int runs = 0;
    dlg.m_pRates->m_fnRunEdit = [&](CRateDlg& d) {
      ++runs;
      d.show();
      d.SetDlgItemText(c.edit, c.typed);
      ExpectRefusedWithTheFileFree(d, c.change, changedElsewhere);
      EXPECT_TRUE(d.isVisible());
      return static_cast<int>(IDCANCEL);
    };
    dlg.m_pRates->OnModifyItem();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(Rows(db, "Select T,MY1,MY2 From WBR Order By T"), c.stored);
    EXPECT_EQ(dlg.m_pRates->GetItemCount(), static_cast<int>(c.stored.size()));
  }

  // A change of another rate does not stop this one.
  Exec(db, {"Delete From WBR", "Insert Into WBR(WNO,T,MY1,MY2) Values('0001','20260101',100,720)",
            "Insert Into WBR(WNO,T,MY1,MY2) Values('0001','20260601',100,700)"});
  CQzCurrencyDlg dlg(&db);
  dlg.show();
  ASSERT_EQ(dlg.m_pCurrencies->SelectNumber("0001"), 0);
  ASSERT_EQ(dlg.m_pRates->SelectDate("20260101"), 0);
  dlg.m_pRates->m_fnRunEdit = [&](CRateDlg& d) {
    d.show();
    d.SetDlgItemText(CRateDlg::IDC_BASE, "710");
    other.execute("Update WBR Set MY2=705 Where T='20260601'");
    d.OnOK();
    return d.result();
  };
  dlg.m_pRates->OnModifyItem();
  EXPECT_EQ(Rows(db, "Select T,MY1,MY2 From WBR Order By T"),
            (std::vector<std::string>{"20260101|100.0|710.0", "20260601|100.0|705.0"}));
  messages.onShow = nullptr;
}

}  // namespace
