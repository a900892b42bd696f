/*
 * Shows the balance table and drives its commands: stepping into a sub-account, going back to the
 * parent, and switching the options. A command takes a snapshot with KeepShown, changes the
 * document's members and calls Reload, which reads the rows again or puts the snapshot back and
 * passes the error on. ShowRows then fits layout, caret and totals to the new rows, and the other
 * views of the document follow through a hint. When the name column is hidden, the code cells
 * display names; the total row is built from signed values and shown with sides.
 */
#include "books/zw_fasheng_view.h"

#include <algorithm>
#include <cmath>

#include "books/books_template.h"
#include "foundation/qz_date.h"
#include "foundation/qz_number.h"
#include "foundation/qz_string.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/framework/command.h"

namespace {

// The balances of a row: side, amount and quantity column codes.
constexpr int kBalanceSides[2][3] = {
    {CZwFaShengEDoc::kOpenSide, CZwFaShengEDoc::kOpenAmount, CZwFaShengEDoc::kOpenQty},
    {CZwFaShengEDoc::kCloseSide, CZwFaShengEDoc::kCloseAmount, CZwFaShengEDoc::kCloseQty}};

}  // namespace

CZwFaShengEView::CZwFaShengEView() {
  mapCommand(kEnter, [this] { OnEnter(); });
  mapCommand(kBack, [this] { OnBack(); });
  mapCommand(kRefresh, [this] { OnRefresh(); });
  // id is captured by value, as the handlers run long after the loop variable is gone.
  for (int id : {kInclude, kOwnBook, kNextLevel, kAllLevels, kDropClosing, kDropTurnover}) {
    mapCommand(id, [this, id] { OnToggle(id); });
    mapUpdate(id, [this, id](platform::CommandUi& ui) {
      ui.enable(true);
      ui.check(IsCommandChecked(id));
    });
  }
  for (int id : {kBack, kEnter})
    mapUpdate(id, [this, id](platform::CommandUi& ui) { ui.enable(IsCommandEnabled(id)); });
}

// Maps a shown column to its template entry and drops the hundreds of nType, so 102 gives kCode.
// -1 stands for no document or no such column and matches no code.
int CZwFaShengEView::ColumnCode(int col) const {
  const int c = TemplateColumn(col);
  const CQzDoc* doc = GetDocument();
  if (!doc || c < 0 || c >= static_cast<int>(doc->m_template.arFormula.size())) return -1;
  return doc->m_template.arFormula[static_cast<std::size_t>(c)].nType % 100;
}

void CZwFaShengEView::SetupLayout() {
  CZwFaShengEDoc* doc = GetDoc();
  // Set before the base class lays out the grid. Reload applies the same rule, every level 0 and
  // next level 1, to see whether a layout is due, so both must change together.
  m_nFootFormRows = doc && doc->m_strLevel == "0" ? 0 : 1;
  CForthView::SetupLayout();
}

void CZwFaShengEView::FillHeadNoteValue(platform::DrawContext* pDC, CQzFormHeadNote& field) {
  CForthView::FillHeadNoteValue(pDC, field);
  CZwFaShengEDoc* doc = GetDoc();
  if (!doc) return;
  if (field.sNote == "账户代码")
    field.sWords = doc->m_strAccount;
  else if (field.sNote == "账户名称")
    field.sWords = doc->m_strAccountName;
  else if (field.sNote == "日期")
    field.sWords = doc->PeriodText();
}

void CZwFaShengEView::PrepareContextMenu(platform::Menu* popup) {
  CZwFaShengEDoc* doc = GetDoc();
  const bool doubleEntry = doc && doc->IsDoubleEntry();
  using platform::MenuItem;
  std::vector<MenuItem> items = {MenuItem::command(kEnter, "子目余额"), MenuItem::command(kBack, "后退"),
                                 MenuItem::makeSeparator(), MenuItem::command(kNextLevel, "下级同级账户"),
                                 MenuItem::command(kAllLevels, "所有下级账户"), MenuItem::makeSeparator()};
  if (doubleEntry) {
    items.push_back(MenuItem::command(kInclude, "包含未核凭证"));
  } else {
    items.push_back(MenuItem::command(kOwnBook, "含本账户账簿记录"));
    items.push_back(MenuItem::command(kInclude, "含对方账户账簿记录"));
  }
  items.push_back(MenuItem::command(kDropClosing, "去掉余额平的账户"));
  if (doc && doc->m_nTurnover) items.push_back(MenuItem::command(kDropTurnover, "去掉零发生额的账户"));
  items.push_back(MenuItem::makeSeparator());
  InsertBooksMenuItems(popup, platform::cmd::EditCut, items);
  InsertBooksMenuItems(popup, platform::cmd::EditSelectAll, {MenuItem::command(kRefresh, "刷新")});
}

