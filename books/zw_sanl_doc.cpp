/*
 * Lays out the account books: default columns, column visibility and head blocks for every book
 * kind, and the lines, column pages and rows of the multi-column book (kind 9). For kind 9 the
 * steps build on each other through member fields. BuildMultiColumnLines chooses the sub-account
 * columns, PageColumns picks the slice of them for the current page, LoadTemplate puts that slice
 * into the in-memory template, and FillMultiColumnRows writes the cells. Run out of that order, a
 * step works with the counts and positions of an earlier page. Paging and hiding columns change
 * nothing in the stored template.
 */
#include "books/zw_sanl_doc.h"

#include <QApplication>

#include <algorithm>
#include <cmath>
#include <memory>

#include "books/books_template.h"
#include "books/zw_sanl_rows.h"
#include "foundation/qz_app_services.h"
#include "foundation/qz_month.h"
#include "foundation/qz_string.h"
#include "platform/text/gbk.h"
#include "ui/qz_place_dlg.h"

namespace {

// Covers the price codes as well as the quantity codes, so GetColumnVisibility shows or drops both
// together.
bool IsQuantityCode(int code) {
  return code == kZwColDebitQty || code == kZwColCreditQty || code == kZwColBalanceQty ||
         code == kZwColDebitPrice || code == kZwColCreditPrice || code == kZwColBalancePrice;
}

}  // namespace

std::string ZwQuantityCaption(int kind) { return kind == 2 ? "外币数" : "数  量"; }
std::string ZwPriceCaption(int kind) { return kind == 2 ? "汇  率" : "单  价"; }

CZwSanLDoc::CZwSanLDoc() { m_nExtraCells = 4; }

CZwSanLDoc::~CZwSanLDoc() = default;

// ---------------------------------------------------------------------------
// Form template

void CZwSanLDoc::InitDefaultTemplate(CQzFormTemplate* pTemplate) {
  // Three head rows give the group captions row 1 and the column captions rows 2 to 3. WrapTitle
  // also needs at least three rows before it breaks a title.
  pTemplate->nTopNum = 3;
  pTemplate->nOpen = 0;
  pTemplate->sFna.clear();
}

// Kind 0 gets plain amounts, and the quantity and currency books put a quantity and a price before
// each amount. Kind 9 gets neither debit nor credit, because its amounts come from the inserted
// page columns. The order matters to BuildDefaultTopWords: a group caption needs its columns side
// by side. A type is the column code, with 100 added on some columns: 130 is code 30, the debit
// quantity.
void CZwSanLDoc::InitDefaultColumns(CQzFormTemplate* pTemplate) {
  const int kind = GetKind();
  const bool quantities = kind != 0 && kind != 9;
  const bool amounts = kind != 9;
  const std::string qty = ZwQuantityCaption(kind) + "/NUMBER/RIGHT";
  const std::string price = ZwPriceCaption(kind) + "/NUMBER/RIGHT";
  pTemplate->arFormula.clear();
  auto add = [pTemplate](int type, int fact, int less, int more, const std::string& text) {
    AddBooksColumn(pTemplate, type, fact, less, more, text);
  };
  add(2, 404, 0, 0, "年/STRING/MID");
  add(103, 202, 0, 0, "月/STRING/MID");
  add(104, 202, 0, 0, "日/STRING/MID");
  add(5, 404, 0, 0, "凭证\\号码/STRING/MID");
  add(106, 4040, 0, 0, "摘        要/STRING/LEFT");
  if (quantities) {
    add(130, 1010, 2, 4, qty);
    add(140, 1010, 2, 4, price);
  }
  if (amounts) add(20, 1212, 2, 2, "借方发生额/NUMBER/RIGHT");
  if (quantities) {
    add(132, 1010, 2, 4, qty);
    add(142, 1010, 2, 4, price);
  }
  if (amounts) add(22, 1212, 2, 2, "贷方发生额/NUMBER/RIGHT");
  add(23, 303, 0, 0, "余额方向/STRING/MID");
  if (quantities) {
    add(134, 1010, 2, 4, qty);
    add(144, 1010, 2, 4, price);
  }
  add(24, 1212, 2, 2, "余      额/NUMBER/RIGHT");
  add(50, 303, 0, 0, "操\\作\\员/STRING/MID");
  CQzDoc::InitDefaultColumns(pTemplate);
}

