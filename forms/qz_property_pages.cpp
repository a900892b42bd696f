/*
 * Shows a form template in four property pages and lets the user edit it: page one holds the
 * title, number and head row count, the other three each hold a list of columns, column head
 * blocks, or page head and foot fields. A page's OnInitDialog hands its document and template
 * pointers to the list and then calls Setup, which builds the headings and fills the rows. List
 * commands change the shared template directly or through a modal dialog, then bring the rows back
 * in line with it. Row numbers double as indexes into the template's arrays, so both must keep the
 * same order. Page one works differently: its controls reach the template only through
 * UpdateData(true).
 */
#include "forms/qz_property_pages.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

#include <algorithm>

#include "forms/qz_doc.h"
#include "forms/qz_form_template.h"
#include "forms/qz_property_dlgs.h"
#include "foundation/qz_clipboard.h"
#include "foundation/qz_format.h"
#include "foundation/qz_number.h"
#include "platform/services/services.h"
#include "ui/qz_edit.h"

namespace {

using namespace qz_list_cmd;

std::string num(int n) { return StrFormat("%d", n); }

// Indexed by scale + 6, so the middle entry stands for scale 0. Scale -2 gives index 4, "百分之一";
// scale 3 gives index 9, "千倍".
const char* const kScaleNames[] = {"百万分之一", "十万分之一", "万分之一", "千分之一", "百分之一",
                                   "十分之一", "原数", "十倍", "百倍", "千倍",
                                   "万倍", "十万倍", "百万倍"};

// Inserts the defaults command at position 1 of the popup.
void insertDefaults(QMenu* popup) {
  auto* action = new QAction(QStringLiteral("取默认值(De&f)"), popup);
  action->setData(kQzCmdDefaults);
  const QList<QAction*> actions = popup->actions();
  // With fewer than two entries there is no action to insert before, and Qt appends when given a
  // null one.
  popup->insertAction(actions.size() > 1 ? actions[1] : nullptr, action);
}

// The clipboard text of a format cut into lines; a last part without a
// line feed is dropped.
int readLines(unsigned format, QWidget* owner, std::vector<std::string>& texts) {
  // Cleared first, so a failed clipboard read leaves no old lines behind. The 0 returned then is
  // the same as for text without a line feed, and the paste handlers stop on both.
  texts.clear();
  std::string text;
  if (!GetClipboardText(text, format, owner)) return 0;
  size_t pos = 0;
  for (size_t end; (end = text.find('\n', pos)) != std::string::npos; pos = end + 1)
    texts.push_back(text.substr(pos, end - pos));
  return static_cast<int>(texts.size());
}

// The list fills the whole page apart from a 6 pixel margin. The layout is created with the page
// as parent, so Qt deletes it together with the page.
QWidget* pageWithList(QWidget* page, CQzListCtrl* list) {
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->addWidget(list);
  return page;
}

}  // namespace

// A scale outside -6 to 6 gives an empty name instead of reading past the table.
std::string QzScaleName(int scale) {
  if (scale < -6 || scale > 6) return {};
  return kScaleNames[scale + 6];
}

// ---- CQzPropertyList ----

bool CQzPropertyList::OnCommand(int id) {
  // Only the defaults command is handled here; the other ids go on to the base list.
  if (id != kQzCmdDefaults) return CQzListCtrl::OnCommand(id);
  // The OnDefaults overrides use both pointers without testing them, so this check has to stay in
  // front of them. The command counts as handled even when nothing is done.
  if (m_pDoc && m_pTemplate) OnDefaults();
  return true;
}

// A row outside the list leaves nothing selected. Deleting the last remaining item relies on this,
// because it ends up asking for row -1.
void CQzPropertyList::SelectOnly(int row) {
  ClearSelection();
  if (row < 0 || row >= GetItemCount()) return;
  SetItemSelected(row, true);
  EnsureVisible(row);
}

// ---- CQzColumnList ----