// Going in or back needs the caret in the table body and a shown code column, from which the
// account is read. Asking about kEnter reads the database but changes nothing, since EnterAccount
// is called without move.
bool CZwFaShengEView::IsCommandEnabled(int id) {
  CZwFaShengEDoc* doc = GetDoc();
  if (!doc) return false;
  if (id != kEnter && id != kBack) return true;
  const int col = doc->FindShownColumn(CZwFaShengEDoc::kCode);
  if (m_strCaretRegion != "TEXT" || col < 0) return false;
  if (id == kBack) return !doc->m_strAccount.empty();
  if (m_nCaretRow < 0 || m_nCaretRow >= static_cast<int>(doc->m_arRows.size())) return false;
  return doc->EnterAccount(doc->m_arRows[static_cast<std::size_t>(m_nCaretRow)][static_cast<std::size_t>(col)],
                           false);
}

bool CZwFaShengEView::IsCommandChecked(int id) {
  CZwFaShengEDoc* doc = GetDoc();
  if (!doc) return false;
  switch (id) {
    case kNextLevel: return doc->m_strLevel == "1";
    // Testing against "1" in both cases keeps exactly one of the two level items checked.
    case kAllLevels: return doc->m_strLevel != "1";
    case kInclude: return doc->m_nInclude != 0;
    case kOwnBook: return !doc->IsDoubleEntry() && doc->m_nOwnBook != 0;
    case kDropClosing: return doc->m_nDropClosing != 0;
    case kDropTurnover: return doc->m_nDropTurnover != 0;
    default: return false;
  }
}

// Has to be taken before a command changes a member; taken later, a failed load would put back the
// new option beside the old rows. The caller checks that there is a document.
CZwFaShengEView::Shown CZwFaShengEView::KeepShown() const {
  const CZwFaShengEDoc* doc = GetDoc();
  return {doc->m_strAccount,    doc->m_strAccountName, doc->m_strLevel,
          doc->m_nInclude,      doc->m_nOwnBook,       doc->m_nDropClosing,
          doc->m_nDropTurnover, doc->m_nKinds,         doc->KeepShownRows()};
}

void CZwFaShengEView::Reload(int caretRow, Shown&& shown, bool relayout) {
  CZwFaShengEDoc* doc = GetDoc();
  const int before = doc->m_entry.nForm;
  doc->m_arRows.clear();
  doc->m_arRowMark.clear();
  doc->m_arScaled.clear();
  try {
    doc->LoadRows();
  } catch (const platform::db::Error&) {
    // Another program holds the file: the load's first read fails, before
    // the template changes. The rows, the account and the options go back
    // to what the table shows, and the command's guard says why.
    doc->m_strAccount = std::move(shown.account);
    doc->m_strAccountName = std::move(shown.accountName);
    doc->m_strLevel = std::move(shown.level);
    doc->m_nInclude = shown.include;
    doc->m_nOwnBook = shown.ownBook;
    doc->m_nDropClosing = shown.dropClosing;
    doc->m_nDropTurnover = shown.dropTurnover;
    doc->m_nKinds = shown.kinds;
    doc->PutBackShownRows(std::move(shown.rows));
    throw;
  }
  if (doc->m_arRows.empty()) doc->AppendBlankRow();
  // Computed columns are worked out again over the rows read, as on opening.
  doc->CalcFormulaColumns();
  // Going from next level to every level changes the foot rows from 1 to 0 and so forces a layout
  // even when the form number stays the same.
  ShowRows(caretRow, relayout || doc->m_entry.nForm != before ||
                         m_nFootFormRows != (doc->m_strLevel == "0" ? 0 : 1));
  doc->updateAllViews(this, kHintTableReloaded);
}

void CZwFaShengEView::onUpdate(platform::ScrollView* sender, long hint) {
  CForthView::onUpdate(sender, hint);
  // The sender has already shown the rows itself. The others keep their own caret row, as far as
  // the new table reaches.
  if (hint == kHintTableReloaded && sender != this && GetDoc()) ShowRows(m_nCaretRow, true);
}

