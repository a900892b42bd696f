#pragma once
// The account-book record search: criteria (summary text, account, amount
// or amount range, side, range of business months), their check, the
// counting and search SQL built from parts, the caption of the criteria,
// and the found records as CSearchRow lines with a total line.
//
// The SQL is assembled from its FROM/WHERE part and its select list, never
// cut out of another statement; typed texts reach it only quoted, account
// codes as "=" or an escaped Like literal, and amounts as numbers written
// locale-free in brackets ("...-(-100.00)"). Side and amount are read,
// filtered and shown as the books show them: a carried credit opening
// balance is on the credit side with a positive amount.

#include <string>
#include <vector>

namespace platform::db {
class Database;
}

class CSearchRow {
 public:
  void Clear() { *this = CSearchRow(); }

  std::string m_strYear;
  std::string m_strMonth;
  std::string m_strDay;
  std::string m_strVoucher;
  std::string m_strSummary;
  std::string m_strAccount;
  std::string m_strAccountName;
  int m_nDirection = 0;
  double m_dAmount = 0;
};

// The criteria of dialog 871 and what is built from them.
struct CRecSearchCriteria {
  bool m_bDoubleEntry = false;
  std::string m_strSummary;
  std::string m_strAccount;
  std::string m_strAmountFrom;
  std::string m_strAmountTo;
  std::string m_strStartMonth = "1";
  std::string m_strEndMonth = "12";
  std::string m_strYearText;
  int m_nDirection = 3;  // 1 debit, 2 credit, 3 any
  bool m_bSortByAccount = false;

  // Dialog control ids that checks send the focus to.
  enum : int {
    kSummary = 1018,
    kAccount = 1019,
    kAmountTo = 1105,
    kStartMonth = 1112,
    kEndMonth = 1113,
    kAmountFrom = 1187,
  };

  // The checks of OK in order: 0 when the criteria pass (the summary then
  // has its spaces removed), else the id of the control to correct with
  // the message. With requireMatch the search must find a record.
  int Check(platform::db::Database* db, std::string* message, bool requireMatch = true);
  // " From <table> Where ..." of the search.
  std::string FromWhere() const;
  // The first matching record, if any: whether there is one is all the
  // check needs, and counting them all would read every record of the year.
  std::string FirstMatchSql() const { return "Select Top 1 1" + FromWhere(); }
  std::string SearchSql() const;
  // "账户：<name>  <year> 年 3 月 至 5 月 ..." of the criteria.
  std::string Caption(platform::db::Database* db) const;

  std::string RecordTable() const { return m_bDoubleEntry ? "P0" : "PX"; }
  std::string AccountTable() const { return m_bDoubleEntry ? "Subt" : "XM"; }
  double AmountFrom() const;
  double AmountTo() const;
  int StartMonth() const;
  int EndMonth() const;
};

// The trimmed name of the account with that code in `table` ("XM" or
// "Subt"); empty when there is none.
std::string GetAccountName(const std::string& code, platform::db::Database* db,
                           const std::string& table);

// Appends the records the search SQL finds and, when more than one was
// found, the total line "  合      计" (net amount, its direction). Account
// names are read once per account. Database errors reach the caller with
// the lines so far.
void RunRecordSearch(const std::string& sql, std::vector<CSearchRow>* lines,
                     platform::db::Database* db, const std::string& table);
