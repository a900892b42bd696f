// The account books document: parameters, book choice and the rows of the
// amount and quantity books.
#include <QApplication>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "books/zw_sanl_doc.h"
#include "books/zw_sanl_rows.h"
#include "foundation/dao_query.h"
#include "foundation/qz_amount.h"
#include "foundation/qz_app_services.h"
#include "foundation/qz_data.h"
#include "foundation/qz_month.h"
#include "foundation/qz_number.h"
#include "foundation/qz_string.h"
#include "foundation/qz_sys_cs.h"
#include "ledger/xm_account_dlg.h"
#include "ledger/zw_subt.h"
#include "platform/db/error.h"
#include "platform/services/services.h"
#include "platform/text/gbk.h"
#include "ui/qz_place_dlg.h"

namespace {

// Turns a choice of account, months and options into the rows and head texts of an account book.
// The choice is kept as 13 parameter texts: MakeTitle reads them into the members, and AcceptQuery
// writes most of them back after the dialog or after a query function set in the static hook held
// here. LoadRows then has MakeTitles settle the account, its name and the book kind, and
// BuildLedger compute the lines and lay them out as cells. Rows, row marks and scaled flags are
// parallel arrays and must stay in step. For a given page length InsertCarryRows adds page carry
// rows, and RemoveCarryRows takes them out again.
CZwSanLDoc::QueryFunction& SanlQueryHook() {
  static CZwSanLDoc::QueryFunction hook;
  return hook;
}

// The order is the one MakeTitle reads and AcceptQuery writes: start and end month, account, book
// choice, detail, the two record options, four multi-column settings, sub-accounts, account list.
// There must be exactly 13 texts, since any other size makes both methods fall back to this list.
// It gives the whole year, no account and 5 columns on the first page.
const std::vector<std::string>& Defaults() {
  static const std::vector<std::string> d{"01", "12", "", "0", "1", "0", "1",
                                          "0",  "1",  "0", "5", "0", ""};
  return d;
}

// The fixed two-digit form lets text comparison stand in for number comparison: "09" sorts before
// "10", while "9" would sort after it. SetParameters relies on this when it compares start with
// end.
bool IsMonthText(const std::string& m) {
  return m.size() == 2 && m[0] >= '0' && m[0] <= '9' && m[1] >= '0' && m[1] <= '9' &&
         m >= "01" && m <= "12";
}

// MakeTitle splits this text at ';' again, so the separator has to be the same in both places. An
// empty list gives an empty text.
std::string Joined(const std::vector<std::string>& list) {
  std::string s;
  for (std::size_t i = 0; i < list.size(); ++i) s += (i ? ";" : "") + list[i];
  return s;
}

// Commas are taken out, so InsertCarryRows can read the quantity cells back as numbers when it
// sums a page.
std::string QtyText(double v) { return StrRemoveSet(FormatNumber(v, 0, 0, 4, 0), ","); }
std::string PriceText(double v) { return StrRemoveSet(FormatNumber(v, 0, 2, 4, 0), ","); }

// Gives a price where amount and quantity have the same sign and are not next to zero; otherwise
// 0. So 300 for 4 and -300 for -4 both give 75, while 300 for -4 gives 0 and not a negative price.
// The quantity test also keeps the division away from zero.
double Price(double amount, double qty) {
  return std::fabs(qty) > 0.00001 && amount * qty > 0.0001 ? amount / qty : 0.0;
}

}  // namespace

// The hook is one static shared by the documents of the program, so a new function replaces the
// last one for them all. An empty function brings the account dialog back in QueryParameters.
void CZwSanLDoc::SetQueryFunction(QueryFunction query) { SanlQueryHook() = std::move(query); }

// ---------------------------------------------------------------------------
// Opening and closing

void CZwSanLDoc::onCloseDocument() {
  // MakeTitles stores the kind of the current account's book here; it goes back to 0 before the
  // base class closes the document.
  m_entry.nForm = 0;
  CQzDoc::onCloseDocument();
}

// Sets the members to a known start and then loads the stored choice. The order matters where a
// member is set twice: the plain values come first and the parameters override them. The account
// name stays empty and the period is the whole year until MakeTitles works them out for the
// account shown.
void CZwSanLDoc::MakeTitle() {
  m_strYear = std::to_string(QzGetApp().GetYear());
  m_strPeriod = m_strYear + " 年 01 月至 12 月";
  m_nExtraCells = 4;
  m_bDetail = 1;
  m_nBookChoice = 0;
  m_nMultiColumnCount = m_nDebitColumnCount = 0;
  m_nFirstPageWidth = m_nColumnPageCount = m_nColumnPage = 0;
  m_nPageFirstColumn = m_nPageColumnCount = m_nPageDebitColumns = 0;
  m_nBalanceColumnPos = 0;
  std::vector<std::string>& p = Parameters();
  // A row of the wrong size is replaced in the parameter store itself, not just in a copy, so the
  // fixed indexes below stay within the list.
  if (p.size() != 13) p = Defaults();
  m_strStartMonth = p[0];
  m_strEndMonth = p[1];
  m_strAccount = p[2];
  m_nBookChoice = StrScanInt(p[3]);
  m_bDetail = StrScanInt(p[4]);
  m_bCounterOrUnreviewed = StrScanInt(p[5]);
  m_bOwnBook = StrScanInt(p[6]);
  m_strAccountName.clear();
  m_bMultiColumn = StrToInt(p[7]);
  m_bHideEmptyColumns = StrToInt(p[8]);
  m_bRepeatDateSummary = StrToInt(p[9]);
  m_nFirstPageColumns = StrToInt(p[10]);
  m_bWithSubAccounts = StrToInt(p[11]);
  m_nAccountIndex = m_nAccountCount = 0;
  m_arrAccounts.clear();
  const int n = GetFieldCount(p[12], ';');
  for (int i = 0; i < n; ++i) {
    std::string field = GetField(p[12], i, ';');
    // An empty list (or an empty field) names no account.
    if (!field.empty()) m_arrAccounts.push_back(std::move(field));
  }
}

