/*
 * Computes the balances and turnover of the accounts below one account and turns them into
 * formatted table rows. MakeTitle unpacks the nine remembered texts into the members, and the
 * query dialog packs them again in the same order. LoadRows lists the accounts, has CLedgerLine
 * sum them, derives the form number from the kinds found, loads that form's template and then
 * calls FillRows, whose column lookups depend on that template. Opening figures are worked back
 * from the closing ones. GetParentAccount and EnterAccount merely change m_strAccount; the caller
 * has to reload afterwards.
 */
#include "books/zw_fasheng_doc.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "books/bal_query_dlg.h"
#include "books/books_template.h"
#include "foundation/dao_query.h"
#include "foundation/qz_app_services.h"
#include "foundation/qz_data.h"
#include "foundation/qz_date.h"
#include "foundation/qz_format.h"
#include "foundation/qz_month.h"
#include "foundation/qz_number.h"
#include "foundation/qz_string.h"
#include "ledger/zw_subt.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/services/services.h"
#include "ui/qz_place_dlg.h"

namespace {

constexpr double kTiny = 0.00001;

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Cuts the code at its last dash: "101-02-03" gives "101-02". A code without a dash gives an empty
// text, which stands for the top level.
std::string ParentCode(const std::string& code) {
  const auto at = code.rfind('-');
  return at == std::string::npos ? std::string() : code.substr(0, at);
}

// The last two digits of type are the column code that lookups use, so 102 is kCode and 130 is
// kOpenQty.
struct Column {
  const char* text;
  int type;  // nType with T (the name column: 3 with T, 103 without)
  int fact, less, more;
  char need;  // 'A' always, 'T' turnover, 'B' turnover and quantities, 'Q' quantities
};

const Column kColumns[] = {
    {"账户代码/CLASSNOSTRING/LEFT", 102, 1414, 0, 0, 'A'},
    {"账户名称/MDBSTRING/LEFT", 3, 4040, 0, 0, 'A'},
    {"期初余额方向/STRING/MID", 104, 202, 0, 0, 'T'},
    {"期初数量/NUMBER/RIGHT", 130, 808, 0, 4, 'B'},
    {"期初单价/NUMBER/RIGHT", 140, 1010, 2, 4, 'B'},
    {"期初余额/NUMBER/RIGHT", 120, 1212, 2, 2, 'T'},
    {"借方数量发生数/NUMBER/RIGHT", 133, 707, 0, 4, 'B'},
    {"借发生额单价/NUMBER/RIGHT", 143, 909, 2, 4, 'B'},
    {"借方发生额/NUMBER/RIGHT", 123, 1010, 2, 2, 'T'},
    {"贷方数量发生数/NUMBER/RIGHT", 134, 707, 0, 4, 'B'},
    {"贷发生额单价/NUMBER/RIGHT", 144, 909, 2, 4, 'B'},
    {"贷方发生额/NUMBER/RIGHT", 124, 1010, 2, 2, 'T'},
    {"期末余额方向/STRING/MID", 125, 202, 0, 0, 'A'},
    {"期末数量/NUMBER/RIGHT", 136, 808, 0, 4, 'Q'},
    {"期末单价/NUMBER/RIGHT", 146, 1010, 2, 4, 'Q'},
    {"期末余额/NUMBER/RIGHT", 126, 1212, 2, 2, 'A'},
};

}  // namespace

