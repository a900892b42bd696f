/*
 * Runs the currency setup window: a list of currencies, a list of the selected currency's dated
 * rates, and the two dialogs that add or change one entry of either. A list command copies the
 * chosen record into m_rec and opens a dialog on it; the dialog's CheckData validates the fields
 * and writes in a transaction, after which the list reloads from the database and finds its row
 * again by text. The rate list's m_strCurrencyNo ties the two lists together and has to be set
 * before its Reload. Row n of a list stands for element n of its record vector, so rows and vector
 * are rebuilt together. Database errors are shown by Guarded, while a vanished or changed record
 * comes back to the lists through the dialog flags m_bGone and m_bChangedElsewhere.
 */
#include "ledger/wb_currency_dlg.h"

#include <QEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QTreeView>

#include <algorithm>
#include <cstdio>

#include "foundation/dao_query.h"
#include "foundation/qz_app_services.h"
#include "foundation/qz_data.h"
#include "foundation/qz_data_file_check.h"
#include "foundation/qz_date.h"
#include "foundation/qz_format.h"
#include "foundation/qz_number.h"
#include "foundation/qz_string.h"
#include "platform/db/database.h"
#include "platform/services/services.h"
#include "platform/text/gbk.h"
#include "ui/qz_edit.h"

namespace {

constexpr int kLogCurrencies = 20;

void Log(const std::string& note) { QzLogStored(kLogCurrencies, note); }

void ShowPlain(const std::string& text) { platform::messageBox(text, ""); }

// The integer of a text as "%d" reads it: leading blanks, a sign and
// digits; 0 when there are none. `ok` tells whether any digit was read.
int ReadInt(const std::string& text, bool* ok = nullptr) {
  int value = 0;
  // sscanf returns 1 for a number, 0 for text that starts with something else and a negative EOF
  // for empty text, so the test is for exactly 1. "%d" reads base ten and stops at the first other
  // character: "0012" gives 12, and so does "12a".
  const int n = std::sscanf(text.c_str(), "%d", &value);
  if (ok) *ok = n == 1;
  return n == 1 ? value : 0;
}

std::string WithoutCommas(std::string s) {
  s.erase(std::remove(s.begin(), s.end(), ','), s.end());
  return s;
}

// Selects, focuses and shows one row, the others losing the selection.
void SelectOnly(CQzListCtrl* list, int row) {
  list->ClearSelection();
  list->SetItemSelected(row, true);
  list->EnsureVisible(row);
}

// Runs an action, showing a database error instead of passing it on.
template <typename F>
bool Guarded(F&& work) {
  // Other exception types pass through. The stack unwinds before the error box opens, so a
  // Transaction declared inside the work is already destroyed while the box waits. Results set
  // through captured variables keep their initial value when the work throws, and a false return
  // tells the caller to stop.
  try {
    work();
    return true;
  } catch (const platform::db::Error& e) {
    platform::errorBox(e.what());
    return false;
  }
}

}  // namespace

// ---- CCurrencyList ----------------------------------------------------------

CCurrencyList::CCurrencyList(QWidget* parent) : CQzListCtrl(parent) {}

// Returns the number of selected rows and lists them in ascending order; earlier contents of
// `rows` are dropped. The rate list uses it too, which is why it takes the list as an argument.
int CCurrencyList::GetSelectedItems(CQzListCtrl& list, std::vector<int>& rows) {
  rows.clear();
  for (int row = 0; row < list.GetItemCount(); ++row)
    if (list.IsItemSelected(row)) rows.push_back(row);
  return static_cast<int>(rows.size());
}

// LoadCurrencies appends, so without the clearing every reload would double the records. When it
// throws, the rows are built from whatever was read before the error, possibly nothing. The old
// selection goes with the rows, so callers select again afterwards.
void CCurrencyList::Reload() {
  m_arCurrencies.clear();
  DeleteAllItems();
  Guarded([&] { LoadCurrencies(m_arCurrencies, m_pDatabase); });
  // Rows are added in vector order because the handlers use a row number directly as an index into
  // m_arCurrencies.
  for (const CWbtCurrency& c : m_arCurrencies) AddRow({c.WNO, c.NA, c.HO}, 0);
}

// Compares the text of the first column and takes the first match. A miss gives -1 and leaves the
// selection as it was, unlike FindCurrency, where 0 means both the first entry and none.
int CCurrencyList::SelectNumber(const std::string& number) {
  for (int row = 0; row < GetItemCount(); ++row)
    if (GetItemText(row, 0) == number) {
      SelectOnly(this, row);
      return row;
    }
  return -1;
}

// When m_fnRunEdit is set it stands in for the modal loop. Its result is compared with IDOK like
// that of DoModal, and the callers then read dlg.m_rec and the dialog's flags, so a replacement
// has to leave those in the same state.
int CCurrencyList::RunEdit(CCurrencyDlg& dlg) { return m_fnRunEdit ? m_fnRunEdit(dlg) : dlg.DoModal(); }

void CCurrencyList::UpdateOwner() {
  if (m_pOwner) m_pOwner->UpdateButtons();
}

void CCurrencyList::OnNewItem() {
  const bool wasEmpty = GetItemCount() == 0;
  const int selected = GetFirstSelected();
  if (selected >= 0 && selected < static_cast<int>(m_arCurrencies.size()))
    m_rec = m_arCurrencies[static_cast<std::size_t>(selected)];
  else if (!m_arCurrencies.empty())
    m_rec = m_arCurrencies.back();
  else
    m_rec.Clear();
  // The modal dialog runs its own event loop, in which this list may be destroyed. The QPointer
  // then turns null, and no member may be touched after RunEdit before it has been tested.
  QPointer<CCurrencyList> self(this);
  // Each confirmed currency is followed by a fresh dialog for the next one until the user cancels.
  // The number offered is worked out anew each time: after 0007 as the highest number is saved,
  // the next dialog offers 8. m_bGone needs no test here, as CheckData leaves it false when
  // adding.
  for (;;) {
    CCurrencyDlg dlg(m_pDatabase, m_rec, 1, window());
    if (RunEdit(dlg) != IDOK || !self) break;
    Reload();
    const int row = SelectNumber(dlg.m_rec.WNO);
    if (row >= 0) m_rec = m_arCurrencies[static_cast<std::size_t>(row)];
  }
  if (self && wasEmpty) UpdateOwner();
}

