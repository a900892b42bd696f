// The account list from the running program: commands 43507 and 43508 of
// the main window open dialog 860, accounts are added, given attributes and
// opening balances through dialogs 861 and 862 on the real widgets, a used
// account cannot be deleted, and every value is there after the year file
// is opened again.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <memory>
#include <tuple>
#include <vector>

#include "forms/form_resources.h"
#include "foundation/tests/temp_home.h"
#include "ledger/tests/ledger_fixture.h"
#include "ledger/xm_account_dlg.h"
#include "ledger/xm_acct_attr_dlg.h"
#include "ledger/xm_acct_entry_dlg.h"
#include "ledger/xm_commands.h"
#include "platform/services/fakes.h"
#include "shell/qz_app_commands.h"
#include "shell/qz_app_windows.h"
#include "shell/qz_lv_app.h"
#include "shell/tests/qz_program_fixture.h"
#include "ui/qz_edit.h"
#include "testsupport/active_window.h"

namespace {

namespace fs = std::filesystem;
using qzprog::Click;
using qzprog::WhenShown;
using xm_test::Rows;

void TypeAccountField(CQzDlg* dlg, int id, const std::string& text) {
  auto* edit = dynamic_cast<CQzEdit*>(dlg->GetDlgItem(id));
  ASSERT_NE(edit, nullptr) << id;
  qzprog::TypeInto(edit, text);
}

// Runs a dialog modally, as the program does, with `step` run on it once it
// is the active modal window; a dialog the step leaves open is cancelled.
int RunModal(CQzDlg& d, const std::function<void(CQzDlg&)>& step, int tries = 300) {
  // The polls stop once the dialog's run is over (they refer to it).
  auto running = std::make_shared<bool>(true);
  std::function<void(int)> poll = [&d, &step, &poll, running](int left) {
    QTimer::singleShot(10, [&d, &step, &poll, left, running] {
      if (!*running) return;
      if (QApplication::activeModalWidget() == &d) {
        testsupport::MakeActiveWindow(&d);
        if (step) step(d);
        if (d.isVisible()) d.reject();
      } else if (left > 0) {
        poll(left - 1);
      }
    });
  };
  poll(tries);
  const int result = d.DoModal();
  *running = false;
  return result;
}

// Selects the row of a code in the account list.
void Select(CQzAccountDlg* dlg, const std::string& code) {
  dlg->m_list.ClearSelection();
  ASSERT_GE(dlg->m_list.SelectItemByText(code), 0) << code;
}

std::vector<std::string> RowTexts(CQzAccountDlg* dlg, int row) {
  std::vector<std::string> out;
  for (int c = 0; c < dlg->m_list.GetColumnCount(); ++c) out.push_back(dlg->m_list.GetItemText(row, c));
  return out;
}

class AccountRoad : public qzprog::ProgramTest<CQzlvApp> {
 protected:
  void SetUp() override {
    fixedClock = false;
    MakeFolder("单位甲");
    {
      platform::db::Database db;
      xm_test::MakeYearFile(db, yearFile, 2026);
      xm_test::Exec(db, {"Insert Into WBT(WNO,NA,HO) Values('1','美元','')",
                         xm_test::Account("9", "已用科目"),
                         xm_test::Record("20260203", "0", 1, "9", 1, 12),
                         // The module is not registered when the file is made here: the
                         // operator gets its rights of account setting and opening balances.
                         "Delete From PWR Where OPNO='102' And PWR In ('0211','0212')",
                         "Insert Into PWR(OPNO,PWR) Values('102','0211')",
                         "Insert Into PWR(OPNO,PWR) Values('102','0212')"});
      db.close();
    }
  }
  void Start() {
    MakeApp();
    app->m_moduleRegistrars.push_back([this] { ledger.Initialize(); });
    for (auto& [id, action] : XmCommandActions()) app->SetCommandAction(id, action);
    ASSERT_TRUE(StartProgram());
    ASSERT_EQ(app->GetOperatorNo(), "102");
  }
  void Stop() { StopProgram(); }

