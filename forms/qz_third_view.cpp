// CThirdView: layout from a supplied template, page head and foot fields,
// odd and even pages, the context menu and keys, loading text rows and the
// Save As command. The writers of Save As are in qz_third_view_export.cpp.

#include "forms/qz_third_view.h"

#include <QContextMenuEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>
#include <memory>

#include "foundation/qz_app_services.h"
#include "foundation/qz_atomic_file.h"
#include "foundation/qz_clipboard.h"
#include "foundation/qz_date.h"
#include "foundation/qz_string.h"
#include "foundation/qz_sys_cs.h"
#include "foundation/value_check.h"
#include "platform/db/database.h"
#include "platform/framework/command.h"
#include "platform/framework/doc_template.h"
#include "platform/qt/qt_text.h"
#include "platform/qt/wait_window.h"
#include "platform/services/services.h"
#include "platform/text/gbk.h"
#include "ui/qz_save_as.h"

namespace {

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

using platform::qt::qs;

// The first control character of a text other than a tab or a line break,
// with its line, as a message; empty when there is none. Such a character
// would stand unseen in a cell, and no workbook can hold it.
std::string ControlCharLineMessage(std::string_view text) {
  int line = 1;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\n' || (c == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) {
      ++line;
    } else if ((c < 0x20 && c != '\t' && c != '\r') || c == 0x7F) {
      return "第" + std::to_string(line) + "行：字符（" + platform::text::codePointText(c) +
             "）不能用在这里。";
    }
  }
  return {};
}

}  // namespace

CThirdView::CThirdView() {
  mapCommand(kQzCmdCellAction, [this] { OnDoubleClick(); });
  mapCommand(platform::cmd::FilePrint, [this] { OnFilePrint(); });
  mapCommand(kQzCmdPrintOdd, [this] { OnPrintParity(1); });
  mapUpdate(kQzCmdPrintOdd, [this](platform::CommandUi& ui) {
    ui.enable(IsCommandEnabled(kQzCmdPrintOdd));
    ui.check(m_nPrintParity == 1);
  });
  mapCommand(kQzCmdPrintEven, [this] { OnPrintParity(2); });
  mapUpdate(kQzCmdPrintEven, [this](platform::CommandUi& ui) {
    ui.enable(IsCommandEnabled(kQzCmdPrintEven));
    ui.check(m_nPrintParity == 2);
  });
  mapCommand(kQzCmdLoadText, [this] { OnLoadText(); });
  mapUpdate(kQzCmdLoadText, [this](platform::CommandUi& ui) { ui.enable(m_bEditable); });
  mapCommand(platform::cmd::FileSaveAs, [this] { OnSaveAs(); });
  mapUpdate(platform::cmd::FileSaveAs,
            [](platform::CommandUi& ui) { ui.enable(QzGetApp().CanExport()); });
}

CThirdView::~CThirdView() = default;

CQzDoc* CThirdView::GetQzDoc() const { return qobject_cast<CQzDoc*>(document()); }

// ---------------------------------------------------------------------------
// State and layout

void CThirdView::InitViewState() {
  m_bDeleting = false;
  CSecondView::InitViewState();
}

void CThirdView::onInitialUpdate() {
  m_nPrintParity = 0;
  InitViewState();
  m_bInitialised = true;
  CSecondView::onInitialUpdate();
  BuildContextPopup();
  PrepareContextMenu(&m_contextPopup);
}

void CThirdView::SetupLayout() {
  CQzFormTemplate* t = GetFormTemplate();
  if (!t) return;
  m_bTemplateLaidOut = true;
  m_bFullGrid = false;
  m_template = *t;
  if (m_template.nTopNum < 1) return;
  m_nDocKind = m_template.nFlag;
  m_pageSetup.sFieldMode = std::to_string(m_template.nForm);
  InitRegions(m_nBodyRows, m_template.nTopNum, m_nFootFormRows, m_template.NextNoteRow(0, true),
              m_template.NextNoteRow(1, true));
  // The value fields of each foot row, then of each head row, become the
  // cells of that row.
  for (int side = 1; side >= 0; --side) {
    const int rows = side ? m_nFootRows : m_nHeadRows;
    for (int r = 0; r < rows; ++r) {
      std::vector<std::pair<int, int>> cells;
      for (const CQzFormHeadNote& n : m_template.arHeadNote) {
        if ((n.bIsTail ? 1 : 0) != side || n.nRow != r || !n.bIsSystem) continue;
        cells.emplace_back((n.nColPecent % 100) * 10, n.nColPecent / 100);
      }
      if (!cells.empty()) SetHeadNoteCells(side ? "FOOT" : "HEAD", r, cells);
    }
  }
}

