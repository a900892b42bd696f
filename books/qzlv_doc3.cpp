#include "books/qzlv_doc3.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "books/books_dlg.h"
#include "books/books_template.h"
#include "books/interest_dlg.h"
#include "foundation/qz_app_services.h"
#include "foundation/qz_date.h"
#include "foundation/qz_format.h"
#include "foundation/qz_month.h"
#include "foundation/qz_number.h"
#include "foundation/qz_string.h"
#include "ledger/xm_data_type.h"
#include "ledger/zw_subt.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/services/services.h"
#include "ui/qz_place_dlg.h"

namespace {

// The shortest plain decimal text that reads back as the same number, so
// that a stored rate reopens unchanged. Never with an exponent: the number
// reader that reads it back takes none, and a tiny rate would reopen as 0.
std::string ExactNumberText(double v) {
  for (int decimals = 0; decimals <= 40; ++decimals) {
    const std::string text = StrFormat("%.*f", decimals, v);
    if (std::strtod(text.c_str(), nullptr) == v) return text;
  }
  return StrFormat("%.40f", v);
}

// A cell's number: exactly 2 decimals, no separators.
std::string CellNumber(double v) {
  std::string s = FormatNumber(v, 0, 2, 2, 0);
  s.erase(std::remove(s.begin(), s.end(), ','), s.end());
  return s;
}

}  // namespace

CQzlvDoc3::CQzlvDoc3() = default;

void CQzlvDoc3::PlacePeriodInYear(std::vector<std::string>& texts) const {
  const int year = QzGetApp().GetYear();
  const int sy = StrToInt(texts[0]), ey = StrToInt(texts[3]);
  const int sm = StrToInt(texts[1]), sd = StrToInt(texts[2]), em = StrToInt(texts[4]),
            ed = StrToInt(texts[5]);
  texts[0] = texts[3] = StrFormat("%d", year);
  // A period remembered from another year (the texts are kept across year
  // files, and a business year may begin in December of the year before)
  // is placed in this one: its start on that day of the business year, its
  // end in the same year or, when the period ran over a year end, in the
  // next; a day the month does not have there (29 February) becomes the
  // month's last day. Texts that are no date only take the year.
  if (sm < 1 || sm > 12 || sd < 1 || sd > 31 || em < 1 || em > 12 || ed < 1 || ed > 31) return;
  auto dateIn = [](int y, int m, int d) {
    return StrFormat("%04d%02d%02d", y, m, std::min(d, DaysInMonth(y, m)));
  };
  std::string first, last;
  if (m_pDatabase && m_pDatabase->isOpen()) {
    try {
      first = QzGetMonthDate(m_pDatabase, 1, false);
      last = QzGetMonthDate(m_pDatabase, 12, true);
    } catch (const platform::db::Error&) {
    }
  }
  int startYear = year;
  if (first.size() == 8 && last.size() == 8) {
    if (dateIn(year, sm, sd) > last && dateIn(year - 1, sm, sd) >= first)
      startYear = year - 1;
    else if (dateIn(year, sm, sd) < first && dateIn(year + 1, sm, sd) <= last)
      startYear = year + 1;
  }
  const std::string start = dateIn(startYear, sm, sd),
                    end = dateIn(startYear + (ey == sy + 1 ? 1 : 0), em, ed);
  texts[0] = start.substr(0, 4);
  texts[2] = start.substr(6, 2);
  texts[3] = end.substr(0, 4);
  texts[5] = end.substr(6, 2);
}

void CQzlvDoc3::MakeTitle() {
  m_nExtraCells = kExtraCount;
  std::vector<std::string>& texts = RememberedTexts();
  if (texts.size() != 15) {
    // The period first proposed is the business year, whose end the
    // posting of the interest takes as its date and accepts only inside
    // the year: 01/01 to 12/31 in a calendar that follows calendar months.
    const auto year = BooksBusinessYear(m_pDatabase, QzGetApp().GetYear());
    texts = {year[0], year[1], year[2], year[3], year[4], year[5], "", "0.3",
             "1",     "1",     "0",     "0",     "0",     "1",     "0"};
  }
  // The period always lies in the open file's year.
  PlacePeriodInYear(texts);
  m_strStartDate = texts[0] + texts[1] + texts[2];
  m_strEndDate = texts[3] + texts[4] + texts[5];
  m_strAccount = texts[6];
  m_dRate = StrToDouble(texts[7]);
  m_nDirection = StrScanInt(texts[8]);
  m_nMethod = StrScanInt(texts[9]);
  m_nUnit = std::clamp(StrScanInt(texts[10]), 0, 2);
  m_nAllLevels = StrScanInt(texts[11]);
  m_nStatusA = StrScanInt(texts[12]);
  m_nStatusB = StrScanInt(texts[13]);
  m_nDropZero = StrScanInt(texts[14]);
}