CQzColumnList::CQzColumnList(QWidget* parent) : CQzPropertyList(parent) {}

// Needs m_pTemplate and m_pDoc set beforehand, since it ends in Refill. The order of the headings
// must match the order of the cells Refill passes to AddRow.
void CQzColumnList::Setup() {
  Init();
  SetViewType(LVS_REPORT);
  SetSingleSelection(true);
  AddExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
  // The first column also holds the check box and the icon: it gets their
  // room on top of its 50 pixels so that the number stays readable.
  InsertColumns({72, 100, 100, 50, 50, 60, 60, 60, 75, 75, 75, 70},
                {"栏序", "栏名称", "栏公式", "栏类型", "值类型", "对齐方式", "显示宽度", "编辑宽度",
                 "至少小数位", "至多小数位", "放缩因子", "合计栏"});
  Refill();
}

// Rebuilds the rows from arFormula. It is not purely a display step: it also brings the shown flag
// inside nType up to date with the document.
void CQzColumnList::Refill() {
  // While this is set, OnCheckChanging accepts a change without touching the template, so ticks
  // set by the refill itself are not taken for the user's.
  m_bFilling = true;
  DeleteAllItems();
  if (m_pTemplate) {
    auto& columns = m_pTemplate->arFormula;
    for (size_t i = 0; i < columns.size(); ++i) {
      CQzFormFormula& f = columns[i];
      std::string caption, type, align, formula;
      int kind = 0, scale = 0, total = 0;
      f.ParseSpec(caption, type, align, kind, formula, scale, total);
      const std::string kindText = kind == 0 ? "固定栏" : kind == 1 ? "公式栏" : "运算栏";
      // Only the first six characters decide, so a type with a character list after "NUMBER" still
      // counts as a number. A shorter or empty type counts as text.
      const std::string typeText = type.compare(0, 6, "NUMBER") == 0 ? "数值" : "文字";
      const std::string alignText = align.empty() || align == "LEFT" ? "居左"
                                    : align == "RIGHT"               ? "居右"
                                                                     : "居中";
      const std::string totalText = total == 0 ? "" : total == 1 ? "√↓" : "√→";
      // nFact packs two widths as display width * 100 + edit width: 1208 shows as 12 and 8. The
      // row number is 1-based, while the index into arFormula is 0-based.
      const int row = AddRow({num(static_cast<int>(i) + 1), caption, formula, kindText, typeText,
                              alignText, num(f.nFact / 100), num(f.nFact % 100), num(f.nLess),
                              num(f.nMore), QzScaleName(scale), totalText},
                             0);
      // nType holds a code below 100, plus 100 when the column is shown: 103 is code 3 and ticked,
      // 3 is the same column unticked. Code 0 marks the columns that may be deleted.
      const int code = f.nType % 100;
      if (code != 0 && m_pDoc) {
        // For a coded column the document decides: 1 forces it on, 0 forces it off, and another
        // answer keeps the stored state.
        const int v = m_pDoc->GetColumnVisibility(m_pTemplate, static_cast<int>(i));
        if (v == 1) f.nType = code + 100;
        else if (v == 0) f.nType = code;
      }
      SetItemImageState(row, f.nType > 99 ? 1 : 0);
    }
  }
  m_bFilling = false;
}

// Writes the user's tick into the template, and returns false when the change is not to happen.
bool CQzColumnList::OnCheckChanging(int row, bool ticked) {
  if (m_bFilling) return true;
  if (!m_pTemplate || row < 0 || row >= static_cast<int>(m_pTemplate->arFormula.size()))
    return false;
  CQzFormFormula& f = m_pTemplate->arFormula[static_cast<size_t>(row)];
  // A column with a non-zero code can be switched only when the document answers 2 for it; without
  // a document it stays as it is. Code 0 columns can be switched freely.
  if (f.nType % 100 != 0 && (!m_pDoc || m_pDoc->GetColumnVisibility(m_pTemplate, row) != 2))
    return false;
  // Replaces only the shown flag and keeps the code: unticking turns 103 into 3, ticking turns 3
  // into 103.
  f.nType = f.nType % 100 + (ticked ? 100 : 0);
  return true;
}

