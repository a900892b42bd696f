#include "ledger/qzlv_doc2.h"

#include <QApplication>

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "forms/form_data_type.h"
#include "foundation/dao_query.h"
#include "foundation/qz_app_services.h"
#include "foundation/qz_data.h"
#include "foundation/qz_date.h"
#include "foundation/qz_format.h"
#include "foundation/qz_number.h"
#include "foundation/qz_string.h"
#include "foundation/qz_sys_cs.h"
#include "ledger/wb_currency.h"
#include "ledger/xm_account_dlg.h"
#include "ledger/xm_data_type.h"
#include "ledger/xm_entry_dlg.h"
#include "ledger/zw_subt.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/framework/draw_context.h"
#include "platform/services/services.h"
#include "ui/qz_place_dlg.h"

namespace {

const std::vector<XmEntryColumn> kDateColumns = {
    {5, 604, 0, 0, "凭证\\号码/STRING 0123456789/MID", false},
    {1, 3040, 0, 0, "摘      要/MDBSTRING/LEFT", false},
    {2, 3014, 0, 0, "账户代码/CLASSNOSTRING/LEFT", false},
    {3, 3050, 0, 0, "账户名称/MDBSTRING/LEFT", false},
    {10, 1014, 0, 4, "外币或\\数量/NUMBER/RIGHT", true},
    {14, 1014, 2, 4, "汇率或\\单价/NUMBER/RIGHT", true},
    {20, 1214, 2, 2, "借方金额/NUMBER/RIGHT", false},
    {22, 1214, 2, 2, "贷方金额/NUMBER/RIGHT", false},
    {4, 601, 0, 0, "对账/STRING 012/LEFT", false},
};

}  // namespace

CQzlvDoc2::CQzlvDoc2() : CXmEntryDoc({kSummary, kMark, kVoucher, kQuantity, kRate, kDebit, kCredit}) {}

void CQzlvDoc2::setTitle(const std::string&) { platform::Document::setTitle(std::string()); }

void CQzlvDoc2::MakeTitle() {
  MakeEntryTitle(kExtraCount, true);
  const int year = QzGetApp().GetYear();
  std::vector<std::string>& texts = Remembered();
  texts[0] = StrFormat("%d", year);
  // The day proposed (today's, or the last one opened) in the open file's
  // business year, a date the query accepts: a leap day becomes the 28th in
  // a year without it, and a year that begins in December of the year
  // before (or ends in January of the next) takes the day from there when
  // only there it lies in the year.
  const int month = StrToInt(texts[1]), day = StrToInt(texts[2]);
  if (day < 1 || DaysInMonth(year, month) < 1) return;
  auto dateIn = [month, day](int y) {
    return StrFormat("%04d%02d%02d", y, month, std::min(day, DaysInMonth(y, month)));
  };
  std::string date = dateIn(year);
  std::string first, last;
  try {
    XmBusinessYear(m_pDatabase, &first, &last);
  } catch (const platform::db::Error&) {
  }
  if (first.size() == 8 && last.size() == 8) {
    if (date > last && dateIn(year - 1) >= first)
      date = dateIn(year - 1);
    else if (date < first && dateIn(year + 1) <= last)
      date = dateIn(year + 1);
  }
  texts[0] = date.substr(0, 4);
  texts[2] = date.substr(6, 2);
}

void CQzlvDoc2::InitDefaultTemplate(CQzFormTemplate* t) {
  t->sFna = "按日期录入";
  t->nOpen = 0;
  t->nTopNum = 2;
}

// The account name starts hidden.
void CQzlvDoc2::InitDefaultColumns(CQzFormTemplate* t) { InitEntryColumns(t, kDateColumns, kName); }

int CQzlvDoc2::GetColumnVisibility(CQzFormTemplate* t, int index) {
  const int code = t->arFormula[static_cast<std::size_t>(index)].nType % 100;
  if (code == kSummary || code == kAccount || code == kMark || code == kVoucher || code == kDebit ||
      code == kCredit)
    return 1;
  if (code == kQuantity || code == kRate) return t->nForm != 0 ? 1 : 0;
  return 2;
}

