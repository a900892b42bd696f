/*
 * Opens a query, checks that it only reads, and then holds one row at a time as copied values.
 * Control runs from open through step, which fills row_ and counts the record; moveNext and
 * moveLast go on calling step until it finalizes the statement at the end of the result. From then
 * on stmt_ is null while open_ stays true and row_ keeps its last contents, so eof_ alone decides
 * whether a record is current. The getters reach the row through value and convert by the type
 * stored with it.
 */
#include "platform/db/recordset.h"

#include <sqlite3.h>

#include <cmath>

#include "platform/db/ddl.h"
#include "platform/db/dialect.h"
#include "platform/text/ascii.h"
#include "platform/text/numbers.h"

namespace platform::db {

namespace {

using text::equalsIgnoreAsciiCase;

// A null or blank tail passes, and so do semicolons: "Select 1; " is one statement, while "Select
// 1; Select 2" is refused.
bool onlyBlanks(const char* p) {
  for (; p && *p; ++p)
    if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n' && *p != ';') return false;
  return true;
}

constexpr const char* kNotAQueryMessage = "只能打开查询：此 SQL 语句会修改数据。";

bool isPragma(std::string_view sql) {
  const std::size_t b = sql.find_first_not_of(" \t\r\n");
  return b != std::string_view::npos && equalsIgnoreAsciiCase(sql.substr(b, 6), "pragma");
}

}  // namespace

Recordset::Recordset(Database& db) : db_(db) {}

Recordset::~Recordset() { close(); }

void Recordset::close() {
  if (stmt_) sqlite3_finalize(stmt_);
  stmt_ = nullptr;
  names_.clear();
  row_.clear();
  open_ = false;
  eof_ = true;
  count_ = 0;
}

void Recordset::open(std::string_view sql) {
  close();
  // Kept before the first check, so that the errors built below can carry the text as the caller
  // gave it.
  sql_ = std::string(sql);
  sqlite3* h = db_.handle();
  if (!h) throw Error(errc::kNotOpen, "数据库没有打开。", sql_);
  if (db_.insideCancelCheck()) throw Error(SQLITE_BUSY, kBusyInStatement, sql_);
  if (isDdl(sql)) throw Error(errc::kNotAQuery, kNotAQueryMessage, sql_);
  std::string translated;
  try {
    translated = translateSqlFor(h, sql);
  } catch (const Error& e) {
    throw e.sql().empty() ? Error(e.code(), e.message(), sql_) : e;
  }
  const char* tail = nullptr;
  sqlite3_stmt* st = nullptr;
  const int rc = sqlite3_prepare_v2(h, translated.c_str(), static_cast<int>(translated.size()), &st,
                                    &tail);
  if (rc != SQLITE_OK) throw sqliteError(h, rc, sql_);
  if (!st) throw Error(errc::kNotAQuery, "SQL 文本中没有查询语句。", sql_);
  if (!onlyBlanks(tail)) {
    sqlite3_finalize(st);
    throw Error(errc::kAfterEnd, "在 SQL 语句结束后找到字符。", sql_);
  }
  // Only statements that read and give columns: SQLite would run a DELETE,
  // an ATTACH or a PRAGMA given as a query.
  if (!sqlite3_stmt_readonly(st) || sqlite3_column_count(st) == 0 ||
      isPragma(translated)) {
    sqlite3_finalize(st);
    throw Error(errc::kNotAQuery, kNotAQueryMessage, sql_);
  }
  // Until here the statement is a local that a refusal has to finalize itself; from now on close
  // takes over that duty.
  stmt_ = st;
  const int n = sqlite3_column_count(st);
  names_.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const char* name = sqlite3_column_name(st, i);
    names_.emplace_back(name ? name : "");
  }
  row_.resize(static_cast<std::size_t>(n));
  open_ = true;
  try {
    eof_ = !step();
  } catch (...) {
    close();
    throw;
  }
}

bool Recordset::step() {
  if (!stmt_) return false;
  if (db_.insideCancelCheck()) throw Error(SQLITE_BUSY, kBusyInStatement, sql_);
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_DONE) {
    // The statement goes as soon as the result ends, before finishPendingClose is called, and the
    // null pointer makes further steps return false.
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
    db_.finishPendingClose();
    return false;
  }
  if (rc != SQLITE_ROW) {
    Error e = sqliteError(db_.handle(), rc, sql_);
    db_.finishPendingClose();
    throw e;
  }
  for (int i = 0; i < static_cast<int>(row_.size()); ++i) {
    Value& v = row_[static_cast<std::size_t>(i)];
    // Only the member that fits the type is refreshed; the others may hold values of an earlier
    // row, so readers must look at type first.
    v.type = sqlite3_column_type(stmt_, i);
    switch (v.type) {
      case SQLITE_INTEGER:
        v.i = sqlite3_column_int64(stmt_, i);
        break;
      case SQLITE_FLOAT:
        v.d = sqlite3_column_double(stmt_, i);
        break;
      case SQLITE_NULL:
        break;
      default: {
        // The text is fetched before its length, because the fetch may convert the value and the
        // length is that of the converted text.
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
        v.s.assign(p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt_, i)));
        break;
      }
    }
  }
  ++count_;
  return true;
}

