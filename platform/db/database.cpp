#include "platform/db/database.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <sqlite3.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "platform/db/collation.h"
#include "platform/db/ddl.h"
#include "platform/db/dialect.h"
#include "platform/db/pbkdf2.h"
#include "platform/db/sql_functions.h"
#include "platform/services/services.h"
#include "platform/text/ascii.h"
#include "platform/text/numbers.h"

namespace platform::db {

namespace {

// The table that holds the password hash. Tables whose names start with
// this prefix are the layer's own and are reported as system tables.
constexpr std::string_view kSystemPrefix = "qz_sys_";
constexpr const char* kAccessTable = "qz_sys_access";

constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;
constexpr int kHashRounds = 100000;

// Virtual-machine steps between two asks whether the user cancelled: about
// a millisecond of work.
constexpr int kProgressSteps = 100000;

// Stamps new files so that they can be told from other SQLite files.
constexpr int kApplicationId = 0x515A4C56;

// The name the engine is given for a data file. The engine refuses a
// symbolic link anywhere in a path; a folder reached through one (a home or
// data folder kept on another disk and linked back) is given as the folder
// it leads to. The file itself must still not be a link.
std::string enginePath(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path p(path);
  const auto folder = std::filesystem::canonical(p.parent_path(), ec);
  if (ec) return path;
  return (folder / p.filename()).string();
}

std::string absolutePath(const std::string& path) {
  std::error_code ec;
  auto p = std::filesystem::absolute(std::filesystem::path(path), ec);
  if (ec) return path;
  return p.lexically_normal().string();
}

using text::equalsIgnoreAsciiCase;

bool isSystemTable(std::string_view name) {
  return name.size() >= kSystemPrefix.size() && equalsIgnoreAsciiCase(name.substr(0, kSystemPrefix.size()), kSystemPrefix);
}

std::vector<unsigned char> pbkdf2(std::string_view password, const unsigned char* salt, int saltLen, int rounds) {
  std::vector<unsigned char> out(kHashBytes);
  if (saltLen < 0 ||
      !pbkdf2HmacSha256(password.data(), password.size(), salt, static_cast<std::size_t>(saltLen), rounds, out.data(),
                        out.size()))
    throw Error(errc::kCannotOpen, "无法计算密码的散列值。");
  return out;
}

// The derivation that checks a file's password when it opens. The program
// opens one file many times (the login dialog, the environment, each
// module), and each derivation is deliberately slow: the results for the
// last few (password, salt, rounds) are kept for the process. They live in
// memory only, as the open database's own copy of the password does. A
// derivation under way (one made ahead, checkPasswordsAhead) is waited for
// rather than made twice.
struct KnownChecks {
  std::mutex mutex;
  std::condition_variable made;
  std::deque<std::pair<std::string, std::vector<unsigned char>>> entries;
  std::set<std::string> making;
  std::vector<std::thread> ahead;
};

KnownChecks& knownChecks() {
  // Never destroyed: a check made ahead may still run while the process
  // ends.
  static KnownChecks* known = new KnownChecks;
  return *known;
}

std::vector<unsigned char> pbkdf2ForOpen(std::string_view password, const unsigned char* salt, int saltLen,
                                         int rounds) {
  constexpr std::size_t kKnown = 8;
  std::string key(reinterpret_cast<const char*>(salt), static_cast<std::size_t>(saltLen > 0 ? saltLen : 0));
  key += '\0' + std::to_string(rounds) + '\0';
  key += password;
  KnownChecks& known = knownChecks();
  {
    std::unique_lock<std::mutex> lock(known.mutex);
    for (;;) {
      for (const auto& [k, hash] : known.entries)
        if (k == key) return hash;
      if (!known.making.count(key)) break;
      known.made.wait(lock);
    }
    known.making.insert(key);
  }
  std::vector<unsigned char> hash;
  try {
    hash = pbkdf2(password, salt, saltLen, rounds);
  } catch (...) {
    std::lock_guard<std::mutex> lock(known.mutex);
    known.making.erase(key);
    known.made.notify_all();
    throw;
  }
  std::lock_guard<std::mutex> lock(known.mutex);
  known.making.erase(key);
  known.entries.emplace_front(std::move(key), hash);
  if (known.entries.size() > kKnown) known.entries.pop_back();
  known.made.notify_all();
  return hash;
}

// Reads the file's password record (no lock of ours: only the salt and the
// rounds are read, and an open that follows checks everything again) and
// makes its derivation for `password`.
void checkPasswordAhead(const std::string& path, const std::string& password) {
  sqlite3* h = nullptr;
  std::vector<unsigned char> salt;
  int rounds = 0;
  if (sqlite3_open_v2(path.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_busy_timeout(h, 200);
    sqlite3_stmt* st = nullptr;
    const std::string sql = std::string("SELECT salt, rounds FROM ") + kAccessTable + " LIMIT 1";
    if (sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
      const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(st, 0));
      salt.assign(bytes, bytes + sqlite3_column_bytes(st, 0));
      rounds = sqlite3_column_int(st, 1);
    }
    sqlite3_finalize(st);
  }
  sqlite3_close_v2(h);
  if (rounds <= 0) return;
  try {
    pbkdf2ForOpen(password, salt.data(), static_cast<int>(salt.size()), rounds);
  } catch (const Error&) {
    // The open that follows reports it.
  }
}

// Prepared statement that finalizes itself.
class Statement {
 public:
  Statement(sqlite3* db, std::string_view sql) {
    const int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr);
    if (rc != SQLITE_OK) throw sqliteError(db, rc, sql);
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  sqlite3_stmt* get() const { return stmt_; }
  bool step(sqlite3* db) {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw sqliteError(db, rc, sqlite3_sql(stmt_));
  }
  std::string text(int col) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col))) : std::string();
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// Runs SQL of the layer's own (no translation).
void rawExec(sqlite3* db, const std::string& sql) {
  char* err = nullptr;
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
  sqlite3_free(err);
  if (rc != SQLITE_OK) throw sqliteError(db, rc, sql);
}