// Takes exactly start month, end month and account. The checks come before the first assignment,
// so a refused call leaves the document as it was. "03" to "11" passes; "11" to "03", "3" to "11"
// or an empty account is refused. The values go to the members and not to the parameter row, which
// AcceptQuery writes.
bool CZwSanLDoc::SetParameters(std::vector<std::string> params) {
  if (params.size() != 3) return false;
  const std::string& start = params[0];
  const std::string& end = params[1];
  if (!IsMonthText(start) || !IsMonthText(end) || start > end || params[2].empty()) return false;
  m_strStartMonth = start;
  m_strEndMonth = end;
  m_strAccount = params[2];
  m_arrAccounts = {m_strAccount};
  m_nAccountIndex = m_nAccountCount = 0;
  // The book opened to look an account up shows the account's records: from
  // the double-entry tables the unreviewed vouchers too; from the
  // single-entry tables the account's own book records, as the book opens by
  // default (with the counter-account option as well, only the records that
  // are in both books would stay).
  m_bCounterOrUnreviewed = IsDoubleEntry() ? 1 : 0;
  m_bOwnBook = 1;
  m_bMultiColumn = 0;
  return true;
}

// Returns false when the user or the hook cancels, and then AcceptQuery does not run, so the
// parameter row keeps the former choice. On the dialog path the members too stay unchanged until
// the chosen list has been found to fit.
bool CZwSanLDoc::QueryParameters(int /*bOpened*/) {
  if (SanlQueryHook()) {
    if (!SanlQueryHook()(*this)) return false;
    AcceptQuery();
    return true;
  }
  // The account list dialog in its query mode.
  for (;;) {
    // A new dialog is made on each turn from the members, so after a list that was too long it
    // opens with the document's former settings. The column count is brought into 3 to 50 first: a
    // stored 0 opens as 3, and 60 as 50.
    CQzAccountDlg dlg(IsDoubleEntry() ? 1 : 0, m_pDatabase, 3, m_strAccount, true, false,
                      m_bCounterOrUnreviewed != 0, m_bOwnBook != 0, m_bMultiColumn != 0,
                      m_bHideEmptyColumns != 0, m_bRepeatDateSummary != 0,
                      std::clamp(m_nFirstPageColumns, 3, 50), m_bWithSubAccounts != 0);
    dlg.m_bOpenAtOnce = true;
    // Year and both months run together without separators: 2024 with "01" and "12" gives
    // "20240112".
    dlg.m_strPeriod = m_strYear + m_strStartMonth + m_strEndMonth;
    if (dlg.DoModal() != IDOK) return false;
    std::vector<std::string> chosen = dlg.m_arSelected;
    // With no account selected in the list, the dialog's single code becomes a list of one; with
    // no code either, the list stays empty.
    if (chosen.empty() && !dlg.m_strCode.empty()) chosen.push_back(dlg.m_strCode);
    std::string message;
    if (!AccountListFits(chosen, &message)) {
      // The parameter row could not keep the list: choose fewer.
      platform::messageBox(message, "会计账簿", platform::MsgButtons::Ok,
                           platform::MsgIcon::Warning);
      continue;
    }
    m_strStartMonth = dlg.m_strFirstMonth;
    m_strEndMonth = dlg.m_strLastMonth;
    m_arrAccounts = chosen;
    // The dialog's own code comes first; the first account of the list steps in when that code is
    // empty.
    m_strAccount = dlg.m_strCode.empty() && !chosen.empty() ? chosen.front() : dlg.m_strCode;
    m_bCounterOrUnreviewed = dlg.m_bUnreviewed ? 1 : 0;
    m_bOwnBook = dlg.m_bOwnBook ? 1 : 0;
    m_bMultiColumn = dlg.m_bMultiColumn ? 1 : 0;
    m_bHideEmptyColumns = dlg.m_bHideEmpty ? 1 : 0;
    m_bRepeatDateSummary = dlg.m_bContinueDate ? 1 : 0;
    m_nFirstPageColumns = dlg.m_nColumns;
    m_bWithSubAccounts = dlg.m_bWithSubBooks ? 1 : 0;
    break;
  }
  AcceptQuery();
  return true;
}

