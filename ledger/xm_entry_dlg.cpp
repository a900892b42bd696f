/*
 * Asks the user where ledger entry is to start, either at one date or at one account in one month,
 * and whether the document opens read-only. Remembered values come in through the constructors,
 * and DoDataExchange moves them between the members and the controls as the user types. CheckData
 * hands the members to a free check function, which returns 0 or the id of the control to go back
 * to, with a message to show. Both checks measure the input against the business year stored in
 * the year file. GetDate and GetMonth only format the members, so their results are sound only
 * after CheckData has passed.
 */
#include "ledger/xm_entry_dlg.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include "foundation/dao_query.h"
#include "foundation/qz_app_services.h"
#include "foundation/qz_data.h"
#include "foundation/qz_date.h"
#include "foundation/qz_format.h"
#include "foundation/qz_number.h"
#include "foundation/qz_string.h"
#include "foundation/qz_sys_cs.h"
#include "ledger/xm_account_dlg.h"
#include "platform/db/database.h"
#include "platform/services/services.h"
#include "ui/qz_edit.h"

namespace {

// Builds YYYYMM so that months compare correctly as text. The format pads with blanks, which the
// loop turns into zeros: "2026" and "3" give "2026 3", then "202603".
std::string MonthText(const std::string& year, const std::string& month) {
  std::string m = StrFormat("%4d%2d", StrToInt(StrRemoveSet(year, " ")), StrToInt(StrRemoveSet(month, " ")));
  for (char& c : m)
    if (c == ' ') c = '0';
  return m;
}

void Warn(const std::string& text) {
  platform::messageBox(text, "Ravonel软件", platform::MsgButtons::Ok, platform::MsgIcon::Warning);
}

}  // namespace

// Both values lose their blanks because the callers cut them by position: four characters for the
// year, six for the month, the whole text for a day. Neither pointer may be null.
void XmBusinessYear(platform::db::Database* db, std::string* first, std::string* last) {
  CQzSysCs cs(db);
  *first = StrRemoveSet(cs.GetValue(4, 1), " ");
  *last = StrRemoveSet(cs.GetValue(4, 13), " ");
}

// Returns 0 for a good date, otherwise the id of the field to correct; message is written only on
// a refusal. Year and month are tested before the day because the length of the month depends on
// both.
int XmCheckEntryByDate(platform::db::Database* db, const std::string& year,
                       const std::string& month, const std::string& day, std::string& message) {
  std::string first, last;
  XmBusinessYear(db, &first, &last);
  const std::string y = StrRemoveSet(year, " ");
  // This is a text comparison, so a short year is not completed: "26" sorts after "2026" and is
  // refused in a 2026 business year.
  if (y < first.substr(0, 4) || y > last.substr(0, 4)) {
    message = "你输入的年已不在本年度之内，请重输";
    return CEntryByDateDlg::IDC_YEAR;
  }
  const int yy = StrToInt(y), m = StrToInt(StrRemoveSet(month, " ")), d = StrToInt(StrRemoveSet(day, " "));
  if (m < 1 || m > 12) {
    message = "非法的月份，请重输";
    return CEntryByDateDlg::IDC_MONTH;
  }
  if (d < 1 || d > DaysInMonth(yy, m)) {
    message = "非法的日期，请重输";
    return CEntryByDateDlg::IDC_DAY;
  }
  const std::string date = StrFormat("%04d%02d%02d", yy, m, d);
  // The year test above is not enough when the business year is not a calendar year. With 20260401
  // to 20270331, the day 20260331 passes the year test and is refused here. Eight zero-padded
  // digits sort as text in date order.
  if (date < first || date > last) {
    message = "日期已不在本年度内，请重输";
    return CEntryByDateDlg::IDC_DAY;
  }
  return 0;
}

// Gives the day after or before a YYYYMMDD date, carrying into month and year: 20261231 forward
// becomes 20270101. The business year is not consulted, so the result may lie outside it. A text
// shorter than six characters makes substr throw.
std::string XmStepDate(const std::string& date, bool forward) {
  int y = StrToInt(date.substr(0, 4)), m = StrToInt(date.substr(4, 2)), d = StrToInt(date.substr(6, 2));
  if (forward) {
    if (++d > DaysInMonth(y, m)) {
      d = 1;
      if (++m > 12) {
        m = 1;
        ++y;
      }
    }
  } else if (--d < 1) {
    if (--m < 1) {
      m = 12;
      --y;
    }
    // Taken after month and year have moved, since the last day belongs to the new month: 20260301
    // backward gives 20260228.
    d = DaysInMonth(y, m);
  }
  return StrFormat("%04d%02d%02d", y, m, d);
}

