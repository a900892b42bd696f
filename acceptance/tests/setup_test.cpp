// Scenario 2: the set-up of a new account set through the settings menu.
// A foreign currency with its monthly rates (43501, dialogs 863/865/864);
// accounts in three levels -- cash, a bank with sub-accounts and a
// sub-sub-account, one kept in quantities, one in the foreign currency
// (43507, dialogs 860/861/862); their opening balances (43508). After a
// new start every value is shown as typed.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QRadioButton>
#include <QTreeView>

#include "acceptance/tests/acceptance_util.h"
#include "ledger/wb_currency_dlg.h"
#include "ledger/xm_account_dlg.h"
#include "ledger/xm_acct_attr_dlg.h"
#include "ledger/xm_acct_entry_dlg.h"
#include "ledger/xm_commands.h"

namespace {

using namespace acceptance;
// Two program runs share one Session, so the second can read only what the first stored. Each
// dialog is driven by a handler registered with WhenShown before the menu command that opens it,
// and the flag `ran` shows afterwards that the handler was entered, since expectations inside a
// handler that never ran would go unnoticed. The order of the first run matters: the currency must
// exist before an account can choose it, and the accounts before they can take balances. The
// second run changes nothing and compares rows, totals and rates with figures worked out from the
// typed ones.
TEST(Acceptance, SetUpOfANewAccountSet) {
  Session s;
  const std::string folder = s.home.home() + "/Ravonel数据/第一单位";
  {
    // This program lives in the inner block, so it is destroyed before the second one is
    // constructed; the Session outside the block outlives both.
    QzProgram p(QzProgram::kWithoutDesktop);
    // The bookkeeper, operator 102, sets the books up.
    ASSERT_TRUE(StartNewAccountSet(p, s.messages, folder, 1));
    ASSERT_EQ(p.app.GetOperatorNo(), "102");

    // ---- the currency and its rates of January to March ----
    bool ran = false;
    WhenShown<CQzCurrencyDlg>([&](CQzCurrencyDlg* dlg) {
      ran = true;
      auto currencies = Showings<CCurrencyDlg>::Start({[](CCurrencyDlg* add) {
        Type(add, CCurrencyDlg::IDC_NAME, "美元");
        add->grab().save("/tmp/acceptance_865.png");
        Click(add, CCurrencyDlg::IDC_CONFIRM);
      }});
      Click(dlg, CQzCurrencyDlg::IDC_ADD);
      currencies->Stop();
      EXPECT_EQ(dlg->m_pCurrencies->GetItemCount(), 1);
      EXPECT_EQ(dlg->m_pCurrencies->GetItemText(0, 1), "美元");

      // The add button serves both lists and acts on the active one, so the focus must move to the
      // rates first; otherwise the click would open the currency dialog again.
      FocusList(dlg->m_pRates);
      EXPECT_EQ(dlg->m_nActive, 0);
      std::vector<std::function<void(CRateDlg*)>> rates;
      // Each string is a one-digit month, a separator and the price of 100 foreign units:
      // "2|725.5" gives month 2 through substr(0, 1) and 725.5 through substr(2). A two-digit
      // month would break this split.
      for (const char* r : {"1|720", "2|725.5", "3|731"}) {
        const std::string rate(r);
        // The text is captured by value because the handler runs only after the loop, when `rate`
        // is gone.
        rates.push_back([rate](CRateDlg* add) {
          Type(add, CRateDlg::IDC_YEAR, "2026");
          Type(add, CRateDlg::IDC_MONTH, rate.substr(0, 1));
          Type(add, CRateDlg::IDC_DAY, "1");
          Type(add, CRateDlg::IDC_FOREIGN, "100");
          Type(add, CRateDlg::IDC_BASE, rate.substr(2));
          if (rate[0] == '1') add->grab().save("/tmp/acceptance_864.png");
          Click(add, CRateDlg::IDC_CONFIRM);
        });
      }
      auto rateShowings = Showings<CRateDlg>::Start(std::move(rates));
      Click(dlg, CQzCurrencyDlg::IDC_ADD);
      rateShowings->Stop();
      EXPECT_EQ(dlg->m_pRates->GetItemCount(), 3)
          << (s.messages.shown.empty() ? "" : s.messages.shown.back().text);
      dlg->grab().save("/tmp/acceptance_863.png");
      // Cancelling only closes the dialog here: the currency and rates confirmed in their own
      // dialogs are found again after the new start.
      Click(dlg, IDCANCEL);
    });
    ASSERT_TRUE(TakeMenuCommand(p, kXmCurrencyCommand));
    ASSERT_TRUE(ran);

    // ---- the accounts, in three levels ----
    ran = false;
    WhenShown<CQzAccountDlg>([&](CQzAccountDlg* dlg) {
      ran = true;
      EXPECT_EQ(dlg->m_list.GetItemCount(), 0);
      // The count is one above the entries supplied, 4 giving 5, and likewise 2 giving 3 and 1
      // giving 2 on the lower levels. Setting an opening balance further down gives exactly 1.
      EXPECT_EQ(WithEntries({NewAccount("1", "现金"), NewAccount("2", "银行存款"),
                             NewAccount("3", "原材料"), NewAccount("4", "外汇存款")},
                            [&] { Click(dlg, CQzAccountDlg::IDC_NEW); }),
                5);
      ASSERT_EQ(dlg->m_list.GetItemCount(), 4);

      // 3 in tons, 4 in dollars (dialog 862).
      Select(dlg, "3");
      WhenShown<CAcctAttrDlg>([](CAcctAttrDlg* attr) {
        // The click goes near the left edge, onto the box itself; the default position is the
        // widget's centre, which can lie outside the area a check box reacts to.
        QTest::mouseClick(attr->QuantityCheck(), Qt::LeftButton, {}, QPoint(4, 4));
        Type(attr, CAcctAttrDlg::IDC_UNIT, "吨");
        attr->grab().save("/tmp/acceptance_862.png");
        Click(attr, IDOK);
      });
      Click(dlg, CQzAccountDlg::IDC_ATTRIBUTES);
      Select(dlg, "4");
      WhenShown<CAcctAttrDlg>([](CAcctAttrDlg* attr) {
        QTest::mouseClick(attr->CurrencyCheck(), Qt::LeftButton, {}, QPoint(4, 4));
        // Index 0 is the dollar, the one currency added above.
        attr->CurrencyCombo()->setCurrentIndex(0);
        Click(attr, IDOK);
      });
      Click(dlg, CQzAccountDlg::IDC_ATTRIBUTES);
      // Rows count from 0, so account 3 is row 2. Column 2 shows the attribute here, but the
      // quantity when the dialog is opened for the opening balances.
      EXPECT_EQ(Row(dlg, 2)[2], "数量(吨)");
      EXPECT_EQ(Row(dlg, 3)[2], "外币(美元)");

      // The bank's two accounts, the first with a sub-account of its own.
      Select(dlg, "2");
      Click(dlg, CQzAccountDlg::IDC_ENTER);
      // The codes are left empty, and the dialog numbers the new accounts below the one entered:
      // 2-1 and 2-2, then 2-1-1 one level deeper.
      EXPECT_EQ(WithEntries({NewAccount("", "工商银行"), NewAccount("", "建设银行")},
                            [&] { Click(dlg, CQzAccountDlg::IDC_NEW); }),
                3);
      ASSERT_EQ(dlg->m_list.GetItemCount(), 2);
      EXPECT_EQ(Row(dlg, 0)[0], "2-1");
      EXPECT_EQ(Row(dlg, 1)[0], "2-2");
      Select(dlg, "2-1");
      Click(dlg, CQzAccountDlg::IDC_ENTER);
      EXPECT_EQ(WithEntries({NewAccount("", "活期")}, [&] { Click(dlg, CQzAccountDlg::IDC_NEW); }), 2);
      ASSERT_EQ(dlg->m_list.GetItemCount(), 1);
      EXPECT_EQ(Row(dlg, 0)[0], "2-1-1");
      dlg->grab().save("/tmp/acceptance_860_level3.png");
      Click(dlg, CQzAccountDlg::IDC_CLOSE);  // back to 2
      Click(dlg, CQzAccountDlg::IDC_CLOSE);  // back to the top
      EXPECT_EQ(dlg->m_list.GetItemCount(), 4);
      // At the top level the same button ends the dialog instead of going up a level.
      Click(dlg, CQzAccountDlg::IDC_CLOSE);
    });
    ASSERT_TRUE(TakeMenuCommand(p, kXmCmdAccounts));
    ASSERT_TRUE(ran);

    // ---- the opening balances ----
    ran = false;
    WhenShown<CQzAccountDlg>([&](CQzAccountDlg* dlg) {
      ran = true;
      // Selects an account on the level now shown and runs one entry dialog for it, so the caller
      // must first have entered the level that holds the code.
      auto open = [&](const std::string& code, Entry step) {
        Select(dlg, code);
        EXPECT_EQ(WithEntries({std::move(step)}, [&] { Click(dlg, CQzAccountDlg::IDC_OPEN); }), 1)
            << code;
      };
      open("1", [](CAcctEntryDlg* e) {
        ClickRadio(e, CAcctEntryDlg::IDC_DEBIT);
        Type(e, CAcctEntryDlg::IDC_AMOUNT, "1000");
        Click(e, IDOK);
      });
      Select(dlg, "2");
      Click(dlg, CQzAccountDlg::IDC_ENTER);
      Select(dlg, "2-1");
      Click(dlg, CQzAccountDlg::IDC_ENTER);
      // The bank's balance is typed at the lowest level, and 2-1 itself gets no entry.
      open("2-1-1", [](CAcctEntryDlg* e) {
        ClickRadio(e, CAcctEntryDlg::IDC_DEBIT);
        Type(e, CAcctEntryDlg::IDC_AMOUNT, "5000");
        Click(e, IDOK);
      });
      Click(dlg, CQzAccountDlg::IDC_CLOSE);
      open("2-2", [](CAcctEntryDlg* e) {
        ClickRadio(e, CAcctEntryDlg::IDC_CREDIT);
        Type(e, CAcctEntryDlg::IDC_AMOUNT, "300");
        Click(e, IDOK);
      });
      // The 5,000.00 typed for 2-1-1 has been carried up to its parent 2-1.
      EXPECT_EQ(Row(dlg, 0)[5], "5,000.00");
      EXPECT_EQ(Row(dlg, 1)[4], "贷");
      Click(dlg, CQzAccountDlg::IDC_CLOSE);
      open("3", [](CAcctEntryDlg* e) {
        ClickRadio(e, CAcctEntryDlg::IDC_DEBIT);
        // Quantity and amount are typed but no unit price; the later check expects 1000 / 2.5 =
        // 400.00.
        Type(e, CAcctEntryDlg::IDC_QUANTITY, "2.5");
        Type(e, CAcctEntryDlg::IDC_AMOUNT, "1000");
        e->grab().save("/tmp/acceptance_861_quantity.png");
        Click(e, IDOK);
      });
      open("4", [](CAcctEntryDlg* e) {
        ClickRadio(e, CAcctEntryDlg::IDC_DEBIT);
        // For a currency account the quantity field takes the foreign amount: 100 dollars for 720
        // gives the 7.20 expected after the new start.
        Type(e, CAcctEntryDlg::IDC_QUANTITY, "100");
        Type(e, CAcctEntryDlg::IDC_AMOUNT, "720");
        e->grab().save("/tmp/acceptance_861_currency.png");
        Click(e, IDOK);
      });
      dlg->grab().save("/tmp/acceptance_860_balances.png");
      Click(dlg, CQzAccountDlg::IDC_CLOSE);
    });
    ASSERT_TRUE(TakeMenuCommand(p, kXmCmdOpeningBalances));
    ASSERT_TRUE(ran);
  }

  // ---- a new start: everything as typed ----
  QzProgram p(QzProgram::kWithoutDesktop);
  ASSERT_TRUE(StartAgain(p, 1));
  bool ran = false;
  WhenShown<CQzAccountDlg>([&](CQzAccountDlg* dlg) {
    ran = true;
    using V = std::vector<std::string>;
    // Account 2 shows the net of its sub-accounts, 5000 debit less 300 credit, hence 4,700.00 on
    // the debit side.
    EXPECT_EQ(Rows(dlg), (std::vector<V>{V{"1", "现金", "", "", "借", "1,000.00"},
                                         V{"2", "银行存款", "", "", "借", "4,700.00"},
                                         V{"3", "原材料", "2.5", "400.00", "借", "1,000.00"},
                                         V{"4", "外汇存款", "100", "7.20", "借", "720.00"}}));
    // The level's totals take each account's net balance: 1000 + (5000 -
    // 300) + 1000 + 720 on the debit side.
    EXPECT_EQ(dlg->GetDlgItemText(CQzAccountDlg::IDC_DEBIT_TOTAL), "         7,420.00");
    // The 300 credit of 2-2 is already netted within account 2, so no top-level account has a
    // credit balance and the difference equals the debit total. The expected texts include the
    // leading blanks that pad the figures.
    EXPECT_EQ(dlg->GetDlgItemText(CQzAccountDlg::IDC_CREDIT_TOTAL), "             0.00");
    EXPECT_EQ(dlg->GetDlgItemText(CQzAccountDlg::IDC_DIFFERENCE), "         7,420.00");
    Select(dlg, "2");
    Click(dlg, CQzAccountDlg::IDC_ENTER);
    EXPECT_EQ(Rows(dlg), (std::vector<V>{V{"2-1", "工商银行", "", "", "借", "5,000.00"},
                                         V{"2-2", "建设银行", "", "", "贷", "300.00"}}));
    Select(dlg, "2-1");
    Click(dlg, CQzAccountDlg::IDC_ENTER);
    EXPECT_EQ(Rows(dlg), (std::vector<V>{V{"2-1-1", "活期", "", "", "借", "5,000.00"}}));
    // Three closes match the depth reached: from below 2-1 to below 2, then to the top, then out
    // of the dialog.
    Click(dlg, CQzAccountDlg::IDC_CLOSE);
    Click(dlg, CQzAccountDlg::IDC_CLOSE);
    Click(dlg, CQzAccountDlg::IDC_CLOSE);
  });
  ASSERT_TRUE(TakeMenuCommand(p, kXmCmdOpeningBalances));
  // A non-fatal check, so the currency and its rates are still examined if this one fails.
  EXPECT_TRUE(ran);

  ran = false;
  WhenShown<CQzCurrencyDlg>([&](CQzCurrencyDlg* dlg) {
    ran = true;
    ASSERT_EQ(dlg->m_pCurrencies->GetItemCount(), 1);
    EXPECT_EQ(dlg->m_pCurrencies->GetItemText(0, 1), "美元");
    // The rates list belongs to the selected currency, so this comes before its rows are read.
    // Only a name was typed; the number 0001 came from the program.
    dlg->m_pCurrencies->SelectNumber("0001");
    ASSERT_EQ(dlg->m_pRates->GetItemCount(), 3);
    // The date typed as 2026, 1 and 1 comes back as one zero-padded string.
    EXPECT_EQ(dlg->m_pRates->GetItemText(0, 0), "20260101");
    EXPECT_EQ(dlg->m_pRates->GetItemText(1, 2), "725.5");
    EXPECT_EQ(dlg->m_pRates->GetItemText(2, 2), "731");
    Click(dlg, IDCANCEL);
  });
  ASSERT_TRUE(TakeMenuCommand(p, kXmCurrencyCommand));
  EXPECT_TRUE(ran);
}

}  // namespace
