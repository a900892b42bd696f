#include "report/bb_table_id.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "foundation/qz_number.h"
#include "foundation/qz_string.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/prepared_statement.h"
#include "platform/services/held_messages.h"
#include "platform/services/services.h"
#include "platform/text/gbk.h"
#include "report/bb_data_type.h"
#include "report/qz_rn_data.h"

using platform::db::Database;
using platform::db::PreparedStatement;
using platform::db::Transaction;

namespace {

// Width of a table name in the report tables (GBK bytes).
constexpr int kMaxName = 60;

void Say(const std::string& text) {
  platform::messageBox(text, "", platform::MsgButtons::Ok, platform::MsgIcon::None);
}

// A row the file refuses (a constraint or rule kept in it, a value too long
// or of the wrong kind for its column), as opposed to a failure of the file
// itself, which is raised to the caller.
bool RowRefusedByFile(const platform::db::Error& e) {
  constexpr int kConstraint = 19, kMismatch = 20;
  return e.code() == kConstraint || e.code() == kMismatch ||
         e.code() == platform::db::errc::kFieldTooSmall;
}

bool IsBelow(const std::string& path, const std::string& prefix) {
  return path.size() > prefix.size() + 1 && path.compare(0, prefix.size(), prefix) == 0 &&
         path[prefix.size()] == '\\';
}

// The distinct paths of report nNo in `table` that are `prefix` itself
// (withSelf) or lie below it.
std::vector<std::string> Branch(Database* db, const char* table, int nNo, const std::string& prefix,
                                bool withSelf) {
  PreparedStatement st(*db, std::string("Select Distinct RTrim(sSubNo) From ") + table + " Where nNo=?");
  st.bind(1, nNo);
  std::vector<std::string> paths;
  while (st.step()) {
    std::string p = st.isNull(0) ? std::string() : st.getText(0);
    if ((withSelf && p == prefix) || IsBelow(p, prefix)) paths.push_back(std::move(p));
  }
  return paths;
}

// Moves the rows of report nNo in `table` from path `from` to path `to`.
void MovePath(Database* db, const char* table, int nNo, const std::string& from, const std::string& to) {
  PreparedStatement up(*db, std::string("Update ") + table + " Set sSubNo=? Where nNo=? And sSubNo=?");
  up.bind(1, to);
  up.bind(2, nNo);
  up.bind(3, from);
  up.execute();
}

int CountRows(Database* db, const std::string& sql, int nNo, const std::string* subNo = nullptr) {
  PreparedStatement st(*db, sql);
  st.bind(1, nNo);
  if (subNo) st.bind(2, *subNo);
  return st.step() ? static_cast<int>(st.getInt64(0)) : 0;
}

// One more than the largest report number of the file's reports; 1 for none.
int NextFreeNumber(Database* db) {
  int most = 0;
  for (const char* table : {"bbInfo", "bbInfo7"}) {
    PreparedStatement st(*db, std::string("Select max(nNo) From ") + table);
    if (st.step() && !st.isNull(0)) most = std::max(most, static_cast<int>(st.getInt64(0)));
  }
  return most + 1;
}

}  // namespace

int CBbTableIdArray::Add(const CBbTableId& id) {
  push_back(id);
  return static_cast<int>(size()) - 1;
}

void CBbTableId::Clear() {
  nNo = 0;
  sSubNo.clear();
  sNa.clear();
  srptNo.clear();
}

void CBbTableId::SplitPath(const std::string& path, int& no, std::string& subNo) {
  no = -1;
  subNo.clear();
  if (path.empty()) return;
  const std::string first = GetField(path, 0, '\\');
  no = StrToInt(first, 0);
  if (path.size() > first.size() + 1) subNo = path.substr(first.size() + 1);
}

bool CBbTableId::Load(int no, const std::string& subNo, Database* db) {
  // Another program may leave a mother table's child path NULL: that row is
  // the report's own as well.
  PreparedStatement st(*db,
                       "Select rtrim(sNa),rtrim(srptNo) From bbInfo7 Where nNo=? And "
                       "(sSubNo=? Or (sSubNo Is Null And ?=''))");
  st.bind(1, no);
  st.bind(2, subNo);
  st.bind(3, subNo);
  if (!st.step()) return false;
  nNo = no;
  sSubNo = subNo;
  sNa = st.isNull(0) ? std::string() : st.getText(0);
  srptNo = st.isNull(1) ? std::string() : st.getText(1);
  st.reset();
  return true;
}