void CQzColumnList::OnDefaults() {
  // The defaults replace the columns.
  m_pTemplate->arFormula.clear();
  m_pDoc->InitDefaultColumns(m_pTemplate);
  Refill();
}

void CQzColumnList::PrepareContextMenu(QMenu* popup) {
  for (int id : {kOpen, kCut, kCopy, kPaste, kSelectAll, kInvert}) QzMenuRemoveCommand(popup, id);
  // Inserted after the removals, so position 1 is counted in the shortened menu.
  insertDefaults(popup);
}

// Modify and delete need exactly one selected row, and delete also needs a column with code 0. The
// clipboard commands are refused for columns.
bool CQzColumnList::IsCommandAllowed(int id) {
  switch (id) {
    case kModify: return GetSelectedCount() == 1;
    case kDelete: {
      if (GetSelectedCount() != 1 || !m_pTemplate) return false;
      const int row = GetFirstSelected();
      return row >= 0 && row < static_cast<int>(m_pTemplate->arFormula.size()) &&
             m_pTemplate->arFormula[static_cast<size_t>(row)].nType % 100 == 0;
    }
    case kCopy:
    case kCut:
    case kPaste: return false;
    default: return true;
  }
}

int CQzColumnList::GetColumnFormat(int column) { return column <= 2 ? LVCFMT_LEFT : LVCFMT_CENTER; }

// Shared by new and modify. The index goes in as a 0-based row but comes back from the dialog as a
// 1-based position.
void CQzColumnList::RunDialog(int index, bool isNew) {
  CQzColumnDlg dlg(window());
  dlg.m_pDoc = m_pDoc;
  dlg.m_pTemplate = m_pTemplate;
  dlg.m_pList = this;
  dlg.m_nIndex = index;
  dlg.m_bNew = isNew;
  if (dlg.DoModal() != IDOK) return;
  // The refill must come before the selection, because the column may have moved or been added and
  // SelectOnly tests the row against the current count. A final position of 3 selects row 2.
  Refill();
  SelectOnly(dlg.m_nIndex - 1);
}

void CQzColumnList::OnNewItem() {
  if (!m_pTemplate) return;
  // With no row selected the dialog starts from index 0.
  RunDialog(std::max(GetFirstSelected(), 0), true);
}

void CQzColumnList::OnModifyItem() {
  const int row = GetFirstSelected();
  if (row < 0 || !m_pTemplate) return;
  RunDialog(row, false);
}

void CQzColumnList::OnDeleteItem() {
  const int row = GetFirstSelected();
  if (row < 0 || !m_pTemplate || row >= static_cast<int>(m_pTemplate->arFormula.size())) return;
  // Repeats the rule of IsCommandAllowed, so a coded column survives even if the delete arrives by
  // another way.
  if (m_pTemplate->arFormula[static_cast<size_t>(row)].nType % 100 != 0) return;
  m_pTemplate->arFormula.erase(m_pTemplate->arFormula.begin() + row);
  // A full refill is needed because the first cell shows the column's number, which changes for
  // the rows below the deleted one.
  Refill();
  // Selects the row that moved up into the gap, or the new last one: deleting row 4 of five leaves
  // four rows and selects row 3.
  SelectOnly(std::min(row, GetItemCount() - 1));
}

// ---- CQzTopWordList ----

CQzTopWordList::CQzTopWordList(QWidget* parent) : CQzPropertyList(parent) {}

void CQzTopWordList::Setup() {
  Init();
  SetViewType(LVS_REPORT);
  AddExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
  InsertColumns({250, 100, 100}, {"栏名", "左上角(栏,行)", "右下角(栏,行)"});
  Refill();
}

