#include "report_edit/bb_exchange.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <set>

#include "foundation/qz_format.h"
#include "foundation/qz_sys_cs.h"
#include "foundation/value_check.h"
#include "platform/db/database.h"
#include "platform/db/prepared_statement.h"
#include "platform/services/services.h"
#include "platform/text/ascii.h"
#include "platform/text/gbk.h"
#include "platform/text/numbers.h"
#include "report/bb_data_type.h"
#include "report/qz_rn_data.h"

using platform::db::Database;
using platform::db::PreparedStatement;

std::string BbPathText(int nNo, const std::string& sSubNo) {
  return std::to_string(nNo) + (sSubNo.empty() ? "" : "\\" + sSubNo);
}

namespace {

constexpr int kMaxRows = 900;
constexpr int kMaxCols = 60;

// A child-table path as the catalogue holds it: levels of digits joined by
// backslashes, none empty, none after the first beginning with 0.
bool IsChildPath(const std::string& path) {
  return !path.empty() && static_cast<int>(path.size()) <= CBbTableId::kMaxSubNo &&
         CheckCodeSeparator(path, -1, '\\') == 1;
}

// Table names compare without ASCII case only: the C library's case rules
// follow the user's locale (a Turkish one keeps "I" from becoming "i").
bool SameName(const std::string& a, const char* b) {
  return platform::text::equalsIgnoreAsciiCase(a, b);
}

bool HasControl(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
  });
}

const CBbTableId* FindRow(const CBbTableIdArray& rows, int nNo, const std::string& sSubNo) {
  for (const CBbTableId& r : rows)
    if (r.nNo == nNo && r.sSubNo == sSubNo) return &r;
  return nullptr;
}

int FindIndex(const CBbTableIdArray& rows, int nNo, const std::string& sSubNo) {
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (rows[i].nNo == nNo && rows[i].sSubNo == sSubNo) return static_cast<int>(i);
  return -1;
}

bool Begins(const std::string& path, const std::string& prefix) {
  return path.size() > prefix.size() + 1 && path.compare(0, prefix.size(), prefix) == 0 &&
         path[prefix.size()] == '\\';
}

// Whether the report number of a path text (its first level, digits only)
// is one a report can have: a number beyond the range of report numbers is
// not read as some other report.
bool NumberFits(const std::string& path) {
  int no = 0;
  std::size_t used = 0;
  const std::string first = path.substr(0, path.find('\\'));
  return platform::text::parseInt(first, no, &used) && used == first.size() && no >= 0;
}

std::string Trimmed(std::string s) {
  const std::size_t end = s.find_last_not_of(' ');
  s.erase(end == std::string::npos ? 0 : end + 1);
  return s;
}

}  // namespace

bool QzCheckTarget(const std::string& source, const std::string& target,
                   const CBbTableIdArray& existing, int* srcNo, std::string* srcSub, int* dstNo,
                   std::string* dstSub) {
  int sNo = -1, dNo = -1;
  std::string sSub, dSub;
  CBbTableId::SplitPath(source, sNo, sSub);
  CBbTableId::SplitPath(target, dNo, dSub);
  if (srcNo) *srcNo = sNo;
  if (srcSub) *srcSub = sSub;
  if (dstNo) *dstNo = dNo;
  if (dstSub) *dstSub = dSub;
  if (target.empty() || CheckCodeSeparator(target, -1, '\\') != 1 || !NumberFits(target) ||
      dNo < 0 || sNo < 0)
    return false;
  if (sSub.empty() != dSub.empty()) return false;
  if (dSub.empty()) return true;
  if (static_cast<int>(dSub.size()) > CBbTableId::kMaxSubNo) return false;
  return FindRow(existing, dNo, "") != nullptr;
}

