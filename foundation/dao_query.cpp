/*
 * Runs single-value queries and copies tables record by record from one open database to another.
 * The query functions read their one column through a QZ_Dbset. DaoAppendTable reads the source
 * through a Recordset in the program's SQL dialect but writes the target with SQLite statements,
 * so each name is quoted in two ways. Its writes sit in one transaction, which rolls back unless
 * the commit is reached. DaoCopyAllTables calls it for each non-system table inside a transaction
 * of its own, so a failing table undoes those before it.
 */
#include "foundation/dao_query.h"

#include <sqlite3.h>

#include <filesystem>

#include "foundation/dao_file.h"
#include "foundation/qz_dbset.h"
#include "platform/db/recordset.h"
#include "platform/text/numbers.h"

namespace db = platform::db;

namespace {

// A name in the program's own SQL dialect, where "..." is a text.
std::string bracketName(const std::string& name) { return "[" + name + "]"; }

// A name in SQLite's SQL.
std::string quoteName(const std::string& name) {
  std::string out = "\"";
  for (char c : name) {
    // An embedded quote is doubled, as SQL requires: a"b becomes "a""b".
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

void trimTrailingWhite(std::string& s) {
  std::size_t n = s.size();
  while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\t' || s[n - 1] == '\r' || s[n - 1] == '\n')) --n;
  s.resize(n);
}

bool sameName(const std::string& a, const std::string& b) {
  // Only ASCII letters fold to upper case ('a' 97 - 32 = 'A' 65); other bytes, such as those of
  // Chinese names, must match exactly.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

// A prepared statement of the layer's own SQL on a connection.
class Prepared {
 public:
  Prepared(db::Database* d, const std::string& sql) : db_(d->handle()) {
    // A failed prepare leaves stmt_ null, so nothing leaks although the destructor does not run
    // after this throw.
    const int rc = sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt_, nullptr);
    if (rc != SQLITE_OK) throw db::sqliteError(db_, rc, sql);
  }
  ~Prepared() { sqlite3_finalize(stmt_); }
  Prepared(const Prepared&) = delete;
  Prepared& operator=(const Prepared&) = delete;
  sqlite3_stmt* get() const { return stmt_; }
  // Runs the bound statement; true when it gave a row.
  bool run() {
    const int rc = sqlite3_step(stmt_);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
      // The error is built before the reset, while the connection still describes the failed step.
      db::Error e = db::sqliteError(db_, rc, sqlite3_sql(stmt_));
      sqlite3_reset(stmt_);
      throw e;
    }
    return rc == SQLITE_ROW;
  }
  void reset() {
    sqlite3_reset(stmt_);
    // A reset alone keeps the old bindings; clearing them makes a parameter that is not bound
    // again null.
    sqlite3_clear_bindings(stmt_);
  }

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

enum class Kind { Long, Double, Text };

// Carries an error of the key check past the handler that turns insert
// failures into 0.
struct KeyCheckError {
  db::Error error;
};

struct Column {
  std::string name;
  Kind kind;
  bool key = false;
};

// One record's value of a column, as read from the source.
struct Value {
  bool null = false;
  std::int32_t l = 0;
  double d = 0;
  std::string s;
};

void bindValue(sqlite3_stmt* st, int index, Kind kind, const Value& v) {
  if (v.null) {
    // SQLite counts parameters from 1, so callers pass the column position plus one.
    sqlite3_bind_null(st, index);
    return;
  }
  switch (kind) {
    case Kind::Long: sqlite3_bind_int(st, index, v.l); break;
    case Kind::Double: sqlite3_bind_double(st, index, v.d); break;
    // SQLITE_TRANSIENT makes SQLite copy the text, since the row buffer is overwritten by the next
    // record.
    case Kind::Text: sqlite3_bind_text(st, index, v.s.data(), static_cast<int>(v.s.size()), SQLITE_TRANSIENT); break;
  }
}

std::string displayValue(Kind kind, const Value& v) {
  if (v.null) return {};
  switch (kind) {
    case Kind::Long: return platform::text::formatInt(v.l);
    case Kind::Double: return platform::text::formatFixed(v.d, 6);
    case Kind::Text: return v.s;
  }
  return {};
}

}  // namespace

int DaoQueryInt(db::Database* d, const std::string& sql) {
  QZ_Dbset rs(1, 0, 0, d);
  // Expr1000 is the name Jet gives a first unnamed expression, so the query should select one,
  // such as Count(*). No record gives 0, the same as a stored 0.
  rs.m_strLongName[0] = "Expr1000";
  rs.Open(sql);
  return rs.IsEOF() ? 0 : static_cast<int>(rs.m_lValue[0]);
}

double DaoQueryDouble(db::Database* d, const std::string& sql) {
  QZ_Dbset rs(0, 1, 0, d);
  rs.m_strDoubleName[0] = "Expr1000";
  rs.Open(sql);
  return rs.IsEOF() ? 0.0 : rs.m_dValue[0];
}

std::string DaoQueryString(db::Database* d, const std::string& sql) {
  QZ_Dbset rs(0, 0, 1, d);
  rs.m_strTextName[0] = "Expr1000";
  rs.Open(sql);
  return rs.IsEOF() ? std::string() : rs.m_strValue[0];
}

// Returns 1 when all records were handled, otherwise 0. `failure` is filled only from a database
// error: a null database, a missing table or an unsupported column type leaves it untouched. With
// no keys every record is inserted.
int DaoAppendTable(db::Database* source, db::Database* target, const std::string& table,
                   platform::ProgressSink* progress, const std::vector<std::string>& keys,
                   std::string* failure) {
  const auto failed = [failure](const db::Error& e) {
    if (failure) *failure = e.message();
    return 0;
  };
  if (!source || !target) return 0;
  if (!DaoTableExists(source, table) || !DaoTableExists(target, table)) return 0;

  // Longs, then doubles, then texts, each in the table's order.
  std::vector<Column> longs, doubles, texts;
  for (const auto& f : source->fields(table)) {
    Column c{f.name, Kind::Long, false};
    for (const auto& k : keys) c.key = c.key || sameName(k, f.name);
    switch (f.type) {
      case db::FieldType::Integer:
      case db::FieldType::Long: longs.push_back(c); break;
      case db::FieldType::Double: c.kind = Kind::Double; doubles.push_back(c); break;
      case db::FieldType::Text: c.kind = Kind::Text; texts.push_back(c); break;
      default: return 0;
    }
  }
  // This one order serves the select list, the insert list and the row buffer: column i is
  // recordset field i and insert parameter i + 1.
  std::vector<Column> columns = longs;
  columns.insert(columns.end(), doubles.begin(), doubles.end());
  columns.insert(columns.end(), texts.begin(), texts.end());
  if (columns.empty()) return 0;

  // For a long key NO and a text NA: list is "NO","NA", selectList is [NO],[NA], marks is ?,? and
  // keyCondition is "NO"=?.
  std::string list, selectList, marks, keyCondition;
  std::vector<std::size_t> keyColumns;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i) {
      list += ",";
      selectList += ",";
      marks += ",";
    }
    list += quoteName(columns[i].name);
    selectList += bracketName(columns[i].name);
    marks += "?";
    if (columns[i].key) {
      if (!keyCondition.empty()) keyCondition += " AND ";
      keyCondition += quoteName(columns[i].name) + "=?";
      keyColumns.push_back(i);
    }
  }

