#include "foundation/qz_data.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <unordered_map>

#include "foundation/dao_query.h"
#include "foundation/qz_data_access.h"
#include "foundation/qz_dbset.h"
#include "foundation/qz_format.h"
#include "foundation/qz_number.h"
#include "foundation/qz_string.h"
#include "foundation/value_check.h"
#include "platform/db/database.h"
#include "platform/db/sql_functions.h"
#include "platform/db/error.h"
#include "platform/db/recordset.h"
#include "platform/text/ascii.h"
#include "platform/services/services.h"
#include "platform/text/gbk.h"

using platform::db::Database;

namespace {

constexpr char kLevelSeparator = '-';

// Number of levels of a code: its parts when split at "-".
int CodeLevel(std::string_view code) { return GetFieldCount(code, kLevelSeparator); }

// The code one level up: the part before the last "-" (empty at the top).
std::string ParentCode(std::string_view code) {
  const auto pos = code.rfind(kLevelSeparator);
  return pos == std::string_view::npos ? std::string() : std::string(code.substr(0, pos));
}

int CharLength(std::string_view text) {
  return static_cast<int>(platform::text::charCount(text));
}

std::string TrimRightBlanks(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\r' ||
                     text[end - 1] == '\n'))
    --end;
  return std::string(text.substr(0, end));
}

std::string Join(const std::vector<std::string>& parts, std::string_view glue) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += glue;
    out += parts[i];
  }
  return out;
}

using platform::text::equalsIgnoreAsciiCase;

void ShowMessage(const std::string& text) {
  platform::messageBox(text, "", platform::MsgButtons::Ok, platform::MsgIcon::None);
}

const std::string kCopyPrefix = "复件：";

// Gives a record the array sizes of another of its kind (a record handed
// in by a caller may be an empty one).
void SizeLike(CQzData& record, const CQzData& like) {
  record.m_lValue.resize(like.m_lValue.size());
  record.m_dValue.resize(like.m_dValue.size());
  record.m_strValue.resize(like.m_strValue.size());
}

}  // namespace

std::string SqlQuote(std::string_view value) {
  std::string out = "'";
  for (char c : value) {
    if (c == '\'') out += '\'';
    out += c;
  }
  out += '\'';
  return out;
}

std::string SqlLikeLiteral(std::string_view value) {
  std::string out;
  for (char c : value) {
    if (c == '*' || c == '?' || c == '#' || c == '[') {
      out += '[';
      out += c;
      out += ']';
    } else {
      out += c;
    }
  }
  return out;
}

void CQzFieldRule::Set(const std::string& caption, const std::string& type, int first,
                       int second, int mayBeEmpty) {
  m_strCaption = caption;
  m_strType = type;
  m_nFirst = first;
  m_nSecond = second;
  m_bMayBeEmpty = mayBeEmpty;
}

// The resolved description of the table.
struct CQzData::Description {
  std::string table;
  CQzTableInfo info;
  std::string separator;
  std::vector<std::string> names;
  std::vector<int> keyFlags;

  int fieldCount() const { return info.m_nLongs + info.m_nDoubles + info.m_nTexts; }
  // Field number of a text field.
  int textField(int text) const { return info.m_nLongs + info.m_nDoubles + text; }
  const std::string& codeName() const { return names[textField(info.m_nCode)]; }
};

namespace {

// Keeps a record's values and puts them back at the end of a scope, so that
// an operation can run the engine's hooks on other values of the same kind
// without disturbing the record the caller holds.
class KeepValues {
 public:
  explicit KeepValues(CQzData& record) : record_(record), saved_(record) {}
  ~KeepValues() { record_.CopyFrom(saved_); }
  KeepValues(const KeepValues&) = delete;
  KeepValues& operator=(const KeepValues&) = delete;

 private:
  CQzData& record_;
  CQzData saved_;
};

}  // namespace

CQzData::Description CQzData::Describe() {
  Description d;
  GetTableInfo(d.table, d.info, d.separator, d.names, d.keyFlags);
  return d;
}

std::string CQzData::CodeOf(const Description& d) const {
  if (d.info.m_nCode < 0) return {};
  return m_strValue[static_cast<std::size_t>(d.info.m_nCode)];
}

// ---- hooks: defaults ----

void CQzData::Clear() {
  for (auto& v : m_lValue) v = 0;
  for (auto& v : m_dValue) v = 0.0;
  for (auto& v : m_strValue) v.clear();
}

void CQzData::GetTableDef(std::string&, std::vector<std::string>&) {}
void CQzData::InitFields() {}
void CQzData::GetReferenceQueries(std::vector<std::string>&) {}
void CQzData::UpdateReferences(Database*, CQzData&) {}
void CQzData::GetFieldRules(std::vector<CQzFieldRule>&) {}
void CQzData::MergeEditValue(Database*, CQzData&, CQzData&) {}
bool CQzData::CheckFieldValue(CQzFieldRule&) { return true; }

bool CQzData::IsSameValues(const CQzData& other) {
  const Description d = Describe();
  const int nl = d.info.m_nLongs, nd = d.info.m_nDoubles;
  if (other.m_lValue.size() != m_lValue.size() || other.m_dValue.size() != m_dValue.size() ||
      other.m_strValue.size() != m_strValue.size())
    return false;
  for (int i = 0; i < d.fieldCount(); ++i) {
    if (!d.keyFlags[static_cast<std::size_t>(i)]) continue;
    if (i < nl) {
      if (m_lValue[static_cast<std::size_t>(i)] != other.m_lValue[static_cast<std::size_t>(i)])
        return false;
    } else if (i < nl + nd) {
      const auto k = static_cast<std::size_t>(i - nl);
      if (std::fabs(m_dValue[k] - other.m_dValue[k]) >= 1e-7) return false;
    } else {
      const auto k = static_cast<std::size_t>(i - nl - nd);
      if (m_strValue[k] != other.m_strValue[k]) return false;
    }
  }
  return true;
}

