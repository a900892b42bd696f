#include "foundation/qz_data_access.h"

#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/recordset.h"

namespace qz_data_access {

namespace {

// SQLite's primary codes of a constraint failure and a type mismatch.
constexpr int kConstraint = 19;
constexpr int kMismatch = 20;

platform::db::Database& Open(platform::db::Database* db, const std::string& sql) {
  if (!db || !db->isOpen())
    throw platform::db::Error(platform::db::errc::kNotOpen, "数据库没有打开。", sql);
  return *db;
}

std::string TrimRightBlanks(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.pop_back();
  return s;
}

// Constraint failures, type mismatches and texts wider than their column:
// the row is refused, the file is fine.
bool IsRefusal(int code) {
  return code == kConstraint || code == kMismatch || code == platform::db::errc::kFieldTooSmall;
}

}  // namespace

struct Records::Impl {
  platform::db::Database* db = nullptr;
  int longs = 0, doubles = 0, texts = 0;
  std::unique_ptr<platform::db::Recordset> rs;
};

Records::Records(platform::db::Database* db, int longs, int doubles, int texts)
    : impl_(std::make_unique<Impl>()) {
  impl_->db = db;
  impl_->longs = longs;
  impl_->doubles = doubles;
  impl_->texts = texts;
}

Records::~Records() = default;

void Records::open(const std::string& sql) {
  impl_->rs = std::make_unique<platform::db::Recordset>(Open(impl_->db, sql));
  impl_->rs->open(sql);
  if (impl_->rs->fieldCount() < impl_->longs + impl_->doubles + impl_->texts)
    throw platform::db::Error(platform::db::errc::kNoSuchField, "查询的列不够。", sql);
}

bool Records::isEof() const { return !impl_->rs || impl_->rs->isEof(); }

void Records::moveNext() { impl_->rs->moveNext(); }

void Records::moveLast() { impl_->rs->moveLast(); }

int Records::recordCount() const { return impl_->rs ? impl_->rs->recordCount() : 0; }

void Records::read(std::vector<long>& longs, std::vector<double>& doubles,
                   std::vector<std::string>& texts) const {
  const platform::db::Recordset& rs = *impl_->rs;
  int col = 0;
  std::vector<long> l(static_cast<std::size_t>(impl_->longs));
  std::vector<double> d(static_cast<std::size_t>(impl_->doubles));
  std::vector<std::string> t(static_cast<std::size_t>(impl_->texts));
  for (auto& v : l) v = rs.getLong(col++);
  for (auto& v : d) v = rs.getDouble(col++);
  for (auto& v : t) v = TrimRightBlanks(rs.getText(col++));
  longs.swap(l);
  doubles.swap(d);
  texts.swap(t);
}

int QueryInt(platform::db::Database* db, const std::string& sql) {
  platform::db::Recordset rs(Open(db, sql));
  rs.open(sql);
  if (rs.isEof()) return 0;
  return static_cast<int>(rs.getLong(rs.fieldIndex("Expr1000")));
}

void ExecuteRefusable(platform::db::Database* db, const std::string& sql) {
  Open(db, sql);
  if (db->execute(sql, false)) return;
  const platform::db::Error* error = db->lastError();
  if (!error) throw platform::db::Error(platform::db::errc::kNotOpen, "语句没有执行。", sql);
  if (IsRefusal(error->code())) return;
  throw *error;
}

}  // namespace qz_data_access
