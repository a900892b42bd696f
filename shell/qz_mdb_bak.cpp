#include "shell/qz_mdb_bak.h"

#include <sqlite3.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "foundation/dao_file.h"
#include "foundation/qz_app_services.h"
#include "foundation/qz_atomic_file.h"
#include "foundation/qz_kill_point.h"
#include "platform/db/database.h"
#include "platform/db/collation.h"
#include "platform/db/error.h"
#include "platform/db/prepared_statement.h"
#include "platform/services/services.h"
#include "platform/services/temp_files.h"
#include "platform/text/gbk.h"

namespace {

using platform::MsgAnswer;
using platform::MsgButtons;
using platform::MsgIcon;
namespace db = platform::db;

// Large buffers: the archive is written and read in few system calls.
constexpr std::size_t kReadBuffer = 1024 * 1024;

std::string Upper(std::string_view s) {
  std::string u(s);
  for (char& c : u)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return u;
}

bool SameName(std::string_view a, std::string_view b) { return Upper(a) == Upper(b); }

std::string_view RightTrim(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

bool IsAscii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

// Length of a GB18030 character starting with `lead` followed by `next`
// (0 when there is no next byte).
std::size_t GbCharLen(unsigned char lead, int next) {
  if (lead < 0x81 || lead == 0xFF) return 1;
  if (next >= 0x30 && next <= 0x39) return 4;
  return 2;
}

// Drops a last character that is cut off (the first half of a double-byte
// character, or part of a four-byte one).
void DropHalfCharacter(std::string& s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto lead = static_cast<unsigned char>(s[i]);
    const int next = i + 1 < s.size() ? static_cast<unsigned char>(s[i + 1]) : -1;
    const std::size_t len = GbCharLen(lead, next);
    if (i + len > s.size()) {
      s.resize(i);
      return;
    }
    i += len;
  }
}

// Holds the connection's own lock over a loop of many calls, each of which
// would otherwise take and give it back (the lock is recursive).
class HoldConnection {
 public:
  explicit HoldConnection(db::Database& d) : m_mutex(sqlite3_db_mutex(d.handle())) { sqlite3_mutex_enter(m_mutex); }
  ~HoldConnection() { sqlite3_mutex_leave(m_mutex); }
  HoldConnection(const HoldConnection&) = delete;
  HoldConnection& operator=(const HoldConnection&) = delete;