void CQzlvDoc2::InitDefaultHeadNotes(CQzFormTemplate* t) {
  struct Note {
    int tail, col, use;
    const char *note, *words;
  } notes[] = {
      {0, 0, 0, "主体名", "系统生成"},      {0, 42, 1, "时间", "系统生成"},
      {0, 90, 1, "页码", "第 #pp 页"},      {0, 91, 1, "套打页码", "#pp"},
      {1, 0, 1, "主管前导", "会计主管："},  {1, 10, 1, "主管名", "系统生成"},
      {1, 50, 1, "记账员前导", "记账："},   {1, 56, 1, "操作员(记账)", ""},
      {1, 82, 1, "出纳员前导", "出纳："},   {1, 88, 1, "操作员(出纳)", ""},
  };
  t->arHeadNote.clear();
  for (const Note& n : notes) {
    CQzFormHeadNote h;
    h.Set(n.tail, 0, n.col, n.use, 0, n.note, n.words);
    t->arHeadNote.push_back(h);
  }
}

bool CQzlvDoc2::QueryParameters(int bOpened) {
  if (!bOpened) return true;
  if (m_fnQuery) return m_fnQuery(*this);
  CEntryByDateDlg dlg(m_pDatabase, QApplication::activeWindow(), Remembered());
  if (!dlg.HasAccounts() || dlg.DoModal() != IDOK) return false;
  m_strDate = dlg.GetDate();
  Remembered() = {m_strDate.substr(0, 4), m_strDate.substr(4, 2), m_strDate.substr(6, 2),
                  dlg.m_bReadOnly ? "1" : "0"};
  TakeReadOnlyChoice();
  m_bReadOnly = IsReadOnly();
  return true;
}

// Keeps the account look-ups for the length of one pass over the rows (an
// inner pass shares the outer one's); they go when the outermost ends.
class CQzlvDoc2::RowPass {
 public:
  explicit RowPass(CQzlvDoc2& doc) : m_doc(doc), m_outer(!doc.m_bInPass) { doc.m_bInPass = true; }
  ~RowPass() {
    if (!m_outer) return;
    m_doc.m_bInPass = false;
    m_doc.m_passLookUps.clear();
  }
  RowPass(const RowPass&) = delete;
  RowPass& operator=(const RowPass&) = delete;

 private:
  CQzlvDoc2& m_doc;
  bool m_outer;
};

bool CQzlvDoc2::LookUpAccount(const std::string& code, std::string* kind, std::string* name,
                              std::string* aux) {
  if (!m_bInPass) return ReadAccount(code, kind, name, aux);
  auto found = m_passLookUps.find(code);
  if (found == m_passLookUps.end() || (name && !found->second.named)) {
    AccountLook look;
    look.named = name != nullptr;
    look.leaf = ReadAccount(code, &look.kind, name ? &look.name : nullptr, &look.aux);
    found = m_passLookUps.insert_or_assign(code, std::move(look)).first;
  }
  *kind = found->second.kind;
  if (name) *name = found->second.name;
  if (aux) *aux = found->second.aux;
  return found->second.leaf;
}

bool CQzlvDoc2::ReadAccount(const std::string& code, std::string* kind, std::string* name,
                            std::string* aux) {
  kind->clear();
  if (name) name->clear();
  if (aux) aux->clear();
  if (code.empty() || !m_pDatabase) return false;
  // One statement counts the account and its sub-accounts first. When the
  // file cannot be read (another program holding it past the wait), a pass
  // over the rows ends at its first account, said once by the command that
  // ran it, instead of every account waiting and failing on its own (and
  // the rows being called faulty); a look-up while typing says it and
  // finds nothing.
  int n = 0;
  try {
    n = DaoQueryInt(m_pDatabase, "Select Count(*) From XM Where KNO=" + SqlQuote(code) +
                                     " Or KNO Like " + SqlQuote(SqlLikeLiteral(code) + "-*"));
  } catch (const platform::db::Error& e) {
    if (m_bInPass) throw;
    platform::messageBox(e.what(), "", platform::MsgButtons::Ok, platform::MsgIcon::Error);
    return false;
  }
  if (n <= 0) return false;
  CZwSubt own;
  own.KNO() = code;
  if (own.Select(m_pDatabase, 0, 0) > 0) {
    *kind = own.FZ().empty() ? std::string("0") : own.FZ();
    if (aux) *aux = StrTrimSet(own.FZN(), " ");
    if (*kind == "2") {
      const std::string number = StrTrimSet(own.FZN(), " ");
      if (!m_currencyRows.count(number)) {
        try {
          m_currencyRows[number] = CurrencyRowOf(number, m_pDatabase);
        } catch (const platform::db::Error&) {
          // Not known: a later change of its number is taken for another
          // currency.
        }
      }
    }
    std::vector<std::string> codes, names;
    if (name) own.GetNamePath(m_pDatabase, *name, codes, names);
  }
  return n == 1;
}