// Adds one row per block in the order of arTopWord. Each corner is written as "(column,row)", a
// form CopyToClipboard depends on when it strips the brackets.
void CQzTopWordList::Refill() {
  DeleteAllItems();
  if (!m_pTemplate) return;
  for (const CQzFormTopWord& w : m_pTemplate->arTopWord)
    AddRow({w.sWords, StrFormat("(%d,%d)", w.nCol1, w.nRow1), StrFormat("(%d,%d)", w.nCol2, w.nRow2)},
           0);
}

// Unlike the other two lists this one does not empty its array first; what becomes of the present
// blocks is left to BuildDefaultTopWords.
void CQzTopWordList::OnDefaults() {
  m_pDoc->BuildDefaultTopWords(m_pTemplate);
  Refill();
}

// Writes two lines per selected block: the caption, then the four corner numbers. Corners "(2,1)"
// and "(4,2)" become "2,1,4,2", the form OnPaste reads back. With nothing selected the clipboard
// is left alone.
void CQzTopWordList::CopyToClipboard(bool) {
  std::string text;
  for (int row : GetSelectedRows()) {
    const std::string a = GetItemText(row, 1), b = GetItemText(row, 2);
    text += GetItemText(row, 0) + "\n";
    text += (a.size() >= 2 ? a.substr(1, a.size() - 2) : a) + "," +
            (b.size() >= 2 ? b.substr(1, b.size() - 2) : b) + "\n";
  }
  if (!text.empty()) SetClipboardText(text, kQzTopWordClipFormat, this);
}

// Reports the data as copied, not cut, since this list offers no cut command.
int CQzTopWordList::ReadClipboard(std::vector<std::string>& texts, bool* cut) {
  if (cut) *cut = false;
  return readLines(kQzTopWordClipFormat, this, texts);
}

void CQzTopWordList::PrepareContextMenu(QMenu* popup) {
  for (int id : {kOpen, kCut}) QzMenuRemoveCommand(popup, id);
  insertDefaults(popup);
}

bool CQzTopWordList::IsCommandAllowed(int id) {
  switch (id) {
    case kOpen:
    case kModify:
    case kDelete: return GetSelectedCount() == 1;
    case kCut: return false;
    default: return true;
  }
}

int CQzTopWordList::GetColumnFormat(int column) { return column == 0 ? LVCFMT_LEFT : LVCFMT_CENTER; }

void CQzTopWordList::OnNewItem() {
  if (!m_pTemplate) return;
  CQzTopWordDlg dlg(window());
  dlg.m_pDoc = m_pDoc;
  dlg.m_pTemplate = m_pTemplate;
  // A new block takes the index just past the present last one.
  dlg.m_nIndex = static_cast<int>(m_pTemplate->arTopWord.size());
  dlg.m_bNew = true;
  // Run, not DoModal, so that a full column head is reported before the dialog opens.
  if (dlg.Run() != IDOK) return;
  Refill();
  SelectOnly(GetItemCount() - 1);
}

void CQzTopWordList::OnModifyItem() {
  const int row = GetFirstSelected();
  if (row < 0 || !m_pTemplate) return;
  CQzTopWordDlg dlg(window());
  dlg.m_pDoc = m_pDoc;
  dlg.m_pTemplate = m_pTemplate;
  dlg.m_nIndex = row;
  if (dlg.Run() != IDOK) return;
  Refill();
  SelectOnly(row);
}

void CQzTopWordList::OnDeleteItem() {
  const int row = GetFirstSelected();
  if (row < 0 || !m_pTemplate || row >= static_cast<int>(m_pTemplate->arTopWord.size())) return;
  m_pTemplate->arTopWord.erase(m_pTemplate->arTopWord.begin() + row);
  // Removing the single row is enough here, because no cell shows a row number that would have to
  // change.
  DeleteItem(row);
}

