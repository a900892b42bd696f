#include "report_edit/bb_exchange.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <set>

#include "foundation/qz_format.h"
#include "foundation/qz_sys_cs.h"
#include "foundation/value_check.h"
#include "platform/db/database.h"
#include "platform/db/prepared_statement.h"
#include "platform/services/services.h"
#include "platform/text/gbk.h"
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

bool SameName(const std::string& a, const char* b) {
  const std::string bs(b);
  if (a.size() != bs.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(bs[i])))
      return false;
  return true;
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

std::string Trimmed(std::string s) {
  const std::size_t end = s.find_last_not_of(' ');
  s.erase(end == std::string::npos ? 0 : end + 1);
  return s;
}

std::int64_t CountOf(Database* db, const std::string& sql) {
  PreparedStatement st(*db, sql);
  return st.step() && !st.isNull(0) ? st.getInt64(0) : 0;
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
  if (target.empty() || CheckCodeSeparator(target, -1, '\\') != 1 || dNo < 0 || sNo < 0)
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
  for (const QzExchangeRow& row : rows) {
    if (row.source.empty()) continue;
    int nNo;
    std::string sSubNo;
    CBbTableId::SplitPath(row.source, nNo, sSubNo);
    if (nNo < 0) continue;
    CBbTableId id;
    if (!id.Load(nNo, sSubNo, year)) continue;
    if (row.upNo != id.srptNo && renumbers) {
      CBbTableId now = id;
      now.srptNo = row.upNo;
      renumbers->emplace_back(id, now);
    }
    CQzrnData sheet;
    if (sSubNo.empty()) {
      if (!sheet.LoadFromDatabase(nNo, "", false, year)) continue;
      sheet.m_strRptNo = row.upNo;
      if (!sheet.SaveToDatabase(nNo, "", false, exch)) return false;
    } else {
      CBbTableId mother;
      if (!mother.Load(nNo, "", year)) continue;
      if (!sheet.LoadFromDatabase(nNo, sSubNo, true, year)) continue;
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
  for (const auto& [old, now] : renumbers) {
    CBbTableId change = now;
    change.Renumber(old, year);
  }
}

std::vector<QzExchangeRow> QzExchangeList(Database* exch) {
  CBbTableIdArray rows;
  CBbTableId().List("Order By nNo,sSubNo", rows, exch);
  std::vector<QzExchangeRow> out;
  for (const CBbTableId& r : rows) out.push_back({r.srptNo, BbPathText(r.nNo, r.sSubNo), r.sNa});
  return out;
}

std::string QzCheckExchangeDb(Database* exch) {
  const std::string bad = "报表数据文件的内容无效：";
  // Value types and text widths of every column of the report tables.
  static const char* const kTables[] = {"bbInfo",  "bbInfo1", "bbInfo2", "bbInfo3", "bbInfo4",
                                        "bbInfo5", "bbInfo6", "bbInfo7", "QZVAR"};
  std::set<std::string> present;
  for (const platform::db::TableInfo& t : exch->tables()) present.insert(t.name);
  for (const char* table : kTables) {
    std::string real;
    for (const std::string& name : present)
      if (SameName(name, table)) real = name;
    if (real.empty()) return bad + "缺少表“" + table + "”。";
    for (const platform::db::FieldInfo& f : exch->fields(real)) {
      const bool text =
          f.type == platform::db::FieldType::Text || f.type == platform::db::FieldType::Memo;
      const bool real_ = f.type == platform::db::FieldType::Double ||
                         f.type == platform::db::FieldType::Single ||
                         f.type == platform::db::FieldType::Currency;
      const std::string allowed = text    ? "'text','null'"
                                  : real_ ? "'integer','real','null'"
                                          : "'integer','null'";
      if (CountOf(exch, "Select Count(*) From " + real + " Where typeof(" + f.name + ") Not In (" +
                            allowed + ")") > 0)
        return bad + "表“" + table + "”的列“" + f.name + "”类型不符。";
      if (text && f.size > 0) {
        PreparedStatement st(*exch, "Select " + f.name + " From " + real);
        while (st.step()) {
          if (st.isNull(0)) continue;
          const std::string v = Trimmed(st.getText(0));
          if (platform::text::gbkWidth(v) > f.size)
            return bad + "表“" + table + "”的列“" + f.name + "”中有过长的文字。";
        }
      }
    }
  }
  // Report numbers, sizes, positions and child-table paths.
  if (CountOf(exch,
              "Select Count(*) From bbInfo Where nNo<0 Or nNo Is Null Or Abs(nRowNum)>900 Or "
              "Abs(nColNum)>60") > 0)
    return bad + StrFormat("报表的编号或大小超出范围（最多%d行、%d列）。", kMaxRows, kMaxCols);
  if (CountOf(exch,
              "Select Count(*) From bbInfo6 Where nNo<0 Or nNo Is Null Or nx<1 Or nx>60 Or ny<1 Or "
              "ny>900 Or nx Is Null Or ny Is Null") > 0 ||
      CountOf(exch,
              "Select Count(*) From bbInfo5 Where nNo<0 Or nNo Is Null Or nx<1 Or nx>60 Or ny<1 Or "
              "ny>900 Or nx Is Null Or ny Is Null") > 0)
    return bad + "单元格的位置超出范围。";
  for (const char* table : {"bbInfo6", "bbInfo7"}) {
    PreparedStatement st(*exch, std::string("Select nNo,sSubNo From ") + table);
    while (st.step()) {
      if (st.isNull(0) || st.getInt64(0) < 0) return bad + "报表编号无效。";
      const std::string sub = st.isNull(1) ? std::string() : Trimmed(st.getText(1));
      if ((!sub.empty() || std::string(table) == "bbInfo6") && !IsChildPath(sub)) {
        std::string shown = sub;
        for (char& ch : shown)
          if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F) ch = '?';
        return bad + "子表编号“" + shown + "”无效。";
      }
    }
  }
  {
    PreparedStatement st(*exch, "Select sNa,srptNo From bbInfo7");
    while (st.step())
      for (int c = 0; c < 2; ++c)
        if (!st.isNull(c) && HasControl(st.getText(c)))
          return bad + "报表名称或上报表号中有控制字符。";
  }
  const std::string unit = CQzSysCs(exch).GetValue(kQzExchangeCs, kQzExchangeUnitCsN);
  if (platform::text::gbkWidth(unit) > kQzExchangeUnitWidth || HasControl(unit))
    return bad + "上报单位名称无效。";
  return {};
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

bool QzLoadReports(const QzLoadPlan& plan, Database* exch, Database* year, int* written) {
  int count = 0;
  platform::db::Transaction trans(*year);
  for (std::size_t i = 0; i < plan.targets.size(); ++i) {
    const CBbTableId& s = plan.sources[i];
    const CBbTableId& t = plan.targets[i];
    CQzrnData sheet;
    if (s.nNo < 0) {
      sheet.m_strTitle = t.sNa;
      sheet.m_strRptNo.clear();
      sheet.SaveSubtableNames(t.nNo, t.sSubNo, year);
      ++count;
    } else if (t.sSubNo.empty()) {
      if (!sheet.LoadFromDatabase(s.nNo, "", false, exch)) continue;
      sheet.m_strName = t.sNa;
      sheet.m_strRptNo.clear();
      if (!sheet.SaveToDatabase(t.nNo, "", false, year)) return false;
      ++count;
    } else {
      if (!sheet.LoadFromDatabase(t.nNo, "", true, year)) continue;
      sheet.LoadSubtableCells(s.nNo, s.sSubNo, true, exch);
      sheet.m_strTitle = t.sNa;
      sheet.m_strRptNo.clear();
      const std::string problem = sheet.CheckColumnWidths(t.sSubNo, true);
      if (!problem.empty()) {
        platform::errorBox(problem);
        return false;
      }
      sheet.SaveSubtableCells(t.nNo, t.sSubNo, true, year);
      ++count;
    }
  }
  trans.commit();
  if (written) *written = count;
  return true;
}