void CQzlvDoc2::FillRow(const CEntryRow& r) {
  std::vector<std::string> row;
  std::string marks;
  MakeBlankRow(&row, &marks);
  XmCellOf(row, m_nColNum + kExtraKind) = "0";
  const int account = FindShownColumn(kAccount);
  if (account >= 0) {
    XmCellOf(row, account) = r.KNO;
    std::string kind, name, aux;
    LookUpAccount(r.KNO, &kind, &name, &aux);
    if (!kind.empty()) XmCellOf(row, m_nColNum + kExtraKind) = kind;
    XmCellOf(row, m_nColNum + kExtraAux) = aux;
    const int nameCol = FindShownColumn(kName);
    XmCellOf(row, nameCol >= 0 ? nameCol : m_nColNum + kExtraName) = name;
  }
  PutRecordCells(row, r, kExtraQuantity);
  m_arRows.push_back(row);
  m_arRowMark.push_back(marks);
  m_arScaled.push_back(0);
}

void CQzlvDoc2::LoadDay() {
  RowPass pass(*this);
  m_strDateText = m_strDate.substr(0, 4) + " 年 " + m_strDate.substr(4, 2) + " 月 " +
                  m_strDate.substr(6, 2) + " 日";
  m_arRows.clear();
  m_arRowMark.clear();
  m_arScaled.clear();
  std::vector<CEntryRow> rows;
  try {
    LoadStampedRows("", m_strDate, rows, false);
  } catch (const platform::db::Error&) {
    // The grid no longer holds the stored rows: a save from it would
    // replace them with what it shows, and is refused instead (no stored
    // rows give this fingerprint) until a load reads them.
    m_strRowsStamp = "-";
    throw;
  }
  if (rows.empty()) rows.emplace_back();
  for (const CEntryRow& r : rows) FillRow(r);
}

bool CQzlvDoc2::NeedsQuantityColumns() const {
  for (const auto& row : m_arRows) {
    const std::size_t at = static_cast<std::size_t>(m_nColNum + kExtraKind);
    if (at < row.size() && (row[at] == "1" || row[at] == "2")) return true;
  }
  return false;
}

void CQzlvDoc2::LoadRows() {
  // A busy day of thousands of rows takes a second or more to read and to
  // look up its accounts: the wait window shows meanwhile. A failed read
  // takes it away before its message.
  const auto wait = CQzWaitDlg::WhenOnScreen();
  RowPass pass(*this);
  LoadDay();
  if (NeedsQuantityColumns() && m_entry.nForm != 1) {
    m_entry.nForm = 1;
    LoadTemplate();
    LoadDay();
  }
}

void CQzlvDoc2::GoToDate(const std::string& date) {
  if (date.empty()) return;
  m_strDate = date;
  std::vector<std::string>& texts = Remembered();
  if (texts.size() == 4) {
    texts[0] = date.substr(0, 4);
    texts[1] = date.substr(4, 2);
    texts[2] = date.substr(6, 2);
  }
  const auto wait = CQzWaitDlg::WhenOnScreen();
  RowPass pass(*this);
  LoadDay();
  const int need = NeedsQuantityColumns() ? 1 : 0;
  if (need != m_entry.nForm) {
    m_entry.nForm = need;
    LoadTemplate();
    LoadDay();
  }
}