std::string CQzData::BuildWhere(const CQzTableInfo& info, const std::string& separator,
                                const std::vector<std::string>& names,
                                const std::vector<int>& keyFlags, int mode) {
  const int nl = info.m_nLongs, nd = info.m_nDoubles;
  const int count = nl + nd + info.m_nTexts;
  const std::string sep = SqlLikeLiteral(separator);
  std::vector<std::string> conditions;
  for (int i = 0; i < count; ++i) {
    if (!keyFlags[static_cast<std::size_t>(i)]) continue;
    const std::string& n = names[static_cast<std::size_t>(i)];
    if (i < nl) {
      conditions.push_back(StrFormat("%s=%d", n, m_lValue[static_cast<std::size_t>(i)]));
      continue;
    }
    if (i < nl + nd) {
      conditions.push_back(StrFormat("%s=%lf", n, m_dValue[static_cast<std::size_t>(i - nl)]));
      continue;
    }
    const int t = i - nl - nd;
    const std::string& v = m_strValue[static_cast<std::size_t>(t)];
    if (t != info.m_nCode || (mode != 1 && mode != 2)) {
      conditions.push_back(n + "=" + SqlQuote(v));
      continue;
    }
    // Codes go into Like patterns as literals: a code holding a wildcard
    // selects only its own subtree.
    const std::string below = SqlQuote(SqlLikeLiteral(v) + sep + "*");
    if (mode == 1) {
      if (v.empty()) continue;
      conditions.push_back(StrFormat("(%s=%s Or %s Like %s)", n, SqlQuote(v), n, below));
    } else if (v.empty()) {
      // A record another program left without a level is at the level its
      // code gives, so that it is listed (and counted) at all.
      if (info.m_nLevel >= 0)
        conditions.push_back(StrFormat("(%s=1 Or (%s Is Null And %s Not Like %s))",
                                       names[static_cast<std::size_t>(info.m_nLevel)],
                                       names[static_cast<std::size_t>(info.m_nLevel)], n,
                                       SqlQuote("*" + sep + "*")));
      else  // the top level without a level field: codes without a separator
        conditions.push_back(StrFormat("%s Not Like %s", n, SqlQuote("*" + sep + "*")));
    } else if (info.m_nLevel < 0) {
      conditions.push_back(StrFormat("%s Like %s And %s Not Like %s", n, below, n,
                                     SqlQuote(SqlLikeLiteral(v) + sep + "*" + sep + "*")));
    } else {
      const std::string& level = names[static_cast<std::size_t>(info.m_nLevel)];
      conditions.push_back(StrFormat("%s Like %s And (%s=%d Or (%s Is Null And %s Not Like %s))", n,
                                     below, level, CodeLevel(v) + 1, level, n,
                                     SqlQuote(SqlLikeLiteral(v) + sep + "*" + sep + "*")));
    }
  }
  if (conditions.empty()) return {};
  return "Where " + Join(conditions, " And ");
}

std::string CQzData::BuildOrderBy(int codeIndex, const std::string& separator,
                                  const std::vector<std::string>& names, int mode) {
  if (mode == 0 || codeIndex < 0) return {};
  const std::size_t field = m_lValue.size() + m_dValue.size() + static_cast<std::size_t>(codeIndex);
  if (field >= names.size() || static_cast<std::size_t>(codeIndex) >= m_strValue.size()) return {};
  const std::string& n = names[field];
  if (mode == 2 && !separator.empty()) {
    const std::string& c = m_strValue[static_cast<std::size_t>(codeIndex)];
    const int start = c.empty() ? 1 : CharLength(c) + CharLength(separator) + 1;
    const std::string m = StrFormat("Mid(%s,%d)", n, start);
    const std::string i = StrFormat("Instr(1,%s,%s,0)", m, SqlQuote(separator));
    const std::string e = StrFormat("iif(%s>0,%s,1000)", i, i);
    return StrFormat("Order By Val(Rtrim(Mid(%s,1,%s-1)))", m, e);
  }
  return "Order By " + n;
}

bool CQzData::IsReferenced(Database* db) { return IsReferencedExcept(db, {}); }

bool CQzData::IsReferencedExcept(Database* db, const std::vector<std::string>& except) {
  std::vector<std::string> queries;
  GetReferenceQueries(queries);
  for (const std::string& q : queries) {
    const std::size_t end = q.find_first_of(" \t\r\n");
    const std::string_view first = std::string_view(q).substr(0, end);
    bool skip = false;
    for (const std::string& name : except)
      if (equalsIgnoreAsciiCase(first, name)) skip = true;
    if (skip) continue;
    if (DaoQueryInt(db, "Select Count(*) From " + q) > 0) return true;
  }
  return false;
}

// ---- record and description ----

void CQzData::CopyFrom(const CQzData& other) {
  if (this == &other) return;
  m_lValue = other.m_lValue;
  m_dValue = other.m_dValue;
  m_strValue = other.m_strValue;
  m_nFlag = other.m_nFlag;
}

void CQzData::GetTableInfo(std::string& table, CQzTableInfo& info, std::string& separator,
                           std::vector<std::string>& names, std::vector<int>& keyFlags) {
  InitFields();
  info = CQzTableInfo{};
  info.m_nLongs = static_cast<int>(m_lValue.size());
  info.m_nDoubles = static_cast<int>(m_dValue.size());
  info.m_nTexts = static_cast<int>(m_strValue.size());
  const int count = info.m_nLongs + info.m_nDoubles + info.m_nTexts;
  table.clear();
  separator.clear();
  names.assign(static_cast<std::size_t>(count), std::string());
  keyFlags.assign(static_cast<std::size_t>(count), 0);
  GetTableDef(table, names);
  names.resize(static_cast<std::size_t>(count));

  for (int i = 0; i < count; ++i) {
    std::string name = StrTrimSet(names[static_cast<std::size_t>(i)], " \t\r\n");
    const bool isLong = i < info.m_nLongs;
    const bool isText = i >= info.m_nLongs + info.m_nDoubles;
    const int text = i - info.m_nLongs - info.m_nDoubles;
    int& key = keyFlags[static_cast<std::size_t>(i)];
    if (!name.empty() && name[0] == '#') {
      key = 1;
      name.erase(0, 1);
      const std::size_t second = name.find('#');
      if (info.m_nCode < 0 && second != std::string::npos) {
        const std::string sep = name.substr(0, second);
        name.erase(0, second + 1);
        if (isText) {
          info.m_nCode = text;
          separator = sep;
        }
      }
    } else if (!name.empty() && name[0] == '?' && info.m_nName < 0) {
      name.erase(0, 1);
      if (isText) info.m_nName = text;
    } else if (!name.empty() && name[0] == '|' && info.m_nLevel < 0) {
      name.erase(0, 1);
      if (isLong) info.m_nLevel = i;
    }
    names[static_cast<std::size_t>(i)] = StrTrimSet(name, " \t\r\n");
  }
}

