#pragma once
// The user's steps in the account list dialog 860 (accounts, opening
// balances) and its entry dialog 861, shared by the scenarios that set up
// or look at an account set.

#include <gtest/gtest.h>

#include <QRadioButton>

#include <functional>
#include <string>
#include <vector>

#include "acceptance/tests/acceptance_util.h"
#include "ledger/xm_account_dlg.h"
#include "ledger/xm_acct_entry_dlg.h"

namespace acceptance {

using Entry = std::function<void(CAcctEntryDlg*)>;

inline void Select(CQzAccountDlg* dlg, const std::string& code) {
  dlg->m_list.ClearSelection();
  ASSERT_GE(dlg->m_list.SelectItemByText(code), 0) << code;
}

inline std::vector<std::string> Row(CQzAccountDlg* dlg, int row) {
  std::vector<std::string> out;
  for (int c = 0; c < dlg->m_list.GetColumnCount(); ++c) out.push_back(dlg->m_list.GetItemText(row, c));
  return out;
}

inline std::vector<std::vector<std::string>> Rows(CQzAccountDlg* dlg) {
  std::vector<std::vector<std::string>> out;
  for (int r = 0; r < dlg->m_list.GetItemCount(); ++r) out.push_back(Row(dlg, r));
  return out;
}

inline void ClickRadio(CQzDlg* dlg, int id) {
  auto* radio = dlg->Item<QRadioButton>(id);
  ASSERT_NE(radio, nullptr) << id;
  QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(4, 4));
}

// Runs `click` with the entry dialog 861 scripted by `steps`; the showing
// after the last step is cancelled. Returns the number of showings.
inline int WithEntries(std::vector<Entry> steps, const std::function<void()>& click) {
  auto s = Showings<CAcctEntryDlg>::Start(std::move(steps));
  click();
  s->Stop();
  return s->Shown();
}

inline Entry NewAccount(const std::string& code, const std::string& name) {
  return [code, name](CAcctEntryDlg* e) {
    if (!code.empty()) Type(e, CAcctEntryDlg::IDC_CODE, code);
    Type(e, CAcctEntryDlg::IDC_NAME, name);
    Click(e, IDOK);
  };
}

// The opening balance of an account: on the debit side, or the credit side.
inline Entry OpeningBalance(bool debit, const std::string& amount) {
  return [debit, amount](CAcctEntryDlg* e) {
    ClickRadio(e, debit ? CAcctEntryDlg::IDC_DEBIT : CAcctEntryDlg::IDC_CREDIT);
    Type(e, CAcctEntryDlg::IDC_AMOUNT, amount);
    Click(e, IDOK);
  };
}

// Selects the account of `code` in dialog 860 and enters its opening
// balance with `step` (the "&O.打开" button).
inline void EnterOpeningBalance(CQzAccountDlg* dlg, const std::string& code, Entry step) {
  Select(dlg, code);
  EXPECT_EQ(WithEntries({std::move(step)}, [&] { Click(dlg, CQzAccountDlg::IDC_OPEN); }), 1) << code;
}

}  // namespace acceptance
