/*
 * Maintains a set of formula variables in a list dialog, with a second dialog for one variable.
 * The list owns the working copy m_set and shows it in the order of m_set.items, so a row number
 * doubles as an item index; a handler that changes the set must refill the list and refresh the
 * buttons. The edit dialog is filled before DoModal, read after IDOK, and checks its name against
 * the same set. OK in the table dialog copies the set to m_resultSet and offers it to m_fnStore;
 * until then the caller's own set is untouched.
 */
#include "ui/qz_var_dlg.h"

#include <QAction>
#include <QMenu>
#include <QRadioButton>
#include <QTreeView>

#include <cstdlib>

#include "foundation/qz_app_services.h"
#include "foundation/qz_clipboard.h"
#include "platform/services/services.h"
#include "platform/text/gbk.h"
#include "ui/qz_edit.h"
#include "ui/qz_radio_keys.h"

namespace {

using namespace qz_list_cmd;

// The characters that may be typed in the name box. "#" is accepted here at any position, so its
// place at the front is checked later by CheckData.
constexpr char kNameChars[] =
    "STRING 0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ#abcdefghijklmnopqrstuvwxyz";

// The encoding is tested first, so gbkWidth is asked only about valid UTF-8. The limit counts GBK
// columns, not bytes.
bool fitsWidth(const std::string& text, int width) {
  return platform::text::isValidUtf8(text) && platform::text::gbkWidth(text) <= width;
}

// Cuts the text up to the next "\n" (or the rest when there is none).
std::string cutLine(std::string& rest) {
  // Without a "\n", nl is npos: substr then takes the whole text and rest becomes empty, so
  // repeated calls on an exhausted text yield empty lines.
  const std::size_t nl = rest.find('\n');
  std::string line = rest.substr(0, nl);
  rest = nl == std::string::npos ? std::string() : rest.substr(nl + 1);
  return line;
}

// The copied text holds each value on one line. A formula typed over several
// lines keeps its line breaks as "\r" there, which the paste turns back.
std::string toClipLine(const std::string& value) {
  // A record is split at "\n", so a break left inside a value would shift all the lines after it.
  // "a\r\nb" and "a\nb" both become "a\rb".
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    // Drops the "\r" of a "\r\n" pair; the "\n" that follows then writes the single "\r".
    if (value[i] == '\r' && i + 1 < value.size() && value[i + 1] == '\n') continue;
    out += value[i] == '\n' ? '\r' : value[i];
  }
  return out;
}

// Breaks come back as plain "\n", so a value copied with "\r\n" is pasted with "\n" alone.
std::string fromClipLine(std::string line) {
  for (char& c : line)
    if (c == '\r') c = '\n';
  return line;
}

}  // namespace

// The loop from index 1 also refuses a second "#" and any byte of a non-ASCII character: "#A1"
// passes, "#", "A1" and "#A#" do not.
bool QzIsValidVarName(const std::string& name) {
  if (name.size() < 2 || name[0] != '#') return false;
  for (std::size_t i = 1; i < name.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
      return false;
  }
  // Only ASCII is left at this point, so the byte count equals the column count.
  return static_cast<int>(name.size()) <= CQzVarSet::kNameWidth;
}

// ---- CQzVarList ------------------------------------------------------------

CQzVarList::CQzVarList(QWidget* parent) : CQzListCtrl(parent) {
  // Modify and delete depend on the selection, so each change the base signals refreshes them.
  connect(this, &CQzListCtrl::selectionChanged, this, [this] { UpdateButtons(); });
}

std::string CQzVarList::TypeWord(int type) {
  return type == 5 ? "字符" : type == 4 ? "数值" : "自动";
}

// Rebuilds the rows in item order, which keeps row numbers valid as indexes into m_set.items. The
// old rows go, so a caller that wants a selection must set it afterwards.
void CQzVarList::Refill() {
  DeleteAllItems();
  for (const CQzVarItem& item : m_set.items)
    AddRow({item.name, item.expression, TypeWord(item.type), item.note}, 0);
}