void CQzData::CopyFieldsWithFlag(const CQzData& source, const std::vector<int>& keyFlags,
                                 int flag) {
  const std::size_t nl = m_lValue.size(), nd = m_dValue.size(), nt = m_strValue.size();
  for (std::size_t i = 0; i < nl + nd + nt && i < keyFlags.size(); ++i) {
    if (keyFlags[i] != flag) continue;
    if (i < nl) {
      if (i < source.m_lValue.size()) m_lValue[i] = source.m_lValue[i];
    } else if (i < nl + nd) {
      if (i - nl < source.m_dValue.size()) m_dValue[i - nl] = source.m_dValue[i - nl];
    } else if (i - nl - nd < source.m_strValue.size()) {
      m_strValue[i - nl - nd] = source.m_strValue[i - nl - nd];
    }
  }
}

std::string CQzData::JoinFieldNames(const std::vector<std::string>& names) {
  return Join(names, ",");
}

std::string CQzData::FormatValues() const {
  // A value read empty (NULL, held as the null marker) is written empty
  // again: written as a number, the marker would become a value.
  std::vector<std::string> values;
  for (long v : m_lValue)
    values.push_back(v == platform::db::kNullLong ? "Null" : StrFormat("%d", v));
  for (double v : m_dValue)
    values.push_back(v == platform::db::kNullDouble ? "Null" : StrFormat("%lf", v));
  for (const std::string& v : m_strValue) values.push_back(SqlQuote(v));
  return Join(values, ",");
}

std::string CQzData::BuildSetClause(const CQzData& old, const CQzTableInfo& info,
                                    const std::vector<std::string>& names,
                                    const std::vector<int>& changeFlags) const {
  const int nl = info.m_nLongs, nd = info.m_nDoubles;
  const int count = nl + nd + info.m_nTexts;
  std::string oldCode, newCode;
  if (info.m_nCode >= 0) {
    oldCode = old.m_strValue[static_cast<std::size_t>(info.m_nCode)];
    newCode = m_strValue[static_cast<std::size_t>(info.m_nCode)];
  }
  std::vector<std::string> sets;
  for (int i = 0; i < count; ++i) {
    const std::string& n = names[static_cast<std::size_t>(i)];
    if (i == info.m_nLevel && info.m_nCode >= 0) {
      sets.push_back(StrFormat("%s=%s+(%d)", n, n, CodeLevel(newCode) - CodeLevel(oldCode)));
      continue;
    }
    if (!changeFlags[static_cast<std::size_t>(i)]) continue;
    if (i < nl) {
      sets.push_back(StrFormat("%s=%d", n, m_lValue[static_cast<std::size_t>(i)]));
    } else if (i < nl + nd) {
      sets.push_back(StrFormat("%s=%lf", n, m_dValue[static_cast<std::size_t>(i - nl)]));
    } else {
      const int t = i - nl - nd;
      const std::string& v = m_strValue[static_cast<std::size_t>(t)];
      if (t == info.m_nCode) {
        if (v.empty()) continue;
        sets.push_back(
            StrFormat("%s=%s+Mid(%s,%d)", n, SqlQuote(v), n, CharLength(oldCode) + 1));
      } else {
        sets.push_back(n + "=" + SqlQuote(v));
      }
    }
  }
  if (sets.empty()) return {};
  return "Set " + Join(sets, ",");
}

void CQzData::SetRecordsetNames(QZ_Dbset& rs, const CQzTableInfo& info,
                                const std::vector<std::string>& names) {
  for (int i = 0; i < info.m_nLongs; ++i)
    rs.m_strLongName[static_cast<std::size_t>(i)] = names[static_cast<std::size_t>(i)];
  for (int i = 0; i < info.m_nDoubles; ++i)
    rs.m_strDoubleName[static_cast<std::size_t>(i)] =
        names[static_cast<std::size_t>(info.m_nLongs + i)];
  for (int i = 0; i < info.m_nTexts; ++i)
    rs.m_strTextName[static_cast<std::size_t>(i)] =
        names[static_cast<std::size_t>(info.m_nLongs + info.m_nDoubles + i)];
}

int CQzData::Select(Database* db, int mode, int order) {
  Description d = Describe();
  const std::string sql =
      "Select " + JoinFieldNames(d.names) + " From " + d.table + " " +
      BuildWhere(d.info, d.separator, d.names, d.keyFlags, mode) + " " +
      (order ? BuildOrderBy(d.info.m_nCode, d.separator, d.names, mode) : std::string());
  try {
    QZ_Dbset rs(d.info.m_nLongs, d.info.m_nDoubles, d.info.m_nTexts, db);
    SetRecordsetNames(rs, d.info, d.names);
    rs.Open(sql);
    if (rs.IsEOF()) return 0;
    m_lValue = rs.m_lValue;
    m_dValue = rs.m_dValue;
    m_strValue = rs.m_strValue;
    rs.MoveLast();
    return static_cast<int>(rs.GetRecordCount());
  } catch (const platform::db::Error& e) {
    // A file another program holds is no missing record: the caller stops
    // and its command says the file is busy.
    if (platform::db::isBusy(e)) throw;
    platform::errorBox("错误1：\n" + sql);
    return 0;
  }
}

