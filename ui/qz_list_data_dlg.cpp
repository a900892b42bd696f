/*
 * Joins a list control to the dialog that holds it, for browsing and editing records whose codes
 * form a tree of levels joined by a separator. The list handles selection, commands and the flow
 * of new, delete, paste and level changes, and passes questions about the data to the dialog's
 * virtual hooks, which subclasses override. The shared state is the dialog's m_strCode: the code
 * whose level is listed while browsing, empty at the top, and the chosen code once the dialog ends
 * with OK. Whatever changes the level or the data calls FillList afterwards and then restores a
 * selection, because rows are found again by code, not by index.
 */
#include "ui/qz_list_data_dlg.h"

#include <QMenu>

#include <memory>

#include "foundation/qz_clipboard.h"
#include "foundation/qz_data_file_check.h"
#include "foundation/qz_string.h"
#include "platform/db/database.h"
#include "ui/qz_place_dlg.h"
#include "platform/services/services.h"
#include "platform/text/gbk.h"

using namespace qz_list_cmd;

namespace {

void message(const std::string& text) { platform::messageBox(text, ""); }

// Whether a code read from the clipboard (which any program may have
// written) is one the paste can rename: a sibling under `parent`, made of
// non-empty levels joined by the separator, without characters that the
// code tables refuse.
bool IsPastableCode(const std::string& code, const std::string& parent, const std::string& sep) {
  if (code.empty() || sep.empty() || !platform::text::isValidUtf8(code)) return false;
  for (unsigned char c : code)
    if (c < 0x20 || c == 0x7f || c == '\'' || c == '|' || c == '[' || c == ']') return false;
  std::string own = code;
  // The prefix includes the separator, so with parent "1" and separator "." the code "1.02" passes
  // and leaves "02", while "10.2" is refused although it also starts with "1".
  if (!parent.empty()) {
    const std::string prefix = parent + sep;
    if (code.compare(0, prefix.size(), prefix) != 0) return false;
    own = code.substr(prefix.size());
  }
  // An empty level shows as a separator at the start or end of the rest, or as two in a row: ".2",
  // "2." and "2..3" are all refused, "2.3" passes.
  if (own.empty() || own.compare(0, sep.size(), sep) == 0) return false;
  if (own.size() >= sep.size() && own.compare(own.size() - sep.size(), sep.size(), sep) == 0)
    return false;
  return own.find(sep + sep) == std::string::npos;
}

}  // namespace

// ---- the list ----

CQzDataListCtrl::CQzDataListCtrl(CQzListDataDlg* dlg) : CQzListCtrl(dlg), m_pDlg(dlg) {}

// The dialog's CanDoCommand is asked before the base class does its own enabling check, so a
// dialog can block a command however it was sent.
bool CQzDataListCtrl::OnCommand(int id) {
  if (!m_pDlg->CanDoCommand(id)) return false;
  return CQzListCtrl::OnCommand(id);
}

// Needs the same two permissions as OnCommand but calls OnOpenItem directly; a refused double
// click does nothing, without going through OnCommandRefused.
void CQzDataListCtrl::OnDblClk() {
  if (m_pDlg->CanDoCommand(kOpen) && IsCommandEnabled(kOpen)) OnOpenItem();
}

void CQzDataListCtrl::CopyToClipboard(bool cut) { m_pDlg->CopyToClipboard(cut); }

int CQzDataListCtrl::ReadClipboard(std::vector<std::string>& texts, bool* cut) {
  return m_pDlg->ReadClipboard(texts, cut);
}

// Each insertion goes directly before the cut item, so the calls appear in the menu in this order.
// The dialog's hook runs last and can therefore find or remove these items.
void CQzDataListCtrl::PrepareContextMenu(QMenu* popup) {
  QzMenuInsertBefore(popup, kCut, kBack, "后退(&X)\t←");
  QzMenuInsertBefore(popup, kCut, kForward, "前进(&I)\t→");
  QzMenuInsertBefore(popup, kCut, 0, "");
  m_pDlg->PrepareListMenu(popup);
}