// Finds out by trial: the joined list goes to CheckList, and a database error from it is taken to
// mean that the list is too long. The text tested is built by Joined, just as AcceptQuery stores
// it, so the two must keep the same form. The message pointer may be null when just the answer is
// wanted.
bool CZwSanLDoc::AccountListFits(const std::vector<std::string>& accounts,
                                 std::string* message) {
  try {
    CQzSysCs::CheckList({Joined(accounts)});
  } catch (const platform::db::Error&) {
    if (message) *message = "选择的账户太多，请减少一些再试！";
    return false;
  }
  return true;
}

// Stores the choice and then completes the account list for this run. Entries 3 and 4, the book
// choice and the detail flag, are not written, so they keep what the row held before.
void CZwSanLDoc::AcceptQuery() {
  std::vector<std::string>& p = Parameters();
  if (p.size() != 13) p = Defaults();
  p[0] = m_strStartMonth;
  p[1] = m_strEndMonth;
  p[2] = m_strAccount;
  p[5] = std::to_string(m_bCounterOrUnreviewed);
  p[6] = std::to_string(m_bOwnBook);
  p[7] = std::to_string(m_bMultiColumn);
  p[8] = std::to_string(m_bHideEmptyColumns);
  p[9] = std::to_string(m_bRepeatDateSummary);
  p[10] = std::to_string(m_nFirstPageColumns);
  p[11] = std::to_string(m_bWithSubAccounts);
  // Stored before the list is extended below, so the row keeps what was chosen and not what it
  // grows to. With sub-accounts, a choice of two accounts may become thirty in the member while
  // the row still holds two, which is also the text AccountListFits tested.
  p[12] = Joined(m_arrAccounts);
  bool listed = false;
  for (const std::string& a : m_arrAccounts) listed = listed || a == m_strAccount;
  // MakeTitles takes its account from the list by index, so an account missing from the list would
  // never be shown. At the front it is the one index 0 finds.
  if (!listed && !m_strAccount.empty()) m_arrAccounts.insert(m_arrAccounts.begin(), m_strAccount);
  if (m_bWithSubAccounts) {
    m_nAccountCount = CLedgerLine(RecordTable())
                          .BuildAccountList(IsDoubleEntry(), m_bMultiColumn != 0,
                                            m_bCounterOrUnreviewed, m_bOwnBook, &m_arrAccounts,
                                            m_pDatabase);
    // With no account found, the book goes on with the chosen account and without the option. Just
    // the member is cleared: p[11] was written above and keeps the user's wish.
    if (m_nAccountCount == 0) {
      m_bWithSubAccounts = 0;
      m_arrAccounts.push_back(m_strAccount);
      m_nAccountCount = 1;
    }
  }
}

// Has two ways to the rows. The short one lays out the kept multi-column lines again without
// reading the database; it needs a request in m_bReuseLines, whole lines from the last build, and
// kind 9. The other one drops the kept lines, settles the titles and builds anew. Both end with
// the year and the head texts, which go into what the earlier steps have set up.
void CZwSanLDoc::LoadRows() {
  const bool reuse = m_bReuseLines && m_bLinesKept && GetKind() == 9;
  // The request counts for one load. Left standing, it would make a later refresh show the old
  // lines and not the current records.
  m_bReuseLines = false;
  if (reuse) {
    // Another column page of the book built last: the same lines, laid out
    // on the page's columns.
    PageColumns();
    LoadTemplate();
    MakeTopic(9);
    FillMultiColumnRows(static_cast<int>(m_keptLines.size()), &m_keptLines);
    if (m_arRows.empty()) AppendBlankRow();
    CalcFormulaColumns();
    PutYearInHeads();
    FillHeadTexts();
    return;
  }
  m_bLinesKept = false;
  m_keptLines.clear();
  // clear alone would keep the memory of a large book while the next one is being built.
  m_keptLines.shrink_to_fit();
  m_bReadFailed = false;
  MakeTitles();
  if (m_bReadFailed) {
    // The account could not be read (its message is said): an empty book
    // that a print run does not take for the account's.
    m_arRows.clear();
    m_arRowMark.clear();
    m_arScaled.clear();
    AppendBlankRow();
  } else {
    BuildLedger();
  }
  PutYearInHeads();
  FillHeadTexts();
}

// Fills the head and foot texts whose note has one of the names below; texts under other names
// stay as they are. The note tables hold indexes into the template's notes, and an index that is
// negative or past the end is skipped. The names are the link to InitDefaultHeadNotes, so a name
// changed there must be changed here too.
void CZwSanLDoc::FillHeadTexts() {
  for (int side = 0; side < 2; ++side) {
    const auto& notes = side ? m_arFootNote : m_arHeadNote;
    auto& texts = side ? m_arFootText : m_arHeadText;
    for (std::size_t r = 0; r < notes.size() && r < texts.size(); ++r)
      for (std::size_t f = 0; f < notes[r].size() && f < texts[r].size(); ++f) {
        const int n = notes[r][f];
        if (n < 0 || static_cast<std::size_t>(n) >= m_template.arHeadNote.size()) continue;
        const std::string& name = m_template.arHeadNote[static_cast<std::size_t>(n)].sNote;
        std::string& text = texts[r][f];
        if (name == "账户代码")
          text = m_strAccount;
        else if (name == "账户名称")
          text = m_strAccountName;
        else if (name == "日期")
          text = m_strPeriod;
        else if (name == "辅助核算")
          text = m_strUnitOrCurrency;
        else if (name == "主管名")
          text = QzGetApp().GetSupervisorName();
        else if (name == "操作员(制表)")
          text = QzGetApp().GetOperatorName();
      }
  }
}

