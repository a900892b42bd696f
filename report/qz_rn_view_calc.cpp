// The report view's formula commands: the formula editor, calculation,
// audit, aggregation, the variables table and the calculator.

#include "report/bb_calc_dlg.h"
#include "report/bb_data_type.h"
#include "report/bb_sum_dlg.h"
#include "report/qz_rn_child_frm.h"
#include "report/qz_rn_doc.h"
#include "report/qz_rn_view.h"
#include "ui/qz_calc_dlg.h"
#include "ui/qz_var_dlg.h"

#include "platform/framework/child_frame.h"

namespace {

// Writes `texts` into layer `layer` of the cells whose layer differs, so
// that untouched cells keep their stored text (and layer 0 its codes).
void WriteChangedLayer(CQzrnDoc& doc, const std::vector<std::string>& texts, int layer) {
  // GetAllCellTexts fills old with the present texts of this layer, the baseline that decides
  // which cells are written at all.
  std::vector<std::string> old;
  doc.GetAllCellTexts(old, layer);
  auto& cells = doc.m_data.m_cellTexts;
  // The shortest of the three lists sets the range, so a result list shorter than the sheet leaves
  // the remaining cells alone instead of reading past its end.
  const std::size_t n = std::min({old.size(), texts.size(), cells.size()});
  for (std::size_t i = 0; i < n; ++i) {
    if (old[i] == texts[i]) continue;
    const std::string text = layer == 0 ? CQzrnDocModel::ApplyLeadCodes(cells[i], texts[i]) : texts[i];
    CQzrnDocModel::MergeCellLayer(cells[i], text, layer);
  }
}

}  // namespace

void CQzrnView::MapFormulaCommands() {
  mapCommand(33359, [this] { OnEditFormula(); });
  mapUpdate(33359, [this](platform::CommandUi& ui) { ui.enable(HasSheet() && !IsReadOnly()); });
  mapCommand(43319, [this] { OnCalculate(); });
  mapUpdate(43319, [this](platform::CommandUi& ui) {
    // The argument is the edit state in which the command is disabled. Each handler repeats the
    // call with the same value, so the two have to be changed together.
    ui.enable(CanCalculate(2));
    // The hint has no trigger of its own: it appears and goes as a side effect of refreshing the
    // state of command 43319.
    ShowMotherTableHint();
  });
  mapCommand(43320, [this] { OnAudit(); });
  mapUpdate(43320, [this](platform::CommandUi& ui) { ui.enable(CanCalculate(1)); });
  mapCommand(43323, [this] { OnAggregate(); });
  mapUpdate(43323, [this](platform::CommandUi& ui) { ui.enable(CanCalculate(-1)); });
  mapCommand(43119, [this] { OnVariables(); });
  mapUpdate(43119, [this](platform::CommandUi& ui) { OnUpdateEditCommand(ui); });
  mapCommand(43002, [this] { OnCalculator(); });
}

const char* const CQzrnView::kMotherTableHint =
    "这是母表：报表计算(F5)、审核(F7)在子表中进行。请先在“我的报表”中右击这张报表，"
    "选“产生当前报表的月子表”，再打开当月的子表计算。";

// The pane is shared with other messages such as the size shown during a border drag. The hint is
// therefore written only into an empty pane and removed only while the pane still holds exactly
// this text.
void CQzrnView::ShowMotherTableHint() {
  CQzrnChildFrm* frame = GetFrame();
  const CQzrnDoc* d = GetDocument();
  if (!frame || !d) return;
  const QString hint = QString::fromUtf8(kMotherTableHint);
  const QString shown = frame->GetPaneText(0);
  const bool mother = HasSheet() && !IsReadOnly() && !d->m_bSubTable;
  if (mother && shown.isEmpty())
    frame->SetPaneText(0, hint);
  else if (!mother && shown == hint)
    frame->SetPaneText(0, QString());
}

bool CQzrnView::CanCalculate(int forbiddenEditState) const {
  const CQzrnDoc* d = GetDocument();
  // HasSheet is false for a null document, so it has to stay ahead of the first use of d.
  if (!HasSheet() || IsReadOnly() || d->m_nEditState == forbiddenEditState || !d->m_bSubTable) return false;
  if (!QzrnHasReportRight()) return false;
  // A report that is not saved to the database passes here at once. One that is needs both keys:
  // with m_nNo 12 and an empty m_sSubNo the answer is false.
  return !d->m_bSaveToDb || (d->m_nNo > 0 && !d->m_sSubNo.empty());
}

void CQzrnView::OnEditFormula() {
  CQzrnDoc* doc = GetDocument();
  if (!HasSheet() || IsReadOnly()) return;
  CBbFormulaDlg dlg(doc, this);
  if (dlg.DoModal() != IDOK) return;
  CQzrnData& d = doc->m_data;
  // The current cell is read after the dialog has closed, so its position is tested before it
  // becomes an index into m_cellTexts.
  if (!d.IsCellInside(d.m_nCurCol, d.m_nCurRow)) return;
  const CQzrnData before = d;
  std::string& cell = d.m_cellTexts[static_cast<std::size_t>(d.CellIndex(d.m_nCurCol, d.m_nCurRow))];
  // Confirming the dialog with an unchanged formula ends here, without an undo step or a redraw.
  if (CQzrnDocModel::GetPlainLayer(cell, 1) == dlg.m_strFormula) return;
  CQzrnDocModel::MergeCellLayer(cell, dlg.m_strFormula, 1);
  doc->PushBlockUndo(before, 2);
  InvalidateCellEverywhere(d.m_nCurCol, d.m_nCurRow);
  MoveCaretCell(d.m_nCurCol, d.m_nCurRow, false, 1);
  AfterEdit();
}