void CThirdView::TakeColumnWidths(const std::vector<int>& widths) {
  if (widths.empty()) return;
  m_nColumns = static_cast<int>(widths.size());
  m_arColumnWidth = widths;
}

void CThirdView::SetHeadNoteCells(const std::string& region, int row,
                                  const std::vector<std::pair<int, int>>& cells) {
  SetRegionRow(region == "TAIL" ? "FOOT" : region, row, cells);
}

// ---------------------------------------------------------------------------
// Drawing

void CThirdView::DrawLineString(int row, platform::DrawContext* pDC, const std::string& text,
                                const std::string& align, const std::string& region) {
  DrawLineText(row, pDC, text, align, region);
}

void CThirdView::DrawCellString(int row, int position, platform::DrawContext* pDC,
                                const std::string& text, const std::string& align,
                                const std::string& region, int offsetY) {
  DrawCellText(row, position, pDC, text, align, region, offsetY);
}

void CThirdView::DrawExtras(platform::DrawContext* pDC) {
  if (m_bTemplateLaidOut) DrawHeadNotes(pDC);
}

void CThirdView::DrawDecorations(platform::DrawContext* pDC) {
  if (!m_bTemplateLaidOut || !pDC || GetVisibleRowCount(pDC->isPrinting()) < 1) return;
  DrawLineString(0, pDC, m_template.sFna, "MID", "TOPIC");
  // The fixed-text fields are drawn once, by DrawExtras, which runs in
  // overprint mode too.
  DrawHeadBlocks(pDC, m_template.arTopWord, "FORMHEAD", "MID");
}

void CThirdView::DrawHeadNotes(platform::DrawContext* pDC) {
  if (!pDC) return;
  const bool printing = pDC->isPrinting();
  for (const CQzFormHeadNote& stored : m_template.arHeadNote) {
    CQzFormHeadNote note = stored;
    FillHeadNoteValue(pDC, note);
    PrepareHeadNote(note);
    if (note.sWords.empty() || note.bIsSystem) continue;
    if (printing && m_bOverprint && !note.bIsUse) continue;
    DrawCellString(note.nRow, (note.nColPecent % 100) * 10, pDC, note.sWords, "PERCENT",
                   note.bIsTail ? "FOOT" : "HEAD", 0);
  }
}

void CThirdView::FillHeadNoteValue(platform::DrawContext* pDC, CQzFormHeadNote& field) {
  const std::string& p = field.sNote;
  if (StartsWith(p, "页码") || StartsWith(p, "套打页码")) {
    FillPageNumber(pDC, field);
  } else if (StartsWith(p, "主体名")) {
    field.sWords = QzGetApp().GetUnitName();
  } else if (StartsWith(p, "主管名")) {
    field.sWords = QzGetApp().GetSupervisorName();
  } else if (StartsWith(p, "操作员")) {
    field.sWords = QzGetApp().GetOperatorName() + "(" + QzGetApp().GetOperatorNo() + ")";
  } else if (StartsWith(p, "当前时间")) {
    // One reading of the clock for the three parts: read apart, a field
    // filled at midnight could join one day's month to another day's day.
    const platform::LocalDateTime now = platform::clockService().localNow();
    std::string w = field.sWords;
    w = StrReplaceAll(w, "#yy", std::to_string(now.year));
    w = StrReplaceAll(w, "#mm", (now.month < 10 ? "0" : "") + std::to_string(now.month));
    w = StrReplaceAll(w, "#dd", (now.day < 10 ? "0" : "") + std::to_string(now.day));
    w = StrReplaceAll(w, "#fy", std::to_string(QzGetApp().GetYear()));
    field.sWords = w;
  }
}

void CThirdView::FillPageNumber(platform::DrawContext* pDC, CQzFormHeadNote& field) {
  const std::string kept = field.sWords;
  field.sWords.clear();
  if (!pDC || !pDC->isPrinting()) return;
  if (!StartsWith(field.sNote, m_bOverprint ? "套打页码" : "页码")) return;
  const int n = GetVisibleRowCount(true);
  int total = 0, page = 0;
  if (n >= 1) {
    total = (m_nBodyRows - 1) / n + 1;
    page = GetScrollOrigin(pDC) / n + 1;
  }
  std::string w = kept;
  if (w.empty()) w = m_bOverprint ? "#pp" : "第 #pp 页";
  w = StrReplaceAll(w, "#pp", std::to_string(page));
  w = StrReplaceAll(w, "#pt", std::to_string(total));
  field.sWords = w;
}