  db::Recordset rs(*source);
  try {
    rs.open("Select " + selectList + " From " + bracketName(table));
  } catch (const db::Error& e) {
    return failed(e);
  }

  // Declared before the statements, so it is destroyed after them: on an early return both are
  // finalized before the rollback.
  std::unique_ptr<db::Transaction> tx;
  std::unique_ptr<Prepared> insert;
  try {
    tx = std::make_unique<db::Transaction>(*target);
    insert = std::make_unique<Prepared>(target, "INSERT INTO " + quoteName(table) + "(" + list + ") VALUES(" + marks + ")");
  } catch (const db::Error& e) {
    return failed(e);
  }
  // Errors of the key check pass to the caller (the transaction rolls back).
  std::unique_ptr<Prepared> count;
  if (!keyColumns.empty())
    count = std::make_unique<Prepared>(target, "SELECT Count(*) FROM " + quoteName(table) + " WHERE " + keyCondition);

  std::vector<Value> row(columns.size());
  int done = 0;
  try {
    for (; !rs.isEof(); rs.moveNext()) {
      for (std::size_t i = 0; i < columns.size(); ++i) {
        const int field = static_cast<int>(i);
        Value& v = row[i];
        switch (columns[i].kind) {
          case Kind::Long: v.l = rs.getLong(field, &v.null); break;
          case Kind::Double: v.d = rs.getDouble(field, &v.null); break;
          case Kind::Text:
            v.s = rs.getText(field, &v.null);
            // Trimmed before the key check, so the lookup and the insert use the same text.
            trimTrailingWhite(v.s);
            break;
        }
      }
      if (progress) {
        progress->setPosition(done);
        if (!keyColumns.empty()) {
          std::string shown;
          for (std::size_t k : keyColumns) shown += displayValue(columns[k].kind, row[k]) + "  ";
          progress->setText(shown);
        }
      }
      // Counts records read, skipped ones included; the position shown for the first is 0.
      ++done;
      if (count) {
        count->reset();
        // A null key value matches nothing in SQL, so such a record is always inserted.
        for (std::size_t k = 0; k < keyColumns.size(); ++k)
          bindValue(count->get(), static_cast<int>(k + 1), columns[keyColumns[k]].kind, row[keyColumns[k]]);
        try {
          count->run();
        } catch (const db::Error& e) {
          throw KeyCheckError(e);
        }
        // Count(*) always gives one row, so run's result needs no test; the value must be read
        // before the reset. Records inserted earlier in this run count too: of two source records
        // with the same key, only the first is copied.
        const bool present = sqlite3_column_int(count->get(), 0) > 0;
        count->reset();
        if (present) continue;
      }
      insert->reset();
      for (std::size_t i = 0; i < columns.size(); ++i)
        bindValue(insert->get(), static_cast<int>(i + 1), columns[i].kind, row[i]);
      insert->run();
    }
  } catch (const KeyCheckError& e) {
    throw db::Error(e.error);
  } catch (const db::Error& e) {
    return failed(e);  // the transaction rolls back
  }
  // Ends both statements first, so that none is still pending on the connection at the commit.
  insert->reset();
  if (count) count->reset();
  try {
    tx->commit();
  } catch (const db::Error& e) {
    return failed(e);
  }
  return 1;
}