QzLoadPlan QzBuildLoadPlan(const std::vector<QzExchangeRow>& rows, const CBbTableIdArray& existing,
                           const std::string& unit) {
  QzLoadPlan plan;
  for (const QzExchangeRow& row : rows) {
    int sNo, dNo;
    std::string sSub, dSub;
    if (!QzCheckTarget(row.source, row.upNo, existing, &sNo, &sSub, &dNo, &dSub)) continue;
    std::string name;
    if (dSub.empty())
      name = row.name;
    else if (const CBbTableId* old = FindRow(existing, dNo, dSub))
      name = old->sNa;
    else
      name = unit;
    plan.sources.Add(CBbTableId(sNo, sSub));
    plan.targets.Add(CBbTableId(dNo, dSub, name, ""));
  }
  // Levels between a target and its mother table: an existing level that is
  // loaded too keeps its catalogue row; a missing one gets a placeholder.
  for (std::size_t i = 0; i < plan.targets.size(); ++i) {
    const int nNo = plan.targets[i].nNo;
    std::string path = plan.targets[i].sSubNo;
    for (std::size_t sep = path.rfind('\\'); sep != std::string::npos; sep = path.rfind('\\')) {
      path.erase(sep);
      const CBbTableId* old = FindRow(existing, nNo, path);
      const int t = FindIndex(plan.targets, nNo, path);
      if (old && t >= 0) {
        plan.targets[static_cast<std::size_t>(t)].sNa = old->sNa;
        plan.targets[static_cast<std::size_t>(t)].srptNo = old->srptNo;
      } else if (!old && t < 0) {
        plan.sources.Add(CBbTableId(-1, ""));
        plan.targets.Add(CBbTableId(nNo, path, "?", ""));
      }
    }
  }
  for (const CBbTableId& row : existing) {
    if (FindRow(plan.targets, row.nNo, row.sSubNo)) continue;
    const bool above =
        std::any_of(plan.targets.begin(), plan.targets.end(), [&row](const CBbTableId& t) {
          return t.nNo == row.nNo && t.sSubNo != row.sSubNo &&
                 (row.sSubNo.empty() || Begins(t.sSubNo, row.sSubNo));
        });
    if (above) plan.view.Add(row);
  }
  for (const CBbTableId& t : plan.targets) plan.view.Add(t);
  return plan;
}

bool QzCopyReports(const std::vector<QzExchangeRow>& rows, const std::string& unit, Database* year,
                   Database* exch, std::vector<std::pair<CBbTableId, CBbTableId>>* renumbers) {
  // A listed table the year file no longer holds (another program deleted
  // it since it was listed) fails the export: leaving it out would send a
  // file without it and report success.
  auto gone = [](const QzExchangeRow& row) {
    platform::errorBox("源报表“" + row.source + "”已不存在！");
    return false;
  };
  for (const QzExchangeRow& row : rows) {
    if (row.source.empty()) continue;
    int nNo;
    std::string sSubNo;
    CBbTableId::SplitPath(row.source, nNo, sSubNo);
    // A report another program numbered below 0 cannot be received (a
    // report data file holds no such numbers): it is not sent as nothing.
    if (nNo < 0) {
      platform::errorBox("源报表“" + row.source + "”的表号小于0，不能卸出！");
      return false;
    }
    CBbTableId id;
    if (!id.Load(nNo, sSubNo, year)) return gone(row);
    if (row.upNo != id.srptNo && renumbers) {
      CBbTableId now = id;
      now.srptNo = row.upNo;
      renumbers->emplace_back(id, now);
    }
    CQzrnData sheet;
    if (sSubNo.empty()) {
      if (!sheet.LoadFromDatabase(nNo, "", false, year)) return gone(row);
      sheet.m_strRptNo = row.upNo;
      if (!sheet.SaveToDatabase(nNo, "", false, exch)) return false;
    } else {
      CBbTableId mother;
      if (!mother.Load(nNo, "", year) || !sheet.LoadFromDatabase(nNo, sSubNo, true, year))
        return gone(row);
      sheet.m_strTitle = mother.sNa;
      sheet.m_strRptNo = row.upNo;
      const std::string problem = sheet.CheckColumnWidths(sSubNo, true);
      if (!problem.empty()) {
        platform::messageBox(problem, "", platform::MsgButtons::Ok, platform::MsgIcon::Warning);
        return false;
      }
      sheet.SaveSubtableCells(nNo, sSubNo, true, exch);
    }
  }
  CQzSysCs unitRow;
  unitRow.Set(kQzExchangeCs, kQzExchangeUnitCsN, "上报表单位名称", unit);
  CQzSysCs(exch).Replace(unitRow, exch);
  return true;
}

