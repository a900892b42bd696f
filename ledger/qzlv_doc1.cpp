#include "ledger/qzlv_doc1.h"

#include <QApplication>

#include <algorithm>

#include <cmath>

#include "forms/form_data_type.h"
#include "foundation/dao_query.h"
#include "foundation/qz_app_services.h"
#include "foundation/qz_clipboard.h"
#include "foundation/qz_data.h"
#include "foundation/qz_date.h"
#include "foundation/qz_format.h"
#include "foundation/qz_number.h"
#include "foundation/qz_string.h"
#include "foundation/qz_sys_cs.h"
#include "ledger/wb_currency.h"
#include "ledger/xm_data_type.h"
#include "ledger/xm_entry_dlg.h"
#include "ledger/zw_subt.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/framework/draw_context.h"
#include "platform/framework/resources.h"
#include "platform/services/services.h"

namespace {

const std::vector<XmEntryColumn> kAccountMonthColumns = {
    {1, 202, 0, 0, "日/STRING 0123456789/MID", false},
    {4, 404, 0, 0, "凭证\\号码/STRING 0123456789/MID", false},
    {2, 3040, 0, 0, "摘      要/MDBSTRING/LEFT", false},
    {10, 1014, 0, 4, "外币或\\数量/NUMBER/RIGHT", true},
    {14, 1014, 2, 4, "汇率或\\单价/NUMBER/RIGHT", true},
    {20, 1214, 2, 2, "借方金额/NUMBER/RIGHT", false},
    {22, 1214, 2, 2, "贷方金额/NUMBER/RIGHT", false},
    {3, 401, 0, 0, "对账/STRING 012/LEFT", false},
};

}  // namespace

CQzlvDoc1::CQzlvDoc1() : CXmEntryDoc({kSummary, kMark, kVoucher, kQuantity, kRate, kDebit, kCredit}) {}

void CQzlvDoc1::MakeTitle() {
  MakeEntryTitle(kExtraCount, false);
  // The query proposes a month of the open year file, as the entry by date
  // proposes a day of it: the clock's year may be another. A year shown
  // (the clock's, or the one last opened) stays when its month lies in the
  // business year: a year that begins in December of the year before holds
  // two Decembers, and today's is the one of the year before.
  std::vector<std::string>& texts = Remembered();
  const std::string year = StrFormat("%d", QzGetApp().GetYear());
  if (texts[0] == year) return;
  std::string first, last;
  try {
    XmBusinessYear(m_pDatabase, &first, &last);
  } catch (const platform::db::Error&) {
  }
  const int y = StrToInt(texts[0]), m = StrToInt(texts[1]);
  const std::string month = StrFormat("%04d%02d", y, m);
  const bool inYear = y >= 1990 && y <= 9999 && m >= 1 && m <= 12 && first.size() == 8 &&
                      last.size() == 8 && month >= first.substr(0, 6) && month <= last.substr(0, 6);
  if (!inYear) texts[0] = year;
}

void CQzlvDoc1::InitDefaultTemplate(CQzFormTemplate* t) {
  t->sFna = "按户数据录入";
  t->nOpen = 0;
  t->nTopNum = 2;
}

void CQzlvDoc1::InitDefaultColumns(CQzFormTemplate* t) { InitEntryColumns(t, kAccountMonthColumns); }

int CQzlvDoc1::GetColumnVisibility(CQzFormTemplate* t, int index) {
  const int code = t->arFormula[static_cast<std::size_t>(index)].nType % 100;
  if ((code >= 1 && code <= 4) || code == kDebit || code == kCredit) return 1;
  if (code == kQuantity || code == kRate) return t->nForm != 0 ? 1 : 0;
  return 2;
}

