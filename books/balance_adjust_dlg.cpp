/*
 * Asks for a period, an account and the balance on the other side, for the balance adjustment.
 * RunQuery is the way in: it shows the dialog and, once confirmed, turns the texts into two dates,
 * a code and a number. In between, the eight text members are the shared state: the constructor
 * seeds them, typing in an edit updates them at once, and CheckData passes all but the balance to
 * CheckBalanceAdjustParameters.
 */
#include "books/balance_adjust_dlg.h"

#include <QTimer>

#include <cstdlib>

#include "books/books_dlg.h"
#include "books/zw_balance_adjust.h"
#include "foundation/dao_query.h"
#include "foundation/qz_month.h"
#include "ledger/xm_account_dlg.h"
#include "platform/db/database.h"
#include "platform/services/services.h"
#include "ui/qz_edit.h"
#include "foundation/qz_app_services.h"

namespace {


}  // namespace

CBalanceAdjustDlg::CBalanceAdjustDlg(platform::db::Database* db, const std::vector<std::string>& texts,
                                     QWidget* parent)
    : CQzDlg(IDD, parent, 128), m_pDatabase(db) {
  std::string* members[] = {&m_strStartYear, &m_strStartMonth, &m_strStartDay, &m_strEndYear,
                            &m_strEndMonth,  &m_strEndDay,     &m_strAccount,  &m_strOtherBalance};
  // The texts are matched by position: start year, month and day, end year, month and day,
  // account, other balance. A shorter list leaves the remaining members as they were, and entries
  // after the eighth are ignored.
  for (std::size_t i = 0; i < 8 && i < texts.size(); ++i) *members[i] = texts[i];
  m_bEnterToNext = false;

  SetDialogFont(QStringLiteral("宋体"), 9);
  SetDialogSize(220, 118);

  AddBooksDateRow(this, 64, 10, 50, QStringLiteral("起始时间:"), IDC_START_YEAR, IDC_START_MONTH,
                  IDC_START_DAY);
  AddBooksDateRow(this, 64, 28, 50, QStringLiteral("终止时间:"), IDC_END_YEAR, IDC_END_MONTH,
                  IDC_END_DAY);
  AddLabel(-1, QStringLiteral("账 户 代 码:"), 10, 48, 52, 10);
  CQzEdit* code = AddEdit(IDC_ACCOUNT, 64, 46, 92, 13);
  code->SetInputType("CLASSNOSTRING", -1, 20);
  code->SetLimitText(20);
  AddButton(IDC_BROWSE, QStringLiteral("浏览..."), 162, 45, 48, 15);
  AddLabel(-1, QStringLiteral("对方账户余额:"), 10, 66, 54, 10);
  CQzEdit* balance = AddEdit(IDC_OTHER_BALANCE, 64, 64, 92, 13);
  balance->SetInputType("NUMBER 0123456789.-", -1, 14);
  balance->SetLimitText(14);
  AddButton(IDC_CONFIRM, QStringLiteral("&S.确认"), 98, 94, 52, 15, true);
  AddButton(IDCANCEL, QStringLiteral("&X.取消"), 158, 94, 52, 15);
  // Every edit change goes into the members at once.
  for (int id : {IDC_START_YEAR, IDC_START_MONTH, IDC_START_DAY, IDC_END_YEAR, IDC_END_MONTH,
                 IDC_END_DAY, IDC_ACCOUNT, IDC_OTHER_BALANCE})
    if (auto* edit = Item<QLineEdit>(id))
      connect(edit, &QLineEdit::textEdited, this, [this] { UpdateData(true); });
}