int CQzData::SelectAll(Database* db, std::vector<CQzData>& records, int mode,
                       const std::string& where, const std::string& orderBy) {
  Description d = Describe();
  const std::string sql =
      "Select " + JoinFieldNames(d.names) + " From " + d.table + " " +
      (where.empty() ? BuildWhere(d.info, d.separator, d.names, d.keyFlags, mode) : where) + " " +
      (orderBy.empty() ? BuildOrderBy(d.info.m_nCode, d.separator, d.names, mode) : orderBy);
  QZ_Dbset rs(d.info.m_nLongs, d.info.m_nDoubles, d.info.m_nTexts, db);
  SetRecordsetNames(rs, d.info, d.names);
  try {
    rs.Open(sql);
  } catch (const platform::db::Error& e) {
    if (platform::db::isBusy(e)) throw;  // as in Select
    platform::errorBox("错误2：\n" + sql);
    return 0;
  }
  int count = 0;
  while (!rs.IsEOF()) {
    m_lValue = rs.m_lValue;
    m_dValue = rs.m_dValue;
    m_strValue = rs.m_strValue;
    records.push_back(*this);
    ++count;
    try {
      rs.MoveNext();
    } catch (const platform::db::Error& e) {
      if (platform::db::isBusy(e)) throw;
      platform::errorBox("移动记录指针出错！");
      break;
    }
  }
  return count;
}

bool CQzData::CheckFields(bool message) {
  Description d = Describe();
  std::vector<CQzFieldRule> rules(static_cast<std::size_t>(d.fieldCount()));
  for (std::size_t i = 0; i < rules.size(); ++i) rules[i].m_strField = d.names[i];
  GetFieldRules(rules);
  const int nl = d.info.m_nLongs, nd = d.info.m_nDoubles;
  for (int i = 0; i < d.fieldCount() && i < static_cast<int>(rules.size()); ++i) {
    CQzFieldRule& rule = rules[static_cast<std::size_t>(i)];
    std::string text;
    // An empty number (NULL, held as the null marker) gives the empty text,
    // as 0 does.
    if (i < nl && m_lValue[static_cast<std::size_t>(i)] == platform::db::kNullLong) {
    } else if (i >= nl && i < nl + nd &&
               m_dValue[static_cast<std::size_t>(i - nl)] == platform::db::kNullDouble) {
    } else if (i < nl) {
      text = StrRemoveSet(FormatIntNumber(static_cast<int>(m_lValue[static_cast<std::size_t>(i)]),
                                          0, 0, 6, 0),
                          ",");
    } else if (i < nl + nd) {
      // A width pads the number with blanks; the value text is the number.
      text = StrTrimSet(StrRemoveSet(FormatNumber(m_dValue[static_cast<std::size_t>(i - nl)],
                                                  rule.m_nFirst, rule.m_nSecond, 0, 0),
                                     ","),
                        " ");
    } else {
      text = TrimRightBlanks(m_strValue[static_cast<std::size_t>(i - nl - nd)]);
      if (text.empty() && !rule.m_bMayBeEmpty) {
        if (message) ShowMessage("“" + rule.m_strCaption + "”不能为空！");
        return false;
      }
    }
    rule.m_strText = text;
    if (!CheckValueByType(text, "", 0, rule.m_strType, rule.m_nFirst, rule.m_nSecond,
                          ValueCheckMode::Final) ||
        !CheckFieldValue(rule)) {
      if (message) ShowMessage(rule.m_strCaption + " ：“" + text + "”不合适！");
      return false;
    }
  }
  return true;
}

// ---- editing operations ----

int CQzData::SelectOther(Database* db, CQzData& record, int mode, int order) {
  KeepValues keep(*this);
  CopyFrom(record);
  const int n = Select(db, mode, order);
  record.CopyFrom(*this);
  return n;
}

int CQzData::CountKey(Database* db, int mode) {
  CQzData copy(*this);
  return SelectOther(db, copy, mode, 1);
}

int CQzData::InsertRecord(int /*options*/, Database* db) {
  const Description d = Describe();
  if (d.info.m_nLevel >= 0 && d.info.m_nCode >= 0)
    m_lValue[static_cast<std::size_t>(d.info.m_nLevel)] = CodeLevel(CodeOf(d));
  qz_data_access::ExecuteRefusable(db, "Insert Into " + d.table + "(" + JoinFieldNames(d.names) +
                                           ") Values (" + FormatValues() + ")");
  return CountKey(db, 0);
}

void CQzData::UpdateDescendants(Database* db, const CQzData& old) {
  const Description d = Describe();
  if (d.info.m_nLevel >= 0 && d.info.m_nCode >= 0)
    m_lValue[static_cast<std::size_t>(d.info.m_nLevel)] = CodeLevel(CodeOf(d));
  // An empty old code has no subtree of its own: its "subtree" would be the
  // whole table.
  if (d.info.m_nCode >= 0 && old.m_strValue[static_cast<std::size_t>(d.info.m_nCode)].empty())
    return;
  const std::string set = BuildSetClause(old, d.info, d.names, d.keyFlags);
  if (set.empty()) return;
  std::string where;
  {
    KeepValues keep(*this);
    CopyFrom(old);
    where = BuildWhere(d.info, d.separator, d.names, d.keyFlags, 1);
  }
  db->execute("Update " + d.table + " " + set + " " + where, true);
}

void CQzData::DeleteWhere(int /*options*/, int mode, Database* db) {
  const Description d = Describe();
  const std::string where = BuildWhere(d.info, d.separator, d.names, d.keyFlags, mode);
  // Without a condition the statement would empty the table.
  if (where.empty()) return;
  qz_data_access::ExecuteRefusable(db, "Delete From " + d.table + " " + where);
}