// ---------------------------------------------------------------------------
// Printing

void CThirdView::onPrepareContext(platform::DrawContext& dc, platform::PrintInfo* info) {
  if (!dc.isPrinting() || m_nPrintParity == 0 || !info) {
    CSecondView::onPrepareContext(dc, info);
    return;
  }
  platform::ScrollView::onPrepareContext(dc, info);
  if (!info->continuePrinting) return;
  const int p = platform::pageForParity(*info, m_nPrintParity);
  if (p <= 0) {
    info->continuePrinting = false;
    return;
  }
  dc.setViewportOrigin(QPoint(0, GetVisibleRowCount(true) * (1 - p)));
}

void CThirdView::OnFilePrint() {
  filePrint(platform::cmd::FilePrint);
  viewport()->repaint();
}

void CThirdView::OnPrintParity(int parity) {
  m_nPrintParity = m_nPrintParity == parity ? 0 : parity;
}

// ---------------------------------------------------------------------------
// Context menu, keys, mouse

void CThirdView::BuildContextPopup() {
  using platform::MenuItem;
  platform::Menu items;
  if (!m_contextMenu.empty() && m_contextMenu.front().popup) items = m_contextMenu.front().items;
  else items = m_contextMenu;
  items.insert(items.begin(), {MenuItem::command(kQzCmdPrintOdd, "打印奇数页"),
                               MenuItem::command(kQzCmdPrintEven, "打印偶数页"),
                               MenuItem::makeSeparator()});
  for (MenuItem m : {MenuItem::command(kQzCmdPasteMany, "在多个单元格内粘贴(&B)\tCtrl+B"),
                     MenuItem::command(kQzCmdCopyDown, "将此单元格内容在整栏粘贴\tCtrl+L"),
                     MenuItem::command(kQzCmdInsertRowAt, "在当前行处加一空行\tShift+Enter"),
                     MenuItem::command(kQzCmdInsertRowAfter, "在当前行后加一空行\tCtrl+Enter"),
                     MenuItem::command(kQzCmdDelete, "删除(D)\tDel"),
                     MenuItem::command(platform::cmd::EditSelectAll, "全选(&L)\tCtrl+A"),
                     MenuItem::makeSeparator(),
                     MenuItem::command(platform::cmd::EditFind, "查找(&F)...\tCtrl+F"),
                     MenuItem::command(platform::cmd::EditRepeat, "查找下一个(&I)\tF3"),
                     MenuItem::command(platform::cmd::EditReplace, "替换(&E)\tCtrl+H")})
    items.push_back(m);
  m_contextPopup = items;
}

bool CThirdView::IsContextItemEnabled(int id) {
  const bool multi = m_nAnchorPos != m_nCaretPos || m_nAnchorRow != m_nCaretRow ||
                     m_nAnchorCol != m_nCaretCol;
  const bool same = m_strAnchorRegion == m_strCaretRegion;
  const bool text = m_strCaretRegion == "TEXT";
  bool on = true;
  switch (id) {
    case platform::cmd::EditCopy: on = multi && same; break;
    case platform::cmd::EditCut: on = m_bEditable && multi && same; break;
    case platform::cmd::EditPaste: on = m_bEditable && IsClipboardTextAvailable(CF_TEXT); break;
    case kQzCmdPasteMany:
    case kQzCmdCopyDown:
      on = m_bEditable && text && m_nBodyRows > 1 && IsClipboardTextAvailable(CF_TEXT);
      break;
    case kQzCmdInsertRowAt:
    case kQzCmdInsertRowAfter:
    case platform::cmd::EditReplace: on = m_bEditable && text; break;
    case kQzCmdDelete: on = m_bEditable && same; break;
    case platform::cmd::EditRepeat: on = !m_strFind.empty(); break;
    default: break;
  }
  return on && IsCommandEnabled(id);
}