std::vector<XmRowFault> CQzlvDoc2::CollectRows(std::vector<CEntryRow>& out) {
  RowPass pass(*this);
  m_leftOut.clear();
  XmEntryColumns c = EntryColumns();
  const int account = FindShownColumn(kAccount), mark = FindShownColumn(kMark);
  if (account < 0) c.summary = -1;  // without the account column every row is faulty
  c.account = account;
  std::vector<std::vector<std::string>> cells = m_arRows;
  // Without the quantity column the rows keep their quantity in the hidden
  // cell: a quantity or currency account's row is saved with it, another
  // row with none.
  const int hiddenQuantity = m_nColNum + kExtraQuantity;
  const bool quantityHidden = c.quantity < 0;
  if (quantityHidden) {
    c.quantity = hiddenQuantity;
    for (auto& row : cells) {
      const std::string kind = XmCellOf(row, m_nColNum + kExtraKind);
      if (kind != "1" && kind != "2") XmCellOf(row, hiddenQuantity).clear();
    }
  }
  m_shownAccounts.clear();
  auto faults = XmCollectEntryRows(
      cells, c,
      [&](int row, CEntryRow& r, bool* auxiliary, std::string* reason) {
        auto& cellsRow = cells[static_cast<std::size_t>(row)];
        r.T = m_strDate;
        const std::string markText = mark >= 0 ? XmCellOf(cellsRow, mark) : std::string();
        r.CER = markText.empty() ? "0" : markText;
        r.KNO = XmCellOf(cellsRow, account);
        std::string kind;
        if (!LookUpAccount(r.KNO, &kind, nullptr)) {
          // A row with amounts needs a known account without sub-accounts.
          *reason = r.KNO.empty() ? "没有账户代码" : "账户“" + r.KNO + "”不存在或还有子账户";
          return false;
        }
        *auxiliary = kind != "0" && !kind.empty();
        // The kind and unit or currency the row was typed (or read) under.
        const std::string shown = XmCellOf(cellsRow, m_nColNum + kExtraKind);
        if (!shown.empty())
          m_shownAccounts[r.KNO].insert(
              shown + "|" +
              (shown == "0" ? std::string() : XmCellOf(cellsRow, m_nColNum + kExtraAux)));
        return true;
      },
      out, &m_leftOut);
  if (quantityHidden)
    for (std::size_t i = 0; i < cells.size() && i < m_arRows.size(); ++i)
      XmCellOf(cells[i], hiddenQuantity) = std::string(XmCellOf(m_arRows[i], hiddenQuantity));
  m_arRows = cells;
  return faults;
}

int CQzlvDoc2::FaultColumn() { return FindShownColumn(kAccount); }

bool CQzlvDoc2::WriteRows(const std::vector<CEntryRow>& rows) {
  // The rows' accounts were leaves of XM when they were collected; another
  // program may have deleted them or given them sub-accounts since. Their
  // quantity unit or currency may have changed since the rows were typed
  // or read: the rows' figures are of the unit or currency shown then, and
  // would be stored as figures of another one. The checks run again inside
  // the save's transaction.
  auto accountsGone = [this, &rows]() -> std::string {
    std::string text, changed;
    std::unordered_set<std::string> seen;
    for (const CEntryRow& r : rows) {
      if (!seen.insert(r.KNO).second) continue;
      std::string kind, aux;
      if (!LookUpAccount(r.KNO, &kind, nullptr, &aux)) {
        text += (text.empty() ? "" : "\n") + std::string("账户“") + r.KNO + "”不存在或还有子账户";
        continue;
      }
      const auto shown = m_shownAccounts.find(r.KNO);
      const std::string now = kind + "|" + (kind == "0" ? std::string() : aux);
      // The currency given another number in the currency list is still the
      // currency the rows show.
      auto sameCurrency = [&](const std::string& s) {
        if (kind != "2" || s.rfind("2|", 0) != 0) return false;
        const auto row = m_currencyRows.find(s.substr(2));
        return row != m_currencyRows.end() && row->second != 0 &&
               CurrencyRowOf(aux, m_pDatabase) == row->second;
      };
      if (shown != m_shownAccounts.end() &&
          std::any_of(shown->second.begin(), shown->second.end(),
                      [&](const std::string& s) { return s != now && !sameCurrency(s); }))
        changed += "“" + r.KNO + "”";
    }
    if (!text.empty() || changed.empty()) return text;
    return "没有存盘：您打开本窗口之后，账户" + changed +
           "的数量核算或外币核算已被修改。\n请记下您的改动，重新打开本窗口再录入并存盘。";
  };
  if (!SaveEntryRows("", m_strDate, rows, m_pDatabase, false, RowsStamp(), accountsGone))
    return false;
  // The records are stored: a log that cannot be written leaves the save done.
  QzLogStored(202, "修改：" + m_strDateText + "的账簿记录");
  return true;
}

bool CQzlvDoc2::IsDataModified(std::string* message) {
  message->clear();
  UpdateReadOnly();
  if (!HasUnsavedEdits()) return false;
  FinishViewEdits();
  // Edits that leave the stored rows as they were need no save; the grid
  // itself is compared on a copy, so that the voucher rewriting of the
  // collection does not touch it.
  const auto cells = m_arRows;
  std::vector<CEntryRow> rows;
  const bool faulty = !CollectRows(rows).empty();
  m_arRows = cells;
  if (faulty) return true;
  std::vector<CEntryRow> stored;
  LoadEntryRows("", m_strDate, stored, m_pDatabase, false);
  // Rows the save leaves out (nothing in them) do not count.
  std::vector<CEntryRow> kept;
  for (const CEntryRow& r : rows)
    if (std::fabs(r.NU) + std::fabs(r.MY) >= 0.00001) kept.push_back(r);
  if (kept.size() != stored.size()) return true;
  for (std::size_t i = 0; i < kept.size(); ++i)
    if (!kept[i].SameContent(stored[i])) return true;
  return false;
}