 private:
  sqlite3_mutex* m_mutex;
};

// A table or column name of an archive: letters, digits, "_" and non-ASCII
// characters only, so that it can neither leave its place in a statement nor
// name a path.
bool IsPlainName(std::string_view s) {
  if (s.empty() || s.size() > 128) return false;
  for (unsigned char c : s)
    if (!(c >= 0x80 || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'))
      return false;
  return platform::text::isValidUtf8(s);
}

// Parses "name(col,col,...)".
bool ParseTableHead(const std::string& head, std::string& name, std::vector<std::string>& cols) {
  const auto open = head.find('(');
  if (open == std::string::npos || head.empty() || head.back() != ')') return false;
  name = head.substr(0, open);
  if (!IsPlainName(name)) return false;
  const std::string list = head.substr(open + 1, head.size() - open - 2);
  cols.clear();
  std::size_t start = 0;
  while (true) {
    const auto comma = list.find(',', start);
    cols.push_back(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (!IsPlainName(cols.back())) return false;
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  for (std::size_t i = 0; i < cols.size(); ++i)
    for (std::size_t j = i + 1; j < cols.size(); ++j)
      if (SameName(cols[i], cols[j])) return false;
  return true;
}

// The engine's checks off on a connection for a while (the inserts of one
// table whose checks are made by the caller), on again at the end.
class CheckSwitch {
 public:
  CheckSwitch() = default;
  ~CheckSwitch() {
    if (m_db) sqlite3_exec(m_db->handle(), "PRAGMA ignore_check_constraints=OFF", nullptr, nullptr, nullptr);
  }
  CheckSwitch(const CheckSwitch&) = delete;
  CheckSwitch& operator=(const CheckSwitch&) = delete;
  bool Off(db::Database& d) {
    if (sqlite3_exec(d.handle(), "PRAGMA ignore_check_constraints=ON", nullptr, nullptr, nullptr) == SQLITE_OK)
      m_db = &d;
    return m_db != nullptr;
  }

 private:
  db::Database* m_db = nullptr;
};

// Steps a schema query whose one parameter is `name`, handing each row to
// `row` until it returns false. True when every row was handed on; false
// when the query cannot be made, fails, or `row` stopped it.
template <class Row>
bool QzEachSchemaRow(sqlite3* h, const char* sql, const std::string& name, const Row& row) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(h, sql, -1, &st, nullptr) != SQLITE_OK) return false;
  sqlite3_bind_text(st, 1, name.c_str(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
  bool ok = true;
  int rc = SQLITE_DONE;
  while (ok && (rc = sqlite3_step(st)) == SQLITE_ROW) ok = row(st);
  sqlite3_finalize(st);
  return ok && rc == SQLITE_DONE;
}

// The text-width checks of a table as its declaration holds them
// (CHECK(qz_fits("COL",n,'COL')) after each CHAR(n) column): true with
// (column, n) for each when they are the table's only checks, false when it
// has any other.
bool TextWidthChecks(db::Database& d, const std::string& table, std::vector<std::pair<std::string, int>>& out) {
  out.clear();
  std::string sql;
  bool found = false;
  QzEachSchemaRow(d.handle(), "SELECT sql FROM sqlite_master WHERE type='table' AND name=?1", table,
                  [&](sqlite3_stmt* st) {
                    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
                    found = text != nullptr;
                    if (found) sql = text;
                    return false;  // one row
                  });
  if (!found) return false;
  const std::string upper = Upper(sql);
  const std::string head = std::string("CHECK(") + db::kFitsFunction + "(\"";
  for (std::size_t at = upper.find("CHECK"); at != std::string::npos; at = upper.find("CHECK", at + 5)) {
    // CHECK(qz_fits("COL",n,'COL'))
    if (sql.compare(at, head.size(), head) != 0) return false;
    std::size_t p = at + head.size();
    const std::size_t close = sql.find('"', p);
    if (close == std::string::npos) return false;
    const std::string column = sql.substr(p, close - p);
    p = close + 1;
    if (p >= sql.size() || sql[p] != ',') return false;
    int n = 0;
    std::size_t digits = 0;
    for (++p; p < sql.size() && sql[p] >= '0' && sql[p] <= '9' && digits < 9; ++p, ++digits) n = n * 10 + (sql[p] - '0');
    if (digits == 0 || sql.compare(p, 2 + column.size() + 3, ",'" + column + "'))") != 0) return false;
    if (!IsPlainName(column)) return false;
    out.emplace_back(column, n);
  }
  return true;
}

// Whether the engine can refuse none of the rows an insert of `columns`
// into `table` brings, once its checks are off: no unique index or primary
// key (a doubled value), no trigger, no foreign key, and no NOT NULL column
// left out of the insert (the values themselves are never NULL). Such a
// table's rows can go in many to a statement.
bool QzRowsCannotFail(db::Database& d, const std::string& table, const std::vector<std::string>& columns) {
  auto each = [&](const char* sql, const auto& row) { return QzEachSchemaRow(d.handle(), sql, table, row); };
  const auto none = [](sqlite3_stmt*) { return false; };
  if (!each("SELECT 1 FROM pragma_index_list(?1) WHERE \"unique\"", none)) return false;
  if (!each("SELECT 1 FROM pragma_foreign_key_list(?1)", none)) return false;
  if (!each("SELECT 1 FROM sqlite_master WHERE type='trigger' AND tbl_name=?1", none)) return false;
  return each("SELECT name, \"notnull\", pk FROM pragma_table_info(?1)", [&](sqlite3_stmt* st) {
    if (sqlite3_column_int(st, 2) != 0) return false;
    if (sqlite3_column_int(st, 1) == 0) return true;
    const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    for (const std::string& c : columns)
      if (name && SameName(c, name)) return true;
    return false;
  });
}

// The page cache of the file a restore builds, while rows go in.
constexpr const char* kQzRestoreCache = "PRAGMA cache_size=-8192";

// The plain (not unique) indexes of a table, dropped while its rows go in
// and made again from their own statements afterwards: one sort instead of
// an index update per row. Unique indexes stay, so that a doubled row is
// still refused row by row.
//
// One plain index whose columns all get values (`columns`, empty for none)
// may stay as well: rows that come in its order (a ledger's records in date
// order, for its date index) are added at its end, which costs less than
// sorting them afterwards. The caller watches the order (Key(), in the
// archive's columns) and drops it (DropKept()) at the first row out of order,
// to be made again like the others.
class DeferredIndexes {
 public:
  DeferredIndexes(db::Database& d, const std::string& table, const std::vector<std::string>& columns) : m_db(d) {
    sqlite3* h = d.handle();
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(h, "SELECT name, sql FROM sqlite_master WHERE type='index' AND tbl_name=?1", -1, &st,
                                nullptr);
    if (rc != SQLITE_OK) throw db::sqliteError(h, rc);
    sqlite3_bind_text(st, 1, table.c_str(), static_cast<int>(table.size()), SQLITE_TRANSIENT);
    std::vector<std::string> names, sqls;
    while (sqlite3_step(st) == SQLITE_ROW) {
      const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
      const auto* sql = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
      if (!name || !sql || Upper(sql).rfind("CREATE INDEX", 0) != 0) continue;  // automatic or unique
      names.emplace_back(name);
      sqls.emplace_back(sql);
    }
    sqlite3_finalize(st);
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (m_kept.empty() && !columns.empty() && KeyOf(names[i], columns)) {
        m_kept = names[i];
        m_keptSql = sqls[i];
        continue;
      }
      Exec("DROP INDEX " + Quoted(names[i]));
      m_create.push_back(sqls[i]);
    }
    if (m_kept.empty()) m_key.clear();
  }

  // The positions in `columns` of the kept index's key, in key order; empty
  // when no index was kept (or it was dropped).
  const std::vector<std::size_t>& Key() const { return m_key; }

  void DropKept() {
    if (m_kept.empty()) return;
    Exec("DROP INDEX " + Quoted(m_kept));
    m_create.insert(m_create.begin(), m_keptSql);
    m_kept.clear();
    m_key.clear();
  }

  // Makes the indexes again; throws db::Error when one cannot be made.
  void Restore() {
    if (m_create.empty()) return;
    // The engine sorts the keys of a new index in runs as large as its page
    // cache and merges them; with small runs its worker threads (set up
    // with the file) sort them side by side. 2 MB runs measured fastest for
    // a year's ledger (a run the size of the whole table, slowest).
    Exec("PRAGMA cache_size=-2048");
    // The table's pages written so far start going to disk while the keys
    // are sorted, so that the sync at the end has less left to write.
    const int fd = ::open(m_db.name().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
      ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
      ::close(fd);
    }
    for (const std::string& sql : m_create) Exec(sql);
    m_create.clear();
    Exec(kQzRestoreCache);
  }

 private:
  void Exec(const std::string& sql) {
    const int rc = sqlite3_exec(m_db.handle(), sql.c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) throw db::sqliteError(m_db.handle(), rc, sql);
  }

  static std::string Quoted(const std::string& name) {
    std::string quoted = "\"";
    for (char c : name) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
  }

  // Whether every key column of index `name` is one of `columns`, in
  // ascending order; their positions go to m_key.
  bool KeyOf(const std::string& name, const std::vector<std::string>& columns) {
    m_key.clear();
    const bool ok = QzEachSchemaRow(
        m_db.handle(), "SELECT name, \"desc\" FROM pragma_index_xinfo(?1) WHERE key", name, [&](sqlite3_stmt* st) {
          const auto* column = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
          if (!column || sqlite3_column_int(st, 1) != 0) return false;
          std::size_t at = columns.size();
          for (std::size_t c = 0; c < columns.size(); ++c)
            if (SameName(columns[c], column)) at = c;
          if (at == columns.size()) return false;
          m_key.push_back(at);
          return true;
        });
    if (!ok) m_key.clear();
    return !m_key.empty();
  }

  db::Database& m_db;
  std::vector<std::string> m_create;
  std::string m_kept, m_keptSql;
  std::vector<std::size_t> m_key;
};

// Rows of one table as an archive holds them, decoded a batch at a time:
// the integers and the doubles row after row, and the texts' UTF-8 bytes one
// after another with the end of each.
struct ArchiveRowBatch {
  std::vector<std::int32_t> ints;
  std::vector<double> dbls;
  std::string text;
  std::vector<std::size_t> textEnds;
  std::int32_t rows = 0;
  bool cut = false;  // the archive ended (or could not be read) after `rows` rows

  std::string_view Text(std::size_t k) const {
    const std::size_t begin = k ? textEnds[k - 1] : 0;
    return std::string_view(text).substr(begin, textEnds[k] - begin);
  }
};

// Ends a worker thread that waits on `wake` for work or `stop`: sets the
// flag under the lock, wakes the worker and waits for it to finish.
void StopWorker(std::mutex& mutex, bool& stop, std::condition_variable& wake, std::thread& worker) {
  {
    std::lock_guard<std::mutex> lock(mutex);
    stop = true;
  }
  wake.notify_all();
  worker.join();
}

// Decodes the rows of a table on a second thread while the caller inserts
// the rows decoded before them. The batches go round a ring of three, so at
// most three are held at once; a table of one batch is decoded in place.
// The reader belongs to the feed until the feed ends.
class ArchiveRowFeed {
 public:
  ArchiveRowFeed(CQzArchiveReader& in, int ni, int nd, int nt, std::int32_t rows)
      : m_in(in), m_ni(ni), m_nd(nd), m_nt(nt), m_rows(rows) {
    if (rows > kBatchRows) m_worker = std::thread([this] { Run(); });
  }
  ~ArchiveRowFeed() {
    if (m_worker.joinable()) StopWorker(m_mutex, m_stop, m_changed, m_worker);
  }
  ArchiveRowFeed(const ArchiveRowFeed&) = delete;
  ArchiveRowFeed& operator=(const ArchiveRowFeed&) = delete;

  // The next batch, valid until the next call; nullptr after the last one
  // (or after one that was cut).
  const ArchiveRowBatch* Next() {
    if (!m_worker.joinable()) {
      if (m_taken > 0) return nullptr;
      ++m_taken;
      Decode(m_slots[0], m_rows);
      return &m_slots[0];
    }
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_taken > 0) {
      const ArchiveRowBatch& last = m_slots[(m_taken - 1) % kSlots];
      if (last.cut) return nullptr;
      m_full[(m_taken - 1) % kSlots] = false;
      m_changed.notify_all();
    }
    if (m_given == m_rows) return nullptr;
    const int slot = m_taken % kSlots;
    m_changed.wait(lock, [&] { return m_full[slot]; });
    ++m_taken;
    m_given += m_slots[slot].rows;
    return &m_slots[slot];
  }

 private:
  static constexpr int kSlots = 3;
  static constexpr std::int32_t kBatchRows = 4096;

  void Decode(ArchiveRowBatch& b, std::int32_t count) {
    b.ints.clear();
    b.dbls.clear();
    b.text.clear();
    b.textEnds.clear();
    b.rows = 0;
    b.cut = false;
    try {
      for (; b.rows < count; ++b.rows) {
        for (int i = 0; i < m_ni; ++i) {
          std::int32_t v = 0;
          if (!m_in.ReadInt(v)) {
            b.cut = true;
            return;
          }
          b.ints.push_back(v);
        }
        for (int i = 0; i < m_nd; ++i) {
          double v = 0;
          if (!m_in.ReadDouble(v)) {
            b.cut = true;
            return;
          }
          b.dbls.push_back(v);
        }
        for (int i = 0; i < m_nt; ++i) {
          if (!m_in.AppendText(b.text)) {
            b.cut = true;
            return;
          }
          b.textEnds.push_back(b.text.size());
        }
      }
    } catch (const std::bad_alloc&) {
      m_in.Invalidate();
      b.cut = true;
    }
  }

  void Run() {
    std::int32_t left = m_rows;
    for (int n = 0; left > 0; ++n) {
      const int slot = n % kSlots;
      {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return m_stop || !m_full[slot]; });
        if (m_stop) return;
      }
      ArchiveRowBatch& b = m_slots[slot];
      Decode(b, std::min(left, kBatchRows));
      left -= b.rows;
      {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_full[slot] = true;
      }
      m_changed.notify_all();
      if (b.cut) return;
    }
  }

  CQzArchiveReader& m_in;
  const int m_ni, m_nd, m_nt;
  const std::int32_t m_rows;
  ArchiveRowBatch m_slots[kSlots];
  bool m_full[kSlots] = {};
  int m_taken = 0;             // batches handed to the caller
  std::int32_t m_given = 0;    // rows in them
  bool m_stop = false;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::thread m_worker;  // last: started when everything else is set
};

std::string Format2(const char* fmt, const std::string& a, const std::string& b) {
  std::string out;
  const char* p = fmt;
  int n = 0;
  while (*p) {
    if (p[0] == '%' && p[1] == 's') {
      out += n++ == 0 ? a : b;
      p += 2;
    } else {
      out += *p++;
    }
  }
  return out;
}

// The statement as the user sees it in the question about a failed insert.
std::string ShownValue(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15g", v);
  return buf;
}

std::string QuoteText(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

// The first value of a row that the archive cannot hold.
struct ArchiveRowFault {
  int column = -1;     // in archive order; -1: none
  bool range = false;  // a whole number beyond 32 bits or with a fraction
  std::string text;    // the value as the engine shows it
};

// The columns of a table's rows in archive order, and how its texts are read:
// as the stored bytes where the database holds them in UTF-8 (the engine's
// text form would first copy each one to end it with a NUL).
struct ArchiveRowShape {
  int ni = 0, nd = 0, nt = 0;
  bool storedText = false;
};

std::string_view ValueText(sqlite3_value* v, bool stored) {
  const void* p = stored ? sqlite3_value_blob(v) : sqlite3_value_text(v);
  return p ? std::string_view(static_cast<const char*>(p),
                              static_cast<std::size_t>(sqlite3_value_bytes(v)))
           : std::string_view();
}

// Writes one row whose values `value(i)` gives in archive order. False, with
// `fault`, at the first value the archive cannot give back.
template <class Value>
bool WriteArchiveRow(CQzArchiveWriter& out, const ArchiveRowShape& shape, const Value& value,
                     ArchiveRowFault& fault) {
  const auto failAt = [&](int column, bool range, sqlite3_value* v) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(v));
    fault.column = column;
    fault.range = range;
    fault.text = text ? text : "";
    return false;
  };
  const int ni = shape.ni, nd = shape.nd, nt = shape.nt;
  for (int i = 0; i < ni; ++i) {
    sqlite3_value* v = value(i);
    const int type = sqlite3_value_type(v);
    if (type == SQLITE_NULL) {
      out.WriteInt(CQzMDBBak::kNullLong);
      continue;
    }
    // The archive holds whole numbers of 32 bits. A value another program
    // stored beyond them (or with a fraction) would come back as another
    // number, so the backup stops and names it.
    const std::int64_t n = sqlite3_value_int64(v);
    if (n < INT32_MIN || n > INT32_MAX ||
        (type == SQLITE_FLOAT && sqlite3_value_double(v) != static_cast<double>(n)))
      return failAt(i, true, v);
    // The archive's empty-number marker restores as 0: a stored number
    // equal to it cannot be kept.
    if (n == CQzMDBBak::kNullLong) return failAt(i, false, v);
    out.WriteInt(static_cast<std::int32_t>(n));
  }
  for (int i = ni; i < ni + nd; ++i) {
    sqlite3_value* v = value(i);
    if (sqlite3_value_type(v) == SQLITE_NULL) {
      out.WriteDouble(CQzMDBBak::kNullDouble);
      continue;
    }
    // A restore takes a double beyond 1e18 (the empty-number marker among
    // them) or no number at all as 0.
    const double d = sqlite3_value_double(v);
    if (!std::isfinite(d) || std::fabs(d) > 1e18) return failAt(i, false, v);
    out.WriteDouble(d);
  }
  // Texts are read in place (a null reads as empty) and trimmed as views. A
  // character without GBK form (stored by another program) would come back
  // as "?", so the backup stops and names it.
  for (int i = ni + nd; i < ni + nd + nt; ++i)
    if (!out.WriteText(RightTrim(ValueText(value(i), shape.storedText))))
      return failAt(i, false, value(i));
  return true;
}