void CCurrencyList::OnOpenItem() { OnModifyItem(); }

void CCurrencyList::OnModifyItem() {
  const int row = GetFirstSelected();
  if (row < 0 || row >= static_cast<int>(m_arCurrencies.size())) return;
  // This copy is what the dialog shows and what its CheckData later compares with the stored row
  // to notice a change made elsewhere.
  m_rec = m_arCurrencies[static_cast<std::size_t>(row)];
  CCurrencyDlg dlg(m_pDatabase, m_rec, 0, window());
  if (RunEdit(dlg) != IDOK) {
    if (dlg.m_bGone) ShowCurrencyGone();
    return;
  }
  // After a confirmed dialog dlg.m_rec is the record as saved. When it equals the one opened, the
  // list already shows it and keeps its selection without a reload.
  if (dlg.m_rec.IsSame(m_rec)) return;
  Reload();
  SelectNumber(dlg.m_rec.WNO);
}

void CCurrencyList::OnDeleteItem() {
  std::vector<int> rows;
  if (GetSelectedItems(*this, rows) == 0) return;
  std::string log = "删除外币科目：";
  std::string refused;
  int deleted = 0;
  for (int row : rows) {
    if (row >= static_cast<int>(m_arCurrencies.size())) continue;
    const CWbtCurrency& c = m_arCurrencies[static_cast<std::size_t>(row)];
    int done = 0;
    // Each currency is deleted in a transaction of its own. An error therefore ends the loop but
    // leaves the earlier deletions in place, and they are still logged below.
    if (!Guarded([&] { done = DeleteCurrency(c.WNO, m_pDatabase); })) break;
    if (done) {
      log += c.WNO + " ";
      ++deleted;
    } else {
      refused += (refused.empty() ? "" : "、") + c.WNO + " " + c.NA;
    }
  }
  Reload();
  const int count = GetItemCount();
  if (count > 0) SelectOnly(this, std::min(static_cast<int>(rows.size()), count - 1));
  // Has to follow Reload, since it looks for the shown number in the newly read m_arCurrencies. If
  // that read failed and left the vector empty, the rate list is emptied as well.
  DropRatesOfGoneCurrency();
  if (deleted > 0) Log(log);
  if (!refused.empty()) platform::errorBox("外币“" + refused + "”已被外币账户使用，不能删除！");
  UpdateOwner();
}

void CCurrencyList::DropRatesOfGoneCurrency() {
  // The rate list must not go on showing the rates of a deleted currency:
  // changing one of them would write a rate for a number no currency has,
  // which a later currency of that number would take over.
  if (m_pRates && !m_pRates->m_strCurrencyNo.empty() &&
      std::none_of(m_arCurrencies.begin(), m_arCurrencies.end(),
                   [&](const CWbtCurrency& c) { return c.WNO == m_pRates->m_strCurrencyNo; })) {
    // With an empty number LoadWbrRates runs no query, so this reload just clears the rows.
    m_pRates->m_strCurrencyNo.clear();
    m_pRates->Reload();
  }
}

// Brings the window up to date after an edit dialog found its currency deleted. The rate list
// calls it as well, through m_pCurrencies, because a missing currency concerns both lists.
void CCurrencyList::ShowCurrencyGone() {
  Reload();
  if (GetItemCount() > 0) SelectOnly(this, 0);
  DropRatesOfGoneCurrency();
  UpdateOwner();
}

void CCurrencyList::OnPaste() {
  std::vector<std::string> numbers;
  // Leaving on 0 or less is what lets numbers.back() further down count on at least one number.
  if (ReadClipboard(numbers, nullptr) <= 0) return;
  const std::string source = m_strPasteSource;
  // Within one file each number would collide with itself and be refused, so this case is answered
  // once, before anything is opened.
  if (QzIsSameFile(source, m_pDatabase->name())) {
    ShowPlain("不能就地粘贴！");
    return;
  }
  // The clipboard names the file: only a year data file is opened, read-only.
  platform::db::Database from;
  std::string reason;
  if (!QzOpenNamedDataFile(&from, source, QzDataFileKind::YearFile, &reason)) {
    platform::errorBox("不能打开数据文件“" + source + "”" + (reason.empty() ? "" : "：" + reason));
    return;
  }
  // Only what was copied is logged. A number the year file already has is
  // not overwritten, and one the source no longer has cannot be copied:
  // both are said once the source is closed.
  std::string log = "复制外币科目：";
  std::vector<std::string> skipped;
  bool copied = false;
  for (const std::string& number : numbers) {
    int done = 0;
    // The target comes first, then the source. The currency row alone is copied, not its rates.
    // Each copy commits separately, so after an error the earlier ones stay, and the numbers not
    // yet tried are neither logged nor reported as skipped.
    if (!Guarded([&] { done = CopyCurrencies(number, m_pDatabase, &from); })) break;
    if (done) {
      log += number + " ";
      copied = true;
    } else {
      skipped.push_back(number);
    }
  }
  from.close();
  Reload();
  if (GetItemCount() > 0) {
    const int row = SelectNumber(numbers.back());
    // The last number can be found even when it was skipped, because the target may have held it
    // already. The rate list is pointed at it directly here instead of relying on the selection
    // signal.
    if (row >= 0 && m_pRates) {
      m_pRates->m_strCurrencyNo = numbers.back();
      m_pRates->Reload();
    }
    if (copied) Log(log);
  }
  UpdateOwner();
  std::string taken, gone;
  for (const std::string& number : skipped) {
    // CopyCurrencies answers 0 both for a number the target has and for one the source lacks. The
    // reloaded list tells them apart: a skipped number found in it was taken, any other was gone
    // from the source.
    const bool held = std::any_of(m_arCurrencies.begin(), m_arCurrencies.end(),
                                  [&](const CWbtCurrency& c) { return c.WNO == number; });
    std::string& into = held ? taken : gone;
    into += (into.empty() ? "" : " ") + number;
  }
  if (!taken.empty()) ShowPlain("目标对象“" + taken + "”已存在，不能覆盖！");
  if (!gone.empty()) ShowPlain("源对象“" + gone + "”已不存在，不能粘贴！");
}