void CQzlvDoc3::InitDefaultTemplate(CQzFormTemplate* t) {
  t->sFna = "利息计算表";
  t->nOpen = 0;
  t->nTopNum = 1;
}

void CQzlvDoc3::InitDefaultColumns(CQzFormTemplate* t) {
  SetBooksColumns(t, {
      {"账户代码/CLASSNOSTRING/LEFT", 2, 1414, 0, 0},
      {"账户名称/MDBSTRING/LEFT", 103, 4550, 0, 0},
      {"积    数/NUMBER/RIGHT", 120, 1515, 2, 2},
      {"利    息/NUMBER/RIGHT", 121, 1515, 2, 2},
  });
  CQzDoc::InitDefaultColumns(t);
}

void CQzlvDoc3::InitDefaultHeadNotes(CQzFormTemplate* t) {
  SetBooksHeadNotes(t, {
      {0, 0, 0, "账户代码前导", "账户代码："}, {0, 0, 9, "账户代码", "系统生成"},
      {0, 1, 0, "账户名称前导", "账户名称："}, {0, 1, 9, "账户名称", "系统生成"},
      {0, 2, 0, "利率名称", "系统生成"},       {0, 2, 9, "利率", "系统生成"},
      {0, 3, 0, "计息方法前导", "计息方法："}, {0, 3, 9, "计息方法", "系统生成"},
      {0, 3, 38, "时间", "系统生成"},          {0, 3, 88, "页码", "第 #pp 页"},
      {0, 3, 89, "套打页码", "#pp"},           {1, 0, 0, "主管前导", "会计主管："},
      {1, 0, 10, "主管名", "系统生成"},        {1, 0, 80, "制表员前导", "制表："},
      {1, 0, 88, "操作员", ""},
  });
}

bool CQzlvDoc3::QueryParameters(int) { return m_fnQuery ? m_fnQuery(*this) : RunQueryDialog(); }

bool CQzlvDoc3::RunQueryDialog() {
  CInterestDlg dlg(IsDoubleEntry() ? 1 : 0, m_pDatabase, m_strAccount, m_strStartDate, m_strEndDate,
                   m_nUnit, m_dRate, m_nDirection, m_nMethod, m_nAllLevels, m_nStatusA, m_nStatusB,
                   m_nDropZero, nullptr);
  std::string code, start, end;
  int direction = 1, method = 1, unit = 0;
  double rate = 0;
  if (!dlg.Query(&code, &start, &end, &direction, &method, &rate, &unit)) return false;
  m_strAccount = code;
  m_strStartDate = start;
  m_strEndDate = end;
  m_nDirection = direction;
  m_nMethod = method;
  m_dRate = rate;
  m_nUnit = unit;
  m_nAllLevels = dlg.m_bAllLevels ? 1 : 0;
  m_nStatusA = dlg.m_bUnreviewed ? 1 : 0;
  m_nStatusB = dlg.m_bOwnBook ? 1 : 0;
  m_nDropZero = dlg.m_bDropZero ? 1 : 0;
  StoreParameters();
  return true;
}

void CQzlvDoc3::StoreParameters() {
  RememberedTexts() = {StrPart(m_strStartDate, 0, 4), StrPart(m_strStartDate, 4, 2), StrPart(m_strStartDate, 6, 2),
                       StrPart(m_strEndDate, 0, 4),   StrPart(m_strEndDate, 4, 2),   StrPart(m_strEndDate, 6, 2),
                       m_strAccount,               ExactNumberText(m_dRate),   StrFormat("%d", m_nDirection),
                       StrFormat("%d", m_nMethod), StrFormat("%d", m_nUnit),   StrFormat("%d", m_nAllLevels),
                       StrFormat("%d", m_nStatusA), StrFormat("%d", m_nStatusB), StrFormat("%d", m_nDropZero)};
}

