/*
 * Asks for the period, account, levels and table form of a balance query and leaves the answers in
 * the dialog's public members. The constructor splits the two dates into year, month and day texts
 * and lays out the controls, and OnInitDialog fills them or closes the dialog when there are no
 * accounts. DoDataExchange carries the edits and check boxes both ways, while the radio buttons
 * are read directly where they are needed. CheckData then validates the texts and joins them into
 * dates again, so the date members match the entries only after it has returned true.
 */
#include "books/bal_query_dlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QRadioButton>
#include <QTimer>

#include "foundation/dao_query.h"
#include "foundation/qz_app_services.h"
#include "foundation/qz_data.h"
#include "foundation/qz_date.h"
#include "foundation/qz_format.h"
#include "foundation/qz_month.h"
#include "foundation/qz_number.h"
#include "platform/db/database.h"
#include "platform/services/services.h"
#include "ui/qz_edit.h"
#include "foundation/qz_string.h"

namespace {

}  // namespace

// Returns a reference so that other code can install the picker by assigning to it; one picker
// serves all the dialogs. It starts empty, and as it is built on the first call it can be set
// during static initialisation too.
std::function<bool(platform::db::Database*, bool, std::string&, QWidget*)>&
CBalQueryDlg::AccountPicker() {
  static std::function<bool(platform::db::Database*, bool, std::string&, QWidget*)> picker;
  return picker;
}