// Several selected rows rule out modifying, so the buttons are worked out again.
void CCurrencyList::SelectAll() {
  CQzListCtrl::SelectAll();
  UpdateOwner();
}

void CCurrencyList::PrepareContextMenu(QMenu* popup) { QzMenuRemoveCommand(popup, qz_list_cmd::kCut); }

// Opening and modifying need exactly one row because OnModifyItem edits the first selected row
// alone, while deleting walks through the whole selection. Cutting is refused here as well as
// being taken out of the context menu.
bool CCurrencyList::IsCommandAllowed(int id) {
  switch (id) {
    case qz_list_cmd::kOpen:
    case qz_list_cmd::kModify: return GetSelectedCount() == 1;
    case qz_list_cmd::kDelete:
    case qz_list_cmd::kCopy: return GetSelectedCount() > 0;
    case qz_list_cmd::kCut: return false;
    default: return true;
  }
}

std::string CCurrencyList::GetDataFileName() { return m_pDatabase ? m_pDatabase->name() : std::string(); }

// ---- CRateList --------------------------------------------------------------

CRateList::CRateList(QWidget* parent) : CQzListCtrl(parent) {}

// The cells hold formatted amounts, while m_arRates keeps the values as read. Changes and
// deletions find their database row by those values, so they must be taken from the vector and not
// from the cell text. An empty m_strCurrencyNo gives an empty list.
void CRateList::Reload() {
  m_arRates.clear();
  DeleteAllItems();
  Guarded([&] { LoadWbrRates(m_strCurrencyNo, m_arRates, m_pDatabase); });
  for (const CWbrRate& r : m_arRates)
    AddRow({r.T, FormatNumber(r.MY1, 0, 0, 4, 1), FormatNumber(r.MY2, 0, 0, 4, 1)}, 0);
}

// When two rates share the date, the first one listed is selected. The result is -1 when no row
// has the date.
int CRateList::SelectDate(const std::string& date) {
  for (int row = 0; row < GetItemCount(); ++row)
    if (GetItemText(row, 0) == date) {
      SelectOnly(this, row);
      return row;
    }
  return -1;
}

int CRateList::RunEdit(CRateDlg& dlg) { return m_fnRunEdit ? m_fnRunEdit(dlg) : dlg.DoModal(); }

void CRateList::UpdateOwner() {
  if (m_pOwner) m_pOwner->UpdateButtons();
}

void CRateList::OnNewItem() {
  // A rate is stored under the currency number, so without one there is nothing to attach it to.
  if (m_strCurrencyNo.empty()) return;
  const bool wasEmpty = GetItemCount() == 0;
  const int selected = GetFirstSelected();
  if (selected >= 0 && selected < static_cast<int>(m_arRates.size()))
    m_rec = m_arRates[static_cast<std::size_t>(selected)];
  else if (!m_arRates.empty())
    m_rec = m_arRates.back();
  else
    m_rec.Clear();
  QPointer<CRateList> self(this);
  for (;;) {
    CRateDlg dlg(m_pDatabase, m_strCurrencyNo, m_rec, 1, window());
    // `self` is tested again before m_pCurrencies is read, because that pointer is a member of the
    // list that may be gone. The dialog is a local object here, so its m_bGone can still be read
    // after it has closed.
    if (RunEdit(dlg) != IDOK || !self) {
      if (self && dlg.m_bGone && m_pCurrencies) m_pCurrencies->ShowCurrencyGone();
      break;
    }
    Reload();
    const int row = SelectDate(dlg.m_rec.T);
    if (row >= 0) m_rec = m_arRates[static_cast<std::size_t>(row)];
  }
  if (self && wasEmpty) UpdateOwner();
}

void CRateList::OnOpenItem() { OnModifyItem(); }

void CRateList::OnModifyItem() {
  const int row = GetFirstSelected();
  if (row < 0 || row >= static_cast<int>(m_arRates.size())) return;
  // The date and both amounts in this copy identify the row in the database, as the rates table
  // has no key. It has to hold the values as loaded, not rounded ones.
  m_rec = m_arRates[static_cast<std::size_t>(row)];
  CRateDlg dlg(m_pDatabase, m_strCurrencyNo, m_rec, 0, window());
  if (RunEdit(dlg) != IDOK) {
    if (dlg.m_bGone && m_pCurrencies) m_pCurrencies->ShowCurrencyGone();
    // The list shows the rates as they are stored now.
    if (dlg.m_bChangedElsewhere) {
      Reload();
      SelectDate(m_rec.T);
    }
    return;
  }
  if (dlg.m_rec.IsSame(m_rec)) return;
  Reload();
  SelectDate(dlg.m_rec.T);
}

void CRateList::OnDeleteItem() {
  std::vector<int> rows;
  if (CCurrencyList::GetSelectedItems(*this, rows) == 0) return;
  std::string log = "删除科目“" + m_strCurrencyNo + "”下列时间的汇率：";
  std::string changed;
  int deleted = 0;
  for (int row : rows) {
    if (row < 0 || row >= static_cast<int>(m_arRates.size())) continue;
    // The row chosen alone: another rate of its date stays.
    const CWbrRate& rate = m_arRates[static_cast<std::size_t>(row)];
    const std::string date = rate.T;
    int done = 0;
    if (!Guarded([&] { done = DeleteWbrRate(m_strCurrencyNo, rate, m_pDatabase); })) break;
    if (done) {
      log += date + " ";
      ++deleted;
    } else {
      changed += (changed.empty() ? "" : "、") + date;
    }
  }
  // The loop holds references into m_arRates, which Reload clears, so the list is refreshed only
  // once the loop has ended.
  Reload();
  if (GetItemCount() > 0) SelectOnly(this, GetItemCount() - 1);
  // Only what was deleted is logged; a rate another program changed or
  // deleted meanwhile is named, and the list shows it as it now stands.
  if (deleted > 0) Log(log);
  if (!changed.empty())
    platform::messageBox("下列时间的汇率已被他人修改，没有删除：" + changed, kQzMessageCaption,
                         platform::MsgButtons::Ok, platform::MsgIcon::Warning);
  UpdateOwner();
}

