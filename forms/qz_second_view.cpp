/*
 * Handles the edit, search and print commands of a table view, and the dialog that asks for the
 * search texts. The constructor binds command ids to handlers. Paste, copy-down and replace walk
 * cells one at a time, test the new value against the cell's type and lengths, write it with
 * SetCellData, report it with OnCellChanged, and finally pass the cells whose text changed to
 * DropUndoOfCells. Find and replace fix their range first, then run the dialog, which on OK puts
 * its texts and whole-match option into the view; only then does the walk start. The dialog keeps
 * its history and option in the view's database.
 */
#include "forms/qz_second_view.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>

#include "foundation/qz_app_services.h"
#include "foundation/qz_clipboard.h"
#include "foundation/qz_string.h"
#include "foundation/qz_sys_cs.h"
#include "foundation/qz_wnd_rects.h"
#include "foundation/value_check.h"
#include "platform/db/database.h"
#include "platform/framework/command.h"
#include "platform/qt/qt_text.h"
#include "platform/qt/qt_window_geometry.h"
#include "platform/text/gbk.h"
#include "platform/text/numbers.h"
#include "ui/qz_place_dlg.h"

namespace {

using platform::qt::qs;

}  // namespace

// The update handlers only grey the commands out. The paste, copy-down, insert and replace
// handlers test their conditions again, so a command that arrives by another way while disabled
// changes nothing.
CSecondView::CSecondView() {
  mapCommand(kQzCmdDelete, [this] { OnDelete(); });
  mapCommand(kQzCmdOverprint, [this] { OnOverprint(); });
  mapCommand(kQzCmdPasteMany, [this] { OnPasteMany(); });
  // Looks only at whether the clipboard holds text. Whether that text is a single cell is found
  // when the command runs, and a larger grid is then ignored without a message.
  mapUpdate(kQzCmdPasteMany, [this](platform::CommandUi& ui) {
    ui.enable(m_bEditable && IsClipboardTextAvailable(CF_TEXT) && SelectionInOneRegion());
  });
  mapCommand(kQzCmdCopyDown, [this] { OnCopyDown(); });
  mapUpdate(kQzCmdCopyDown, [this](platform::CommandUi& ui) {
    ui.enable(m_bEditable && m_strCaretRegion == "TEXT" && m_nBodyRows > 1);
  });
  mapCommand(kQzCmdInsertRowAt, [this] { OnInsertRow(false); });
  mapCommand(kQzCmdInsertRowAfter, [this] { OnInsertRow(true); });
  for (int id : {kQzCmdInsertRowAt, kQzCmdInsertRowAfter})
    mapUpdate(id, [this](platform::CommandUi& ui) {
      ui.enable(m_bEditable && m_strCaretRegion == "TEXT");
    });
  mapCommand(platform::cmd::EditFind, [this] { OnFind(); });
  mapCommand(platform::cmd::EditRepeat, [this] { OnFindNext(); });
  mapUpdate(platform::cmd::EditRepeat,
            [this](platform::CommandUi& ui) { ui.enable(!m_strFind.empty()); });
  mapCommand(platform::cmd::EditReplace, [this] { OnReplace(); });
  mapUpdate(platform::cmd::EditReplace, [this](platform::CommandUi& ui) {
    ui.enable(m_bEditable && m_strCaretRegion == "TEXT");
  });
  mapCommand(platform::cmd::EditSelectAll, [this] { OnSelectAll(); });
}

CSecondView::~CSecondView() = default;

void CSecondView::onInitialUpdate() {
  m_bDeleting = false;
  CQzFormView::onInitialUpdate();
  AfterInitialUpdate1();
  AfterInitialUpdate2();
}

// Screen and printer have separate cache slots, 0 and 1, so a paint of one does not spoil the
// measures of the other. With no visible rows nothing is drawn, not even the grid.
void CSecondView::onDraw(platform::DrawContext& dc) {
  RefreshCaches(&dc);
  LayoutCache& cache = m_cache[dc.isPrinting() ? 1 : 0];
  if (GetVisibleRowCount(dc.isPrinting()) > 0) {
    // The grid and the fixed texts (DrawPageBackground), the extras, the
    // cells; the base draws them in that order.
    CQzFormView::onDraw(dc);
  }
  // The per-paint caches end with the paint.
  cache.visibleRows = 0;
  std::fill(std::begin(cache.charWidth), std::end(cache.charWidth), 0);
  cache.bodyTop = 0;
}