// The owner is looked up at call time; in a window that is no CQzDlg nothing happens. Modify needs
// exactly one selected row, delete at least one.
void CQzVarList::UpdateButtons() {
  auto* dlg = qobject_cast<CQzDlg*>(window());
  if (!dlg) return;
  const int rows = GetItemCount();
  const int selected = GetSelectedCount();
  dlg->EnableDlgItem(CQzVarTableDlg::kModify, rows > 0 && selected == 1);
  dlg->EnableDlgItem(CQzVarTableDlg::kDelete, rows > 0 && selected > 0);
}

// Makes the row the sole selection. A row out of range, such as -1 for an empty list, just leaves
// nothing selected.
void CQzVarList::SelectRow(int row) {
  ClearSelection();
  if (row < 0 || row >= GetItemCount()) return;
  SetItemSelected(row, true);
  EnsureVisible(row);
}

bool CQzVarList::OnCommand(int id) {
  if (id == ID_QZ_VAR_DEFAULTS) {
    OnTakeDefaults();
    return true;
  }
  return CQzListCtrl::OnCommand(id);
}

void CQzVarList::PrepareContextMenu(QMenu* popup) {
  // The cut entry serves as the anchor for both insertions, so it must be removed last.
  QzMenuInsertBefore(popup, kCut, ID_QZ_VAR_DEFAULTS, "取默认值");
  QzMenuInsertBefore(popup, kCut, 0, "");
  QzMenuRemoveCommand(popup, kCut);
}

bool CQzVarList::IsCommandAllowed(int id) {
  switch (id) {
    case kOpen:
    case kModify: return GetSelectedCount() == 1;
    case kDelete:
    case kCopy: return GetSelectedCount() >= 1;
    // Refused here as well as taken out of the menu, because commands can also arrive by key.
    case kCut: return false;
    case kPaste: return IsClipboardTextAvailable(kQzVarClipFormat);
    default: return true;
  }
}

unsigned CQzVarList::GetClipboardFormat() { return kQzVarClipFormat; }

std::string CQzVarList::GetDataFileName() {
  platform::db::Database* db = QzGetDatabase();
  return db ? db->name() : std::string();
}

void CQzVarList::GetIconIds(std::vector<int>& ids) { ids = {621}; }

void CQzVarList::OnNewItem() {
  CQzVarEditDlg dlg("新增变量", "", window(), &m_set);
  // Offers the mandatory first character; "#" alone fails CheckData, so the user has to add to it.
  dlg.m_strName = "#";
  const int row = GetFirstSelected();
  if (row >= 0 && row < m_set.GetSize()) {
    // The selected variable's formula, type and note are offered as a start.
    const CQzVarItem& from = m_set.items[static_cast<std::size_t>(row)];
    dlg.m_strValue = from.expression;
    dlg.m_strNote = from.note;
    // The type is read back from the word shown in column 2, so these words must match those of
    // TypeWord.
    const std::string word = GetItemText(row, 2);
    dlg.SetType(word == "字符" ? 5 : word == "数值" ? 4 : 100);
  }
  if (dlg.DoModal() != IDOK) return;
  m_item = CQzVarItem(dlg.m_strName, dlg.m_strValue, dlg.GetType(), dlg.m_strNote);
  m_set.Add(m_item);
  Refill();
  SelectRow(GetItemCount() - 1);
  UpdateButtons();
}

void CQzVarList::OnOpenItem() { OnModifyItem(); }

void CQzVarList::OnModifyItem() {
  const int row = GetFirstSelected();
  // Also covers the call without a selection, since the dialog's button and OnOpenItem come here
  // directly.
  if (row < 0 || row >= m_set.GetSize()) return;
  const CQzVarItem& from = m_set.items[static_cast<std::size_t>(row)];
  CQzVarEditDlg dlg("修改变量", from.name, window(), &m_set);
  dlg.m_strName = from.name;
  dlg.m_strValue = from.expression;
  dlg.m_strNote = from.note;
  // Any type but 4 and 5 is shown as automatic and is stored as 100 once the user confirms.
  dlg.SetType(from.type == 5 ? 5 : from.type == 4 ? 4 : 100);
  if (dlg.DoModal() != IDOK) return;
  m_item = CQzVarItem(dlg.m_strName, dlg.m_strValue, dlg.GetType(), dlg.m_strNote);
  m_set.SetAt(row, m_item);
  Refill();
  SelectRow(row);
  UpdateButtons();
}