void CQzrnView::OnCalculate() {
  // The formulas read the ledger and other files: the right is checked
  // here too, not only where the menu is enabled.
  if (!QzrnCheckReportRight("计算报表")) return;
  if (!CanCalculate(2)) return;
  CQzrnDoc* doc = GetDocument();
  CBbCalcDlg dlg(doc, this);
  if (dlg.DoModal() != IDOK) return;
  // The copy is taken after the dialog and before the first write, because PushBlockUndo below
  // needs the sheet as it was. Values and formulas written in between thus form one undo step.
  const CQzrnData before = doc->m_data;
  // The edit state is a member of the document, not of the copied data. It is switched to the
  // layer that receives the values.
  doc->m_nEditState = BbValueLayer(*doc);
  WriteChangedLayer(*doc, dlg.Engine().Values(), BbValueLayer(*doc));
  WriteChangedLayer(*doc, dlg.Engine().Formulas(), 1);
  RedrawAllPanes(false);
  doc->PushBlockUndo(before, 102);
  AfterEdit();
}

void CQzrnView::OnAudit() {
  if (!QzrnCheckReportRight("审核报表")) return;
  if (!CanCalculate(1)) return;
  CQzrnDoc* doc = GetDocument();
  CBbAuditDlg dlg(doc, this);
  if (dlg.DoModal() != IDOK) return;
  const CQzrnData before = doc->m_data;
  doc->m_nEditState = BbValueLayer(*doc);
  // An audit writes layer 2 alone, yet the edit state still changes to the value layer.
  WriteChangedLayer(*doc, dlg.Engine().Formulas(), 2);
  RedrawAllPanes(false);
  doc->PushBlockUndo(before, 103);
  AfterEdit();
}

void CQzrnView::OnVariables() {
  CQzrnDoc* doc = GetDocument();
  if (!doc || !HasSheet() || IsReadOnly()) return;
  CQzVarTableDlg dlg(doc->m_data.m_vars, this);
  if (dlg.DoModal() != IDOK) return;
  // An identical table leaves the document untouched. A changed one is counted in m_nChanges[8]
  // and pushes no undo step.
  if (dlg.m_resultSet == doc->m_data.m_vars) return;
  doc->m_data.m_vars = dlg.m_resultSet;
  ++doc->m_nChanges[8];
  AfterEdit();
}

void CQzrnView::OnCalculator() {
  CQzrnDoc* doc = GetDocument();
  if (!doc) return;
  setFocus();
  doc->ClampSelection();
  // The calculator also opens for a read-only report or without a sheet; send is then false and
  // the result is dropped after the dialog.
  const bool send = HasSheet() && !IsReadOnly();
  CQzCalcDlg dlg(send, doc->BuildSumExpression(), this);
  if (dlg.DoModal() != IDOK || !send) return;
  CQzrnData& d = doc->m_data;
  if (!d.IsCellInside(d.m_nCurCol, d.m_nCurRow)) return;
  ReportUndoRecord rec;
  rec.nKind = 1;
  rec.nCaretPos = d.m_nCaretPos;
  rec.nCol = d.m_nCurCol;
  rec.nRow = d.m_nCurRow;
  // The record keeps the full stored text of the cell, all layers included, and is pushed before
  // SetCellText replaces it.
  rec.sText = d.m_cellTexts[static_cast<std::size_t>(d.CellIndex(d.m_nCurCol, d.m_nCurRow))];
  doc->PushUndo(std::move(rec), false, true, true);
  doc->SetCellText(d.m_nCurCol, d.m_nCurRow, dlg.m_strResult);
  m_strImeChar.clear();
  MoveCaretCell(d.m_nCurCol, d.m_nCurRow, false, 0);
  AfterEdit();
}

void CQzrnView::OnAggregate() {
  if (!QzrnCheckReportRight("汇总报表")) return;
  if (!CanCalculate(-1)) return;
  CQzrnDoc* doc = GetDocument();
  CBbSumDlg dlg(doc, this);
  if (dlg.DoModal() != IDOK) {
    AfterEdit();  // the program may have been kept
    return;
  }
  const CQzrnData before = doc->m_data;
  doc->m_nEditState = BbValueLayer(*doc);
  // As in OnCalculate, the results go to the value layer between the copy and PushBlockUndo, which
  // makes the whole aggregation one step.
  WriteChangedLayer(*doc, dlg.Result(), BbValueLayer(*doc));
  RedrawAllPanes(false);
  doc->PushBlockUndo(before, 2);
  AfterEdit();
}