void QzApplyRenumbers(const std::vector<std::pair<CBbTableId, CBbTableId>>& renumbers,
                      Database* year) {
  // Only the report-up number changes. A table whose catalogue row another
  // program wrote twice is one table: every copy takes the number (a rename
  // would refuse the path as taken by the other copy). The row must still
  // have the name and number the export read: another copy of the program
  // may have moved another table into the path while the archive was
  // written, and that table keeps its own number.
  platform::db::Transaction trans(*year);
  for (const auto& [old, now] : renumbers) {
    PreparedStatement up(*year,
                         "Update bbInfo7 Set srptNo=? Where nNo=? And "
                         "(sSubNo=? Or (sSubNo Is Null And ?='')) And "
                         "Coalesce(rtrim(sNa),'')=? And Coalesce(rtrim(srptNo),'')=?");
    up.bind(1, now.srptNo);
    up.bind(2, old.nNo);
    up.bind(3, old.sSubNo);
    up.bind(4, old.sSubNo);
    up.bind(5, old.sNa);
    up.bind(6, old.srptNo);
    up.execute();
  }
  trans.commit();
}

std::vector<QzExchangeRow> QzExchangeList(Database* exch) {
  CBbTableIdArray rows;
  CBbTableId().List("Order By nNo,sSubNo", rows, exch);
  std::vector<QzExchangeRow> out;
  for (const CBbTableId& r : rows) out.push_back({r.srptNo, BbPathText(r.nNo, r.sSubNo), r.sNa});
  return out;
}

namespace {

// The tables of a report data file that hold report rows, and whether a row
// belongs to a child table (its owner is number and child path) or to a
// mother table (its owner is the number alone).
struct QzExchangeTable {
  const char* name;
  bool child;
};
constexpr QzExchangeTable kExchangeTables[] = {
    {"bbInfo", false},  {"bbInfo1", false}, {"bbInfo2", false}, {"bbInfo3", false},
    {"bbInfo4", false}, {"bbInfo5", false}, {"bbInfo6", true},  {"bbInfo7", true},
    {"QZVAR", false}};

// The checks of one row of a report table: value types, text widths and
// the table's own rules (numbers, sizes, positions, paths).
class QzExchangeRowCheck {
 public:
  QzExchangeRowCheck(const std::string& table, std::vector<platform::db::FieldInfo> fields)
      : m_table(table), m_fields(std::move(fields)) {}

  // The select list: rowid, then typeof and value of every field.
  std::string Columns() const {
    std::string cols = "rowid";
    for (const platform::db::FieldInfo& f : m_fields) cols += ",typeof(" + f.name + ")," + f.name;
    return cols;
  }