void Recordset::moveNext() {
  if (eof_) throw Error(errc::kNoCurrentRecord, "没有当前记录。", sql_);
  eof_ = !step();
}

void Recordset::moveLast() {
  if (eof_) throw Error(errc::kNoCurrentRecord, "没有当前记录。", sql_);
  // Keep the row read last: step() overwrites it only when there is another.
  std::vector<Value> last = row_;
  // step clears stmt_ at the end, which stops the loop; eof_ stays false, so the last record is
  // current and one more moveNext passes it.
  while (stmt_) {
    if (step())
      last = row_;
  }
  row_ = std::move(last);
}

int Recordset::findField(std::string_view name) const {
  for (std::size_t i = 0; i < names_.size(); ++i)
    if (equalsIgnoreAsciiCase(names_[i], name)) return static_cast<int>(i);
  return -1;
}

int Recordset::fieldIndex(std::string_view name) const {
  const int i = findField(name);
  if (i < 0)
    throw Error(errc::kNoSuchField, "在此集合中找不到项目“" + std::string(name) + "”。", sql_);
  return i;
}

const Recordset::Value& Recordset::value(int field) const {
  // Past the end row_ still holds the last record, so this check is what keeps it from being read.
  if (eof_) throw Error(errc::kNoCurrentRecord, "没有当前记录。", sql_);
  if (field < 0 || field >= static_cast<int>(row_.size()))
    throw Error(errc::kNoSuchField, "在此集合中找不到项目。", sql_);
  return row_[static_cast<std::size_t>(field)];
}

bool Recordset::isNull(int field) const { return value(field).type == SQLITE_NULL; }

namespace {

// A text read as a number: blanks around it are allowed, nothing else.
bool textNumber(const std::string& s, double& out) {
  std::size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return false;
  std::size_t e = s.find_last_not_of(" \t");
  const std::string_view t(s.data() + b, e - b + 1);
  std::size_t used = 0;
  return platform::text::parseDouble(t, out, &used) && used == t.size();
}

}  // namespace

std::int32_t Recordset::getLong(int field, bool* null) const {
  const Value& v = value(field);
  if (null) *null = v.type == SQLITE_NULL;
  double d;
  switch (v.type) {
    case SQLITE_NULL:
      // A stored integer may equal this marker, so only the null flag tells the two apart.
      return kNullLong;
    case SQLITE_INTEGER:
      if (v.i < INT32_MIN || v.i > INT32_MAX)
        throw Error(errc::kOverflow, "数值超出长整型范围。", sql_);
      return static_cast<std::int32_t>(v.i);
    case SQLITE_FLOAT:
      d = v.d;
      break;
    default:
      if (!textNumber(v.s, d)) throw Error(errc::kTypeMismatch, "数据类型不匹配。", sql_);
  }
  // Rounded to the nearest integer, halves to even, as the engine converts.
  d = std::nearbyint(d);
  // The test is made after rounding, so 2147483647.4 passes as 2147483647 and 2147483647.5
  // overflows; written as a negation, it also refuses NaN.
  if (!(d >= INT32_MIN && d <= INT32_MAX)) throw Error(errc::kOverflow, "数值超出长整型范围。", sql_);
  return static_cast<std::int32_t>(d);
}

double Recordset::getDouble(int field, bool* null) const {
  const Value& v = value(field);
  if (null) *null = v.type == SQLITE_NULL;
  switch (v.type) {
    case SQLITE_NULL:
      return kNullDouble;
    case SQLITE_INTEGER:
      return static_cast<double>(v.i);
    case SQLITE_FLOAT:
      return v.d;
    default: {
      double d;
      if (!textNumber(v.s, d)) throw Error(errc::kTypeMismatch, "数据类型不匹配。", sql_);
      return d;
    }
  }
}

std::string Recordset::getText(int field, bool* null) const {
  const Value& v = value(field);
  if (null) *null = v.type == SQLITE_NULL;
  switch (v.type) {
    case SQLITE_NULL:
      return {};
    case SQLITE_INTEGER:
      return platform::text::formatInt(v.i);
    case SQLITE_FLOAT:
      return platform::text::formatGeneral(v.d, 15);
    default:
      return v.s;
  }
}

}  // namespace platform::db