void CQzlvDoc1::InitDefaultHeadNotes(CQzFormTemplate* t) {
  struct Note {
    int tail, row, col;
    const char *note, *words;
  } notes[] = {
      {0, 0, 1, "账户代码前导", "账户代码："}, {0, 0, 10, "账户代码", "系统生成"},
      {0, 1, 1, "账户名称前导", "账户名称："}, {0, 1, 10, "账户名称", "系统生成"},
      {0, 2, 1, "辅助核算前导", "辅助核算："}, {0, 2, 10, "辅助核算", "系统生成"},
      {0, 2, 44, "时间", "系统生成"},           {0, 2, 90, "页码", "第 #pp 页"},
      {0, 2, 91, "套打页码", "#pp"},            {1, 0, 0, "主管前导", "会计主管："},
      {1, 0, 10, "主管名", "系统生成"},         {1, 0, 20, "记账员前导", "记账："},
      {1, 0, 26, "操作员(记账)", ""},           {1, 0, 40, "出纳员前导", "出纳："},
      {1, 0, 46, "操作员(出纳)", ""},           {1, 0, 60, "月初余额", "系统生成"},
      {1, 0, 80, "月末余额", "系统生成"},
  };
  t->arHeadNote.clear();
  for (const Note& n : notes) {
    CQzFormHeadNote h;
    h.Set(n.tail, n.row, n.col, 1, 0, n.note, n.words);
    t->arHeadNote.push_back(h);
  }
}

bool CQzlvDoc1::SetParameters(std::vector<std::string> params) {
  if (params.size() != 2) return false;
  const std::string& month = params[0];
  const int year = StrToInt(StrRemoveSet(month.substr(0, std::min<std::size_t>(4, month.size())), " "));
  if (std::abs(year - QzGetApp().GetYear()) > 1) return false;
  const std::string mm = month.size() > 4 ? month.substr(4) : std::string();
  if (mm < "01" || mm > "12") return false;
  CZwSubt account;
  account.KNO() = params[1];
  if (params[1].empty() || account.Select(m_pDatabase, 1, 0) != 1) return false;
  m_strMonth = month;
  m_strAccount = params[1];
  TakeReadOnlyChoice();
  return true;
}

bool CQzlvDoc1::QueryParameters(int bOpened) {
  if (!bOpened) return true;
  if (m_fnQuery) return m_fnQuery(*this);
  CEntryByAccountDlg dlg(m_pDatabase, QApplication::activeWindow(), Remembered());
  if (dlg.DoModal() != IDOK) return false;
  m_strAccount = dlg.m_strAccount;
  Remembered() = dlg.GetRemembered();
  TakeReadOnlyChoice();
  m_strMonth = dlg.GetMonth();
  return true;
}

void CQzlvDoc1::LoadRows() {
  // The records are read first: while another program holds the file that
  // read alone waits and fails, before the account's read (which would wait
  // again and show a message of its own) and before the window changes.
  std::vector<CEntryRow> rows;
  try {
    LoadStampedRows(m_strAccount, m_strMonth, rows, true);
  } catch (const platform::db::Error&) {
    // A refresh empties the grid before this read: a save from it would
    // replace the stored rows with what it shows, and is refused instead
    // (no stored rows give this fingerprint) until a load reads them.
    m_strRowsStamp = "-";
    throw;
  }
  CZwSubt account;
  account.KNO() = m_strAccount;
  account.Select(m_pDatabase, 0, 0);
  m_strName = account.NA();
  m_strFz = account.FZ().empty() ? std::string("0") : account.FZ();
  m_strFzn = StrTrimSet(account.FZN(), " ");
  m_nCurrencyRow = m_strFz == "2" ? CurrencyRowOf(m_strFzn, m_pDatabase) : 0;
  m_strAux.clear();
  if (m_strFz == "1") m_strAux = account.FZN();
  if (m_strFz == "2") m_strAux = GetCurrencyName(account.FZN(), m_pDatabase);
  m_nAux = m_strFz != "0" ? 2 : 0;
  if (rows.empty()) rows.emplace_back();
  m_dOpening = MonthOpeningBalance(m_strAccount, m_strMonth, m_pDatabase);
  m_entry.nForm = StrToInt(m_strFz);
  LoadTemplate();
  FillRows(rows);
  SetTitle();  // the window names the account and the month
}