// The SQL function through which a backup reads a table: the statement hands
// it each row's values at once, where taking them from the statement column
// by column would take and give back the connection's lock for every value.
// It writes the row and gives NULL, or fails the statement at a value the
// archive cannot hold. Owned by the connection (freed when the function is
// removed); `out` is null outside the reading of a table.
constexpr const char* kRowFunction = "qz_archive_row";

struct ArchiveRowSink {
  CQzArchiveWriter* out = nullptr;
  ArchiveRowShape shape;
  ArchiveRowFault fault;
};

void ArchiveRowFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  auto* sink = static_cast<ArchiveRowSink*>(sqlite3_user_data(ctx));
  if (!sink->out || argc != sink->shape.ni + sink->shape.nd + sink->shape.nt) {
    sqlite3_result_error(ctx, "no archive is being written", -1);
    return;
  }
  if (!WriteArchiveRow(
          *sink->out, sink->shape, [argv](int i) { return argv[i]; }, sink->fault))
    sqlite3_result_error(ctx, "a value the archive cannot hold", -1);
}

// The row function registered on a connection for the reading of one table,
// removed again at the end (a failed removal leaves it harmless: it refuses
// every call once `out` is cleared).
class RowFunction {
 public:
  RowFunction(sqlite3* h, int columns) : m_h(h) {
    if (columns > sqlite3_limit(h, SQLITE_LIMIT_FUNCTION_ARG, -1)) return;
    auto* sink = new ArchiveRowSink;
    // The connection frees the sink, also when it refuses the function.
    if (sqlite3_create_function_v2(h, kRowFunction, columns, SQLITE_UTF8 | SQLITE_DIRECTONLY, sink,
                                   ArchiveRowFunction, nullptr, nullptr, [](void* p) {
                                     delete static_cast<ArchiveRowSink*>(p);
                                   }) == SQLITE_OK) {
      m_sink = sink;
      m_columns = columns;
    }
  }
  ~RowFunction() {
    if (!m_sink) return;
    m_sink->out = nullptr;
    sqlite3_create_function_v2(m_h, kRowFunction, m_columns, SQLITE_UTF8 | SQLITE_DIRECTONLY,
                               nullptr, nullptr, nullptr, nullptr, nullptr);
  }
  RowFunction(const RowFunction&) = delete;
  RowFunction& operator=(const RowFunction&) = delete;
  // Null when the connection took no function (the rows are then read
  // column by column).
  ArchiveRowSink* Sink() const { return m_sink; }

 private:
  sqlite3* m_h;
  ArchiveRowSink* m_sink = nullptr;
  int m_columns = 0;
};

// Flushes a finished file to disk before it replaces another.
bool SyncFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

// ---------------------------------------------------------------------------
// Writer

// Writes the buffers handed to it into the file, one at a time, on a thread
// of its own: the rows of the next buffer are read and encoded meanwhile. A
// hand-over waits for the buffer before it and gives that one back for
// reuse; after a failed write nothing more is written.
class CQzArchiveWriter::FileThread {
 public:
  explicit FileThread(QzAtomicFile* file) : m_file(file), m_thread([this] { Run(); }) {}
  ~FileThread() { StopWorker(m_mutex, m_stop, m_wake, m_thread); }
  FileThread(const FileThread&) = delete;
  FileThread& operator=(const FileThread&) = delete;

