/*
 * Two Qt dialogs that collect and check user input around the interest calculation. CInterestDlg
 * gathers the period, account, rate and options, and Query runs it and hands the checked values
 * back through pointers. CInterestPostDlg gathers the booking date and summary for posting, which
 * GetResult returns. In both, each edit the user makes copies the controls into the members
 * through UpdateData and DoDataExchange, and CheckData works on those members and builds the
 * 8-digit dates. The rate is held as an exact daily value beside its text, so that changing the
 * unit or rounding the display does not alter it.
 */
#include "books/interest_dlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "books/books_dlg.h"
#include "foundation/dao_query.h"
#include "foundation/qz_data.h"
#include "foundation/qz_date.h"
#include "foundation/qz_format.h"
#include "foundation/qz_month.h"
#include "foundation/qz_number.h"
#include "ledger/xm_account_dlg.h"
#include "platform/db/database.h"
#include "platform/services/services.h"
#include "ui/qz_edit.h"
#include "foundation/qz_app_services.h"
#include "foundation/qz_string.h"

namespace {


// Reads the leading number and ignores what follows it; a text that is empty or does not start
// with a number gives 0, which the rate check in CheckData then refuses.
double ReadDouble(const std::string& s) {
  double v = 0;
  return std::sscanf(s.c_str(), "%lf", &v) == 1 ? v : 0;
}

// Parts of positive whole numbers joined by "-".
bool IsAccountCode(const std::string& code) {
  // With a "-" at either end refused here, a "-" found in the loop has a character after it, so
  // code[i + 1] stays in range. "1-02" passes; "1--2" and "1-" do not.
  if (code.empty() || code.front() == '-' || code.back() == '-') return false;
  for (std::size_t i = 0; i < code.size(); ++i) {
    const char c = code[i];
    if (c == '-') {
      if (code[i + 1] == '-') return false;
    } else if (c < '0' || c > '9') {
      return false;
    }
  }
  return true;
}

// Qt emits textEdited for the user's typing only, not for setText, so filling the edits from the
// members does not come back here as a change. An empty `after` is allowed and skipped.
void ConnectEdits(CQzDlg* dlg, std::initializer_list<int> ids, const std::function<void()>& after) {
  for (int id : ids)
    QObject::connect(dlg->Item<CQzEdit>(id), &QLineEdit::textEdited, dlg, [dlg, after] {
      // Every change of an edit updates the members at once.
      dlg->UpdateData(true);
      if (after) after();
    });
}

}  // namespace

// Turns a daily rate into the rate per day (0), month (1) or year (2). The yearly case passes both
// steps: 0.1 becomes 3, then 36. Called with 1.0 it gives the bare factor, which DailyRate uses to
// convert back.
double InterestRateInUnit(double daily, int unit) {
  if (unit >= 1) daily *= 30;
  if (unit == 2) daily *= 12;
  return daily;
}

std::string InterestRateText(double rate) {
  // Up to 4 decimals; a rate that has a few more (one typed as 0.00015)
  // shows them all, as rounded it would read back as another rate or,
  // below 0.00005, as none.
  int decimals = 4;
  for (int d = 4; d <= 8; ++d) {
    // Takes the fewest decimals, from 4 to 8, whose rounding still gives the rate; the tolerance
    // is relative so that tiny rates are not taken as equal to 0. 0.00015 fails at 4 and stops at
    // 5. A rate that fits none, such as 0.2 / 30, keeps 4 and shows as 0.0067.
    if (std::fabs(RoundTo(rate, d) - rate) <= std::fabs(rate) * 1e-12) {
      decimals = d;
      break;
    }
  }
  std::string s = FormatNumber(rate, 0, 0, decimals, 0);
  // Grouping commas must go, because ReadDouble stops at the first one: "1,234" would read back as
  // 1.
  s.erase(std::remove(s.begin(), s.end(), ','), s.end());
  return s;
}

// ---------------------------------------------------------------------------
// 866