void CRateList::PrepareContextMenu(QMenu* popup) {
  for (int id : {qz_list_cmd::kInvert, qz_list_cmd::kSelectAll, qz_list_cmd::kPaste, qz_list_cmd::kCopy,
                 qz_list_cmd::kCut})
    QzMenuRemoveCommand(popup, id);
}

bool CRateList::IsCommandAllowed(int id) {
  switch (id) {
    // A new rate goes to the currency selected in the other list, so exactly one must be selected
    // there. UpdateButtons applies the same rule to the add button.
    case qz_list_cmd::kNew: return m_pCurrencies && m_pCurrencies->GetSelectedCount() == 1;
    case qz_list_cmd::kOpen:
    case qz_list_cmd::kModify: return GetSelectedCount() == 1;
    case qz_list_cmd::kDelete: return GetSelectedCount() > 0;
    case qz_list_cmd::kPaste: return false;
    default: return true;
  }
}

int CRateList::GetColumnFormat(int column) { return column == 0 ? LVCFMT_LEFT : LVCFMT_RIGHT; }

std::string CRateList::GetDataFileName() { return m_pDatabase ? m_pDatabase->name() : std::string(); }

// ---- CQzCurrencyDlg ---------------------------------------------------------

CQzCurrencyDlg::CQzCurrencyDlg(platform::db::Database* db, QWidget* parent)
    : CQzPlaceDlg(IDD, parent),
      m_pDatabase(db),
      m_pCurrencies(new CCurrencyList),
      m_pRates(new CRateList),
      m_pMark(new QLabel) {
  SetDialogFont(QStringLiteral("宋体"), 9);
  SetDialogSize(392, 200);
  // The lists reach each other and the window through plain pointers. The currency list needs the
  // rate list to empty it when its currency disappears, the rate list needs the currency list to
  // report such a loss, and both use m_pOwner to refresh the buttons.
  m_pCurrencies->m_pDatabase = db;
  m_pCurrencies->m_pOwner = this;
  m_pCurrencies->m_pRates = m_pRates;
  m_pRates->m_pDatabase = db;
  m_pRates->m_pOwner = this;
  m_pRates->m_pCurrencies = m_pCurrencies;

  AddLabel(-1, QStringLiteral("币 种 目 录 资 料"), 7, 6, 196, 10, Qt::AlignCenter);
  AddLabel(-1, QStringLiteral("汇  率"), 227, 6, 158, 10, Qt::AlignCenter);
  AddControl(IDC_CURRENCY_LIST, m_pCurrencies, 7, 18, 196, 152);
  AddControl(IDC_FOCUS_MARK, m_pMark, 206, 86, 18, 10);
  AddControl(IDC_RATE_LIST, m_pRates, 227, 18, 158, 152);
  AddButton(IDC_ADD, QStringLiteral("&A.增加"), 170, 178, 50, 15);
  AddButton(IDC_MODIFY, QStringLiteral("&R.修改"), 225, 178, 50, 15);
  AddButton(IDC_DELETE, QStringLiteral("&D.删除"), 280, 178, 50, 15);
  AddButton(IDCANCEL, QStringLiteral("&X.关闭"), 335, 178, 50, 15);
  m_pMark->setAlignment(Qt::AlignCenter);
  m_bEnterToNext = false;

  for (CQzListCtrl* list : {static_cast<CQzListCtrl*>(m_pCurrencies), static_cast<CQzListCtrl*>(m_pRates)}) {
    // Keyboard focus lands on the view inside a list, not on the list itself, so both of its views
    // are watched.
    list->reportView()->installEventFilter(this);
    list->iconView()->installEventFilter(this);
    connect(list, &CQzListCtrl::selectionChanged, this, [this] { UpdateButtons(); });
  }
  // Qt runs slots in the order they were connected: for the currency list the buttons are updated
  // first, then the rates follow the selection.
  connect(m_pCurrencies, &CQzListCtrl::selectionChanged, this, [this] { OnCurrencySelectionChanged(); });
}

bool CQzCurrencyDlg::OnInitDialog() {
  CQzPlaceDlg::OnInitDialog();
  setWindowTitle(QStringLiteral("外币币种设置..."));
  m_bEnterToNext = false;
  m_pCurrencies->AddExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
  m_pCurrencies->InsertColumns({80, 120, 120}, {"代码", "外币名称", "汇兑损益科目"});
  m_pCurrencies->Init();
  m_pRates->AddExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
  m_pRates->InsertColumns({90, 90, 90}, {"设置日期", "外币数", "本位币数"});
  m_pRates->Init();

  {
    // Filling and selecting would otherwise be able to set off OnCurrencySelectionChanged midway.
    // With the signals held back the number is set by hand, and the rates are loaded once, after
    // this block.
    const QSignalBlocker quiet(m_pCurrencies);
    m_pCurrencies->Reload();
    if (m_pCurrencies->GetItemCount() > 0) {
      SelectOnly(m_pCurrencies, 0);
      m_pRates->m_strCurrencyNo = m_pCurrencies->GetItemText(0, 0);
    } else {
      m_pRates->m_strCurrencyNo.clear();
    }
  }
  m_pRates->Reload();
  if (m_pRates->GetItemCount() > 0) SelectOnly(m_pRates, 0);
  m_pCurrencies->reportView()->setFocus();
  // Drawn directly because Qt delivers the focus event only when the window is active, which may
  // come later than this call.
  DrawFocusMark();
  return true;
}

