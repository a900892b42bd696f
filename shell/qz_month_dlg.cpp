#include "shell/qz_month_dlg.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>

#include <memory>
#include <vector>

#include "foundation/qz_app_services.h"
#include "platform/db/database.h"
#include "platform/services/held_messages.h"
#include "platform/services/services.h"
#include "ui/qz_edit.h"

namespace {

constexpr int kMonthIcon = 609;

}  // namespace

std::string QzMonthLogNote(const std::string& oldDate, const std::string& newDate) {
  return "修改业务月" + oldDate + "为：" + newDate;
}

// ---- CQzMonthList ----

CQzMonthList::CQzMonthList(QWidget* parent) : CQzListCtrl(parent) {}

void CQzMonthList::Reload() {
  QzLoadMonths(m_arMonths, m_pDatabase);
  DeleteAllItems();
  for (std::size_t i = 0; i < m_arMonths.size() && i < 13; ++i)
    AddRow({m_arMonths[i].strName, m_arMonths[i].strValue}, 0);
}

bool CQzMonthList::CheckStoredMonthDate(int index, const std::string& text, std::string& message) {
  std::vector<QzNameTriple> stored;
  QzLoadMonths(stored, m_pDatabase);
  bool sameRows = stored.size() == m_arMonths.size();
  for (std::size_t i = 0; sameRows && i < stored.size(); ++i)
    sameRows = stored[i].nNo == m_arMonths[i].nNo;
  message.clear();
  if (!sameRows) {
    // Rows deleted or added by another program: the selected line may no
    // longer be the month it shows. The list shows the rows as stored and
    // nothing is changed; the damage, if any, is named.
    Reload();
    if (QzCheckMonths(m_arMonths, m_nYear, message))
      message = "月份参数已被其他程序修改，请重新选择要修改的月份!";
    return false;
  }
  for (std::size_t i = 0; i < stored.size() && static_cast<int>(i) < GetItemCount(); ++i)
    if (stored[i].strValue != m_arMonths[i].strValue)
      SetItemText(static_cast<int>(i), 1, stored[i].strValue);
  m_arMonths = std::move(stored);
  return QzCheckMonthDate(m_arMonths, index, text, m_nYear, message) == QzMonthDateCheck::kOk;
}

bool CQzMonthList::SetMonthDate(int index, const std::string& text) {
  if (index >= GetItemCount()) return false;
  // The date is checked against the calendar as stored now: another
  // program may have changed it since the list was filled. Refusals are
  // shown before the file is held, so that other programs do not wait on
  // the lock while the user reads them; the modules (entries saved in the
  // dates that would move) are asked here too.
  std::string message;
  if (!CheckStoredMonthDate(index, text, message)) {
    if (!message.empty()) platform::messageBox(message, "", platform::MsgButtons::Ok);
    return false;
  }
  {
    const QzNameTriple& listed = m_arMonths[static_cast<std::size_t>(index)];
    if (m_pDlg && !QzGetApp().CanChangeMonth(listed.nNo, listed.strValue, text)) return false;
  }
  // Both checks again under the write lock that the change then keeps: the
  // calendar or the entries may change while the change waits for the file.
  auto tx = std::make_unique<platform::db::Transaction>(*m_pDatabase);
  if (!CheckStoredMonthDate(index, text, message)) {
    tx.reset();
    if (!message.empty()) platform::messageBox(message, "", platform::MsgButtons::Ok);
    return false;
  }
  QzNameTriple& row = m_arMonths[static_cast<std::size_t>(index)];
  const std::string old = row.strValue;
  // A module that now finds an entry in the dates that would move (saved by
  // another program since the first question) refuses while the change
  // holds the file: its message is shown once the change is rolled back.
  std::vector<platform::MessageRequest> held;
  bool saved = true;
  if (m_pDlg) {
    platform::HeldMessages hold(held);
    saved = m_pDlg->SaveMonth(row.nNo, text, old);
  }
  if (saved) tx->commit();
  tx.reset();
  platform::showHeld(held);
  if (!saved) return false;
  // The list shows the stored date before the log entry is written: a log
  // that cannot be written is said after the change stands.
  row.strValue = text;
  SetItemText(index, 1, text);
  QzLogStored(kQzMonthLogOperation, QzMonthLogNote(old, text));
  return true;
}

void CQzMonthList::OnOpenItem() {
  if (m_onEdit) m_onEdit();
}

void CQzMonthList::OnModifyItem() {
  if (m_onEdit) m_onEdit();
}

bool CQzMonthList::IsCommandAllowed(int id) {
  switch (id) {
    case qz_list_cmd::kOpen:
    case qz_list_cmd::kModify: return GetSelectedCount() == 1;
    case qz_list_cmd::kNew:
    case qz_list_cmd::kDelete:
    case qz_list_cmd::kCopy:
    case qz_list_cmd::kCut:
    case qz_list_cmd::kPaste: return false;
    default: return true;
  }
}

void CQzMonthList::PrepareContextMenu(QMenu* popup) {
  for (int id : {qz_list_cmd::kNew, qz_list_cmd::kOpen, qz_list_cmd::kDelete, qz_list_cmd::kCopy,
                 qz_list_cmd::kCut, qz_list_cmd::kPaste})
    QzMenuRemoveCommand(popup, id);
}

