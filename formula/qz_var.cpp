#include "formula/qz_var.h"

#include "foundation/qz_app_services.h"
#include "foundation/qz_dbset.h"
#include "foundation/qz_format.h"
#include "platform/db/error.h"
#include "platform/db/recordset.h"
#include "platform/text/gbk.h"
#include "platform/text/numbers.h"

namespace {

constexpr int kAutoType = 100;

std::string quoted(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 2);
  for (char c : text) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out;
}

// Throws the layer's field-too-small error when `value` is wider than the
// column, naming the variable and the column.
void checkWidth(const CQzVarItem& item, const char* column, const std::string& value, int limit) {
  const int width = platform::text::gbkWidth(value);
  if (width <= limit) return;
  throw platform::db::Error(
      platform::db::errc::kFieldTooSmall,
      "变量 " + item.name + "：字段 '" + column + "' 太小而不能接受所要添加的数据的数量（CHAR(" +
          platform::text::formatInt(limit) + ")，值宽 " + platform::text::formatInt(width) +
          " 字节）。请插入或粘贴较少的数据。");
}

}  // namespace

bool CQzVarItem::operator==(const CQzVarItem& other) const {
  return name == other.name && expression == other.expression && type == other.type &&
         note == other.note;
}

void CQzVarSet::RemoveAll() {
  nSoft = 0;
  nNo = 0;
  flag = 0;
  items.clear();
}

bool CQzVarSet::Find(const std::string& name, CQzVarItem& out) const {
  const CQzVarItem* item = FindItem(name);
  if (item) out = *item;
  return item != nullptr;
}

const CQzVarItem* CQzVarSet::FindItem(const std::string& name) const {
  // Names mostly share their first character ("#"): the last one and the
  // length tell most of them apart before the whole names are compared.
  const std::size_t size = name.size();
  for (const CQzVarItem& item : items)
    if (item.name.size() == size && (size == 0 || item.name[size - 1] == name[size - 1]) &&
        item.name == name)
      return &item;
  return nullptr;
}

void CQzVarSet::SetDefault() {
  if (nSoft != 0) {
    QzGetApp().GetDefaultVars(nSoft, *this);
    return;
  }
  nNo = 0;
  flag = 0;
  items.emplace_back("#z", "zw()", 5, "当前账务数据文件名");
  items.emplace_back("#y", "pzt(1)", 4, "当前业务月");
  items.emplace_back("#y1", "\"1:\"+str(pzt(1))", 5, "一月至当前业务月");
}

void CQzVarSet::Load(platform::db::Database* db) {
  QZ_Dbset rs(1, 0, 3, db);
  rs.m_strLongName[0] = "NTYPE";
  rs.m_strTextName[0] = "EXpr1000";
  rs.m_strTextName[1] = "EXpr1001";
  rs.m_strTextName[2] = "EXpr1002";
  rs.Open(StrFormat("SELECT RTRIM(SVAR),RTRIM(SEXP),RTRIM(SNOTE),NTYPE FROM QZVAR \t\tWhere "
                    "nSoft=%d And nNo=%d Order By SVAR",
                    nSoft, nNo));
  while (!rs.IsEOF()) {
    // An empty type (left by another program) is automatic, as the dialog shows it.
    const int type =
        rs.m_lValue[0] == platform::db::kNullLong ? kAutoType : static_cast<int>(rs.m_lValue[0]);
    items.emplace_back(rs.m_strValue[0], rs.m_strValue[1], type, rs.m_strValue[2]);
    rs.MoveNext();
  }
}

void CQzVarSet::Save(platform::db::Database* db) const {
  // Check every text before anything is deleted, so that one over-long
  // variable cannot cost the others.
  for (const CQzVarItem& item : items) {
    checkWidth(item, "SVAR", item.name, kNameWidth);
    checkWidth(item, "SEXP", item.expression, kExpressionWidth);
    checkWidth(item, "SNOTE", item.note, kNoteWidth);
  }
  platform::db::Transaction trans(*db);
  db->execute(StrFormat("DELETE FROM QZVAR Where nSoft=%d And nNo=%d", nSoft, nNo), true);
  for (const CQzVarItem& item : items) {
    db->execute(StrFormat("INSERT INTO QZVAR(nSoft,nNo,SVAR,SEXP,SNOTE,NTYPE) \t\t\tVALUES(%d,%d,"
                          "'%s','%s','%s',%d)",
                          nSoft, nNo, quoted(item.name), quoted(item.expression),
                          quoted(item.note), item.type),
                true);
  }
  trans.commit();
}