// An overprint leaves out the grid and the decorations; the rest of the drawing goes on in the
// base's onDraw.
void CSecondView::DrawPageBackground(platform::DrawContext* pDC) {
  if (IsOverprinting(pDC)) return;
  DrawGrid(pDC);
  DrawDecorations(pDC);
}

// Direct printing can be asked for by the caller or by m_bDirectPrint; neither switches the other
// off. m_bPrintResult is false when the preparation is refused, and onEndPrinting also clears it
// when a print that had started is cancelled.
bool CSecondView::onPreparePrinting(platform::PrintInfo& info) {
  info.direct = info.direct || m_bDirectPrint;
  m_bPrintResult = CQzFormView::onPreparePrinting(info);
  return m_bPrintResult;
}

void CSecondView::onEndPrinting(platform::DrawContext& dc, platform::PrintInfo& info) {
  if (info.cancelled) m_bPrintResult = false;
  CQzFormView::onEndPrinting(dc, info);
}

// The key is swapped before the base sees it, so Enter takes the whole path of the Down key, with
// its modifiers unchanged.
bool CSecondView::OnKeyDown(int key, Qt::KeyboardModifiers modifiers) {
  if (m_bEnterMovesDown && (key == Qt::Key_Return || key == Qt::Key_Enter)) key = Qt::Key_Down;
  return CQzFormView::OnKeyDown(key, modifiers);
}

// ---------------------------------------------------------------------------
// Commands

void CSecondView::OnDelete() {
  // The flag is up only while DeleteSelection runs, so that what is called from there can tell a
  // deletion from other edits.
  m_bDeleting = true;
  DeleteSelection();
  m_bDeleting = false;
}

void CSecondView::OnOverprint() {
  // IsOverprinting and the drawing depend on this state, so it must stay set until filePrint
  // returns; the view is then repainted in its normal state.
  m_bOverprint = true;
  filePrint(platform::cmd::FilePrint);
  m_bOverprint = false;
  viewport()->update();
}

// Writes one clipboard value into each editable cell of the selection. A cell whose type or
// lengths refuse the value is passed over and reported once at the end, not cell by cell. The
// region is copied first, so the loop keeps to it whatever OnCellChanged does to the caret.
void CSecondView::OnPasteMany() {
  if (!m_bEditable || !SelectionInOneRegion()) return;
  std::string clip;
  if (!GetClipboardText(clip, CF_TEXT, this)) return;
  int rows = 0, cols = 0;
  TextLineStats(clip, rows, cols);
  if (rows != 1 || cols != 1) return;
  const std::string value = GetTextGridCell(clip, 0, 0);
  const std::string region = m_strCaretRegion;
  const QzCellRange cr = GetSelectedCells();
  QzRefusedCells refused;
  std::vector<std::pair<int, int>> written;
  for (int r = cr.top; r <= cr.bottom; ++r)
    for (int c = cr.left; c <= cr.right; ++c) {
      if (!CellExists(r, c, region) || !IsCellEditable(r, c, region)) continue;
      std::string t, type;
      int l1 = 0, l2 = 0;
      GetCellData(r, c, region, t, type, l1, l2, 0);
      if (!refused.Accepts(value, type, l1, l2)) continue;
      SetCellData(r, c, region, value);
      OnCellChanged(r, c, region, value);
      // Compares with the text read before the write: a cell that already held the value keeps its
      // undo steps.
      if (t != value) written.emplace_back(r, c);
    }
  DropUndoOfCells(std::move(written), region);
  m_nCaretPos = m_nAnchorPos = 0;
  m_bModified = true;
  viewport()->update();
  refused.Tell("没有粘贴");
}

// Copies the caret cell's text into its column in each body row that has some text, above the
// caret as well as below. With four rows of which row 2 is blank, rows 0, 1 and 3 are filled and
// row 2 stays blank. Rows whose cell is not editable or refuses the value are skipped without a
// message.
void CSecondView::OnCopyDown() {
  if (!m_bEditable || m_strCaretRegion != "TEXT" || m_nBodyRows < 2) return;
  const std::string v = CellText(m_nCaretRow, m_nCaretCol, "TEXT");
  std::vector<std::pair<int, int>> written;
  for (int r = 0; r < m_nBodyRows; ++r) {
    if (!IsCellEditable(r, m_nCaretCol, "TEXT")) continue;
    bool any = false;
    for (int c = 0; c < m_nColumns && !any; ++c) any = !CellText(r, c, "TEXT").empty();
    if (!any) continue;
    std::string t, type;
    int l1 = 0, l2 = 0;
    GetCellData(r, m_nCaretCol, "TEXT", t, type, l1, l2, 0);
    if (!CheckValueByType(v, "", 0, type, l1, l2, ValueCheckMode::Final)) continue;
    SetCellData(r, m_nCaretCol, "TEXT", v);
    OnCellChanged(r, m_nCaretCol, "TEXT", v);
    if (t != v) written.emplace_back(r, m_nCaretCol);
  }
  DropUndoOfCells(std::move(written), "TEXT");
  m_nCaretPos = m_nAnchorPos = 0;
  m_bModified = true;
  viewport()->update();
}