std::string upperAscii(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

// Field information from a declared column type written by translateDdl, or
// a best guess for tables made by other tools.
void describeType(FieldInfo& f, std::string decl, bool primaryKey) {
  decl = upperAscii(std::move(decl));
  const auto paren = decl.find('(');
  const std::string base = decl.substr(0, paren);
  int size = -1;
  if (paren != std::string::npos) {
    int n = 0;
    if (platform::text::parseInt(std::string_view(decl).substr(paren + 1), n)) size = n;
  }
  struct Known {
    const char* name;
    FieldType type;
    int size;
  };
  static const Known kKnown[] = {
      {"LONG", FieldType::Long, 4},          {"SHORT", FieldType::Integer, 2},
      {"DOUBLE", FieldType::Double, 8},      {"SINGLE", FieldType::Single, 4},
      {"LONGTEXT", FieldType::Memo, 0},      {"DATETIME", FieldType::Date, 8},
      {"BIT", FieldType::Boolean, 1},        {"BYTE", FieldType::Byte, 1},
      {"CURRENCY", FieldType::Currency, 8},  {"LONGBINARY", FieldType::LongBinary, 0},
  };
  for (const auto& k : kKnown) {
    if (base == k.name) {
      f.type = k.type;
      f.size = k.size;
      return;
    }
  }
  if (base == "TEXT") {
    f.type = FieldType::Text;
    f.size = size > 0 ? size : 255;
    return;
  }
  if (base.find("INT") != std::string::npos) {
    f.type = FieldType::Long;
    f.size = 4;
    f.autoIncrement = primaryKey && base == "INTEGER";
    return;
  }
  if (base.find("CHAR") != std::string::npos || base.find("TEXT") != std::string::npos ||
      base.find("CLOB") != std::string::npos) {
    f.type = size > 0 && size <= 255 ? FieldType::Text : FieldType::Memo;
    f.size = f.type == FieldType::Text ? size : 0;
    return;
  }
  if (base.find("REAL") != std::string::npos || base.find("FLOA") != std::string::npos ||
      base.find("DOUB") != std::string::npos) {
    f.type = FieldType::Double;
    f.size = 8;
    return;
  }
  f.type = base.empty() || base.find("BLOB") != std::string::npos ? FieldType::LongBinary : FieldType::Double;
  f.size = f.type == FieldType::Double ? 8 : 0;
}

std::string quoteIdentifier(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// The Jet type text that declares a field like `f`.
std::string jetTypeText(const FieldInfo& f) {
  if (f.autoIncrement) return "COUNTER";
  switch (f.type) {
    case FieldType::Boolean: return "BIT";
    case FieldType::Byte: return "BYTE";
    case FieldType::Integer: return "SHORT";
    case FieldType::Long: return "LONG";
    case FieldType::Currency: return "CURRENCY";
    case FieldType::Single: return "SINGLE";
    case FieldType::Double: return "DOUBLE";
    case FieldType::Date: return "DATETIME";
    case FieldType::Text: return "CHAR(" + platform::text::formatInt(f.size) + ")";
    case FieldType::LongBinary: return "LONGBINARY";
    case FieldType::Memo: return "MEMO";
  }
  return "MEMO";
}

// Whole reports and long ledgers are read through indexes whose order is
// not the order the rows were written in; a page cache of up to 32 MB keeps
// such reads from going back to the file for every row. The setting reads
// the schema, so it is made once the schema was read: on a file another
// program holds it would wait on its own before the open's own read waits.
void setPageCache(sqlite3* db) {
  sqlite3_exec(db, "PRAGMA cache_size=-32768", nullptr, nullptr, nullptr);
}

}  // namespace

Database::Database() = default;

int Database::authorize(void* self, int action, const char* a, const char* b, const char*,
                        const char*) {
  const auto* database = static_cast<const Database*>(self);
  if (database->internal_ > 0) return SQLITE_OK;
  // Another file could be read or changed through the connection.
  if (action == SQLITE_ATTACH || action == SQLITE_DETACH) return SQLITE_DENY;
  // The password gate is the layer's alone: reading its hash would let a
  // caller attack it offline, changing it would open or lock the file.
  auto isGate = [](const char* name) { return name && equalsIgnoreAsciiCase(name, kAccessTable); };
  if (isGate(a) || isGate(b)) return SQLITE_DENY;
  if (database->guard_ && !database->guard_(action, a, b)) return SQLITE_DENY;
  // A hidden column reads as NULL (SQLite's answer to SQLITE_IGNORE on a
  // read); the rest of the statement runs.
  if (action == SQLITE_READ && database->hidden_ && a && b)
    for (const ColumnName& c : *database->hidden_)
      if (equalsIgnoreAsciiCase(a, c.table) && equalsIgnoreAsciiCase(b, c.column)) return SQLITE_IGNORE;
  return SQLITE_OK;
}

int Database::progress(void* self) {
  auto* database = static_cast<Database*>(self);
  if (database->internal_ > 0 || database->polling_) return 0;
  if (database->closeRequested_) return 1;
  database->polling_ = true;
  bool cancel = false;
  try {
    cancel = platform::progressSink().poll();
  } catch (...) {
    // An exception may not cross SQLite: the statement stops instead.
    cancel = true;
  }
  database->polling_ = false;
  return cancel || database->closeRequested_ ? 1 : 0;
}

void Database::finishPendingClose() {
  if (!closeRequested_ || polling_) return;
  // The error of the stopped statement stays readable.
  std::optional<Error> error = lastError_;
  close();
  lastError_ = std::move(error);
}

Database::~Database() { close(); }

void Database::openConnection(int flags) {
  sqlite3* db = nullptr;
  const int rc =
      sqlite3_open_v2(enginePath(path_).c_str(), &db, flags | SQLITE_OPEN_NOFOLLOW, nullptr);
  if (rc != SQLITE_OK) {
    Error e = sqliteError(db, rc);
    sqlite3_close(db);
    if (isPathTooLong(path_))
      throw Error(errc::kCannotOpen, "不能打开文件 '" + path_ + "'。（路径太长：超过" +
                                         std::to_string(maxPathBytes()) + "个字节）");
    throw Error(errc::kCannotOpen, "不能打开文件 '" + path_ + "'。（" + e.message() + "）");
  }
  db_ = db;
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, busyTimeoutMs_);
  registerTextRules(db_);
  registerSqlFunctions(db_);
  sqlite3_set_authorizer(db_, &Database::authorize, this);
  sqlite3_progress_handler(db_, kProgressSteps, &Database::progress, this);
  // Reads go to the file mapped into memory (up to 1 GB of it) rather than
  // through a system call and a copy per page: a ledger read through an
  // index visits pages all over a year file whose records are in date
  // order. Writes still go through the journal as before; the file is never
  // truncated under another connection, since compaction and restore take
  // the exclusive lock first.
  sqlite3_exec(db_, "PRAGMA mmap_size=1073741824", nullptr, nullptr, nullptr);
  // SQLite's Bloom filters for joins hash a text's bytes, so texts equal
  // under the text collation ('abc' and 'ABC  ') would miss each other; the
  // join must compare as the columns do whatever plan is picked.
  constexpr int kBloomFilter = 0x00080000, kBloomPulldown = 0x00100000;
  sqlite3_test_control(SQLITE_TESTCTRL_OPTIMIZATIONS, db_, kBloomFilter | kBloomPulldown);
}