  // Takes `data` (its first `len` of `cap` bytes written) and puts the
  // buffer written before in its place (null the first time). False, with
  // `error`, once a write has failed.
  bool Hand(std::unique_ptr<char[]>& data, std::size_t& cap, std::size_t len, std::string& error) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_idle.wait(lock, [this] { return !m_busy; });
    std::swap(m_data, data);
    std::swap(m_cap, cap);
    m_len = len;
    m_busy = m_ok;
    if (!m_ok) error = m_error;
    const bool ok = m_ok;
    lock.unlock();
    m_wake.notify_one();
    return ok;
  }
  // Waits until what was handed over is written. False, with `error`, once
  // a write has failed.
  bool Wait(std::string& error) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_idle.wait(lock, [this] { return !m_busy; });
    if (!m_ok) error = m_error;
    return m_ok;
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (true) {
      m_wake.wait(lock, [this] { return m_busy || m_stop; });
      if (!m_busy) return;
      const std::string_view bytes(m_data.get(), m_len);
      lock.unlock();
      // The buffer is this thread's until it is marked written below.
      const bool ok = m_file->Write(bytes);
      lock.lock();
      if (!ok) {
        m_ok = false;
        m_error = m_file->GetError();
      }
      m_busy = false;
      m_idle.notify_all();
    }
  }

  QzAtomicFile* m_file;
  std::mutex m_mutex;
  std::condition_variable m_wake, m_idle;
  std::unique_ptr<char[]> m_data;
  std::size_t m_cap = 0;
  std::size_t m_len = 0;
  bool m_busy = false;  // a buffer is being written
  bool m_stop = false;
  bool m_ok = true;
  std::string m_error;
  std::thread m_thread;  // last: started once the rest is set
};

CQzArchiveWriter::CQzArchiveWriter(QzAtomicFile* file) : m_file(file) {
  m_cap = file ? kFileBuffer : 4096;
  m_data = std::make_unique<char[]>(m_cap);
}

CQzArchiveWriter::~CQzArchiveWriter() = default;

char* CQzArchiveWriter::Grow(std::size_t n) {
  if (m_file) Send();
  if (m_len + n > m_cap) {
    const std::size_t cap = std::max(m_cap * 2, m_len + n);
    auto data = std::make_unique<char[]>(cap);
    std::memcpy(data.get(), m_data.get(), m_len);
    m_data = std::move(data);
    m_cap = cap;
  }
  return m_data.get() + m_len;
}

void CQzArchiveWriter::Put(const void* p, std::size_t n) {
  std::memcpy(Room(n), p, n);
  Done(n);
}

void CQzArchiveWriter::Send() {
  if (!m_file || m_len == 0) return;
  if (m_ok) {
    if (!m_thread) m_thread = std::make_unique<FileThread>(m_file);
    if (!m_thread->Hand(m_data, m_cap, m_len, m_error)) m_ok = false;
    if (!m_data) {
      m_cap = kFileBuffer;
      m_data = std::make_unique<char[]>(m_cap);
    }
  }
  m_len = 0;
}

bool CQzArchiveWriter::Flush() {
  Send();
  if (m_thread && !m_thread->Wait(m_error)) m_ok = false;
  return m_ok;
}

void CQzArchiveWriter::WriteInt(std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  auto* b = reinterpret_cast<unsigned char*>(Room(4));
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(b, &u, 4);  // the archive's byte order already
  } else {
    b[0] = static_cast<unsigned char>(u);
    b[1] = static_cast<unsigned char>(u >> 8);
    b[2] = static_cast<unsigned char>(u >> 16);
    b[3] = static_cast<unsigned char>(u >> 24);
  }
  Done(4);
}

void CQzArchiveWriter::WriteDouble(double v) {
  std::uint64_t u;
  std::memcpy(&u, &v, 8);
  auto* b = reinterpret_cast<unsigned char*>(Room(8));
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(b, &u, 8);
  } else {
    for (int i = 0; i < 8; ++i) b[i] = static_cast<unsigned char>(u >> (8 * i));
  }
  Done(8);
}

void CQzArchiveWriter::WriteBytes(std::string_view bytes) {
  const std::size_t n = bytes.size();
  if (n < 255) {
    const unsigned char b = static_cast<unsigned char>(n);
    Put(&b, 1);
  } else if (n < 65534) {
    const unsigned char b[3] = {0xFF, static_cast<unsigned char>(n), static_cast<unsigned char>(n >> 8)};
    Put(b, 3);
  } else {
    const unsigned char b[3] = {0xFF, 0xFF, 0xFF};
    Put(b, 3);
    WriteInt(static_cast<std::int32_t>(static_cast<std::uint32_t>(n)));
  }
  Put(bytes.data(), n);
}

bool CQzArchiveWriter::WriteText(std::string_view utf8) {
  const std::size_t n = utf8.size();
  if (n <= 127) {
    // At most 127 bytes in GBK: a one-byte length, converted in place. Most
    // texts are short and ASCII, the same bytes in both encodings: they are
    // copied while looking for a byte of another character, and converted
    // only when there is one.
    char* p = Room(1 + n);
    const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
    std::uint64_t high = 0;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
      std::uint64_t w;
      std::memcpy(&w, s + i, 8);
      high |= w;
      std::memcpy(p + 1 + i, &w, 8);
    }
    for (; i < n; ++i) {
      high |= s[i];
      p[1 + i] = static_cast<char>(s[i]);
    }
    if ((high & 0x8080808080808080ull) == 0) {
      p[0] = static_cast<char>(static_cast<unsigned char>(n));
      Done(1 + n);
      return true;
    }
    const std::size_t len = platform::text::encodeGbkInto(utf8, p + 1);
    if (len != platform::text::kNotConverted) {
      p[0] = static_cast<char>(static_cast<unsigned char>(len));
      Done(1 + len);
      return true;
    }
  } else if (IsAscii(utf8)) {  // the same bytes in both encodings
    WriteBytes(utf8);
    return true;
  } else {
    // GBK never takes more bytes than UTF-8.
    if (m_gbk.size() < n) m_gbk.resize(n);
    const std::size_t len = platform::text::encodeGbkInto(utf8, m_gbk.data());
    if (len != platform::text::kNotConverted) {
      WriteBytes(std::string_view(m_gbk.data(), len));
      return true;
    }
  }
  platform::text::utf8ToGbk(utf8, m_gbk, platform::text::BadBytes::Replace);
  WriteBytes(m_gbk);
  return platform::text::findNonGbk(utf8) == std::string_view::npos;
}

// ---------------------------------------------------------------------------
// Reader

CQzArchiveReader::CQzArchiveReader(std::FILE* file, std::uint64_t size) : m_file(file), m_left(size) {
  m_buf.reserve(kReadBuffer);
}

CQzArchiveReader::CQzArchiveReader(std::string_view bytes) : m_mem(bytes), m_left(bytes.size()) {}

bool CQzArchiveReader::View(std::size_t n, std::string_view& v) {
  if (!m_ok || n > m_left) {
    m_ok = false;
    return false;
  }
  if (!m_file) {
    v = m_mem.substr(m_mem.size() - m_left, n);
    m_left -= n;
    return true;
  }
  if (m_buf.size() - m_bufPos < n) {
    if (n > kReadBuffer) {  // longer than the buffer: copied out
      m_text.resize(n);
      if (!Get(m_text.data(), n)) return false;
      v = m_text;
      return true;
    }
    // Keep the bytes not read yet and fill up the buffer behind them.
    const std::size_t rest = m_buf.size() - m_bufPos;
    std::memmove(m_buf.data(), m_buf.data() + m_bufPos, rest);
    m_buf.resize(kReadBuffer);
    const std::size_t got = std::fread(m_buf.data() + rest, 1, kReadBuffer - rest, m_file);
    m_buf.resize(rest + got);
    m_bufPos = 0;
    if (m_buf.size() < n) {
      m_ok = false;
      return false;
    }
  }
  v = std::string_view(m_buf.data() + m_bufPos, n);
  m_bufPos += n;
  m_left -= n;
  return true;
}

bool CQzArchiveReader::Get(void* p, std::size_t n) {
  auto* out = static_cast<char*>(p);
  if (n <= kReadBuffer || !m_file) {
    std::string_view v;
    if (!View(n, v)) return false;
    std::memcpy(out, v.data(), n);
    return true;
  }
  if (!m_ok || n > m_left) {
    m_ok = false;
    return false;
  }
  while (n > 0) {
    if (m_bufPos == m_buf.size()) {
      m_buf.resize(kReadBuffer);
      const std::size_t got = std::fread(m_buf.data(), 1, kReadBuffer, m_file);
      m_buf.resize(got);
      m_bufPos = 0;
      if (got == 0) {
        m_ok = false;
        return false;
      }
    }
    const std::size_t take = std::min(n, m_buf.size() - m_bufPos);
    std::memcpy(out, m_buf.data() + m_bufPos, take);
    m_bufPos += take;
    out += take;
    n -= take;
    m_left -= take;
  }
  return true;
}