void CQzMonthList::GetIconIds(std::vector<int>& ids) { ids = {kMonthIcon}; }

std::string CQzMonthList::GetDataFileName() {
  return m_pDatabase ? m_pDatabase->name() : std::string();
}

// ---- CQzMonthDlg ----

CQzMonthDlg::CQzMonthDlg(platform::db::Database* db, int year, QWidget* parent)
    : CQzDlg(IDD, parent), m_pDatabase(db), m_nYear(year), m_pList(new CQzMonthList) {
  SetDialogFont(QStringLiteral("宋体"), 9);
  SetDialogSize(200, 196);
  // Enter goes to the confirm hook, which refuses: it never moves on to a
  // button that would close the dialog.
  m_bEnterToNext = false;
  m_pList->m_pDatabase = db;
  m_pList->m_nYear = year;
  m_pList->m_pDlg = this;
  m_pList->m_onEdit = [this] { BeginEdit(); };
  AddControl(IDC_MONTH_LIST, m_pList, 7, 7, 186, 152);
  AddLabel(IDC_MONTH_NAME, QString(), 7, 168, 58, 10);
  CQzEdit* edit = AddEdit(IDC_MONTH_DATE, 66, 166, 52, 13);
  edit->SetLimitText(8);
  edit->SetKeepWhole(true);  // a date cut short names another day
  AddButton(IDC_MONTH_SET, QStringLiteral("&S.确认"), 123, 165, 34, 15);
  AddButton(IDCANCEL, QStringLiteral("取消"), 159, 165, 34, 15);
  connect(edit, &QLineEdit::textEdited, this, [this] { EnableDlgItem(IDC_MONTH_SET, true); });
  connect(m_pList, &CQzListCtrl::selectionChanged, this, [this] { OnSelectionChanged(); });
}

bool CQzMonthDlg::OnInitDialog() {
  CQzDlg::OnInitDialog();
  setWindowTitle(QString::fromStdString("设置" + m_strWord + "月"));
  EnableDlgItem(IDC_MONTH_DATE, false);
  EnableDlgItem(IDC_MONTH_SET, false);
  m_nSelected = -1;

  m_pList->AddExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
  m_pList->InsertColumns({150, 100}, {m_strWord + "月", " 年 月日"});
  m_pList->Init();
  m_pList->SetSingleSelection(true);
  m_pList->Reload();
  const int rows = m_pList->GetItemCount();
  // Thirteen rows that another program or an earlier version left with a
  // value that is no date, out of order, outside the year or beside a
  // fourteenth row place no date: the question names the damage, and on No
  // the dates can be mended one at a time.
  std::string damage;
  if (rows == 13 && !QzCheckMonths(m_pList->m_arMonths, m_nYear, damage))
    damage += "\n\n是否恢复默认值?";
  if (rows != 13 || !damage.empty()) {
    bool restore = rows == 0;
    if (!restore)
      restore =
          platform::messageBox(
              "警告：\n\n\t" +
                  (damage.empty() ? std::string("月份参数已被破坏，是否恢复默认值?") : damage),
              "", platform::MsgButtons::YesNo,
              platform::MsgIcon::Warning) == platform::MsgAnswer::Yes;
    if (restore) {
      QzSetDefaultMonths(m_pDatabase, m_nYear);
      m_pList->Reload();
    }
  }
  if (m_pList->GetItemCount() > 0) {
    m_pList->EnsureVisible(0);
    m_pList->SetItemSelected(0, true);
  }
  return true;
}

void CQzMonthDlg::OnSelectionChanged() {
  const int row = m_pList->GetFirstSelected();
  if (row < 0) return;
  SetDlgItemText(IDC_MONTH_NAME, m_pList->GetItemText(row, 0));
  SetDlgItemText(IDC_MONTH_DATE, m_pList->GetItemText(row, 1));
  m_nSelected = row;
  EnableDlgItem(IDC_MONTH_DATE, false);
  EnableDlgItem(IDC_MONTH_SET, false);
}

void CQzMonthDlg::BeginEdit() {
  EnableDlgItem(IDC_MONTH_DATE, true);
  GotoDlgCtrl(IDC_MONTH_DATE);
  if (auto* edit = Item<CQzEdit>(IDC_MONTH_DATE)) edit->setSelection(6, 2);
}

bool CQzMonthDlg::OnCommand(int id) {
  if (id == IDC_MONTH_SET) {
    OnSet();
    return true;
  }
  return CQzDlg::OnCommand(id);
}

void CQzMonthDlg::OnSet() {
  m_strDate = GetDlgItemText(IDC_MONTH_DATE);
  try {
    // A list filled anew (rows changed by another program) has no line
    // selected: the date is not kept for the line that was.
    if (m_pList->SetMonthDate(m_nSelected, m_strDate) || m_pList->GetFirstSelected() < 0) {
      EnableDlgItem(IDC_MONTH_DATE, false);
      EnableDlgItem(IDC_MONTH_SET, false);
    }
    if (m_pList->GetFirstSelected() < 0) m_nSelected = -1;
  } catch (const platform::db::Error& e) {
    platform::messageBox(e.what(), "", platform::MsgButtons::Ok, platform::MsgIcon::Error);
  }
}

bool CQzMonthDlg::SaveMonth(int csN, const std::string& newDate, const std::string& oldDate) {
  return QzSaveMonth(csN, newDate, oldDate);
}
