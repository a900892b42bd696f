/*
 * Lays out the search criteria dialog and keeps its controls and one CRecSearchCriteria in step,
 * so that the caption and SQL can be built from the criteria once the dialog ends with OK. The
 * constructor fills the criteria from a list of setting texts, and Settings writes them back in
 * the same order. Edits and option buttons are copied into the criteria as they change, and
 * ReadControls then decides from the criteria which buttons are usable. CheckData leaves the rules
 * to the criteria's own Check and turns the id it returns into a message and a focus move. The
 * account picker is one function shared by all instances of the dialog.
 */
#include "books/rec_search_dlg.h"

#include <algorithm>
#include <vector>

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "platform/services/services.h"
#include "ui/qz_edit.h"
#include "ui/qz_place_dlg.h"
#include "ui/qz_radio_keys.h"

namespace {

// The static inside the function is created on first use, so a picker can be set at any point of
// startup. It stays empty until SetAccountPicker is called.
CRecSearchDlg::AccountPicker& Picker() {
  static CRecSearchDlg::AccountPicker picker;
  return picker;
}

// A settings list shorter than nine entries is accepted: each missing entry reads as empty text.
// For the months that empty text replaces the defaults "1" and "12" of the criteria.
std::string At(const std::vector<std::string>& v, std::size_t i) {
  return i < v.size() ? v[i] : std::string();
}

}  // namespace

void CRecSearchDlg::SetAccountPicker(AccountPicker picker) { Picker() = std::move(picker); }

CRecSearchDlg::CRecSearchDlg(const std::vector<std::string>& settings, bool doubleEntry,
                             platform::db::Database* db, QWidget* parent)
    : CQzDlg(IDD, parent), m_pDatabase(db) {
  m_bEnterToNext = false;
  m_criteria.m_bDoubleEntry = doubleEntry;
  m_criteria.m_strSummary = At(settings, 0);
  m_criteria.m_strAccount = At(settings, 1);
  m_criteria.m_strAmountFrom = At(settings, 2);
  m_criteria.m_strAmountTo = At(settings, 3);
  m_criteria.m_strYearText = At(settings, 4);
  m_criteria.m_strStartMonth = At(settings, 5);
  m_criteria.m_strEndMonth = At(settings, 6);
  // Only "0" means by date; a missing or empty setting sorts by account.
  m_criteria.m_bSortByAccount = At(settings, 7) != "0";
  // Anything but "1" or "2", a missing setting too, becomes 3, either side.
  const std::string dir = At(settings, 8);
  m_criteria.m_nDirection = dir == "1" ? 1 : (dir == "2" ? 2 : 3);

  SetDialogFont(QStringLiteral("宋体"), 9);
  SetDialogSize(252, 150);
  setWindowTitle(QStringLiteral("模糊账页条件"));
  AddLabel(-1, QStringLiteral("摘要包含："), 10, 12, 48, 10);
  CQzEdit* summary = AddEdit(IDC_SUMMARY, 60, 10, 182, 13);
  summary->SetInputType(std::string("STRING NOT|[]'\" "));
  summary->SetLimitText(40);
  AddLabel(-1, QStringLiteral("账户代码："), 10, 30, 48, 10);
  CQzEdit* account = AddEdit(IDC_ACCOUNT, 60, 28, 120, 13);
  account->SetInputType("CLASSNOSTRING");
  account->SetLimitText(25);
  AddButton(IDC_BROWSE, QStringLiteral("浏览科目..."), 184, 27, 58, 15);
  AddLabel(-1, QStringLiteral("金　　额："), 10, 48, 48, 10);
  CQzEdit* from = AddEdit(IDC_AMOUNT_FROM, 60, 46, 80, 13);
  // These characters can still form texts that are no amount, such as "-" or ".", so Check tests
  // the whole text again.
  from->SetInputType("STRING 0123456789.-");
  AddLabel(-1, QStringLiteral("～"), 144, 48, 12, 10);
  CQzEdit* to = AddEdit(IDC_AMOUNT_TO, 160, 46, 82, 13);
  to->SetInputType("STRING 0123456789.-");
  AddLabel(-1, QStringLiteral("期　　间："), 10, 66, 48, 10);
  AddLabel(IDC_YEAR, QString::fromStdString(m_criteria.m_strYearText), 60, 66, 24, 10);
  AddLabel(-1, QStringLiteral("年"), 86, 66, 10, 10);
  CQzEdit* start = AddEdit(IDC_START_MONTH, 98, 64, 20, 13);
  start->SetLimitText(2);
  start->SetKeepWhole(true);  // a month cut short names another month
  AddLabel(-1, QStringLiteral("月　至"), 122, 66, 28, 10);
  CQzEdit* end = AddEdit(IDC_END_MONTH, 152, 64, 20, 13);
  end->SetLimitText(2);
  end->SetKeepWhole(true);
  AddLabel(-1, QStringLiteral("月"), 176, 66, 10, 10);
  AddGroup(-1, QStringLiteral("金额方向"), 10, 84, 114, 30);
  AddRadio(IDC_DEBIT, QStringLiteral("借方"), 16, 97, 32, 10);
  AddRadio(IDC_CREDIT, QStringLiteral("贷方"), 50, 97, 32, 10);
  AddRadio(IDC_ANY, QStringLiteral("自动"), 84, 97, 34, 10);
  AddGroup(-1, QStringLiteral("排序"), 130, 84, 112, 30);
  AddRadio(IDC_BY_DATE, QStringLiteral("按日期"), 136, 97, 46, 10);
  AddRadio(IDC_BY_ACCOUNT, QStringLiteral("按科目"), 186, 97, 50, 10);
  AddButton(IDC_OPEN, QStringLiteral("打开"), 136, 124, 50, 16, true);
  AddButton(IDCANCEL, QStringLiteral("关闭"), 192, 124, 50, 16);
  // textEdited reports typing but not setText. The account edit is left out because its own
  // handler below also changes the sort.
  for (int id : {IDC_SUMMARY, IDC_AMOUNT_TO, IDC_START_MONTH, IDC_END_MONTH, IDC_AMOUNT_FROM})
    connect(Item<QLineEdit>(id), &QLineEdit::textEdited, this, [this] {
      UpdateData(true);
      ReadControls();
    });
  // Each edit of the code resets the sort: by account while there is a code, by date once it is
  // empty. This must follow UpdateData, which has just read the sort from the radios.
  connect(Item<QLineEdit>(IDC_ACCOUNT), &QLineEdit::textEdited, this, [this] {
    UpdateData(true);
    // Only the sort radios are set: refilling the edits would move the
    // caret of the code being typed to its end.
    m_criteria.m_bSortByAccount = !m_criteria.m_strAccount.empty();
    Item<QRadioButton>(IDC_BY_DATE)->setChecked(!m_criteria.m_bSortByAccount);
    Item<QRadioButton>(IDC_BY_ACCOUNT)->setChecked(m_criteria.m_bSortByAccount);
    ReadControls();
  });
  // The arrow keys move within a group of option buttons and choose the one
  // they reach, so that the option with the focus is the one searched by.
  new CQzRadioArrowKeys(this, {Item<QRadioButton>(IDC_DEBIT), Item<QRadioButton>(IDC_CREDIT),
                               Item<QRadioButton>(IDC_ANY)});
  new CQzRadioArrowKeys(this,
                        {Item<QRadioButton>(IDC_BY_DATE), Item<QRadioButton>(IDC_BY_ACCOUNT)});
  SetDefID(IDC_OPEN);
}