bool CQzData::Insert(Database* db, bool message) {
  if (!CheckFields(message)) return false;
  const Description d = Describe();
  int n = 0;
  {
    platform::db::Transaction tx(*db);
    n = InsertRecord(1, db);
    if (n == 1) {
      const std::string parent = d.info.m_nCode >= 0 ? ParentCode(CodeOf(d)) : std::string();
      if (!parent.empty()) {
        // The first child takes over the rows of other tables that used
        // its parent's code. It is the first only when nothing else is
        // below the parent: a sub-account whose level was left empty is not
        // among the children the level selects, and its rows would move
        // below the new code, where no account has them.
        CQzData probe(*this);
        probe.m_strValue[static_cast<std::size_t>(d.info.m_nCode)] = parent;
        CQzData itself(probe);
        const int below = SelectOther(db, probe, 1, 0) - SelectOther(db, itself, 0, 0);
        if (below == 1) {
          CQzData parentRecord(*this);
          parentRecord.m_strValue[static_cast<std::size_t>(d.info.m_nCode)] = parent;
          SelectOther(db, parentRecord, 0, 0);
          UpdateReferences(db, parentRecord);
        }
      }
      tx.commit();
      return true;
    }
  }
  if (message) ShowMessage(n == 0 ? "插入失败，可能是某些字段不合要求！" : "产生重码，不能插入！");
  return false;
}

bool CQzData::Modify(Database* db, const CQzData& old, bool message) {
  const Description d = Describe();
  if (d.info.m_nCode < 0) return false;
  if (!CheckFields(message)) return false;
  const auto code = static_cast<std::size_t>(d.info.m_nCode);
  CQzData stored(old);
  SizeLike(stored, *this);
  const std::string oldCode = stored.m_strValue[code];
  const std::string newCode = m_strValue[code];

  if (SelectOther(db, stored, 0, 0) == 0) {
    if (message) ShowMessage("源对象“" + oldCode + "”已不存在，不能修改！");
    return false;
  }

  int longest = 0;
  {
    KeepValues keep(*this);
    CopyFrom(stored);
    longest = GetMaxCodeLength(db);
  }
  const int limit = CodeWidthLimit(d);
  if (limit > 0 && limit < longest + platform::text::gbkWidth(newCode) -
                               platform::text::gbkWidth(oldCode)) {
    if (message) ShowMessage("源对象“" + oldCode + "”修改成“" + newCode + "”后代码超长，不能修改！");
    return false;
  }
  return ModifyInTransaction(db, stored, message);
}

bool CQzData::ModifyInTransaction(Database* db, const CQzData& old, bool message) {
  const Description d = Describe();
  const std::string newCode = CodeOf(d);
  const bool sameKey = IsSameValues(old);
  std::string refusal;
  {
    platform::db::Transaction tx(*db);
    // A delete the file refuses (a constraint or rule kept in it) leaves the
    // record where it was: that is said as what it is, not as the new code
    // being taken.
    std::string kept;
    {
      KeepValues keep(*this);
      CopyFrom(old);
      DeleteWhere(1, 0, db);
      if (CountKey(db, 0) > 0) kept = d.info.m_nCode >= 0 ? CodeOf(d) : newCode;
    }
    if (!kept.empty()) {
      refusal = "“" + kept + "”修改失败，数据文件拒绝修改该项！";
    } else if (CountKey(db, 0) > 0) {
      refusal = "目标代码“" + newCode + "”产生重码，不能修改！";
    } else {
      // The descendants move before the record is written again, so that a
      // record moved below its own former code is not re-coded itself.
      if (!sameKey) UpdateDescendants(db, old);
      const int n = InsertRecord(1, db);
      if (n == 1) {
        if (!sameKey) {
          CQzData formerly(old);
          UpdateReferences(db, formerly);
        }
        tx.commit();
        return true;
      }
      refusal = n == 0 ? "修改失败，可能是某些字段不合要求！"
                       : "目标代码“" + newCode + "”产生重码，不能修改！";
    }
  }
  if (message) ShowMessage(refusal);
  return false;
}

int CQzData::CodeWidthLimit(const Description& d) {
  if (d.info.m_nCode < 0) return 0;
  std::vector<CQzFieldRule> rules(static_cast<std::size_t>(d.fieldCount()));
  for (std::size_t i = 0; i < rules.size(); ++i) rules[i].m_strField = d.names[i];
  GetFieldRules(rules);
  const auto field = static_cast<std::size_t>(d.textField(d.info.m_nCode));
  return field < rules.size() ? rules[field].m_nSecond : 0;
}

int CQzData::GetMaxCodeLength(Database* db) {
  const Description d = Describe();
  if (d.info.m_nCode < 0) return 0;
  return DaoQueryInt(
      db, StrFormat("Select Max(Len(RTrim(%s))) From %s %s", d.codeName(), d.table,
                    BuildWhere(d.info, d.separator, d.names, d.keyFlags, 1)));
}

int CQzData::CheckDelete(Database* db, std::string& message) {
  if (!IsReferenced(db)) return 1;
  const Description d = Describe();
  const std::string code = CodeOf(d);
  message = "“" + code + "”已被引用，不能删除！";
  if (d.info.m_nCode < 0) return 0;
  const std::string parent = ParentCode(code);
  CQzData probe(*this);
  probe.m_strValue[static_cast<std::size_t>(d.info.m_nCode)] = parent;
  const int siblings = SelectOther(db, probe, 2, 1);
  if (siblings == 0) {
    message = "“" + code + "”已不存在！";
    return 0;
  }
  // A referenced top-level code has no parent to merge into.
  if (parent.empty()) return 0;
  return siblings == 1 ? 2 : 0;
}

bool CQzData::DeleteCode(Database* db, bool message) {
  std::string text;
  const int r = CheckDelete(db, text);
  if (r == 0) {
    if (message) ShowMessage(text);
    return false;
  }
  const Description d = Describe();
  if (r == 1) {
    bool gone = false;
    {
      platform::db::Transaction tx(*db);
      DeleteWhere(1, 1, db);
      // A statement the file refuses (a constraint or rule kept in it)
      // deletes nothing and is not an error of the file: counted, so that
      // it is not taken for a delete.
      gone = CountKey(db, 1) == 0;
      if (gone) tx.commit();
    }
    if (!gone && message)
      ShowMessage("“" + CodeOf(d) + "”删除失败，数据文件拒绝删除该项或其下级！");
    return gone;
  }
  // Merge: the code is referenced and its parent's only child, so the
  // parent record goes and the child (with its subtree and the rows that
  // refer to them) takes the parent's code and name.
  if (d.info.m_nCode < 0) return false;
  const auto code = static_cast<std::size_t>(d.info.m_nCode);
  Select(db, 0, 0);
  const CQzData child(*this);
  CQzData parent(*this);
  parent.m_strValue[code] = ParentCode(child.m_strValue[code]);
  if (parent.m_strValue[code].empty() || SelectOther(db, parent, 0, 0) == 0) {
    if (message) ShowMessage("“" + child.m_strValue[code] + "”已被引用，不能删除！");
    return false;
  }
  bool merged = false;
  {
    platform::db::Transaction tx(*db);
    {
      KeepValues keep(*this);
      CopyFrom(parent);
      DeleteWhere(1, 0, db);
    }
    m_strValue[code] = parent.m_strValue[code];
    if (d.info.m_nName >= 0)
      m_strValue[static_cast<std::size_t>(d.info.m_nName)] =
          parent.m_strValue[static_cast<std::size_t>(d.info.m_nName)];
    merged = Modify(db, child, true);
    if (merged) tx.commit();
  }
  if (!merged) CopyFrom(child);
  return merged;
}