// The unreviewed argument starts both m_bUnreviewed and m_bCounterAccount, because only one of
// their two boxes is shown, depending on doubleEntry. CheckData brings the answer back into
// m_bUnreviewed.
CBalQueryDlg::CBalQueryDlg(bool doubleEntry, platform::db::Database* db, const std::string& startDate,
                           const std::string& endDate, const std::string& account,
                           const std::string& level, int unreviewed, int ownBook,
                           int dropLevelClosing, int dropZeroTurnover, bool balanceOnly,
                           int templateId, QWidget* parent)
    : CQzDlg(templateId, parent),
      m_pDatabase(db),
      m_bDoubleEntry(doubleEntry),
      m_strStartDate(startDate),
      m_strEndDate(endDate),
      m_strLevel(level),
      m_bBalanceOnly(balanceOnly),
      m_strAccount(account),
      m_bUnreviewed(unreviewed != 0),
      m_bOwnBook(ownBook != 0),
      m_bCounterAccount(unreviewed != 0),
      m_bDropLevelClosing(dropLevelClosing != 0),
      m_bDropZeroTurnover(dropZeroTurnover != 0) {
  m_strYearText = StrFormat("%d", QzGetApp().GetYear());
  // The dates arrive as eight digits: "20260315" gives "2026", "03" and "15".
  m_strStartYear = StrPart(startDate, 0, 4);
  m_strStartMonth = StrPart(startDate, 4, 2);
  m_strStartDay = StrPart(startDate, 6, 2);
  m_strEndYear = StrPart(endDate, 0, 4);
  m_strEndMonth = StrPart(endDate, 4, 2);
  m_strEndDay = StrPart(endDate, 6, 2);

  SetDialogFont(QStringLiteral("宋体"), 9);
  SetDialogSize(236, 166);
  AddLabel(-1, QStringLiteral("会计年度："), 7, 8, 40, 10);
  AddLabel(IDC_YEAR, QString(), 50, 8, 40, 10);
  // Month and day take the two ids after yearId, for example 1072, 1073 and 1074, so each group of
  // three must stay consecutive in the enum.
  auto dateRow = [this](int y, const QString& caption, int yearId) {
    AddLabel(-1, caption, 7, y + 2, 40, 10);
    CQzEdit* year = AddEdit(yearId, 50, y, 28, 13);
    AddLabel(-1, QStringLiteral("年"), 80, y + 2, 10, 10);
    CQzEdit* month = AddEdit(yearId + 1, 92, y, 18, 13);
    AddLabel(-1, QStringLiteral("月"), 112, y + 2, 10, 10);
    CQzEdit* day = AddEdit(yearId + 2, 124, y, 18, 13);
    AddLabel(-1, QStringLiteral("日"), 144, y + 2, 10, 10);
    year->SetInputType("STRING DIGIT", 4);
    year->SetLimitText(4);
    for (CQzEdit* e : {month, day}) {
      e->SetInputType("STRING DIGIT", 2);
      e->SetLimitText(2);
    }
  };
  dateRow(22, QStringLiteral("起始日期"), IDC_START_YEAR);
  dateRow(39, QStringLiteral("终止日期"), IDC_END_YEAR);
  AddLabel(-1, QStringLiteral("账户代码"), 7, 58, 40, 10);
  CQzEdit* code = AddEdit(IDC_ACCOUNT, 50, 56, 118, 13);
  code->SetInputType("CLASSNOSTRING", -1, 25);
  code->SetLimitText(25);
  AddButton(IDC_BROWSE, QStringLiteral("浏览..."), 174, 55, 55, 15);
  AddGroup(-1, QStringLiteral("账户"), 7, 74, 104, 28);
  QRadioButton* next = AddRadio(IDC_NEXT_LEVEL, QStringLiteral("下一级"), 14, 86, 40, 10);
  QRadioButton* all = AddRadio(IDC_ALL_LEVELS, QStringLiteral("所有下级"), 58, 86, 50, 10);
  AddGroup(-1, QStringLiteral("表式"), 117, 74, 112, 28);
  QRadioButton* balance = AddRadio(IDC_BALANCE_ONLY, QStringLiteral("余额表"), 123, 86, 40, 10);
  QRadioButton* turnover = AddRadio(IDC_TURNOVER, QStringLiteral("余额及发生额表"), 164, 86, 63, 10);
  // Qt makes radio buttons with the same parent exclude one another. The two groups keep the pairs
  // apart, so choosing a table form does not clear the choice of levels.
  auto* levels = new QButtonGroup(this);
  levels->addButton(next);
  levels->addButton(all);
  auto* forms = new QButtonGroup(this);
  forms->addButton(balance);
  forms->addButton(turnover);
  // This box and the next share one position; OnInitDialog hides one of them.
  AddCheck(IDC_UNREVIEWED, QStringLiteral("&P.包含未复核凭证"), 14, 108, 100, 10);
  AddCheck(IDC_COUNTER, QStringLiteral("对方账户"), 14, 108, 100, 10);
  AddCheck(IDC_OWN_BOOK, QStringLiteral("本账"), 123, 108, 100, 10);
  AddCheck(IDC_DROP_CLOSING, QStringLiteral("去掉期末余额平的账户"), 14, 122, 104, 10);
  AddCheck(IDC_DROP_TURNOVER, QStringLiteral("去掉零发生额的账户"), 123, 122, 104, 10);
  AddButton(IDOK, QStringLiteral("&O.打开"), 119, 144, 52, 15, true);
  AddButton(IDCANCEL, QStringLiteral("&X.关闭"), 177, 144, 52, 15);
}

bool CBalQueryDlg::OnInitDialog() {
  CQzDlg::OnInitDialog();
  setWindowTitle(QStringLiteral("账簿余额发生额查询"));
  SetDlgItemText(IDC_YEAR, m_strYearText);
  const std::string table = m_bDoubleEntry ? "Subt" : "XM";
  int count = 0;
  try {
    // No database, no table and a failed query all leave the count at 0 and so end in the same
    // message.
    if (m_pDatabase && m_pDatabase->tableExists(table))
      count = DaoQueryInt(m_pDatabase, "Select Count(*) From " + table);
  } catch (const platform::db::Error&) {
    count = 0;
  }
  if (count <= 0) {
    platform::messageBox("本年度尚未建立会计科目", "", platform::MsgButtons::Ok, platform::MsgIcon::Error);
    // The dialog is being shown: it ends as soon as its loop runs.
    QTimer::singleShot(0, this, [this] { EndDialog(IDCANCEL); });
    return false;
  }
  // With double entry the unreviewed box stays and the own-book and counter-account boxes go;
  // otherwise the last two stay and the unreviewed box goes.
  GetDlgItem(m_bDoubleEntry ? IDC_OWN_BOOK : IDC_UNREVIEWED)->setVisible(false);
  if (m_bDoubleEntry) GetDlgItem(IDC_COUNTER)->setVisible(false);
  // Any level other than "0", an empty one included, selects the next level only.
  Item<QRadioButton>(m_strLevel != "0" ? IDC_NEXT_LEVEL : IDC_ALL_LEVELS)->setChecked(true);
  Item<QRadioButton>(m_bBalanceOnly ? IDC_BALANCE_ONLY : IDC_TURNOVER)->setChecked(true);
  EnableDlgItem(IDC_BROWSE, static_cast<bool>(AccountPicker()));
  // The controls must be filled before OnTurnoverChoice, which begins by reading them back and
  // would otherwise replace the members with blank entries.
  UpdateData(false);
  OnTurnoverChoice();
  return true;
}

