#pragma once
// The cells the account book's rows share, whatever their amounts (amount,
// quantity or multi-column lines).

#include <string>
#include <vector>

#include "books/zw_sanl_doc.h"

inline void PutCell(std::vector<std::string>* row, int at, const std::string& text) {
  if (at >= 0 && static_cast<std::size_t>(at) < row->size()) (*row)[static_cast<std::size_t>(at)] = text;
}

// The year's total and the carry line have no balance cells.
bool IsYearOrCarry(const std::string& voucher, const std::string& summary);

// The key cells after the shown columns (date, voucher, summary and the text
// after a tab in it) and the date, voucher, summary and, where the line has
// one, operator columns.
struct BookTextColumns {
  explicit BookTextColumns(const CZwSanLDoc& doc)
      : year(doc.FindShownColumn(kZwColYear)),
        month(doc.FindShownColumn(kZwColMonth)),
        day(doc.FindShownColumn(kZwColDay)),
        voucher(doc.FindShownColumn(kZwColVoucher)),
        summary(doc.FindShownColumn(kZwColSummary)),
        op(doc.FindShownColumn(kZwColOperator)) {}
  template <class Line>
  void Fill(const Line& l, int n, std::vector<std::string>* row) const {
    const std::size_t tab = l.m_strSummary.find('\t');
    PutCell(row, n, l.m_strYear + l.m_strMonth + l.m_strDay);
    PutCell(row, n + 1, l.m_strVoucher);
    PutCell(row, n + 2, l.m_strSummary);
    if (tab != std::string::npos) PutCell(row, n + 3, l.m_strSummary.substr(tab + 1));
    PutCell(row, year, l.m_strYear);
    PutCell(row, month, l.m_strMonth);
    PutCell(row, day, l.m_strDay);
    PutCell(row, voucher, l.m_strVoucher);
    PutCell(row, summary, l.m_strSummary.substr(0, tab));
    if constexpr (requires { l.m_strOperator; }) PutCell(row, op, l.m_strOperator);
  }
  int year, month, day, voucher, summary, op;
};