std::string CQzlvDoc1::TitleSubject() {
  if (m_strAccount.empty() || m_strMonth.size() < 6) return {};
  std::string subject = m_strAccount;
  if (!m_strName.empty()) subject += " " + m_strName;
  return subject + " " + m_strMonth.substr(0, 4) + "年" +
         StrFormat("%d", StrToInt(m_strMonth.substr(4, 2))) + "月";
}

void CQzlvDoc1::FillRows(const std::vector<CEntryRow>& rows) {
  m_arRows.clear();
  m_arRowMark.clear();
  m_arScaled.clear();
  const std::string me = QzGetApp().GetOperatorNo();
  const int day = FindShownColumn(kDay);
  for (const CEntryRow& r : rows) {
    std::vector<std::string> row;
    std::string marks;
    MakeBlankRow(&row, &marks);
    // A record without an operator code (from before the operator column)
    // is the operator's own, as the save takes it (SaveEntryRows).
    if (!r.OPNO.empty() && r.OPNO != me) XmCellOf(row, m_nColNum + kExtraOperator) = r.OPNO;
    const std::string d = r.T.size() >= 2 ? r.T.substr(r.T.size() - 2) : std::string();
    XmCellOf(row, day) = d;
    if (d.empty() && day >= 0 && static_cast<std::size_t>(day) < marks.size())
      marks[static_cast<std::size_t>(day)] = '1';
    PutRecordCells(row, r, kExtraQuantity);
    m_arRows.push_back(row);
    m_arRowMark.push_back(marks);
    m_arScaled.push_back(0);
  }
}

bool CQzlvDoc1::IsOtherOperatorRow(int row) const {
  if (row < 0 || static_cast<std::size_t>(row) >= m_arRows.size()) return false;
  const auto& r = m_arRows[static_cast<std::size_t>(row)];
  const std::size_t at = static_cast<std::size_t>(m_nColNum + kExtraOperator);
  return at < r.size() && !r[at].empty();
}

bool CQzlvDoc1::IsValidDay(const std::string& dayText) {
  std::string first, last;
  XmBusinessYear(m_pDatabase, &first, &last);
  return IsDayInYear(dayText, first, last);
}

bool CQzlvDoc1::IsDayInYear(const std::string& dayText, const std::string& first,
                            const std::string& last) const {
  const int y = StrToInt(m_strMonth.substr(0, 4)), m = StrToInt(m_strMonth.substr(4, 2));
  const int d = StrToInt(StrRemoveSet(dayText, " "));
  if (d < 1 || d > DaysInMonth(y, m)) return false;
  const std::string date = m_strMonth + StrFormat("%02d", d);
  return !(date < first || (!last.empty() && date > last));
}

std::vector<XmRowFault> CQzlvDoc1::CollectRows(std::vector<CEntryRow>& out) {
  m_leftOut.clear();
  XmEntryColumns c = EntryColumns();
  const int day = FindShownColumn(kDay), mark = FindShownColumn(kMark);
  std::vector<std::vector<std::string>> cells;
  std::vector<int> source;  // grid row of each collected row
  for (std::size_t i = 0; i < m_arRows.size(); ++i) {
    if (IsOtherOperatorRow(static_cast<int>(i))) continue;  // neither saved nor faulty
    cells.push_back(m_arRows[i]);
    source.push_back(static_cast<int>(i));
  }
  if (day < 0) c.summary = -1;  // without a day column every row is faulty
  const int y = StrToInt(m_strMonth.substr(0, 4)), m = StrToInt(m_strMonth.substr(4, 2));
  // The business year is read once for all rows.
  std::string first, last;
  XmBusinessYear(m_pDatabase, &first, &last);
  auto faults = XmCollectEntryRows(
      cells, c,
      [&](int row, CEntryRow& r, bool* auxiliary, std::string* reason) {
        const auto& cellsRow = cells[static_cast<std::size_t>(row)];
        const std::string markText =
            mark >= 0 ? cellsRow[static_cast<std::size_t>(mark)] : std::string("0");
        r.CER = markText < "0" || markText > "2" || markText.empty() ? "0" : markText;
        const int d = StrToInt(StrRemoveSet(cellsRow[static_cast<std::size_t>(day)], " "));
        if (d < 1 || d > DaysInMonth(y, m) ||
            !IsDayInYear(cellsRow[static_cast<std::size_t>(day)], first, last)) {
          // The row cannot be saved: the whole save is refused with it named.
          *reason = "日期不合理（" + cellsRow[static_cast<std::size_t>(day)] + "日）";
          return false;
        }
        r.T = m_strMonth + StrFormat("%02d", d);
        r.KNO = m_strAccount;
        *auxiliary = m_nAux == 2;
        return true;
      },
      out, &m_leftOut);
  // Back to the grid's rows, with the rewritten voucher numbers.
  for (std::size_t i = 0; i < cells.size(); ++i)
    m_arRows[static_cast<std::size_t>(source[i])] = cells[i];
  for (XmRowFault& f : faults) f.row = source[static_cast<std::size_t>(f.row)];
  for (XmRowFault& f : m_leftOut) f.row = source[static_cast<std::size_t>(f.row)];
  return faults;
}