void CZwFaShengEView::ShowRows(int caretRow, bool relayout) {
  CZwFaShengEDoc* doc = GetDoc();
  m_nBodyRows = static_cast<int>(doc->m_arRows.size());
  if (relayout) {
    SetupLayout();
    if (m_pDatabase) {
      try {
        m_pageSetup.Load(m_pDatabase, m_nDocKind, m_pageSetup.sFieldMode);
      } catch (const platform::db::Error&) {
        // A page setup that cannot be read is replaced by a reset one, so that the rows loaded are
        // still shown.
        m_pageSetup.Reset(m_nDocKind, m_pageSetup.sFieldMode);
      }
    }
  }
  InvalidateTotals();
  // The clamp needs at least one row, which Reload ensures by adding a blank one. A caret at row
  // 40 in a table of 12 lands on row 11.
  m_nCaretRow = std::clamp(caretRow, 0, m_nBodyRows - 1);
  m_nCaretCol = 0;
  m_strCaretRegion = "TEXT";
  EnsureCaretVisible();
  LoadCaretCellData();
  RecalcLayout(true);
}

void CZwFaShengEView::OnRefresh() {
  // The refresh always lays the grid out again with its page setup.
  if (GetDoc()) Reload(m_nCaretRow, KeepShown(), true);
}

void CZwFaShengEView::OnEnter() {
  CZwFaShengEDoc* doc = GetDoc();
  if (!doc || !IsCommandEnabled(kEnter)) return;
  const int col = doc->FindShownColumn(CZwFaShengEDoc::kCode);
  // Copied, because Reload clears the rows that hold the text.
  const std::string code = doc->m_arRows[static_cast<std::size_t>(m_nCaretRow)][static_cast<std::size_t>(col)];
  Shown before = KeepShown();
  if (!doc->EnterAccount(code, true)) return;
  Reload(0, std::move(before));
}

void CZwFaShengEView::OnBack() {
  CZwFaShengEDoc* doc = GetDoc();
  if (!doc || doc->FindShownColumn(CZwFaShengEDoc::kCode) < 0) return;
  std::string left;
  Shown before = KeepShown();
  if (!doc->GetParentAccount(&left, true)) return;
  Reload(0, std::move(before));
  // Looked up again, as the reload may have brought another template. The caret goes to the
  // account just left; if the options dropped it from the table, row 0 is used.
  const int col = doc->FindShownColumn(CZwFaShengEDoc::kCode);
  int row = 0;
  for (std::size_t r = 0; col >= 0 && r < doc->m_arRows.size(); ++r)
    if (doc->m_arRows[r][static_cast<std::size_t>(col)] == left) row = static_cast<int>(r);
  m_nCaretRow = row;
  EnsureCaretVisible();
  LoadCaretCellData();
  RecalcLayout(true);
}

void CZwFaShengEView::OnToggle(int id) {
  CZwFaShengEDoc* doc = GetDoc();
  if (!doc) return;
  Shown before = KeepShown();
  switch (id) {
    case kNextLevel: doc->m_strLevel = "1"; break;
    case kAllLevels: doc->m_strLevel = "0"; break;
    case kInclude: doc->m_nInclude = !doc->m_nInclude; break;
    case kOwnBook: doc->m_nOwnBook = !doc->m_nOwnBook; break;
    case kDropClosing: doc->m_nDropClosing = !doc->m_nDropClosing; break;
    case kDropTurnover:
      // The menu offers this item for turnover tables alone; the same condition here leaves a
      // balance table untouched, without a reload.
      if (!doc->m_nTurnover) return;
      doc->m_nDropTurnover = !doc->m_nDropTurnover;
      break;
    default: return;
  }
  Reload(m_nCaretRow, std::move(before));
}

// Answers null unless the column is the code column, the name column is hidden and the row exists.
// The pointer leads into the document's row, so it must not be kept across a reload.
const std::string* CZwFaShengEView::NameInCodeCell(int row, int col) const {
  CZwFaShengEDoc* doc = GetDoc();
  if (!doc || ColumnCode(col) != CZwFaShengEDoc::kCode) return nullptr;
  if (doc->FindShownColumn(CZwFaShengEDoc::kName) >= 0) return nullptr;
  if (row < 0 || row >= static_cast<int>(doc->m_arRows.size())) return nullptr;
  const auto& cells = doc->m_arRows[static_cast<std::size_t>(row)];
  const std::size_t at = static_cast<std::size_t>(doc->m_nColNum + CZwFaShengEDoc::kExtraName);
  return at < cells.size() ? &cells[at] : nullptr;
}

bool CZwFaShengEView::DrawCellCustom(platform::DrawContext* pDC, int row, int col,
                                     const std::string& region) {
  if (region != "TEXT" || !NameInCodeCell(row, col)) return false;
  DrawCellString(row, col, pDC, GetShownCellText(row, col), GetColumnAlign(col), "TEXT", 0);
  return true;
}