std::string CQzArchiveReader::Peek(std::size_t n) {
  std::string out(static_cast<std::size_t>(std::min<std::uint64_t>(n, m_left)), '\0');
  if (!Get(out.data(), out.size())) return {};
  return out;
}

bool CQzArchiveReader::ReadInt(std::int32_t& v) {
  unsigned char b[4];
  if (!Get(b, 4)) return false;
  v = static_cast<std::int32_t>(static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
                                (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24));
  return true;
}

bool CQzArchiveReader::ReadDouble(double& v) {
  unsigned char b[8];
  if (!Get(b, 8)) return false;
  std::uint64_t u = 0;
  for (int i = 7; i >= 0; --i) u = (u << 8) | b[i];
  std::memcpy(&v, &u, 8);
  return true;
}

bool CQzArchiveReader::ReadBytesView(std::string_view& bytes) {
  unsigned char b;
  if (!Get(&b, 1)) return false;
  std::uint64_t n = b;
  if (b == 0xFF) {
    unsigned char w[2];
    if (!Get(w, 2)) return false;
    n = w[0] | (static_cast<unsigned>(w[1]) << 8);
    if (n == 0xFFFF) {
      std::int32_t l;
      if (!ReadInt(l)) return false;
      n = static_cast<std::uint32_t>(l);
    }
  }
  // A length beyond the bytes left is a damaged archive: refuse it before
  // allocating anything.
  if (n > m_left) {
    m_ok = false;
    return false;
  }
  return View(static_cast<std::size_t>(n), bytes);
}

bool CQzArchiveReader::ReadBytes(std::string& bytes) {
  std::string_view v;
  if (!ReadBytesView(v)) return false;
  bytes.assign(v);
  return true;
}

bool CQzArchiveReader::ReadText(std::string& utf8) {
  utf8.clear();
  return AppendText(utf8);
}

bool CQzArchiveReader::AppendText(std::string& utf8) {
  std::string_view raw;
  if (!ReadBytesView(raw)) return false;
  const std::size_t at = utf8.size();
  if (raw.size() <= 127 || !IsAscii(raw)) {
    // Converted in place (an ASCII text comes out as it is).
    utf8.resize(at + 3 * raw.size());  // the byte 0x80 is the three bytes of the euro sign
    const std::size_t n = platform::text::decodeGbkInto(raw, utf8.data() + at);
    if (n != platform::text::kNotConverted) {
      utf8.resize(at + n);
      return true;
    }
    utf8.resize(at);
  } else {
    utf8.append(raw);  // the same bytes in both encodings
    return true;
  }
  std::string cut(raw);
  DropHalfCharacter(cut);
  std::string converted;
  platform::text::gbkToUtf8(cut, converted, platform::text::BadBytes::Replace);
  utf8.append(converted);
  return true;
}

// ---------------------------------------------------------------------------
// Helpers

std::string QzSafeFileNamePart(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    out += (u < 0x20 || u == 0x7F || c == '/' || c == '\\') ? '_' : c;
  }
  if (out.empty() || out == "." || out == "..") out = "_";
  return out;
}