void CQzVarList::OnDeleteItem() {
  const std::vector<int> rows = GetSelectedRows();
  if (rows.empty()) return;
  int first = rows.front();
  // Erasing from the back keeps the smaller indexes valid, which relies on GetSelectedRows listing
  // rows in ascending order. With rows 1 and 3 of five selected, 3 goes first, then 1, and row 1
  // of the remaining three is selected.
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
    if (*it >= 0 && *it < m_set.GetSize()) m_set.items.erase(m_set.items.begin() + *it);
    first = std::min(first, *it);
  }
  Refill();
  // After the last variable is gone this is min(0, -1) = -1, which selects nothing.
  SelectRow(std::min(first, GetItemCount() - 1));
  UpdateButtons();
}

// Writes four lines per variable: name, formula, type number, note. "#A" with formula "1+2", type
// 4 and no note gives "#A\n1+2\n4\n\n". OnPaste reads the same order, so the two must change
// together.
void CQzVarList::OnCopy() {
  std::string text;
  for (int row : GetSelectedRows()) {
    if (row < 0 || row >= m_set.GetSize()) continue;
    const CQzVarItem& item = m_set.items[static_cast<std::size_t>(row)];
    text += item.name + "\n" + toClipLine(item.expression) + "\n" + std::to_string(item.type) +
            "\n" + toClipLine(item.note) + "\n";
  }
  // With nothing selected the clipboard keeps what it holds.
  if (!text.empty()) SetClipboardText(text, kQzVarClipFormat, this);
}

// Reads the records written by OnCopy one by one. All four lines are cut before any check, so a
// refused record is skipped whole and the next starts at its name.
void CQzVarList::OnPaste() {
  std::string rest;
  if (!GetClipboardText(rest, kQzVarClipFormat, this)) return;
  if (!platform::text::isValidUtf8(rest)) return;
  while (rest.size() > 1) {
    if (rest.find('\n') == std::string::npos) break;  // no line left for a name
    const std::string name = cutLine(rest);
    const std::string expression = fromClipLine(cutLine(rest));
    const std::string typeText = cutLine(rest);
    const std::string note = fromClipLine(cutLine(rest));
    // Text that is no number gives 0, which the type check below refuses.
    const int type = std::atoi(typeText.c_str());
    // What comes from the clipboard must meet the rules of a typed variable.
    if (!QzIsValidVarName(name) || !fitsWidth(expression, CQzVarSet::kExpressionWidth) ||
        !fitsWidth(note, CQzVarSet::kNoteWidth) || (type != 4 && type != 5 && type != 100))
      continue;
    m_item = CQzVarItem(name, expression, type, note);
    // The first of a doubled name is the one formulas use: that one is replaced.
    int existing = -1;
    // The search runs on the set as changed so far, so a name that occurs twice in the pasted text
    // raises the question at its second record.
    for (int i = 0; i < m_set.GetSize() && existing < 0; ++i)
      if (m_set.items[static_cast<std::size_t>(i)].name == name) existing = i;
    if (existing >= 0) {
      const auto answer = platform::messageBox("变量“" + name + "”已存在，覆盖它吗？",
                                               "黄牌警告：", platform::MsgButtons::YesNo,
                                               platform::MsgIcon::Warning, 1);
      // Declining skips this variable alone; the remaining records are still pasted.
      if (answer != platform::MsgAnswer::Yes) continue;
      m_set.SetAt(existing, m_item);
    } else {
      m_set.Add(m_item);
    }
  }
  Refill();
  SelectRow(GetItemCount() - 1);
  UpdateButtons();
}

void CQzVarList::SelectAll() {
  CQzListCtrl::SelectAll();
  UpdateButtons();
}

void CQzVarList::OnTakeDefaults() {
  // An empty set has nothing to lose, so the question is skipped.
  if (m_set.GetSize() > 0 &&
      platform::messageBox("取默认值时将先清除当前变量表，继续吗？", "",
                           platform::MsgButtons::YesNo,
                           platform::MsgIcon::Question) != platform::MsgAnswer::Yes)
    return;
  m_set.items.clear();  // the module and report numbers stay
  m_set.SetDefault();
  Refill();
  UpdateButtons();
}