// Tells voucher records from opening, total and carry lines by the key cells that BookTextColumns
// puts behind the shown columns. The double-entry book looks at the voucher cell (+1), the
// single-entry book at the text after the tab in the summary (+3). A row outside the table is no
// record, so callers may ask about a neighbour without a check of their own.
bool CZwSanLDoc::IsRecordRow(int row) const {
  if (row < 0 || static_cast<std::size_t>(row) >= m_arRows.size()) return false;
  const auto& cells = m_arRows[static_cast<std::size_t>(row)];
  const std::size_t at = static_cast<std::size_t>(m_nColNum) + (IsDoubleEntry() ? 1 : 3);
  return at < cells.size() && !cells[at].empty();
}

// Puts carry rows where a page of rowsPerPage rows would break between two records, and returns
// their positions for RemoveCarryRows. With 20 rows a page and records at 18 and 19, the closing
// row goes in at 19, the opening row of the next page at 20, and the old row 19 moves to 21.
// General ledgers and pages under 2 rows get none. The marks must already match the rows one to
// one.
std::vector<int> CZwSanLDoc::InsertCarryRows(int rowsPerPage) {
  std::vector<int> inserted;
  if (!m_bDetail || rowsPerPage < 2) return inserted;
  const int n = rowsPerPage;
  std::vector<std::string> blank;
  std::string blankMarks;
  MakeBlankRow(&blank, &blankMarks);
  const int voucher = FindShownColumn(kZwColVoucher), summary = FindShownColumn(kZwColSummary),
            debit = FindShownColumn(kZwColDebit), credit = FindShownColumn(kZwColCredit),
            debitQty = FindShownColumn(kZwColDebitQty),
            creditQty = FindShownColumn(kZwColCreditQty),
            debitPrice = FindShownColumn(kZwColDebitPrice),
            creditPrice = FindShownColumn(kZwColCreditPrice);
  double dq = 0, d = 0, cq = 0, c = 0;
  std::vector<double> multi(static_cast<std::size_t>(std::max(0, m_nPageColumnCount)), 0.0);
  auto cell = [](const std::vector<std::string>& row, int at) -> std::string {
    return at >= 0 && static_cast<std::size_t>(at) < row.size() ? row[static_cast<std::size_t>(at)]
                                                                : std::string();
  };
  auto set = [](std::vector<std::string>& row, int at, const std::string& text) {
    if (at >= 0 && static_cast<std::size_t>(at) < row.size()) row[static_cast<std::size_t>(at)] = text;
  };
  auto insertRow = [&](int at, std::vector<std::string> row, std::string marks) {
    m_arRows.insert(m_arRows.begin() + at, std::move(row));
    m_arRowMark.insert(m_arRowMark.begin() + std::min<std::ptrdiff_t>(at, static_cast<std::ptrdiff_t>(m_arRowMark.size())), std::move(marks));
    // Carry rows get the flag 1, where the rows made from ledger lines have 0.
    if (static_cast<std::size_t>(at) <= m_arScaled.size())
      m_arScaled.insert(m_arScaled.begin() + at, 1);
    inserted.push_back(at);
  };
  for (int i = 0; i < static_cast<int>(m_arRows.size()); ++i) {
    const bool record = IsRecordRow(i);
    if (!record) {
      // Sums run over unbroken records, so a total or opening row starts them again. A page break
      // does not: the second page's carry includes the first page's records if no such row lies
      // between.
      dq = d = cq = c = 0;
      std::fill(multi.begin(), multi.end(), 0.0);
    }
    // The last row of a page is looked at before its own amounts are added, since the record there
    // moves to the next page and must not be in the sum carried.
    if (i > 0 && i % n == n - 1 && record) {
      if (IsRecordRow(i - 1)) {
        // A copy of the last record, so the cells not set below, such as the date and the balance,
        // show where the page stopped. The key cells come along too, and IsRecordRow therefore
        // takes the carry rows for records.
        std::vector<std::string> carry = m_arRows[static_cast<std::size_t>(i - 1)];
        set(carry, voucher, "");
        set(carry, summary, "  过  次  页");
        set(carry, debitQty, QtyText(dq));
        set(carry, creditQty, QtyText(cq));
        set(carry, debit, LedgerAmountText(d));
        set(carry, credit, LedgerAmountText(c));
        for (std::size_t j = 0; j < multi.size(); ++j)
          set(carry, m_nBalanceColumnPos + static_cast<int>(j), LedgerAmountText(multi[j]));
        set(carry, debitPrice,
            std::fabs(dq) > 0.00001 && d * dq > 0.00001 ? QtyText(d / dq) : std::string());
        set(carry, creditPrice,
            std::fabs(cq) > 0.00001 && c * cq > 0.00001 ? QtyText(c / cq) : std::string());
        const std::string marks = m_arRowMark[static_cast<std::size_t>(i - 1)];
        insertRow(i, carry, marks);
        set(carry, summary, "  承  前  页");
        insertRow(i + 1, carry, marks);
        // Steps over both new rows to the record that was moved, which is then added to the sums
        // once. Without this step the carry rows would be added as if they were records.
        i += 2;
      } else {
        // The row before is no record, so there is nothing to carry. One blank row fills the page,
        // and the record starts the next one.
        insertRow(i, blank, blankMarks);
        i += 1;
      }
    }
    if (record) {
      const auto& row = m_arRows[static_cast<std::size_t>(i)];
      dq += StrToDouble(cell(row, debitQty));
      d += StrToDouble(cell(row, debit));
      cq += StrToDouble(cell(row, creditQty));
      c += StrToDouble(cell(row, credit));
      for (std::size_t j = 0; j < multi.size(); ++j)
        multi[j] += StrToDouble(cell(row, m_nBalanceColumnPos + static_cast<int>(j)));
    }
  }
  return inserted;
}