void Database::open(const std::string& path, Sharing sharing, Access access, std::string_view password) {
  close();
  const std::string full = absolutePath(path);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(full, ec))
    throw Error(errc::kCannotOpen, "找不到文件 '" + full + "'。");
  if (!lock_.tryLock(full, sharing == Sharing::Exclusive)) {
    if (FileLock::isInUse(full))
      throw Error(errc::kFileInUse, "不能使用 '" + full + "'；文件已在使用中。");
    throw Error(errc::kCannotOpen, "不能打开文件 '" + full + "'。");
  }
  path_ = full;
  sharing_ = sharing;
  access_ = access;
  try {
    openConnection(access == Access::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE);
    InternalScope internal(*this);
    // Reading the schema tells a data file from any other file.
    bool hasAccessTable = false;
    try {
      Statement st(db_, std::string("SELECT 1 FROM sqlite_master WHERE type='table' AND name='") + kAccessTable + "'");
      hasAccessTable = st.step(db_);
    } catch (const Error& e) {
      // A file another program is writing is busy, not foreign.
      if (e.code() == SQLITE_BUSY || e.code() == SQLITE_LOCKED)
        throw Error(errc::kFileInUse, "不能使用 '" + full + "'；文件正被其他用户使用，请稍后再试。", e.sql());
      throw Error(errc::kNotDataFile, "不可识别的数据库格式 '" + full + "'。", e.sql());
    }
    setPageCache(db_);
    if (hasAccessTable) {
      Statement st(db_, std::string("SELECT salt, rounds, hash FROM ") + kAccessTable + " LIMIT 1");
      if (st.step(db_)) {
        const auto* salt = static_cast<const unsigned char*>(sqlite3_column_blob(st.get(), 0));
        const int saltLen = sqlite3_column_bytes(st.get(), 0);
        const int rounds = sqlite3_column_int(st.get(), 1);
        const auto* hash = static_cast<const unsigned char*>(sqlite3_column_blob(st.get(), 2));
        const int hashLen = sqlite3_column_bytes(st.get(), 2);
        if (rounds <= 0 || hashLen != kHashBytes)
          throw Error(errc::kNotDataFile, "数据库 '" + full + "' 的密码记录已损坏。");
        const auto given = pbkdf2ForOpen(password, salt, saltLen, rounds);
        if (CRYPTO_memcmp(given.data(), hash, kHashBytes) != 0)
          throw Error(errc::kNotValidPassword, "不是有效的密码。");
        passwordRecord_ = true;
      }
    }
  } catch (...) {
    close();
    throw;
  }
  password_ = std::string(password);
}