bool CRecSearchDlg::OnInitDialog() {
  CQzDlg::OnInitDialog();
  UpdateData(false);
  ReadControls();
  // This is evaluated as the dialog opens, so the picker has to be set before then.
  EnableDlgItem(IDC_BROWSE, static_cast<bool>(Picker()));
  return true;
}

// With save the controls are copied into the criteria, otherwise the criteria into the controls.
// The year is not exchanged, being a label that the user cannot edit.
void CRecSearchDlg::DoDataExchange(bool save) {
  struct Text {
    int id;
    std::string* member;
  } texts[] = {{IDC_SUMMARY, &m_criteria.m_strSummary},
               {IDC_ACCOUNT, &m_criteria.m_strAccount},
               {IDC_AMOUNT_FROM, &m_criteria.m_strAmountFrom},
               {IDC_AMOUNT_TO, &m_criteria.m_strAmountTo},
               {IDC_START_MONTH, &m_criteria.m_strStartMonth},
               {IDC_END_MONTH, &m_criteria.m_strEndMonth}};
  for (const Text& t : texts) {
    if (save)
      *t.member = GetDlgItemText(t.id);
    else
      SetDlgItemText(t.id, *t.member);
  }
  auto radio = [this](int id) { return Item<QRadioButton>(id); };
  if (save) {
    m_criteria.m_nDirection = radio(IDC_DEBIT)->isChecked() ? 1 : (radio(IDC_CREDIT)->isChecked() ? 2 : 3);
    m_criteria.m_bSortByAccount = radio(IDC_BY_ACCOUNT)->isChecked();
  } else {
    radio(IDC_DEBIT)->setChecked(m_criteria.m_nDirection == 1);
    radio(IDC_CREDIT)->setChecked(m_criteria.m_nDirection == 2);
    radio(IDC_ANY)->setChecked(m_criteria.m_nDirection != 1 && m_criteria.m_nDirection != 2);
    radio(IDC_BY_DATE)->setChecked(!m_criteria.m_bSortByAccount);
    radio(IDC_BY_ACCOUNT)->setChecked(m_criteria.m_bSortByAccount);
  }
}