void CQzCurrencyDlg::OnCurrencySelectionChanged() {
  const int row = m_pCurrencies->GetFirstSelected();
  // Having no selected row can be a passing state, as between the two steps of SelectOnly, so the
  // rates shown are kept.
  if (row < 0) return;
  const std::string number = m_pCurrencies->GetItemText(row, 0);
  // Selecting the same currency again must not reload, which would lose the selection in the rate
  // list.
  if (number == m_pRates->m_strCurrencyNo) return;
  m_pRates->m_strCurrencyNo = number;
  m_pRates->Reload();
}

// The event is only noted and then passed on. Buttons are not watched, so clicking one leaves
// m_nActive alone and the button acts on the list that had the focus last.
bool CQzCurrencyDlg::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn) {
    const bool currencies =
        watched == m_pCurrencies->reportView() || watched == m_pCurrencies->iconView();
    const bool rates = watched == m_pRates->reportView() || watched == m_pRates->iconView();
    if (currencies || rates) {
      m_nActive = currencies ? 1 : 0;
      DrawFocusMark();
    }
  }
  return CQzPlaceDlg::eventFilter(watched, event);
}

QPixmap CQzCurrencyDlg::FocusMarkBitmap(int id, qreal scale) {
  // 29 x 16: an arrow pointing at the list that acts (the currency list on
  // the left, the rate list on the right). It is drawn with the screen's
  // pixels, so that at 150% or 200% it is sharp rather than stretched.
  QPixmap pixmap(QSize(29, 16) * scale);
  // Has to be set before the painter is created: it makes the painter work in the 29 x 16
  // coordinates below at any scale.
  pixmap.setDevicePixelRatio(scale);
  // A new pixmap has undefined contents, so the area around the arrow must be filled first.
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath arrow;
  // 413 points left, any other id right. The second outline mirrors the first with x replaced by
  // 29 - x: 1 becomes 28, 11 becomes 18 and 27 becomes 2.
  if (id == 413) {
    arrow.moveTo(1, 8), arrow.lineTo(11, 1), arrow.lineTo(11, 5), arrow.lineTo(27, 5);
    arrow.lineTo(27, 11), arrow.lineTo(11, 11), arrow.lineTo(11, 15);
  } else {
    arrow.moveTo(28, 8), arrow.lineTo(18, 1), arrow.lineTo(18, 5), arrow.lineTo(2, 5);
    arrow.lineTo(2, 11), arrow.lineTo(18, 11), arrow.lineTo(18, 15);
  }
  arrow.closeSubpath();
  p.setPen(QPen(QColor(0, 0, 128), 1));
  p.setBrush(id == 413 ? QColor(0, 128, 0) : QColor(192, 0, 0));
  p.drawPath(arrow);
  return pixmap;
}

void CQzCurrencyDlg::DrawFocusMark() {
  m_pMark->setPixmap(FocusMarkBitmap(m_nActive ? 413 : 414, m_pMark->devicePixelRatioF()));
  // The mark is redrawn when the active list changes, and the buttons depend on that list too.
  UpdateButtons();
}

CQzListCtrl* CQzCurrencyDlg::ActiveList() const {
  return m_nActive ? static_cast<CQzListCtrl*>(m_pCurrencies) : static_cast<CQzListCtrl*>(m_pRates);
}

void CQzCurrencyDlg::UpdateButtons() {
  CQzListCtrl* list = ActiveList();
  const bool rows = list->GetItemCount() > 0;
  EnableDlgItem(IDC_MODIFY, rows && list->GetSelectedCount() == 1);
  // Enabled as soon as there are rows, even with none selected; the delete handlers return at once
  // on an empty selection.
  EnableDlgItem(IDC_DELETE, rows);
  EnableDlgItem(IDC_ADD, m_nActive == 1 || m_pCurrencies->GetSelectedCount() == 1);
}

bool CQzCurrencyDlg::OnCommand(int id) {
  int command = 0;
  switch (id) {
    case IDC_ADD: command = qz_list_cmd::kNew; break;
    case IDC_MODIFY: command = qz_list_cmd::kModify; break;
    case IDC_DELETE: command = qz_list_cmd::kDelete; break;
    default: return CQzPlaceDlg::OnCommand(id);
  }
  // The three buttons carry no logic of their own: they become list commands for the active list,
  // so button and list command end in the same handler. The rows may have changed afterwards,
  // hence the refresh.
  ActiveList()->OnCommand(command);
  UpdateButtons();
  return true;
}

bool CQzCurrencyDlg::CheckData() {
  // Enter is the modify button of the active list, and does nothing while
  // that button is disabled (no row or several rows selected).
  CQzListCtrl* list = ActiveList();
  if (list->IsCommandEnabled(qz_list_cmd::kModify)) list->OnCommand(qz_list_cmd::kModify);
  return false;
}

// ---- CCurrencyDlg -----------------------------------------------------------

CCurrencyDlg::CCurrencyDlg(platform::db::Database* db, const CWbtCurrency& rec, int mode,
                           QWidget* parent)
    : CQzPlaceDlg(IDD, parent), m_pDatabase(db), m_nMode(mode), m_rec(rec) {
  m_nPlacement = 10;
  m_bSaveOnCancel = false;
  SetDialogFont(QStringLiteral("宋体"), 9);
  SetDialogSize(180, 84);
  AddLabel(-1, QStringLiteral("币种代码"), 7, 9, 52, 10);
  CQzEdit* number = AddEdit(IDC_NUMBER, 62, 7, 40, 13);
  AddLabel(-1, QStringLiteral("币种名称"), 7, 26, 52, 10);
  CQzEdit* name = AddEdit(IDC_NAME, 62, 24, 70, 13);
  AddLabel(-1, QStringLiteral("汇兑损益科目"), 7, 43, 55, 10);
  CQzEdit* account = AddEdit(IDC_ACCOUNT, 62, 41, 111, 13);
  AddButton(IDC_CONFIRM, QStringLiteral("&S.确认"), 68, 62, 50, 15, true);
  AddButton(IDCANCEL, QStringLiteral("&X.取消"), 123, 62, 50, 15);
  number->SetInputType("STRING DIGIT", 4);
  number->SetLimitText(4);
  name->SetInputType("STRING NOT |[]'\"", 10);
  name->SetLimitText(10);
  account->SetInputType("CLASSNOSTRING", -1, 25);
  account->SetLimitText(25);
  // Each keystroke copies the edits into the members through DoDataExchange(true), so CheckData
  // can work on the members without fetching the texts.
  for (int id : {IDC_NUMBER, IDC_NAME, IDC_ACCOUNT})
    connect(Item<CQzEdit>(id), &QLineEdit::textChanged, this, [this] { UpdateData(true); });
}

