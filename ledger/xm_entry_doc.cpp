#include "ledger/xm_entry_doc.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "forms/form_data_type.h"
#include "foundation/qz_app_services.h"
#include "foundation/qz_clipboard.h"
#include "foundation/qz_format.h"
#include "foundation/qz_string.h"
#include "ledger/xm_data_type.h"
#include "ledger/xm_entry_dlg.h"
#include "platform/framework/draw_context.h"
#include "platform/services/services.h"
#include "ui/qz_place_dlg.h"

std::string& XmCellOf(std::vector<std::string>& row, int col) {
  static std::string none;
  none.clear();
  return col >= 0 && static_cast<std::size_t>(col) < row.size() ? row[static_cast<std::size_t>(col)] : none;
}

bool XmFillRateInRow(std::vector<std::string>& row, int quantity, int rate, int debit, int credit,
                     double value) {
  if (rate < 0) return false;
  XmAmountCells v{quantity >= 0,         true,
                  debit >= 0,            credit >= 0,
                  XmCellOf(row, quantity), XmCellOf(row, rate),
                  XmCellOf(row, debit),  XmCellOf(row, credit)};
  if (!XmFillRate(v, value)) return false;
  XmCellOf(row, rate) = v.rate;
  if (debit >= 0) XmCellOf(row, debit) = v.debit;
  if (credit >= 0) XmCellOf(row, credit) = v.credit;
  return true;
}

// ---- the document ----

namespace {

// The wait window of a save. While it is up, any message (a refusal, a
// failure, the rows left out, a log that could not be written) takes it away
// before it shows, so that no message sits under it and it never comes back
// for the rest of the save; it goes at the latest when the save ends, by any
// way out.
class SaveWait : public platform::MessageService {
 public:
  SaveWait()
      : m_previous(platform::messageService()),
        m_wait(CQzWaitDlg::WhenOnScreen()),
        m_installed(m_wait != nullptr) {
    if (m_installed) platform::setMessageService(this);
  }
  ~SaveWait() override {
    if (m_installed) platform::setMessageService(&m_previous);
  }
  SaveWait(const SaveWait&) = delete;
  SaveWait& operator=(const SaveWait&) = delete;

  platform::MsgAnswer show(const platform::MessageRequest& request) override {
    m_wait.reset();
    return m_previous.show(request);
  }

 private:
  platform::MessageService& m_previous;
  std::unique_ptr<CQzWaitDlg> m_wait;
  const bool m_installed;
};

}  // namespace

bool CXmEntryDoc::IsReadOnly() {
  if (!QzGetApp().HasPower("0213")) return true;
  // Another window of the kind opened since (read-only or not) has written
  // its own choice into the shared texts: this window keeps its own, so
  // that its unsaved rows are neither closed without the save question nor
  // made writable.
  if (m_nOpenedReadOnly >= 0) return m_nOpenedReadOnly != 0;
  const std::vector<std::string>& texts = Remembered();
  return texts.size() > 3 && texts[3] == "1";
}

void CXmEntryDoc::TakeReadOnlyChoice() {
  const std::vector<std::string>& texts = Remembered();
  m_nOpenedReadOnly = texts.size() > 3 && texts[3] == "1" ? 1 : 0;
}

void CXmEntryDoc::NewData() { AppendBlankRow(); }

bool CXmEntryDoc::SaveData(int) {
  if (UpdateReadOnly()) {
    // The right is tested again here, where the rows would be written; a
    // missing right is named.
    std::string text = "该文档是只读的，不能存盘！";
    if (!QzGetApp().HasPower("0213")) text += "\n" + QzMissingRightText("0213");
    platform::messageBox(text, "");
    return true;
  }
  FinishViewEdits();
  // A busy day or month takes a second or more to check and to write: the
  // wait window shows meanwhile, and whatever the save has to say takes it
  // away first.
  SaveWait wait;
  // The marks show the rows this save refuses: those of an earlier refusal
  // go, whether the rows were corrected, emptied or deleted since.
  if (XmClearRowFaults(m_arRowMark)) updateAllViews(nullptr, 0);
  std::vector<CEntryRow> rows;
  const std::vector<XmRowFault> faults = CollectRows(rows);
  if (!faults.empty()) {
    // The faulty rows are marked and nothing is written.
    XmShowRowFaults(faults, FaultColumn(), m_arRowMark);
    updateAllViews(nullptr, 0);
    return false;
  }
  const std::vector<XmRowFault> leftOut = m_leftOut;
  if (!WriteRows(rows)) return false;
  if (!leftOut.empty())
    platform::messageBox(XmLeftOutMessage(leftOut), "", platform::MsgButtons::Ok,
                         platform::MsgIcon::Warning);
  return true;
}