void Database::checkPasswordsAhead(const std::vector<std::pair<std::string, std::string>>& opens) {
  KnownChecks& known = knownChecks();
  std::lock_guard<std::mutex> lock(known.mutex);
  for (const auto& [path, password] : opens) {
    const std::string full = absolutePath(path);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(full, ec)) continue;
    known.ahead.emplace_back([full, password] { checkPasswordAhead(full, password); });
  }
}

std::vector<unsigned char> Database::derivePassword(std::string_view password, const unsigned char* salt,
                                                   int saltLen, int rounds) {
  return pbkdf2ForOpen(password, salt, saltLen, rounds);
}

void Database::derivePasswordAhead(std::string password, std::vector<unsigned char> salt, int rounds) {
  KnownChecks& known = knownChecks();
  std::lock_guard<std::mutex> lock(known.mutex);
  known.ahead.emplace_back([password = std::move(password), salt = std::move(salt), rounds] {
    try {
      pbkdf2ForOpen(password, salt.data(), static_cast<int>(salt.size()), rounds);
    } catch (const Error&) {
      // The check that follows makes it again and reports it.
    }
  });
}

void Database::waitForChecksAhead() {
  KnownChecks& known = knownChecks();
  std::vector<std::thread> ahead;
  {
    std::lock_guard<std::mutex> lock(known.mutex);
    ahead.swap(known.ahead);
  }
  for (std::thread& t : ahead) t.join();
}