  // Checks the row at the statement; `nNo` and `sub` receive its owner (nNo
  // -1 when the row belongs to no report: no number, or a variable of
  // another module).
  bool Sound(const PreparedStatement& st, std::int64_t& nNo, std::string& sub) const {
    nNo = -1;
    sub.clear();
    bool sound = true;
    std::int64_t nx = -1, ny = -1, rows = 0, cols = 0, soft = -1;
    bool subSeen = false;
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
      const platform::db::FieldInfo& f = m_fields[i];
      const int tc = 1 + 2 * static_cast<int>(i), vc = tc + 1;
      const std::string type = st.getText(tc);
      const bool text = f.type == platform::db::FieldType::Text || f.type == platform::db::FieldType::Memo;
      const bool real = f.type == platform::db::FieldType::Double || f.type == platform::db::FieldType::Single ||
                        f.type == platform::db::FieldType::Currency;
      const bool null = type == "null";
      if (!null && (text ? type != "text" : real ? type != "integer" && type != "real" : type != "integer"))
        sound = false;
      const std::string name = Lower(f.name);
      if (text && !null) {
        const std::string v = Trimmed(st.getText(vc));
        if (f.size > 0 && platform::text::gbkWidth(v) > f.size) sound = false;
        if (name == "ssubno") {
          sub = v;
          subSeen = true;
        }
        if (Lower(m_table) == "bbinfo7" && (name == "sna" || name == "srptno") && HasControl(v)) sound = false;
      }
      if (!text && !real && !null && type == "integer") {
        const std::int64_t v = st.getInt64(vc);
        if (name == "nno") nNo = v < 0 ? -1 : v;
        if (name == "nx") nx = v;
        if (name == "ny") ny = v;
        if (name == "nrownum") rows = v;
        if (name == "ncolnum") cols = v;
        if (name == "nsoft") soft = v;
      }
    }
    const std::string t = Lower(m_table);
    if (t == "qzvar") {
      if (soft != kReportModule) nNo = -1;  // another module's variable: no report's
      return sound;
    }
    if (nNo < 0) sound = false;
    if (t == "bbinfo" && (std::llabs(rows) > kMaxRows || std::llabs(cols) > kMaxCols)) sound = false;
    if ((t == "bbinfo5" || t == "bbinfo6") && (nx < 1 || nx > kMaxCols || ny < 1 || ny > kMaxRows))
      sound = false;
    if (t == "bbinfo6" && !IsChildPath(sub)) sound = false;
    if (t == "bbinfo7" && subSeen && !sub.empty() && !IsChildPath(sub)) sound = false;
    return sound;
  }

 private:
  static std::string Lower(std::string s) {
    for (char& c : s) c = platform::text::asciiLower(c);
    return s;
  }
  std::string m_table;
  std::vector<platform::db::FieldInfo> m_fields;
};

}  // namespace

