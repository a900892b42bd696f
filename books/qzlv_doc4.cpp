/*
 * Builds the statement that sets one account's own items beside those its counterpart reports, and
 * the window that shows it. Eight remembered texts (six date parts, account code, other side's
 * balance) carry the query over: MakeTitle fills in those that are missing, the dialog in
 * QueryParameters starts from them, and SetParameters writes the answers to both the members and
 * the texts. LoadRows works from the members alone, so SetParameters has to run before the first
 * load. The view takes its head fields from the same members and keeps the old rows when a refresh
 * fails.
 */
#include "books/qzlv_doc4.h"

#include <algorithm>

#include "books/balance_adjust_dlg.h"
#include "books/books_dlg.h"
#include "books/books_template.h"
#include "books/zw_balance_adjust.h"
#include "foundation/dao_query.h"
#include "foundation/qz_app_services.h"
#include "foundation/qz_data.h"
#include "foundation/qz_format.h"
#include "foundation/qz_number.h"
#include "foundation/qz_string.h"
#include "platform/db/error.h"
#include "platform/framework/command.h"
#include "ui/qz_place_dlg.h"

namespace {

// Takes out the commas of the formatted number, so a cell holds 1234.56 and not 1,234.56.
std::string AmountText(double value) { return StrRemoveSet(FormatNumber(value, 0, 0, 2, 0), ","); }

}  // namespace

// ---- CQzlvDoc4 --------------------------------------------------------------

void CQzlvDoc4::MakeTitle() {
  // Rows have no extra cells behind the shown columns; LoadRows fills shown columns and nothing
  // else.
  m_nExtraCells = 0;
  std::vector<std::string>& texts = RememberedTexts();
  if (texts.size() < 8) {
    // The proposed period is the business year: the first day of month 1 to
    // the year end, which is 01/01 to 12/31 of the file's year in a
    // calendar that follows calendar months, but may begin in December of
    // the year before or end before 31 December.
    const auto year = BooksBusinessYear(m_pDatabase, QzGetApp().GetYear());
    const std::string defaults[8] = {year[0], year[1], year[2], year[3], year[4], year[5], "", "0"};
    const std::size_t had = texts.size();
    texts.resize(8);
    // Starts at the old count, so texts already remembered keep their values: with 6 present, just
    // the account code and the balance are added.
    for (std::size_t i = had; i < 8; ++i) texts[i] = defaults[i];
  }
}

void CQzlvDoc4::InitDefaultTemplate(CQzFormTemplate* t) {
  t->sFna = "余额调节表";
  t->nOpen = 0;
  // Two heading rows are the least that lets BuildDefaultTopWords put a group caption above the
  // column captions.
  t->nTopNum = 2;
}

void CQzlvDoc4::InitDefaultColumns(CQzFormTemplate* t) {
  SetBooksColumns(t, {
      {"本账日期/CLASSNOSTRING/LEFT", 2, 808, 0, 0},  {"本账摘要/MDBSTRING/LEFT", 3, 3030, 0, 0},
      {"本账金额/NUMBER/RIGHT", 20, 1212, 2, 2},      {"对方日期/CLASSNOSTRING/LEFT", 4, 808, 0, 0},
      {"对方摘要/MDBSTRING/LEFT", 5, 3030, 0, 0},     {"对方金额/NUMBER/RIGHT", 21, 1212, 2, 2},
  });
  CQzDoc::InitDefaultColumns(t);
}

// The column code is the last two digits of nType, so 20 and 120 are the same column. The six
// codes of this table give 1, other codes give 2. The index is not checked here and must lie
// inside arFormula.
int CQzlvDoc4::GetColumnVisibility(CQzFormTemplate* t, int index) {
  const int code = t->arFormula[static_cast<std::size_t>(index)].nType % 100;
  return (code >= 2 && code <= 5) || code == 20 || code == 21 ? 1 : 2;
}