bool Database::couldOpenWith(std::string_view password) const {
  return !isOpen() || !passwordRecord_ || password == password_;
}

void Database::forgetPasswordChecks() {
  KnownChecks& known = knownChecks();
  std::lock_guard<std::mutex> lock(known.mutex);
  known.entries.clear();
}

void Database::create(const std::string& path, std::string_view password) {
  close();
  const std::string full = absolutePath(path);
  // O_EXCL makes the existence test and the creation one step.
  const int fd = ::open(full.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (errno == EEXIST) throw Error(errc::kFileExists, "数据库 '" + full + "' 已存在。");
    throw Error(errc::kCannotOpen, "不能创建文件 '" + full + "'。");
  }
  ::close(fd);
  bool ok = false;
  try {
    if (!lock_.tryLock(full, true)) throw Error(errc::kFileInUse, "不能使用 '" + full + "'；文件已在使用中。");
    path_ = full;
    sharing_ = Sharing::Exclusive;
    access_ = Access::ReadWrite;
    openConnection(SQLITE_OPEN_READWRITE);
    setPageCache(db_);
    rawExec(db_, "PRAGMA application_id=" + platform::text::formatInt(kApplicationId));
    if (!password.empty()) setPassword({}, password);
    ok = true;
  } catch (...) {
    if (!ok) {
      close();
      ::unlink(full.c_str());
    }
    throw;
  }
}

void Database::close() {
  if (polling_) {
    // SQLite's connection may not be closed from inside its own statement.
    closeRequested_ = true;
    return;
  }
  closeRequested_ = false;
  if (db_) {
    InternalScope internal(*this);
    if (depth_ > 0 && !sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(db_);
    db_ = nullptr;
  }
  lock_.unlock();
  path_.clear();
  password_.clear();
  passwordRecord_ = false;
  depth_ = 0;
  recordsAffected_ = 0;
  lastError_.reset();
}

bool Database::isOpen() const { return db_ != nullptr; }

void Database::setBusyTimeout(int ms) {
  busyTimeoutMs_ = ms;
  if (db_) sqlite3_busy_timeout(db_, ms);
}

bool Database::lockExclusive() {
  if (!db_) return false;
  if (!lock_.convert(true)) return false;
  sharing_ = Sharing::Exclusive;
  return true;
}

void Database::lockShared() {
  if (db_ && lock_.convert(false)) sharing_ = Sharing::Shared;
}

void Database::reopen() {
  checkOpen();
  const std::string path = path_;
  const std::string password = password_;
  const Sharing sharing = sharing_;
  const Access access = access_;
  close();
  open(path, sharing, access, password);
}

void Database::checkOpen(std::string_view sql) const {
  if (!db_) throw Error(errc::kNotOpen, "数据库没有打开。", std::string(sql));
  if (polling_) throw Error(SQLITE_BUSY, kBusyInStatement, std::string(sql));
}

void Database::run(const std::string& sqliteSql, std::string_view shownSql) {
  const char* tail = nullptr;
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db_, sqliteSql.c_str(), static_cast<int>(sqliteSql.size()), &stmt, &tail);
  if (rc != SQLITE_OK) throw sqliteError(db_, rc, shownSql);
  for (const char* p = tail; p && *p; ++p) {
    if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n' && *p != ';') {
      sqlite3_finalize(stmt);
      throw Error(errc::kAfterEnd, "在 SQL 语句结束后找到字符。", std::string(shownSql));
    }
  }
  if (!stmt) {  // only blanks or a comment
    recordsAffected_ = 0;
    return;
  }
  const int before = sqlite3_total_changes(db_);
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
  }
  if (rc != SQLITE_DONE) {
    Error e = sqliteError(db_, rc, shownSql);
    sqlite3_finalize(stmt);
    throw e;
  }
  sqlite3_finalize(stmt);
  recordsAffected_ = sqlite3_total_changes(db_) - before;
}