// ---- CQzVarTableDlg --------------------------------------------------------

CQzVarTableDlg::CQzVarTableDlg(const CQzVarSet& set, QWidget* parent)
    : CQzDlg(kTemplate, parent, 128) {
  m_bEnterToNext = false;
  setWindowTitle(QStringLiteral("变量的增加、修改及删除"));
  SetDialogFont(QStringLiteral("宋体"), 11);
  SetDialogSize(330, 172);
  m_pList = new CQzVarList;
  m_pList->m_set = set;
  AddControl(kList, m_pList, 3, 1, 324, 146);
  AddButton(kNew, QStringLiteral("&A.新增"), 43, 151, 50, 14);
  AddButton(kModify, QStringLiteral("&M.修改"), 100, 151, 50, 14);
  AddButton(kDelete, QStringLiteral("&D.删除"), 157, 151, 50, 14);
  AddButton(IDOK, QStringLiteral("&S.确认"), 214, 151, 50, 14, true);
  AddButton(IDCANCEL, QStringLiteral("&X. 取消"), 271, 151, 50, 14);
  // Starts as the given set and is overwritten by CheckData.
  m_resultSet = set;
}

bool CQzVarTableDlg::OnInitDialog() {
  CQzDlg::OnInitDialog();
  m_pList->Init();
  m_pList->AddExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  // The columns must exist before Refill, whose rows supply four cells in this order.
  m_pList->InsertColumns({65, 400, 50, 160}, {"变量名", "公式", "类型", "说明"});
  m_pList->Refill();
  m_pList->UpdateButtons();
  return true;
}

// m_resultSet is replaced before the store is tried, so after a failed store followed by cancel it
// holds the unsaved edits; read it after IDOK only.
bool CQzVarTableDlg::CheckData() {
  m_resultSet = m_pList->m_set;
  return !m_fnStore || m_fnStore(m_resultSet);
}

bool CQzVarTableDlg::OnCommand(int id) {
  // The buttons call the operations directly, without IsCommandAllowed, so the operations check
  // the selection themselves.
  switch (id) {
    case kNew: m_pList->OnNewItem(); return true;
    case kModify: m_pList->OnModifyItem(); return true;
    case kDelete: m_pList->OnDeleteItem(); return true;
    default: return CQzDlg::OnCommand(id);
  }
}

// ---- CQzVarEditDlg ---------------------------------------------------------

CQzVarEditDlg::CQzVarEditDlg(const std::string& caption, const std::string& oldName,
                             QWidget* parent, const CQzVarSet* names)
    : CQzPlaceDlg(kTemplate, parent, 128),
      m_strCaption(caption),
      m_bNew(oldName.empty()),
      m_strOldName(oldName),
      m_pNames(names) {
  SetDialogFont(QStringLiteral("宋体"), 11);
  SetDialogSize(330, 114);
  AddLabel(-1, QStringLiteral("变量名:"), 3, 5, 34, 12, Qt::AlignCenter);
  m_editName = AddEdit(kName, 39, 5, 239, 12);
  AddLabel(-1, QStringLiteral("变量值:"), 3, 20, 34, 12, Qt::AlignCenter);
  auto* value = AddMultiEdit(kValue, 39, 20, 239, 50);
  // Limits typing to the same width that OnPaste demands of a pasted formula.
  value->SetLimitText(CQzVarSet::kExpressionWidth);
  value->SetInputType("STRING");  // any text within GBK
  // The value is an expression: cut, it could compute another value.
  value->SetKeepWhole(true);
  AddLabel(-1, QStringLiteral("类  型:"), 3, 79, 34, 8, Qt::AlignCenter);
  AddFrame(-1, 39, 75, 239, 16);
  AddRadio(kText, QStringLiteral("字符"), 53, 79, 46, 8);
  AddRadio(kNumber, QStringLiteral("数值"), 140, 79, 46, 8);
  AddRadio(kAuto, QStringLiteral("自动"), 227, 78, 46, 10);
  AddLabel(-1, QStringLiteral("说  明:"), 3, 95, 34, 12, Qt::AlignCenter);
  CQzEdit* note = AddEdit(kNote, 39, 95, 239, 12);
  note->SetLimitText(CQzVarSet::kNoteWidth);
  note->SetInputType("STRING");
  AddButton(kOk, QStringLiteral("&S.确认"), 284, 5, 40, 14);
  AddButton(IDCANCEL, QStringLiteral("&X.取消"), 284, 23, 40, 14);
  // The radio buttons are drawn inside their frame, one line high.
  for (int id : {kText, kNumber, kAuto}) GetDlgItem(id)->raise();
  new CQzRadioArrowKeys(
      this, {Item<QRadioButton>(kText), Item<QRadioButton>(kNumber), Item<QRadioButton>(kAuto)});
}