void CQzlvDoc4::InitDefaultHeadNotes(CQzFormTemplate* t) {
  SetBooksHeadNotes(t, {
      {0, 0, 0, "账户代码前导", "账户代码："}, {0, 0, 9, "账户代码", "系统生成"},
      {0, 1, 0, "账户前导", "账户名称："},     {0, 1, 9, "账户名称", "系统生成"},
      {0, 1, 38, "时间", "系统生成"},          {0, 1, 90, "页码", "第 #pp 页"},
      {0, 1, 91, "套打页码", "#pp"},           {1, 0, 0, "主管前导", "会计主管："},
      {1, 0, 10, "主管名", "系统生成"},        {1, 0, 80, "制表员前导", "制表："},
      {1, 0, 88, "操作员(制表)", ""},
  });
}

// Makes a two-level heading: a caption over the three columns of each side, and below it one
// caption per column. With fewer than two heading rows there is no room for both levels and the
// base class builds the heading.
void CQzlvDoc4::BuildDefaultTopWords(CQzFormTemplate* t) {
  if (t->nTopNum < 2) {
    CQzDoc::BuildDefaultTopWords(t);
    return;
  }
  t->arTopWord.clear();
  auto group = [&](std::initializer_list<int> codes, const char* caption, int dateCode,
                   int summaryCode) {
    int first = -1;
    std::vector<int> found;
    // The group caption spans first + 1 to first + 3, which is right only for three columns
    // standing side by side. If one is missing or moved away, the side gets plain headings
    // instead.
    if (FindAdjacentColumns(this, t, &first, &found, codes) && found.size() == 3) {
      // Integer half: with 3 heading rows h is 1, so the group caption takes row 1 and the column
      // captions rows 2 to 3.
      const int h = t->nTopNum / 2;
      CQzFormTopWord w;
      w.Set(first + 1, 1, first + 3, h, caption);
      t->arTopWord.push_back(w);
      for (int i = 0; i < 3; ++i) {
        const int code = found[static_cast<std::size_t>(i)];
        // The caption follows the column's code, not the position i, so it stays right in whatever
        // order the three columns stand.
        w.Set(first + 1 + i, h + 1, first + 1 + i, t->nTopNum,
              code == dateCode ? "日期" : code == summaryCode ? "摘     要" : "金  额");
        t->arTopWord.push_back(w);
      }
    } else {
      BuildTopWordsFor(t, codes);
    }
  };
  group({kOwnDate, kOwnSummary, kOwnAmount}, "本 账 账 户", kOwnDate, kOwnSummary);
  group({kOtherDate, kOtherSummary, kOtherAmount}, "对 账 账 户", kOtherDate, kOtherSummary);
}

// Keeps the members, which LoadRows reads, in step with the texts the next dialog starts from.
// Both dates must be eight digits, year first, since they are cut at positions 4 and 6.
void CQzlvDoc4::SetParameters(const std::string& start, const std::string& end,
                              const std::string& code, double otherBalance) {
  m_strStartDate = start;
  m_strEndDate = end;
  m_strAccount = code;
  m_dOtherBalance = otherBalance;
  std::vector<std::string>& texts = RememberedTexts();
  // The assignments below index 0 to 7 directly, so a shorter list has to grow first.
  if (texts.size() < 8) texts.resize(8);
  texts[0] = StrPart(start, 0, 4);
  texts[1] = StrPart(start, 4, 2);
  texts[2] = StrPart(start, 6, 2);
  texts[3] = StrPart(end, 0, 4);
  texts[4] = StrPart(end, 4, 2);
  texts[5] = StrPart(end, 6, 2);
  texts[6] = code;
  texts[7] = StrRemoveSet(FormatNumber(otherBalance, 0, 0, 6, 0), ",");
  // 20240101 and 20241231 give 2024年01月01日至2024年12月31日.
  m_strPeriod = StrPart(start, 0, 4) + "年" + StrPart(start, 4, 2) + "月" + StrPart(start, 6, 2) + "日至" +
                StrPart(end, 0, 4) + "年" + StrPart(end, 4, 2) + "月" + StrPart(end, 6, 2) + "日";
}

bool CQzlvDoc4::QueryParameters(int) {
  // A replacement query has to call SetParameters itself, because nothing after it copies the
  // answers.
  if (m_fnQuery) return m_fnQuery(*this);
  CBalanceAdjustDlg dlg(m_pDatabase, RememberedTexts());
  std::string start, end, code;
  double balance = 0;
  // The answers are still in local variables here, so a cancelled dialog leaves the document's
  // period, account and balance as they were.
  if (!dlg.RunQuery(start, end, code, balance)) return false;
  SetParameters(start, end, code, balance);
  return true;
}