bool CQzData::Paste(Database* targetDb, Database* sourceDb, const CQzData& source, bool message) {
  const Description d = Describe();
  std::vector<CQzData> records;
  CQzData sourceRecord(source);
  SizeLike(sourceRecord, *this);
  {
    KeepValues keep(*this);
    CopyFrom(sourceRecord);
    SelectAll(sourceDb, records, 1, {}, d.info.m_nCode >= 0 ? "Order By " + d.codeName() : "");
  }
  const std::string sourceCode = sourceRecord.CodeOf(d);
  if (records.empty()) {
    ShowMessage("源对象“" + sourceCode + "”已不存在，不能粘贴！");
    return false;
  }
  const std::string target = CodeOf(d);
  if (CountKey(targetDb, 0) == 0) {
    CopyFieldsWithFlag(records[0], d.keyFlags, 0);
  } else {
    if (targetDb->name() != sourceDb->name() || !IsSameValues(sourceRecord)) {
      if (message) ShowMessage("目标对象“" + target + "”已存在，不能覆盖！");
      return false;
    }
    CopyFieldsWithFlag(records[0], d.keyFlags, 0);
    // A copy in place: a sibling with the next free code, named as a copy.
    if (d.info.m_nCode >= 0) {
      m_strValue[static_cast<std::size_t>(d.info.m_nCode)] = ParentCode(target);
      const std::string next = GetNextCode(targetDb);
      if (next.empty()) {
        if (message) ShowMessage("源对象“" + sourceCode + "”所在层级已无可用的新代码，不能粘贴！");
        return false;
      }
      m_strValue[static_cast<std::size_t>(d.info.m_nCode)] = next;
    }
    if (d.info.m_nName >= 0) {
      std::string& name = m_strValue[static_cast<std::size_t>(d.info.m_nName)];
      if (name.compare(0, kCopyPrefix.size(), kCopyPrefix) != 0) name = kCopyPrefix + name;
      // The prefix must not make the name wider than its field allows (its
      // rule's first number): the copy would be refused. The end of the
      // name gives way, never half a character.
      std::vector<CQzFieldRule> rules(static_cast<std::size_t>(d.fieldCount()));
      for (std::size_t i = 0; i < rules.size(); ++i) rules[i].m_strField = d.names[i];
      GetFieldRules(rules);
      const auto field = static_cast<std::size_t>(d.textField(d.info.m_nName));
      const int width = field < rules.size() ? rules[field].m_nFirst : 0;
      if (width > 0 && platform::text::gbkWidth(name) > width)
        name = platform::text::cutToWidth(name, width);
    }
  }
  const std::string placed = CodeOf(d);
  const std::string sourceTop = records[0].CodeOf(d);
  // The subtree goes in whole or not at all as far as its place decides: a
  // place at which its longest code would grow past the code's width is
  // refused before anything is written.
  if (d.info.m_nCode >= 0) {
    int longest = 0;
    for (const CQzData& r : records)
      longest = std::max(longest, platform::text::gbkWidth(TrimRightBlanks(r.CodeOf(d))));
    const int limit = CodeWidthLimit(d);
    if (limit > 0 && limit < longest + platform::text::gbkWidth(placed) -
                                 platform::text::gbkWidth(TrimRightBlanks(sourceTop))) {
      if (message)
        ShowMessage("源对象“" + sourceCode + "”粘贴到“" + placed + "”后代码超长，不能粘贴！");
      return false;
    }
  }
  platform::db::Transaction tx(*targetDb);
  if (!Insert(targetDb, message)) return false;
  const CQzData top(*this);
  // A refused record does not stop the others, but the records below it
  // stay out too: they would hang below a code that is not there.
  std::vector<std::string> refused;
  for (std::size_t i = 1; i < records.size(); ++i) {
    std::string from;
    if (d.info.m_nCode >= 0) {
      from = records[i].m_strValue[static_cast<std::size_t>(d.info.m_nCode)];
      if (std::any_of(refused.begin(), refused.end(), [&](const std::string& r) {
            return from.compare(0, r.size() + d.separator.size(), r + d.separator) == 0;
          }))
        continue;
    }
    CopyFieldsWithFlag(records[i], d.keyFlags, 0);
    if (d.info.m_nCode >= 0)
      m_strValue[static_cast<std::size_t>(d.info.m_nCode)] =
          placed + (from.size() > sourceTop.size() ? from.substr(sourceTop.size()) : std::string());
    if (!Insert(targetDb, message) && !from.empty()) refused.push_back(from);
  }
  tx.commit();
  CopyFrom(top);
  return true;
}

std::string CQzData::GetNextCode(Database* db) {
  const Description d = Describe();
  if (d.info.m_nCode < 0) return {};
  const std::string c = CodeOf(d);
  const int start = c.empty() ? 1 : CharLength(c) + CharLength(d.separator) + 1;
  // Read over the whole subtree: Val takes the number of the level below
  // the code from every code there, so that a sub-account whose level was
  // left empty (which the selection of children by level leaves out) is
  // not given its number again. The code itself counts 0.
  const double largest =
      DaoQueryDouble(db, StrFormat("Select iif(Count(*)>0,Max(val(Mid(Trim(%s),%d))),0) From %s ",
                                   d.codeName(), start, d.table) +
                             BuildWhere(d.info, d.separator, d.names, d.keyFlags, 1));
  // A code part is a whole number of at most 2147483647: after a larger
  // part (another program's, or that one) there is no next code, and the
  // empty code says so.
  if (largest + 1 > std::numeric_limits<int>::max()) return {};
  const int n = static_cast<int>(largest);
  if (c.empty()) return StrFormat("%d", n + 1);
  return StrFormat("%s%s%d", c, d.separator, n + 1);
}