int CZwSanLDoc::GetColumnVisibility(CQzFormTemplate* pTemplate, int index) {
  // The remainder drops the added 100, so types 3 and 103 both count as the month column.
  const int code = pTemplate->arFormula[static_cast<std::size_t>(index)].nType % 100;
  const int kind = GetKind();
  // Page 0 of a multi-column book keeps its date, summary and balance columns. Later pages give
  // that room to sub-account columns, which PageColumns counts on when it makes them wider.
  const bool laterPage = kind == 9 && m_nColumnPage > 0;
  switch (code) {
    case kZwColMonth:
    case kZwColDay:
    case kZwColVoucher:
    case kZwColSummary:
      return laterPage && !m_bRepeatDateSummary ? 0 : 1;
    case kZwColDebit:
    case kZwColCredit:
      return kind == 9 ? 0 : 1;
    case kZwColDirection:
    case kZwColBalance:
      return laterPage ? 0 : 1;
    case kZwColOperator:
      return kind == 9 ? 0 : 2;
    default:
      if (IsQuantityCode(code)) return kind != 0 && kind != 9 ? 1 : 0;
      return 2;
  }
}

namespace {

// Head-block helpers over the shown columns of a template.
struct TopWords {
  CZwSanLDoc* doc;
  CQzFormTemplate* t;

  // The last head row of the upper half: 1 of 3 rows, 2 of 4. With a single row it would be 0 and
  // leave no room for a group caption, hence the callers' check for at least two rows.
  int upperLast() const { return t->nTopNum / 2; }

  void block(int col1, int row1, int col2, int row2, const std::string& words) {
    CQzFormTopWord w;
    w.Set(col1, row1, col2, row2, words);
    t->arTopWord.push_back(w);
  }
  // The codes shown side by side: their first shown position (0-based).
  bool adjacent(std::initializer_list<int> codes, int* first) {
    std::vector<int> found;
    if (!FindAdjacentColumns(doc, t, first, &found, codes)) return false;
    // A partial run does not count: if one of the columns is hidden or moved away, the caption
    // would cover the wrong columns, so the caller falls back to single blocks.
    return found.size() == codes.size();
  }
  // A group caption over the columns in the upper rows and one caption per
  // column below it; false (nothing added) unless all are shown side by side.
  bool group(std::initializer_list<int> codes, const std::string& caption,
             const std::vector<std::string>& below) {
    int first = 0;
    if (!adjacent(codes, &first)) return false;
    const int n = static_cast<int>(codes.size());
    // Positions from adjacent() count from 0, while blocks count columns and rows from 1. Three
    // columns found at position 4 under a three-row head get a caption over columns 5 to 7 in row
    // 1, and their own captions in rows 2 to 3.
    block(first + 1, 1, first + n, upperLast(), caption);
    for (int i = 0; i < n; ++i)
      block(first + 1 + i, upperLast() + 1, first + 1 + i, t->nTopNum,
            below[static_cast<std::size_t>(i)]);
    return true;
  }
  // A caption over the columns on all head rows.
  bool span(std::initializer_list<int> codes, const std::string& caption) {
    int first = 0;
    if (!adjacent(codes, &first)) return false;
    block(first + 1, 1, first + static_cast<int>(codes.size()), t->nTopNum, caption);
    return true;
  }
  void single(std::initializer_list<int> codes) { doc->BuildTopWordsFor(t, codes); }
  void dates(bool withYear) {
    // Tries the widest date group first. With the year column hidden or elsewhere, month and day
    // still share the year caption and the year gets its own block; if those two are parted as
    // well, each column is headed singly.
    if (withYear && group({kZwColYear, kZwColMonth, kZwColDay}, "#fy", {"年", "月", "日"})) return;
    if (group({kZwColMonth, kZwColDay}, "#fy", {"月", "日"})) {
      single({kZwColYear});
      return;
    }
    single({kZwColYear, kZwColMonth, kZwColDay});
  }
};

}  // namespace