// Tries the stored day in the years around `year` and takes the earliest that fits. With a
// business year 20251226 to 20261225 and year 2026, 20241228 fails as 20241228 and fits as
// 20251228.
std::string QzMoveDateIntoYear(const std::string& stored, const std::string& firstDay,
                               const std::string& lastDay, int year) {
  int y = 0, m = 0, d = 0;
  if (stored.size() >= 8 && std::sscanf(stored.c_str(), "%4d%2d%2d", &y, &m, &d) == 3 && y > 0) {
    auto make = [&](int yy) {
      const int dd = (m == 2 && d == 29 && !IsLeap(yy)) ? 28 : d;
      return StrFormat("%04d%02d%02d", yy, m, dd);
    };
    // Zero-padded 8-digit dates compare as text in calendar order. Without both limits, as when no
    // database is open, the loop does not run and the date just takes `year`.
    for (int shift = -2; shift <= 2 && firstDay.size() == 8 && lastDay.size() == 8; ++shift) {
      // Whole years between the stored date's year and the open file's.
      const int yy = year + shift;
      const std::string moved = make(yy);
      if (moved >= firstDay && moved <= lastDay) return moved;
    }
    return make(year);
  }
  // A text that is no full date keeps what follows its first four characters; an empty one becomes
  // the bare year.
  return StrFormat("%d", year) + (stored.size() > 4 ? stored.substr(4) : std::string());
}

CZwFaShengEDoc::CZwFaShengEDoc() = default;

// Positions 0 to 8 are start, end, account, level, include, own book, drop closing, drop turnover
// and turnover; RunQueryDialog must write them in this order.
void CZwFaShengEDoc::MakeTitle() {
  m_nKinds = 0;
  m_nExtraCells = kExtraCount;
  std::vector<std::string>& texts = Parameters();
  // Any other count is replaced by defaults: the current month, the top level, and a balance table
  // without turnover. texts is a reference, so the defaults also become the remembered texts.
  if (texts.size() != 9) {
    const int month = platform::clockService().localNow().month;
    std::string start, end;
    if (m_pDatabase && m_pDatabase->isOpen()) {
      start = QzGetMonthDate(m_pDatabase, month, false);
      end = QzGetMonthDate(m_pDatabase, month, true);
    }
    texts = {start, end, "", "1", "0", "1", "0", "0", "0"};
  }
  std::string first, last;
  if (m_pDatabase && m_pDatabase->isOpen()) {
    first = QzGetMonthDate(m_pDatabase, 1, false);
    last = QzGetMonthDate(m_pDatabase, 12, true);
  }
  const int year = QzGetApp().GetYear();
  m_strStartDate = QzMoveDateIntoYear(texts[0], first, last, year);
  m_strEndDate = QzMoveDateIntoYear(texts[1], first, last, year);
  // Each day is moved on its own: a period of a year whose months follow
  // calendar months (1 to 31 December) moved into a business year from 26
  // December would end before it starts. It then runs to the year end.
  if (m_strEndDate < m_strStartDate && last.size() == 8 && last >= m_strStartDate)
    m_strEndDate = last;
  m_strAccount = texts[2];
  m_strLevel = texts[3];
  m_nInclude = StrToInt(texts[4]);
  m_nOwnBook = StrToInt(texts[5]);
  m_nDropClosing = StrToInt(texts[6]);
  m_nDropTurnover = StrToInt(texts[7]);
  m_nTurnover = StrToInt(texts[8]);
}

void CZwFaShengEDoc::InitDefaultTemplate(CQzFormTemplate* t) {
  t->sFna = "账户余额及发生额表";
  t->nOpen = 0;
  t->nTopNum = 2;
}

// Takes the form number apart: form 5 is 1 + 4 x 1, turnover with quantities, and gets all sixteen
// columns; form 0 gets just code, name, closing side and closing balance.
void CZwFaShengEDoc::InitDefaultColumns(CQzFormTemplate* t) {
  const bool turnover = t->nForm % 2 == 1;
  const bool quantities = t->nForm / 4 > 0;
  t->arFormula.clear();
  for (const Column& c : kColumns) {
    const bool present = c.need == 'A' || (c.need == 'T' && turnover) ||
                         (c.need == 'B' && turnover && quantities) || (c.need == 'Q' && quantities);
    if (!present) continue;
    int type = c.type;
    if (type == 3 && !turnover) type = 103;
    AddBooksColumn(t, type, c.fact, c.less, c.more, c.text);
  }
  CQzDoc::InitDefaultColumns(t);
}

int CZwFaShengEDoc::GetColumnVisibility(CQzFormTemplate* t, int index) {
  const int code = t->arFormula[static_cast<std::size_t>(index)].nType % 100;
  return code == kCode ? 1 : 2;
}