void CQzlvDoc4::LoadRows() {
  CQzWaitDlg wait;
  // The three lists run in parallel, one entry per row, so they are cleared together and filled
  // together below.
  m_arRows.clear();
  m_arRowMark.clear();
  m_arScaled.clear();
  std::vector<CBalanceAdjustRow> lines;
  BuildBalanceAdjustTable(m_strStartDate, m_strEndDate, m_strAccount, m_dOtherBalance, m_pDatabase,
                          lines);
  // An empty result becomes one default line, so a completed load leaves at least one row for the
  // view.
  if (lines.empty()) lines.emplace_back();
  // Cleared first, so the name of an earlier account does not stay in the head when no account is
  // chosen.
  m_strAccountName.clear();
  if (!m_strAccount.empty())
    m_strAccountName =
        DaoQueryString(m_pDatabase, "Select Rtrim(NA) From XM Where KNO=" + SqlQuote(m_strAccount));
  // The order must match that of texts in the loop below, which pairs the two by index. A hidden
  // column has a negative index and its text is dropped.
  const int cols[6] = {FindShownColumn(kOwnDate),   FindShownColumn(kOwnSummary),
                       FindShownColumn(kOwnAmount), FindShownColumn(kOtherDate),
                       FindShownColumn(kOtherSummary), FindShownColumn(kOtherAmount)};
  for (const CBalanceAdjustRow& line : lines) {
    std::vector<std::string> row;
    std::string marks;
    MakeBlankRow(&row, &marks);
    const std::string texts[6] = {line.m_strOwnDate,   line.m_strOwnSummary,
                                  AmountText(line.m_dOwnAmount), line.m_strOtherDate,
                                  line.m_strOtherSummary, AmountText(line.m_dOtherAmount)};
    for (int i = 0; i < 6; ++i)
      if (cols[i] >= 0 && cols[i] < static_cast<int>(row.size()))
        row[static_cast<std::size_t>(cols[i])] = texts[i];
    m_arRows.push_back(std::move(row));
    m_arRowMark.push_back(std::move(marks));
    m_arScaled.push_back(1);
  }
}

// ---- CQzlvView4 -------------------------------------------------------------

CQzlvView4::CQzlvView4() { mapCommand(kRefresh, [this] { OnRefresh(); }); }

void CQzlvView4::SetupLayout() {
  // Set before the base class lays the form out: this table has no total row.
  m_nFootFormRows = 0;
  CForthView::SetupLayout();
}

void CQzlvView4::FillHeadNoteValue(platform::DrawContext* pDC, CQzFormHeadNote& field) {
  // The base class fills the field first and the three names below then replace its words. They
  // must match the names given in InitDefaultHeadNotes, or the field keeps what the base class
  // wrote.
  CForthView::FillHeadNoteValue(pDC, field);
  CQzlvDoc4* doc = GetDoc();
  if (!doc) return;
  if (field.sNote == "账户代码")
    field.sWords = doc->m_strAccount;
  else if (field.sNote == "账户名称")
    field.sWords = doc->m_strAccountName;
  else if (field.sNote == "时间")
    field.sWords = doc->m_strPeriod;
}

void CQzlvView4::PrepareContextMenu(platform::Menu* popup) {
  InsertBooksMenuItems(popup, platform::cmd::EditSelectAll,
                       {platform::MenuItem::command(kRefresh, "刷新")});
}

// 43013 is the number CQzlvView3 uses for stepping down to sub-accounts; it is the one command
// refused here.
bool CQzlvView4::IsCommandEnabled(int id) { return id != 43013; }

void CQzlvView4::OnRefresh() {
  CQzlvDoc4* doc = GetDoc();
  if (!doc) return;
  // A read that fails (the year file held by another program) would leave
  // the statement without a line while the view still counts the old ones,
  // so that printing or exporting gave an empty statement. The lines shown
  // stay as they were and the failure goes on to be said.
  CQzDoc::ShownRows shown = doc->KeepShownRows();
  try {
    ReloadRows();
  } catch (const platform::db::Error&) {
    doc->PutBackShownRows(std::move(shown));
    throw;
  }
}