int CQzlvDoc1::FaultColumn() { return FindShownColumn(kDay); }

bool CQzlvDoc1::WriteRows(const std::vector<CEntryRow>& rows) {
  // The account was a leaf of XM when the window opened; it may have been
  // re-coded, deleted or given sub-accounts since, and rows stored under its
  // code would then belong to no account that can be entered or booked. Its
  // quantity unit or currency may have changed too: the rows were typed in
  // the columns of the unit or currency the window shows, and would be
  // stored as figures of another one. The checks run inside the save's
  // transaction, as opening checks the account.
  auto accountGone = [this]() -> std::string {
    CZwSubt account;
    account.KNO() = m_strAccount;
    if (m_strAccount.empty() || account.Select(m_pDatabase, 1, 0) != 1 ||
        account.KNO() != m_strAccount)
      return "账户“" + m_strAccount + "”不存在或还有子账户";
    const std::string fz = account.FZ().empty() ? std::string("0") : account.FZ();
    const std::string fzn = StrTrimSet(account.FZN(), " ");
    if (fz == m_strFz && (fz == "0" || fzn == m_strFzn)) return {};
    // The currency given another number in the currency list is still the
    // currency the rows were typed in.
    if (fz == "2" && m_strFz == "2" && m_nCurrencyRow != 0 &&
        CurrencyRowOf(fzn, m_pDatabase) == m_nCurrencyRow)
      return {};
    return "没有存盘：您打开本窗口之后，账户“" + m_strAccount +
           "”的数量核算或外币核算已被修改。\n请记下您的改动，重新打开本窗口再录入并存盘。";
  };
  if (!SaveEntryRows(m_strAccount, m_strMonth, rows, m_pDatabase, true, RowsStamp(), accountGone))
    return false;
  // The records are stored: a log that cannot be written leaves the save done.
  QzLogStored(202, "修改账户：" + m_strName + "(" + m_strAccount + ")" + m_strMonth.substr(0, 4) +
                       "年" + StrFormat("%d", StrToInt(m_strMonth.substr(4, 2))) + "月的账簿记录");
  return true;
}

bool CQzlvDoc1::IsDataModified(std::string* message) {
  message->clear();
  return HasUnsavedEdits();
}

std::string CQzlvDoc1::BalanceText(const std::string& lead, double balance) {
  // A balance is a sum of amounts with cents: rounded to them, the last bits
  // a sum of large amounts leaves (1000000000.10 + 0.20 - 1000000000.30)
  // show as 0.00 on no side, not as no figure.
  balance = RoundTo(balance, 2);
  std::string text = lead + FormatNumber(std::fabs(balance), 0, 2, 2, 1);
  if (balance > 0.00001) text += "(借)";
  if (balance < -0.00001) text += "(贷)";
  return text;
}

double CQzlvDoc1::ClosingBalance() {
  const int debit = FindShownColumn(kDebit), credit = FindShownColumn(kCredit);
  double sum = m_dOpening;
  for (const auto& row : m_arRows) {
    if (debit >= 0) sum += StrToDouble(row[static_cast<std::size_t>(debit)]);
    if (credit >= 0) sum -= StrToDouble(row[static_cast<std::size_t>(credit)]);
  }
  return sum;
}