void CThirdView::contextMenuEvent(QContextMenuEvent* event) {
  CSecondView::contextMenuEvent(event);
  if (m_contextPopup.empty()) return;
  QMenu menu(this);
  // The check marks come from the update handlers of the view and its
  // document, as in the frame's menus.
  platform::CommandRoute route{this};
  if (platform::Document* doc = document()) {
    route.push_back(doc);
    route.push_back(doc->docTemplate());
  }
  for (const platform::MenuItem& item : m_contextPopup) {
    if (item.separator || item.popup) {
      if (item.separator) menu.addSeparator();
      continue;
    }
    QAction* a = menu.addAction(qs(item.text));
    a->setData(item.id);
    a->setEnabled(IsContextItemEnabled(item.id));
    const platform::CommandUi ui = platform::queryRoute(route, item.id);
    if (ui.checkable) {
      a->setCheckable(true);
      a->setChecked(ui.checked);
    }
  }
  event->accept();
  QAction* chosen = menu.exec(event->globalPos());
  if (chosen) onCommand(chosen->data().toInt());
}

void CThirdView::mouseDoubleClickEvent(QMouseEvent* event) {
  CSecondView::mouseDoubleClickEvent(event);
  if (event->button() != Qt::LeftButton) return;
  // The action is the clicked cell's: a double click on a column border or
  // title, a row's margin or the empty area leaves the caret on a cell
  // elsewhere, which must not be filled or acted on.
  const QPoint p = event->position().toPoint();
  int row = 0, col = 0;
  const std::string zone = QzNormRegion(HitTestPage(p.x() + horizontalScrollBar()->value(),
                                                    p.y() + GetFirstRow(), row, col, nullptr));
  if (zone != "TEXT" && zone != "HEAD" && zone != "FOOT") return;
  if (row != m_nCaretRow || col != m_nCaretCol || zone != m_strCaretRegion) return;
  OnDoubleClick();
}

