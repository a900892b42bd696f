/*
 * Defines the account record's column layout and edit rules, and builds the SQL that keeps account
 * codes consistent across modules. The table flag chosen at construction decides which account
 * table is addressed and which value name the modules are asked about. Checking references,
 * re-coding and looking for sub-accounts share one subtree condition, so they agree on what
 * belongs to an account. The free functions at the end create or upgrade an account table and look
 * up a currency's name.
 */
#include "ledger/zw_subt.h"

#include "forms/qz_data_type.h"
#include "foundation/dao_query.h"
#include "foundation/qz_app_services.h"
#include "foundation/qz_format.h"
#include "foundation/qz_string.h"
#include "platform/db/database.h"

namespace {

// The tables and columns of all modules that hold codes of `valueName`.
struct References {
  // Parallel lists read with one index; an empty condition adds no filter.
  std::vector<std::string> tables, columns, conditions;
};

References ModuleReferences(const std::string& valueName) {
  References r;
  for (CQzDataType* type : QzGetApp().GetDataTypes())
    if (type) type->GetReferences(valueName, &r.tables, &r.columns, &r.conditions);
  // Pads the shorter lists, so that indexing them for each table stays in range.
  r.conditions.resize(r.tables.size());
  r.columns.resize(r.tables.size());
  return r;
}

// "(C=X Or C Like 'X-*')" with the code taken literally in the pattern.
std::string SubtreeCondition(const std::string& column, const std::string& code) {
  // The dash before the star keeps siblings out: for code 1-2 this matches 1-2 and 1-2-5, but not
  // 1-20.
  return "(" + column + "=" + SqlQuote(code) + " Or " + column + " Like " +
         SqlQuote(SqlLikeLiteral(code) + "-*") + ")";
}

// Sets `added` to true but never back to false, so the caller must initialise it.
void AddColumnIfMissing(platform::db::Database* db, const std::string& table,
                        const std::string& column, const std::string& type, bool* added) {
  if (db->fieldExists(table, column)) return;
  db->execute("Alter Table " + table + " Add " + column + " " + type);
  if (added) *added = true;
}

}  // namespace

CZwSubt::CZwSubt() : CZwSubt(0) {}

CZwSubt::CZwSubt(int tableFlag) : m_nTableFlag(tableFlag) {
  // The arrays need their sizes before anything indexes them, as KNO() and the other accessors do
  // without a check.
  InitFields();
  Clear();
}

void CZwSubt::InitFields() {
  m_lValue.resize(kLongCount);
  m_dValue.resize(0);
  m_strValue.resize(kTextCount);
}

void CZwSubt::GetTableDef(std::string& table, std::vector<std::string>& names) {
  table = GetTableName();
  // The order must follow LongField and then TextField: three numbers, then the texts, with K0 to
  // K4 filling positions 9 to 13.
  const char* fixed[] = {"|CLAS", "DLF", "DLW", "#-#KNO", "?NA", "OP", "FZ", "FZN", "DL"};
  names.resize(14);
  for (std::size_t i = 0; i < 9; ++i) names[i] = fixed[i];
  for (int i = 0; i < 5; ++i) names[static_cast<std::size_t>(9 + i)] = "K" + std::to_string(i);
}

void CZwSubt::GetFieldRules(std::vector<CQzFieldRule>& rules) {
  // Grows a short list but never cuts a longer one. The rules follow the column order of
  // GetTableDef, and only its first five columns get one.
  if (rules.size() < 5) rules.resize(5);
  rules[0].Set("级次", "NUMBER 1 13", 2, 0, 1);
  rules[1].Set("多栏式子目栏方向", "NUMBER -1 1", 1, 0, 1);
  rules[2].Set("多栏式子目栏的栏宽", "NUMBER 0 99", 2, 0, 1);
  rules[3].Set("账户代码", "CLASSNOSTRING", 13, 25, 0);
  rules[4].Set("账户名称", "MDBSTRING", 30, 0, 0);
}

void CZwSubt::GetReferenceQueries(std::vector<std::string>& queries) {
  const std::string table = GetTableName();
  // Each query is only a table name and its Where clause, with no Select in front.
  const std::string& code = m_strValue[kKno];
  // An account of the subtree that is in use counts as a reference.
  queries.push_back(table + " Where OP<>'0' And " + SubtreeCondition("KNO", code));
  const References r = ModuleReferences(m_nTableFlag ? "SUBT" : "XM");
  for (std::size_t i = 0; i < r.tables.size(); ++i) {
    std::string q = r.tables[i] + " where " + SubtreeCondition(r.columns[i], code);
    if (!r.conditions[i].empty()) q += " And " + r.conditions[i];
    queries.push_back(q);
  }
}