bool CQzlvDoc3::HasSubAccounts(const std::string& code) {
  if (code.empty() || !m_pDatabase) return false;
  CZwSubt record(IsDoubleEntry() ? 1 : 0);
  record.KNO() = code;
  try {
    return record.Select(m_pDatabase, 1, 0) > 1;
  } catch (const platform::db::Error&) {
    return false;
  }
}

bool CQzlvDoc3::ShowsCurrentInterest() {
  std::vector<CInterestRow> now;
  if (ComputeInterest(m_strAccount, m_strStartDate, m_strEndDate, m_dRate, m_nDirection, m_nMethod,
                      m_nAllLevels, m_nStatusA, m_nStatusB, m_nDropZero, now, m_pDatabase,
                      RecordTable()) < 0)
    return false;
  const int codeCol = FindShownColumn(kCode);
  const std::size_t interestAt = static_cast<std::size_t>(m_nColNum + kExtraInterest);
  std::vector<std::pair<std::string, std::string>> shown, computed;
  for (const auto& row : m_arRows) {
    const std::string code = codeCol >= 0 && codeCol < static_cast<int>(row.size())
                                 ? row[static_cast<std::size_t>(codeCol)]
                                 : "";
    if (!code.empty()) shown.emplace_back(code, interestAt < row.size() ? row[interestAt] : "");
  }
  for (const CInterestRow& r : now) computed.emplace_back(r.m_strKno, CellNumber(r.m_dInterest));
  return shown == computed;
}

void CQzlvDoc3::LoadRows() {
  std::vector<CInterestRow> rows;
  {
    CQzWaitDlg wait;
    m_arRows.clear();
    m_arRowMark.clear();
    m_arScaled.clear();
    m_arKeys.clear();
  }
  std::string error;
  bool busy = false;
  try {
    if (ComputeInterest(m_strAccount, m_strStartDate, m_strEndDate, m_dRate, m_nDirection, m_nMethod,
                        m_nAllLevels, m_nStatusA, m_nStatusB, m_nDropZero, rows, m_pDatabase,
                        RecordTable(), &error) < 0) {
      platform::messageBox(error, "", platform::MsgButtons::Ok, platform::MsgIcon::Error);
      rows.clear();
    }
  } catch (const platform::db::Error& e) {
    platform::messageBox(e.what(), "", platform::MsgButtons::Ok, platform::MsgIcon::Error);
    rows.clear();
    busy = platform::db::isBusy(e);
  }

  m_strAccountName.clear();
  // A file another program holds has been waited for and said busy once:
  // the name is not read (that would wait again).
  if (!m_strAccount.empty() && m_pDatabase && !busy) {
    CZwSubt named(IsDoubleEntry() ? 1 : 0);
    named.KNO() = m_strAccount;
    try {
      if (named.Select(m_pDatabase, 0, 0) > 0) m_strAccountName = named.NA();
    } catch (const platform::db::Error&) {
    }
  }

  const int codeCol = FindShownColumn(kCode), nameCol = FindShownColumn(kName);
  const int productCol = FindShownColumn(kProduct), interestCol = FindShownColumn(kInterest);
  for (const CInterestRow& r : rows) {
    std::vector<std::string> row;
    std::string marks;
    MakeBlankRow(&row, &marks);
    auto set = [&](int col, const std::string& text) {
      if (col >= 0 && col < static_cast<int>(row.size())) row[static_cast<std::size_t>(col)] = text;
    };
    set(codeCol, r.m_strKno);
    set(nameCol, r.m_strNa);
    const std::size_t extra = static_cast<std::size_t>(m_nColNum);
    if (row.size() < extra + kExtraCount) row.resize(extra + kExtraCount);
    row[extra + kExtraName] = r.m_strNa;
    row[extra + kExtraProduct] = CellNumber(r.m_dProduct);
    row[extra + kExtraInterest] = CellNumber(r.m_dInterest);
    set(productCol, row[extra + kExtraProduct]);
    set(interestCol, row[extra + kExtraInterest]);
    m_arRows.push_back(std::move(row));
    m_arRowMark.push_back(std::move(marks));
    m_arScaled.push_back(1);
    m_arKeys.push_back(RecordTable());
  }
  if (m_arRows.empty()) {
    AppendBlankRow();
    m_arKeys.push_back(RecordTable());
  }
}