bool Database::execute(std::string_view sql, bool failOnError) {
  try {
    checkOpen(sql);
    if (auto alter = parseAlterColumn(sql))
      alterColumn(alter->table, alter->column, alter->definition);
    else
      run(translateSqlFor(db_, sql), sql);
    lastError_.reset();
    finishPendingClose();
    return true;
  } catch (const Error& e) {
    Error withSql = e.sql().empty() ? Error(e.code(), e.message(), std::string(sql)) : e;
    lastError_ = withSql;
    finishPendingClose();
    if (failOnError) throw withSql;
    return false;
  }
}

// SQLite cannot change a column's type, so the table is rebuilt: a new table
// with the changed definition, the rows copied over, the old table dropped,
// the new one renamed and the indexes made again, all in one savepoint.
// Other columns keep their types, sizes and NOT NULL; a value that does not
// fit a narrower width fails the whole change.
void Database::alterColumn(const std::string& table, const std::string& column, const std::string& definition) {
  const std::vector<FieldInfo> old = fields(table);
  std::string storedName;
  {
    Statement st(db_, "SELECT name FROM sqlite_master WHERE type='table' AND name=?1 COLLATE NOCASE");
    sqlite3_bind_text(st.get(), 1, table.c_str(), -1, SQLITE_TRANSIENT);
    if (st.step(db_)) storedName = st.text(0);
  }
  bool found = false;
  std::string defs;
  std::string names;
  for (const auto& f : old) {
    if (!defs.empty()) {
      defs += ",";
      names += ",";
    }
    names += quoteIdentifier(f.name);
    if (equalsIgnoreAsciiCase(f.name, column)) {
      defs += definition;
      found = true;
      continue;
    }
    defs += quoteIdentifier(f.name) + " " + jetTypeText(f);
    if (f.required && !f.autoIncrement) defs += " NOT NULL";
  }
  if (!found) throw Error(errc::kNoSuchField, "表 '" + table + "' 中没有字段 '" + column + "'。");
  std::vector<std::string> indexes;
  {
    Statement st(db_, "SELECT sql FROM sqlite_master WHERE type='index' AND tbl_name=?1 AND sql IS NOT NULL");
    sqlite3_bind_text(st.get(), 1, storedName.c_str(), -1, SQLITE_TRANSIENT);
    while (st.step(db_)) indexes.push_back(st.text(0));
  }
  const std::string temp = "qz_sys_rebuild";
  rawExec(db_, "SAVEPOINT qz_alter");
  try {
    rawExec(db_, translateDdl("CREATE TABLE " + temp + "(" + defs + ")"));
    rawExec(db_, "INSERT INTO " + temp + "(" + names + ") SELECT " + names + " FROM " + quoteIdentifier(storedName));
    rawExec(db_, "DROP TABLE " + quoteIdentifier(storedName));
    rawExec(db_, "ALTER TABLE " + temp + " RENAME TO " + quoteIdentifier(storedName));
    for (const auto& sql : indexes) rawExec(db_, sql);
    rawExec(db_, "RELEASE qz_alter");
  } catch (...) {
    InternalScope internal(*this);
    sqlite3_exec(db_, "ROLLBACK TO qz_alter; RELEASE qz_alter", nullptr, nullptr, nullptr);
    throw;
  }
}

void Database::beginTrans() { beginWith(access_ == Access::ReadOnly ? "BEGIN" : "BEGIN IMMEDIATE"); }

void Database::beginRead() { beginWith("BEGIN"); }

void Database::beginWith(const char* outermost) {
  checkOpen();
  InternalScope internal(*this);
  if (depth_ == 0)
    rawExec(db_, outermost);
  else
    rawExec(db_, "SAVEPOINT qz_sp" + platform::text::formatInt(depth_));
  ++depth_;
}