// The view fills 账户代码, 账户名称 and 日期 by comparing these note names, so a name changed here has to
// change there too.
void CZwFaShengEDoc::InitDefaultHeadNotes(CQzFormTemplate* t) {
  SetBooksHeadNotes(t, {
      {0, 0, 1, "账户代码前导", "账户代码："}, {0, 0, 10, "账户代码", "系统生成"},
      {0, 1, 1, "账户名称前导", "账户名称："}, {0, 1, 10, "账户名称", "系统生成"},
      {0, 1, 40, "日期", "系统生成"},           {0, 1, 85, "页码", "第 #pp 页"},
      {0, 1, 86, "套打页码", "#pp"},            {1, 0, 0, "主管前导", "会计主管："},
      {1, 0, 10, "主管名", "系统生成"},         {1, 0, 80, "制表员前导", "制表："},
      {1, 0, 88, "操作员(制表)", ""},
  });
}

// Heading positions count from 1, and rows 1 to h hold group captions above rows h + 1 to top. k,
// the kinds part of the form number, picks the wording for quantity, currency or both.
void CZwFaShengEDoc::BuildDefaultTopWords(CQzFormTemplate* t) {
  t->arTopWord.clear();
  const int top = t->nTopNum, h = top / 2, k = t->nForm / 4;
  const char* qty = k == 1 ? "数量" : k == 2 ? "外币" : "数量或外币";
  const char* price = k == 1 ? "单价" : k == 2 ? "汇率" : "单价或汇率";
  auto add = [&](int c1, int r1, int c2, int r2, const std::string& words) {
    CQzFormTopWord w;
    w.Set(c1, r1, c2, r2, words);
    t->arTopWord.push_back(w);
  };
  // 1. The account.
  if (FindShownColumn(kName, t) >= 0) {
    BuildTopWordsFor(t, {kCode, kName});
  } else if (const int p = FindShownColumn(kCode, t); p >= 0) {
    // With the name column hidden the view shows names in the code column, hence the neutral
    // caption.
    add(p + 1, 1, p + 1, top, "账    户");
  }
  // A group: one caption over its columns and one per column below.
  auto group = [&](std::initializer_list<int> codes, const char* caption, int atLeast, bool split,
                   auto perColumn) {
    // If too few of the codes are found side by side, the columns get separate headings through
    // BuildTopWordsFor instead of a shared caption.
    int first = -1;
    std::vector<int> found;
    if (FindAdjacentColumns(this, t, &first, &found, codes) &&
        static_cast<int>(found.size()) >= atLeast && !found.empty()) {
      const int c1 = first + 1, c2 = first + static_cast<int>(found.size());
      if (split) {
        add(c1, 1, c2, h, caption);
        for (std::size_t i = 0; i < found.size(); ++i)
          add(c1 + static_cast<int>(i), h + 1, c1 + static_cast<int>(i), top, perColumn(found[i]));
      } else {
        add(c1, 1, c2, top, caption);
      }
    } else {
      BuildTopWordsFor(t, codes);
    }
  };
  auto opening = [&](int code) -> std::string {
    if (code == kOpenSide) return "向";
    if (code == kOpenQty) return qty;
    if (code == kOpenPrice) return price;
    return "金额";
  };
  // 3. The opening group.
  group({kOpenSide, kOpenQty, kOpenPrice, kOpenAmount}, "期初余额", 1, k > 0, opening);
  // 4. Turnover.
  if (k > 0) {
    auto debit = [&](int code) -> std::string {
      if (code == kDebitQty || code == kCreditQty) return qty;
      if (code == kDebitPrice || code == kCreditPrice) return price;
      return "金额";
    };
    group({kDebitQty, kDebitPrice, kDebit}, "借方发生额", 1, true, debit);
    group({kCreditQty, kCreditPrice, kCredit}, "贷方发生额", 1, true, debit);
  } else {
    int first = -1;
    std::vector<int> found;
    if (FindAdjacentColumns(this, t, &first, &found, {kDebit, kCredit}) && top >= 2 &&
        found.size() == 2) {
      add(first + 1, 1, first + 2, h, "发  生  额");
      for (std::size_t i = 0; i < 2; ++i)
        add(first + 1 + static_cast<int>(i), h + 1, first + 1 + static_cast<int>(i), top,
            found[i] == kDebit ? "借方" : "贷方");
    } else {
      BuildTopWordsFor(t, {kDebit, kCredit});
    }
  }
  // 5. The closing group.
  auto closing = [&](int code) -> std::string {
    if (code == kCloseSide) return "向";
    if (code == kCloseQty) return qty;
    if (code == kClosePrice) return price;
    return "金额";
  };
  // At least two columns are asked for here, so a closing amount standing alone gets its own
  // heading rather than the group caption.
  group({kCloseSide, kCloseQty, kClosePrice, kCloseAmount}, "期末余额", 2, k > 0, closing);
}