namespace {
const int kKeptCodes[] = {CQzlvDoc2::kSummary, CQzlvDoc2::kAccount, CQzlvDoc2::kName,
                          CQzlvDoc2::kMark,    CQzlvDoc2::kVoucher, CQzlvDoc2::kQuantity,
                          CQzlvDoc2::kRate,    CQzlvDoc2::kDebit,   CQzlvDoc2::kCredit};
}  // namespace

std::vector<CQzlvDoc2::KeptRow> CQzlvDoc2::GridToRows() {
  std::vector<KeptRow> out;
  for (std::size_t i = 0; i < m_arRows.size(); ++i) {
    auto& row = m_arRows[i];
    KeptRow k;
    for (int code : kKeptCodes) {
      const int col = FindShownColumn(code);
      if (col < 0) continue;
      k.cells.emplace_back(code, XmCellOf(row, col));
      if (i < m_arRowMark.size() && XmIsFlagged(m_arRowMark[i], col))
        k.flagged.emplace_back(code, m_arRowMark[i][static_cast<std::size_t>(col)]);
    }
    for (int e = 0; e < kExtraCount; ++e) k.extra.push_back(XmCellOf(row, m_nColNum + e));
    // The quantity outlives a hidden quantity column in its hidden cell.
    const int q = FindShownColumn(kQuantity);
    if (q >= 0) k.extra[kExtraQuantity] = XmCellOf(row, q);
    out.push_back(std::move(k));
  }
  return out;
}

void CQzlvDoc2::FillRows(const std::vector<KeptRow>& rows) {
  m_arRows.clear();
  m_arRowMark.clear();
  m_arScaled.clear();
  for (const KeptRow& k : rows) {
    std::vector<std::string> row;
    std::string marks;
    MakeBlankRow(&row, &marks);
    for (int e = 0; e < kExtraCount && static_cast<std::size_t>(e) < k.extra.size(); ++e)
      XmCellOf(row, m_nColNum + e) = k.extra[static_cast<std::size_t>(e)];
    for (const auto& [code, text] : k.cells) XmCellOf(row, FindShownColumn(code)) = text;
    const int q = FindShownColumn(kQuantity);
    if (q >= 0) XmCellOf(row, q) = XmCellOf(row, m_nColNum + kExtraQuantity);
    for (const auto& [code, flag] : k.flagged) {
      const int col = FindShownColumn(code);
      if (col >= 0 && static_cast<std::size_t>(col) < marks.size())
        marks[static_cast<std::size_t>(col)] = flag;
    }
    m_arRows.push_back(row);
    m_arRowMark.push_back(marks);
    m_arScaled.push_back(0);
  }
}

// ---- the view ----

CQzlvView2::CQzlvView2() {
  mapCommand(43507, [this] { OnAccountList(); });
  for (int id : {43012, 43013})
    mapCommand(id, [this, id] {
      if (IsCommandEnabled(id)) StepDay(id == 43013);
    });
}

bool CQzlvView2::IsCommandEnabled(int id) {
  if (id == kXmCmdCheckBook) return CanCheckBook();
  if (id != 43012 && id != 43013) return true;
  CQzlvDoc2* doc = Doc();
  if (!doc) return false;
  std::string first, last;
  XmBusinessYear(doc->m_pDatabase, &first, &last);
  return id == 43012 ? doc->m_strDate > first : doc->m_strDate < last;
}

bool CQzlvView2::OnKeyDown(int key, Qt::KeyboardModifiers modifiers) {
  if ((modifiers & Qt::ControlModifier) && (key == Qt::Key_PageUp || key == Qt::Key_PageDown)) {
    const int id = key == Qt::Key_PageUp ? 43012 : 43013;
    if (IsCommandEnabled(id)) StepDay(id == 43013);
    return true;
  }
  return CXmEntryView::OnKeyDown(key, modifiers);
}

void CQzlvView2::StepDay(bool forward) {
  CQzlvDoc2* doc = Doc();
  if (!doc) return;
  const std::string next = XmStepDate(doc->m_strDate, forward);
  std::string first, last;
  XmBusinessYear(doc->m_pDatabase, &first, &last);
  if (next < first || next > last) return;
  // The edits of the day are kept or saved first; a refused save stays.
  FinishPendingEdit();
  if (m_bModified) doc->setModifiedFlag(true);
  if (!doc->saveModified()) return;
  const int before = doc->m_entry.nForm;
  doc->GoToDate(next);
  if (doc->m_arRows.empty()) doc->AppendBlankRow();
  // The rows are another day's: the undo steps of the last one are gone.
  ClearUndo();
  doc->setModifiedFlag(false);
  m_bModified = false;
  ShowRows(0, 0, doc->m_entry.nForm != before);
  doc->updateAllViews(this, kHintRowsReplaced);
}