// Ids and members are paired by their place in the arrays, so both lists must keep the same order,
// and the loop limits 7 and 5 must follow any change in length. Hidden boxes are exchanged as
// well.
void CBalQueryDlg::DoDataExchange(bool save) {
  const int ids[] = {IDC_START_YEAR, IDC_START_MONTH, IDC_START_DAY, IDC_END_YEAR,
                     IDC_END_MONTH,  IDC_END_DAY,     IDC_ACCOUNT};
  std::string* texts[] = {&m_strStartYear, &m_strStartMonth, &m_strStartDay, &m_strEndYear,
                          &m_strEndMonth,  &m_strEndDay,     &m_strAccount};
  const int checkIds[] = {IDC_UNREVIEWED, IDC_OWN_BOOK, IDC_COUNTER, IDC_DROP_CLOSING, IDC_DROP_TURNOVER};
  bool* checks[] = {&m_bUnreviewed, &m_bOwnBook, &m_bCounterAccount, &m_bDropLevelClosing,
                    &m_bDropZeroTurnover};
  for (int i = 0; i < 7; ++i) {
    if (save)
      *texts[i] = GetDlgItemText(ids[i]);
    else
      SetDlgItemText(ids[i], *texts[i]);
  }
  for (int i = 0; i < 5; ++i) {
    if (save)
      *checks[i] = Item<QCheckBox>(checkIds[i])->isChecked();
    else
      Item<QCheckBox>(checkIds[i])->setChecked(*checks[i]);
  }
}

void CBalQueryDlg::OnTurnoverChoice() {
  // Takes in what has been typed so far, since the UpdateData(false) at the end rewrites every
  // edit from the members.
  UpdateData(true);
  m_bBalanceOnly = Item<QRadioButton>(IDC_BALANCE_ONLY)->isChecked();
  for (int id : {IDC_START_YEAR, IDC_START_MONTH, IDC_START_DAY, IDC_DROP_TURNOVER})
    EnableDlgItem(id, !m_bBalanceOnly);
  // The box is cleared as well as disabled, so a balance table never carries this option. Going
  // back to the turnover form enables it again but does not restore the tick.
  if (m_bBalanceOnly) m_bDropZeroTurnover = false;
  UpdateData(false);
}

void CBalQueryDlg::OnBrowse() {
  UpdateData(true);
  // The picker works on a copy, so a cancelled choice leaves the account as it was typed.
  std::string code = m_strAccount;
  if (AccountPicker() && AccountPicker()(m_pDatabase, m_bDoubleEntry, code, this)) {
    m_strAccount = code;
    UpdateData(false);
  }
  GotoDlgCtrl(IDC_ACCOUNT);
}

bool CBalQueryDlg::OnCommand(int id) {
  switch (id) {
    case IDC_BALANCE_ONLY:
    case IDC_TURNOVER: OnTurnoverChoice(); return true;
    case IDC_BROWSE: OnBrowse(); return true;
    default: return CQzDlg::OnCommand(id);
  }
}

// Returns false in every case, so a check can report its message, move the focus and fail in one
// return statement.
bool CBalQueryDlg::Refuse(const std::string& message, int control) {
  platform::messageBox(message, "", platform::MsgButtons::Ok, platform::MsgIcon::Error);
  GotoDlgCtrl(control);
  return false;
}