bool CCurrencyDlg::OnInitDialog() {
  if (m_nMode) {
    // GetNextCurrencyNo can return 10000, which is neither valid nor fits the four-digit edit, so
    // 9999 is offered; if that is taken, saving reports it. The number is shown unpadded, and
    // CheckData adds the zeros.
    m_strNo = StrFormat("%d", std::min(GetNextCurrencyNo(m_pDatabase), 9999));
    m_strName.clear();
    m_strAccount.clear();
  } else {
    // Keeps the number the row is stored under, whatever is typed into the edit later; the update
    // finds its row by it.
    m_strOldNo = m_rec.WNO;
    m_strNo = m_rec.WNO;
    m_strName = m_rec.NA;
    m_strAccount = m_rec.HO;
  }
  setWindowTitle(QString::fromStdString(m_nMode ? "增加外币币种..." : "修改外币币种..."));
  CQzPlaceDlg::OnInitDialog();
  UpdateData(false);
  GotoDlgCtrl(IDC_NUMBER);
  return true;
}

void CCurrencyDlg::DoDataExchange(bool save) {
  if (save) {
    m_strNo = GetDlgItemText(IDC_NUMBER);
    // The name is cut to a width of 10 on its way out of the edit, so the member can be shorter
    // than the text on screen.
    m_strName = platform::text::cutToWidth(GetDlgItemText(IDC_NAME), 10);
    m_strAccount = GetDlgItemText(IDC_ACCOUNT);
  } else {
    // Without the blockers, setting the first edit would fire textChanged, and the handler would
    // read the other edits, still holding their old text, back over members not yet shown.
    const QSignalBlocker a(GetDlgItem(IDC_NUMBER)), b(GetDlgItem(IDC_NAME)), c(GetDlgItem(IDC_ACCOUNT));
    SetDlgItemText(IDC_NUMBER, m_strNo);
    SetDlgItemText(IDC_NAME, m_strName);
    SetDlgItemText(IDC_ACCOUNT, m_strAccount);
  }
}

// Returns false in every case so that CheckData can refuse and leave in one statement.
bool CCurrencyDlg::Refuse(const std::string& message, int control) {
  platform::messageBox(message, kQzMessageCaption, platform::MsgButtons::Ok, platform::MsgIcon::Warning);
  GotoDlgCtrl(control);
  return false;
}

bool CCurrencyDlg::OnCommand(int id) {
  if (id == IDC_CONFIRM) {
    OnOK();
    return true;
  }
  return CQzPlaceDlg::OnCommand(id);
}

bool CCurrencyDlg::CheckData() {
  bool read = false;
  const int value = ReadInt(m_strNo, &read);
  // Both tests are needed: an empty edit fails to read, while "0" reads well but lies below the
  // range.
  if (!read || value < 1 || value > 9999)
    return Refuse("币种代码不能小于1或大于9999，请重输！", IDC_NUMBER);
  // Numbers are stored and compared as four-digit text, so "7" becomes "0007" before any query;
  // unpadded it would count as a different number.
  m_strNo = FormatCurrencyNo(value);
  {
    const QSignalBlocker quiet(GetDlgItem(IDC_NUMBER));
    SetDlgItemText(IDC_NUMBER, m_strNo);
  }
  // A name of blanks only reads back as no name (the list shows none).
  if (std::string name = m_strName; StrTrimMode(name, 0))
    return Refuse("币名不能为空，请重输!", IDC_NAME);
  if (!m_strAccount.empty()) {
    // The account must exist without sub-accounts: in the double-entry
    // account table when the file has one, else in the ledger's own.
    const char* table = m_pDatabase->tableExists("Subt") ? "Subt" : "XM";
    int count = 0;
    if (!Guarded([&] {
          count = DaoQueryInt(m_pDatabase, std::string("Select Count(*) From ") + table +
                                               " Where Trim(KNO)=" + SqlQuote(m_strAccount) +
                                               " or Trim(KNO) Like " +
                                               SqlQuote(SqlLikeLiteral(m_strAccount) + "-*"));
        }))
      return false;
    // The query counts the account together with its sub-accounts: an unknown account gives 0, one
    // without sub-accounts 1, and "5503" with "5503-01" and "5503-02" gives 3. An empty account
    // skips this check, since the field is optional.
    if (count != 1) return Refuse("汇兑损益科目不存在或非最低明细科目，请重输！", IDC_ACCOUNT);
  }
  const CWbtCurrency rec{m_strNo, m_strName, m_strAccount};
  int done = 0;
  if (!Guarded([&] {
        // Checks and write share one transaction so that what was checked still holds when the row
        // is written. The early returns leave before commit with nothing written. When `done` is
        // 0, the inner savepoint has already been rolled back and the commit has nothing to keep.
        platform::db::Transaction tx(*m_pDatabase);
        // Another program may have deleted the currency since the list was
        // read: changing it would change nothing and report success.
        // A number left empty by another program is listed as empty text.
        m_bChangedElsewhere = false;
        m_bGone =
            !m_nMode && DaoQueryInt(m_pDatabase, "Select Count(*) From Wbt Where Trim(WNO & '')=" +
                                                     SqlQuote(m_strOldNo)) == 0;
        if (m_bGone) return;
        if (!m_nMode) {
          // Another window or program may have renamed the currency or given
          // it another exchange account since the dialog showed them:
          // writing back what the dialog shows would undo that change.
          std::vector<CWbtCurrency> stored;
          LoadCurrencies(stored, m_pDatabase);
          const auto now = std::find_if(stored.begin(), stored.end(),
                                        [&](const CWbtCurrency& c) { return c.WNO == m_strOldNo; });
          // A field counts as changed elsewhere when its stored value differs from both the value
          // shown and the value about to be written. If A was shown and B is now stored, saving A
          // or C is refused, while saving B passes because nothing would be lost.
          m_bChangedElsewhere =
              now != stored.end() && ((now->NA != m_rec.NA && m_strName != now->NA) ||
                                      (now->HO != m_rec.HO && m_strAccount != now->HO));
          if (m_bChangedElsewhere) return;
        }
        done = m_nMode ? InsertCurrency(rec, m_pDatabase) : UpdateCurrency(m_strOldNo, rec, m_pDatabase);
        tx.commit();
      }))
    return false;
  // The outcomes are reported after the transaction has ended, so no message box keeps the file
  // locked while it waits for the user.
  if (m_bGone) {
    ShowPlain("代码为" + m_strOldNo + "的外币已不存在，不能修改！");
    // Closing as cancelled with m_bGone still set is the signal on which the list's OnModifyItem
    // calls ShowCurrencyGone.
    EndDialog(IDCANCEL);
    return false;
  }
  if (m_bChangedElsewhere) {
    ShowPlain(QzChangedElsewhereText("此币种"));
    return false;
  }
  if (!done) {
    ShowPlain("代码为" + m_strNo + "的外币已存在，重新指定代码！");
    GotoDlgCtrl(IDC_NUMBER);
    return false;
  }
  // Replaced only after a successful write: the list reads dlg.m_rec to decide on a reload and to
  // find the row, possibly under its new number.
  m_rec = rec;
  Log(m_nMode ? "设置外币(" + m_strNo + ")：" + m_strName : "修改外币(" + m_strOldNo + ")为：" + m_strNo);
  return true;
}