// The selection and level conditions come first and can only refuse; a command that passes them
// still needs the dialog's IsListCommandEnabled. HasChildren is asked only when exactly one row is
// selected.
bool CQzDataListCtrl::IsCommandAllowed(int id) {
  const int selected = GetSelectedCount();
  switch (id) {
    case kOpen:
    case kDelete:
      if (selected <= 0) return false;
      break;
    case kModify:
      if (selected != 1) return false;
      break;
    case kBack:
      if (m_pDlg->m_strCode.empty()) return false;
      break;
    case kForward:
      if (selected != 1 || !m_pDlg->HasChildren(SelectedCode())) return false;
      break;
    default: break;
  }
  return m_pDlg->IsListCommandEnabled(id);
}

unsigned CQzDataListCtrl::GetClipboardFormat() { return m_pDlg->GetClipboardFormat(); }

// An empty name stands for no open database. OnPaste compares the name kept in m_strDataFile with
// the paste source to decide whether a cut may really move codes.
std::string CQzDataListCtrl::GetDataFileName() {
  return m_pDatabase && m_pDatabase->isOpen() ? m_pDatabase->name() : std::string();
}

int CQzDataListCtrl::GetColumnFormat(int column) { return m_pDlg->GetColumnFormat(column); }
void CQzDataListCtrl::GetIconIds(std::vector<int>& ids) { m_pDlg->GetIconIds(ids); }

std::string CQzDataListCtrl::SelectedCode() const {
  const int row = GetFirstSelected();
  return row >= 0 ? GetItemText(row, 0) : std::string();
}

void CQzDataListCtrl::SelectFirstRow() {
  if (GetItemCount() == 0) return;
  EnsureVisible(0);
  SetItemSelected(0, true);
}

// Keeps asking for new items until EditItem returns false. EditItem takes the code by reference,
// so the code it leaves there is selected after the refill and is also the starting point of the
// next round.
void CQzDataListCtrl::OnNewItem() {
  std::string code = SelectedCode();
  while (m_pDlg->EditItem(code, true)) {
    m_pDlg->FillList();
    SelectItemByText(code);
  }
}

void CQzDataListCtrl::OnOpenItem() {
  if (GetSelectedCount() != 1) return;
  const std::string code = SelectedCode();
  const int mode = m_pDlg->m_nMode;
  // Above mode 1 a code of any level is accepted as the result; in mode 1 only one of the lowest
  // level is. Otherwise opening means going down a level, when the code has children.
  if (mode > 1 || (mode == 1 && m_pDlg->IsLowestLevel(code))) {
    m_pDlg->m_strCode = code;
    m_pDlg->EndWithOK();
    return;
  }
  if (m_pDlg->HasChildren(code)) OnCommand(kForward);
}

void CQzDataListCtrl::OnModifyItem() {
  if (GetSelectedCount() != 1) return;
  std::string code = SelectedCode();
  // The code is passed by reference, so a row whose code was changed in the edit is found again
  // under its new code.
  if (m_pDlg->EditItem(code, false)) {
    m_pDlg->FillList();
    SelectItemByText(code);
  }
}

void CQzDataListCtrl::OnDeleteItem() {
  if (GetSelectedCount() <= 0) return;
  std::vector<std::string> codes;
  GetSelectedItems(codes);
  // Taken before the refill, while row numbers still match the selection the user made.
  int first = GetFirstSelected();
  // What cannot be deleted is said first, so that the question is asked
  // only about what will go; the question names it and defaults to No.
  std::vector<std::string> deletable, refused;
  std::string reasons;
  for (const std::string& code : codes) {
    std::string reason;
    if (m_pDlg->CanDelete(code, &reason)) {
      deletable.push_back(code);
    } else {
      refused.push_back(code);
      if (!reason.empty()) reasons += (reasons.empty() ? "" : "\n") + reason;
    }
  }
  if (!reasons.empty())
    platform::messageBox(reasons, "", platform::MsgButtons::Ok, platform::MsgIcon::Warning);
  if (deletable.empty()) return;  // the refused codes stay selected
  if (platform::messageBox(QzDeleteQuestion(*m_pDlg, deletable), "", platform::MsgButtons::YesNo,
                           platform::MsgIcon::Question, 1) != platform::MsgAnswer::Yes)
    return;
  codes = refused;
  try {
    for (size_t i = deletable.size(); i-- > 0;) m_pDlg->DeleteItem(deletable[i]);
  } catch (...) {
    // A delete that fails (a full disk, the file held by another program)
    // ends the batch; the codes deleted before it leave the list as well.
    try {
      m_pDlg->FillList();
    } catch (...) {  // a refill that fails as well is not told twice
    }
    // The inner handler has ended by now, so this rethrows the failure of the delete and not one
    // from the refill.
    throw;
  }
  m_pDlg->FillList();
  if (!codes.empty()) {
    SelectTexts(codes);  // the refused codes stay selected
    return;
  }
  // Selects the row that moved up into the gap. With 5 rows and the last one (index 4) deleted, 4
  // rows remain and the index becomes 3; deleting the only row gives -1, and nothing is selected.
  if (first >= GetItemCount()) --first;
  if (first >= 0) {
    EnsureVisible(first);
    SetItemSelected(first, true);
  }
  // When the last code of a level is gone, the list moves up to the parent level and selects the
  // code that was just emptied, instead of showing an empty list.
  if (GetItemCount() == 0 && !m_pDlg->m_strCode.empty()) {
    const std::string emptied = m_pDlg->m_strCode;
    m_pDlg->m_strCode = m_pDlg->GetParentCode(emptied);
    m_pDlg->FillList();
    SelectItemByText(emptied);
  }
}