bool CZwFaShengEDoc::QueryParameters(int) {
  return m_fnQuery ? m_fnQuery(*this) : RunQueryDialog();
}

bool CZwFaShengEDoc::RunQueryDialog() {
  CBalQueryDlg dlg(IsDoubleEntry(), m_pDatabase, m_strStartDate, m_strEndDate, m_strAccount,
                   m_strLevel, m_nInclude, m_nOwnBook, m_nDropClosing, m_nDropTurnover,
                   m_nTurnover == 0, CBalQueryDlg::IDD, nullptr);
  if (dlg.DoModal() != IDOK) return false;
  m_strStartDate = dlg.m_strStartDate;
  m_strEndDate = dlg.m_strEndDate;
  m_strAccount = dlg.m_strAccount;
  m_strLevel = dlg.m_strLevel;
  m_nInclude = dlg.m_bUnreviewed ? 1 : 0;
  m_nOwnBook = dlg.m_bOwnBook ? 1 : 0;
  m_nDropClosing = dlg.m_bDropLevelClosing ? 1 : 0;
  m_nDropTurnover = dlg.m_bDropZeroTurnover ? 1 : 0;
  m_nTurnover = dlg.m_bBalanceOnly ? 0 : 1;
  // These nine texts are what the next MakeTitle reads; a different count would make it fall back
  // to the defaults.
  Parameters() = {m_strStartDate,
                  m_strEndDate,
                  m_strAccount,
                  m_strLevel,
                  StrFormat("%d", m_nInclude),
                  StrFormat("%d", m_nOwnBook),
                  StrFormat("%d", m_nDropClosing),
                  StrFormat("%d", m_nDropTurnover),
                  StrFormat("%d", m_nTurnover)};
  return true;
}

void CZwFaShengEDoc::LoadRows() {
  // The sums read every record of the period, a second or more on a busy
  // year: the wait window shows from the first read, not only once the
  // rows are filled. A failed read takes it away before its message.
  const auto wait = CQzWaitDlg::WhenOnScreen();
  // One statement first: while another program holds the file it alone
  // waits and fails, before the account list's read (which would wait too
  // and show a bare error of its own) and before the table changes.
  DaoQueryInt(m_pDatabase, "Select Count(*) From " + AccountTable());
  CZwSubt record(IsDoubleEntry() ? 1 : 0);
  record.KNO() = m_strAccount;
  std::vector<CQzData> accounts;
  if (m_strLevel == "0")
    record.ReadChildren(m_pDatabase, accounts);
  else
    record.SelectAll(m_pDatabase, accounts, 2);

  CLedgerLine line;
  CLedgerSums sums;
  // n limits how many accounts are used. Names, codes and sums are matched by index from here on,
  // so nothing may reorder the list between the call and FillRows.
  const int n = line.SumBalanceTurnover(m_nInclude, m_nOwnBook, m_nDropClosing != 0,
                                        m_nDropTurnover != 0, m_strAccount, m_strStartDate,
                                        m_strEndDate, IsDoubleEntry() ? "P0" : "PX", m_pDatabase,
                                        &m_nKinds, &accounts, &sums);
  std::vector<std::string> codes, names;
  for (int i = 0; i < n && i < static_cast<int>(accounts.size()); ++i) {
    const CQzData& a = accounts[static_cast<std::size_t>(i)];
    codes.push_back(a.m_strValue[CZwSubt::kKno]);
    names.push_back(a.m_strValue[CZwSubt::kNa]);
  }

  // The kinds are known only after the summing. Turnover 1 with kinds 2 gives form 9; a changed
  // form has its template loaded before FillRows looks up columns in it.
  const int form = m_nTurnover + 4 * m_nKinds;
  if (form != m_entry.nForm) {
    m_entry.nForm = form;
    LoadTemplate();
  }

  m_strAccountName.clear();
  if (!m_strAccount.empty()) {
    CZwSubt named(IsDoubleEntry() ? 1 : 0);
    named.KNO() = m_strAccount;
    if (named.Select(m_pDatabase, 0, 0) > 0) m_strAccountName = named.NA();
  }
  FillRows(codes, names, sums);
  SetTitle();
}