// ---- CRateDlg ---------------------------------------------------------------

CRateDlg::CRateDlg(platform::db::Database* db, const std::string& number, const CWbrRate& rec,
                   int mode, QWidget* parent)
    : CQzPlaceDlg(IDD, parent), m_pDatabase(db), m_strNo(number), m_nMode(mode), m_rec(rec) {
  m_nPlacement = 10;
  m_bSaveOnCancel = false;
  SetDialogFont(QStringLiteral("宋体"), 9);
  SetDialogSize(170, 84);
  AddLabel(-1, QStringLiteral("设置时间"), 7, 9, 36, 10);
  CQzEdit* year = AddEdit(IDC_YEAR, 45, 7, 28, 13);
  AddLabel(-1, QStringLiteral("年"), 75, 9, 10, 10);
  CQzEdit* month = AddEdit(IDC_MONTH, 87, 7, 18, 13);
  AddLabel(-1, QStringLiteral("月"), 107, 9, 10, 10);
  CQzEdit* day = AddEdit(IDC_DAY, 119, 7, 18, 13);
  AddLabel(-1, QStringLiteral("日"), 139, 9, 10, 10);
  AddLabel(-1, QStringLiteral("外币数"), 7, 26, 36, 10);
  CQzEdit* foreign = AddEdit(IDC_FOREIGN, 45, 24, 92, 13);
  AddLabel(-1, QStringLiteral("本位币数"), 7, 43, 36, 10);
  CQzEdit* base = AddEdit(IDC_BASE, 45, 41, 92, 13);
  AddButton(IDC_CONFIRM, QStringLiteral("&S.确认"), 58, 62, 50, 15, true);
  AddButton(IDCANCEL, QStringLiteral("&X.取消"), 113, 62, 50, 15);
  year->SetInputType("STRING DIGIT", 4);
  year->SetLimitText(4);
  month->SetInputType("STRING DIGIT", 2);
  month->SetLimitText(2);
  day->SetInputType("STRING DIGIT", 2);
  day->SetLimitText(2);
  for (CQzEdit* amount : {foreign, base}) {
    amount->SetInputType("NUMBER", 12, 2);
    amount->SetLimitText(14);
    amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  }
  for (int id : {IDC_YEAR, IDC_MONTH, IDC_DAY, IDC_FOREIGN, IDC_BASE})
    connect(Item<CQzEdit>(id), &QLineEdit::textChanged, this, [this] { UpdateData(true); });
}

bool CRateDlg::OnInitDialog() {
  if (m_nMode) {
    const platform::LocalDateTime now = platform::clockService().localNow();
    const int year = QzGetApp().GetYear();
    // Today's month and day in the open file's year: a leap day becomes the
    // 28th in a year without it, a date the dialog's check accepts.
    const int days = DaysInMonth(year, now.month);
    m_strYear = StrFormat("%d", year);
    m_strMonth = StrFormat("%02d", now.month);
    // The day is limited to the length of the month in the file's year: 29 February becomes 28
    // when that year has no leap day. If DaysInMonth gives nothing positive, today's day is left
    // as it is.
    m_strDay = StrFormat("%02d", days > 0 ? std::min(now.day, days) : now.day);
    // The rate is a ratio of two amounts, so a new one can be entered per 100 units: 100 against
    // 712.50 is used as 7.125.
    m_strForeign = "100";
    m_strBase.clear();
  } else {
    const std::string& t = m_rec.T;
    // A date another program wrote with separators ("2026-6-2") shows the
    // day it names; any other text is cut at the places of YYYYMMDD.
    if (!SplitDateText(t, &m_strYear, &m_strMonth, &m_strDay)) {
      // Short text must not make substr start past its end, which would throw, hence the size
      // tests. "202606" gives "2026", "06" and an empty day, which CheckData then refuses.
      m_strYear = t.substr(0, std::min<std::size_t>(4, t.size()));
      m_strMonth = t.size() > 4 ? t.substr(4, 2) : "";
      m_strDay = t.size() > 6 ? t.substr(6) : "";
    }
    m_strOldDate = t;
    m_strForeign = WithoutCommas(FormatNumber(m_rec.MY1, 0, 2, 2, 1));
    m_strBase = WithoutCommas(FormatNumber(m_rec.MY2, 0, 2, 2, 1));
    // The texts as first shown let CheckData recognise an untouched amount. If a stored 6.8275
    // appears as 6.83 and stays so, 6.8275 is written back, not 6.83.
    m_strShownForeign = m_strForeign;
    m_strShownBase = m_strBase;
  }
  setWindowTitle(QString::fromStdString(m_nMode ? "增加汇率..." : "修改汇率..."));
  UpdateData(false);
  CQzPlaceDlg::OnInitDialog();
  GotoDlgCtrl(IDC_YEAR);
  return true;
}