std::string CQzlvDoc1::HeadFootText(const std::string& name) {
  if (name == "月初余额") return BalanceText("月初：", m_dOpening);
  if (name == "月末余额") return BalanceText("月末：", ClosingBalance());
  if (name == "账户代码") return m_strAccount;
  if (name == "账户名称") return m_strName;
  if (name == "辅助核算") return m_strAux;
  if (name == "时间")
    return m_strMonth.substr(0, 4) + "年" + StrFormat("%d", StrToInt(m_strMonth.substr(4, 2))) + "月";
  return {};
}

// ---- the view ----

CQzlvView1::CQzlvView1() = default;

void CQzlvView1::PrepareContextMenu(platform::Menu* popup) {
  InsertBeforeCut(popup, {platform::MenuItem::command(kXmCmdCheckBook, "查账"),
                          platform::MenuItem::makeSeparator()});
}

bool CQzlvView1::IsCommandEnabled(int id) { return id != kXmCmdCheckBook || CanCheckBook(); }

void CQzlvView1::OnDoubleClick() {
  CQzlvDoc1* doc = Doc();
  if (doc && m_strCaretRegion == "TEXT" && m_nCaretCol == doc->FindShownColumn(CQzlvDoc1::kSummary))
    FillFromNeighbour();
}

void CQzlvView1::OnCheckBook() {
  if (CQzlvDoc1* doc = Doc()) OpenBook(doc->m_strAccount);
}

CQzlvDoc1* CQzlvView1::Doc() const { return dynamic_cast<CQzlvDoc1*>(GetDocument()); }

void CQzlvView1::SetupLayout() {
  m_nFootFormRows = 1;
  m_strCaretRegion = "TEXT";
  CXmEntryView::SetupLayout();
}

bool CQzlvView1::IsCellEditable(int row, int, const std::string& region) {
  CQzlvDoc1* doc = Doc();
  if (!doc || region != "TEXT") return false;
  return !doc->IsOtherOperatorRow(row);
}

platform::ColorRef CQzlvView1::GetCellTextColor(int col, int row, const std::string& region) {
  CQzlvDoc1* doc = Doc();
  if (doc && region == "TEXT" && doc->IsOtherOperatorRow(row)) return platform::rgb(192, 192, 192);
  return CXmEntryView::GetCellTextColor(col, row, region);
}

void CQzlvView1::DrawTotals(platform::DrawContext* pDC) {
  CXmEntryView::DrawTotals(pDC);
  CQzlvDoc1* doc = Doc();
  if (!doc || !pDC) return;
  const std::string text = doc->HeadFootText("月末余额");
  for (const CQzFormHeadNote& note : m_template.arHeadNote)
    if (note.bIsUse && note.sNote == "月末余额")
      DrawCellString(note.nRow, (note.nColPecent % 100) * 10, pDC, text, "PERCENT",
                     note.bIsTail ? "FOOT" : "HEAD", 0);
}

std::string CQzlvView1::GetShownNoteText(platform::DrawContext* pDC, const CQzFormHeadNote& field) {
  CQzlvDoc1* doc = Doc();
  if (doc && field.sNote == "月末余额")
    return field.bIsUse ? doc->HeadFootText(field.sNote) : std::string();
  return CXmEntryView::GetShownNoteText(pDC, field);
}

void CQzlvView1::FillHeadNoteValue(platform::DrawContext* pDC, CQzFormHeadNote& field) {
  CQzlvDoc1* doc = Doc();
  // The closing balance follows every cell change, so it is drawn with the
  // totals (DrawTotals), not with the other fields.
  if (field.sNote == "月末余额") {
    field.sWords.clear();
    return;
  }
  const std::string text = doc ? doc->HeadFootText(field.sNote) : std::string();
  // An account without auxiliary accounting has no auxiliary text: the
  // field stays empty rather than showing the template's placeholder.
  if (doc && field.sNote == "辅助核算") {
    field.sWords = text;
    return;
  }
  if (!text.empty()) {
    field.sWords = text;
    return;
  }
  CXmEntryView::FillHeadNoteValue(pDC, field);
}