CInterestDlg::CInterestDlg(int doubleEntry, platform::db::Database* db, const std::string& code,
                           const std::string& start, const std::string& end, int unit, double rate,
                           int direction, int method, int allLevels, int statusA, int statusB,
                           int dropZero, QWidget* parent)
    : CQzDlg(IDD, parent),
      m_nDoubleEntry(doubleEntry),
      m_pDatabase(db),
      m_strAccount(code),
      m_nUnit(std::clamp(unit, 0, 2)),
      m_bDebit(direction != 0),
      m_bCredit(direction == 0),
      m_bEqualMonths(method != 0),
      m_bActualMonths(method == 0),
      m_bNextLevel(allLevels == 0),
      m_bAllLevels(allLevels != 0),
      m_bUnreviewed(statusA != 0),
      m_bOwnBook(statusB != 0),
      m_bCounter(statusA != 0),
      m_bDropZero(dropZero != 0),
      m_dDailyRate(rate) {
  m_bEnterToNext = false;
  // Cuts the 8-digit text by position: "20240131" gives "2024", "01" and "31".
  m_strStartYear = StrPart(start, 0, 4);
  m_strStartMonth = StrPart(start, 4, 2);
  m_strStartDay = StrPart(start, 6, 2);
  m_strEndYear = StrPart(end, 0, 4);
  m_strEndMonth = StrPart(end, 4, 2);
  m_strEndDay = StrPart(end, 6, 2);
  // Both texts start equal, which tells DailyRate that nothing was typed, so it returns the exact
  // rate passed in and not the rounded text.
  m_strRate = m_strShownRate = InterestRateText(InterestRateInUnit(rate, m_nUnit));

  SetDialogFont(QStringLiteral("宋体"), 9);
  SetDialogSize(222, 190);
  AddLabel(-1, QStringLiteral("输入下列条件"), 8, 6, 120, 10);

  AddBooksDateRow(this, 52, 20, 40, QStringLiteral("起息时间:"), IDC_START_YEAR, IDC_START_MONTH,
                  IDC_START_DAY);
  AddBooksDateRow(this, 52, 37, 40, QStringLiteral("止息时间:"), IDC_END_YEAR, IDC_END_MONTH,
                  IDC_END_DAY);
  AddLabel(-1, QStringLiteral("账户代码:"), 10, 56, 40, 10);
  CQzEdit* account = AddEdit(IDC_ACCOUNT, 52, 54, 110, 13);
  account->SetInputType("CLASSNOSTRING", -1, 25);
  account->SetLimitText(25);
  AddButton(IDC_BROWSE, QStringLiteral("浏览..."), 166, 53, 48, 15);
  AddLabel(-1, QStringLiteral("利    率:"), 10, 73, 40, 10);
  CQzEdit* rateEdit = AddEdit(IDC_RATE, 52, 71, 60, 13);
  rateEdit->SetInputType("NUMBER 0123456789.");
  rateEdit->SetLimitText(16);
  AddLabel(-1, QStringLiteral("‰"), 114, 73, 10, 10);
  auto* units = new QComboBox;
  AddControl(IDC_UNIT, units, 126, 71, 88, 13);
  AddGroup(-1, QStringLiteral("计息方法"), 8, 90, 100, 26);
  QRadioButton* equal = AddRadio(IDC_EQUAL_MONTHS, QStringLiteral("等月法"), 16, 101, 40, 11);
  QRadioButton* actual = AddRadio(IDC_ACTUAL_MONTHS, QStringLiteral("实月法"), 60, 101, 40, 11);
  AddGroup(-1, QStringLiteral("余额方向"), 114, 90, 100, 26);
  QRadioButton* debit = AddRadio(IDC_DEBIT, QStringLiteral("借"), 122, 101, 36, 11);
  QRadioButton* credit = AddRadio(IDC_CREDIT, QStringLiteral("贷"), 166, 101, 36, 11);
  AddGroup(-1, QStringLiteral("账户"), 8, 120, 100, 26);
  QRadioButton* next = AddRadio(IDC_NEXT_LEVEL, QStringLiteral("下一级"), 16, 131, 40, 11);
  QRadioButton* all = AddRadio(IDC_ALL_LEVELS, QStringLiteral("所有下级"), 60, 131, 46, 11);
  AddGroup(-1, QStringLiteral("账簿记录状态"), 114, 120, 100, 26);
  AddCheck(IDC_OWN_BOOK, QStringLiteral("本账"), 122, 131, 36, 11);
  AddCheck(IDC_COUNTER, QStringLiteral("对方账户"), 160, 131, 50, 11);
  // Shares its place with the IDC_OWN_BOOK box; OnInitDialog hides one of the two, depending on
  // m_nDoubleEntry.
  AddCheck(IDC_UNREVIEWED, QStringLiteral("&P.包含未复核凭证"), 122, 131, 88, 11);
  AddCheck(IDC_DROP_ZERO, QStringLiteral("去掉利息为零的账户"), 10, 152, 120, 11);
  AddButton(IDC_OK, QStringLiteral("&S.确认"), 110, 170, 50, 15, true);
  AddButton(IDCANCEL, QStringLiteral("&X.取消"), 164, 170, 50, 15);
  // Qt treats auto-exclusive radio buttons under one parent as a single set. A group for each pair
  // keeps the three choices independent; without them, choosing a balance direction could clear
  // the interest method.
  for (auto [a, b] : {std::pair{equal, actual}, std::pair{debit, credit}, std::pair{next, all}}) {
    auto* group = new QButtonGroup(this);
    group->addButton(a);
    group->addButton(b);
  }
  ConnectEdits(this,
               {IDC_START_YEAR, IDC_START_MONTH, IDC_START_DAY, IDC_END_YEAR, IDC_END_MONTH, IDC_END_DAY,
                IDC_ACCOUNT, IDC_RATE},
               nullptr);
}