void CQzlvView2::ShowRows(int caretRow, int caretCol, bool relayout) {
  CQzlvDoc2* doc = Doc();
  if (!doc) return;
  m_nBodyRows = std::max(1, static_cast<int>(doc->m_arRows.size()));
  if (relayout) SetupLayout();
  InvalidateTotals();
  m_nCaretRow = std::clamp(caretRow, 0, m_nBodyRows - 1);
  m_nCaretCol = caretCol >= 0 && caretCol < m_nColumns ? caretCol : 0;
  m_strCaretRegion = "TEXT";
  EnsureCaretVisible();
  LoadCaretCellData();
  RecalcLayout(true);
}

void CQzlvView2::onUpdate(platform::ScrollView* sender, long hint) {
  CXmEntryView::onUpdate(sender, hint);
  if (hint != kHintRowsReplaced || sender == this || !Doc()) return;
  ClearUndo();
  m_nCaretPos = 0;
  ShowRows(m_nCaretRow, m_nCaretCol, true);
  // A selection named cells of the rows or columns before.
  m_nAnchorRow = m_nCaretRow;
  m_nAnchorCol = m_nCaretCol;
  m_nAnchorPos = 0;
  m_strAnchorRegion = "TEXT";
}

CQzlvDoc2* CQzlvView2::Doc() const { return dynamic_cast<CQzlvDoc2*>(GetDocument()); }

void CQzlvView2::SetupLayout() {
  m_nFootFormRows = 1;
  CXmEntryView::SetupLayout();
}

bool CQzlvView2::IsCellEditable(int, int col, const std::string& region) {
  CQzlvDoc2* doc = Doc();
  return doc && !(region == "TEXT" && col == doc->FindShownColumn(CQzlvDoc2::kName));
}

void CQzlvView2::FillHeadNoteValue(platform::DrawContext* pDC, CQzFormHeadNote& field) {
  CQzlvDoc2* doc = Doc();
  if (doc && field.sNote == "时间") {
    field.sWords = doc->m_strDateText;
    return;
  }
  CXmEntryView::FillHeadNoteValue(pDC, field);
}

namespace {

// The account's name a code cell shows while the name column is hidden;
// empty when the cell shows its code.
std::string Qzlv2NameInCodeCell(const CQzlvDoc2& doc, int row, int col) {
  if (col != doc.FindShownColumn(CQzlvDoc2::kAccount) ||
      doc.FindShownColumn(CQzlvDoc2::kName) >= 0 || row < 0 ||
      static_cast<std::size_t>(row) >= doc.m_arRows.size())
    return {};
  const auto& cells = doc.m_arRows[static_cast<std::size_t>(row)];
  const std::size_t at = static_cast<std::size_t>(doc.m_nColNum + CQzlvDoc2::kExtraName);
  return at < cells.size() ? cells[at] : std::string();
}

}  // namespace

void CQzlvView2::DrawCellString(int row, int position, platform::DrawContext* pDC,
                                const std::string& text, const std::string& align,
                                const std::string& region, int offsetY) {
  CQzlvDoc2* doc = Doc();
  if (doc && region == "TEXT" && !(row == m_nCaretRow && position == m_nCaretCol)) {
    const std::string name = Qzlv2NameInCodeCell(*doc, row, position);
    if (!name.empty()) {
      CXmEntryView::DrawCellString(row, position, pDC, name, align, region, offsetY);
      return;
    }
  }
  CXmEntryView::DrawCellString(row, position, pDC, text, align, region, offsetY);
}

std::string CQzlvView2::GetShownCellText(int row, int col) {
  CQzlvDoc2* doc = Doc();
  std::string name = doc ? Qzlv2NameInCodeCell(*doc, row, col) : std::string();
  return name.empty() ? CXmEntryView::GetShownCellText(row, col) : name;
}