void CQzlvView1::OnCellChanged(int row, int col, const std::string& region, const std::string& text) {
  CQzlvDoc1* doc = Doc();
  if (!doc || region != "TEXT") return;
  const int day = doc->FindShownColumn(CQzlvDoc1::kDay);
  if (col == day && row >= 0 && static_cast<std::size_t>(row) < doc->m_arRowMark.size()) {
    std::string& marks = doc->m_arRowMark[static_cast<std::size_t>(row)];
    const bool valid = doc->IsValidDay(text);
    if (!valid) QApplication::beep();
    if (static_cast<std::size_t>(col) < marks.size()) marks[static_cast<std::size_t>(col)] = valid ? '0' : '1';
    return;
  }
  Recalculate(row, col);
}

void CQzlvView1::FillRate(int row) {
  CQzlvDoc1* doc = Doc();
  if (!doc || doc->m_bReadOnly || doc->m_strFz != "2") return;
  if (row < 0 || static_cast<std::size_t>(row) >= doc->m_arRows.size()) return;
  // Another operator's rows are shown, not edited: their cells stay as stored.
  if (doc->IsOtherOperatorRow(row)) return;
  auto& cells = doc->m_arRows[static_cast<std::size_t>(row)];
  const int r = doc->FindShownColumn(CQzlvDoc1::kRate), day = doc->FindShownColumn(CQzlvDoc1::kDay);
  if (r < 0 || day < 0 || !cells[static_cast<std::size_t>(r)].empty()) return;
  const int d = StrToInt(StrRemoveSet(cells[static_cast<std::size_t>(day)], " "));
  if (d < 1 || d > 31) return;
  const double rate = GetWbrRate(doc->m_strMonth + StrFormat("%02d", d), doc->m_strAccount,
                                 doc->m_pDatabase, 0);
  // The shared fill: the amount follows the rate only when the row has a
  // foreign amount; an amount typed without one stays.
  const int q = doc->FindShownColumn(CQzlvDoc1::kQuantity);
  const int debit = doc->FindShownColumn(CQzlvDoc1::kDebit);
  const int credit = doc->FindShownColumn(CQzlvDoc1::kCredit);
  if (!FillRateInRow(row, q, r, debit, credit, rate)) return;
  ShowRecalculatedCells();
}

void CQzlvView1::Paste() {
  CQzlvDoc1* doc = Doc();
  int othersCells = 0;
  std::string clip;
  if (doc && m_bEditable && m_strCaretRegion == "TEXT" && SelectionInOneRegion() &&
      !IsMultiCellSelection() && GetClipboardText(clip, CF_TEXT, this)) {
    const QzTextGrid grid(clip);
    // Only a block written over the cells from the caret down reaches rows
    // that are there; a block inserted as new rows makes rows of its own.
    const bool overCells = m_nCaretCol != 0 || grid.Columns() < m_nColumns;
    if ((grid.Rows() > 1 || grid.Columns() > 1) && overCells)
      for (int r = 0; r < grid.Rows() && m_nCaretRow + r < m_nBodyRows; ++r) {
        if (!doc->IsOtherOperatorRow(m_nCaretRow + r)) continue;
        for (int c = 0; c < grid.Columns() && m_nCaretCol + c < m_nColumns; ++c)
          if (!grid.Cell(r, c).empty()) ++othersCells;
      }
  }
  CXmEntryView::Paste();
  if (othersCells > 0)
    platform::messageBox(
        StrFormat("其他操作员录入的记录不能修改：有%d个单元格的内容因此没有粘贴。", othersCells),
        "", platform::MsgButtons::Ok, platform::MsgIcon::Warning);
}

void CQzlvView1::OnEnterCell(int row, int col, const std::string& region) {
  CQzlvDoc1* doc = Doc();
  if (!doc || region != "TEXT") return;
  if (col == doc->FindShownColumn(CQzlvDoc1::kRate)) FillRate(row);
}

void XmRegisterEntryFactories() {
  CXmDataType::SetFactories(120, [] { return new CQzlvDoc1; }, [] { return new CQzlvView1; });
}