// Shows the message, moves to the control at fault and returns false, so a check can report and
// fail in one return statement.
bool CInterestDlg::Refuse(const std::string& message, int control) {
  platform::messageBox(message, kQzMessageCaption, platform::MsgButtons::Ok, platform::MsgIcon::Error);
  GotoDlgCtrl(control);
  return false;
}

bool CInterestDlg::OnInitDialog() {
  CQzDlg::OnInitDialog();
  setWindowTitle(QStringLiteral("Ravonel软件(利息计算)"));
  // Double entry keeps the unreviewed box and hides the other two; otherwise the own-book and
  // counter boxes stay. Hidden boxes are disabled too, but DoDataExchange still reads and writes
  // them.
  GetDlgItem(m_nDoubleEntry ? IDC_OWN_BOOK : IDC_UNREVIEWED)->setVisible(false);
  EnableDlgItem(m_nDoubleEntry ? IDC_OWN_BOOK : IDC_UNREVIEWED, false);
  if (m_nDoubleEntry) {
    GetDlgItem(IDC_COUNTER)->setVisible(false);
    EnableDlgItem(IDC_COUNTER, false);
  }
  auto refuseOpen = [this](const char* message) {
    platform::messageBox(message, kQzMessageCaption, platform::MsgButtons::Ok, platform::MsgIcon::Error);
    // The dialog is being shown: it ends as soon as its loop runs.
    QTimer::singleShot(0, this, [this] { EndDialog(IDCANCEL); });
    return false;
  };
  int accounts = 0, records = 0;
  try {
    accounts = DaoQueryInt(m_pDatabase, std::string("Select Count(*) From ") + (m_nDoubleEntry ? "Subt" : "XM"));
    // Only whether there is a record matters: the first one found answers,
    // where counting them all reads the whole year before the dialog opens.
    if (accounts > 0)
      records =
          DaoQueryInt(m_pDatabase, std::string("Select Top 1 1 From ") +
                                       (m_nDoubleEntry ? "P0 Where MK='4'" : "PX Where MK='4'"));
  } catch (const platform::db::Error& e) {
    return refuseOpen(e.what());
  }
  // Accounts are tested first because `records` is left at 0 when there are none, and the second
  // message would then give the wrong reason.
  if (accounts == 0) return refuseOpen("本年度未建立账户无需计息！");
  if (records == 0) return refuseOpen("本年度无任何数据，无需计息！");
  auto* units = Item<QComboBox>(IDC_UNIT);
  // Each item has to begin with its unit digit, which OnUnitChange reads from the text, and stand
  // at that index, which setCurrentIndex relies on.
  units->addItems({QStringLiteral("0 日利率"), QStringLiteral("1 月利率"), QStringLiteral("2 年利率")});
  units->setCurrentIndex(m_nUnit);
  connect(units, &QComboBox::activated, this, [this](int) { OnUnitChange(); });
  UpdateData(false);
  GotoDlgCtrl(IDC_START_YEAR);
  return true;
}