// Works from m_criteria and not from the widgets, so a handler must store the controls first.
// Months and direction alone do not enable the open button; a summary, an account or an amount is
// needed. Sorting can be chosen only while there is an account code.
void CRecSearchDlg::ReadControls() {
  const CRecSearchCriteria& c = m_criteria;
  EnableDlgItem(IDC_OPEN, !c.m_strSummary.empty() || !c.m_strAccount.empty() ||
                              !c.m_strAmountFrom.empty() || !c.m_strAmountTo.empty());
  EnableDlgItem(IDC_BY_DATE, !c.m_strAccount.empty());
  EnableDlgItem(IDC_BY_ACCOUNT, !c.m_strAccount.empty());
}

bool CRecSearchDlg::CheckData() {
  std::string message;
  // The first pass skips the search for a matching record, so that wrong input is reported without
  // the wait window.
  int id = m_criteria.Check(m_pDatabase, &message, false);
  if (id == 0) {
    // Looking for a matching record reads the whole year's records when
    // none matches (half a second or more on a busy year): the wait window
    // shows meanwhile and is gone before any message.
    const auto wait = CQzWaitDlg::WhenOnScreen();
    // Here requireMatch takes its default of true; when nothing matches, the id returned is that
    // of the summary.
    id = m_criteria.Check(m_pDatabase, &message);
  }
  // Check removes the spaces from the summary, so "a b" is shown again as "ab", the text actually
  // searched for.
  UpdateData(false);
  if (id == 0) return true;
  platform::messageBox(message, "Ravonel软件", platform::MsgButtons::Ok,
                       platform::MsgIcon::Warning);
  // The ids Check returns are the criteria's own constants; they must stay equal to the control
  // ids here, as 1105 is for the second amount in both.
  GotoDlgCtrl(id);
  return false;
}

bool CRecSearchDlg::OnCommand(int id) {
  switch (id) {
    case IDC_OPEN:
      OnOK();
      return true;
    case IDC_DEBIT:
    case IDC_CREDIT:
    case IDC_ANY:
      // Relies on the three ids being consecutive and in this order: 1183 gives 1, 1184 gives 2
      // and 1185 gives 3.
      m_criteria.m_nDirection = id - IDC_DEBIT + 1;
      UpdateData(false);
      return true;
    case IDC_BY_DATE:
    case IDC_BY_ACCOUNT:
      m_criteria.m_bSortByAccount = id == IDC_BY_ACCOUNT;
      UpdateData(false);
      return true;
    case IDC_BROWSE: {
      // Stores the typed code first, since the picker is given it as its starting point.
      UpdateData(true);
      std::string code;
      // If the picker returns false the criteria stay as they were; the focus goes to the account
      // edit in both cases.
      if (Picker() && Picker()(m_criteria.m_bDoubleEntry, m_pDatabase, m_criteria.m_strAccount, &code)) {
        m_criteria.m_strAccount = code;
        m_criteria.m_bSortByAccount = !code.empty();
        UpdateData(false);
        ReadControls();
      }
      GotoDlgCtrl(IDC_ACCOUNT);
      return true;
    }
    default:
      return CQzDlg::OnCommand(id);
  }
}

bool CRecSearchDlg::BuildQuery(std::string* caption, std::string* sql) {
  // On any result but OK, neither output is written.
  if (DoModal() != IDOK) return false;
  *caption = m_criteria.Caption(m_pDatabase);
  *sql = m_criteria.SearchSql();
  return true;
}

// The order must match the indexes the constructor reads, from summary at 0 to direction at 8.
// Double entry is not among them; it is passed to the constructor separately.
std::vector<std::string> CRecSearchDlg::Settings() const {
  const CRecSearchCriteria& c = m_criteria;
  return {c.m_strSummary,   c.m_strAccount,  c.m_strAmountFrom,
          c.m_strAmountTo,  c.m_strYearText, c.m_strStartMonth,
          c.m_strEndMonth,  c.m_bSortByAccount ? "1" : "0",
          std::to_string(c.m_nDirection)};
}
