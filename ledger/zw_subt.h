#pragma once
// The account record of the ledgers and, through the code-table engine, the
// data set of a whole account table. One class serves two tables chosen by
// the table flag: 0 the single-entry ledger's accounts (XM), any other value
// the double-entry module's accounts (Subt), which have the same columns.
//
// Account codes are parts joined by "-", each a positive whole number; the
// sub-accounts of X are the rows with KNO Like 'X-*'.

#include <string>
#include <vector>

#include "foundation/qz_data.h"

namespace platform::db {
class Database;
}

class CZwSubt : public CQzData {
 public:
  // Positions of the values in the engine's arrays.
  enum LongField { kClas = 0, kDlf, kDlw, kLongCount };
  enum TextField { kKno = 0, kNa, kOp, kFz, kFzn, kDl, kK0, kK1, kK2, kK3, kK4, kTextCount };

  CZwSubt();
  explicit CZwSubt(int tableFlag);
  ~CZwSubt() override = default;
  CZwSubt(const CZwSubt&) = default;
  CZwSubt& operator=(const CZwSubt&) = default;

  // The current record's values by name.
  long& CLAS() { return m_lValue[kClas]; }
  long& DLF() { return m_lValue[kDlf]; }
  long& DLW() { return m_lValue[kDlw]; }
  std::string& KNO() { return m_strValue[kKno]; }
  std::string& NA() { return m_strValue[kNa]; }
  std::string& OP() { return m_strValue[kOp]; }
  std::string& FZ() { return m_strValue[kFz]; }
  std::string& FZN() { return m_strValue[kFzn]; }
  std::string& DL() { return m_strValue[kDl]; }
  std::string& K(int i) { return m_strValue[static_cast<std::size_t>(kK0 + i)]; }

  int GetTableFlag() const { return m_nTableFlag; }
  // "XM" or "Subt".
  std::string GetTableName() const { return m_nTableFlag ? "Subt" : "XM"; }

  void GetTableDef(std::string& table, std::vector<std::string>& names) override;
  void InitFields() override;
  // An account of the subtree in use, then every module's referencing rows.
  void GetReferenceQueries(std::vector<std::string>& queries) override;
  // Re-codes every module's referencing rows, and the currencies' exchange
  // gain or loss account, from old's code to this one's.
  void UpdateReferences(platform::db::Database* db, CQzData& old) override;
  void GetFieldRules(std::vector<CQzFieldRule>& rules) override;
  // Writing auxiliary accounting to several accounts leaves it unchanged on
  // an account that has sub-accounts.
  void MergeEditValue(platform::db::Database* db, CQzData& flags, CQzData& values) override;

  // Fills records with copies of this record, element i with code i.
  void CopyForCodes(const std::vector<std::string>& codes, std::vector<CZwSubt>& records) const;

  // True when the code has sub-accounts in db.
  bool HasSubAccounts(platform::db::Database* db);

 private:
  int m_nTableFlag = 0;
};

// Creates the account table `table` (XM or Subt) with its indexes, or
// upgrades an existing one: an old table with the column DW gets K2 to K4
// (K4 "9" where DW was "1") and loses DW; missing marks K0 to K4 are added
// empty. Each column is tested before it is added. Database errors are
// platform::db::Error.
void CreateAccountTables(const std::string& table, platform::db::Database* db);

// The name of currency `number` in Wbt; empty when there is none.
std::string GetCurrencyName(const std::string& number, platform::db::Database* db);