void CQzlvView2::OnAccountChanged(int row, const std::string& code) {
  CQzlvDoc2* doc = Doc();
  if (!doc || row < 0 || static_cast<std::size_t>(row) >= doc->m_arRows.size()) return;
  auto& cells = doc->m_arRows[static_cast<std::size_t>(row)];
  std::string kind, name, aux;
  const bool leaf = doc->LookUpAccount(code, &kind, &name, &aux);
  XmCellOf(cells, doc->m_nColNum + CQzlvDoc2::kExtraKind) = kind;
  XmCellOf(cells, doc->m_nColNum + CQzlvDoc2::kExtraAux) = aux;
  const bool bad = !leaf && !code.empty();
  if (bad) QApplication::beep();
  const int account = doc->FindShownColumn(CQzlvDoc2::kAccount);
  std::string& marks = doc->m_arRowMark[static_cast<std::size_t>(row)];
  if (account >= 0 && static_cast<std::size_t>(account) < marks.size())
    marks[static_cast<std::size_t>(account)] = bad ? '1' : '0';
  const int nameCol = doc->FindShownColumn(CQzlvDoc2::kName);
  XmCellOf(cells, nameCol >= 0 ? nameCol : doc->m_nColNum + CQzlvDoc2::kExtraName) = name;
  // Without the quantity column a row keeps its quantity in a hidden cell.
  // A row left without an account (emptied, or the blank row that stays when
  // every row is deleted) keeps none: a currency account typed into it later
  // would otherwise save a quantity the row no longer shows.
  if (code.empty() && doc->FindShownColumn(CQzlvDoc2::kQuantity) < 0)
    XmCellOf(cells, doc->m_nColNum + CQzlvDoc2::kExtraQuantity).clear();
}

void CQzlvView2::OnCellChanged(int row, int col, const std::string& region, const std::string& text) {
  CQzlvDoc2* doc = Doc();
  if (!doc || region != "TEXT" || row < 0 || static_cast<std::size_t>(row) >= doc->m_arRows.size()) return;
  if (col == doc->FindShownColumn(CQzlvDoc2::kAccount)) {
    OnAccountChanged(row, text);
    return;
  }
  Recalculate(row, col);
}

void CQzlvView2::OnEnterCell(int row, int col, const std::string& region) {
  CQzlvDoc2* doc = Doc();
  if (!doc || region != "TEXT" || doc->m_bReadOnly || row < 0 ||
      static_cast<std::size_t>(row) >= doc->m_arRows.size())
    return;
  if (col == doc->FindShownColumn(CQzlvDoc2::kAccount) || col == doc->FindShownColumn(CQzlvDoc2::kName)) {
    CheckAccountCell(row);
    // The caret on an account cell: the quantity columns follow the accounts.
    if (col == doc->FindShownColumn(CQzlvDoc2::kAccount)) SwitchVariant();
    return;
  }
  const int r = doc->FindShownColumn(CQzlvDoc2::kRate);
  auto& cells = doc->m_arRows[static_cast<std::size_t>(row)];
  if (col != r || r < 0 || XmCellOf(cells, doc->m_nColNum + CQzlvDoc2::kExtraKind) != "2") return;
  const double rate =
      GetWbrRate(doc->m_strDate, XmCellOf(cells, doc->FindShownColumn(CQzlvDoc2::kAccount)), doc->m_pDatabase, 0);
  const int q = doc->FindShownColumn(CQzlvDoc2::kQuantity), d = doc->FindShownColumn(CQzlvDoc2::kDebit),
            c = doc->FindShownColumn(CQzlvDoc2::kCredit);
  if (!FillRateInRow(row, q, r, d, c, rate)) return;
  ShowRecalculatedCells();
}

void CQzlvView2::PrepareContextMenu(platform::Menu* popup) {
  InsertBeforeCut(popup, {platform::MenuItem::command(43507, "账户目录...(&S)\tF2"),
                          platform::MenuItem::command(kXmCmdCheckBook, "查账"),
                          platform::MenuItem::makeSeparator(),
                          platform::MenuItem::command(43012, "上一天\tCtrl+PgUp"),
                          platform::MenuItem::command(43013, "下一天\tCtrl+PgDn"),
                          platform::MenuItem::makeSeparator()});
}

bool CQzlvView2::OnEnterKey() {
  CQzlvDoc2* doc = Doc();
  if (!doc || m_strCaretRegion != "TEXT" || m_nCaretRow < 0 ||
      m_nCaretRow >= static_cast<int>(doc->m_arRows.size()))
    return false;
  const int account = doc->FindShownColumn(CQzlvDoc2::kAccount);
  if (account < 0 || m_nCaretCol != account) return false;
  std::string kind, name;
  const std::string code = XmCellOf(doc->m_arRows[static_cast<std::size_t>(m_nCaretRow)], account);
  if (!code.empty() && doc->LookUpAccount(code, &kind, &name)) return false;
  OnAccountList();
  return true;
}