void CSecondView::OnInsertRow(bool after) {
  if (!CanAddRows() || !m_bEditable || m_strCaretRegion != "TEXT") return;
  // A text typed into the caret cell is reported while its row is still
  // where it was typed: once the rows move, the caret cell is loaded anew.
  FinishPendingEdit();
  // The old count is kept because the rows to move end at old - 1. With 5 rows and the caret in
  // row 2, inserting after gives target 3: rows 3 to 4 move to 4 to 5, and row 3 is free for the
  // caret. After the last row the span is 5 to 4, so there is nothing to move.
  const int old = m_nBodyRows;
  ChangeRowCount(1);
  const int target = after ? m_nCaretRow + 1 : m_nCaretRow;
  MoveRows(target, old - 1, 1);
  // Undo works on cells named by row number; a step kept across the move would land in a different
  // row.
  ClearUndo();
  if (after) ++m_nCaretRow;
  ++m_nBodyRows;
  m_nCaretPos = 0;
  LoadCaretCellData();
  RecalcLayout(true);
}

void CSecondView::OnSelectAll() { SelectBlock(0, 0, "FORMHEADL"); }

// Fills the range in both cases and returns true only for a selection of several body cells. A
// single selected cell counts as no selection, so the whole body is taken.
bool CSecondView::GetFindRange(QzCellRange& range) const {
  if (SelectionInOneRegion() && m_strCaretRegion == "TEXT" &&
      (m_nAnchorRow != m_nCaretRow || m_nAnchorCol != m_nCaretCol)) {
    range = GetSelectedCells();
    return true;
  }
  // With no body rows the bottom is -1, which makes the cell count 0 in FindFrom and ReplaceIn, so
  // their loops do not run.
  range = {0, 0, std::max(0, m_nColumns - 1), m_nBodyRows - 1};
  return false;
}

// Goes along a row, then to the next one, and from the bottom right cell back to the top left. In
// columns 1 to 3 and rows 0 to 4, the step from column 3, row 4 leads to column 1, row 0.
void CSecondView::NextCell(int& col, int& row, const QzCellRange& range) {
  ++col;
  if (col > range.right) {
    col = range.left;
    ++row;
    if (row > range.bottom) row = range.top;
  }
}

// Gives the marked part of the caret cell, or its whole text when nothing is marked or the
// selection spans several cells.
std::string CSecondView::GetSelectedText() {
  const std::string t = CellText(m_nCaretRow, m_nCaretCol, m_strCaretRegion);
  if (m_nAnchorRow == m_nCaretRow && m_nAnchorCol == m_nCaretCol &&
      m_strAnchorRegion == m_strCaretRegion && m_nAnchorPos != m_nCaretPos) {
    // Caret positions count text width, not UTF-8 bytes, so they are converted before cutting. The
    // smaller one goes first because a selection can be made backwards.
    const std::size_t a = platform::text::byteOffsetAtWidth(t, std::min(m_nAnchorPos, m_nCaretPos));
    const std::size_t b = platform::text::byteOffsetAtWidth(t, std::max(m_nAnchorPos, m_nCaretPos));
    return t.substr(a, b - a);
  }
  return t;
}

bool CSecondView::Matches(const std::string& text, const std::string& find) const {
  // Every string contains the empty one, so without this test an empty search text would match
  // each cell.
  if (find.empty()) return false;
  if (m_bWholeMatch) return text == find;
  // UTF-8: a match never starts inside a character.
  return text.find(find) != std::string::npos;
}