// Returns an empty string on success, otherwise the message to show.
std::string DaoCopyAllTables(const std::string& sourcePath, const std::string& targetPath) {
  db::Database source;
  if (!OpenDaoDatabase(&source, sourcePath)) return "打开 “" + sourcePath + "” 失败！";
  std::error_code ec;
  if (!std::filesystem::exists(targetPath, ec)) return "“" + targetPath + "” 不存在！";
  db::Database target;
  if (!OpenDaoDatabase(&target, targetPath)) return "打开 “" + targetPath + "” 失败！";
  try {
    db::Transaction tx(target);
    for (const auto& t : source.tables()) {
      if (t.system) continue;
      int ok = 0;
      try {
        // No keys are passed, so records already in the target stay and all source records are
        // added. A table the target lacks gives 0 and stops the whole copy.
        ok = DaoAppendTable(&source, &target, t.name);
      } catch (const db::Error&) {
        ok = 0;
      }
      if (!ok) return "拷贝表 “" + t.name + "” 失败！";  // the transaction rolls back
    }
    tx.commit();
  } catch (const db::Error& e) {
    return e.message();
  }
  return {};
}

int DaoFieldExists(db::Database* d, const std::string& table, const std::string& field) {
  // The pointer is not checked here, so the caller must pass a database.
  return d->fieldExists(table, field) ? 1 : 0;
}

int DaoTableExists(db::Database* d, const std::string& table) { return d->tableExists(table) ? 1 : 0; }