std::string CZwFaShengEDoc::PeriodText() const {
  std::string text = FormatDateRange(m_strStartDate, m_strEndDate, "", 1);
  if (m_strStartDate.size() == 8 && m_strEndDate.size() == 8 && text == m_strStartDate.substr(0, 4) + "年")
    text += m_strStartDate.substr(4, 2) + "月～" + m_strEndDate.substr(4, 2) + "月";
  return text;
}

std::string CZwFaShengEDoc::TitleSubject() { return PeriodText(); }

// Builds one row per code from parallel lists. Shown balances lose their sign to the side column,
// while the extra cells keep the signed values for the view's totals.
void CZwFaShengEDoc::FillRows(const std::vector<std::string>& codes,
                              const std::vector<std::string>& names, const CLedgerSums& sums) {
  CQzWaitDlg wait;
  m_arRows.clear();
  m_arRowMark.clear();
  m_arScaled.clear();
  // One blank row remains, since the view's caret needs a row to stand on.
  if (codes.empty()) {
    AppendBlankRow();
    return;
  }
  // Four groups of three, in the order quantity, price, amount: opening at 0, debit at 3, credit
  // at 6, closing at 9. v uses the same indexes, so v[g * 3 + 2] is the amount of group g.
  static const int kValueCodes[12] = {kOpenQty,  kOpenPrice,  kOpenAmount, kDebitQty,
                                      kDebitPrice, kDebit,    kCreditQty,  kCreditPrice,
                                      kCredit,   kCloseQty,   kClosePrice, kCloseAmount};
  int pos[12];
  for (int i = 0; i < 12; ++i) pos[i] = FindShownColumn(kValueCodes[i]);
  const int codeCol = FindShownColumn(kCode), nameCol = FindShownColumn(kName);
  const int sideCol[2] = {FindShownColumn(kOpenSide), FindShownColumn(kCloseSide)};

  auto at = [&](int k, std::size_t i) {
    const std::vector<double>& a = sums.m_arr[k];
    return i < a.size() ? a[i] : 0.0;
  };
  for (std::size_t i = 0; i < codes.size(); ++i) {
    std::vector<std::string> row;
    std::string marks;
    MakeBlankRow(&row, &marks);
    auto cell = [&](int col) -> std::string* {
      return col >= 0 && col < static_cast<int>(row.size()) ? &row[static_cast<std::size_t>(col)]
                                                            : nullptr;
    };
    auto extra = [&](int e) -> std::string& {
      return row[static_cast<std::size_t>(m_nColNum + e)];
    };
    if (auto* c = cell(codeCol)) *c = codes[i];
    if (nameCol >= 0)
      *cell(nameCol) = names[i];
    else
      extra(kExtraName) = names[i];

    double v[12] = {};
    v[5] = at(CLedgerSums::kDebit, i);
    v[3] = at(CLedgerSums::kDebitQty, i);
    v[8] = at(CLedgerSums::kCredit, i);
    v[6] = at(CLedgerSums::kCreditQty, i);
    v[11] = at(CLedgerSums::kBalance, i);
    v[9] = at(CLedgerSums::kBalanceQty, i);
    // Opening is closing with the turnover undone: closing 150, debit 100 and credit 30 give 80.
    v[2] = v[11] + v[8] - v[5];
    v[0] = v[9] + v[6] - v[3];
    // The balances are sums of amounts with cents and of quantities with 4
    // decimals: rounded to them, the last bits a sum of large amounts leaves
    // (90000000000.01 + 0.01 - 90000000000.02) show no side and no -0.00.
    for (int k : {2, 11}) v[k] = RoundTo(v[k], 2);
    for (int k : {0, 9}) v[k] = RoundTo(v[k], 4);
    // Runs before the signs are dropped: -150 over -30 gives 5. A zero quantity gives price 0, and
    // so does an amount whose sign opposes its quantity.
    for (int g = 0; g < 4; ++g) {
      const double qty = v[g * 3], amount = v[g * 3 + 2];
      double price = std::fabs(qty) > kTiny ? amount / qty : 0;
      if (price < -kTiny) price = 0;
      v[g * 3 + 1] = price;
    }
    for (int k = 0; k < 2; ++k) {
      double& amount = v[k ? 11 : 2];
      double& qty = v[k ? 9 : 0];
      // Adding k relies on the closing entry following the opening one in the enum. These texts
      // are stored before d is applied, so a credit balance stays negative in them.
      extra(kExtraOpenAmount + k) = StrFormat("%.2f", amount);
      extra(kExtraOpenQty + k) = StrFormat("%.4f", qty);
      // The amount decides the side and the quantity counts when the amount is zero: -25.50
      // becomes 贷 with 25.50. With the side column hidden d stays 1 and the cell keeps its minus
      // sign.
      int d = 1;
      if (sideCol[k] >= 0) {
        if (amount > kTiny) d = 1;
        else if (amount < -kTiny) d = -1;
        else if (qty > kTiny) d = 1;
        else if (qty < -kTiny) d = -1;
        else d = 0;
      }
      amount *= d;
      qty *= d;
      if (auto* c = cell(sideCol[k])) *c = d == 1 ? "借" : d == -1 ? "贷" : "";
    }
    for (int j = 0; j < 12; ++j) {
      std::string* c = cell(pos[j]);
      if (!c) continue;
      const bool quantity = j % 3 == 0, priceCol = j % 3 == 1;
      *c = StrRemoveSet(FormatNumber(v[j], 0, quantity ? 2 : 0, quantity || priceCol ? 4 : 2, 0), ",");
    }
    m_arRows.push_back(std::move(row));
    m_arRowMark.push_back(std::move(marks));
    // The cells are formatted here; the scale pass leaves them.
    m_arScaled.push_back(1);
  }
}