void CZwSanLDoc::BuildDefaultTopWords(CQzFormTemplate* pTemplate) {
  // The blocks below split the head into an upper and a lower part, which one row cannot hold.
  if (pTemplate->nTopNum < 2) {
    CQzDoc::BuildDefaultTopWords(pTemplate);
    return;
  }
  const int kind = GetKind();
  if (kind == 9) {
    BuildMultiColumnTopWords(pTemplate);
    return;
  }
  // Blocks are appended from here on, so old ones must go first or they would overlap the new
  // ones.
  pTemplate->arTopWord.clear();
  TopWords w{this, pTemplate};
  w.dates(true);
  w.single({kZwColVoucher, kZwColSummary});
  if (kind == 0) {
    w.single({kZwColDebit, kZwColCredit});
    if (!w.span({kZwColDirection, kZwColBalance}, "余      额"))
      w.single({kZwColDirection, kZwColBalance});
  } else {
    const std::string qty = ZwQuantityCaption(kind), price = ZwPriceCaption(kind);
    if (!w.group({kZwColDebitQty, kZwColDebitPrice, kZwColDebit}, "借        方",
                 {qty, price, "金  额"}))
      w.single({kZwColDebitQty, kZwColDebitPrice, kZwColDebit});
    if (!w.group({kZwColCreditQty, kZwColCreditPrice, kZwColCredit}, "贷        方",
                 {qty, price, "金  额"}))
      w.single({kZwColCreditQty, kZwColCreditPrice, kZwColCredit});
    if (!w.group({kZwColDirection, kZwColBalanceQty, kZwColBalancePrice, kZwColBalance},
                 "余      额", {"方\\向", qty, price, "金  额"}))
      w.single({kZwColDirection, kZwColBalanceQty, kZwColBalancePrice, kZwColBalance});
  }
  w.single({kZwColOperator});
}

// Heads just the fixed columns of a multi-column book. The debit and credit groups over the
// sub-accounts are added later by HeadPageColumns, which runs this on the template copy without
// the inserted columns.
void CZwSanLDoc::BuildMultiColumnTopWords(CQzFormTemplate* pTemplate) {
  if (pTemplate->nTopNum < 2) {
    CQzDoc::BuildDefaultTopWords(pTemplate);
    return;
  }
  pTemplate->arTopWord.clear();
  TopWords w{this, pTemplate};
  w.single({kZwColYear, kZwColVoucher, kZwColSummary});
  if (!w.span({kZwColDirection, kZwColBalance}, "余  额"))
    w.single({kZwColDirection, kZwColBalance});
  if (!w.group({kZwColMonth, kZwColDay}, "#fy", {"月", "日"}))
    w.single({kZwColMonth, kZwColDay});
}

void CZwSanLDoc::LoadTemplate() {
  if (GetKind() != 9) {
    CQzDoc::LoadTemplate();
    m_strTopic = m_template.sFna;
    return;
  }
  // The stored template keeps the default columns: store it first when the
  // kind has none, then load it again with the page's columns inserted.
  if (m_pDatabase) {
    CQzFormTemplate probe;
    probe.Bind(m_pDatabase, m_nFlag, m_entry.nForm);
    if (probe.LoadListRow() != 1) CQzDoc::LoadTemplate();
  }
  // Switches on the two template hooks: OnTemplateLoaded inserts the page's columns and
  // OnTemplateReady heads them. It stays off during the load above, so the defaults get stored
  // without page columns.
  m_bInsertPage = true;
  try {
    CQzDoc::LoadTemplate();
  } catch (...) {
    // The flag must drop on failure too, or the next plain load would insert page columns again.
    m_bInsertPage = false;
    throw;
  }
  m_bInsertPage = false;
  m_strTopic = m_template.sFna;
}

void CZwSanLDoc::OnTemplateLoaded(CQzFormTemplate* pTemplate) {
  if (m_bInsertPage) InsertPageColumns(pTemplate);
}

void CZwSanLDoc::OnTemplateReady(CQzFormTemplate* pTemplate) {
  if (m_bInsertPage) HeadPageColumns(pTemplate);
}