QzExchangeCheck QzCheckExchangeDb(Database* exch) {
  const std::string bad = "报表数据文件的内容无效：";
  QzExchangeCheck result;
  std::set<std::string> present;
  for (const platform::db::TableInfo& t : exch->tables()) present.insert(t.name);
  std::vector<std::string> names;
  for (const QzExchangeTable& table : kExchangeTables) {
    std::string real;
    for (const std::string& name : present)
      if (SameName(name, table.name)) real = name;
    if (real.empty()) {
      result.problem = bad + "缺少表“" + table.name + "”。";
      return result;
    }
    names.push_back(real);
  }
  const std::string unit = CQzSysCs(exch).GetValue(kQzExchangeCs, kQzExchangeUnitCsN);
  if (platform::text::gbkWidth(unit) > kQzExchangeUnitWidth || HasControl(unit)) {
    result.problem = bad + "上报单位名称无效。";
    return result;
  }

  // Every row is checked; a malformed row leaves out the table it belongs
  // to (all its rows in every report table), a row that names no report is
  // dropped by itself. Sound tables stay to be loaded.
  struct Row {
    std::size_t table;
    std::int64_t rowid;
    std::int64_t nNo;
    std::string sub;
  };
  std::vector<Row> rows;
  std::set<std::pair<std::int64_t, std::string>> badOwners;
  std::vector<std::pair<std::size_t, std::int64_t>> badRows;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const QzExchangeRowCheck check(names[i], exch->fields(names[i]));
    PreparedStatement st(*exch, "Select " + check.Columns() + " From " + names[i]);
    while (st.step()) {
      Row row{i, st.getInt64(0), -1, {}};
      const bool sound = check.Sound(st, row.nNo, row.sub);
      if (!kExchangeTables[i].child) row.sub.clear();
      if (!sound) {
        if (row.nNo >= 0) badOwners.insert({row.nNo, row.sub});
        badRows.emplace_back(i, row.rowid);
      }
      rows.push_back(std::move(row));
    }
  }
  std::set<std::pair<std::size_t, std::int64_t>> drop(badRows.begin(), badRows.end());
  for (const Row& row : rows) {
    if (row.nNo >= 0 && badOwners.count({row.nNo, row.sub})) drop.insert({row.table, row.rowid});
  }
  // A catalogue row of a mother table whose report the file does not hold
  // (no header row) would be listed and then load nothing: it is left out
  // and counted with the malformed rows.
  std::set<std::int64_t> reports;
  for (const Row& row : rows)
    if (std::string(kExchangeTables[row.table].name) == "bbInfo" && row.nNo >= 0 &&
        !drop.count({row.table, row.rowid}))
      reports.insert(row.nNo);
  for (const Row& row : rows) {
    if (std::string(kExchangeTables[row.table].name) == "bbInfo7" && row.sub.empty() &&
        row.nNo >= 0 && !reports.count(row.nNo))
      drop.insert({row.table, row.rowid});
  }
  if (drop.empty()) return result;
  platform::db::Transaction trans(*exch);
  for (const auto& [table, rowid] : drop) {
    PreparedStatement del(*exch, "Delete From " + names[table] + " Where rowid=?");
    del.bind(1, rowid);
    del.execute();
    if (std::string(kExchangeTables[table].name) == "bbInfo7") ++result.leftOut;
  }
  trans.commit();
  return result;
}

std::vector<std::string> QzSizeChangedReports(const QzLoadPlan& plan, Database* exch,
                                              Database* year) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < plan.targets.size(); ++i) {
    const CBbTableId& s = plan.sources[i];
    const CBbTableId& t = plan.targets[i];
    if (s.nNo < 0 || !t.sSubNo.empty()) continue;
    CQzrnData now, incoming;
    if (!now.ReadHeaderRow(t.nNo, year) || !incoming.ReadHeaderRow(s.nNo, exch)) continue;
    if (std::abs(now.m_nRows) == std::abs(incoming.m_nRows) &&
        std::abs(now.m_nCols) == std::abs(incoming.m_nCols))
      continue;
    // Child tables of the report that stay (not replaced by this load).
    CBbTableIdArray children;
    CBbTableId().List(StrFormat("Where nNo=%d And sSubNo<>''", t.nNo), children, year);
    const bool kept = std::any_of(
        children.begin(), children.end(),
        [&plan, &t](const CBbTableId& c) { return !FindRow(plan.targets, t.nNo, c.sSubNo); });
    if (kept) names.push_back(StrFormat("(%d)%s", t.nNo, now.m_strName.c_str()));
  }
  return names;
}

std::string QzRepeatedTarget(const QzLoadPlan& plan) {
  for (std::size_t i = 0; i < plan.targets.size(); ++i) {
    const CBbTableId& t = plan.targets[i];
    for (std::size_t j = 0; j < i; ++j)
      if (plan.targets[j].nNo == t.nNo && plan.targets[j].sSubNo == t.sSubNo)
        return BbPathText(t.nNo, t.sSubNo);
  }
  return {};
}

