/*
 * Reads and writes rows of SysCsTab, building each SQL statement as text. An operation that takes
 * a database picks the argument or the record's own through Db() and passes that same pointer on
 * to nested calls, so a delete and the insert after it share one transaction. Reads go through
 * QZ_Dbset, whose integer and text columns arrive in separate arrays. The list methods store an
 * array as rows that share Cs, CsN and CsNa, with the element's position written at the front of
 * CsVal.
 */
#include "foundation/qz_sys_cs.h"

#include <algorithm>

#include "foundation/dao_query.h"
#include "foundation/qz_dbset.h"
#include "foundation/qz_format.h"
#include "platform/db/error.h"
#include "platform/text/gbk.h"
#include "platform/text/numbers.h"

namespace db = platform::db;

namespace {

// A text between single quotes in SQL, with every quote doubled.
std::string quoted(const std::string& s) {
  std::string out;
  out.reserve(s.size() + 2);
  for (char c : s) {
    // a'b becomes a''b, which SQL reads back as a'b; the enclosing quotes come from the caller's
    // format string.
    if (c == '\'') out += '\'';
    out += c;
  }
  return out;
}

}  // namespace

// Since the copy has no database, Insert's by-value parameter and the rows ReadAll pushes into its
// vector carry values only.
CQzSysCs::CQzSysCs(const CQzSysCs& other)
    : m_pDatabase(nullptr),
      m_nCs(other.m_nCs),
      m_nCsN(other.m_nCsN),
      m_strCsNa(other.m_strCsNa),
      m_strCsVal(other.m_strCsVal) {}

// m_pDatabase is left out on purpose: assigning a row to a connected record must not disconnect
// it.
CQzSysCs& CQzSysCs::operator=(const CQzSysCs& other) {
  m_nCs = other.m_nCs;
  m_nCsN = other.m_nCsN;
  m_strCsNa = other.m_strCsNa;
  m_strCsVal = other.m_strCsVal;
  return *this;
}

void CQzSysCs::Set(int cs, int csN, const std::string& name, const std::string& value) {
  m_nCs = cs;
  m_nCsN = csN;
  m_strCsNa = name;
  m_strCsVal = value;
}

// Resets the four row values but not m_pDatabase, so Read can clear a record and still use that
// record's own database.
void CQzSysCs::Clear() { Set(0, 0, {}, {}); }

std::string CQzSysCs::GetValue(int cs, int csN) const {
  if (!m_pDatabase) return {};
  return DaoQueryString(m_pDatabase, StrFormat("SELECT Rtrim(CsVal) FROM SysCsTab Where Cs=%d And CsN=%d", cs, csN));
}

double CQzSysCs::GetDouble(int cs, int csN) const {
  const std::string value = GetValue(cs, csN);
  // A missing row, an empty value and a stored "-1" give the same result, so a caller cannot tell
  // them apart.
  if (value.empty()) return -1;
  double d = 0;
  if (!platform::text::parseDouble(value, d)) return 0;
  return d;
}

void CQzSysCs::Delete(int cs, int csN, db::Database* database) const {
  db::Database* d = Db(database);
  if (!d) return;
  d->execute(StrFormat("Delete From SysCsTab Where Cs=%d And CsN=%d", cs, csN), true);
}

int CQzSysCs::Insert(CQzSysCs record, db::Database* database, int options) const {
  db::Database* d = Db(database);
  if (!d) return -1;
  // Names and values go through quoted() because they sit inside SQL literals; the two integers
  // need no such care.
  const std::string sql = StrFormat("Insert Into SysCsTab(Cs,CsN,CsNa,CsVal) Values(%d,%d,'%s','%s')", record.m_nCs,
                                    record.m_nCsN, quoted(record.m_strCsNa), quoted(record.m_strCsVal));
  return d->execute(sql, (options & kFailOnError) != 0) ? 1 : 0;
}

void CQzSysCs::Replace(const CQzSysCs& record, db::Database* database) const {
  db::Database* d = Db(database);
  if (!d) return;
  // Opened before the delete, so an exception from either statement leaves this block without
  // reaching commit().
  db::Transaction tx(*d);
  Delete(record.m_nCs, record.m_nCsN, d);
  // kFailOnError matters here: with options 0 a failed insert would only return 0, and the commit
  // below would keep the delete.
  Insert(record, d, kFailOnError);
  tx.commit();
}

int CQzSysCs::Read(int cs, int csN, CQzSysCs& record, db::Database* database) const {
  record.Clear();
  db::Database* d = Db(database);
  if (!d) return -1;
  // Two integer columns and two text columns. The computed Rtrim columns have no name of their own
  // and are addressed by position: the third column is Expr1002, the fourth Expr1003.
  QZ_Dbset rs(2, 0, 2, d);
  rs.m_strLongName = {"Cs", "CsN"};
  rs.m_strTextName = {"Expr1002", "Expr1003"};
  rs.Open(StrFormat("Select Cs,CsN,Rtrim(CsNa),Rtrim(CsVal) From SysCsTab Where Cs=%d And CsN=%d", cs, csN));
  if (rs.IsEOF()) return 0;
  record.Set(static_cast<int>(rs.m_lValue[0]), static_cast<int>(rs.m_lValue[1]), rs.m_strValue[0], rs.m_strValue[1]);
  return 1;
}