bool QzCopyOpenDatabase(platform::db::Database* source, const std::string& path, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (!source || !source->isOpen()) return fail("数据库没有打开。");
  QzAtomicFile out(path);
  if (!out.Open()) return fail(out.GetError());
  // The copy holds the same data: it gets the same permissions and group
  // (a private year file gets no copy others may read).
  QzTakeFileMode(source->name(), out.TempPath());
  sqlite3* dest = nullptr;
  if (sqlite3_open_v2(out.TempPath().c_str(), &dest, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    sqlite3_close(dest);
    return fail("不能写文件“" + out.TempPath() + "”。");
  }
  // The engine's own online copy reads the source under its read lock, so
  // the copy is consistent even while the program has the file open.
  sqlite3_backup* b = sqlite3_backup_init(dest, "main", source->handle(), "main");
  int rc = b ? sqlite3_backup_step(b, -1) : sqlite3_errcode(dest);
  if (b) sqlite3_backup_finish(b);
  // A failed write is told in the program's words (a full disk), the
  // engine's text after them.
  std::string why =
      rc == SQLITE_DONE ? std::string() : platform::db::sqliteError(dest, rc).message();
  sqlite3_close(dest);
  if (rc != SQLITE_DONE) return fail("复制数据文件出错：" + why);
  if (!out.Commit()) return fail(out.GetError());
  return true;
}

// ---------------------------------------------------------------------------
// CQzMDBBak

const std::string& CQzMDBBak::KindMarker() {
  static const std::string marker("\x02\x03\x06\x04\x08\x1B\x15\x10\x07", 9);
  return marker;
}

CQzMDBBak::CQzMDBBak() : m_strOwnMarker(KindMarker()) {}

CQzMDBBak::CQzMDBBak(platform::db::Database* database) : m_strOwnMarker(KindMarker()), m_pDB(database) {
  m_strMarker = m_strOwnMarker;
  QzAppServices& app = QzGetApp();
  m_nOwnProgramType = m_nProgramType = app.GetSoftType();
  m_nOwnYear = m_nYear = app.GetYear(0);
  m_strPerson = app.GetOperatorName() + "(" + app.GetOperatorNo() + ")";
  // The unit is the open year file's (SYSTAB.NA), also when the bound
  // database is another one, such as a report exchange database.
  m_strUnitName = app.GetUnitName();
  const platform::LocalDateTime t = platform::clockService().localNow();
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d年%02d月%02d日%02d时%02d分", t.year, t.month, t.day, t.hour, t.minute);
  m_strTime = buf;
  if (m_pDB && m_pDB->isOpen()) {
    m_strFileName = m_pDB->name();
    try {
      if (m_strUnitName.empty()) {  // no year file open: the bound file's own
        db::PreparedStatement na(*m_pDB, "Select RTrim(NA) From SysTab");
        if (na.step() && !na.isNull(0)) m_strUnitName = na.getText(0);
        na.reset();
      }
      db::PreparedStatement an(*m_pDB, "Select Max(RTrim(AN)) From SysTab");
      if (an.step() && !an.isNull(0)) m_strOwnIdent = an.getText(0);
      an.reset();
    } catch (const db::Error&) {
      // A database without SysTab has no unit and no identity code.
    }
  }
  m_strIdent = m_strOwnIdent;
}

CQzMDBBak::~CQzMDBBak() = default;

bool CQzMDBBak::Ask(const std::string& text) {
  return platform::messageBox(text, "", MsgButtons::YesNo, MsgIcon::Question, 1) == MsgAnswer::Yes;
}

void CQzMDBBak::Fail(const std::string& text) {
  if (m_pFailures) {
    *m_pFailures += (m_pFailures->empty() ? "" : "\n") + text;
    return;
  }
  platform::messageBox(text, "", MsgButtons::Ok, MsgIcon::Error);
}

bool CQzMDBBak::GetTableList(std::vector<std::string>& out) {
  out.clear();
  if (!m_pDB || !m_pDB->isOpen()) return true;
  std::vector<std::string> rest;
  bool hasSys = false, hasCs = false, hasReport = false;
  for (const db::TableInfo& t : m_pDB->tables()) {
    if (t.system) continue;
    if (SameName(t.name, "SysTab"))
      hasSys = true;
    else if (SameName(t.name, "SysCsTab"))
      hasCs = true;
    else if (SameName(t.name, "QzReportSQL"))
      hasReport = true;
    else
      rest.push_back(t.name);
  }
  std::stable_sort(rest.begin(), rest.end(),
                   [](const std::string& a, const std::string& b) { return Upper(a) < Upper(b); });
  if (hasSys) out.push_back("SysTab");
  if (hasCs) out.push_back("SysCsTab");
  if (hasReport) out.push_back("QzReportSQL");
  out.insert(out.end(), rest.begin(), rest.end());
  return true;
}

bool CQzMDBBak::WriteArchive(CQzArchiveWriter& out) {
  std::vector<std::string> tables;
  GetTableList(tables);
  // One read transaction: each table's row count and its rows agree.
  db::Transaction read(*m_pDB);
  out.WriteBytes(m_strOwnMarker + "/" + platform::text::toGbk(m_strOwnIdent));
  out.WriteText(m_strFileName);
  out.WriteInt(m_nOwnProgramType);
  out.WriteInt(m_nOwnYear);
  out.WriteText(m_strUnitName);
  out.WriteText(m_strPerson);
  out.WriteText(m_strTime);
  out.WriteInt(static_cast<std::int32_t>(tables.size()));
  for (const std::string& t : tables) {
    if (!WriteTable(t, out)) return false;
    if (!out.Ok()) return false;
  }
  return out.Ok();
}

void CQzMDBBak::CannotHold(const std::string& table, const std::string& column,
                           const std::string& text) {
  Fail(table + "表的" + column + "栏中有数值“" + text + "”不能保存在备份件中，备份失败！");
}

bool CQzMDBBak::WriteTable(const std::string& name, CQzArchiveWriter& out) {
  if (!m_pDB->tableExists(name)) return false;
  const std::vector<db::FieldInfo> fields = m_pDB->fields(name);
  if (fields.empty()) {
    Fail(name + "表中无表栏，备份失败！");
    return false;
  }
  std::vector<std::string> ints, dbls, txts;
  for (const db::FieldInfo& f : fields) {
    switch (f.type) {
      case db::FieldType::Integer:
      case db::FieldType::Long:
        ints.push_back(f.name);
        break;
      case db::FieldType::Double:
        dbls.push_back(f.name);
        break;
      case db::FieldType::Text:
        txts.push_back(f.name);
        break;
      default:
        Fail(name + "表中有无效的栏，备份失败！");
        return false;
    }
  }
  std::string list;
  for (const auto* g : {&ints, &dbls, &txts})
    for (const std::string& c : *g) list += (list.empty() ? "" : ",") + c;
  std::int32_t rows = 0;
  ArchiveRowShape shape;
  try {
    db::PreparedStatement count(*m_pDB, "Select COUNT(*) From " + name);
    if (count.step()) rows = static_cast<std::int32_t>(count.getInt64(0));
    count.reset();
    db::PreparedStatement encoding(*m_pDB, "PRAGMA encoding");
    shape.storedText = encoding.step() && encoding.getText(0) == "UTF-8";
    encoding.reset();
  } catch (const db::Error&) {
    Fail(name + "表中的记录行无法打开，备份失败！");
    return false;
  }
  out.WriteText(name + "(" + list + ")");
  out.WriteInt(static_cast<std::int32_t>(fields.size()));
  out.WriteInt(static_cast<std::int32_t>(ints.size()));
  out.WriteInt(static_cast<std::int32_t>(dbls.size()));
  out.WriteInt(static_cast<std::int32_t>(txts.size()));
  out.WriteInt(rows);
  shape.ni = static_cast<int>(ints.size());
  shape.nd = static_cast<int>(dbls.size());
  shape.nt = static_cast<int>(txts.size());
  ArchiveRowFault fault;
  const auto failed = [&] {
    if (fault.column < 0) {
      Fail(name + "表中的记录行无法打开，备份失败！");
      return false;
    }
    const auto c = static_cast<std::size_t>(fault.column);
    if (c >= ints.size() + dbls.size()) {
      const std::string& column = txts[c - ints.size() - dbls.size()];
      const std::string_view text = RightTrim(fault.text);
      char32_t cp = 0xFFFD;
      platform::text::findNonGbk(text, &cp);
      std::string character;
      platform::text::appendUtf8(character, cp);
      Fail(name + "表的" + column + "栏中有文字“" + std::string(text) + "”，其中的字符“" +
           character + "”（" + platform::text::codePointText(cp) +
           "）不能保存在备份件中，备份失败！");
      return false;
    }
    const std::string& column = c < ints.size() ? ints[c] : dbls[c - ints.size()];
    if (fault.range)
      Fail(name + "表的" + column + "栏中有数值“" + fault.text + "”超出了整数的范围，备份失败！");
    else
      CannotHold(name, column, fault.text);
    return false;
  };
  const RowFunction function(m_pDB->handle(), shape.ni + shape.nd + shape.nt);
  ArchiveRowSink* sink = function.Sink();
  try {
    db::PreparedStatement sel(
        *m_pDB, sink ? std::string("Select ") + kRowFunction + "(" + list + ") From " + name
                     : "Select " + list + " From " + name);
    HoldConnection hold(*m_pDB);
    sqlite3_stmt* st = sel.handle();
    if (sink) {
      sink->out = &out;
      sink->shape = shape;
    }
    std::int32_t written = 0;
    while (written < rows && sel.step()) {
      // Without the row function each column is taken once as the engine's
      // value and read from there: one call into the connection (and its
      // lock) per column instead of two. The values are valid until the next
      // step; the lock is held throughout.
      if (!sink && !WriteArchiveRow(
                       out, shape, [st](int i) { return sqlite3_column_value(st, i); }, fault))
        return failed();
      ++written;
      if (!out.Ok()) return false;
    }
    sel.reset();
    if (written != rows) return failed();
  } catch (const db::Error&) {
    if (sink) fault = sink->fault;
    return failed();
  }
  return true;
}

bool CQzMDBBak::SaveArchive(const std::string& path) {
  if (!m_pDB || !m_pDB->isOpen()) {
    Fail("保存文件“" + path + "”失败：数据库没有打开。");
    return false;
  }
  QzAtomicFile file(path);
  if (!file.Open()) {
    Fail("保存文件失败：" + file.GetError());
    return false;
  }
  // The archive holds the year file's data: a new one is no more open to
  // the group and the others than the year file is.
  file.KeepAsPrivateAs(m_pDB->name());
  CQzArchiveWriter out(&file);
  bool ok = false;
  try {
    ok = WriteArchive(out);
  } catch (const db::Error& e) {
    Fail("保存文件“" + path + "”失败：" + e.message());
    return false;
  }
  if (!ok) {
    if (!out.Ok()) Fail("保存文件失败：" + out.Error());
    return false;
  }
  if (!out.Flush() || !file.Commit()) {
    Fail("保存文件失败：" + (out.Ok() ? file.GetError() : out.Error()));
    return false;
  }
  return true;
}

bool CQzMDBBak::LoadArchive(const std::string& path, int mode) {
  m_bShow = mode >= kRestore;
  // Non-blocking open: a FIFO or device named like an archive must not hang
  // the program; it is refused below as not a regular file.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  std::FILE* f = fd >= 0 ? ::fdopen(fd, "rb") : nullptr;
  if (!f && fd >= 0) ::close(fd);
  if (!f) {
    if (m_bShow) Fail("打开文件“" + path + "”失败：" + std::strerror(errno));
    return false;
  }
  struct stat st {};
  if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) {
    std::fclose(f);
    if (m_bShow) Fail("文件“" + path + "”不是备份件。");
    return false;
  }
  CQzArchiveReader in(f, static_cast<std::uint64_t>(st.st_size));
  bool ok = false;
  try {
    ok = ReadArchive(mode, in);
  } catch (const db::Error& e) {
    std::fclose(f);
    Fail("读文件“" + path + "”出错：" + e.message());
    return false;
  }
  std::fclose(f);
  if (!ok && !in.Ok() && m_bShow) Fail("读文件“" + path + "”出错：文件不完整或已损坏。");
  return ok;
}

bool CQzMDBBak::ReadArchive(int mode, CQzArchiveReader& in) {
  if (mode == kRecognise) {
    std::string head = in.Peek(15);
    if (head.size() < 9) return false;
    const auto zero = head.find('\0');
    if (zero != std::string::npos) head.resize(zero);
    return head.find(m_strOwnMarker) != std::string::npos;
  }
  std::string item1;
  if (!in.ReadBytes(item1)) return false;
  const auto slash = item1.find('/');
  m_strMarker = item1.substr(0, slash);
  m_strIdent.clear();
  if (slash != std::string::npos) {
    std::string code = item1.substr(slash + 1);
    DropHalfCharacter(code);
    platform::text::gbkToUtf8(code, m_strIdent, platform::text::BadBytes::Replace);
  }
  if (m_strMarker != m_strOwnMarker) return false;
  std::int32_t type = 0, year = 0;
  if (!in.ReadText(m_strFileName) || !in.ReadInt(type) || !in.ReadInt(year)) return false;
  m_nProgramType = type;
  m_nYear = year;
  if ((mode == kHeader || mode == kRestore) && (type != m_nOwnProgramType || year != m_nOwnYear)) return false;
  if (!in.ReadText(m_strUnitName) || !in.ReadText(m_strPerson) || !in.ReadText(m_strTime)) return false;
  if (mode == kHeader) return true;
  if (!m_pDB || !m_pDB->isOpen()) return false;

  if (m_strOwnIdent != m_strIdent &&
      !Ask(Format2("当前数据文件的标识码为：“%s”，\n备份件的标识码为：“%s”，\n两者不一致！\n用备份件替换当前数据文件吗？",
                   m_strOwnIdent, m_strIdent)))
    return false;
  std::int32_t n = 0;
  if (!in.ReadInt(n)) return false;
  // Each table record takes at least 21 bytes.
  if (n < 0 || static_cast<std::uint64_t>(n) * 21 > in.Left()) {
    Fail("备份件已损坏（表的数目不对），不能恢复。");
    return false;
  }
  m_nTables = n;
  if (mode == kRestore) {
    int own = 0;
    for (const db::TableInfo& t : m_pDB->tables())
      if (!t.system) ++own;
    if (n != own && !Ask("备份集中的表数目与当前数据文件中的表数目不一致，还要恢复吗？")) return false;
  }
  return RestoreInto(mode, in);
}

