// Layout commands of the report view: inserting and deleting rows and
// columns, alignment, row heights and column widths, number formats, the
// print order and the edit layer. Each change of the sheet is one undo step.

#include "platform/framework/child_frame.h"
#include "report/bb_format_dlg.h"
#include "report/qz_rn_doc.h"
#include "report/qz_rn_view.h"

// Binds the report view's layout command ids to handlers that change the open sheet, and to update
// lambdas that enable and check the menu items. Alignment, sizes and number format share one path:
// leave if there is no sheet or it is read-only, ask a dialog where needed, let the document make
// the change, redraw, push an undo record and call AfterEdit(). Inserting and deleting record
// their undo before the change instead. Print order and edit layer push no undo record and refresh
// the command state.
void CQzrnView::MapLayoutCommands() {
  auto edit = [this](platform::CommandUi& ui) { OnUpdateEditCommand(ui); };
  mapCommand(43302, [this] { OnInsertRowsCols(); });
  // Either dimension may still grow: the dialog keeps each within its limit.
  mapUpdate(43302, [this](platform::CommandUi& ui) {
    const CQzrnDoc* doc = GetDocument();
    ui.enable(doc && !doc->m_bReadOnly &&
              (doc->m_data.m_nRows < kQzrnMaxRows || doc->m_data.m_nCols < kQzrnMaxCols));
  });
  mapCommand(43317, [this] { OnDeleteRowsCols(); });
  mapUpdate(43317, edit);
  mapCommand(43304, [this] { ApplyAlignment(-1); });
  mapUpdate(43304, edit);
  mapCommand(43305, [this] { OnRowColSizes(); });
  mapUpdate(43305, edit);
  mapCommand(43318, [this] { OnNumberFormat(); });
  mapUpdate(43318, edit);
  // The position in this array is the alignment code, so the order must stay: 43327 stands at
  // index 3 and therefore calls ApplyAlignment(3).
  const int horz[8] = {43310, 43312, 43311, 43327, 43328, 43330, 43329, 43331};
  for (int code = 0; code < 8; ++code) {
    mapCommand(horz[code], [this, code] { ApplyAlignment(code); });
    mapUpdate(horz[code], [this, code](platform::CommandUi& ui) {
      OnUpdateEditCommand(ui);
      const CQzrnDoc* doc = GetDocument();
      ui.check(doc && doc->m_nHorzAlign == code);
    });
  }
  // The vertical codes skip 3, so each id carries its code explicitly; 10 is added for the call,
  // and 43335 arrives in ApplyAlignment() as 14.
  const std::pair<int, int> vert[4] = {{43334, 0}, {43333, 1}, {43332, 2}, {43335, 4}};
  for (const auto& [id, code] : vert) {
    mapCommand(id, [this, code] { ApplyAlignment(10 + code); });
    mapUpdate(id, [this, code](platform::CommandUi& ui) {
      OnUpdateEditCommand(ui);
      const CQzrnDoc* doc = GetDocument();
      ui.check(doc && doc->m_nVertAlign == code);
    });
  }
  mapCommand(43325, [this] { OnPrintByRow(); });
  mapUpdate(43325, [this](platform::CommandUi& ui) {
    const CQzrnDoc* doc = GetDocument();
    ui.check(doc && doc->m_bPrintByRow);
  });
  mapCommand(43326, [this] { OnPrintByCol(); });
  mapUpdate(43326, [this](platform::CommandUi& ui) {
    const CQzrnDoc* doc = GetDocument();
    ui.check(doc && doc->m_bPrintByCol);
  });
  const std::pair<int, int> states[4] = {{43313, 0}, {43314, 3}, {43316, 1}, {43315, 2}};
  for (const auto& [id, state] : states) {
    mapCommand(id, [this, state] { SetEditState(state); });
    mapUpdate(id, [this, state](platform::CommandUi& ui) {
      const CQzrnDoc* doc = GetDocument();
      // State 0 needs only a document; the other states need a sheet, and state 3 a child table
      // too. SetEditState() tests the same conditions again.
      if (state == 0) ui.enable(doc != nullptr);
      else if (state == 3) ui.enable(HasSheet() && doc->m_bSubTable);
      else ui.enable(HasSheet());
      ui.check(doc && doc->m_nEditState == state);
    });
  }
}