// remembered holds year, month, day and read-only flag in that order; a shorter list leaves the
// remaining members at their defaults.
CEntryByDateDlg::CEntryByDateDlg(platform::db::Database* db, QWidget* parent,
                                 const std::vector<std::string>& remembered)
    : CQzDlg(IDD, parent, 128), m_pDatabase(db) {
  m_bEnterToNext = false;
  if (remembered.size() > 0) m_strYear = remembered[0];
  if (remembered.size() > 1) m_strMonth = remembered[1];
  if (remembered.size() > 2) m_strDay = remembered[2];
  // Any fourth value other than "0" means read-only, even an empty one; the account dialog instead
  // takes only "1" as read-only.
  m_bReadOnly = remembered.size() > 3 && remembered[3] != "0";
  setWindowTitle(QStringLiteral("按日期录入数据"));
  SetDialogFont(QStringLiteral("宋体"), 9);
  SetDialogSize(170, 58);
  AddLabel(-1, QStringLiteral("日期: "), 10, 12, 24, 10);
  AddEdit(IDC_YEAR, 36, 10, 30, 13);
  AddLabel(-1, QStringLiteral("年"), 69, 12, 12, 10);
  AddEdit(IDC_MONTH, 82, 10, 18, 13);
  AddLabel(-1, QStringLiteral("月"), 103, 12, 12, 10);
  AddEdit(IDC_DAY, 116, 10, 18, 13);
  AddLabel(-1, QStringLiteral("日"), 137, 12, 12, 10);
  AddCheck(IDC_READ_ONLY, QStringLiteral("只读打开"), 10, 36, 50, 12);
  AddButton(IDC_OPEN, QStringLiteral("&O.打开"), 64, 35, 48, 15, true);
  AddButton(IDCANCEL, QStringLiteral("&X.取消"), 116, 35, 48, 15);
  Item<CQzEdit>(IDC_YEAR)->SetLimitText(4);
  Item<CQzEdit>(IDC_MONTH)->SetLimitText(2);
  Item<CQzEdit>(IDC_DAY)->SetLimitText(2);
  // A year, month or day cut short names another date: refused whole.
  for (int id :
       {static_cast<int>(IDC_YEAR), static_cast<int>(IDC_MONTH), static_cast<int>(IDC_DAY)})
    Item<CQzEdit>(id)->SetKeepWhole(true);
  // Qt emits textEdited for the user's edits but not for setText, so the members follow the typing
  // without a loop when the program fills the fields.
  for (int id : {static_cast<int>(IDC_YEAR), static_cast<int>(IDC_MONTH), static_cast<int>(IDC_DAY)})
    connect(Item<CQzEdit>(id), &QLineEdit::textEdited, this, [this] { UpdateData(true); });
}

// Pads the parts to YYYYMMDD, so "2026", "3", "5" give "20260305". Nothing is validated here.
std::string CEntryByDateDlg::GetDate() const {
  return StrFormat("%04d%02d%02d", StrToInt(StrRemoveSet(m_strYear, " ")), StrToInt(StrRemoveSet(m_strMonth, " ")),
                   StrToInt(StrRemoveSet(m_strDay, " ")));
}

bool CEntryByDateDlg::HasAccounts() {
  if (DaoQueryInt(m_pDatabase, "Select Count(*) From XM") > 0) return true;
  Warn("本年度尚未设置任何账户");
  return false;
}

bool CEntryByDateDlg::OnInitDialog() {
  CQzDlg::OnInitDialog();
  // Without the right of data entry the document opens read-only.
  const bool mayWrite = QzGetApp().HasPower("0213");
  // Must come before UpdateData(false), which shows the member in the check box.
  if (!mayWrite) m_bReadOnly = true;
  UpdateData(false);
  EnableDlgItem(IDC_READ_ONLY, mayWrite);
  std::string first, last;
  XmBusinessYear(m_pDatabase, &first, &last);
  // The year can be edited only when the business year touches two calendar years; for 20260101 to
  // 20261231 the field is locked.
  EnableDlgItem(IDC_YEAR, first.substr(0, 4) != last.substr(0, 4));
  GotoDlgCtrl(IDC_MONTH);
  return true;
}

void CEntryByDateDlg::DoDataExchange(bool save) {
  if (save) {
    m_strYear = GetDlgItemText(IDC_YEAR);
    m_strMonth = GetDlgItemText(IDC_MONTH);
    m_strDay = GetDlgItemText(IDC_DAY);
    m_bReadOnly = Item<QCheckBox>(IDC_READ_ONLY)->isChecked();
  } else {
    SetDlgItemText(IDC_YEAR, m_strYear);
    SetDlgItemText(IDC_MONTH, m_strMonth);
    SetDlgItemText(IDC_DAY, m_strDay);
    Item<QCheckBox>(IDC_READ_ONLY)->setChecked(m_bReadOnly);
  }
}

