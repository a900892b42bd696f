/*
 * Asks which double-entry subject, ledger account and month to compare, and hands the choice back
 * in the dialog's members. The two sides share one path: the same index picks the entry in the
 * control id tables, m_subject and m_bInclude. A code enters m_subject by typing, browsing or the
 * data exchange, and ReadName then looks up its name in that side's table. CheckData repeats both
 * lookups and writes m_strMonth, which until then keeps the constructor's value.
 */
#include "books/cash_check_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>

#include "foundation/qz_format.h"
#include "foundation/qz_number.h"
#include "ledger/xm_account_dlg.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/services/services.h"
#include "ui/qz_edit.h"

namespace {

constexpr const char* kCaption = "会计与出纳对账单";
constexpr int kCodeIds[2] = {CCashCheckDlg::IDC_CODE0, CCashCheckDlg::IDC_CODE1};
constexpr int kNameIds[2] = {CCashCheckDlg::IDC_NAME0, CCashCheckDlg::IDC_NAME1};
constexpr int kIncludeIds[2] = {CCashCheckDlg::IDC_INCLUDE0, CCashCheckDlg::IDC_INCLUDE1};

// The mnemonic of a group caption ("&F.复式账") moves the focus to the code
// edit of the group. The group's controls are the dialog's own, not the
// group's children, so the group box alone would find nothing to focus.
class GroupMnemonic : public QObject {
 public:
  // The group box is the QObject parent and deletes this filter with itself; the target edit is
  // only pointed to.
  GroupMnemonic(QGroupBox* group, QLineEdit* target) : QObject(group), m_target(target) {
    group->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Shortcut) return QObject::eventFilter(watched, event);
    m_target->setFocus(Qt::ShortcutFocusReason);
    m_target->selectAll();
    // Returning true ends the event here, so the group box does not handle the shortcut as well.
    return true;
  }

 private:
  QLineEdit* m_target;
};

}  // namespace

CCashCheckDlg::CCashCheckDlg(const CZwSubt& subject0, const CZwSubt& subject1, int include0,
                             int include1, int onlyDifferences, const std::string& month,
                             platform::db::Database* db, QWidget* parent)
    : CQzDlg(IDD, parent, 128),
      m_subject{CZwSubt(1), CZwSubt(0)},
      m_bInclude{include0 != 0, include1 != 0},
      m_bOnlyDifferences(onlyDifferences != 0),
      m_strMonth(month),
      m_pDatabase(db) {
  const CZwSubt* given[2] = {&subject0, &subject1};
  // Just the code and name are copied, so each m_subject keeps the table kind it was constructed
  // with, whatever record the caller passed.
  for (int s = 0; s < 2; ++s) {
    m_subject[s].KNO() = given[s]->m_strValue[CZwSubt::kKno];
    m_subject[s].NA() = given[s]->m_strValue[CZwSubt::kNa];
  }
  m_bEnterToNext = false;

  SetDialogFont(QStringLiteral("宋体"), 9);
  // The code and name boxes are wide enough for a code of 25 characters and a
  // name of 30 bytes (15 Chinese characters).
  SetDialogSize(274, 168);
  QLabel* monthLabel = AddLabel(-1, QStringLiteral("&Y.月份："), 10, 10, 40, 10);
  auto* months = new QComboBox;
  // Month m sits at index m - 1, which the conversions to and from m_strMonth rely on.
  for (int m = 1; m <= 12; ++m) months->addItem(QString::fromStdString(StrFormat("%02d月", m)));
  AddControl(IDC_MONTH, months, 52, 8, 60, 13);
  monthLabel->setBuddy(months);
  auto side = [this](int y, const QString& caption, int s, const QString& include) {
    QGroupBox* group = AddGroup(-1, caption, 8, y, 258, 46);
    CQzEdit* code = AddEdit(kCodeIds[s], 16, y + 12, 96, 13);
    new GroupMnemonic(group, code);
    code->SetInputType("CLASSNOSTRING", -1, 25);
    code->SetLimitText(25);
    AddButton(s ? IDC_BROWSE1 : IDC_BROWSE0, QStringLiteral("…"), 114, y + 11, 16, 15);
    CQzEdit* name = AddEdit(kNameIds[s], 134, y + 12, 124, 13);
    name->setReadOnly(true);
    AddCheck(kIncludeIds[s], include, 16, y + 29, 120, 11);
    // textEdited reports typing but not setText, so a code filled in by the program does not come
    // back through OnCodeChanged.
    connect(code, &QLineEdit::textEdited, this, [this, s] { OnCodeChanged(s); });
  };
  side(26, QStringLiteral("&F.复式账"), 0, QStringLiteral("包含未复核凭证"));
  side(76, QStringLiteral("&D.单式账"), 1, QStringLiteral("包含未达账"));
  AddCheck(IDC_ONLY_DIFFERENCES, QStringLiteral("&P.仅列出有差异的内容"), 10, 128, 120, 11);
  AddButton(IDOK, QStringLiteral("&O.打开"), 160, 146, 50, 15, true);
  AddButton(IDCANCEL, QStringLiteral("&X.关闭"), 216, 146, 50, 15);
}