// Moves values between controls and members, into the members when `save` is true. The id and
// pointer arrays are matched by position, so a new entry must go to the same place in both and the
// loop count must follow.
void CInterestDlg::DoDataExchange(bool save) {
  const int ids[] = {IDC_START_YEAR, IDC_START_MONTH, IDC_START_DAY, IDC_END_YEAR,
                     IDC_END_MONTH,  IDC_END_DAY,     IDC_ACCOUNT,   IDC_RATE};
  std::string* texts[] = {&m_strStartYear, &m_strStartMonth, &m_strStartDay, &m_strEndYear,
                          &m_strEndMonth,  &m_strEndDay,     &m_strAccount,  &m_strRate};
  for (int i = 0; i < 8; ++i) {
    if (save)
      *texts[i] = GetDlgItemText(ids[i]);
    else
      SetDlgItemText(ids[i], *texts[i]);
  }
  const int buttonIds[] = {IDC_DEBIT,      IDC_CREDIT,     IDC_EQUAL_MONTHS, IDC_ACTUAL_MONTHS,
                           IDC_NEXT_LEVEL, IDC_ALL_LEVELS, IDC_UNREVIEWED,   IDC_OWN_BOOK,
                           IDC_COUNTER,    IDC_DROP_ZERO};
  bool* values[] = {&m_bDebit,     &m_bCredit,     &m_bEqualMonths, &m_bActualMonths, &m_bNextLevel,
                    &m_bAllLevels, &m_bUnreviewed, &m_bOwnBook,     &m_bCounter,      &m_bDropZero};
  // The two flags of a radio pair must be opposites when loading: Qt does not let the checked
  // button of an exclusive group be unchecked directly, so it is the true flag of the pair that
  // moves the mark.
  for (int i = 0; i < 10; ++i) {
    auto* button = Item<QAbstractButton>(buttonIds[i]);
    if (save)
      *values[i] = button->isChecked();
    else
      button->setChecked(*values[i]);
  }
}

// Converts the text only if it differs from the one last shown, and otherwise returns the stored
// rate, free of display rounding. With the yearly unit, a typed "3.6" gives 3.6 / 360 = 0.01. The
// members must be up to date with the controls before the call.
double CInterestDlg::DailyRate() {
  if (m_strRate != m_strShownRate) {
    // A typed rate, in the unit shown.
    m_dDailyRate = ReadDouble(m_strRate) / InterestRateInUnit(1.0, m_nUnit);
    // Marks the text as taken over, so further calls return the stored rate until the text changes
    // again.
    m_strShownRate = m_strRate;
  }
  return m_dDailyRate;
}

void CInterestDlg::OnUnitChange() {
  UpdateData(true);
  // Must run before m_nUnit changes, because a typed rate is still in the old unit. A monthly 3
  // gives 0.1 daily and then shows as 36 for the year; read after the switch it would count as 3
  // per year.
  const double daily = DailyRate();
  const std::string item = Item<QComboBox>(IDC_UNIT)->currentText().toStdString();
  const int unit = item.empty() ? 0 : item[0] - '0';
  m_nUnit = std::clamp(unit, 0, 2);
  // The exact daily rate stays; only the text shown follows the unit.
  m_strRate = m_strShownRate = InterestRateText(InterestRateInUnit(daily, m_nUnit));
  UpdateData(false);
}