  CXmDataType ledger;
};

TEST_F(AccountRoad, AccountsAndOpeningBalancesFromTheMenu) {
  Start();
  ASSERT_TRUE(app->queryCommand(kXmCmdAccounts).enabled);
  ASSERT_TRUE(app->queryCommand(kXmCmdOpeningBalances).enabled);

  bool ran = false;
  WhenShown<CQzAccountDlg>([&](CQzAccountDlg* dlg) {
    ran = true;
    EXPECT_EQ(dlg->windowTitle().toStdString(), "设置或修改账户");
    EXPECT_EQ(dlg->m_list.GetItemCount(), 1);
    // Nested dialogs run on the real widgets without a modal loop of their own.
    std::function<void(CQzDlg&)> nested;
    dlg->m_fnRunDialog = [&nested](CQzDlg& d) { return RunModal(d, nested); };
    // Two new accounts, 1 and 2 (the proposal is 10 after account 9); the
    // third run is cancelled, which ends the adding.
    int runs = 0;
    nested = [&](CQzDlg& d) {
      auto& entry = dynamic_cast<CAcctEntryDlg&>(d);
      ++runs;
      if (runs == 1) {
        EXPECT_EQ(entry.windowTitle().toStdString(), "增加新账户...");
        EXPECT_EQ(entry.GetDlgItemText(CAcctEntryDlg::IDC_CODE), "10");
        // The selected account is the model of the name.
        EXPECT_EQ(entry.GetDlgItemText(CAcctEntryDlg::IDC_NAME), "已用科目");
        entry.grab().save("/tmp/xm_acct_entry_new.png");
        TypeAccountField(&entry, CAcctEntryDlg::IDC_CODE, "1");
        TypeAccountField(&entry, CAcctEntryDlg::IDC_NAME, "原材料");
        Click(&entry, IDOK);
      } else if (runs == 2) {
        EXPECT_EQ(entry.GetDlgItemText(CAcctEntryDlg::IDC_CODE), "10");
        TypeAccountField(&entry, CAcctEntryDlg::IDC_CODE, "2");
        TypeAccountField(&entry, CAcctEntryDlg::IDC_NAME, "外汇存款");
        Click(&entry, IDOK);
      }
    };
    Select(dlg, "9");
    Click(dlg, CQzAccountDlg::IDC_NEW);
    EXPECT_EQ(runs, 3);
    ASSERT_EQ(dlg->m_list.GetItemCount(), 3);

    // A unit for 1 and a currency for 2 through dialog 862.
    nested = [&](CQzDlg& d) {
      auto& attr = dynamic_cast<CAcctAttrDlg&>(d);
      QTest::mouseClick(attr.QuantityCheck(), Qt::LeftButton, {}, QPoint(4, 4));
      TypeAccountField(&attr, CAcctAttrDlg::IDC_UNIT, "吨");
      attr.grab().save("/tmp/xm_acct_attr.png");
      Click(&attr, IDOK);
    };
    Select(dlg, "1");
    Click(dlg, CQzAccountDlg::IDC_ATTRIBUTES);
    nested = [&](CQzDlg& d) {
      auto& attr = dynamic_cast<CAcctAttrDlg&>(d);
      QTest::mouseClick(attr.CurrencyCheck(), Qt::LeftButton, {}, QPoint(4, 4));
      attr.CurrencyCombo()->setCurrentIndex(0);
      Click(&attr, IDOK);
    };
    Select(dlg, "2");
    Click(dlg, CQzAccountDlg::IDC_ATTRIBUTES);
    EXPECT_EQ(RowTexts(dlg, 0)[2], "数量(吨)");
    EXPECT_EQ(RowTexts(dlg, 1)[2], "外币(美元)");

    // The used account stays: it is refused, by name, before anything is
    // asked.
    Select(dlg, "9");
    const std::size_t before = messages.shown.size();
    Click(dlg, CQzAccountDlg::IDC_DELETE);
    ASSERT_EQ(messages.shown.size(), before + 1);
    EXPECT_EQ(messages.shown.back().text,
              "账户“9 已用科目”或其下级账户已在使用(有账簿记录或年初余额)，不能删除！");
    EXPECT_EQ(dlg->m_list.GetItemCount(), 3);
    dlg->grab().save("/tmp/xm_account_dlg.png");
    nested = nullptr;
    Click(dlg, CQzAccountDlg::IDC_CLOSE);
  });
  ASSERT_TRUE(app->dispatchCommand(kXmCmdAccounts));
  ASSERT_TRUE(ran);

  // Opening balances: a sub-level and the three kinds of accounts.
  ran = false;
  WhenShown<CQzAccountDlg>([&](CQzAccountDlg* dlg) {
    ran = true;
    EXPECT_EQ(dlg->windowTitle().toStdString(), "设置修改账户、调整年初账户余额");
    std::function<void(CAcctEntryDlg&)> nested;
    dlg->m_fnRunDialog = [&nested](CQzDlg& d) {
      return RunModal(d, [&nested](CQzDlg& shown) {
        if (nested) nested(dynamic_cast<CAcctEntryDlg&>(shown));
      });
    };
    // Account 9 gets two sub-accounts; its record moves to the first.
    Select(dlg, "9");
    Click(dlg, CQzAccountDlg::IDC_ENTER);
    EXPECT_EQ(dlg->GetDlgItemText(CQzAccountDlg::IDC_PARENT), "9  已用科目");
    int runs = 0;
    nested = [&](CAcctEntryDlg& entry) {
      ++runs;
      if (runs > 2) return;
      EXPECT_EQ(entry.GetDlgItemText(CAcctEntryDlg::IDC_AMOUNT), "");
      TypeAccountField(&entry, CAcctEntryDlg::IDC_NAME, runs == 1 ? "甲" : "乙");
      TypeAccountField(&entry, CAcctEntryDlg::IDC_AMOUNT, runs == 1 ? "200" : "50");
      QTest::mouseClick(entry.Item<QRadioButton>(runs == 1 ? CAcctEntryDlg::IDC_DEBIT
                                                           : CAcctEntryDlg::IDC_CREDIT),
                        Qt::LeftButton, {}, QPoint(4, 4));
      if (runs == 1) entry.grab().save("/tmp/xm_acct_entry_amount.png");
      Click(&entry, IDOK);
    };
    Click(dlg, CQzAccountDlg::IDC_NEW);
    ASSERT_EQ(dlg->m_list.GetItemCount(), 2);
    EXPECT_EQ(RowTexts(dlg, 0), (std::vector<std::string>{"9-1", "甲", "", "", "借", "200.00"}));
    EXPECT_EQ(RowTexts(dlg, 1), (std::vector<std::string>{"9-2", "乙", "", "", "贷", "50.00"}));
    Click(dlg, CQzAccountDlg::IDC_CLOSE);  // back to the top level

    // The quantity account: quantity and amount give the unit price.
    nested = [&](CAcctEntryDlg& entry) {
      EXPECT_EQ(entry.m_nLayout, 2);
      EXPECT_EQ(entry.GetDlgItemText(CAcctEntryDlg::IDC_UNIT), "吨");
      QTest::mouseClick(entry.Item<QRadioButton>(CAcctEntryDlg::IDC_DEBIT), Qt::LeftButton, {},
                        QPoint(4, 4));
      TypeAccountField(&entry, CAcctEntryDlg::IDC_QUANTITY, "2.5");
      TypeAccountField(&entry, CAcctEntryDlg::IDC_AMOUNT, "1000");
      // The price is worked out when its field takes the focus, which a
      // window only hands out once it is active (slow on a busy machine).
      entry.activateWindow();
      EXPECT_TRUE(QTest::qWaitForWindowActive(&entry));
      entry.GotoDlgCtrl(CAcctEntryDlg::IDC_PRICE);
      EXPECT_EQ(entry.GetDlgItemText(CAcctEntryDlg::IDC_PRICE), "400");
      entry.grab().save("/tmp/xm_acct_entry_quantity.png");
      Click(&entry, IDOK);
    };
    Select(dlg, "1");
    Click(dlg, CQzAccountDlg::IDC_OPEN);
    // The currency account, on the credit side.
    nested = [&](CAcctEntryDlg& entry) {
      EXPECT_EQ(entry.GetDlgItemText(CAcctEntryDlg::IDC_UNIT), "美元");
      TypeAccountField(&entry, CAcctEntryDlg::IDC_QUANTITY, "100");
      TypeAccountField(&entry, CAcctEntryDlg::IDC_AMOUNT, "700");
      QTest::mouseClick(entry.Item<QRadioButton>(CAcctEntryDlg::IDC_CREDIT), Qt::LeftButton, {},
                        QPoint(4, 4));
      Click(&entry, IDOK);
    };
    Select(dlg, "2");
    Click(dlg, CQzAccountDlg::IDC_OPEN);
    EXPECT_EQ(RowTexts(dlg, 0), (std::vector<std::string>{"1", "原材料", "2.5", "400.00", "借", "1,000.00"}));
    EXPECT_EQ(RowTexts(dlg, 1), (std::vector<std::string>{"2", "外汇存款", "-100", "7.00", "贷", "700.00"}));
    EXPECT_EQ(RowTexts(dlg, 2), (std::vector<std::string>{"9", "已用科目", "", "", "借", "150.00"}));
    EXPECT_EQ(dlg->GetDlgItemText(CQzAccountDlg::IDC_DEBIT_TOTAL), "         1,150.00");
    EXPECT_EQ(dlg->GetDlgItemText(CQzAccountDlg::IDC_CREDIT_TOTAL), "           700.00");
    EXPECT_EQ(dlg->GetDlgItemText(CQzAccountDlg::IDC_DIFFERENCE), "           450.00");
    dlg->grab().save("/tmp/xm_account_dlg_balances.png");
    nested = nullptr;
    Click(dlg, CQzAccountDlg::IDC_CLOSE);
  });
  ASSERT_TRUE(app->dispatchCommand(kXmCmdOpeningBalances));
  ASSERT_TRUE(ran);
  Stop();

  // Opened again: every value as typed, and the record of 9 on 9-1.
  platform::db::Database db;
  ASSERT_TRUE(OpenDaoDatabase(&db, yearFile));
  EXPECT_EQ(Rows(db, "Select KNO,NA,FZ,FZN From XM Order By KNO"),
            (std::vector<std::string>{"1|原材料|1|吨", "2|外汇存款|2|1", "9|已用科目|0|",
                                      "9-1|甲|0|", "9-2|乙|0|"}));
  EXPECT_EQ(Rows(db, "Select KNO,F,MY,NU,RN From PX Order By KNO,RN"),
            (std::vector<std::string>{"1|1|1000.0|2.5|0", "2|-1|700.0|100.0|0", "9-1|1|200.0|0.0|0",
                                      "9-1|1|12.0|0.0|1", "9-2|-1|50.0|0.0|0"}));
  db.close();

  Start();
  ran = false;
  WhenShown<CQzAccountDlg>([&](CQzAccountDlg* dlg) {
    ran = true;
    EXPECT_EQ(RowTexts(dlg, 0)[5], "1,000.00");
    EXPECT_EQ(dlg->GetDlgItemText(CQzAccountDlg::IDC_DIFFERENCE), "           450.00");
    Click(dlg, CQzAccountDlg::IDC_CLOSE);
  });
  ASSERT_TRUE(app->dispatchCommand(kXmCmdOpeningBalances));
  EXPECT_TRUE(ran);
}

// An account named with what looks like markup is shown by its characters
// where the dialog names the parent of the level entered.
TEST_F(AccountRoad, AParentNamedLikeMarkupShowsItsCharacters) {
  {
    platform::db::Database db;
    ASSERT_TRUE(OpenDaoDatabase(&db, yearFile));
    xm_test::Exec(db, {xm_test::Account("8", "<b>备用</b>金")});
    db.close();
  }
  Start();
  bool ran = false;
  WhenShown<CQzAccountDlg>([&](CQzAccountDlg* dlg) {
    ran = true;
    Select(dlg, "8");
    Click(dlg, CQzAccountDlg::IDC_ENTER);
    auto* parent = dlg->Item<QLabel>(CQzAccountDlg::IDC_PARENT);
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(parent->text().toStdString(), "8  <b>备用</b>金");
    // Every character takes its place; read as markup, the tags vanish.
    EXPECT_GE(parent->sizeHint().width(), parent->fontMetrics().horizontalAdvance(parent->text()));
    Click(dlg, CQzAccountDlg::IDC_CLOSE);  // back to the top level
    Click(dlg, CQzAccountDlg::IDC_CLOSE);
  });
  ASSERT_TRUE(app->dispatchCommand(kXmCmdOpeningBalances));
  EXPECT_TRUE(ran);
}

// The opening balance of a quantity account: quantity times unit price
// rounds the true half cent up (3 x 0.145 is 0.435).
class AccountEntryAmount : public xm_test::YearFileTest {
 protected:
  AccountEntryAmount() : YearFileTest("xm-acct-amount") {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenYearFile("2026.lvd", false));
    xm_test::Exec(db,
                  {xm_test::Account("2", "材料"), xm_test::Account("2-1", "钢材", "0", "1", "吨")});
  }
};