// Takes the rows out from last to first. Each position was noted with the earlier insertions
// already in place, so going backwards keeps the rest valid: for {19, 20, 39, 40}, removing 19
// first would shift the other three. No other row may be added or removed in between. The list is
// emptied, so a second call does nothing.
void CZwSanLDoc::RemoveCarryRows(std::vector<int>* inserted) {
  for (auto it = inserted->rbegin(); it != inserted->rend(); ++it) {
    const auto at = static_cast<std::size_t>(*it);
    if (at >= m_arRows.size()) continue;
    m_arRows.erase(m_arRows.begin() + static_cast<std::ptrdiff_t>(at));
    if (at < m_arRowMark.size()) m_arRowMark.erase(m_arRowMark.begin() + static_cast<std::ptrdiff_t>(at));
    if (at < m_arScaled.size()) m_arScaled.erase(m_arScaled.begin() + static_cast<std::ptrdiff_t>(at));
  }
  inserted->clear();
}

// Checks the month table on each call. A caller that goes through many rows can check once and
// pass the answer to the other overload.
bool CZwSanLDoc::RuleUnderRow(int row, const std::vector<QzNameTriple>& months) const {
  std::string damage;
  return RuleUnderRow(row, months, months.empty() || QzCheckMonths(months, 0, damage));
}

// Decides whether a line is drawn below a row: under a summary that begins with 本 or 结 once blanks
// are removed, under the last record before another kind of row or the table's end, and between
// two records of different months. The carry line "  结 转 下 年" is caught by the first rule.
bool CZwSanLDoc::RuleUnderRow(int row, const std::vector<QzNameTriple>& months,
                              bool placesDates) const {
  const int rows = static_cast<int>(m_arRows.size());
  if (row < 0 || row >= rows) return false;
  const std::size_t hidden = static_cast<std::size_t>(m_nColNum);
  auto cell = [this](int r, std::size_t at) -> std::string {
    const auto& cells = m_arRows[static_cast<std::size_t>(r)];
    return at < cells.size() ? cells[at] : std::string();
  };
  // A record of the single-entry tables may have no voucher number: its
  // status cell tells it from the total and opening rows.
  if (!IsRecordRow(row)) {
    const std::string text = StrRemoveSet(cell(row, hidden + 2), " \t\r\n");
    return text.rfind("本", 0) == 0 || text.rfind("结", 0) == 0;
  }
  if (row + 1 >= rows || !IsRecordRow(row + 1)) return true;
  const std::string date = cell(row, hidden), next = cell(row + 1, hidden);
  // A business month may begin on any day: two dates of one calendar month
  // can lie in two months, and one month can span two calendar months.
  if (months.empty()) return date.substr(0, 6) != next.substr(0, 6);
  // With a month table that failed its check the dates cannot be placed, so no month line is drawn
  // between two records.
  if (!placesDates) return false;
  return QzMonthOfCheckedDate(months, date) != QzMonthOfCheckedDate(months, next);
}

// Replaces the template's notes with a standard set. Kinds other than 0 and 9 also get the
// currency or quantity unit, as those books have one per account. Notes with the system mark are
// value fields, and FillHeadTexts finds them by name.
void CZwSanLDoc::InitDefaultHeadNotes(CQzFormTemplate* pTemplate) {
  const int kind = GetKind();
  struct Note {
    const char* name;
    std::string words;
    int foot, row, percent, system;
  };
  std::vector<Note> notes{{"账户代码前导", "账户代码：", 0, 0, 1, 0},
                          {"账户代码", "系统生成", 0, 0, 10, 1},
                          {"账户名称前导", "账户名称：", 0, 1, 1, 0},
                          {"账户名称", "系统生成", 0, 1, 10, 1},
                          {"日期", "系统生成", 0, 0, 45, 1}};
  if (kind != 0 && kind != 9) {
    notes.push_back({"辅助核算类型名", kind == 2 ? "币    种：" : "数量单位：", 0, 0, 80, 0});
    notes.push_back({"辅助核算", "系统生成", 0, 0, 88, 1});
  }
  notes.push_back({"页码", "第 #pc#pp 页", 0, 1, 88, 0});
  notes.push_back({"套打页码", "#pc#pp", 0, 1, 89, 0});
  notes.push_back({"主管前导", "会计主管：", 1, 0, 0, 0});
  notes.push_back({"主管名", "系统生成", 1, 0, 10, 1});
  notes.push_back({"制表员前导", "制表：", 1, 0, 80, 0});
  notes.push_back({"操作员(制表)", "", 1, 0, 88, 1});
  pTemplate->arHeadNote.clear();
  for (const Note& n : notes) {
    CQzFormHeadNote h;
    // Value fields get a box of 20 characters; fixed texts their own width.
    const int length = n.system ? 20 : std::max(2, platform::text::gbkWidth(n.words));
    const bool overprint = n.system || std::string(n.name) == "套打页码";
    // Length and position share one number: a box of 20 characters at 45 is 2045. The position
    // must stay below 100, or it would run into the length.
    h.Set(n.foot, n.row, length * 100 + n.percent, overprint ? 1 : 0, n.system, n.name, n.words);
    pTemplate->arHeadNote.push_back(h);
  }
}