int CBbTableId::FindIn(int no, const std::string& subNo, const CBbTableIdArray& list) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i].nNo == no && list[i].sSubNo == subNo) {
      *this = list[i];
      return static_cast<int>(i);
    }
  }
  return -1;
}

int CBbTableId::List(const std::string& condition, CBbTableIdArray& list, Database* db) {
  PreparedStatement st(*db, "Select nNo,rtrim(sSubNo),rtrim(sNa),rtrim(srptNo) From bbInfo7 " + condition);
  while (st.step()) {
    // A row without a number, or with one beyond the range of report
    // numbers (written by another program), names no report: read as 0 or
    // cut short it would stand for another one.
    if (st.isNull(0)) continue;
    const std::int64_t number = st.getInt64(0);
    if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
      continue;
    nNo = static_cast<int>(number);
    sSubNo = st.isNull(1) ? std::string() : st.getText(1);
    sNa = st.isNull(2) ? std::string() : st.getText(2);
    srptNo = st.isNull(3) ? std::string() : st.getText(3);
    list.Add(*this);
  }
  return static_cast<int>(list.size());
}

bool CBbTableId::HasChildTables(int no, Database* db) {
  return CountRows(db, "Select Count(*) From bbInfo6 Where nNo=?", no) > 0;
}

bool CBbTableId::Renumber(const CBbTableId& old, Database* db) {
  if (*this == old) return true;
  // What the renumbering has to say is said once its transaction has let
  // the file go: a message up while it holds the file would make another
  // program's save wait and fail as busy while the user reads it.
  std::vector<platform::MessageRequest> held;
  bool done = false;
  {
    platform::HeldMessages hold(held);
    done = sSubNo.empty() ? RenumberMother(old, db) : RenumberChild(old, db);
  }
  platform::showHeld(held);
  return done;
}

bool CBbTableId::RenumberChild(const CBbTableId& old, Database* db) {
  // A child table keeps its report and does not become a mother table.
  if (nNo != old.nNo || old.sSubNo.empty()) return false;
  // The table may have been deleted by another program since it was chosen:
  // nothing would be renamed, and the checks below would speak of the new
  // path instead. (Asked before the transaction, so that the message is up
  // with the file free.)
  if (CountRows(db, "Select Count(*) From bbInfo7 Where nNo=? And sSubNo=?", old.nNo,
                &old.sSubNo) == 0) {
    Say("源报表已不存在！");
    return false;
  }
  Transaction tx(*db);
  // The branch as it stands before the table's own row is renamed: a new
  // path below the old one would otherwise be picked up as a descendant.
  const std::vector<std::string> cellPaths = Branch(db, "bbInfo6", nNo, old.sSubNo, true);
  const std::vector<std::string> descendants = Branch(db, "bbInfo7", nNo, old.sSubNo, false);
  try {
    PreparedStatement up(*db, "Update bbInfo7 Set sSubNo=?,sNa=?,srptNo=? Where nNo=? And sSubNo=?");
    up.bind(1, sSubNo);
    up.bind(2, sNa);
    up.bind(3, srptNo);
    up.bind(4, old.nNo);
    up.bind(5, old.sSubNo);
    up.execute();
  } catch (const platform::db::Error& e) {
    if (!RowRefusedByFile(e)) throw;
    // Refused: by the path being taken (a key kept in the file), or by a
    // rule of the file. Either way nothing is moved: the branch would go
    // below a row that was not renamed.
    const bool taken =
        sSubNo != old.sSubNo &&
        CountRows(db, "Select Count(*) From bbInfo7 Where nNo=? And sSubNo=?", nNo, &sSubNo) > 0;
    Say(taken ? std::string("该子表已存在！")
              : "子表“" + std::to_string(old.nNo) + "\\" + old.sSubNo +
                    "”修改失败，数据文件拒绝修改该表！");
    return false;  // rolled back
  }
  if (CountRows(db, "Select Count(*) From bbInfo7 Where nNo=? And sSubNo=?", nNo, &sSubNo) != 1) {
    Say("该子表已存在！");
    return false;  // rolled back
  }
  if (sSubNo != old.sSubNo) {
    // The longest path that will be renamed along.
    std::size_t longest = old.sSubNo.size();
    for (const std::string& p : descendants) longest = std::max(longest, p.size());
    if (sSubNo.size() + longest - old.sSubNo.size() > static_cast<std::size_t>(kMaxSubNo)) {
      Say("修改成目标表号后表号超长！");
      return false;
    }
    for (const std::string& p : cellPaths)
      MovePath(db, "bbInfo6", nNo, p, sSubNo + p.substr(old.sSubNo.size()));
    for (const std::string& p : descendants)
      MovePath(db, "bbInfo7", nNo, p, sSubNo + p.substr(old.sSubNo.size()));
  }
  tx.commit();
  return true;
}

