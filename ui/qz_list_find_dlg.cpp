/*
 * Asks the user for a text to find in a list and keeps the texts already used in the registry, one
 * history per window caption. RunFindDialog passes in the column and the caption; the caption
 * gives the registry key, OnInitDialog fills the combo from that key, and CheckData adds a new
 * text to it. CheckData reads m_strFind, so DoDataExchange must have saved the combo's text first.
 * The calculator commands of the list and the tree are here as well.
 */
#include "ui/qz_list_find_dlg.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStandardItemModel>

#include "foundation/qz_registry.h"
#include "platform/text/numbers.h"
#include "ui/qz_calc_dlg.h"
#include "ui/qz_list_ctrl.h"
#include "ui/qz_tree_ctrl.h"
#include "platform/qt/qt_text.h"

namespace {

using platform::qt::qs;

}  // namespace

CQzListFindDlg::CQzListFindDlg(int column, const std::string& ownerCaption, QWidget* parent)
    : CQzDlg(kTemplate, parent, 128), m_nColumn(column), m_strOwnerCaption(ownerCaption) {
  setWindowTitle(QStringLiteral("在列表框中查找"));
  SetDialogFont(QStringLiteral("宋体"), 9);
  SetDialogSize(186, 58);
  AddLabel(kNote, QString(), 7, 6, 172, 10);
  auto* box = new QComboBox;
  box->setEditable(true);
  // The combo must not add typed texts itself; CheckData uses its items to tell whether a text is
  // already in the history.
  box->setInsertPolicy(QComboBox::NoInsert);
  box->setMaxVisibleItems(12);
  AddControl(kCombo, box, 7, 19, 172, 13);
  AddButton(IDOK, QStringLiteral("确定"), 75, 38, 50, 14, true);
  AddButton(IDCANCEL, QStringLiteral("取消"), 129, 38, 50, 14);
}

QComboBox* CQzListFindDlg::combo() const { return Item<QComboBox>(kCombo); }

std::string CQzListFindDlg::GetHistoryKeyName() const {
  // The caption is UTF-8, whose multi-byte characters hold no bytes below 0x80, so replacing
  // single bytes cannot damage a Chinese caption. "A/B" becomes "A_B".
  std::string caption = m_strOwnerCaption;
  // A caption is one key name: separators in it would open sub-keys.
  for (char& c : caption)
    if (c == '\\' || c == '/') c = '_';
  // Windows without a caption all share this one history.
  if (caption.empty()) caption = "Ravonel列表框";
  return "Software\\VeZaruv\\QzListCtrl\\" + caption;
}

std::vector<std::string> CQzListFindDlg::LoadHistory() const {
  std::vector<std::string> texts;
  CQzRegKey key;
  const std::string name = GetHistoryKeyName();
  // A missing number is skipped and does not end the reading, so values after a gap are still
  // found.
  for (int i = 1; i <= kHistoryLimit; ++i) {
    std::string text;
    if (key.GetString(HKEY_CURRENT_USER, name, platform::text::formatInt(i), text))
      texts.push_back(text);
  }
  return texts;
}

void CQzListFindDlg::SaveHistory(const std::string& text) const {
  CQzRegKey key;
  const std::string name = GetHistoryKeyName();
  // The values as stored by number, and the history they make.
  std::vector<std::string> stored(kHistoryLimit);
  std::vector<bool> present(kHistoryLimit, false);
  std::vector<std::string> texts;
  for (int i = 0; i < kHistoryLimit; ++i) {
    present[static_cast<size_t>(i)] =
        key.GetString(HKEY_CURRENT_USER, name, platform::text::formatInt(i + 1), stored[static_cast<size_t>(i)]);
    if (present[static_cast<size_t>(i)]) texts.push_back(stored[static_cast<size_t>(i)]);
  }
  // The new text goes behind the stored ones, which close up over gaps: with only "1" and "3"
  // stored, "2" gets the old "3" and "3" gets the new text.
  texts.push_back(text);
  const size_t count = std::min<size_t>(texts.size(), kHistoryLimit);
  // Values that already hold their text are not written again.
  for (size_t i = 0; i < count; ++i) {
    if (present[i] && stored[i] == texts[i]) continue;
    if (!key.SetString(HKEY_CURRENT_USER, name, platform::text::formatInt(static_cast<long long>(i) + 1),
                       texts[i]))
      break;
  }
}

bool CQzListFindDlg::OnInitDialog() {
  CQzDlg::OnInitDialog();
  SetDlgItemText(kNote, "注：在第 " + platform::text::formatInt(m_nColumn + 1) + " 栏中查找");
  QComboBox* box = combo();
  box->clear();
  for (const std::string& t : LoadHistory()) box->addItem(qs(t));
  // Comes after the filling, because adding the first item to an empty combo makes it current and
  // would leave its text in the edit field instead of m_strFind.
  UpdateData(false);
  GotoDlgCtrl(kCombo);
  return true;
}

void CQzListFindDlg::DoDataExchange(bool save) {
  CQzDlg::DoDataExchange(save);
  if (save) m_strFind = combo()->currentText().toStdString();
  else combo()->setEditText(qs(m_strFind));
}

bool CQzListFindDlg::CheckData() {
  if (m_strFind.empty()) return false;
  const QString text = qs(m_strFind);
  // MatchFixedString ignores case, so "abc" is not stored again when "ABC" is in the list.
  if (combo()->findText(text, Qt::MatchFixedString) < 0) SaveHistory(m_strFind);
  return true;
}

// ---- the lists' use of it ----

int QzListSearchColumn(const CQzListCtrl& list) {
  const int column = list.m_nFindColumn;
  return column >= 0 && column < list.model()->columnCount() ? column : 0;
}

bool CQzListCtrl::RunFindDialog(std::string& text) {
  // `text` is written only on IDOK; after a cancel the caller keeps its old search text.
  CQzListFindDlg dlg(QzListSearchColumn(*this), window()->windowTitle().toStdString(), nullptr);
  if (dlg.DoModal() != IDOK) return false;
  text = dlg.m_strFind;
  return true;
}

void CQzListCtrl::RunCalculator() {
  CQzCalcDlg dlg(false, "", nullptr);
  dlg.DoModal();
}

void CQzTreeCtrl::OnCalculator() {
  CQzCalcDlg dlg(false, "", nullptr);
  dlg.DoModal();
}