// ---------------------------------------------------------------------------
// Book choice and titles

void CZwSanLDoc::MakeTitles() {
  m_nAccountCount = static_cast<int>(m_arrAccounts.size());
  if (m_nAccountCount > 0) {
    // The list may have become shorter since the index was set: index 5 with 3 accounts becomes 2.
    m_nAccountIndex = std::clamp(m_nAccountIndex, 0, m_nAccountCount - 1);
    m_strAccount = m_arrAccounts[static_cast<std::size_t>(m_nAccountIndex)];
  } else {
    m_nAccountIndex = 0;
  }
  CZwSubt subt(IsDoubleEntry() ? 1 : 0);
  subt.KNO() = m_strAccount;
  m_strAccountName.clear();
  m_strOwnName.clear();
  // A code with one of these characters stands for several accounts, so there is no single record
  // to look for. It is treated as an account with sub-accounts.
  const bool pattern = m_strAccount.find_first_of("*?;") != std::string::npos;
  if (!pattern && m_pDatabase && !m_strAccount.empty()) {
    // One statement looks for the account first. While another program
    // holds the file it alone waits, and the file is said to be busy once
    // (the reads below would each wait and fail with a message of their
    // own); an account another program has deleted is said, not shown as
    // an empty book.
    int found = 0;
    try {
      found = DaoQueryInt(m_pDatabase, std::string("Select Count(*) From ") +
                                           (IsDoubleEntry() ? "Subt" : "XM") +
                                           " Where KNO=" + SqlQuote(m_strAccount));
    } catch (const platform::db::Error& e) {
      m_bReadFailed = true;
      platform::messageBox(e.what(), "会计账簿", platform::MsgButtons::Ok,
                           platform::MsgIcon::Error);
      return;
    }
    if (found <= 0) {
      m_bReadFailed = true;
      platform::messageBox("账户“" + m_strAccount + "”已不存在（可能已被其他用户删除）！",
                           "会计账簿", platform::MsgButtons::Ok, platform::MsgIcon::Error);
      return;
    }
  }
  if (!pattern && m_pDatabase) {
    // The account's own record gives the last name of the path.
    subt.Select(m_pDatabase, 0, 0);
    std::vector<std::string> codes, names;
    std::string path;
    const int found = subt.GetNamePath(m_pDatabase, path, codes, names);
    m_strAccountName = path;
    m_strOwnName = names.empty() ? std::string() : names.back();
    m_bHasSubAccounts = found > 1 ? 1 : 0;
  } else {
    m_bHasSubAccounts = pattern ? 1 : 0;
  }
  if (m_strStartMonth != m_strEndMonth)
    m_strPeriod = m_strYear + " 年 " + m_strStartMonth + " 月至 " + m_strEndMonth + " 月";
  else
    m_strPeriod = m_strYear + " 年 " + m_strStartMonth + " 月";

  m_strUnitOrCurrency.clear();
  int kind = 0;
  if (m_bHasSubAccounts) {
    // The multi-column book needs sub-accounts to make columns from, so the option has no effect
    // on an account without them. Such an account's own record chooses the kind instead: for 1 the
    // unit text is shown as stored, for 2 it is turned into a currency name.
    kind = m_bMultiColumn ? 9 : 0;
  } else if (m_pDatabase) {
    CZwSubt rec(IsDoubleEntry() ? 1 : 0);
    rec.KNO() = m_strAccount;
    if (rec.Select(m_pDatabase, 0, 0) > 0) {
      kind = StrToInt(rec.FZ());
      if (kind == 1)
        m_strUnitOrCurrency = rec.FZN();
      else if (kind == 2)
        m_strUnitOrCurrency = GetCurrencyName(rec.FZN(), m_pDatabase);
    }
  }
  // A template already loaded for the same kind is kept. Kind 9 loads none here, because its
  // columns are known after the lines are built; BuildLedger loads it then.
  if (kind == 9 || kind != m_entry.nForm) {
    m_entry.nForm = kind;
    if (kind != 9) LoadTemplate();
  }
  MakeTopic(kind);
  // Choice 1 forces the detail book and other values except 0 the general one. With 0 the account
  // decides: one with sub-accounts opens as a general ledger unless the book is multi-column.
  if (m_nBookChoice == 1)
    m_bDetail = 1;
  else if (m_nBookChoice != 0)
    m_bDetail = 0;
  else
    m_bDetail = kind == 9 || !m_bHasSubAccounts ? 1 : 0;
  SetTitle();  // the window follows the account
}