std::string CZwFaShengEView::GetShownCellText(int row, int col) {
  // The name column is hidden: the code cell shows the account's name.
  if (const std::string* name = NameInCodeCell(row, col)) return *name;
  return CForthView::GetShownCellText(row, col);
}

// Balances are added from the signed extra cells, since the shown ones have lost their sign: 借
// 80.00 and 贷 30.00 add up as 80 and -30 to 50. Debit and credit come from their own cells, which
// keep theirs.
void CZwFaShengEView::AccumulateRow(int row, std::vector<double>& sums) {
  CZwFaShengEDoc* doc = GetDoc();
  if (!doc || row < 0 || row >= static_cast<int>(doc->m_arRows.size())) return;
  const auto& cells = doc->m_arRows[static_cast<std::size_t>(row)];
  auto cellAt = [&](std::size_t i) { return i < cells.size() ? cells[i] : std::string(); };
  for (int j = 0; j < doc->m_nColNum && j < static_cast<int>(sums.size()); ++j) {
    if (!(IsNumberColumn(j) || GetColumnKind(j) != 0) || GetColumnTotalMode(j) != 1) continue;
    const int code = ColumnCode(j);
    // Lets through the amount codes; quantities from 30 and prices from 40 get no total.
    if (code < 20 || code > 29) continue;
    std::string value;
    if (code == CZwFaShengEDoc::kOpenAmount)
      value = cellAt(static_cast<std::size_t>(doc->m_nColNum + CZwFaShengEDoc::kExtraOpenAmount));
    else if (code == CZwFaShengEDoc::kDebit || code == CZwFaShengEDoc::kCredit)
      value = cellAt(static_cast<std::size_t>(j));
    else if (code == CZwFaShengEDoc::kCloseAmount)
      value = cellAt(static_cast<std::size_t>(doc->m_nColNum + CZwFaShengEDoc::kExtraCloseAmount));
    else
      continue;
    double& sum = sums[static_cast<std::size_t>(j)];
    // Rounding the running sum to cents before each addition keeps binary remainders from piling
    // up over many rows.
    sum = RoundTo(sum, 2) + StrToDouble(value);
  }
}

std::vector<std::string> CZwFaShengEView::GetShownTotalTexts(const std::vector<std::string>& texts) {
  std::vector<std::string> shown = texts;
  CZwFaShengEDoc* doc = GetDoc();
  if (!doc) return shown;
  auto total = [&](int code) -> std::string* {
    const int col = doc->FindShownColumn(code);
    return col >= 0 && col < static_cast<int>(shown.size()) ? &shown[static_cast<std::size_t>(col)]
                                                            : nullptr;
  };
  // Each balance shows its side (借 or 贷, from the amount, else from the
  // quantity) and its amount and quantity without their sign.
  for (const auto& s : kBalanceSides) {
    std::string* side = total(s[0]);
    // Without a side column the sign stays in the amount, as in the body rows.
    if (!side) continue;
    std::string* amount = total(s[1]);
    std::string* qty = total(s[2]);
    // A hidden amount column counts as 0 and leaves the choice to the quantity. A total of -30
    // becomes 贷 with 30; a total of zero gets an empty side and its text stays.
    double v = amount ? StrToDouble(*amount) : 0;
    if (std::fabs(v) < 1e-6) v = qty ? StrToDouble(*qty) : 0;
    const int sign = NumSign(v);
    *side = sign > 0 ? "借" : sign < 0 ? "贷" : "";
    if (sign != 0) {
      for (std::string* t : {amount, qty})
        if (t) *t = StrRemoveSet(FormatNumber(std::fabs(StrToDouble(*t)), 0, 0, 6, 0), ",");
    }
  }
  return shown;
}

void CZwFaShengEView::DrawTotalRow(int first, int last, const std::vector<std::string>& texts,
                                   platform::DrawContext* pDC) {
  CZwFaShengEDoc* doc = GetDoc();
  if (!doc) return;
  // The base class gets the converted texts, so its amounts agree with the sides drawn here.
  const std::vector<std::string> shown = GetShownTotalTexts(texts);
  for (const auto& s : kBalanceSides) {
    const int sideCol = doc->FindShownColumn(s[0]);
    if (sideCol < 0 || sideCol >= static_cast<int>(shown.size())) continue;
    DrawBlockText(pDC, shown[static_cast<std::size_t>(sideCol)], sideCol, first, sideCol, last, "FORMFOOT", "MID");
  }
  CForthView::DrawTotalRow(first, last, shown, pDC);
}