bool CEntryByDateDlg::OnCommand(int id) {
  if (id == IDC_OPEN) {
    OnOK();
    return true;
  }
  return CQzDlg::OnCommand(id);
}

bool CEntryByDateDlg::CheckData() {
  std::string message;
  const int focus = XmCheckEntryByDate(m_pDatabase, m_strYear, m_strMonth, m_strDay, message);
  if (focus != 0) {
    Warn(message);
    GotoDlgCtrl(focus);
    return false;
  }
  // The right is tested again on confirming, so the result is read-only without it whatever the
  // box holds.
  if (!QzGetApp().HasPower("0213")) m_bReadOnly = true;
  return true;
}

// Same contract as XmCheckEntryByDate: 0 or the control to correct. The account is used as given,
// so the caller removes blanks first.
int XmCheckEntryByAccount(platform::db::Database* db, const std::string& year,
                          const std::string& month, const std::string& account,
                          std::string& message) {
  const int y = StrToInt(StrRemoveSet(year, " "));
  // Keeps the year at four digits, which the six-character month comparison below relies on.
  if (y < 1990 || y > 9999) {
    message = "输入年度不合理，请重输！";
    return CEntryByAccountDlg::IDC_YEAR;
  }
  const int m = StrToInt(StrRemoveSet(month, " "));
  if (m < 1 || m > 12) {
    message = "输入月份不合理，请重输！";
    return CEntryByAccountDlg::IDC_MONTH;
  }
  const std::string ym = MonthText(year, month);
  std::string first, last;
  XmBusinessYear(db, &first, &last);
  // Whole months are compared, so a business year starting on 20260415 accepts 202604.
  if (ym < first.substr(0, 6) || ym > last.substr(0, 6)) {
    message = "指定月份不在本年度内，请重输！";
    return CEntryByAccountDlg::IDC_YEAR;
  }
  // The code is compared exactly; its subtree is a literal prefix.
  const int n = DaoQueryInt(db, "Select Count(*) From XM Where KNO Like " +
                                    SqlQuote(SqlLikeLiteral(account) + "-*") +
                                    " Or KNO=" + SqlQuote(account));
  // The count covers the account itself and everything below it. A code "1001" without subaccounts
  // counts 1 and passes; with "1001-01" and "1001-02" it counts 3 and is refused; an unknown code
  // without subaccounts counts 0.
  if (account.empty() || n != 1) {
    message = "账户“" + account + "”不存在或还有子账户，请重输！";
    return CEntryByAccountDlg::IDC_ACCOUNT;
  }
  return 0;
}

CEntryByAccountDlg::CEntryByAccountDlg(platform::db::Database* db, QWidget* parent,
                                       const std::vector<std::string>& remembered)
    : CQzDlg(IDD, parent, 128), m_pDatabase(db) {
  m_bEnterToNext = false;
  if (remembered.size() > 0) m_strYear = remembered[0];
  if (remembered.size() > 1) m_strMonth = remembered[1];
  if (remembered.size() > 2) m_strAccount = remembered[2];
  m_bReadOnly = remembered.size() > 3 && remembered[3] == "1";
  setWindowTitle(QStringLiteral("按账户录入数据"));
  SetDialogFont(QStringLiteral("宋体"), 9);
  SetDialogSize(200, 78);
  AddLabel(-1, QStringLiteral("指定月份:"), 10, 12, 40, 10);
  AddEdit(IDC_YEAR, 52, 10, 30, 13);
  AddLabel(-1, QStringLiteral("年"), 85, 12, 12, 10);
  AddEdit(IDC_MONTH, 98, 10, 18, 13);
  AddLabel(-1, QStringLiteral("月"), 119, 12, 12, 10);
  AddLabel(-1, QStringLiteral("账户代码:"), 10, 32, 40, 10);
  AddEdit(IDC_ACCOUNT, 52, 30, 90, 13);
  AddButton(IDC_BROWSE, QStringLiteral("浏览..."), 146, 29, 44, 15);
  AddCheck(IDC_READ_ONLY, QStringLiteral("只读打开"), 10, 55, 60, 12);
  AddButton(IDC_OPEN, QStringLiteral("&O.打开"), 90, 54, 48, 15, true);
  AddButton(IDCANCEL, QStringLiteral("&X.取消"), 142, 54, 48, 15);
  // Enter is the open button: nothing while it is disabled (a field empty).
  SetDefID(IDC_OPEN);
  Item<CQzEdit>(IDC_YEAR)->SetLimitText(4);
  Item<CQzEdit>(IDC_MONTH)->SetLimitText(2);
  Item<CQzEdit>(IDC_ACCOUNT)->SetLimitText(20);
  // A year, month or account code cut short names another: refused whole.
  for (int id :
       {static_cast<int>(IDC_YEAR), static_cast<int>(IDC_MONTH), static_cast<int>(IDC_ACCOUNT)})
    Item<CQzEdit>(id)->SetKeepWhole(true);
  for (int id : {static_cast<int>(IDC_YEAR), static_cast<int>(IDC_MONTH), static_cast<int>(IDC_ACCOUNT)})
    connect(Item<CQzEdit>(id), &QLineEdit::textEdited, this, [this] {
      // The members must be refreshed first, because UpdateOpenButton reads them and not the
      // controls.
      UpdateData(true);
      UpdateOpenButton();
    });
}