void CInterestDlg::OnBrowse() {
  // Picks up the code as typed, since it is passed to the account list as the starting point.
  UpdateData(true);
  // The account list in its picking mode, starting at the typed code.
  CQzAccountDlg dlg(m_nDoubleEntry, m_pDatabase, 3, m_strAccount, false, false, false, false, false,
                    false, false, 5, false, this);
  // A runner set in m_fnRunAccountDlg takes the place of the modal loop and supplies the answer.
  // The code is taken over only on IDOK; any other answer leaves the typed one.
  const int answer = m_fnRunAccountDlg ? m_fnRunAccountDlg(dlg) : dlg.DoModal();
  if (answer == IDOK) {
    m_strAccount = dlg.m_strCode;
    SetDlgItemText(IDC_ACCOUNT, m_strAccount);
  }
  GotoDlgCtrl(IDC_ACCOUNT);
}

bool CInterestDlg::OnCommand(int id) {
  switch (id) {
    case IDC_OK: OnOK(); return true;
    case IDC_BROWSE: OnBrowse(); return true;
    default: return CQzDlg::OnCommand(id);
  }
}

// Stops at the first failing input. On the way it builds m_strStartDate and m_strEndDate, which
// Query returns.
bool CInterestDlg::CheckData() {
  const int sy = StrScanInt(m_strStartYear), sm = StrScanInt(m_strStartMonth), sd = StrScanInt(m_strStartDay);
  const int ey = StrScanInt(m_strEndYear), em = StrScanInt(m_strEndMonth), ed = StrScanInt(m_strEndDay);
  if (sy < 1990 || sy > 9999) return Refuse("起息日的年度不合理，请重输!", IDC_START_YEAR);
  if (sm < 1 || sm > 12) return Refuse("起息日的月份不合理，请重输!", IDC_START_MONTH);
  // Needs a year and month already found valid, as the length of the month depends on both: 29
  // February passes in 2024 but not in 2023.
  if (sd < 1 || sd > DaysInMonth(sy, sm)) return Refuse("起息日的日不合理，请重输!", IDC_START_DAY);
  if (ey < 1990 || ey > 9999) return Refuse("止息日的年度不合理，请重输!", IDC_END_YEAR);
  if (em < 1 || em > 12) return Refuse("止息日的月份不合理，请重输!", IDC_END_MONTH);
  if (ed < 1 || ed > DaysInMonth(ey, em)) return Refuse("止息日的日不合理，请重输!", IDC_END_DAY);
  // 2024, 3 and 5 give 20240305. The year has four digits by now, so the text is 8 digits long and
  // the text comparison below follows date order.
  m_strStartDate = StrFormat("%ld", static_cast<long>(sy) * 10000 + sm * 100 + sd);
  m_strEndDate = StrFormat("%ld", static_cast<long>(ey) * 10000 + em * 100 + ed);
  // Equal dates are refused as well: the end day is not counted, so the period would have no days.
  if (!(m_strEndDate > m_strStartDate)) return Refuse("止息日不合理，请重输!", IDC_END_YEAR);
  // An empty code is valid and stands for the top level, so it skips the lookups.
  if (!m_strAccount.empty()) {
    int count = 0;
    // A malformed code is not looked up; count stays 0 and it gets the same message as an unknown
    // account.
    if (IsAccountCode(m_strAccount)) {
      try {
        // Finds the account itself or anything below it. The "-" before the wildcard keeps
        // neighbours out: "1-2" matches "1-2-1" but not "1-20". The "*" is added after
        // SqlLikeLiteral so that it still works as a wildcard.
        count = DaoQueryInt(m_pDatabase, std::string("Select Count(*) From ") +
                                             (m_nDoubleEntry ? "Subt" : "XM") + " Where KNO=" +
                                             SqlQuote(m_strAccount) + " Or KNO Like " +
                                             SqlQuote(SqlLikeLiteral(m_strAccount) + "-*"));
      } catch (const platform::db::Error& e) {
        return Refuse(e.what(), IDC_ACCOUNT);
      }
    }
    if (count <= 0) return Refuse("指定账户不存在，请重输!", IDC_ACCOUNT);
    // Interest is computed for the accounts below the one given: a
    // lowest-level account has none, and its table would stay empty.
    try {
      count = DaoQueryInt(m_pDatabase, std::string("Select Count(*) From ") +
                                           (m_nDoubleEntry ? "Subt" : "XM") + " Where KNO Like " +
                                           SqlQuote(SqlLikeLiteral(m_strAccount) + "-*"));
    } catch (const platform::db::Error& e) {
      return Refuse(e.what(), IDC_ACCOUNT);
    }
    if (count <= 0) return Refuse("指定账户没有下级账户，请重输!", IDC_ACCOUNT);
  }
  if (ReadDouble(m_strRate) < 0.000001)
    return Refuse("日利率是一个千分数，且不得小于或等“0”，请重输!", IDC_RATE);
  // Without double entry the user sees the counter box, while the unreviewed box is hidden. The
  // copy lets m_bUnreviewed carry the choice in both modes; a later UpdateData(true) would
  // overwrite it from the hidden box.
  if (!m_nDoubleEntry) m_bUnreviewed = m_bCounter;
  return true;
}