void CQzDataListCtrl::OnCut() {
  if (m_pDlg->CanDoCommand(kCut)) CopyToClipboard(true);
}

void CQzDataListCtrl::OnCopy() {
  if (m_pDlg->CanDoCommand(kCopy)) CopyToClipboard(false);
}

void CQzDataListCtrl::OnBack() {
  if (!IsCommandAllowed(kBack)) return;
  const std::string parent = m_pDlg->GetParentCode(m_pDlg->m_strCode);
  // A GetParentCode that returns the code itself means there is no higher level to show.
  if (parent == m_pDlg->m_strCode) return;
  const std::string old = m_pDlg->m_strCode;
  m_pDlg->m_strCode = parent;
  m_pDlg->FillList();
  SelectItemByText(old);
}

void CQzDataListCtrl::OnForward() {
  if (!IsCommandAllowed(kForward)) return;
  // The selected code must be read before FillList, which replaces the rows it comes from.
  m_pDlg->m_strCode = SelectedCode();
  m_pDlg->FillList();
  SelectFirstRow();
}

void CQzDataListCtrl::OnPaste() {
  if (!m_pDlg->CanDoCommand(kPaste)) return;
  std::vector<std::string> texts;
  bool cut = false;
  const int n = ReadClipboard(texts, &cut);
  if (n <= 0) return;
  const bool sameFile = QzIsSameFile(m_strDataFile, m_strPasteSource);
  if (!sameFile) cut = false;  // codes from another data file are copied, never moved

  const std::string& sep = m_pDlg->m_strSep;
  std::string& current = m_pDlg->m_strCode;
  // The parent of the first code stands for the whole batch; IsPastableCode later refuses any code
  // that is not below it.
  const std::string sourceParent = m_pDlg->GetParentCode(texts[0]);
  // Length of the part that the target code replaces. For "1.02" with separator "." the parent is
  // "1" and skip is 2, so pasting under "3" gives "3.02"; pasting at the top level gives "02".
  const size_t skip = sourceParent.size() + (sourceParent.empty() ? 0 : sep.size());

  const bool lowest = m_pDlg->IsLowestLevel(current);
  if (lowest && m_pDlg->IsReferenced(current)) {
    message("该项为最低级且已被引用，不能在此粘贴！");
    return;
  }

  platform::db::Database* source = m_pDlg->m_pDatabase;
  std::unique_ptr<platform::db::Database> opened;
  if (!sameFile) {
    // The clipboard names the file: opened only when it is an existing data
    // file, read-only.
    opened = std::make_unique<platform::db::Database>();
    const QzDataFileKind kind =
        m_pDlg->m_bPasteYearFilesOnly ? QzDataFileKind::YearFile : QzDataFileKind::DataFile;
    if (!QzOpenNamedDataFile(opened.get(), m_strPasteSource, kind)) {
      message("打开源数据库：" + m_strPasteSource + " 失败！");
      return;
    }
    source = opened.get();
  }

  std::vector<std::string> pasted;
  {
    CQzProgressDlg progress(nullptr);
    progress.Create(n);
    progress.Show();
    m_pProgress = &progress;
    // The window goes however the loop is left.
    struct Done {
      CQzDataListCtrl* list;
      CQzProgressDlg* progress;
      // done is declared after progress and so destroyed before it, which keeps m_pProgress from
      // pointing at a dead window. After an exception this happens only once the handler below has
      // refilled the list; on the normal path the window is gone before the refill.
      ~Done() {
        progress->Hide();
        list->m_pProgress = nullptr;
      }
    } done{this, &progress};
    try {
      for (int i = 0; i < n; ++i) {
        progress.StepIt();
        const std::string& code = texts[static_cast<size_t>(i)];
        if (!IsPastableCode(code, sourceParent, sep)) {
          message("不能粘贴：" + code);
          continue;
        }
        std::string newCode = current + (current.empty() ? "" : sep) + code.substr(skip);
        // A cut may not put a code onto itself, directly under itself or deeper inside itself. For
        // code "1.02" a target of "1.02.3" is refused because it starts with "1.02."; "1.021" is
        // not. A dialog whose CheckCut returns false waives this test.
        if (cut && m_pDlg->CheckCut() &&
            (newCode == code || current == code ||
             current.compare(0, code.size() + sep.size(), code + sep) == 0)) {
          message("不能剪切：" + code);
          continue;
        }
        // Applies until one code has been placed; if PasteItem returns false, the next code goes
        // through the same check again.
        if (lowest && pasted.empty() && m_pDlg->m_pDatabase) {
          // The first code placed under a code of the lowest level takes over
          // its records: the check is repeated while this program holds the
          // file, so that a record another program posted since stays where
          // it was posted.
          bool refused = false;
          {
            platform::db::Transaction hold(*m_pDlg->m_pDatabase);
            // Both questions are asked again, since the answers from before the loop may be out of
            // date by now.
            refused = m_pDlg->IsLowestLevel(current) && m_pDlg->IsReferenced(current);
            if (!refused && m_pDlg->PasteItem(source, code, newCode, cut))
              pasted.push_back(newCode);
            if (!refused) hold.commit();
          }
          // Tested outside the block of the transaction, so the file is no longer held while the
          // message waits for the user.
          if (refused) {
            message("该项为最低级且已被引用，不能在此粘贴！");
            break;
          }
          continue;
        }
        // PasteItem takes newCode by reference and may change it; the code it leaves there is the
        // one selected afterwards.
        if (m_pDlg->PasteItem(source, code, newCode, cut)) pasted.push_back(newCode);
      }
    } catch (...) {
      // A paste that fails ends the batch; the codes pasted before it are
      // listed and selected all the same.
      try {
        m_pDlg->FillList();
        SelectTexts(pasted);
      } catch (...) {  // a refill that fails as well is not told twice
      }
      throw;
    }
  }
  opened.reset();
  if (cut) EmptyClipboard();
  if (!pasted.empty()) {
    m_pDlg->FillList();
    SelectTexts(pasted);
  }
}