void CZwSubt::UpdateReferences(platform::db::Database* db, CQzData& old) {
  const std::string oldCode = old.m_strValue.size() > kKno ? old.m_strValue[kKno] : std::string();
  const std::string& newCode = m_strValue[kKno];
  // An empty old code must stop here: the condition would match rows with an empty code and give
  // them the new one.
  if (oldCode.empty() || oldCode == newCode) return;
  const References r = ModuleReferences(m_nTableFlag ? "SUBT" : "XM");
  for (std::size_t i = 0; i < r.tables.size(); ++i) {
    const std::string& c = r.columns[i];
    // Only the leading old code is replaced. From 1-2 to 3, Mid starts at position 4, so 1-2-5
    // becomes 3-5 and 1-2 itself becomes 3.
    std::string sql = "Update " + r.tables[i] + " Set " + c + "=" + SqlQuote(newCode) + "+Mid(" +
                      c + "," + std::to_string(oldCode.size() + 1) + ") Where " +
                      SubtreeCondition(c, oldCode);
    if (!r.conditions[i].empty()) sql += " And " + r.conditions[i];
    db->execute(sql);
  }
  // A currency names its exchange gain or loss account by code, in the
  // double-entry accounts when the file has them, else in the ledger's: it
  // follows the account as its records do.
  const bool namesThisTable = m_nTableFlag != 0 || !db->tableExists("Subt");
  if (namesThisTable && db->tableExists("Wbt"))
    db->execute("Update Wbt Set HO=" + SqlQuote(newCode) + "+Mid(HO," +
                std::to_string(oldCode.size() + 1) + ") Where " + SubtreeCondition("HO", oldCode));
}

bool CZwSubt::HasSubAccounts(platform::db::Database* db) {
  // The account's own stored row matches too, so a count of 1 means it has no sub-accounts.
  return DaoQueryInt(db, "Select Count(*) From " + GetTableName() + " Where " +
                             SubtreeCondition("KNO", m_strValue[kKno])) > 1;
}

void CZwSubt::MergeEditValue(platform::db::Database* db, CQzData& flags, CQzData& values) {
  if (flags.m_strValue.size() <= kFz || values.m_strValue.size() <= kFz) return;
  if (flags.m_strValue[kFz] != "1") return;
  // Switching FZ to "0" is let through even for an account with sub-accounts; other values go on
  // to the check below, which clears the write flag.
  if (values.m_strValue[kFz] == "0") return;
  if (HasSubAccounts(db)) flags.m_strValue[kFz] = "0";
}

void CZwSubt::CopyForCodes(const std::vector<std::string>& codes,
                           std::vector<CZwSubt>& records) const {
  // Copying the whole record also carries the table flag, so the copies address the same table.
  records.assign(codes.size(), *this);
  for (std::size_t i = 0; i < codes.size(); ++i) records[i].m_strValue[kKno] = codes[i];
}

void CreateAccountTables(const std::string& table, platform::db::Database* db) {
  if (!db->tableExists(table)) {
    db->execute(StrFormat(
        "Create Table %s (KNO CHAR(25),NA CHAR(30),CLAS LONG,OP CHAR(1),FZ CHAR(1),FZN CHAR(10),"
        "DL CHAR(1),DLF LONG,DLW LONG,K0 CHAR(1),K1 CHAR(1),K2 CHAR(1),K3 CHAR(1),K4 CHAR(1))",
        table.c_str()));
    db->execute(StrFormat("CREATE INDEX %s ON %s(KNO)", table.c_str(), table.c_str()));
    db->execute(StrFormat("CREATE INDEX %s1 ON %s(CLAS,KNO)", table.c_str(), table.c_str()));
    return;
  }
  const bool hasDw = db->fieldExists(table, "DW");
  for (int i = 0; i < 5; ++i) {
    const std::string k = "K" + std::to_string(i);
    bool added = false;
    AddColumnIfMissing(db, table, k, "CHAR(1)", &added);
    // A column just added is Null in existing rows, hence the update to empty. K4 is left out
    // while DW exists, because it is filled from DW below.
    if (added && !(hasDw && i == 4))
      db->execute("Update " + table + " Set " + k + "=''");
  }
  if (hasDw) {
    // Must run before DW is dropped, its only source. Rows whose K4 already holds a mark keep it.
    if (db->fieldExists(table, "K4"))
      db->execute("Update " + table + " Set K4=iif(DW='1','9','') Where K4 Is Null Or K4=''");
    db->execute("Alter Table " + table + " Drop Column DW");
  }
}

// The name comes back without its trailing blanks.
std::string GetCurrencyName(const std::string& number, platform::db::Database* db) {
  // Both sides trimmed: another program may have padded the account's
  // number (" 12") as well as the currency's.
  return DaoQueryString(
      db, "Select RTrim(NA) From Wbt Where Trim(Wno)=" + SqlQuote(StrTrimSet(number, " ")));
}