int CZwSanLDoc::InsertPageColumns(CQzFormTemplate* pTemplate) {
  // Rows filled for the previous page do not match the new column set, so they go before the
  // columns change.
  m_arRows.clear();
  m_arRowMark.clear();
  m_arScaled.clear();
  int balance = FindColumn(kZwColBalance, pTemplate);
  if (balance < 0) {
    InitDefaultColumns(pTemplate);
    balance = FindColumn(kZwColBalance, pTemplate);
  }
  // Copied before the insertion, so that HeadPageColumns can build the fixed blocks from a
  // template where the fixed columns still stand together.
  m_pageBase = *pTemplate;
  if (balance < 0) return -1;
  for (int j = 0; j < m_nPageColumnCount; ++j) {
    const auto c = static_cast<std::size_t>(m_nPageFirstColumn + j);
    if (c >= m_arrColumnTitles.size() || c >= m_arrColumnWidths.size()) break;
    // The column spec's fields are parted by "/": a "/" of the sub-account's
    // name ("水/电费") would take the type's place and make the amounts a
    // text column. The head block shows the name as it is.
    CQzFormFormula f;
    // Type 100 leaves code 0 after the remainder, so a page column is never taken for one of the
    // fixed columns.
    f.Set(100, m_arrColumnWidths[c] * 100 + 12, 2, 2,
          StrReplaceAll(m_arrColumnTitles[c], "/", "／") + "/NUMBER/RIGHT");
    // Adding j keeps the page's columns in their order, debit side first; inserting each at the
    // same place would reverse them.
    pTemplate->arFormula.insert(pTemplate->arFormula.begin() + balance + 1 + j, f);
  }
  return balance;
}

// Also sets m_nBalanceColumnPos, which FillMultiColumnRows needs to place the amounts. On a later
// page the balance column is hidden, so the count covers the shown columns before it and may be 0.
void CZwSanLDoc::HeadPageColumns(CQzFormTemplate* pTemplate) {
  // Shown columns up to the balance column (including it when shown).
  m_nBalanceColumnPos = 0;
  for (const CQzFormFormula& f : pTemplate->arFormula) {
    if (f.nType >= 100) ++m_nBalanceColumnPos;
    if (f.nType % 100 == kZwColBalance) break;
  }
  if (FindColumn(kZwColBalance, pTemplate) < 0) m_nBalanceColumnPos = 0;

  // The blocks of the columns without the page's ones, those right of the
  // balance column moved over the inserted columns.
  BuildDefaultTopWords(&m_pageBase);
  pTemplate->arTopWord = m_pageBase.arTopWord;
  for (CQzFormTopWord& w : pTemplate->arTopWord) {
    // With 6 columns up to the balance and 4 inserted, a block on column 7 moves to column 11,
    // while blocks on columns 1 to 6 stay.
    if (w.nCol1 > m_nBalanceColumnPos) {
      w.nCol1 += m_nPageColumnCount;
      w.nCol2 += m_nPageColumnCount;
    }
  }
  const int top = pTemplate->nTopNum;
  const int upper = top / 2;
  auto head = [&](int from, int count, const std::string& caption) {
    // A page may hold one side alone; an empty side gets no caption.
    if (count <= 0) return;
    const int col1 = m_nBalanceColumnPos + from + 1;
    CQzFormTopWord w;
    // A one-row head has no room for the side caption above the titles.
    if (upper >= 1) {
      w.Set(col1, 1, col1 + count - 1, upper, caption);
      pTemplate->arTopWord.push_back(w);
    }
    for (int j = 0; j < count; ++j) {
      const auto c = static_cast<std::size_t>(m_nPageFirstColumn + from + j);
      const std::string title = c < m_arrColumnTitles.size() ? m_arrColumnTitles[c] : "";
      w.Set(col1 + j, upper + 1, col1 + j, top, WrapTitle(title));
      pTemplate->arTopWord.push_back(w);
    }
  };
  head(0, m_nPageDebitColumns, "借     方");
  // The credit group starts right after the page's debit columns and takes what is left of the
  // page.
  head(m_nPageDebitColumns, m_nPageColumnCount - m_nPageDebitColumns, "贷     方");
}

std::string CZwSanLDoc::WrapTitle(const std::string& title) const {
  const int width = platform::text::gbkWidth(title);
  // Widths are GBK widths, where a Chinese character counts two: five characters (10) stay on one
  // line, six (12) break after the third.
  if (width < 11 || m_template.nTopNum < 3) return title;
  // Near half the width, never inside a character.
  const std::size_t cut = platform::text::byteOffsetAtWidth(title, width / 2);
  if (cut == 0 || cut >= title.size()) return title;
  return title.substr(0, cut) + "\\" + title.substr(cut);
}