// code receives the account being left, not its parent, so that the caller can find it again in
// the parent's table. "101-02" moves to "101", and "101" to the empty top level.
bool CZwFaShengEDoc::GetParentAccount(std::string* code, bool move) {
  *code = m_strAccount;
  if (m_strAccount.empty()) return false;
  if (move) m_strAccount = ParentCode(m_strAccount);
  return true;
}

bool CZwFaShengEDoc::EnterAccount(const std::string& code, bool move) {
  if (code.empty() || !m_pDatabase) return false;
  CZwSubt record(IsDoubleEntry() ? 1 : 0);
  record.KNO() = code;
  int found = 0;
  try {
    found = record.Select(m_pDatabase, 1, 0);
  } catch (const platform::db::Error& e) {
    // Just a busy file is swallowed, and just for the question without move; other errors reach
    // the caller in both cases.
    if (move || !platform::db::isBusy(e)) throw;
    return false;
  }
  if (found <= 1) return false;
  if (move) m_strAccount = code;
  return true;
}

// LoadRows leaves the entry at the variant last shown, such as 5, so the reset has to precede the
// base class's closing.
void CZwFaShengEDoc::onCloseDocument() {
  // The parameters are always stored under form 0.
  m_entry.nForm = 0;
  CQzDoc::onCloseDocument();
}