int CQzSysCs::ReadAll(int cs, std::vector<CQzSysCs>& records, db::Database* database) const {
  db::Database* d = Db(database);
  if (!d) return -1;
  QZ_Dbset rs(2, 0, 2, d);
  rs.m_strLongName = {"Cs", "CsN"};
  rs.m_strTextName = {"Expr1002", "Expr1003"};
  rs.Open(StrFormat("Select Cs,CsN,Rtrim(CsNa),Rtrim(CsVal) From SysCsTab Where Cs=%d Order By CsN", cs));
  // Counts only the rows added by this call, since records may already hold others.
  int n = 0;
  for (; !rs.IsEOF(); rs.MoveNext(), ++n) {
    CQzSysCs row;
    row.Set(static_cast<int>(rs.m_lValue[0]), static_cast<int>(rs.m_lValue[1]), rs.m_strValue[0], rs.m_strValue[1]);
    records.push_back(row);
  }
  return n;
}

void CQzSysCs::UpdateValue(int cs, int csN, const std::string& value, db::Database* database) const {
  db::Database* d = Db(database);
  if (!d) return;
  // An UPDATE that matches no row changes nothing, so a missing row is not created.
  d->execute(StrFormat("Update SysCsTab Set CsVal='%s' Where Cs=%d And CsN=%d", quoted(value), cs, csN), true);
}

int CQzSysCs::ReadList(int cs, int csN, int key, std::vector<std::string>& list, db::Database* database) const {
  list.clear();
  db::Database* d = Db(database);
  if (!d) return -1;
  QZ_Dbset rs(0, 0, 1, d);
  rs.m_strTextName = {"Expr1000"};
  // The key is compared as text because CsNa is a character column: key 12 matches '12'.
  rs.Open(StrFormat("Select Rtrim(CsVal) From SysCsTab Where Cs=%d And CsN=%d And CsNa='%d' Order By CsVal", cs, csN,
                    key));
  for (; !rs.IsEOF(); rs.MoveNext()) {
    const std::string& v = rs.m_strValue[0];
    // Drops the three index characters; min keeps substr from throwing when a stored value is
    // shorter than three.
    list.push_back(v.substr(std::min<std::size_t>(3, v.size())));
  }
  return static_cast<int>(list.size());
}

void CQzSysCs::CheckList(const std::vector<std::string>& list) {
  // Indexes 0 to 999 fit in three characters. Padded with blanks they also sort as text in numeric
  // order: "  9" comes before " 10".
  if (list.size() > static_cast<std::size_t>(kMaxListElements)) {
    throw db::Error(db::errc::kFieldTooSmall,
                    StrFormat("列表有%d项，超过了可以保存的%d项。", static_cast<int>(list.size()), kMaxListElements));
  }
  for (std::size_t i = 0; i < list.size(); ++i) {
    // Three index bytes plus 197 fill the 200 of CsVal. 98 Chinese characters take 196 bytes and
    // fit; 99 take 198 and do not. Width is measured before quotes are doubled, as a doubled quote
    // is stored as one.
    if (platform::text::gbkWidth(list[i]) > kMaxListElementWidth) {
      throw db::Error(db::errc::kFieldTooSmall, StrFormat("列表第%d项太长，最多可以保存%d个字节（一个汉字两个字节）。",
                                                          static_cast<int>(i) + 1, kMaxListElementWidth));
    }
  }
}

void CQzSysCs::InsertList(int cs, int csN, int key, const std::vector<std::string>& list, db::Database* database) const {
  // Uses only the argument and never falls back to m_pDatabase. An empty list writes nothing.
  if (!database || list.empty()) return;
  CheckList(list);
  db::Transaction tx(*database);
  for (std::size_t i = 0; i < list.size(); ++i) {
    database->execute(StrFormat("Insert Into SysCsTab(Cs,CsN,CsNa,CsVal) Values(%d,%d,'%d','%3d%s')", cs, csN, key,
                                static_cast<int>(i), quoted(list[i])),
                      true);
  }
  tx.commit();
}

void CQzSysCs::DeleteList(int cs, int csN, int key, db::Database* database) const {
  db::Database* d = Db(database);
  if (!d) return;
  d->execute(StrFormat("Delete From SysCsTab Where Cs=%d And CsN=%d And CsNa='%d'", cs, csN, key), true);
}

void CQzSysCs::ReplaceList(int cs, int csN, int key, const std::vector<std::string>& list,
                           db::Database* database) const {
  db::Database* d = Db(database);
  if (!d) return;
  // Checked before the delete, so a refused list throws while the stored rows are untouched. An
  // empty list passes and simply removes them.
  CheckList(list);
  db::Transaction tx(*d);
  DeleteList(cs, csN, key, d);
  InsertList(cs, csN, key, list, d);
  tx.commit();
}