std::string CZwSanLDoc::TitleSubject() {
  if (m_strAccount.empty()) return {};
  return m_strOwnName.empty() ? m_strAccount : m_strAccount + " " + m_strOwnName;
}

// Makes the book's title from the topic text. With the mark "#userdefine" the rest of the text is
// kept, and "#dyntopic" in it is replaced by the generated title; without the mark the text is
// dropped and the generated title stands alone. The level is the number of '-' in the code plus
// one, so "101-02-03" has 3. The result goes into the template, so this runs after LoadTemplate.
void CZwSanLDoc::MakeTopic(int kind) {
  std::string text = m_strTopic;
  const std::size_t at = text.find("#userdefine");
  if (at != std::string::npos)
    text.erase(at, 11);
  else
    text.clear();
  text = StrTrimSet(text, " \t\r\n");
  if (text.empty()) text = "#dyntopic";
  std::string title;
  if (kind == 0 && IsDoubleEntry() && m_strAccount.find('-') == std::string::npos) {
    title = "总分类账";
  } else {
    int levels = 1;
    for (char c : m_strAccount) levels += c == '-';
    title = IntToChineseDigits(levels) + "级明细账";
  }
  text = StrReplaceAll(text, "#dyntopic", title);
  m_template.sFna = text;
}

// Works on the loaded template, so it must follow LoadTemplate: for 2024, "#fy" becomes "2024年". A
// second run changes nothing, as the mark is gone by then.
void CZwSanLDoc::PutYearInHeads() {
  const std::string year = std::to_string(StrToInt(m_strYear)) + "年";
  for (CQzFormTopWord& w : m_template.arTopWord) w.sWords = StrReplaceAll(w.sWords, "#fy", year);
}

// ---------------------------------------------------------------------------
// Building

int CZwSanLDoc::BuildLedger() {
  m_bLinesKept = false;
  m_nMultiColumnCount = m_nDebitColumnCount = 0;
  m_bReadFailed = false;
  const int kind = GetKind();
  int filled = 0;
  // The book of a busy account or parent reads many records, a second or
  // more on a busy year: the wait window shows from the read on, not only
  // once the lines are laid out.
  auto wait = CQzWaitDlg::WhenOnScreen();
  // A database error ends the build with one message (the wait window gone
  // first); the lines built so far are still shown.
  auto guarded = [this, &wait](auto&& build) {
    try {
      build();
    } catch (const platform::db::Error& e) {
      m_bReadFailed = true;
      wait.reset();
      platform::messageBox(e.what(), "会计账簿", platform::MsgButtons::Ok,
                           platform::MsgIcon::Error);
    }
  };
  if (kind == 9) {
    std::vector<CLedgerMultiLine> lines;
    int n = 0;
    guarded([&] { n = BuildMultiColumnLines(&lines); });
    // Counted again from the list, because after a database error the assignment above never took
    // place while some lines may be there.
    n = static_cast<int>(lines.size());
    PageColumns();
    LoadTemplate();
    MakeTopic(9);
    filled = FillMultiColumnRows(n, &lines);
    // Whole lines serve the other column pages; partial ones are read again.
    m_bLinesKept = !m_bReadFailed;
    // Moved last, since the layout above still reads the lines. LoadRows uses them for another
    // column page.
    if (m_bLinesKept) m_keptLines = std::move(lines);
  } else if (kind != 0) {
    std::vector<CLedgerQtyLine> lines;
    guarded([&] {
      BuildQtyLedger(m_bCounterOrUnreviewed, m_bOwnBook, m_strAccount, m_strStartMonth,
                     m_strEndMonth, &lines, m_pDatabase, RecordTable());
    });
    filled = FillQuantityRows(&lines);
  } else {
    std::vector<CLedgerLine> lines;
    CLedgerLine engine(RecordTable());
    guarded([&] {
      if (m_bDetail)
        engine.BuildDetailLedger(m_bCounterOrUnreviewed, m_bOwnBook, m_strAccount,
                                 m_strStartMonth, m_strEndMonth, &lines, m_pDatabase);
      else
        engine.BuildGeneralLedger(m_bCounterOrUnreviewed, m_bOwnBook, m_strAccount,
                                  m_strStartMonth, m_strEndMonth, &lines, m_pDatabase);
    });
    filled = FillAmountRows(&lines);
  }
  if (m_arRows.empty()) AppendBlankRow();
  // Comes after the blank row, so the formulas run over the finished table.
  CalcFormulaColumns();
  return filled;
}