void CRateDlg::DoDataExchange(bool save) {
  const int ids[] = {IDC_YEAR, IDC_MONTH, IDC_DAY, IDC_FOREIGN, IDC_BASE};
  // Pairs with `ids` by position, so both arrays must keep the same order and length, and the loop
  // bound must match them.
  std::string* texts[] = {&m_strYear, &m_strMonth, &m_strDay, &m_strForeign, &m_strBase};
  for (int i = 0; i < 5; ++i) {
    if (save) {
      *texts[i] = GetDlgItemText(ids[i]);
    } else {
      // Stops textChanged from reading the edits not yet filled back over their members.
      const QSignalBlocker quiet(GetDlgItem(ids[i]));
      SetDlgItemText(ids[i], *texts[i]);
    }
  }
}

bool CRateDlg::Refuse(const std::string& message, int control) {
  platform::messageBox(message, kQzMessageCaption, platform::MsgButtons::Ok, platform::MsgIcon::Error);
  GotoDlgCtrl(control);
  return false;
}

bool CRateDlg::OnCommand(int id) {
  if (id == IDC_CONFIRM) {
    OnOK();
    return true;
  }
  return CQzPlaceDlg::OnCommand(id);
}

bool CRateDlg::CheckData() {
  // Empty or unreadable text gives 0, which fails each of the range checks below, so no separate
  // flag is needed.
  const int year = ReadInt(m_strYear), month = ReadInt(m_strMonth), day = ReadInt(m_strDay);
  // The edits take 2 decimals: an amount left as shown stands for the
  // stored figure, which may hold more.
  const bool keptForeign = !m_nMode && m_strForeign == m_strShownForeign;
  const bool keptBase = !m_nMode && m_strBase == m_strShownBase;
  const double foreign = keptForeign            ? m_rec.MY1
                         : m_strForeign.empty() ? 0
                                                : StrToDouble(m_strForeign);
  const double base = keptBase ? m_rec.MY2 : m_strBase.empty() ? 0 : StrToDouble(m_strBase);
  if (year < 1990 || year > 9999) return Refuse("设置的年份不合理，输入一数!", IDC_YEAR);
  if (month < 1 || month > 12) return Refuse("设置的月份不合理，输入一数!", IDC_MONTH);
  // The month has to be checked first, because DaysInMonth is asked about it here.
  if (day < 1 || day > DaysInMonth(year, month)) return Refuse("设置的日期不合理，输入一数!", IDC_DAY);
  // Refuses zero and negative amounts; with a foreign amount of 0 GetWbrRate would have nothing to
  // divide by and would report no rate.
  if (foreign < 0.000001) return Refuse("外币数不合理，输入一数!", IDC_FOREIGN);
  if (base < 0.000001) return Refuse("本位币数不合理，输入一数!", IDC_BASE);

  CWbrRate rec;
  // The zero padding makes text order equal date order, and GetWbrRate considers only eight-digit
  // dates: 5 March 2026 must be "20260305". A date stored as "2026-6-2" is rewritten as
  // "20260602", which ModifyWbrRate treats as a move to another date, by deletion and insertion.
  rec.T = StrFormat("%04d%02d%02d", year, month, day);
  rec.MY1 = foreign;
  rec.MY2 = base;
  int done = 0;
  if (!Guarded([&] {
        // The currency check, the comparison with the stored rates and the write form one unit.
        // Both flags are worked out anew on each attempt, as the dialog can stay open after a
        // refusal.
        platform::db::Transaction tx(*m_pDatabase);
        m_bChangedElsewhere = false;
        // A rate of a currency that another program has deleted meanwhile
        // would be taken over by a later currency of that number.
        m_bGone = DaoQueryInt(m_pDatabase,
                              "Select Count(*) From Wbt Where Trim(WNO)=" + SqlQuote(m_strNo)) == 0;
        if (m_bGone) return;
        if (!m_nMode) {
          // Another window or program may have changed or deleted the rate
          // since the dialog showed it: the row read is then no longer
          // there, and writing would undo that change or add a second rate.
          std::vector<CWbrRate> stored;
          LoadWbrRates(m_strNo, stored, m_pDatabase);
          m_bChangedElsewhere = std::none_of(stored.begin(), stored.end(),
                                             [&](const CWbrRate& r) { return r.IsSame(m_rec); });
          if (m_bChangedElsewhere) return;
        }
        // m_rec picks out the one row to change and also supplies the old amounts. An amount kept
        // above is the very same double, so RateAmountSql finds it equal and writes it in full
        // instead of rounding it to two decimals.
        done = m_nMode ? InsertWbrRate(m_strNo, rec, m_pDatabase)
                       : ModifyWbrRate(m_strNo, m_rec, rec, m_pDatabase);
        tx.commit();
      }))
    return false;
  if (m_bGone) {
    ShowPlain("代码为" + m_strNo + "的外币已不存在，不能设置汇率！");
    // Both adding and modifying can end here, and the rate list tests m_bGone after either.
    EndDialog(IDCANCEL);
    return false;
  }
  if (m_bChangedElsewhere) {
    // The dialog stays open with m_rec unchanged. When the user then cancels, the flag makes the
    // rate list reload and show the stored values.
    ShowPlain(QzChangedElsewhereText("此汇率", "被修改或删除"));
    return false;
  }
  if (!done) {
    ShowPlain("当前设置日期的汇率已存在，重新指定一个日期！");
    GotoDlgCtrl(IDC_YEAR);
    return false;
  }
  m_rec = rec;
  Log((m_nMode ? "设置外币(" : "修改外币(") + m_strNo + ")的汇率，时间：" + rec.T);
  return true;
}