bool CCashCheckDlg::OnInitDialog() {
  CQzDlg::OnInitDialog();
  setWindowTitle(QString::fromUtf8(kCaption));
  // The names are looked up afresh, replacing those passed in. This and the month index must be
  // set before UpdateData(false) shows them: "04" becomes index 3.
  for (int s = 0; s < 2; ++s) ReadName(s);
  m_nMonth = StrToInt(m_strMonth) - 1;
  UpdateData(false);
  return true;
}

// Saving skips the name boxes, since a name comes from the account table and not from the user.
void CCashCheckDlg::DoDataExchange(bool save) {
  auto* months = Item<QComboBox>(IDC_MONTH);
  if (save) {
    m_nMonth = months->currentIndex();
    for (int s = 0; s < 2; ++s) {
      m_subject[s].KNO() = GetDlgItemText(kCodeIds[s]);
      m_bInclude[s] = Item<QCheckBox>(kIncludeIds[s])->isChecked();
    }
    m_bOnlyDifferences = Item<QCheckBox>(IDC_ONLY_DIFFERENCES)->isChecked();
    return;
  }
  // An index outside 0 to 11 clears the selection, which CheckData later refuses.
  months->setCurrentIndex(m_nMonth >= 0 && m_nMonth < 12 ? m_nMonth : -1);
  for (int s = 0; s < 2; ++s) {
    SetDlgItemText(kCodeIds[s], m_subject[s].KNO());
    SetDlgItemText(kNameIds[s], m_subject[s].NA());
    Item<QCheckBox>(kIncludeIds[s])->setChecked(m_bInclude[s]);
  }
  Item<QCheckBox>(IDC_ONLY_DIFFERENCES)->setChecked(m_bOnlyDifferences);
}

bool CCashCheckDlg::ReadName(int side, bool confirming) {
  // Cleared first, so every failing path leaves an empty name and not that of the previous code.
  m_subject[side].NA().clear();
  if (!m_pDatabase || m_subject[side].KNO().empty()) return false;
  // The table kind runs opposite to the side: side 0 needs kind 1 and side 1 needs kind 0, as in
  // the constructor.
  CZwSubt found(side ? 0 : 1);
  found.KNO() = m_subject[side].KNO();
  try {
    if (found.Select(m_pDatabase, 0, 0) <= 0) return false;
  } catch (const platform::db::Error& e) {
    // A file another program holds is said as such when the user confirms,
    // not taken for a wrong code; while typing the name just stays empty.
    if (confirming && platform::db::isBusy(e)) throw;
    return false;  // no such table: no such code
  }
  // The lookup ran on a separate record and just its name is taken over, so the code stays exactly
  // as the user typed it.
  m_subject[side].NA() = found.NA();
  return true;
}

void CCashCheckDlg::OnCodeChanged(int side) {
  m_subject[side].KNO() = GetDlgItemText(kCodeIds[side]);
  ReadName(side);
  // Only the name follows; rewriting the code would move the caret.
  SetDlgItemText(kNameIds[side], m_subject[side].NA());
}

void CCashCheckDlg::OnBrowse(int side) {
  // Fetches pending edits first; otherwise the UpdateData(false) after a pick would reset the
  // month and check boxes to their older values.
  UpdateData(true);
  CQzAccountDlg dlg(side ? 0 : 1, m_pDatabase, 2, m_subject[side].KNO(), false, false, true, false,
                    false, false, false, 5, false, this);
  if (dlg.DoModal() == IDOK) {
    m_subject[side].KNO() = dlg.m_strCode;
    ReadName(side);
    UpdateData(false);
  }
  GotoDlgCtrl(kCodeIds[side]);
}

// Checks side 0, then side 1, then the month, and stops at the first failure with the focus on the
// field to correct. It reads the members, so the controls must have been exchanged into them
// before. A busy error from ReadName passes through to the caller.
bool CCashCheckDlg::CheckData() {
  for (int s = 0; s < 2; ++s) {
    if (!ReadName(s, true)) {
      SetDlgItemText(kNameIds[s], "");
      platform::messageBox("科目不正确！", kCaption, platform::MsgButtons::Ok, platform::MsgIcon::Error);
      GotoDlgCtrl(kCodeIds[s]);
      return false;
    }
    SetDlgItemText(kNameIds[s], m_subject[s].NA());
  }
  // A combo box without a selection reports index -1, which is caught here.
  if (m_nMonth < 0 || m_nMonth > 11) {
    platform::messageBox("月份不正确！", kCaption, platform::MsgButtons::Ok, platform::MsgIcon::Error);
    GotoDlgCtrl(IDC_MONTH);
    return false;
  }
  // Index 0 gives "01" and index 11 gives "12".
  m_strMonth = StrFormat("%02d", m_nMonth + 1);
  return true;
}

bool CCashCheckDlg::OnCommand(int id) {
  switch (id) {
    case IDC_BROWSE0: OnBrowse(0); return true;
    case IDC_BROWSE1: OnBrowse(1); return true;
    default: return CQzDlg::OnCommand(id);
  }
}