// Lays out one row per line. A carry line to the next year may be added to the caller's list
// first, and the count returned includes it. The balance is shown as a side and an amount without
// sign: -250 reads 贷 250.
int CZwSanLDoc::FillAmountRows(std::vector<CLedgerLine>* lines) {
  const auto wait = CQzWaitDlg::WhenOnScreen();
  m_arRows.clear();
  m_arRowMark.clear();
  m_arScaled.clear();
  if (lines->empty()) return 0;
  // The list is not empty here, so its last line exists; that line holds the closing balance. A
  // zero balance leaves nothing to carry.
  if (NeedsCarryLine() && LedgerDirection(lines->back().m_dBalance) != 0) {
    CLedgerLine carry(RecordTable());
    carry.SetDate(QzGetMonthDate(m_pDatabase, 12, true));
    carry.m_strSummary = "  结 转 下 年";
    lines->push_back(carry);
  }
  const BookTextColumns texts(*this);
  const int debit = FindShownColumn(kZwColDebit), credit = FindShownColumn(kZwColCredit),
            direction = FindShownColumn(kZwColDirection),
            balance = FindShownColumn(kZwColBalance);
  for (const CLedgerLine& l : *lines) {
    std::vector<std::string> row;
    std::string marks;
    // MakeBlankRow gives the row its cells and returns the index of the first key cell. It has to
    // come before any put, because PutCell ignores a position outside the row.
    texts.Fill(l, MakeBlankRow(&row, &marks), &row);
    auto put = [&row](int at, const std::string& text) { PutCell(&row, at, text); };
    put(debit, LedgerAmountText(l.m_dDebit));
    put(credit, LedgerAmountText(l.m_dCredit));
    if (!IsYearOrCarry(l.m_strVoucher, l.m_strSummary)) {
      put(direction, LedgerDirectionText(l.m_dBalance));
      put(balance, LedgerAmountText(std::fabs(l.m_dBalance)));
    }
    m_arRows.push_back(std::move(row));
    m_arRowMark.push_back(std::move(marks));
    m_arScaled.push_back(0);
  }
  return static_cast<int>(lines->size());
}

// Works as FillAmountRows does, with quantity and price beside each amount. The prices are
// computed here from the line's amount and quantity.
int CZwSanLDoc::FillQuantityRows(std::vector<CLedgerQtyLine>* lines) {
  const auto wait = CQzWaitDlg::WhenOnScreen();
  m_arRows.clear();
  m_arRowMark.clear();
  m_arScaled.clear();
  if (lines->empty()) return 0;
  // Refers into the list itself. Adding the carry line may move the lines in memory, so it must
  // not be read after the push_back.
  const CLedgerQtyLine& last = lines->back();
  // Nothing is carried when the balance shows no amount (to the cent) and
  // no quantity (to 4 decimals).
  if (NeedsCarryLine() &&
      (LedgerDirection(last.m_dBalance) != 0 || RoundTo(last.m_dBalanceQty, 4) != 0)) {
    CLedgerQtyLine carry;
    carry.SetDate(QzGetMonthDate(m_pDatabase, 12, true));
    carry.m_strSummary = "  结 转 下 年";
    lines->push_back(carry);
  }
  const BookTextColumns texts(*this);
  const int debit = FindShownColumn(kZwColDebit), credit = FindShownColumn(kZwColCredit),
            direction = FindShownColumn(kZwColDirection),
            balance = FindShownColumn(kZwColBalance),
            debitQty = FindShownColumn(kZwColDebitQty),
            creditQty = FindShownColumn(kZwColCreditQty),
            balanceQty = FindShownColumn(kZwColBalanceQty),
            debitPrice = FindShownColumn(kZwColDebitPrice),
            creditPrice = FindShownColumn(kZwColCreditPrice),
            balancePrice = FindShownColumn(kZwColBalancePrice);
  for (const CLedgerQtyLine& l : *lines) {
    std::vector<std::string> row;
    std::string marks;
    texts.Fill(l, MakeBlankRow(&row, &marks), &row);
    auto put = [&row](int at, const std::string& text) { PutCell(&row, at, text); };
    put(debitQty, QtyText(l.m_dDebitQty));
    put(debitPrice, PriceText(Price(l.m_dDebit, l.m_dDebitQty)));
    put(debit, LedgerAmountText(l.m_dDebit));
    put(creditQty, QtyText(l.m_dCreditQty));
    put(creditPrice, PriceText(Price(l.m_dCredit, l.m_dCreditQty)));
    put(credit, LedgerAmountText(l.m_dCredit));
    if (!IsYearOrCarry(l.m_strVoucher, l.m_strSummary)) {
      put(direction, LedgerDirectionText(l.m_dBalance));
      // The side is the amount's; the quantity is shown on that side, so it
      // keeps a sign only when it runs the other way (363.75 owed on the
      // credit side with 0.75 tons still in stock reads 贷 -0.75), as the
      // balance table shows it.
      put(balanceQty,
          QtyText(LedgerDirection(l.m_dBalance) < 0 ? -l.m_dBalanceQty : l.m_dBalanceQty));
      // Uses the signed values, not the ones shown. Where amount and quantity run opposite ways,
      // as with -363.75 and 0.75, Price gives 0.
      put(balancePrice, PriceText(Price(l.m_dBalance, l.m_dBalanceQty)));
      put(balance, LedgerAmountText(std::fabs(l.m_dBalance)));
    }
    m_arRows.push_back(std::move(row));
    m_arRowMark.push_back(std::move(marks));
    m_arScaled.push_back(0);
  }
  return static_cast<int>(lines->size());
}