// Steps before it looks, so the start cell is not examined and repeating a search moves on from
// the last hit. In a range of 6 cells with the start inside, the 5 others are tried and the walk
// ends on coming back to the start; the caret then stays where it was.
bool CSecondView::FindFrom(const QzCellRange& range, int startCol, int startRow) {
  if (m_strFind.empty() || m_nColumns <= 0) return false;
  const long long cells = static_cast<long long>(range.right - range.left + 1) *
                          (range.bottom - range.top + 1);
  int col = startCol, row = startRow;
  // From a start outside the range the walk begins at the range's top left
  // cell and ends with its bottom right one: stepping on from the start
  // would look at cells outside the range first.
  if (col < range.left || col > range.right || row < range.top || row > range.bottom) {
    col = range.right;
    row = range.bottom;
    // No cell has the number -1, so the test for coming back to the start cannot stop the walk;
    // the cell count ends it after the bottom right cell.
    startCol = startRow = -1;
  }
  for (long long i = 0; i < cells; ++i) {
    NextCell(col, row, range);
    if (col == startCol && row == startRow) return false;
    if (Matches(CellText(row, col, "TEXT"), m_strFind)) {
      SetCaretCell(row, col, 0, "TEXT", 0, 0, true);
      EnsureCaretVisible();
      viewport()->update();
      return true;
    }
  }
  return false;
}

// Mode 1 is find and mode 0 is replace. After true the view already holds the new texts and
// option, stored there by CQzFindDlg::CheckData.
bool CSecondView::RunFindDialog(int mode) {
  CQzFindDlg dlg(this, mode, this);
  return dlg.DoModal() == IDOK;
}

void CSecondView::OnFind() {
  QzCellRange range;
  const bool fromSelection = GetFindRange(range);
  int startCol = m_nCaretCol, startRow = m_nCaretRow;
  if (!RunFindDialog(1)) return;
  // Taken over only after OK: a cancelled dialog leaves the range of the previous search for
  // OnFindNext.
  m_findRange = range;
  m_bFindInSelection = fromSelection;
  // A selection is searched whole, from its top left cell; so is the body
  // from a head or foot field, whose numbers name no body cell.
  if (fromSelection || m_strCaretRegion != "TEXT") startCol = startRow = -1;
  FindFrom(m_findRange, startCol, startRow);
}

void CSecondView::OnFindNext() {
  if (m_strFind.empty()) return;
  // A search over the whole body goes over the rows the body has now: rows
  // inserted or added since the Find would otherwise be passed over.
  if (!m_bFindInSelection) m_findRange = {0, 0, std::max(0, m_nColumns - 1), m_nBodyRows - 1};
  if (m_strCaretRegion != "TEXT")
    FindFrom(m_findRange, -1, -1);
  else
    FindFrom(m_findRange, m_nCaretCol, m_nCaretRow);
}

// Unlike FindFrom, this looks at the start cell first and then steps, so each cell of the range is
// visited exactly once. The start must lie inside the range. Returns the number of cells written,
// including those whose new text equals the old one.
int CSecondView::ReplaceIn(const QzCellRange& range, int startCol, int startRow) {
  if (m_strReplaceFind.empty() || m_nColumns <= 0) return 0;
  const long long cells = static_cast<long long>(range.right - range.left + 1) *
                          (range.bottom - range.top + 1);
  int col = startCol, row = startRow, written = 0;
  std::vector<std::pair<int, int>> cellsWritten;
  QzRefusedCells refused;
  for (long long i = 0; i < cells; ++i, NextCell(col, row, range)) {
    if (!IsCellEditable(row, col, "TEXT")) continue;
    std::string t, type;
    int l1 = 0, l2 = 0;
    GetCellData(row, col, "TEXT", t, type, l1, l2, 0);
    if (m_bWholeMatch && t != m_strReplaceFind) continue;
    if (t.find(m_strReplaceFind) == std::string::npos) continue;
    // Replaces every occurrence in the cell: "aba" with "a" replaced by "x" becomes "xbx". The
    // type check applies to the finished text, so a cell is changed completely or not at all.
    const std::string next = StrReplaceAll(t, m_strReplaceFind, m_strReplacement);
    if (!refused.Accepts(next, type, l1, l2)) continue;
    SetCellData(row, col, "TEXT", next);
    OnCellChanged(row, col, "TEXT", next);
    ++written;
    if (next != t) cellsWritten.emplace_back(row, col);
  }
  DropUndoOfCells(std::move(cellsWritten), "TEXT");
  refused.Tell("没有替换");
  return written;
}