bool CQzMDBBak::RestoreInto(int /*mode*/, CQzArchiveReader& in) {
  const std::string path = m_pDB->name();
  // The bound file is held exclusively from here to its replacement: an
  // open elsewhere would write rows into the file that is about to go.
  // A caller that holds it already (the restore dialog, from its safety
  // copy on) keeps holding it.
  const bool held = m_pDB->isExclusive();
  if (!held && !m_pDB->lockExclusive()) {
    Fail(kQzFileInUseText);
    return false;
  }
  struct Release {
    db::Database* db;
    bool held;
    ~Release() {
      if (!held) db->lockShared();
    }
  } release{m_pDB, held};
  QzKillPoint("restore-locked");
  // What a killed restore left beside the file goes first: its temporary
  // files, and the new file under the name restores used to build it.
  const std::string folder = std::filesystem::path(path).parent_path().string();
  platform::removeStaleTemps(folder);
  std::error_code ec;
  std::filesystem::remove(path + ".restoring", ec);
  const std::string temp = platform::tempPathBeside(path);
  db::Database fresh;
  auto discard = [&] {
    m_pTarget = nullptr;
    fresh.close();
    std::filesystem::remove(temp, ec);
  };
  try {
    // A file that cannot be made (a full disk) is said with the reason.
    std::string why;
    if (!CreateDaoDatabase(&fresh, temp, &why)) {
      Fail(why.empty() ? std::string("创建当前年度数据文件失败！")
                       : "创建当前年度数据文件失败！\n" + why);
      discard();
      return false;
    }
    // The new file is put in place only when complete (and then synced), so
    // it needs no journal while it is built.
    sqlite3_exec(fresh.handle(), "PRAGMA journal_mode=OFF", nullptr, nullptr, nullptr);
    sqlite3_exec(fresh.handle(), "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
    // Only this connection uses the file while it is built: no lock traffic
    // per statement. A page cache of 8 MB: the pages are written out as they
    // fill, and larger caches measured slower.
    sqlite3_exec(fresh.handle(), "PRAGMA locking_mode=EXCLUSIVE", nullptr, nullptr, nullptr);
    sqlite3_exec(fresh.handle(), kQzRestoreCache, nullptr, nullptr, nullptr);
    // Worker threads for sorting the keys of the indexes made after the
    // rows are in (the sorting takes most of a restore of a large file).
    const unsigned cores = std::thread::hardware_concurrency();
    const std::string threads = "PRAGMA threads=" + std::to_string(cores > 1 ? std::min(cores - 1, 4u) : 0u);
    sqlite3_exec(fresh.handle(), threads.c_str(), nullptr, nullptr, nullptr);
    QzGetApp().CreateTables(&fresh);
    m_pTarget = &fresh;
    db::Transaction tx(fresh);
    for (int i = 0; i < m_nTables; ++i) {
      if (!ReadTable(in)) {
        discard();
        return false;
      }
    }
    if (in.Left() != 0) {
      Fail("备份件已损坏（最后一个表之后还有数据），不能恢复。");
      discard();
      return false;
    }
    tx.commit();
  } catch (const db::Error& e) {
    Fail("创建当前年度数据文件失败！\n" + e.message());
    discard();
    return false;
  }
  m_pTarget = nullptr;
  fresh.close();
  // The new file takes the place of the year file with its permissions and
  // group: one shared with a group stays writable for it, a private one
  // stays private.
  QzTakeFileMode(path, temp);
  QzKillPoint("restore-built");
  if (!SyncFile(temp)) {
    const std::error_code why(errno, std::system_category());
    std::filesystem::remove(temp, ec);
    Fail("创建当前年度数据文件失败！\n" + why.message());
    return false;
  }

  // The new file takes the name while the old one is still held: whoever
  // opens the name from now on opens the restored file.
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    std::filesystem::remove(temp, ec);
    Fail("删除当前数据文件失败！");
    return false;
  }
  QzKillPoint("restore-renamed");
  m_pDB->close();
  if (!OpenDaoDatabase(m_pDB, path)) {
    Fail("打开恢复后的数据文件失败！");
    return false;
  }
  // A holder keeps the restored file as it held the old one.
  if (held) m_pDB->lockExclusive();
  return true;
}