bool CBbTableId::RenumberMother(const CBbTableId& old, Database* db) {
  if (!old.sSubNo.empty()) return false;
  // As for a child table: a report deleted elsewhere since it was chosen is
  // said to be gone, not renamed into nothing (or said taken).
  if (CountRows(db, "Select Count(*) From bbInfo Where nNo=?", old.nNo) == 0) {
    Say("源报表已不存在！");
    return false;
  }
  Transaction tx(*db);
  try {
    PreparedStatement up(*db, "Update bbInfo Set nNo=?,sNa=? Where nNo=?");
    up.bind(1, nNo);
    up.bind(2, sNa);
    up.bind(3, old.nNo);
    up.execute();
  } catch (const platform::db::Error& e) {
    if (!RowRefusedByFile(e)) throw;
    // Refused: by the number being taken (a key kept in the file), or by a
    // rule of the file. Either way nothing else is written: the catalogue
    // would name the report otherwise than its header does.
    const bool taken =
        nNo != old.nNo && (CountRows(db, "Select Count(*) From bbInfo Where nNo=?", nNo) > 0 ||
                           CountRows(db, "Select Count(*) From bbInfo7 Where nNo=?", nNo) > 0);
    Say(taken ? std::string("该报表已存在！")
              : "报表“" + std::to_string(old.nNo) + "”修改失败，数据文件拒绝修改该表！");
    return false;  // rolled back
  }
  // A number the catalogue holds without a header row (tables another
  // program left behind, shown in the tree as a report) is taken as well:
  // the report's tables would be merged into that report's child tables.
  if (CountRows(db, "Select Count(*) From bbInfo Where nNo=?", nNo) != 1 ||
      (nNo != old.nNo && CountRows(db, "Select Count(*) From bbInfo7 Where nNo=?", nNo) > 0)) {
    Say("该报表已存在！");
    return false;  // rolled back
  }
  {
    PreparedStatement up(
        *db, "Update bbInfo7 Set sNa=?,srptNo=? Where nNo=? And (sSubNo='' Or sSubNo Is Null)");
    up.bind(1, sNa);
    up.bind(2, srptNo);
    up.bind(3, old.nNo);
    up.execute();
  }
  if (nNo != old.nNo) {
    for (int i = 1; i <= 7; ++i) {
      PreparedStatement up(*db, "Update bbInfo" + std::to_string(i) + " Set nNo=? Where nNo=?");
      up.bind(1, nNo);
      up.bind(2, old.nNo);
      up.execute();
    }
    if (db->tableExists("QZVAR")) {
      PreparedStatement up(*db, "Update QZVAR Set nNo=? Where nSoft=? And nNo=?");
      up.bind(1, nNo);
      up.bind(2, kReportModule);
      up.bind(3, old.nNo);
      up.execute();
    }
  }
  tx.commit();
  return true;
}