// Works without asking for each cell, from the top left of the selection or of the whole body. The
// document counts as modified only if some cell was written.
void CSecondView::OnReplace() {
  if (!m_bEditable || m_strCaretRegion != "TEXT") return;
  QzCellRange range;
  const bool fromSelection = GetFindRange(range);
  const int startCol = fromSelection ? range.left : 0;
  const int startRow = fromSelection ? range.top : 0;
  if (!RunFindDialog(0)) return;
  if (ReplaceIn(range, startCol, startRow) > 0) {
    m_nCaretPos = m_nAnchorPos = 0;
    m_bModified = true;
    viewport()->update();
  }
}

// ---------------------------------------------------------------------------
// The find dialog

CQzFindDlg::CQzFindDlg(CSecondView* view, int mode, QWidget* parent)
    : CQzDlg(kTemplate, parent, 128), m_pView(view), m_nMode(mode) {
  setWindowTitle(QStringLiteral("查找"));
  SetDialogFont(QStringLiteral("宋体"), 9);
  SetDialogSize(226, 62);
  AddLabel(-1, QStringLiteral("查找目标"), 7, 9, 38, 10);
  auto* find = new QComboBox;
  find->setEditable(true);
  find->setInsertPolicy(QComboBox::NoInsert);
  find->setMaxVisibleItems(12);
  AddControl(kFindCombo, find, 48, 7, 116, 13);
  AddLabel(kReplaceLabel, QStringLiteral("替 换 成"), 7, 27, 38, 10);
  auto* replace = new QComboBox;
  replace->setEditable(true);
  replace->setInsertPolicy(QComboBox::NoInsert);
  replace->setMaxVisibleItems(12);
  AddControl(kReplaceCombo, replace, 48, 25, 116, 13);
  AddCheck(kWholeMatch, QStringLiteral("全部匹配"), 48, 45, 70, 10);
  AddButton(IDOK, QStringLiteral("确认(&S)"), 170, 7, 50, 14, true);
  AddButton(IDCANCEL, QStringLiteral("取消(&X)"), 170, 25, 50, 14);
  m_bEnterToNext = false;
  if (m_pView) {
    // The search starts from the marked text or the whole caret cell. In replace mode the
    // replacement starts as the same text, ready to be edited.
    m_strFind = m_pView->GetSelectedText();
    if (m_nMode == 0) m_strReplace = m_strFind;
  }
}

QComboBox* CQzFindDlg::FindCombo() const { return Item<QComboBox>(kFindCombo); }
QComboBox* CQzFindDlg::ReplaceCombo() const { return Item<QComboBox>(kReplaceCombo); }
QCheckBox* CQzFindDlg::WholeMatchCheck() const { return Item<QCheckBox>(kWholeMatch); }

void CQzFindDlg::FillCombo(QComboBox* box, int group, const std::string& start) {
  box->clear();
  // Set before the exits below, so the length limit holds even when there is no database or
  // history.
  box->lineEdit()->setMaxLength(kMaxText);
  platform::db::Database* db = m_pView ? m_pView->m_pDatabase : nullptr;
  if (!db) return;
  std::vector<CQzSysCs> rows;
  try {
    CQzSysCs().ReadAll(group, rows, db);
  } catch (const platform::db::Error&) {
    return;  // a year file without the table: no history
  }
  for (const CQzSysCs& r : rows) box->addItem(qs(r.m_strCsVal));
  if (start.empty() && box->count() > 0) box->setCurrentIndex(0);
}

// Entry 0 is the newest. Existing numbers go up by one, those past kQzFindHistoryLast are deleted,
// and the text goes in as 0: entries 0, 1, 2 become 1, 2, 3. A text already in the list, compared
// without regard to case, changes nothing and does not move to the front.
void CQzFindDlg::AddToHistory(int group, const std::string& text, QComboBox* box) {
  // The history column holds kMaxText bytes as GBK counts them, the text box
  // kMaxText characters: a longer text is kept by its beginning.
  const std::string kept = platform::text::cutToWidth(text, kMaxText);
  if (box && box->findText(qs(kept), Qt::MatchFixedString) >= 0) return;
  platform::db::Database* db = m_pView ? m_pView->m_pDatabase : nullptr;
  if (!db) return;
  const std::string cs = platform::text::formatInt(group);
  try {
    // One transaction, so that a failed insert does not leave the numbers shifted with no entry 0.
    platform::db::Transaction tx(*db);
    db->execute("Update SysCsTab Set CsN=CsN+1 Where Cs=" + cs);
    db->execute("Delete From SysCsTab Where Cs=" + cs + " And CsN>" +
                platform::text::formatInt(kQzFindHistoryLast));
    CQzSysCs row;
    row.Set(group, 0, "", kept);
    CQzSysCs().Insert(row, db);
    tx.commit();
  } catch (const platform::db::Error&) {
    return;  // the search goes on without the history
  }
  // Reached only after the commit, so the list shows no entry that was not stored.
  if (box) box->insertItem(0, qs(kept));
}