// ---------------------------------------------------------------------------
// Multi-column lines and paging

int CZwSanLDoc::BuildMultiColumnLines(std::vector<CLedgerMultiLine>* lines) {
  m_arrColumnCodes.clear();
  m_arrColumnTitles.clear();
  m_arrColumnWidths.clear();
  // The result is the number of debit columns, which come first in the three parallel lists; the
  // credit columns follow.
  m_nDebitColumnCount = SelectMultiColumns(IsDoubleEntry(), m_strAccount, &m_arrColumnCodes,
                                           &m_arrColumnTitles, &m_arrColumnWidths, m_pDatabase);
  m_nMultiColumnCount = static_cast<int>(m_arrColumnCodes.size());
  BuildMultiColBook(IsDoubleEntry(), m_bCounterOrUnreviewed, m_bOwnBook, m_strAccount,
                    m_arrColumnCodes, m_nDebitColumnCount, m_strStartMonth, m_strEndMonth, lines,
                    m_pDatabase, m_bDetail ? 0 : 1);
  if (m_bHideEmptyColumns && m_nMultiColumnCount > 0) {
    // Runs from the last column down, so erasing one does not shift those still to be checked.
    // Titles, codes, widths and each line's amounts must lose the same index to stay aligned.
    // Without any lines, every column counts as empty and goes.
    for (int c = m_nMultiColumnCount - 1; c >= 0; --c) {
      const auto i = static_cast<std::size_t>(c);
      bool empty = true;
      for (const CLedgerMultiLine& l : *lines)
        if (i < l.m_arrAmounts.size() && std::fabs(l.m_arrAmounts[i]) > 0.00001) {
          empty = false;
          break;
        }
      if (!empty) continue;
      m_arrColumnCodes.erase(m_arrColumnCodes.begin() + c);
      m_arrColumnTitles.erase(m_arrColumnTitles.begin() + c);
      m_arrColumnWidths.erase(m_arrColumnWidths.begin() + c);
      for (CLedgerMultiLine& l : *lines)
        if (i < l.m_arrAmounts.size()) l.m_arrAmounts.erase(l.m_arrAmounts.begin() + c);
      // Keeps the border between the sides right: with 3 debit columns, removing index 1 leaves 2,
      // while removing index 4 from the credit side changes nothing.
      if (c < m_nDebitColumnCount) --m_nDebitColumnCount;
    }
    m_nMultiColumnCount = static_cast<int>(m_arrColumnCodes.size());
  }
  return static_cast<int>(lines->size());
}

void CZwSanLDoc::PageColumns() {
  const int n = m_nMultiColumnCount;
  // The first-page count comes from a stored text: keep it in range.
  const int f = std::clamp(m_nFirstPageColumns, 3, 50);
  const int r = m_bRepeatDateSummary ? 1 : 0;
  // Page count for a first-page width w. The first page holds w - 1 sub-account columns, and each
  // later page holds w + 4, or w when date and summary are repeated there. The division rounds up,
  // so a partly filled page counts.
  auto pages = [n, r](int w) {
    if (n + 1 <= w) return 1;
    const int step = w + 4 - 4 * r;
    return 1 + (n - w + 1 + step - 1) / step;
  };
  m_nColumnPageCount = pages(f);
  m_nFirstPageWidth = f;
  // Looks for the narrowest first page that needs no extra page, which evens out the pages. With
  // 10 columns, a limit of 5 and no repeating, widths 5 and 4 both need 2 pages but 3 needs 3, so
  // 4 is taken: the pages hold 3 and 7 columns.
  for (int w = f; w >= 1; --w) {
    if (pages(w) != m_nColumnPageCount) break;
    m_nFirstPageWidth = w;
  }
  const int width = m_nFirstPageWidth;
  const int step = width + 4 - 4 * r;
  int p = std::max(0, m_nColumnPage);
  int first = p == 0 ? 0 : width + step * (p - 1) - 1;
  if (first >= n) {
    p = 0;
    first = 0;
  }
  m_nColumnPage = p;
  // One past the page's last column, cut off at the column count. In the example above, page 1
  // runs from 3 to min(4 + 8 - 1, 10) = 10.
  const int last = std::min(width + step * p - 1, n);
  m_nPageFirstColumn = first;
  m_nPageColumnCount = std::max(0, last - first);
  // Splits the page at the border between the sides. If the book has 6 debit columns, a page from
  // 3 to 10 shows 3 debit and 4 credit columns; a page wholly on one side has none of the other.
  if (first >= m_nDebitColumnCount)
    m_nPageDebitColumns = 0;
  else if (last >= m_nDebitColumnCount)
    m_nPageDebitColumns = m_nDebitColumnCount - first;
  else
    m_nPageDebitColumns = m_nPageColumnCount;
}