std::string CEntryByAccountDlg::GetMonth() const { return MonthText(m_strYear, m_strMonth); }

// The order and the "1"/"0" flag match what the constructor reads, so the list can be passed back
// to a later dialog.
std::vector<std::string> CEntryByAccountDlg::GetRemembered() const {
  return {m_strYear, m_strMonth, m_strAccount, m_bReadOnly ? "1" : "0"};
}

bool CEntryByAccountDlg::OnInitDialog() {
  CQzDlg::OnInitDialog();
  // Without the right of data entry the document opens read-only whatever
  // the box said.
  const bool mayWrite = QzGetApp().HasPower("0213");
  if (!mayWrite) m_bReadOnly = true;
  UpdateData(false);
  EnableDlgItem(IDC_READ_ONLY, mayWrite);
  UpdateOpenButton();
  GotoDlgCtrl(IDC_ACCOUNT);
  return true;
}

// Tests only for empty text. An account of blanks enables the button but is refused by CheckData,
// which strips it to nothing.
void CEntryByAccountDlg::UpdateOpenButton() {
  EnableDlgItem(IDC_OPEN, !m_strYear.empty() && !m_strMonth.empty() && !m_strAccount.empty());
}

void CEntryByAccountDlg::DoDataExchange(bool save) {
  if (save) {
    m_strYear = GetDlgItemText(IDC_YEAR);
    m_strMonth = GetDlgItemText(IDC_MONTH);
    m_strAccount = GetDlgItemText(IDC_ACCOUNT);
    m_bReadOnly = Item<QCheckBox>(IDC_READ_ONLY)->isChecked();
  } else {
    SetDlgItemText(IDC_YEAR, m_strYear);
    SetDlgItemText(IDC_MONTH, m_strMonth);
    SetDlgItemText(IDC_ACCOUNT, m_strAccount);
    Item<QCheckBox>(IDC_READ_ONLY)->setChecked(m_bReadOnly);
  }
}

bool CEntryByAccountDlg::OnCommand(int id) {
  if (id == IDC_OPEN) {
    OnOK();
    return true;
  }
  if (id == IDC_BROWSE) {
    OnBrowse();
    return true;
  }
  return CQzDlg::OnCommand(id);
}

void CEntryByAccountDlg::OnBrowse() {
  // Takes over the code typed so far, which is then passed to the account dialog.
  UpdateData(true);
  CQzAccountDlg dlg(0, m_pDatabase, 1, m_strAccount, false, false, false, false, false, false,
                    false, 5, false, this);
  // m_fnRunDialog, when set, runs in place of DoModal and must return IDOK for the chosen code to
  // be taken.
  const int answer = m_fnRunDialog ? m_fnRunDialog(dlg) : dlg.DoModal();
  if (answer == IDOK) {
    m_strAccount = dlg.m_strCode;
    SetDlgItemText(IDC_ACCOUNT, m_strAccount);
    // Needed here because text set by the program does not emit textEdited.
    UpdateOpenButton();
  }
  GotoDlgCtrl(IDC_ACCOUNT);
}

bool CEntryByAccountDlg::CheckData() {
  std::string message;
  const int focus = XmCheckEntryByAccount(m_pDatabase, m_strYear, m_strMonth, StrRemoveSet(m_strAccount, " "),
                                          message);
  if (focus != 0) {
    platform::messageBox(message, "Ravonel软件", platform::MsgButtons::Ok,
                         platform::MsgIcon::Warning);
    GotoDlgCtrl(focus);
    return false;
  }
  // Stored without blanks only after the check has passed, so a refused entry stays as typed.
  m_strAccount = StrRemoveSet(m_strAccount, " ");
  if (!QzGetApp().HasPower("0213")) m_bReadOnly = true;
  return true;
}