bool CQzMDBBak::ReadTable(CQzArchiveReader& in) {
  std::string head;
  std::int32_t nCols = 0, ni = 0, nd = 0, nt = 0, rows = 0;
  if (!in.ReadText(head) || !in.ReadInt(nCols) || !in.ReadInt(ni) || !in.ReadInt(nd) || !in.ReadInt(nt) ||
      !in.ReadInt(rows))
    return false;
  std::string name;
  std::vector<std::string> cols;
  if (!ParseTableHead(head, name, cols) || ni < 0 || nd < 0 || nt < 0 || rows < 0 ||
      static_cast<std::int64_t>(ni) + nd + nt != static_cast<std::int64_t>(cols.size()) ||
      nCols != static_cast<std::int32_t>(cols.size())) {
    Fail("备份件已损坏，表的说明无效：\n" + head.substr(0, 200));
    return false;
  }
  const std::uint64_t minRow = 4ull * ni + 8ull * nd + 1ull * nt;
  if (static_cast<std::uint64_t>(rows) * minRow > in.Left()) {
    in.Invalidate();
    return false;
  }
  const std::string shownPrefix = "Insert Into " + head + "Values(";

  // Columns the rebuilt schema has; the rest are skipped after one question.
  std::vector<db::FieldInfo> fields;
  std::string realName;
  for (const db::TableInfo& t : m_pTarget->tables())
    if (!t.system && SameName(t.name, name)) realName = t.name;
  if (!realName.empty()) fields = m_pTarget->fields(realName);
  std::vector<int> keep(cols.size(), 0);
  std::string insCols, marks;
  bool missing = false;
  for (std::size_t i = 0; i < cols.size(); ++i) {
    for (const db::FieldInfo& f : fields)
      if (SameName(f.name, cols[i])) keep[i] = 1;
    if (keep[i]) {
      insCols += (insCols.empty() ? "" : ",") + cols[i];
      marks += marks.empty() ? "?" : ",?";
    } else {
      missing = true;
    }
  }
  if ((realName.empty() || missing) && !Ask("执行下列语句出错：\n" + shownPrefix + "...)\n\t继续吗？")) return false;

  // The archive holds the whole table: rows the schema creation wrote (the
  // data-version row) give way to the archive's, so none is doubled.
  if (!realName.empty()) m_pTarget->execute("Delete From " + realName);
  // Widths checked here instead of by the engine's per-text checks, when
  // those are the table's only checks and every checked column gets texts.
  std::vector<int> widthLimit(cols.size(), -1);
  CheckSwitch checks;
  bool checksOff = false;
  if (!realName.empty() && !insCols.empty()) {
    std::vector<std::pair<std::string, int>> widths;
    bool own = TextWidthChecks(*m_pTarget, realName, widths);
    for (const auto& [column, limit] : widths)
      for (std::size_t c = 0; c < cols.size() && own; ++c)
        if (keep[c] && SameName(cols[c], column)) {
          if (static_cast<std::int64_t>(c) < static_cast<std::int64_t>(ni) + nd)
            own = false;
          else
            widthLimit[c] = limit;
        }
    checksOff = own && checks.Off(*m_pTarget);
  }
  std::unique_ptr<db::PreparedStatement> ins;
  if (!realName.empty() && !insCols.empty())
    ins = std::make_unique<db::PreparedStatement>(*m_pTarget,
                                                  "Insert Into " + realName + "(" + insCols + ") Values(" + marks + ")");
  // The question about a row that cannot go in, with the whole statement.
  auto askRow = [&](const ArchiveRowBatch& b, std::int32_t r) {
    const std::int32_t* iv = b.ints.data() + static_cast<std::size_t>(r) * ni;
    const double* dv = b.dbls.data() + static_cast<std::size_t>(r) * nd;
    const std::size_t t0 = static_cast<std::size_t>(r) * nt;
    std::string shown = shownPrefix;
    for (std::size_t c = 0; c < cols.size(); ++c) {
      const auto ci = static_cast<std::int32_t>(c);
      if (c) shown += ",";
      if (ci < ni)
        shown += std::to_string(iv[c] == kNullLong ? 0 : iv[c]);
      else if (ci < ni + nd)
        shown += ShownValue(std::fabs(dv[c - ni]) <= 1e18 ? dv[c - ni] : 0.0);
      else
        shown += QuoteText(std::string(b.Text(t0 + c - ni - nd)));
    }
    return Ask("执行下列语句出错：\n" + shown + ")\n\t继续吗？");
  };
  // The widths checked here; a row too wide is asked about.
  auto rowFits = [&](const ArchiveRowBatch& b, std::int32_t r) {
    const std::size_t t0 = static_cast<std::size_t>(r) * nt;
    for (std::size_t c = static_cast<std::size_t>(ni) + nd; c < cols.size(); ++c) {
      // The width as the engine's check counts it: GBK widths, and only
      // when the bytes are more than the limit.
      const int limit = widthLimit[c];
      if (limit < 0 || !keep[c]) continue;
      const std::string_view v = b.Text(t0 + c - ni - nd);
      if (v.size() > static_cast<std::size_t>(limit) && platform::text::gbkWidth(v) > limit) return false;
    }
    return true;
  };
  // Binds a row's kept values from parameter `param` on.
  auto bindRow = [&](db::PreparedStatement& st, int param, const ArchiveRowBatch& b, std::int32_t r) {
    const std::int32_t* iv = b.ints.data() + static_cast<std::size_t>(r) * ni;
    const double* dv = b.dbls.data() + static_cast<std::size_t>(r) * nd;
    const std::size_t t0 = static_cast<std::size_t>(r) * nt;
    for (std::size_t c = 0; c < cols.size(); ++c) {
      if (!keep[c]) continue;
      const auto ci = static_cast<std::int32_t>(c);
      if (ci < ni) {
        const std::int32_t v = iv[c];
        st.bind(param++, v == kNullLong ? 0 : v);
      } else if (ci < ni + nd) {
        const double v = dv[c - ni];
        st.bind(param++, std::isfinite(v) && std::fabs(v) <= 1e18 ? v : 0.0);
      } else {
        st.bindStatic(param++, b.Text(t0 + c - ni - nd));  // the batch outlives the execute
      }
    }
  };
  // One row through the one-row insert, asked about when the engine refuses it.
  auto insertRow = [&](const ArchiveRowBatch& b, std::int32_t r) {
    bindRow(*ins, 1, b, r);
    try {
      ins->execute();
    } catch (const db::Error&) {
      return askRow(b, r);
    }
    return true;
  };
  // Where the engine can refuse no row, rows go in kQzRowsPerInsert to a
  // statement: one start of the statement (its cursors, the seek to the
  // table's end) for them all. An error of such a statement can only be
  // the file's (full disk, failed write), which ends the restore.
  constexpr int kQzRowsPerInsert = 32;
  std::unique_ptr<db::PreparedStatement> many;
  if (ins && checksOff && rows >= kQzRowsPerInsert) {
    std::vector<std::string> kept;
    for (std::size_t c = 0; c < cols.size(); ++c)
      if (keep[c]) kept.push_back(cols[c]);
    if (QzRowsCannotFail(*m_pTarget, realName, kept)) {
      std::string sql = "Insert Into " + realName + "(" + insCols + ") Values(" + marks + ")";
      for (int k = 1; k < kQzRowsPerInsert; ++k) sql += ",(" + marks + ")";
      many = std::make_unique<db::PreparedStatement>(*m_pTarget, sql);
    }
  }
  // The plain indexes go (one in the rows' order may stay: only with many
  // rows to a statement, whose cursor stays at the index's end).
  std::optional<DeferredIndexes> indexes;
  std::vector<std::string> keyColumns;  // the archive's columns, a kept index's key among them
  if (many)
    for (std::size_t c = 0; c < cols.size(); ++c) keyColumns.push_back(keep[c] ? cols[c] : std::string());
  if (!realName.empty() && !insCols.empty()) indexes.emplace(*m_pTarget, realName, keyColumns);
  // The kept index's key of the row before, to see that the rows still come
  // in its order (as the index compares: numbers, texts by the text rules).
  std::vector<double> lastNumbers;
  std::vector<std::string> lastTexts;
  bool first = true;
  auto inKeyOrder = [&](const ArchiveRowBatch& b, std::int32_t r) {
    const std::vector<std::size_t>& key = indexes->Key();
    const std::int32_t* iv = b.ints.data() + static_cast<std::size_t>(r) * ni;
    const double* dv = b.dbls.data() + static_cast<std::size_t>(r) * nd;
    const std::size_t t0 = static_cast<std::size_t>(r) * nt;
    lastNumbers.resize(key.size());
    lastTexts.resize(key.size());
    int order = first ? 1 : 0;
    first = false;
    for (std::size_t k = 0; k < key.size(); ++k) {
      const std::size_t c = key[k];
      if (static_cast<std::int64_t>(c) < static_cast<std::int64_t>(ni) + nd) {
        const double v = static_cast<std::int64_t>(c) < ni ? (iv[c] == kNullLong ? 0.0 : double(iv[c]))
                                                           : (std::isfinite(dv[c - ni]) && std::fabs(dv[c - ni]) <= 1e18
                                                                  ? dv[c - ni]
                                                                  : 0.0);
        if (order == 0 && v != lastNumbers[k]) order = v < lastNumbers[k] ? -1 : 1;
        lastNumbers[k] = v;
      } else {
        const std::string_view v = b.Text(t0 + c - ni - nd);
        if (order == 0) order = db::compareText(v, lastTexts[k]);
        lastTexts[k].assign(v);
      }
    }
    return order >= 0;
  };
  const int perRow = static_cast<int>(std::count(keep.begin(), keep.end(), 1));
  std::vector<std::int32_t> pending;
  ArchiveRowFeed feed(in, ni, nd, nt, rows);
  HoldConnection hold(*m_pTarget);
  while (const ArchiveRowBatch* b = feed.Next()) {
    for (std::int32_t r = 0; r < b->rows && ins; ++r) {
      if (!rowFits(*b, r)) {
        // The rows before it go in first, as they come.
        for (const std::int32_t p : pending)
          if (!insertRow(*b, p)) return false;
        pending.clear();
        if (!askRow(*b, r)) return false;
        continue;
      }
      if (!many) {
        if (!insertRow(*b, r)) return false;
        continue;
      }
      if (indexes && !indexes->Key().empty() && !inKeyOrder(*b, r)) {
        // Out of the kept index's order: it is made afterwards as well.
        for (const std::int32_t p : pending)
          if (!insertRow(*b, p)) return false;
        pending.clear();
        indexes->DropKept();
      }
      pending.push_back(r);
      if (static_cast<int>(pending.size()) < kQzRowsPerInsert) continue;
      for (int k = 0; k < kQzRowsPerInsert; ++k) bindRow(*many, 1 + k * perRow, *b, pending[k]);
      many->execute();
      pending.clear();
    }
    // The batch's texts go with it: its last rows go in now.
    for (const std::int32_t p : pending)
      if (!insertRow(*b, p)) return false;
    pending.clear();
    if (b->cut) return false;
  }
  if (indexes) indexes->Restore();
  return true;
}