// ---- the dialog ----

CQzListDataDlg::CQzListDataDlg(int templateId, int listId, platform::db::Database* db, int mode,
                               QWidget* parent)
    : CQzDlg(templateId, parent, 128),
      m_nIDD(templateId),
      m_nListID(listId),
      m_list(this),
      m_pDatabase(db),
      m_nMode(mode) {
  m_bEnterToNext = false;  // Enter is OK, which opens the selected row
  // The list keeps its own pointer for GetDataFileName, which Init uses, so it must be set before
  // the dialog is initialized.
  m_list.m_pDatabase = db;
}

CQzListDataDlg::~CQzListDataDlg() = default;

void CQzListDataDlg::PlaceList(int x, int y, int width, int height) {
  AddControl(m_nListID, &m_list, x, y, width, height);
}

bool CQzListDataDlg::OnInitDialog() {
  CQzWaitDlg wait;
  CQzDlg::OnInitDialog();
  OnInitStart();
  // Init calls hooks that the list forwards to this dialog, such as GetClipboardFormat and
  // GetIconIds; what those overrides depend on must be ready by the end of OnInitStart.
  m_list.Init();
  m_list.AddExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
  InitColumns();
  std::string select;
  if (!m_strCode.empty() && CodeExists(m_strCode)) {
    // Normally the starting code is selected within its parent's level: "1.02" lists the level of
    // "1" with "1.02" selected. In mode 1 a code that is not of the lowest level cannot be the
    // result, so its own level is listed instead. A code that does not exist starts at the top.
    if (!(m_nMode == 1 && !IsLowestLevel(m_strCode))) {
      select = m_strCode;
      m_strCode = GetParentCode(select);
    }
  } else {
    m_strCode.clear();
  }
  FillList();
  if (select.empty() || m_list.SelectItemByText(select) < 0) m_list.SelectFirstRow();
  OnInitEnd();
  m_list.setFocus();
  UpdateData(false);
  return true;
}