// Parses and checks the whole clipboard before touching the template, so one bad block cancels the
// entire paste and nothing is half inserted.
void CQzTopWordList::OnPaste() {
  std::vector<std::string> lines;
  bool cut = false;
  const int n = ReadClipboard(lines, &cut);
  // Each block takes two lines, so an odd count cannot be this list's format.
  if (n <= 0 || n % 2 != 0 || !m_pTemplate) return;
  // Blocks are taken only when they lie inside this template's head.
  const int columns = m_pTemplate->ShownColumnCount();
  std::vector<CQzFormTopWord> blocks;
  for (int i = 0; i < n; i += 2) {
    std::vector<int> v;
    const std::string& line = lines[static_cast<size_t>(i) + 1];
    size_t pos = 0;
    // Reads the four numbers in the order column, row, column, row. When the commas run out, pos
    // moves to the end of the line, where substr is still valid and gives empty text for the
    // remaining numbers.
    for (int k = 0; k < 4; ++k) {
      const size_t comma = line.find(',', pos);
      v.push_back(StrToInt(line.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos)));
      if (comma == std::string::npos) {
        pos = line.size();
      } else {
        pos = comma + 1;
      }
    }
    CQzFormTopWord w;
    w.Set(v[0], v[1], v[2], v[3], lines[static_cast<size_t>(i)]);
    // Cells are 1-based, and the first corner may not lie right of or below the second. With three
    // head rows, a block ending in row 4 is refused.
    if (w.nCol1 < 1 || w.nRow1 < 1 || w.nCol2 < w.nCol1 || w.nRow2 < w.nRow1 ||
        w.nCol2 > columns || w.nRow2 > m_pTemplate->nTopNum) {
      platform::messageBox(StrFormat("栏头单元块“%s”(%d,%d)-(%d,%d)超出了本模板的栏头，不能粘贴！",
                                     w.sWords, w.nCol1, w.nRow1, w.nCol2, w.nRow2),
                           "", platform::MsgButtons::Ok, platform::MsgIcon::Error);
      return;
    }
    blocks.push_back(w);
  }
  // Taken before the insert: rows from this number on are the pasted ones, which the loop below
  // selects.
  const int first = static_cast<int>(m_pTemplate->arTopWord.size());
  m_pTemplate->arTopWord.insert(m_pTemplate->arTopWord.end(), blocks.begin(), blocks.end());
  Refill();
  ClearSelection();
  for (int row = first; row < GetItemCount(); ++row) {
    SetItemSelected(row, true);
    EnsureVisible(row);
  }
}

// ---- CQzHeadNoteList ----

CQzHeadNoteList::CQzHeadNoteList(QWidget* parent) : CQzPropertyList(parent) {}

// The seven headings follow the cell order in Refill, and GetColumnFormat refers to them by
// position.
void CQzHeadNoteList::Setup() {
  Init();
  SetViewType(LVS_REPORT);
  AddExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
  InsertColumns({100, 75, 50, 40, 50, 75, 50},
                {"字域提示", "显示内容", "头或尾", "行次", "栏位置", "编辑框长度", "套打吗"});
  Refill();
}

// nRow is stored 0-based and shown from 1. nColPecent packs edit length * 100 + position in
// percent, so 2035 shows as 35％ and length 20.
void CQzHeadNoteList::Refill() {
  DeleteAllItems();
  if (!m_pTemplate) return;
  for (const CQzFormHeadNote& n : m_pTemplate->arHeadNote)
    AddRow({n.sNote, n.sWords, n.bIsTail ? "表尾" : "表头", num(n.nRow + 1),
            StrFormat("%d％", n.nColPecent % 100), num(n.nColPecent / 100),
            n.bIsUse ? "套打" : "不套打"},
           0);
}

void CQzHeadNoteList::OnDefaults() {
  // The defaults replace the fields.
  m_pTemplate->arHeadNote.clear();
  m_pDoc->InitDefaultHeadNotes(m_pTemplate);
  Refill();
}