// Returns 1 after IDOK and 0 otherwise, in which case the outputs are left untouched. *rate is the
// daily rate whatever unit is shown; *unit only tells which unit the user chose.
int CInterestDlg::Query(std::string* code, std::string* start, std::string* end, int* direction,
                        int* method, double* rate, int* unit) {
  if (DoModal() != IDOK) return 0;
  *code = m_strAccount;
  *start = m_strStartDate;
  *end = m_strEndDate;
  *direction = m_bDebit ? 1 : 0;
  *method = m_bEqualMonths ? 1 : 0;
  *rate = DailyRate();
  *unit = m_nUnit;
  return 1;
}

// ---------------------------------------------------------------------------
// 867

CInterestPostDlg::CInterestPostDlg(platform::db::Database* db, const std::string& date, QWidget* parent)
    : CQzDlg(IDD, parent, 635), m_pDatabase(db), m_strSummary("利息") {
  int y = 0, m = 0, d = 0;
  // "20240305" fills in "2024", "3" and "5", without leading zeros. If three numbers cannot be
  // read, the date boxes stay empty and OK is disabled until they are filled.
  if (std::sscanf(date.c_str(), "%4d%2d%2d", &y, &m, &d) == 3) {
    m_strYear = StrFormat("%d", y);
    m_strMonth = StrFormat("%d", m);
    m_strDay = StrFormat("%d", d);
  }
  SetDialogFont(QStringLiteral("宋体"), 9);
  // The summary box shows a summary of 40 bytes (20 Chinese characters) whole.
  SetDialogSize(208, 84);
  AddLabel(-1, QStringLiteral("输入下列相关内容"), 8, 6, 120, 10);
  AddLabel(-1, QStringLiteral("记账日期:"), 10, 24, 40, 10);
  CQzEdit* year = AddEdit(IDC_YEAR, 52, 22, 28, 13);
  AddLabel(-1, QStringLiteral("年"), 82, 24, 10, 10);
  CQzEdit* month = AddEdit(IDC_MONTH, 94, 22, 18, 13);
  AddLabel(-1, QStringLiteral("月"), 114, 24, 10, 10);
  CQzEdit* day = AddEdit(IDC_DAY, 126, 22, 18, 13);
  AddLabel(-1, QStringLiteral("日"), 146, 24, 10, 10);
  year->SetInputType("STRING DIGIT", 4);
  year->SetLimitText(4);
  for (CQzEdit* e : {month, day}) {
    e->SetInputType("STRING DIGIT", 2);
    e->SetLimitText(2);
  }
  AddLabel(-1, QStringLiteral("摘    要:"), 10, 42, 40, 10);
  CQzEdit* summary = AddEdit(IDC_SUMMARY, 52, 40, 148, 13);
  summary->SetInputType("STRING NOT |[]'\"");
  summary->SetLimitText(40);
  AddButton(IDC_OK, QStringLiteral("&S.确认"), 96, 62, 50, 15, true);
  AddButton(IDCANCEL, QStringLiteral("&X.取消"), 150, 62, 50, 15);
  ConnectEdits(this, {IDC_YEAR, IDC_MONTH, IDC_DAY, IDC_SUMMARY}, nullptr);
}