// OK does not close the dialog by itself: OnOpenItem ends it when the mode accepts the selected
// code, and otherwise goes down a level.
void CQzListDataDlg::OnOK() {
  if (CanDoCommand(kOpen) && m_list.IsCommandEnabled(kOpen)) m_list.OnOpenItem();
}

bool CQzListDataDlg::CanDoCommand(int) { return true; }
void CQzListDataDlg::InitColumns() {}
void CQzListDataDlg::FillList() {}
void CQzListDataDlg::PrepareListMenu(QMenu*) {}
bool CQzListDataDlg::IsListCommandEnabled(int) { return true; }
void CQzListDataDlg::GetIconIds(std::vector<int>&) {}
int CQzListDataDlg::GetColumnFormat(int) { return LVCFMT_LEFT; }
unsigned CQzListDataDlg::GetClipboardFormat() { return 512; }

void CQzListDataDlg::EndWithOK() {
  // The controls are read into the members before the dialog ends; callers set m_strCode first.
  UpdateData(true);
  EndDialog(IDOK);
}

bool CQzListDataDlg::CodeExists(const std::string&) { return true; }
// Together with the default IsLowestLevel this makes OnPaste refuse every target, so a dialog that
// supports pasting must override at least one of the two.
bool CQzListDataDlg::IsReferenced(const std::string&) { return true; }
bool CQzListDataDlg::IsLowestLevel(const std::string&) { return true; }
bool CQzListDataDlg::HasChildren(const std::string&) { return true; }

std::string CQzListDataDlg::GetParentCode(const std::string& code) {
  // Only a separator of one character is handled here. With any other length the parent is empty,
  // which callers take as the top level.
  return m_strSep.size() == 1 ? StrLeftOfLast(code, m_strSep[0]) : std::string();
}

bool CQzListDataDlg::EditItem(std::string&, bool) { return false; }
// Refuses without a reason, so by default OnDeleteItem ends without a message or a question.
bool CQzListDataDlg::CanDelete(const std::string&, std::string*) { return false; }

std::string CQzListDataDlg::ItemLabel(const std::string& code) { return "“" + code + "”"; }

std::string QzDeleteQuestion(CQzListDataDlg& dlg, const std::vector<std::string>& codes) {
  // A long selection is named by its first items and its count.
  constexpr std::size_t kNamed = 8;
  std::string names;
  for (std::size_t i = 0; i < codes.size() && i < kNamed; ++i)
    names += (i ? "\n" : "") + dlg.ItemLabel(codes[i]);
  if (codes.size() == 1) return "真的要删除" + names + "吗？";
  // With 10 codes the question gives the count 10, the first 8 labels and an ellipsis; with 2 to 8
  // codes all of them are named.
  if (codes.size() > kNamed) names += "\n……";
  return "真的要删除下列" + std::to_string(codes.size()) + "项吗？\n" + names;
}
void CQzListDataDlg::DeleteItem(const std::string&) {}
int CQzListDataDlg::CollectCodes(const std::string&, std::vector<std::string>&) { return 0; }

bool CQzListDataDlg::PasteItem(platform::db::Database*, const std::string&, std::string&, bool) {
  return false;
}

bool CQzListDataDlg::CheckCut() { return true; }
// Calls the list's Base method because the list's own CopyToClipboard forwards back to this one
// and would recurse without end. ReadClipboard follows the same rule.
void CQzListDataDlg::CopyToClipboard(bool cut) { m_list.BaseCopyToClipboard(cut); }

int CQzListDataDlg::ReadClipboard(std::vector<std::string>& texts, bool* cut) {
  return m_list.BaseReadClipboard(texts, cut);
}

void CQzListDataDlg::OnInitStart() {}
void CQzListDataDlg::OnInitEnd() {}