void Database::commitTrans() {
  checkOpen();
  // A commit runs to its end once started.
  InternalScope internal(*this);
  if (depth_ == 0) throw Error(errc::kTransaction, "没有 BeginTrans 时不能提交或回滚。");
  if (depth_ == 1)
    rawExec(db_, "COMMIT");
  else
    rawExec(db_, "RELEASE qz_sp" + platform::text::formatInt(depth_ - 1));
  --depth_;
}

void Database::rollback() {
  checkOpen();
  InternalScope internal(*this);
  if (depth_ == 0) throw Error(errc::kTransaction, "没有 BeginTrans 时不能提交或回滚。");
  --depth_;
  if (depth_ == 0) {
    // SQLite may already have rolled back after a severe error.
    if (!sqlite3_get_autocommit(db_)) rawExec(db_, "ROLLBACK");
  } else {
    // After a severe error SQLite may have ended the whole transaction.
    if (sqlite3_get_autocommit(db_)) return;
    const std::string sp = "qz_sp" + platform::text::formatInt(depth_);
    rawExec(db_, "ROLLBACK TO " + sp + "; RELEASE " + sp);
  }
}

std::vector<TableInfo> Database::tables() const {
  checkOpen();
  InternalScope internal(*this);
  std::vector<TableInfo> out;
  Statement st(db_, "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite!_%' ESCAPE '!' "
                    "ORDER BY rowid");
  while (st.step(db_)) {
    TableInfo t;
    t.name = st.text(0);
    t.system = isSystemTable(t.name);
    out.push_back(std::move(t));
  }
  return out;
}

bool Database::tableExists(std::string_view table) const {
  for (const auto& t : tables())
    if (equalsIgnoreAsciiCase(t.name, table)) return true;
  return false;
}

std::vector<FieldInfo> Database::fields(std::string_view table) const {
  checkOpen();
  InternalScope internal(*this);
  std::vector<FieldInfo> out;
  if (!tableExists(table))
    throw Error(errc::kNoSuchTable, "找不到输入表或查询 '" + std::string(table) + "'。");
  Statement st(db_, "SELECT name, type, \"notnull\", pk FROM pragma_table_info(?1)");
  sqlite3_bind_text(st.get(), 1, table.data(), static_cast<int>(table.size()), SQLITE_TRANSIENT);
  while (st.step(db_)) {
    FieldInfo f;
    f.name = st.text(0);
    f.required = sqlite3_column_int(st.get(), 2) != 0;
    describeType(f, st.text(1), sqlite3_column_int(st.get(), 3) != 0);
    out.push_back(std::move(f));
  }
  return out;
}

bool Database::fieldExists(std::string_view table, std::string_view field) const {
  for (const auto& f : fields(table))
    if (equalsIgnoreAsciiCase(f.name, field)) return true;
  return false;
}

void Database::setPassword(std::string_view oldPassword, std::string_view newPassword) {
  checkOpen();
  if (sharing_ != Sharing::Exclusive || access_ != Access::ReadWrite)
    throw Error(errc::kNeedExclusive, "必须以独占方式打开数据库才能更改密码。");
  InternalScope internal(*this);
  // The old password must match what the file carries.
  bool hasRow = false;
  {
    Statement st(db_, std::string("SELECT 1 FROM sqlite_master WHERE type='table' AND name='") + kAccessTable + "'");
    hasRow = st.step(db_);
  }
  if (hasRow) {
    Statement st(db_, std::string("SELECT salt, rounds, hash FROM ") + kAccessTable + " LIMIT 1");
    if (st.step(db_)) {
      const auto given = pbkdf2(oldPassword, static_cast<const unsigned char*>(sqlite3_column_blob(st.get(), 0)),
                                sqlite3_column_bytes(st.get(), 0), sqlite3_column_int(st.get(), 1));
      if (sqlite3_column_bytes(st.get(), 2) != kHashBytes ||
          CRYPTO_memcmp(given.data(), sqlite3_column_blob(st.get(), 2), kHashBytes) != 0)
        throw Error(errc::kNotValidPassword, "不是有效的密码。");
    } else if (!oldPassword.empty()) {
      throw Error(errc::kNotValidPassword, "不是有效的密码。");
    }
  } else if (!oldPassword.empty()) {
    throw Error(errc::kNotValidPassword, "不是有效的密码。");
  }
  rawExec(db_, "SAVEPOINT qz_password");
  try {
    rawExec(db_, std::string("CREATE TABLE IF NOT EXISTS ") + kAccessTable + "(salt BLOB, rounds INTEGER, hash BLOB)");
    rawExec(db_, std::string("DELETE FROM ") + kAccessTable);
    if (!newPassword.empty()) {
      unsigned char salt[kSaltBytes];
      if (RAND_bytes(salt, kSaltBytes) != 1) throw Error(errc::kCannotOpen, "无法生成随机数。");
      const auto hash = pbkdf2(newPassword, salt, kSaltBytes, kHashRounds);
      Statement st(db_, std::string("INSERT INTO ") + kAccessTable + "(salt, rounds, hash) VALUES(?1, ?2, ?3)");
      sqlite3_bind_blob(st.get(), 1, salt, kSaltBytes, SQLITE_TRANSIENT);
      sqlite3_bind_int(st.get(), 2, kHashRounds);
      sqlite3_bind_blob(st.get(), 3, hash.data(), kHashBytes, SQLITE_TRANSIENT);
      st.step(db_);
    }
    rawExec(db_, "RELEASE qz_password");
  } catch (...) {
    sqlite3_exec(db_, "ROLLBACK TO qz_password; RELEASE qz_password", nullptr, nullptr, nullptr);
    throw;
  }
  password_ = std::string(newPassword);
  passwordRecord_ = !newPassword.empty();
}