void CQzlvView2::OnDoubleClick() {
  CQzlvDoc2* doc = Doc();
  if (doc && m_strCaretRegion == "TEXT" && m_nCaretCol == doc->FindShownColumn(CQzlvDoc2::kSummary)) {
    FillFromNeighbour();
    return;
  }
  OnAccountList();
}

void CQzlvView2::OnAccountList() {
  CQzlvDoc2* doc = Doc();
  if (!doc) return;
  const int account = doc->FindShownColumn(CQzlvDoc2::kAccount);
  const int row = m_nCaretRow;
  const bool pick = !doc->m_bReadOnly && m_strCaretRegion == "TEXT" && account >= 0 &&
                    m_nCaretCol == account && row >= 0 && row < static_cast<int>(doc->m_arRows.size());
  const std::string start = pick ? XmCellOf(doc->m_arRows[static_cast<std::size_t>(row)], account) : "";
  CQzAccountDlg dlg(0, doc->m_pDatabase, pick ? 1 : 0, start, false, false, false, false, false,
                    false, false, 5, false, QApplication::activeWindow());
  dlg.m_bCanChange = QzGetApp().HasPower("0211");
  dlg.setWindowTitle(QString::fromUtf8("设置或修改账户"));
  const int answer = m_fnRunDialog ? m_fnRunDialog(dlg) : dlg.DoModal();
  if (answer != IDOK || !pick || dlg.m_strCode.empty()) return;
  XmCellOf(doc->m_arRows[static_cast<std::size_t>(row)], account) = dlg.m_strCode;
  OnAccountChanged(row, dlg.m_strCode);
  m_bModified = true;
  doc->setModifiedFlag(true);
  OnEnterCell(row, account, "TEXT");
  SetCaretCell(row, account, 0, "TEXT");
  LoadCaretCellData();
  RecalcLayout(true);
  // Other windows of the document show the picked account, as with a typed one.
  doc->updateAllViews(this, 0);
}

void CQzlvView2::OnCheckBook() {
  CQzlvDoc2* doc = Doc();
  if (!doc || m_nCaretRow < 0 || m_nCaretRow >= static_cast<int>(doc->m_arRows.size())) return;
  const std::string code =
      XmCellOf(doc->m_arRows[static_cast<std::size_t>(m_nCaretRow)], doc->FindShownColumn(CQzlvDoc2::kAccount));
  if (!code.empty()) OpenBook(code);
}

void CQzlvView2::CheckAccountCell(int row) {
  CQzlvDoc2* doc = Doc();
  const int account = doc ? doc->FindShownColumn(CQzlvDoc2::kAccount) : -1;
  if (account < 0 || row < 0 || row >= static_cast<int>(doc->m_arRows.size())) return;
  const std::string code = XmCellOf(doc->m_arRows[static_cast<std::size_t>(row)], account);
  std::string kind, name;
  if (!code.empty() && !doc->LookUpAccount(code, &kind, &name)) QApplication::beep();
}

void CQzlvView2::SwitchVariant() {
  CQzlvDoc2* doc = Doc();
  if (!doc) return;
  const int need = doc->NeedsQuantityColumns() ? 1 : 0;
  if (need == doc->m_entry.nForm) return;
  const auto rows = doc->GridToRows();
  const int row = m_nCaretRow;
  // The caret column's code, to find it again in the other layout.
  int caretCode = -1;
  for (int c : {CQzlvDoc2::kSummary, CQzlvDoc2::kAccount, CQzlvDoc2::kName, CQzlvDoc2::kMark,
                CQzlvDoc2::kVoucher, CQzlvDoc2::kQuantity, CQzlvDoc2::kRate, CQzlvDoc2::kDebit,
                CQzlvDoc2::kCredit})
    if (doc->FindShownColumn(c) == m_nCaretCol) caretCode = c;
  doc->m_entry.nForm = need;
  doc->LoadTemplate();
  doc->FillRows(rows);
  // The rows come back in the other form's columns: undo steps name cells
  // of the form before.
  ClearUndo();
  const int col = caretCode >= 0 ? doc->FindShownColumn(caretCode) : 0;
  ShowRows(row, col, true);
  doc->updateAllViews(this, kHintRowsReplaced);
}

void XmRegisterDateEntryFactories() {
  CXmDataType::SetFactories(121, [] { return new CQzlvDoc2; }, [] { return new CQzlvView2; });
}