// The checks run from the cheapest to those that query the database, and the first failure ends
// them. Dates and account are taken from the members, so the edits must have been exchanged before
// the call.
bool CBalQueryDlg::CheckData() {
  m_bBalanceOnly = Item<QRadioButton>(IDC_BALANCE_ONLY)->isChecked();
  const int sy = StrToInt(m_strStartYear), sm = StrToInt(m_strStartMonth), sd = StrToInt(m_strStartDay);
  const int ey = StrToInt(m_strEndYear), em = StrToInt(m_strEndMonth), ed = StrToInt(m_strEndDay);
  if (!m_bBalanceOnly) {
    if (sy < 1990 || sy > 9999) return Refuse("起始年度不合理，请重输！", IDC_START_YEAR);
    if (sm < 1 || sm > 12) return Refuse("起始月份不合理，请重输！", IDC_START_MONTH);
    // The month has been checked by now, so DaysInMonth only gets 1 to 12. Day 29 of February 2023
    // is refused, as that month has 28 days.
    if (sd < 1 || sd > DaysInMonth(sy, sm)) return Refuse("起始日不合理，请重输！", IDC_START_DAY);
    // Padding to a fixed width turns 2026, 3, 5 into "20260305", so the plain string comparisons
    // below follow date order.
    m_strStartDate = StrFormat("%04d%02d%02d", sy, sm, sd);
  }
  if (ey < 1990 || ey > 9999) return Refuse("终止年度不合理，请重输！", IDC_END_YEAR);
  if (em < 1 || em > 12) return Refuse("终止月份不合理，请重输！", IDC_END_MONTH);
  if (ed < 1 || ed > DaysInMonth(ey, em)) return Refuse("终止日不合理，请重输！", IDC_END_DAY);
  m_strEndDate = StrFormat("%04d%02d%02d", ey, em, ed);
  // A balance table has only an end date; its start edits are disabled and were not checked.
  // Copying the end date lets the range tests below serve both forms.
  if (m_bBalanceOnly) m_strStartDate = m_strEndDate;

  std::string first, last;
  try {
    // The bounds come from the file's own months 1 and 12, so the accounting year need not match
    // the calendar year.
    first = QzGetMonthDate(m_pDatabase, 1, false);
    last = QzGetMonthDate(m_pDatabase, 12, true);
  } catch (const platform::db::Error& e) {
    return Refuse(e.what(), IDC_START_YEAR);
  }
  if (m_strStartDate < first || m_strStartDate > last || m_strEndDate < first || m_strEndDate > last)
    return Refuse("输入时间已不在当前会计年度内，请重输！", IDC_START_YEAR);
  if (m_strStartDate > m_strEndDate) return Refuse("起始时间大于终止时间，请重输！", IDC_START_YEAR);

  if (!m_strAccount.empty()) {
    const std::string table = m_bDoubleEntry ? "Subt" : "XM";
    int count = 0;
    try {
      // Counts the account itself and the codes that continue it after a hyphen. For 1001 with
      // 1001-01 and 1001-02 the result is 3; an account without children gives 1 and an unknown
      // one 0, and both are refused. The hyphen keeps 10010 from counting as a child of 1001.
      count = DaoQueryInt(m_pDatabase, "Select Count(*) From " + table + " Where KNO=" +
                                           SqlQuote(m_strAccount) + " Or KNO Like " +
                                           SqlQuote(SqlLikeLiteral(m_strAccount) + "-*"));
    } catch (const platform::db::Error& e) {
      return Refuse(e.what(), IDC_ACCOUNT);
    }
    if (count <= 1) return Refuse("科目“" + m_strAccount + "”不存在或没有子科目，请重输！", IDC_ACCOUNT);
  }
  m_strLevel = Item<QRadioButton>(IDC_NEXT_LEVEL)->isChecked() ? "1" : "0";
  UpdateData(true);
  // Must follow UpdateData, which has just set m_bUnreviewed from the hidden box. Without double
  // entry the user's answer is in the counter-account box.
  if (!m_bDoubleEntry) m_bUnreviewed = m_bCounterAccount;
  return true;
}