int CQzData::GetAncestorCodes(std::vector<std::string>& codes, const std::string& code,
                              char separator) {
  codes.clear();
  if (code.empty()) return 0;
  for (std::size_t i = 1; i < code.size(); ++i)
    if (code[i] == separator) codes.push_back(code.substr(0, i));
  codes.push_back(code);
  return static_cast<int>(codes.size());
}

namespace {

// ASCII letters lowered: the form in which Like compares a code's letters.
std::string FoldAsciiCase(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
  return out;
}

// The order key of a child below a parent code of `parentBytes` bytes, as
// the selection of children orders it: Val(RTrim(Mid(code, start, e - 1)))
// of the level after the parent (up to the next separator, at most 999
// characters).
double ChildOrderKey(std::string_view code, std::size_t parentBytes, std::string_view separator) {
  std::string_view rest = parentBytes <= code.size() ? code.substr(parentBytes) : std::string_view();
  const std::size_t at = separator.empty() ? std::string_view::npos : rest.find(separator);
  if (at != std::string_view::npos) rest = rest.substr(0, at);
  std::size_t chars = 0, cut = 0;
  while (cut < rest.size() && chars < 999) {
    cut += platform::text::charLength(rest, cut);
    ++chars;
  }
  rest = rest.substr(0, cut);
  while (!rest.empty() && rest.back() == ' ') rest.remove_suffix(1);
  return platform::db::jetVal(rest);
}

}  // namespace

// The records below this record's code, depth first, as the selection of
// children (mode 2) repeated at every level lists them, from one query:
// every record the selections could return is read once in code order, each
// is put under the code its level field makes its parent (the parent's code
// is the child's code up to a separator, with as many levels as the child's
// level less one, letters compared without case as Like does), and the
// children of a code are ordered by the number of their next level, records
// with the same number keeping code order.
void CQzData::AppendSubtree(Database* db, std::vector<CQzData>& records, bool indentNames) {
  const Description d = Describe();
  if (d.info.m_nCode < 0) return;
  KeepValues keep(*this);
  const std::string code = CodeOf(d);
  const auto codeField = static_cast<std::size_t>(d.info.m_nCode);
  const std::string& sep = d.separator;

  // The conditions of the other key fields, as each selection has them.
  std::vector<std::string> conditions;
  const int nl = d.info.m_nLongs, nd = d.info.m_nDoubles;
  for (int i = 0; i < d.fieldCount(); ++i) {
    if (!d.keyFlags[static_cast<std::size_t>(i)] || i == d.textField(d.info.m_nCode)) continue;
    const std::string& n = d.names[static_cast<std::size_t>(i)];
    if (i < nl)
      conditions.push_back(StrFormat("%s=%d", n, m_lValue[static_cast<std::size_t>(i)]));
    else if (i < nl + nd)
      conditions.push_back(StrFormat("%s=%lf", n, m_dValue[static_cast<std::size_t>(i - nl)]));
    else
      conditions.push_back(n + "=" + SqlQuote(m_strValue[static_cast<std::size_t>(i - nl - nd)]));
  }
  std::vector<CQzData> all;
  SelectAll(db, all, 0, conditions.empty() ? "Where 1=1" : "Where " + Join(conditions, " And "),
            "Order By " + d.codeName());

  // Children by the folded code of their parent; the top level apart.
  const bool levelField = d.info.m_nLevel >= 0;
  const auto levelIndex = static_cast<std::size_t>(std::max(d.info.m_nLevel, 0));
  std::unordered_map<std::string, std::vector<std::size_t>> below;
  std::vector<std::size_t> top;
  for (std::size_t r = 0; r < all.size(); ++r) {
    const std::string& c = all[r].m_strValue[codeField];
    if (levelField) {
      // Without a level (another program left it empty) the code gives it.
      long level = all[r].m_lValue[levelIndex];
      if (level == platform::db::kNullLong) level = CodeLevel(c);
      if (level == 1) {
        top.push_back(r);
        continue;
      }
      for (std::size_t at = sep.empty() ? std::string::npos : c.find(sep); at != std::string::npos;
           at = c.find(sep, at + 1)) {
        const std::string_view parent(c.data(), at);
        if (CodeLevel(parent) + 1 == level) below[FoldAsciiCase(parent)].push_back(r);
      }
    } else {
      const std::size_t last = sep.empty() ? std::string::npos : c.rfind(sep);
      if (last == std::string::npos)
        top.push_back(r);
      else
        below[FoldAsciiCase(std::string_view(c.data(), last))].push_back(r);
    }
  }
  auto ordered = [&](std::vector<std::size_t> list, std::size_t parentBytes) {
    std::vector<std::pair<double, std::size_t>> keyed;
    keyed.reserve(list.size());
    for (std::size_t r : list)
      keyed.emplace_back(ChildOrderKey(all[r].m_strValue[codeField], parentBytes, sep), r);
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 0; i < list.size(); ++i) list[i] = keyed[i].second;
    return list;
  };
  auto walk = [&](auto&& self, const std::string& parent) -> void {
    std::vector<std::size_t> children;
    if (parent.empty()) {
      children = ordered(top, 0);
    } else {
      auto it = below.find(FoldAsciiCase(parent));
      if (it == below.end()) return;
      children = ordered(it->second, parent.size() + sep.size());
    }
    const std::string indent =
        parent.empty() ? std::string() : StrFormat("%*s", 2 * CodeLevel(parent), "");
    for (std::size_t r : children) {
      records.push_back(all[r]);
      if (indentNames && d.info.m_nName >= 0) {
        std::string& name = records.back().m_strValue[static_cast<std::size_t>(d.info.m_nName)];
        name = indent + name;
      }
      // A record with the empty code is among the empty code's own level-1
      // records; reading below it again would never end.
      const std::string& child = all[r].m_strValue[codeField];
      if (child != parent) self(self, child);
    }
  };
  walk(walk, code);
}