void CXmEntryDoc::LoadStampedRows(const std::string& code, const std::string& monthOrDate,
                                  std::vector<CEntryRow>& rows, bool byAccount) {
  // One read transaction: a save made by another instance between the two
  // reads would otherwise be in the fingerprint but not in the grid, and
  // the next save here would delete its rows unseen.
  std::optional<platform::db::ReadTransaction> snapshot;
  if (m_pDatabase && m_pDatabase->isOpen()) {
    try {
      snapshot.emplace(*m_pDatabase);
    } catch (const platform::db::Error&) {
      // Read as before, in two steps.
    }
  }
  LoadEntryRows(code, monthOrDate, rows, m_pDatabase, byAccount);
  m_strRowsStamp = EntryRowsStamp(code, monthOrDate, m_pDatabase, byAccount);
}

void CXmEntryDoc::MakeEntryTitle(int extraCells, bool withDay) {
  if (m_bFirst) {
    m_entry.nForm = 0;
    m_bFirst = false;
  }
  m_nExtraCells = extraCells;
  std::vector<std::string>& texts = Remembered();
  if (texts.size() != 4) {
    const platform::LocalDateTime now = platform::clockService().localNow();
    texts = {StrFormat("%d", now.year), StrFormat("%02d", now.month),
             withDay ? StrFormat("%02d", now.day) : std::string(), "0"};
  }
}

void CXmEntryDoc::InitEntryColumns(CQzFormTemplate* t, const std::vector<XmEntryColumn>& columns,
                                   int hiddenCode) {
  t->arFormula.clear();
  for (const XmEntryColumn& c : columns) {
    if (c.quantityOnly && t->nForm == 0) continue;
    CQzFormFormula f;
    f.Set((c.code == hiddenCode ? 0 : 100) + c.code, c.fact, c.less, c.more, c.text);
    t->arFormula.push_back(f);
  }
  CQzDoc::InitDefaultColumns(t);
}

void CXmEntryDoc::PutRecordCells(std::vector<std::string>& row, const CEntryRow& r, int extraQuantity) {
  XmCellOf(row, FindShownColumn(m_codes.summary)) = r.MRY;
  XmCellOf(row, FindShownColumn(m_codes.mark)) = r.CER;
  XmCellOf(row, FindShownColumn(m_codes.voucher)) = r.DZ;
  const int quantity = FindShownColumn(m_codes.quantity);
  if (quantity >= 0) {
    XmCellOf(row, quantity) = XmCellNumber(r.NU, 6);
    XmCellOf(row, m_nColNum + extraQuantity) = XmCellNumber(r.NU, 6);
  }
  XmCellOf(row, FindShownColumn(r.F < 1 ? m_codes.credit : m_codes.debit)) = XmCellNumber(r.MY, 2);
  const int rate = FindShownColumn(m_codes.rate);
  if (std::fabs(r.NU) > 0.000001 && rate >= 0) XmCellOf(row, rate) = XmLoadedRate(r.MY, r.NU);
}

void CXmEntryDoc::FinishViewEdits() {
  for (platform::ScrollView* v : views())
    if (auto* view = dynamic_cast<CQzFormView*>(v)) view->FinishPendingEdit();
}

XmEntryColumns CXmEntryDoc::EntryColumns() {
  XmEntryColumns c;
  c.summary = FindShownColumn(m_codes.summary);
  c.voucher = FindShownColumn(m_codes.voucher);
  c.quantity = FindShownColumn(m_codes.quantity);
  c.debit = FindShownColumn(m_codes.debit);
  c.credit = FindShownColumn(m_codes.credit);
  return c;
}

// ---- the view ----

CXmEntryView::CXmEntryView() {
  mapCommand(kXmCmdCheckBook, [this] {
    if (IsCommandEnabled(kXmCmdCheckBook)) OnCheckBook();
  });
}

CXmEntryDoc* CXmEntryView::EntryDoc() const { return dynamic_cast<CXmEntryDoc*>(GetDocument()); }

void CXmEntryView::DrawCellString(int row, int position, platform::DrawContext* pDC,
                                  const std::string& text, const std::string& align,
                                  const std::string& region, int offsetY) {
  CXmEntryDoc* doc = EntryDoc();
  if (doc && region == "TEXT" && position == doc->FindShownColumn(doc->m_codes.mark)) {
    CForthView::DrawCellString(row, position, pDC, XmMarkText(text), align, region, offsetY);
    return;
  }
  CForthView::DrawCellString(row, position, pDC, text, align, region, offsetY);
}

std::string CXmEntryView::GetShownCellText(int row, int col) {
  CXmEntryDoc* doc = EntryDoc();
  const std::string text = CForthView::GetShownCellText(row, col);
  return doc && col == doc->FindShownColumn(doc->m_codes.mark) ? XmMarkText(text) : text;
}

platform::ColorRef CXmEntryView::GetCellTextColor(int col, int row, const std::string& region) {
  CXmEntryDoc* doc = EntryDoc();
  if (doc && region == "TEXT" && row >= 0 && static_cast<std::size_t>(row) < doc->m_arRowMark.size() &&
      XmIsFlagged(doc->m_arRowMark[static_cast<std::size_t>(row)], col))
    return platform::rgb(0, 0, 255);
  return CForthView::GetCellTextColor(col, row, region);
}