// Writes seven lines per field: prompt, content, then five numbers. They come from the template
// and not from the cells, because the cells hold display wording and leave out bIsSystem.
void CQzHeadNoteList::CopyToClipboard(bool) {
  if (!m_pTemplate) return;
  std::string text;
  for (int row : GetSelectedRows()) {
    if (row >= static_cast<int>(m_pTemplate->arHeadNote.size())) continue;
    const CQzFormHeadNote& n = m_pTemplate->arHeadNote[static_cast<size_t>(row)];
    text += n.sNote + "\n" + n.sWords + "\n";
    for (int v : {n.bIsTail, n.nRow, n.nColPecent, n.bIsUse, n.bIsSystem}) text += num(v) + "\n";
  }
  if (!text.empty()) SetClipboardText(text, kQzHeadNoteClipFormat, this);
}

int CQzHeadNoteList::ReadClipboard(std::vector<std::string>& texts, bool* cut) {
  if (cut) *cut = false;
  return readLines(kQzHeadNoteClipFormat, this, texts);
}

void CQzHeadNoteList::PrepareContextMenu(QMenu* popup) {
  for (int id : {kOpen, kCut}) QzMenuRemoveCommand(popup, id);
  insertDefaults(popup);
}

// Modify and delete need a single selected row, and a field with bIsSystem set cannot be deleted.
bool CQzHeadNoteList::IsCommandAllowed(int id) {
  switch (id) {
    case kOpen:
    case kModify: return GetSelectedCount() == 1;
    case kDelete: {
      if (GetSelectedCount() != 1 || !m_pTemplate) return false;
      const int row = GetFirstSelected();
      return row >= 0 && row < static_cast<int>(m_pTemplate->arHeadNote.size()) &&
             m_pTemplate->arHeadNote[static_cast<size_t>(row)].bIsSystem == 0;
    }
    case kCut: return false;
    default: return true;
  }
}

// Right-aligns the row, position and length columns.
int CQzHeadNoteList::GetColumnFormat(int column) {
  return column >= 3 && column <= 5 ? LVCFMT_RIGHT : LVCFMT_LEFT;
}

void CQzHeadNoteList::OnNewItem() {
  if (!m_pTemplate) return;
  CQzHeadNoteDlg dlg(window());
  dlg.m_pDoc = m_pDoc;
  dlg.m_pTemplate = m_pTemplate;
  dlg.m_nIndex = static_cast<int>(m_pTemplate->arHeadNote.size());
  dlg.m_bNew = true;
  if (dlg.DoModal() != IDOK) return;
  Refill();
  SelectOnly(GetItemCount() - 1);
}

void CQzHeadNoteList::OnModifyItem() {
  const int row = GetFirstSelected();
  if (row < 0 || !m_pTemplate) return;
  CQzHeadNoteDlg dlg(window());
  dlg.m_pDoc = m_pDoc;
  dlg.m_pTemplate = m_pTemplate;
  dlg.m_nIndex = row;
  if (dlg.DoModal() != IDOK) return;
  Refill();
  SelectOnly(row);
}

void CQzHeadNoteList::OnDeleteItem() {
  const int row = GetFirstSelected();
  if (row < 0 || !m_pTemplate || row >= static_cast<int>(m_pTemplate->arHeadNote.size())) return;
  // Checked again here so that a system field stays even if the command did not pass through
  // IsCommandAllowed.
  if (m_pTemplate->arHeadNote[static_cast<size_t>(row)].bIsSystem) return;
  m_pTemplate->arHeadNote.erase(m_pTemplate->arHeadNote.begin() + row);
  DeleteItem(row);
}