// The lists are filled before UpdateData(false) puts in the starting texts, since FillCombo clears
// the box and would wipe them.
bool CQzFindDlg::OnInitDialog() {
  CQzDlg::OnInitDialog();
  if (m_nMode == 1) {
    FillCombo(FindCombo(), kQzFindHistoryGroup, m_strFind);
    ReplaceCombo()->hide();
    GetDlgItem(kReplaceLabel)->hide();
  } else {
    FillCombo(FindCombo(), kQzReplaceFindHistoryGroup, m_strFind);
    FillCombo(ReplaceCombo(), kQzReplacementHistoryGroup, m_strReplace);
    setWindowTitle(QStringLiteral("替换"));
  }
  m_bWholeMatch = false;
  if (m_pView && m_pView->m_pDatabase) {
    try {
      CQzSysCs rec(m_pView->m_pDatabase);
      const std::string v = rec.GetValue(kQzWholeMatchGroup, 0);
      double value = 0;
      // A missing, unreadable or zero value means the option is off; so does a database error,
      // since the member was set to false first.
      m_bWholeMatch = platform::text::parseDouble(v, value) && value != 0;
    } catch (const platform::db::Error&) {
    }
  }
  // A place kept for another screen is given up here when it would leave
  // part of the dialog off this one, and stays stored until the user moves
  // the dialog.
  m_bPlaceGivenUp = QzGetApp().GetWndRects().MoveTo(kTemplate, platform::windowHandleOf(this)) &&
                    CQzPlaceDlg::KeepOnScreen(this);
  // Read after both moves above, so CheckData can tell whether the user has moved the dialog
  // since.
  m_placedAt = frameGeometry().topLeft();
  UpdateData(false);
  GotoDlgCtrl(kFindCombo);
  return true;
}

void CQzFindDlg::DoDataExchange(bool save) {
  CQzDlg::DoDataExchange(save);
  if (save) {
    m_strFind = FindCombo()->currentText().toStdString();
    m_strReplace = ReplaceCombo()->currentText().toStdString();
    m_bWholeMatch = WholeMatchCheck()->isChecked();
  } else {
    // An empty starting text leaves the newest history entry chosen.
    if (!m_strFind.empty()) FindCombo()->setEditText(qs(m_strFind));
    if (m_nMode == 0 && !m_strReplace.empty()) ReplaceCombo()->setEditText(qs(m_strReplace));
    WholeMatchCheck()->setChecked(m_bWholeMatch);
  }
}

// Relies on DoDataExchange(true) having filled the members. An empty search text is refused and
// gets the focus; an empty replacement is accepted and deletes the found text.
bool CQzFindDlg::CheckData() {
  if (m_strFind.empty()) {
    GotoDlgCtrl(kFindCombo);
    return false;
  }
  if (m_nMode == 1) {
    AddToHistory(kQzFindHistoryGroup, m_strFind, FindCombo());
    if (m_pView) m_pView->m_strFind = m_strFind;
  } else {
    AddToHistory(kQzReplaceFindHistoryGroup, m_strFind, FindCombo());
    AddToHistory(kQzReplacementHistoryGroup, m_strReplace, ReplaceCombo());
    if (m_pView) {
      // Replace has its own search text in the view, so it does not change what OnFindNext looks
      // for. The whole-match option below is shared: setting it in either mode affects both.
      m_pView->m_strReplaceFind = m_strFind;
      m_pView->m_strReplacement = m_strReplace;
    }
  }
  if (m_pView) {
    m_pView->m_bWholeMatch = m_bWholeMatch;
    if (platform::db::Database* db = m_pView->m_pDatabase) {
      CQzSysCs row;
      row.Set(kQzWholeMatchGroup, 0, "", m_bWholeMatch ? "1" : "0");
      try {
        CQzSysCs().Replace(row, db);
      } catch (const platform::db::Error&) {
        // Not remembering the option does not stop the search.
      }
    }
  }
  if (!m_bPlaceGivenUp || frameGeometry().topLeft() != m_placedAt)
    QzGetApp().GetWndRects().Remember(kTemplate, platform::windowHandleOf(this));
  return true;
}