void CBbTableId::Delete(int no, const std::string& subNo, Database* db) {
  Transaction tx(*db);
  if (!subNo.empty()) {
    for (const char* table : {"bbInfo6", "bbInfo7"})
      for (const std::string& p : Branch(db, table, no, subNo, true)) {
        PreparedStatement del(*db, std::string("Delete From ") + table + " Where nNo=? And sSubNo=?");
        del.bind(1, no);
        del.bind(2, p);
        del.execute();
      }
  } else {
    for (const char* suffix : {"", "1", "2", "3", "4", "5", "6", "7"}) {
      PreparedStatement del(*db, std::string("Delete From bbInfo") + suffix + " Where nNo=?");
      del.bind(1, no);
      del.execute();
    }
    if (db->tableExists("QZVAR")) {
      PreparedStatement del(*db, "Delete From QZVAR Where nSoft=? And nNo=?");
      del.bind(1, kReportModule);
      del.bind(2, no);
      del.execute();
    }
  }
  tx.commit();
}

bool CBbTableId::Copy(int no, int& newNo, Database* target, Database* source) {
  CQzrnData sheet;
  if (!sheet.LoadFromDatabase(no, "", false, source)) return false;
  std::vector<std::string> children;
  {
    PreparedStatement st(*source, "Select RTrim(sSubNo) From bbInfo7 Where nNo=? And sSubNo<>''");
    st.bind(1, no);
    while (st.step()) children.push_back(st.getText(0));
  }
  Transaction tx(*target);
  // The number is tested in the tables it is taken from, so that a copy
  // never lands on a report the target holds.
  const bool taken = CountRows(target, "Select Count(*) From bbInfo Where nNo=?", no) > 0 ||
                     CountRows(target, "Select Count(*) From bbInfo7 Where nNo=?", no) > 0;
  if (!taken) {
    newNo = no;
  } else {
    newNo = NextFreeNumber(target);
    // The prefix may not push the name past its column (60 bytes): the copy
    // would be refused as a name too long.
    if (sheet.m_strName.compare(0, std::string("复件_").size(), "复件_") != 0)
      sheet.m_strName = platform::text::cutToWidth("复件_" + sheet.m_strName, kMaxName);
  }
  if (!sheet.SaveToDatabase(newNo, "", false, target)) return false;
  for (const std::string& path : children) {
    sheet.m_strTitle.clear();
    sheet.m_strRptNo.clear();
    sheet.LoadSubtableCells(no, path, true, source);
    // Only the child's cells and catalogue row are written: a whole save
    // would rewrite the mother table with the child's values.
    const std::string problem = sheet.CheckColumnWidths(path, true);
    if (!problem.empty()) {
      platform::messageBox(problem, "", platform::MsgButtons::Ok, platform::MsgIcon::Warning);
      return false;
    }
    sheet.SaveSubtableCells(newNo, path, true, target);
  }
  tx.commit();
  return true;
}

bool CBbTableId::CopyChildCatalogue(int no, const std::string& oldPrefix, int& newNo,
                                    const std::string& newPrefix, Database* target, Database* source) {
  CBbTableIdArray rows;
  CBbTableId reader;
  if (oldPrefix.empty()) {
    reader.List("Where nNo=" + std::to_string(no) + " And sSubNo<>''", rows, source);
  } else {
    for (const std::string& p : Branch(source, "bbInfo7", no, oldPrefix, false))
      if (reader.Load(no, p, source)) rows.Add(reader);
  }
  Transaction tx(*target);
  for (const CBbTableId& row : rows) {
    std::string rest = row.sSubNo.substr(std::min(row.sSubNo.size(), oldPrefix.size()));
    if (!oldPrefix.empty() && newPrefix.empty() && !rest.empty()) rest.erase(0, 1);
    std::string path = newPrefix;
    if (oldPrefix.empty() && !newPrefix.empty()) path += '\\';
    path += rest;
    if (path.size() > static_cast<std::size_t>(kMaxSubNo)) continue;
    CBbTableId existing;
    if (existing.Load(newNo, path, target)) {
      CBbTableId renamed(newNo, path, row.sNa, row.srptNo);
      renamed.Renumber(existing, target);
    } else {
      PreparedStatement ins(*target, "Insert into bbInfo7(nNo,sSubNo,sNa,srptNo) Values(?,?,?,?)");
      ins.bind(1, newNo);
      ins.bind(2, path);
      ins.bind(3, row.sNa);
      ins.bind(4, row.srptNo);
      ins.execute();
    }
  }
  tx.commit();
  return true;
}