std::vector<std::string> QzCutOffChildTables(const QzLoadPlan& plan, Database* exch,
                                             Database* year) {
  std::vector<std::string> names;
  // Sizes of the reports the load replaces, from their place in the plan on.
  std::vector<std::pair<int, std::pair<int, int>>> replaced;
  for (std::size_t i = 0; i < plan.targets.size(); ++i) {
    const CBbTableId& s = plan.sources[i];
    const CBbTableId& t = plan.targets[i];
    if (s.nNo < 0) continue;
    if (t.sSubNo.empty()) {
      CQzrnData incoming;
      if (incoming.ReadHeaderRow(s.nNo, exch))
        replaced.push_back({t.nNo, {incoming.m_nRows, incoming.m_nCols}});
      continue;
    }
    int rows = 0, cols = 0;
    const auto now = std::find_if(replaced.rbegin(), replaced.rend(),
                                  [&t](const auto& r) { return r.first == t.nNo; });
    if (now != replaced.rend()) {
      rows = now->second.first;
      cols = now->second.second;
    } else {
      CQzrnData report;
      if (!report.ReadHeaderRow(t.nNo, year)) continue;  // the load refuses it
      rows = report.m_nRows;
      cols = report.m_nCols;
    }
    PreparedStatement st(*exch,
                         "Select Count(*) From bbInfo6 Where nNo=? And sSubNo=? And "
                         "(nx>? Or ny>?)");
    st.bind(1, s.nNo);
    st.bind(2, s.sSubNo);
    st.bind(3, cols);
    st.bind(4, rows);
    if (st.step() && st.getInt64(0) > 0) names.push_back(BbPathText(t.nNo, t.sSubNo));
  }
  return names;
}

bool QzLoadReports(const QzLoadPlan& plan, Database* exch, Database* year, int* written) {
  int count = 0;
  // Why the load is refused; said once the transaction is rolled back, so
  // that the message is not up while the year file is held for writing.
  std::string refused;
  {
    platform::db::Transaction trans(*year);
    for (std::size_t i = 0; i < plan.targets.size() && refused.empty(); ++i) {
      const CBbTableId& s = plan.sources[i];
      const CBbTableId& t = plan.targets[i];
      CQzrnData sheet;
      // A child table's report may have been deleted by another program
      // since the plan was made: its child tables and levels would be
      // written under a number that holds no report, and the load said done
      // without them.
      if (!t.sSubNo.empty() && !CQzrnData().ReadHeaderRow(t.nNo, year)) {
        refused =
            "载入报表失败，数据文件没有改变：\n目标报表“" + BbPathText(t.nNo, "") + "”已不存在！";
      } else if (s.nNo < 0) {
        // A level planned as missing that another copy of the program has
        // made since keeps its name.
        if (CBbTableId().Load(t.nNo, t.sSubNo, year)) continue;
        sheet.m_strTitle = t.sNa;
        sheet.m_strRptNo.clear();
        sheet.SaveSubtableNames(t.nNo, t.sSubNo, year);
        ++count;
      } else if (t.sSubNo.empty()) {
        if (!sheet.LoadFromDatabase(s.nNo, "", false, exch)) continue;
        sheet.m_strName = t.sNa;
        sheet.m_strRptNo.clear();
        refused = sheet.CheckColumnWidths("", false);
        if (refused.empty() && !sheet.SaveToDatabase(t.nNo, "", false, year)) return false;
        if (refused.empty()) ++count;
      } else {
        if (!sheet.LoadFromDatabase(t.nNo, "", true, year)) continue;
        sheet.LoadSubtableCells(s.nNo, s.sSubNo, true, exch);
        // A child table the load replaces keeps its name, also one another
        // copy of the program has made since the plan was made.
        CBbTableId now;
        sheet.m_strTitle = now.Load(t.nNo, t.sSubNo, year) ? now.sNa : t.sNa;
        sheet.m_strRptNo.clear();
        refused = sheet.CheckColumnWidths(t.sSubNo, true);
        if (refused.empty()) {
          sheet.SaveSubtableCells(t.nNo, t.sSubNo, true, year);
          ++count;
        }
      }
    }
    if (refused.empty()) trans.commit();
  }
  if (!refused.empty()) {
    platform::errorBox(refused);
    return false;
  }
  if (written) *written = count;
  return true;
}