bool CThirdView::OnKeyDown(int key, Qt::KeyboardModifiers modifiers) {
  if (!m_bEditable) return CSecondView::OnKeyDown(key, modifiers);
  const Qt::KeyboardModifiers mods =
      modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  const bool none = mods == Qt::NoModifier;
  const bool shift = mods == Qt::ShiftModifier;
  const bool ctrl = mods == Qt::ControlModifier;
  if (none && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
    if (OnEnterKey()) return true;
    return CSecondView::OnKeyDown(key, modifiers);
  }
  int command = 0;
  if (none && key == Qt::Key_Delete) command = kQzCmdDelete;
  else if (none && key == Qt::Key_F3) command = platform::cmd::EditRepeat;
  else if ((shift && key == Qt::Key_Insert) || (ctrl && key == Qt::Key_V)) command = platform::cmd::EditPaste;
  else if ((shift && key == Qt::Key_Delete) || (ctrl && key == Qt::Key_X)) command = platform::cmd::EditCut;
  else if (ctrl && (key == Qt::Key_Insert || key == Qt::Key_C)) command = platform::cmd::EditCopy;
  else if (ctrl && key == Qt::Key_A) command = platform::cmd::EditSelectAll;
  else if (ctrl && key == Qt::Key_F) command = platform::cmd::EditFind;
  else if (ctrl && key == Qt::Key_H) command = platform::cmd::EditReplace;
  else if (ctrl && key == Qt::Key_Y) command = platform::cmd::EditRedo;
  else if (ctrl && key == Qt::Key_Z) command = platform::cmd::EditUndo;
  if (command == 0) return CSecondView::OnKeyDown(key, modifiers);
  switch (command) {
    case platform::cmd::EditPaste: Paste(); break;
    case platform::cmd::EditCut: Cut(); break;
    case platform::cmd::EditCopy: Copy(); break;
    default: onCommand(command); break;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Editing helpers

void CThirdView::FillFromNeighbour() {
  if (!m_bEditable || !IsCellEditable(m_nCaretRow, m_nCaretCol, m_strCaretRegion)) return;
  const std::string region = m_strCaretRegion;
  if (!CellText(m_nCaretRow, m_nCaretCol, region).empty()) return;
  const int last = region == "TEXT" ? m_nBodyRows - 1 : (region == "HEAD" ? m_nHeadRows : m_nFootRows) - 1;
  std::string found;
  // Upwards from the row above (from row 1 down when the caret is on row
  // 0), then downwards from the row below.
  if (m_nCaretRow == 0) {
    for (int r = 1; r <= last && found.empty(); ++r) found = CellText(r, m_nCaretCol, region);
  } else {
    for (int r = m_nCaretRow - 1; r >= 0 && found.empty(); --r) found = CellText(r, m_nCaretCol, region);
    for (int r = m_nCaretRow + 1; r <= last && found.empty(); ++r) found = CellText(r, m_nCaretCol, region);
  }
  if (found.empty()) return;
  SetCellData(m_nCaretRow, m_nCaretCol, region, found);
  OnCellChanged(m_nCaretRow, m_nCaretCol, region, found);
  // The fill is no undo step: the cell's earlier steps would write an old
  // text over the filled one, so they end here, as for a pasted block.
  DropUndoOfCells({{m_nCaretRow, m_nCaretCol}}, region);
  OnEnterCell(m_nCaretRow, m_nCaretCol, region);
  SetCaretCell(m_nCaretRow, m_nCaretCol, 0, region, 0, 0, true);
  m_bModified = true;
  viewport()->update();
}

// ---------------------------------------------------------------------------
// Loading text rows

bool CThirdView::ChooseTextFile(const std::string& folder, std::string* path) {
  QFileDialog dlg(this, QString(), qs(folder), QStringLiteral("文本文档(*.TXT *.txt)"));
  dlg.setDefaultSuffix(QStringLiteral("TXT"));
  dlg.setFileMode(QFileDialog::ExistingFile);
  dlg.setAcceptMode(QFileDialog::AcceptOpen);
  dlg.setOption(QFileDialog::ReadOnly, false);
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return false;
  *path = dlg.selectedFiles().front().toStdString();
  return !path->empty();
}

void CThirdView::OnLoadText() {
  if (!m_bEditable) return;
  std::string folder;
  if (m_pDatabase) {
    try {
      folder = CQzSysCs(m_pDatabase).GetValue(kQzTextFolderGroup, 1);
    } catch (const platform::db::Error&) {
      folder.clear();
    }
  }
  std::string path;
  // The folder is handed to the dialog; the working folder stays as it is.
  if (!ChooseTextFile(folder, &path)) return;
  if (m_pDatabase) {
    CQzSysCs row;
    row.Set(kQzTextFolderGroup, 1, "", QFileInfo(qs(path)).absolutePath().toStdString());
    try {
      CQzSysCs().Replace(row, m_pDatabase);
    } catch (const platform::db::Error&) {
      // Not remembering the folder does not stop the loading.
    }
  }
  QFile file(qs(path));
  if (!file.open(QIODevice::ReadOnly)) return;
  QByteArray bytes = file.readAll();
  // A Ctrl+Z ends a text file read in text mode: older programs mark the
  // end of their text files with it. (No GBK or UTF-8 character holds the
  // byte 0x1A.)
  if (const qsizetype end = bytes.indexOf('\x1A'); end >= 0) bytes.truncate(end);
  const std::string text = platform::text::fileText(
      std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
  LoadTextRows(text);
}

int CThirdView::LoadTextRows(const std::string& text) {
  if (!CanAddRows()) return 0;
  // A character outside GBK refuses the whole file: the rows would go into
  // data that the original system cannot read.
  // So does a control character other than a tab or a line break (a file
  // that is not text, or a damaged line).
  std::string outside = NonGbkLineMessage(text);
  if (outside.empty()) outside = ControlCharLineMessage(text);
  if (!outside.empty()) {
    platform::messageBox(outside + "\n文件没有导入。", "", platform::MsgButtons::Ok,
                         platform::MsgIcon::Warning);
    return 0;
  }
  // Split once: each cell is then found at once, however long the file.
  const QzTextGrid grid(text);
  const int rows = grid.Rows();
  if (rows < 1) return 0;
  // The caret cell's typed text is reported before its row moves down.
  FinishPendingEdit();
  m_strCaretRegion = "TEXT";
  const int old = m_nBodyRows;
  const int at = std::clamp(m_nCaretRow, 0, old);
  ChangeRowCount(rows);
  m_nBodyRows += rows;
  MoveRows(at, old - 1, rows);
  QzRefusedCells refused;
  // A long file shows the progress window; its cancel button puts the grid
  // back as it was.
  platform::ProgressSink& progress = platform::progressSink();
  const bool showProgress = rows >= kLoadTextProgressRows;
  if (showProgress) progress.begin("正在读入文本文件，请稍候...", rows);
  bool cancelled = false;
  std::string t, type, v;
  for (int i = at; i < at + rows && !cancelled; ++i) {
    for (int j = 0; j < m_nColumns; ++j) {
      if (!IsCellEditable(i, j, "TEXT")) continue;
      int l1 = 0, l2 = 0;
      GetCellData(i, j, "TEXT", t, type, l1, l2, 0);
      v.assign(grid.Cell(i - at, j));
      if (!refused.Accepts(v, type, l1, l2)) continue;
      SetCellData(i, j, "TEXT", v);
      OnCellChanged(i, j, "TEXT", v);
    }
    if (showProgress && ((i - at) % 256 == 255 || i + 1 == at + rows)) {
      progress.setPosition(i - at + 1);
      cancelled = progress.cancelled();
    }
  }
  if (showProgress) progress.end();
  if (cancelled) {
    // The inserted rows go again: moved to the end, then removed there.
    MoveRows(old, at - 1, rows);
    ChangeRowCount(-rows);
    m_nBodyRows = old;
    m_nCaretRow = std::clamp(at, 0, std::max(m_nBodyRows - 1, 0));
    LoadCaretCellData();
    RecalcLayout(true);
    return 0;
  }
  // Rows moved: the undo items would name other rows. (A cancelled load
  // keeps them: every row is back in its place.)
  ClearUndo();
  m_nCaretRow = std::clamp(at + rows, 0, m_nBodyRows - 1);
  m_nCaretCol = m_nAnchorCol = m_nCaretPos = 0;
  LoadCaretCellData();
  RecalcLayout(false);
  EnsureCaretVisible();
  RecalcLayout(true);
  m_bModified = true;
  refused.Tell("没有导入");
  return rows;
}

// ---------------------------------------------------------------------------
// Save As

void CThirdView::OnSaveAs() {
  if (!GetQzDoc()) return;
  // The title proposes the file name; separators would make it a path.
  std::string path = m_template.sFna;
  for (char& c : path)
    if (c == '/' || c == '\\') c = '_';
  if (path.empty()) path = "导出";
  int type = 0, exportType = 0;
  if (QzSaveAs(path, type, exportType, 2, 0, 1) != 1) return;
  bool ok = false;
  {
    platform::WaitWindow wait("正在导出，请稍候...", window());
    m_strExportError.clear();
    if (exportType == 0) ok = SaveAsText(path);
    else if (exportType == 1) ok = ExportExcel(path);
  }
  if (!ok) {
    if (!m_strExportError.empty())
      platform::messageBox("“" + path + "”导出失败：" + m_strExportError, "",
                           platform::MsgButtons::Ok, platform::MsgIcon::Error);
    return;
  }
  if (exportType == 0 && !m_strExportWarning.empty())
    platform::messageBox("“" + path + "”已导出，但" + m_strExportWarning, "",
                         platform::MsgButtons::Ok, platform::MsgIcon::Warning);
  // The file is written: a log that cannot be written does not make the
  // export a failure.
  QzLogStored(29, "“" + m_template.sFna + "”导出：“" + path + "”");
}

bool CThirdView::SaveAsText(const std::string& path) {
  m_strExportError.clear();
  m_strExportWarning.clear();
  CQzDoc* doc = GetQzDoc();
  if (!doc) return false;
  const int cols = doc->m_nColNum;
  // Trailing rows without any text (the blank entry row) are not written:
  // a table without data gives an empty file.
  int rows = static_cast<int>(doc->m_arRows.size());
  auto blank = [&](int r) {
    const auto& row = doc->m_arRows[static_cast<size_t>(r)];
    for (int c = 0; c < cols && c < static_cast<int>(row.size()); ++c)
      if (!row[static_cast<size_t>(c)].empty()) return false;
    return true;
  };
  while (rows > 0 && blank(rows - 1)) --rows;
  std::string out;
  for (int r = 0; r < rows; ++r) {
    const auto& row = doc->m_arRows[static_cast<size_t>(r)];
    if (r > 0) out += "\r\n";
    for (int c = 0; c < cols; ++c) {
      if (c > 0) out += '\t';
      if (c >= static_cast<int>(row.size())) continue;
      // A tab or line break inside a cell (another program may have written
      // one) would start a further column or row of the file: it is written
      // as a blank.
      for (char ch : row[static_cast<size_t>(c)])
        out += ch == '\t' || ch == '\r' || ch == '\n' ? ' ' : ch;
    }
  }
  std::string bytes;
  platform::text::utf8ToGbk(out, bytes, platform::text::BadBytes::Replace);
  std::string error;
  if (!QzWriteFileAtomic(path, bytes, &error)) {
    m_strExportError = error.empty() ? "无法写入文件。" : error;
    return false;
  }
  m_strExportWarning = GbkLossMessage(out);
  return true;
}