bool CBalanceAdjustDlg::OnInitDialog() {
  CQzDlg::OnInitDialog();
  setWindowTitle(QStringLiteral("Ravonel软件(余额调节)"));
  int accounts = 0;
  try {
    // A missing database or table, like a failed query, counts as no accounts.
    if (m_pDatabase && m_pDatabase->tableExists("XM"))
      accounts = DaoQueryInt(m_pDatabase, "Select Count(*) From XM");
  } catch (const platform::db::Error&) {
    accounts = 0;
  }
  if (accounts <= 0) {
    platform::messageBox("本年度尚未设置账户", kQzMessageCaption, platform::MsgButtons::Ok,
                         platform::MsgIcon::Warning);
    // The dialog's loop is not running yet, so closing is left to a timer that fires once it is.
    QTimer::singleShot(0, this, [this] { EndDialog(IDCANCEL); });
    return false;
  }
  const std::string first = QzGetMonthDate(m_pDatabase, 1, false);
  const std::string last = QzGetMonthDate(m_pDatabase, 12, true);
  // The year edits are locked when the accounting year lies in one calendar year and the start
  // year is that year: 20260101 to 20261231 with "2026" locks them. A year from July 2026 to June
  // 2027 leaves them open, since either year may then be meant.
  if (first.substr(0, 4) == last.substr(0, 4) &&
      std::atoi(m_strStartYear.c_str()) == std::atoi(first.substr(0, 4).c_str())) {
    EnableDlgItem(IDC_START_YEAR, false);
    EnableDlgItem(IDC_END_YEAR, false);
  }
  UpdateData(false);
  return true;
}

// The ids and members must stay in the same order. Qt emits textEdited for typing but not for
// setText, so filling the edits through setText does not trigger the handlers that read them all
// back.
void CBalanceAdjustDlg::DoDataExchange(bool save) {
  const int ids[] = {IDC_START_YEAR, IDC_START_MONTH, IDC_START_DAY, IDC_END_YEAR,
                     IDC_END_MONTH,  IDC_END_DAY,     IDC_ACCOUNT,   IDC_OTHER_BALANCE};
  std::string* texts[] = {&m_strStartYear, &m_strStartMonth, &m_strStartDay, &m_strEndYear,
                          &m_strEndMonth,  &m_strEndDay,     &m_strAccount,  &m_strOtherBalance};
  for (int i = 0; i < 8; ++i) {
    if (save)
      *texts[i] = GetDlgItemText(ids[i]);
    else
      SetDlgItemText(ids[i], *texts[i]);
  }
}

bool CBalanceAdjustDlg::CheckData() {
  // On failure the check fills this in with the message to show and the id of the control that
  // gets the focus.
  CBalanceAdjustCheck failure;
  if (CheckBalanceAdjustParameters(m_strStartYear, m_strStartMonth, m_strStartDay, m_strEndYear,
                                   m_strEndMonth, m_strEndDay, m_strAccount, m_pDatabase, &failure))
    return true;
  platform::messageBox(failure.strMessage, kQzMessageCaption, platform::MsgButtons::Ok, platform::MsgIcon::Error);
  GotoDlgCtrl(failure.nFocus);
  return false;
}

void CBalanceAdjustDlg::OnBrowse() {
  // Reads the edits first, so the account list opens with the code as typed and the later
  // UpdateData(false) does not undo other entries.
  UpdateData(true);
  CQzAccountDlg dlg(0, m_pDatabase, 1, m_strAccount, false, false, true, false, false, false,
                    false, 5, false, this);
  if (dlg.DoModal() == IDOK) {
    m_strAccount = dlg.m_strCode;
    UpdateData(false);
  }
  GotoDlgCtrl(IDC_ACCOUNT);
}

bool CBalanceAdjustDlg::OnCommand(int id) {
  switch (id) {
    case IDC_BROWSE: OnBrowse(); return true;
    case IDC_CONFIRM:
      // A counterpart balance left as "-" or "." would be read as 0.
      if (CheckEditsFinished()) OnOK();
      return true;
    default: return CQzDlg::OnCommand(id);
  }
}

// Returns 1 with all four results set, or 0 when the dialog was not confirmed, in which case the
// caller's variables are left untouched.
int CBalanceAdjustDlg::RunQuery(std::string& start, std::string& end, std::string& code,
                                double& otherBalance) {
  if (DoModal() != IDOK) return 0;
  start = BalanceAdjustDate(m_strStartYear, m_strStartMonth, m_strStartDay);
  end = BalanceAdjustDate(m_strEndYear, m_strEndMonth, m_strEndDay);
  code = m_strAccount;
  // An empty balance is read as 0, and "1200.50" as 1200.5.
  otherBalance = std::strtod(m_strOtherBalance.c_str(), nullptr);
  return 1;
}