// Leaves exactly one flag set; any value other than 5 or 4 counts as automatic.
void CQzVarEditDlg::SetType(int type) {
  m_bText = type == 5;
  m_bNumber = type == 4;
  m_bAuto = !m_bText && !m_bNumber;
}

// UpdateData(false) copies the members into the controls, so the caller must set name, value, note
// and type before DoModal.
bool CQzVarEditDlg::OnInitDialog() {
  CQzPlaceDlg::OnInitDialog();
  setWindowTitle(QString::fromStdString(m_strCaption));
  m_editName->SetInputType(kNameChars, -1, -1);
  m_editName->SetLimitText(CQzVarSet::kNameWidth);
  UpdateData(false);
  GotoDlgCtrl(kName);
  return true;
}

void CQzVarEditDlg::DoDataExchange(bool save) {
  CQzPlaceDlg::DoDataExchange(save);
  auto radio = [this](int id) { return Item<QRadioButton>(id); };
  if (save) {
    m_strName = GetDlgItemText(kName);
    m_strValue = GetDlgItemText(kValue);
    m_strNote = GetDlgItemText(kNote);
    // The flags are taken from the buttons, so GetType after OK reflects what was checked on
    // screen.
    m_bText = radio(kText)->isChecked();
    m_bNumber = radio(kNumber)->isChecked();
    m_bAuto = radio(kAuto)->isChecked();
  } else {
    SetDlgItemText(kName, m_strName);
    SetDlgItemText(kValue, m_strValue);
    SetDlgItemText(kNote, m_strNote);
    radio(kText)->setChecked(m_bText);
    radio(kNumber)->setChecked(m_bNumber);
    radio(kAuto)->setChecked(m_bAuto);
  }
}

bool CQzVarEditDlg::OnCommand(int id) {
  switch (id) {
    // The confirm button has its own id instead of IDOK, so it is passed to OnOK here.
    case kOk:
      OnOK();
      return true;
    case kText:
    case kNumber:
    case kAuto:
      // One group: the clicked button is set, the other two cleared.
      SetType(id == kText ? 5 : id == kNumber ? 4 : 100);
      for (int other : {kText, kNumber, kAuto}) Item<QRadioButton>(other)->setChecked(other == id);
      return true;
    default:
      return CQzPlaceDlg::OnCommand(id);
  }
}

// Tests m_strName, not the edit box, so the controls must have been saved to the members first.
bool CQzVarEditDlg::CheckData() {
  const std::string& name = m_strName;
  const bool oneHash = name.find('#', 1) == std::string::npos;
  if (name.empty() || name[0] != '#' || !oneHash || name.size() <= 1 ||
      !QzIsValidVarName(name)) {
    platform::errorBox("变量名必须是以“#”开始且由“数字、字母”构\r\r成的非空字符串！“#”必须在第一位。");
    GotoDlgCtrl(kName);
    return false;
  }
  // An unchanged name would be found in the set as the variable itself and be refused, so it is
  // accepted before the search.
  if (!m_bNew && name == m_strOldName) return true;
  CQzVarItem found;
  if (m_pNames && m_pNames->Find(name, found)) {
    platform::errorBox("变量名“" + name + "”已被使用！");
    GotoDlgCtrl(kName);
    return false;
  }
  return true;
}
