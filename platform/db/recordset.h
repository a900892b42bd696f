#pragma once
// A forward-reading recordset over the SQL text of a query, with the values
// of the current record read by column:
//
//   Recordset rs(db);
//   rs.open("Select KNO,Rtrim(NA) From XM Order By KNO");
//   const int kno = rs.fieldIndex("kno"), na = rs.fieldIndex("Expr1001");
//   for (; !rs.isEof(); rs.moveNext()) use(rs.getText(kno), rs.getText(na));
//
// Only statements that read are opened: one that would change data or the
// connection is refused with an Error (code errc::kNotAQuery), since SQL
// text may come from users (formulas). The statement goes through
// translateSql, so unnamed expressions are named "Expr1000", ... by
// position. Column names match without ASCII case.
//
// A NULL value reads as the null marker of its kind (kNullLong,
// kNullDouble, the empty text), with the null flag set, as the program's
// callers expect; texts are read whole. Values convert between kinds: a
// number reads as its text, a text holding a number as that number.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/database.h"
#include "platform/db/error.h"

struct sqlite3_stmt;

namespace platform::db {

inline constexpr std::int32_t kNullLong = 1246576928;
inline constexpr double kNullDouble = -9.123e19;

namespace errc {
inline constexpr int kNotAQuery = 3219;         // the statement would change data
inline constexpr int kNoCurrentRecord = 3021;   // moved past the end, or no record
inline constexpr int kTypeMismatch = 3464;      // a text that is not a number read as one
inline constexpr int kOverflow = 3349;          // a number beyond a 32-bit long
}  // namespace errc

class Recordset {
 public:
  explicit Recordset(Database& db);
  ~Recordset();
  Recordset(const Recordset&) = delete;
  Recordset& operator=(const Recordset&) = delete;

  // Opens the query and reads its first record (isEof() when there is
  // none). An open recordset is closed first. Throws Error (with the SQL
  // text as given) when the database is closed, the SQL is wrong, or the
  // statement is not a query.
  void open(std::string_view sql);
  void close();
  bool isOpen() const { return open_; }

  // True when there is no current record: the result was empty, or
  // moveNext went past the last record.
  bool isEof() const { return eof_; }
  // Throws errc::kNoCurrentRecord at the end.
  void moveNext();
  // Reads to the last record, which becomes the current one; throws
  // errc::kNoCurrentRecord when there is none.
  void moveLast();
  // Records read so far, as the engine counts them: after moveLast, all.
  int recordCount() const { return count_; }

  int fieldCount() const { return static_cast<int>(names_.size()); }
  const std::string& fieldName(int field) const { return names_.at(static_cast<std::size_t>(field)); }
  // Index of the result column with that name (ASCII case ignored); -1 when
  // none has it.
  int findField(std::string_view name) const;
  // As findField, but throws errc::kNoSuchField when none has it.
  int fieldIndex(std::string_view name) const;

  // Values of the current record; throw errc::kNoCurrentRecord without one.
  bool isNull(int field) const;
  std::int32_t getLong(int field, bool* null = nullptr) const;
  double getDouble(int field, bool* null = nullptr) const;
  std::string getText(int field, bool* null = nullptr) const;

  const std::string& sql() const { return sql_; }

 private:
  struct Value {
    int type = 5;  // SQLite's type code; 5 is NULL
    std::int64_t i = 0;
    double d = 0;
    std::string s;
  };

  bool step();  // reads the next row into row_; false at the end
  const Value& value(int field) const;

  Database& db_;
  sqlite3_stmt* stmt_ = nullptr;
  std::string sql_;
  std::vector<std::string> names_;
  std::vector<Value> row_;
  bool open_ = false;
  bool eof_ = true;
  int count_ = 0;
};

}  // namespace platform::db