TEST_F(AccountEntryAmount, QuantityTimesPriceRoundsTheHalfCentUp) {
  CAcctEntryDlg dlg(0, &db, "2", "2-1", false);
  dlg.m_bOpenBalance = true;
  dlg.show();
  ASSERT_EQ(dlg.m_nLayout, 2);
  for (const auto& [quantity, price, amount] :
       std::vector<std::tuple<std::string, std::string, std::string>>{
           {"3", "0.145", "0.44"}, {"3", "0.475", "1.43"}, {"2", "2.5", "5.00"}}) {
    dlg.SetDlgItemText(CAcctEntryDlg::IDC_QUANTITY, quantity);
    dlg.SetDlgItemText(CAcctEntryDlg::IDC_PRICE, price);
    dlg.SetDlgItemText(CAcctEntryDlg::IDC_AMOUNT, "");
    dlg.OnAmountFocus();
    EXPECT_EQ(dlg.GetDlgItemText(CAcctEntryDlg::IDC_AMOUNT), amount) << quantity << " x " << price;
  }
}

// The level of account 5 was entered while it had no auxiliary accounting;
// meanwhile another instance made it a currency account with records. A
// sub-account added now would take over records with foreign amounts
// without currency accounting, under a parent still marked as a currency
// account: the new account is refused and nothing changes.
TEST_F(AccountEntryAmount, NoSubAccountUnderALeafWithAuxiliaryAccounting) {
  xm_test::Exec(db, {xm_test::Account("5", "外汇", "0", "2", "1"),
                     xm_test::Record("20260203", "0", 1, "5", 1, 650, 100)});
  const std::string before = xm_test::Dump(db);
  CAcctEntryDlg dlg(0, &db, "5", "", true);
  dlg.show();
  dlg.SetDlgItemText(CAcctEntryDlg::IDC_NAME, "美元户");
  dlg.OnOK();
  EXPECT_NE(dlg.result(), IDOK);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_NE(messages.shown[0].text.find("不能增加下级账户"), std::string::npos);
  EXPECT_EQ(xm_test::Dump(db), before);
  // Without auxiliary accounting the sub-account is made.
  xm_test::Exec(db, {"Update XM Set FZ='0',FZN='' Where KNO='5'"});
  messages.shown.clear();
  dlg.OnOK();
  EXPECT_EQ(dlg.result(), IDOK);
  EXPECT_EQ(Rows(db, "Select KNO From XM Where KNO Like '5-%'"), (std::vector<std::string>{"5-1"}));
}

}  // namespace