bool CInterestPostDlg::OnInitDialog() {
  CQzDlg::OnInitDialog();
  setWindowTitle(QStringLiteral("Ravonel软件(利息记账)"));
  UpdateData(false);
  return true;
}

// Runs on loading as well as on each edit, so the state of the OK button is right from the first
// display on.
void CInterestPostDlg::DoDataExchange(bool save) {
  const int ids[] = {IDC_YEAR, IDC_MONTH, IDC_DAY, IDC_SUMMARY};
  std::string* texts[] = {&m_strYear, &m_strMonth, &m_strDay, &m_strSummary};
  for (int i = 0; i < 4; ++i) {
    if (save)
      *texts[i] = GetDlgItemText(ids[i]);
    else
      SetDlgItemText(ids[i], *texts[i]);
  }
  // OK follows the typing: only with all four texts.
  EnableDlgItem(IDC_OK, !m_strYear.empty() && !m_strMonth.empty() && !m_strDay.empty() &&
                            !m_strSummary.empty());
}

bool CInterestPostDlg::Refuse(const std::string& message, int control) {
  platform::messageBox(message, kQzMessageCaption, platform::MsgButtons::Ok, platform::MsgIcon::Error);
  GotoDlgCtrl(control);
  return false;
}

bool CInterestPostDlg::OnCommand(int id) {
  if (id == IDC_OK) {
    OnOK();
    return true;
  }
  return CQzDlg::OnCommand(id);
}

bool CInterestPostDlg::CheckData() {
  const int y = StrScanInt(m_strYear), m = StrScanInt(m_strMonth), d = StrScanInt(m_strDay);
  if (y < 1990 || y > 9999) return Refuse("记账日期的年度不合理，请重输!", IDC_YEAR);
  if (m < 1 || m > 12) return Refuse("记账日期的月份不合理，请重输!", IDC_MONTH);
  if (d < 1 || d > DaysInMonth(y, m)) return Refuse("记账日期的日不合理，请重输!", IDC_DAY);
  // The widths pad with blanks, which the next line turns into zeros: "2024 3 5" becomes
  // "20240305". Without that, the text comparison with the year's limits would go wrong.
  std::string date = StrFormat("%4d%2d%2d", y, m, d);
  std::replace(date.begin(), date.end(), ' ', '0');
  std::string first, last;
  try {
    // The lower and upper limits of the booking date, both inclusive. They are compared as texts,
    // so they have to be in the same 8-digit form as `date`.
    first = QzGetMonthDate(m_pDatabase, 1, false);
    last = QzGetMonthDate(m_pDatabase, 12, true);
  } catch (const platform::db::Error& e) {
    return Refuse(e.what(), IDC_YEAR);
  }
  if (date < first || date > last) return Refuse("记账日期已不在当前注册年度内，请重输!", IDC_YEAR);
  // A summary of blanks only reads back as none in the books.
  if (std::string summary = m_strSummary; StrTrimMode(summary, 0))
    return Refuse("摘要不能为空，请重输!", IDC_SUMMARY);
  // Stored only once every check has passed, so a refused input does not change the date GetResult
  // returns.
  m_strDate = date;
  return true;
}

// Meaningful after CheckData has succeeded, which sets the date. The summary comes back as typed,
// outer blanks included, because the check trims only a copy.
void CInterestPostDlg::GetResult(std::string* date, std::string* summary) const {
  *date = m_strDate;
  *summary = m_strSummary;
}