// Works like the block paste: all fields are checked first and then appended together, or none
// are.
void CQzHeadNoteList::OnPaste() {
  std::vector<std::string> lines;
  bool cut = false;
  const int n = ReadClipboard(lines, &cut);
  // A field is exactly seven lines, so 14 lines are two fields and 15 are refused as a whole.
  if (n <= 0 || n % 7 != 0 || !m_pTemplate) return;
  std::vector<CQzFormHeadNote> notes;
  for (int i = 0; i < n; i += 7) {
    auto at = [&](int k) { return lines[static_cast<size_t>(i + k)]; };
    CQzFormHeadNote note;
    note.Set(StrToInt(at(2)), StrToInt(at(3)), StrToInt(at(4)), StrToInt(at(5)), StrToInt(at(6)),
             at(0), at(1));
    // Fields are taken only with a side, row, position and length the
    // field dialog could have given.
    if ((note.bIsTail != 0 && note.bIsTail != 1) || note.nRow < 0 || note.nRow > 14 ||
        note.nColPecent < 0 || note.nColPecent / 100 > 50) {
      // A packed value of 5099 (length 50, position 99) is the largest accepted; 5100 means length
      // 51 and ends here. Stored rows 0 to 14 are rows 1 to 15 on screen.
      platform::messageBox(StrFormat("表头表尾字域“%s”的位置超出了范围，不能粘贴！", note.sNote), "",
                           platform::MsgButtons::Ok, platform::MsgIcon::Error);
      return;
    }
    notes.push_back(note);
  }
  const int first = static_cast<int>(m_pTemplate->arHeadNote.size());
  m_pTemplate->arHeadNote.insert(m_pTemplate->arHeadNote.end(), notes.begin(), notes.end());
  Refill();
  ClearSelection();
  for (int row = first; row < GetItemCount(); ++row) {
    SetItemSelected(row, true);
    EnsureVisible(row);
  }
}

// ---- pages ----

CQzPublicPage::CQzPublicPage(int templateId, QWidget* parent) : QWidget(parent), m_nTemplateID(templateId) {}

// Builds the controls only; their values come later from OnInitDialog and OnSetActive, once the
// page has its template.
CQzPublicPage1::CQzPublicPage1(QWidget* parent) : CQzPublicPage(852, parent) {
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(16, 16, 16, 16);
  grid->setHorizontalSpacing(8);
  grid->setVerticalSpacing(10);
  m_pTitle = new CQzEdit(this);
  m_pTitle->setObjectName("1004");
  m_pTitle->SetInputType("STRING NOT |[]'/\"\\");
  m_pTitle->SetLimitText(kQzFormTitleWidth);
  m_pFlag = new QLabel(this);
  m_pFlag->setObjectName("1012");
  m_pNumber = new CQzEdit(this);
  m_pNumber->setObjectName("1011");
  m_pNumber->SetInputType("NUMBER 0123456789-");
  m_pTopNum = new CQzEdit(this);
  m_pTopNum->setObjectName("1005");
  m_pTopNum->SetInputType("NUMBER 0123456789-");
  m_pSpin = new CQzSpinButton(this);
  m_pSpin->setObjectName("1006");
  // The arrows read and write their number through this edit, so the link must exist before the
  // first SetPos.
  m_pSpin->SetBuddy(m_pTopNum);
  m_pSpin->setFixedSize(16, m_pTopNum->sizeHint().height());
  m_pTabMark = new QCheckBox(QStringLiteral("打印输出时单页求和"), this);
  m_pTabMark->setObjectName("1031");
  grid->addWidget(new QLabel(QStringLiteral("标题名称："), this), 0, 0);
  grid->addWidget(m_pTitle, 0, 1, 1, 3);
  grid->addWidget(new QLabel(QStringLiteral("模 板 号："), this), 1, 0);
  grid->addWidget(m_pFlag, 1, 1);
  grid->addWidget(new QLabel(QStringLiteral("序    号："), this), 2, 0);
  m_pNumber->setMaximumWidth(120);
  m_pTopNum->setMaximumWidth(104);
  grid->addWidget(m_pNumber, 2, 1);
  grid->addWidget(new QLabel(QStringLiteral("栏头行数："), this), 3, 0);
  auto* spinRow = new QHBoxLayout;
  spinRow->setSpacing(0);
  spinRow->addWidget(m_pTopNum);
  spinRow->addWidget(m_pSpin);
  spinRow->addStretch(1);
  grid->addLayout(spinRow, 3, 1);
  grid->addWidget(m_pTabMark, 4, 0, 1, 3);
  grid->setColumnStretch(2, 1);
  grid->setRowStretch(5, 1);
}