void CQzrnView::OnInsertRowsCols() { RowColCommand(true); }
void CQzrnView::OnDeleteRowsCols() { RowColCommand(false); }

void CQzrnView::RowColCommand(bool insert) {
  CQzrnDoc* doc = GetDocument();
  if (!doc || IsReadOnly()) return;
  if (!insert && !HasSheet()) return;
  CQzrnData& d = doc->m_data;
  CBbRowColDlg dlg(insert, d.m_nRows, d.m_nCols, d.m_nCurRow, d.m_nCurCol, this);
  if (dlg.DoModal() != IDOK) return;
  // Nothing to insert or delete: no step and no pending structure change.
  if (dlg.m_nRowCount == 0 && dlg.m_nColCount == 0) return;
  const int sign = insert ? 1 : -1;
  // Columns come before rows and deletions are negative: deleting 1 column and 2 rows gives counts
  // of -1 and -2.
  const StructureChange change{dlg.m_nStartCol, dlg.m_nStartRow, sign * dlg.m_nColCount, sign * dlg.m_nRowCount};
  // This must run before the sheet changes, while the cells about to be deleted are still in the
  // document.
  doc->PushStructureUndo(change);
  doc->m_structChanges.push_back(change);
  if (insert) {
    doc->InsertColumns(dlg.m_nStartCol, dlg.m_nColCount);
    doc->InsertRows(dlg.m_nStartRow, dlg.m_nRowCount);
  } else {
    doc->DeleteRowsCols(dlg.m_nStartCol, dlg.m_nStartRow, dlg.m_nColCount, dlg.m_nRowCount);
  }
  RedrawAllPanes(true);
  // d refers to the document's own data, so row and column are read after the change; a deletion
  // may have left no sheet for the caret.
  if (HasSheet()) MoveCaretCell(d.m_nCurCol, d.m_nCurRow, false, 1);
  AfterEdit();
}

// Takes three kinds of request: a negative code opens the dialog, 0 to 9 is a horizontal code, and
// 10 or more is a vertical code plus 10. Code 12 thus gives v = 2 and leaves the horizontal
// alignment alone, because only setV is true.
void CQzrnView::ApplyAlignment(int code) {
  CQzrnDoc* doc = GetDocument();
  if (!HasSheet() || IsReadOnly()) return;
  QzCellPair codes;
  bool sameH = true, sameV = true, several = false;
  doc->GetRangeAlignment(codes, sameH, sameV, several);
  int h = codes.first, v = codes.second;
  bool setH = false, setV = false;
  if (code < 0) {
    CBbAlignDlg dlg(h, v, sameH, sameV, several, this);
    if (dlg.DoModal() != IDOK) return;
    h = dlg.m_nHorz, v = dlg.m_nVert;
    setH = dlg.m_bApplyHorz, setV = dlg.m_bApplyVert;
  } else if (code < 10) {
    // A range that has this code throughout is left as it is, so no empty undo step arises.
    if (sameH && codes.first == code) return;
    h = code, setH = true;
    doc->m_nHorzAlign = code;
  } else {
    if (sameV && codes.second == code - 10) return;
    v = code - 10, setV = true;
    doc->m_nVertAlign = v;
  }
  CQzrnData& d = doc->m_data;
  // These are copies, not references: SetAlignment() may alter the vectors, and BuildAlignUndo()
  // needs the old state to work out the record.
  const std::vector<QzCellPair> aligns = d.m_cellAligns;
  const std::vector<QzCellPair> starts = d.m_spanStarts;
  const std::vector<QzCellPair> ends = d.m_spanEnds;
  if (doc->SetAlignment(h, v, setH, setV)) RedrawAllPanes(false);
  ReportUndoRecord rec;
  if (doc->BuildAlignUndo(aligns, starts, ends, rec)) doc->PushUndo(std::move(rec), true, true, true);
  UpdateFormatBar();
  AfterEdit();
}