void CQzData::ReadChildren(Database* db, std::vector<CQzData>& records) {
  AppendSubtree(db, records, true);
}

void CQzData::CollectDescendants(Database* db, std::vector<CQzData>& records) {
  AppendSubtree(db, records, false);
}

int CQzData::GetNamePath(Database* db, std::string& path, std::vector<std::string>& codes,
                         std::vector<std::string>& names) {
  const Description d = Describe();
  if (d.info.m_nCode < 0 || d.info.m_nName < 0) return 0;
  path.clear();
  const int k = GetAncestorCodes(codes, CodeOf(d), '-');
  if (k == 0) return 0;
  const int found = CountKey(db, 1);
  if (found == 0) return 0;
  const auto nameIndex = static_cast<std::size_t>(d.info.m_nName);
  names.assign(static_cast<std::size_t>(k), std::string());
  names.back() = m_strValue[nameIndex];
  if (k == 1) {
    path = names.back();
    return found;
  }
  std::vector<std::string> keys;
  const int nl = d.info.m_nLongs, nd = d.info.m_nDoubles;
  for (int i = 0; i < d.fieldCount(); ++i) {
    if (!d.keyFlags[static_cast<std::size_t>(i)] || i == d.textField(d.info.m_nCode)) continue;
    const std::string& n = d.names[static_cast<std::size_t>(i)];
    if (i < nl)
      keys.push_back(StrFormat("%s=%d", n, m_lValue[static_cast<std::size_t>(i)]));
    else if (i < nl + nd)
      keys.push_back(StrFormat("%s=%lf", n, m_dValue[static_cast<std::size_t>(i - nl)]));
    else
      keys.push_back(n + "=" + SqlQuote(m_strValue[static_cast<std::size_t>(i - nl - nd)]));
  }
  std::vector<std::string> ancestors;
  for (int i = 0; i + 1 < k; ++i)
    ancestors.push_back(d.codeName() + "=" + SqlQuote(codes[static_cast<std::size_t>(i)]));
  const std::string where = keys.empty()
                                ? "Where (" + Join(ancestors, " Or ") + ")"
                                : "Where " + Join(keys, " And ") + " And (" +
                                      Join(ancestors, " Or ") + ")";
  std::vector<CQzData> records;
  {
    KeepValues keep(*this);
    SelectAll(db, records, 1, where, "Order By " + d.codeName());
  }
  for (const CQzData& r : records) {
    const std::string& rc = r.m_strValue[static_cast<std::size_t>(d.info.m_nCode)];
    for (int i = 0; i + 1 < k; ++i)
      if (codes[static_cast<std::size_t>(i)] == rc) names[static_cast<std::size_t>(i)] = r.m_strValue[nameIndex];
  }
  path = Join(names, "/");
  return found;
}

namespace {

// Re-reads every record of a selection; records that no longer exist leave it.
void Reread(CQzData& engine, Database* db, std::vector<CQzData>& selection,
            int (*selectOther)(CQzData&, Database*, CQzData&)) {
  std::vector<CQzData> kept;
  for (CQzData& r : selection) {
    CQzData copy(r);
    if (selectOther(engine, db, copy) > 0) kept.push_back(copy);
  }
  selection.swap(kept);
}

}  // namespace

void CQzData::GetCommonValues(Database* db, CQzData& flags, CQzData& common,
                              std::vector<CQzData>& selection) {
  Describe();
  Reread(*this, db, selection, [](CQzData& e, Database* d, CQzData& r) { return e.SelectOther(d, r, 0, 0); });
  SizeLike(flags, *this);
  SizeLike(common, *this);
  flags.Clear();
  common.Clear();
  if (selection.empty()) return;
  common.CopyFrom(selection.front());
  SizeLike(common, *this);
  for (std::size_t i = 0; i < m_lValue.size(); ++i) {
    bool same = true;
    for (const CQzData& r : selection)
      if (r.m_lValue[i] != selection.front().m_lValue[i]) same = false;
    flags.m_lValue[i] = same ? 1 : 0;
  }
  for (std::size_t i = 0; i < m_dValue.size(); ++i) {
    bool same = true;
    for (const CQzData& r : selection)
      if (std::fabs(r.m_dValue[i] - selection.front().m_dValue[i]) > 1e-6) same = false;
    flags.m_dValue[i] = same ? 1.0 : 0.0;
  }
  for (std::size_t i = 0; i < m_strValue.size(); ++i) {
    bool same = true;
    for (const CQzData& r : selection)
      if (r.m_strValue[i] != selection.front().m_strValue[i]) same = false;
    flags.m_strValue[i] = same ? "1" : "0";
  }
}

void CQzData::ApplyCommonValues(Database* db, const CQzData& flags, const CQzData& values,
                                std::vector<CQzData>& selection) {
  Describe();
  Reread(*this, db, selection, [](CQzData& e, Database* d, CQzData& r) { return e.SelectOther(d, r, 0, 0); });
  for (const CQzData& record : selection) {
    CQzData marks(flags);
    CQzData edited(values);
    SizeLike(marks, *this);
    CopyFrom(record);
    MergeEditValue(db, marks, edited);
    CopyFrom(record);
    for (std::size_t i = 0; i < m_lValue.size() && i < values.m_lValue.size(); ++i)
      if (marks.m_lValue[i] == 1) m_lValue[i] = values.m_lValue[i];
    for (std::size_t i = 0; i < m_dValue.size() && i < values.m_dValue.size(); ++i)
      if (std::fabs(marks.m_dValue[i] - 1.0) < 0.0001) m_dValue[i] = values.m_dValue[i];
    for (std::size_t i = 0; i < m_strValue.size() && i < values.m_strValue.size(); ++i)
      if (marks.m_strValue[i] == "1") m_strValue[i] = values.m_strValue[i];
    Modify(db, record, true);
  }
}