bool CZwSanLDoc::NeedsCarryLine() const {
  // The month is checked first, so the neighbouring year's file is looked up just for books that
  // run to December.
  if (StrToInt(m_strEndMonth) < 12) return false;
  QzAppServices& app = QzGetApp();
  return !app.GetAdjacentYearFile(false).empty() || (IsDoubleEntry() && app.GetSysTabMonth() == 12);
}

int CZwSanLDoc::FillMultiColumnRows(int count, std::vector<CLedgerMultiLine>* lines) {
  const auto wait = CQzWaitDlg::WhenOnScreen();
  m_arRows.clear();
  m_arRowMark.clear();
  m_arScaled.clear();
  if (count <= 0 || lines->empty()) return 0;

  // The carry line depends on the page's columns: it is made here and not
  // kept with the lines, which serve every column page.
  const CLedgerMultiLine& last = lines->back();
  bool open = false;
  for (int j = 0; j < m_nPageColumnCount; ++j) {
    const auto c = static_cast<std::size_t>(m_nPageFirstColumn + j);
    // A carry line is wanted when at least one column of this page still has a balance on the last
    // line. Two pages of the same book may therefore differ in having one.
    if (c < last.m_arrAmounts.size() && LedgerDirection(last.m_arrAmounts[c]) != 0) open = true;
  }
  CLedgerMultiLine carry;
  const bool withCarry = open && NeedsCarryLine();
  if (withCarry) {
    carry = last;
    carry.Clear();
    carry.SetDate(QzGetMonthDate(m_pDatabase, 12, true));
    carry.m_strSummary = "  结 转 下 年";
  }

  const std::size_t total = lines->size() + (withCarry ? 1 : 0);
  m_arRows.reserve(total);
  m_arRowMark.reserve(total);
  m_arScaled.reserve(total);
  const BookTextColumns texts(*this);
  const int direction = FindShownColumn(kZwColDirection), balance = FindShownColumn(kZwColBalance);
  // Adds one entry to each of the three row lists, which must stay equally long because they share
  // the row index.
  auto fill = [&](const CLedgerMultiLine& l) {
    std::vector<std::string> row;
    std::string marks;
    texts.Fill(l, MakeBlankRow(&row, &marks), &row);
    auto put = [&row](int at, const std::string& text) { PutCell(&row, at, text); };
    for (int j = 0; j < m_nPageColumnCount; ++j) {
      const auto c = static_cast<std::size_t>(m_nPageFirstColumn + j);
      if (c < l.m_arrAmounts.size())
        put(m_nBalanceColumnPos + j, LedgerAmountText(l.m_arrAmounts[c]));
    }
    // Year totals and the carry line keep direction and balance blank. Other lines show the sign
    // as the direction text and the amount without it.
    if (!IsYearOrCarry(l.m_strVoucher, l.m_strSummary)) {
      put(direction, LedgerDirectionText(l.m_dBalance));
      put(balance, LedgerAmountText(std::fabs(l.m_dBalance)));
    }
    m_arRows.push_back(std::move(row));
    m_arRowMark.push_back(std::move(marks));
    m_arScaled.push_back(0);
  };
  for (const CLedgerMultiLine& l : *lines) fill(l);
  if (withCarry) fill(carry);
  return static_cast<int>(total);
}

// Blanks are stripped before comparing because captions are spaced out: "  结 转 下 年" matches
// "结转下年". A line with a voucher number is a real entry whatever its summary says.
bool IsYearOrCarry(const std::string& voucher, const std::string& summary) {
  if (!voucher.empty()) return false;
  const std::string bare = StrRemoveSet(summary, " \t\r\n");
  return bare == "本年累计" || bare == "结转下年";
}