void Database::compactTo(const std::string& newPath) {
  checkOpen();
  const std::string full = absolutePath(newPath);
  std::error_code ec;
  if (std::filesystem::exists(full, ec)) throw Error(errc::kFileExists, "数据库 '" + full + "' 已存在。");
  if (depth_ > 0) throw Error(errc::kTransaction, "事务进行中不能压缩数据库。");
  // A compaction cut short would leave a partial file behind.
  InternalScope internal(*this);
  Statement st(db_, "VACUUM INTO ?1");
  sqlite3_bind_text(st.get(), 1, full.c_str(), -1, SQLITE_TRANSIENT);
  st.step(db_);
  // The engine writes the copy without syncing it; the copy is about to
  // replace the data file, so it must be on the disk first (a power cut
  // after the replacement would otherwise leave a damaged data file).
  const int fd = ::open(full.c_str(), O_RDONLY | O_CLOEXEC);
  const bool synced = fd >= 0 && ::fsync(fd) == 0;
  if (fd >= 0) ::close(fd);
  if (!synced) throw Error(errc::kCannotOpen, "不能写入文件 '" + full + "'。");
}

bool Database::isFileInUse(const std::string& path) { return FileLock::isInUse(absolutePath(path)); }

int Database::maxPathBytes() {
  // The engine keeps room after a data file's name for its journal's
  // "-journal" within the longest path its file system layer takes.
  const sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
  return vfs ? vfs->mxPathname - 8 : 4096;
}

bool Database::isPathTooLong(const std::string& path) {
  return enginePath(absolutePath(path)).size() > static_cast<std::size_t>(maxPathBytes());
}

void Database::removeFile(const std::string& path) {
  const std::string full = absolutePath(path);
  FileLock lock;
  if (!lock.tryLock(full, true)) {
    if (FileLock::isInUse(full))
      throw Error(errc::kFileInUse, "不能删除 '" + full + "'；文件已在使用中。");
    throw Error(errc::kCannotOpen, "不能删除 '" + full + "'。");
  }
  if (::unlink(full.c_str()) != 0) throw Error(errc::kCannotOpen, "不能删除 '" + full + "'。");
  // A leftover rollback journal belongs to the deleted file.
  ::unlink((full + "-journal").c_str());
}

ReadTransaction::ReadTransaction(Database& db) : db_(db) { db_.beginRead(); }

ReadTransaction::~ReadTransaction() {
  try {
    db_.rollback();
  } catch (...) {
  }
}

Transaction::Transaction(Database& db) : db_(db) { db_.beginTrans(); }

Transaction::~Transaction() {
  if (!done_) {
    try {
      db_.rollback();
    } catch (...) {
    }
  }
}

void Transaction::commit() {
  db_.commitTrans();
  done_ = true;
}

}  // namespace platform::db