void CXmEntryView::Recalculate(int row, int col) {
  CXmEntryDoc* doc = EntryDoc();
  if (!doc || row < 0 || static_cast<std::size_t>(row) >= doc->m_arRows.size()) return;
  auto& cells = doc->m_arRows[static_cast<std::size_t>(row)];
  const XmEntryCodes& codes = doc->m_codes;
  const int q = doc->FindShownColumn(codes.quantity), r = doc->FindShownColumn(codes.rate),
            d = doc->FindShownColumn(codes.debit), c = doc->FindShownColumn(codes.credit);
  if (col < 0) return;  // not a column, nor an absent one
  XmChangedCell changed;
  if (col == q)
    changed = XmChangedCell::Quantity;
  else if (col == r)
    changed = XmChangedCell::Rate;
  else if (col == d)
    changed = XmChangedCell::Debit;
  else if (col == c)
    changed = XmChangedCell::Credit;
  else
    return;
  XmAmountCells v{q >= 0, r >= 0, d >= 0, c >= 0, XmCellOf(cells, q), XmCellOf(cells, r), XmCellOf(cells, d),
                  XmCellOf(cells, c)};
  XmRecalculate(v, changed);
  if (q >= 0) XmCellOf(cells, q) = v.quantity;
  if (r >= 0) XmCellOf(cells, r) = v.rate;
  if (d >= 0) XmCellOf(cells, d) = v.debit;
  if (c >= 0) XmCellOf(cells, c) = v.credit;
  ShowRecalculatedCells();
}

void CXmEntryView::ShowRecalculatedCells() {
  // The rate fill writes into the empty rate cell the caret has just
  // entered. That text is where the cell's editing starts, not a change the
  // user made: leaving the cell must not run the rules again (rate times no
  // foreign amount would empty the amount typed on the row).
  CXmEntryDoc* entry = EntryDoc();
  if (entry && m_bEditable && m_strEditText.empty() && m_strEditRegion == "TEXT" &&
      m_strCaretRegion == "TEXT" && m_nEditRow == m_nCaretRow && m_nEditCol == m_nCaretCol &&
      m_nEditCol == entry->FindShownColumn(entry->m_codes.rate))
    m_strEditText = CellText(m_nEditRow, m_nEditCol, m_strEditRegion);
  InvalidateTotals();
  RedrawTotals();
  if (entry) entry->updateAllViews(this, 0);
}

void CXmEntryView::Paste() {
  std::string clip;
  if (m_bEditable && m_strCaretRegion == "TEXT" && SelectionInOneRegion() &&
      !IsMultiCellSelection() && CanAddRows() && GetClipboardText(clip, CF_TEXT, this)) {
    int rows = 1, cols = 1;
    TextLineStats(clip, rows, cols);
    const bool overCells = m_nCaretCol != 0 || cols < m_nColumns;
    const int missing = m_nCaretRow + rows - m_nBodyRows;
    if ((rows > 1 || cols > 1) && overCells && missing > 0) {
      ChangeRowCount(missing);
      m_nBodyRows += missing;
    }
  }
  CForthView::Paste();
}

bool CXmEntryView::FillRateInRow(int row, int quantity, int rate, int debit, int credit,
                                 double value) {
  CXmEntryDoc* doc = EntryDoc();
  if (!doc || row < 0 || static_cast<std::size_t>(row) >= doc->m_arRows.size()) return false;
  auto& cells = doc->m_arRows[static_cast<std::size_t>(row)];
  const std::string debitBefore = XmCellOf(cells, debit), creditBefore = XmCellOf(cells, credit);
  if (!XmFillRateInRow(cells, quantity, rate, debit, credit, value)) return false;
  if (XmCellOf(cells, debit) != debitBefore || XmCellOf(cells, credit) != creditBefore) {
    m_bModified = true;
    doc->setModifiedFlag(true);
  }
  return true;
}

bool CXmEntryView::CanCheckBook() {
  CXmEntryDoc* doc = EntryDoc();
  return doc && m_strCaretRegion == "TEXT" && m_nCaretRow >= 0 &&
         m_nCaretRow < static_cast<int>(doc->m_arRows.size()) && QzGetApp().HasPower("0201");
}

void CXmEntryView::OpenBook(const std::string& code) {
  const std::vector<std::string> params = {"01", "12", code};
  if (m_fnOpenBook) {
    m_fnOpenBook(params);
    return;
  }
  if (auto* module = dynamic_cast<CFormDataType*>(QzGetApp().FindDataType(kXmSoft)))
    module->OpenEntry(122, 0, params);
}

void CXmEntryView::InsertBeforeCut(platform::Menu* popup, std::vector<platform::MenuItem> items) {
  platform::Menu* list = popup;
  if (!popup->empty() && popup->front().popup) list = &popup->front().items;
  auto at = std::find_if(list->begin(), list->end(),
                         [](const platform::MenuItem& m) { return m.id == platform::cmd::EditCut; });
  list->insert(at, items.begin(), items.end());
}