void CQzrnView::OnRowColSizes() {
  CQzrnDoc* doc = GetDocument();
  if (!HasSheet() || IsReadOnly()) return;
  QzRect range;
  int width = 0, height = 0;
  bool sameWidth = true, sameHeight = true;
  if (!doc->GetSizeRange(range, width, height, sameWidth, sameHeight)) return;
  CQzrnData& d = doc->m_data;
  CBbSizeDlg dlg(range, width, height, sameWidth, sameHeight, d.m_rowHeights, d.m_colWidths, d.m_nRows, d.m_nCols,
                 this);
  if (dlg.DoModal() != IDOK) return;
  // Copies of the old sizes for BuildSizeUndo(), which takes widths before heights; both have the
  // same type, so swapping them would compile unnoticed.
  const std::vector<std::int32_t> heights = d.m_rowHeights;
  const std::vector<std::int32_t> widths = d.m_colWidths;
  doc->ApplySizes(dlg.m_range, dlg.m_nWidth, dlg.m_nHeight, dlg.m_bSetWidths, dlg.m_bSetHeights);
  RedrawAllPanes(true);
  EnsureCellVisible(true);
  ReportUndoRecord rec;
  if (doc->BuildSizeUndo(widths, heights, rec)) doc->PushUndo(std::move(rec), true, true, true);
  AfterEdit();
}

void CQzrnView::OnNumberFormat() {
  CQzrnDoc* doc = GetDocument();
  if (!HasSheet() || IsReadOnly()) return;
  QzCellPair format;
  bool uniform = true;
  doc->GetUniformNumberFormat(format, uniform);
  CBbNumFormatDlg dlg(format.first, format.second, uniform, this);
  if (dlg.DoModal() != IDOK) return;
  // 保持原状: every cell keeps its own format.
  if (dlg.KeepsFormats()) return;
  int minimum = 0, decimals = 0;
  dlg.GetResult(minimum, decimals);
  ReportUndoRecord rec;
  rec.nKind = 6;
  // The returned text is the undo data; when it is empty there is no step to record, and neither
  // redraw nor AfterEdit() follows.
  rec.sText = doc->SetNumberFormat(minimum, decimals, true);
  if (rec.sText.empty()) return;
  RedrawAllPanes(false);
  doc->PushUndo(std::move(rec), true, true, true);
  AfterEdit();
}

void CQzrnView::OnPrintByRow() {
  CQzrnDoc* doc = GetDocument();
  if (!doc) return;
  // The two orders exclude each other, but both can be off: choosing the active one again clears
  // it and leaves the other off.
  doc->m_bPrintByRow = !doc->m_bPrintByRow;
  if (doc->m_bPrintByRow) doc->m_bPrintByCol = false;
  if (platform::ChildFrame* f = parentFrame()) f->updateCommandUi();
}

void CQzrnView::OnPrintByCol() {
  CQzrnDoc* doc = GetDocument();
  if (!doc) return;
  doc->m_bPrintByCol = !doc->m_bPrintByCol;
  if (doc->m_bPrintByCol) doc->m_bPrintByRow = false;
  if (platform::ChildFrame* f = parentFrame()) f->updateCommandUi();
}

void CQzrnView::SetEditState(int state) {
  CQzrnDoc* doc = GetDocument();
  if (!doc || doc->m_nEditState == state) return;
  if (state != 0 && !HasSheet()) return;
  if (state == 3 && !doc->m_bSubTable) return;
  doc->m_nEditState = state;
  RedrawAllPanes(false);
  if (HasSheet()) MoveCaretCell(doc->m_data.m_nCurCol, doc->m_data.m_nCurRow, false, 1);
  if (platform::ChildFrame* f = parentFrame()) f->updateCommandUi();
}