// With save set, copies the controls into the template, otherwise the template into the controls.
// Loading leaves out the head row count, which OnInitDialog and OnSetActive set through the
// arrows.
void CQzPublicPage1::UpdateData(bool save) {
  if (!m_pTemplate) return;
  if (save) {
    m_pTemplate->sFna = m_pTitle->GetWindowText();
    m_pTemplate->nForm = StrToInt(m_pNumber->GetWindowText());
    m_pTemplate->bTabMark = m_pTabMark->isChecked();
    // A row count typed outside the range is not stored, and the template keeps its former one.
    if (m_pSpin->InRange()) m_pTemplate->nTopNum = m_pSpin->GetPos();
  } else {
    m_pTitle->SetWindowText(m_pTemplate->sFna);
    m_pFlag->setText(QString::number(m_pTemplate->nFlag));
    m_pNumber->SetWindowText(num(m_pTemplate->nForm));
    m_pTabMark->setChecked(m_pTemplate->bTabMark);
  }
}

// Uses the widest range, 1 to 10, as a start; OnSetActive narrows it to fit the blocks.
void CQzPublicPage1::OnInitDialog() {
  m_pSpin->SetRange(1, 10);
  if (m_pTemplate) m_pSpin->SetPos(m_pTemplate->nTopNum);
  // Only the templates the users made can be renumbered.
  m_pNumber->setEnabled(m_pDoc && m_pDoc->m_entry.bDeletable != 0);
  UpdateData(false);
}

// Runs the range calculation afresh on activation, because the blocks can change on another page.
// It also reloads the controls from the template, so typed values must have been stored with
// UpdateData(true) before.
void CQzPublicPage1::OnSetActive() {
  if (!m_pTemplate) return;
  int m = 1;
  // Finds the lowest head row a block uses. With a block reaching row 3 the range becomes 3 to 10,
  // so the row count cannot be set below an existing block.
  for (const CQzFormTopWord& w : m_pTemplate->arTopWord) m = std::max({m, w.nRow1, w.nRow2});
  // The cap at 10 keeps the lower limit from passing the upper one.
  m_pSpin->SetRange(std::min(m, 10), 10);
  m_pSpin->SetPos(m_pTemplate->nTopNum);
  UpdateData(false);
}

CQzPublicPage2::CQzPublicPage2(QWidget* parent) : CQzPublicPage(853, parent) {
  m_pList = new CQzColumnList(this);
  m_pList->setObjectName("1007");
  pageWithList(this, m_pList);
}

// The pointers must be set before Setup, whose refill reads them; with no template the list would
// come up empty.
void CQzPublicPage2::OnInitDialog() {
  m_pList->m_pDoc = m_pDoc;
  m_pList->m_pTemplate = m_pTemplate;
  m_pList->Setup();
}

CQzPublicPage3::CQzPublicPage3(QWidget* parent) : CQzPublicPage(855, parent) {
  m_pList = new CQzTopWordList(this);
  m_pList->setObjectName("1008");
  pageWithList(this, m_pList);
}

// Hands over the template first, since Setup at once fills the list with its column head blocks.
void CQzPublicPage3::OnInitDialog() {
  m_pList->m_pDoc = m_pDoc;
  m_pList->m_pTemplate = m_pTemplate;
  m_pList->Setup();
}

CQzPublicPage4::CQzPublicPage4(QWidget* parent) : CQzPublicPage(857, parent) {
  m_pList = new CQzHeadNoteList(this);
  m_pList->setObjectName("1009");
  pageWithList(this, m_pList);
}

// Follows the same order as the other list pages: pointers first, then Setup, which fills in the
// head and foot fields.
void CQzPublicPage4::OnInitDialog() {
  m_pList->m_pDoc = m_pDoc;
  m_pList->m_pTemplate = m_pTemplate;
  m_pList->Setup();
}
