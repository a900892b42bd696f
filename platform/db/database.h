#pragma once
// A connection to one data file: what the program's code expects of an
// Access database, over SQLite.
//
//   Database db;
//   db.open(path);                              // shared, read-write
//   db.execute("Insert Into T(A) Values(1)");    // throws Error on failure
//   if (!db.execute(sql, false)) ... db.lastError()->message() ...
//   { Transaction tx(db); ...; tx.commit(); }    // rolled back unless committed
//
// Every statement runs through translateSqlFor (dialect.h). Text columns
// compare without ASCII case and trailing blanks (collation.h); CHAR(n)
// values wider than n GBK bytes are refused with errc::kFieldTooSmall.
// Every open holds an advisory lock on the file (file_lock.h): shared opens
// exclude exclusive ones and the reverse, and deleting a file that is open
// is refused. Errors are platform::db::Error (error.h).

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/db/error.h"
#include "platform/db/file_lock.h"

struct sqlite3;

namespace platform::db {

enum class Sharing { Shared, Exclusive };
enum class Access { ReadWrite, ReadOnly };

// Field types, numbered as the program's callers know them.
enum class FieldType {
  Boolean = 1,
  Byte = 2,
  Integer = 3,  // 16 bits (SHORT)
  Long = 4,     // 32 bits (LONG, INTEGER, COUNTER)
  Currency = 5,
  Single = 6,
  Double = 7,
  Date = 8,
  Text = 10,    // CHAR(n) / TEXT(n)
  LongBinary = 11,
  Memo = 12,
};

struct FieldInfo {
  std::string name;       // as declared
  FieldType type = FieldType::Text;
  int size = 0;           // n of a text field, else the value size in bytes (0 for memo and binary)
  bool autoIncrement = false;  // a COUNTER field
  bool required = false;       // NOT NULL
};

struct TableInfo {
  std::string name;
  bool system = false;  // the layer's own bookkeeping tables; copies skip them
};

class Database {
 public:
  Database();
  ~Database();  // closes
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Opens an existing file. A file that carries a password opens only with
  // that password; a file without one opens with any. Throws Error:
  // errc::kCannotOpen (missing, unreadable), errc::kNotDataFile, errc::kFileInUse
  // (another open conflicts with the sharing asked for, or another program's
  // write keeps the file busy past the busy timeout),
  // errc::kNotValidPassword. An open database is closed first.
  void open(const std::string& path, Sharing sharing = Sharing::Shared,
            Access access = Access::ReadWrite, std::string_view password = {});

  // The password checks of opens are slow on purpose; the process remembers
  // the last few it made (same password, salt and rounds), so that opening
  // one file again is quick. This forgets them, as a new process starts.
  static void forgetPasswordChecks();
  // Makes, on threads of their own, the password checks that opening these
  // files (path, password) is about to need, so that the opens find them
  // made, or wait for them instead of making them again. Files that cannot
  // be read are passed over; nothing is opened or locked.
  static void checkPasswordsAhead(const std::vector<std::pair<std::string, std::string>>& opens);
  // Waits until the checks made ahead are done.
  static void waitForChecksAhead();
  // A password derivation (PBKDF2-HMAC-SHA-256, 32 bytes) as the password
  // checks make it, for checks of other passwords (the operators'): taken
  // from the ones remembered or under way (the same password, salt and
  // rounds), else made now. Throws Error when it cannot be made.
  static std::vector<unsigned char> derivePassword(std::string_view password, const unsigned char* salt,
                                                   int saltLen, int rounds);
  // Makes that derivation on a thread of its own, for a check that is likely
  // to follow; waitForChecksAhead waits for it too.
  static void derivePasswordAhead(std::string password, std::vector<unsigned char> salt, int rounds);
  // Whether opening this (open) file again with `password` can pass its
  // password check: false only when the file carries a password and
  // `password` is not the one it was opened with (or last given).
  bool couldOpenWith(std::string_view password) const;

  // Creates a new, empty file and leaves it open exclusively, read-write.
  // A non-empty password is set on it. Throws errc::kFileExists when the
  // file exists (nothing is overwritten).
  void create(const std::string& path, std::string_view password = {});

  void close();
  bool isOpen() const;

  // How long a statement waits for another program's write to finish
  // before it fails as busy; applies to the open connection and to later
  // opens.
  static constexpr int kDefaultBusyTimeoutMs = 10000;
  void setBusyTimeout(int ms);
  int busyTimeout() const { return busyTimeoutMs_; }
  // Closes and opens the same file again with the same sharing, access and
  // password, so that the connection sees schema changes made elsewhere.
  void reopen();

  // Makes the open exclusive, or shared again, without closing it: no other
  // open can come in between. lockExclusive fails (false; the open stays
  // shared) while another open, in this or another program, holds the file.
  bool lockExclusive();
  void lockShared();

  // The full (absolute) path of the open file; empty when closed.
  const std::string& name() const { return path_; }
  bool isExclusive() const { return sharing_ == Sharing::Exclusive; }
  bool isReadOnly() const { return access_ == Access::ReadOnly; }

  // Runs one statement. With failOnError an error throws Error carrying the
  // SQL text and the statement has no effect; without it the error is
  // recorded in lastError() and false is returned. Text after the first
  // statement is an error. A successful run clears lastError().
  // "ALTER TABLE t ALTER [COLUMN] c type" (for example to widen a CHAR
  // column) rebuilds the table with its rows and indexes.
  bool execute(std::string_view sql, bool failOnError = true);
  const Error* lastError() const { return lastError_ ? &*lastError_ : nullptr; }
  // Rows changed by the last successful execute.
  int recordsAffected() const { return recordsAffected_; }

  // Nested transactions: the outermost is a real transaction, inner ones
  // are savepoints, so rolling back an inner one keeps the outer work.
  // commit and rollback without an open transaction throw
  // errc::kTransaction. Closing with open transactions rolls them back.
  void beginTrans();
  void commitTrans();
  void rollback();
  int transactionDepth() const { return depth_; }
  // A transaction for reading only: it takes no write lock when it begins,
  // and the reads made in it see one state of the file (another program's
  // commit comes wholly before or after them). Ended by rollback().
  void beginRead();

  // Table and field information. Names compare without ASCII case.
  std::vector<TableInfo> tables() const;
  // Fields in declaration order; throws errc::kNoSuchTable.
  std::vector<FieldInfo> fields(std::string_view table) const;
  bool tableExists(std::string_view table) const;
  // Throws errc::kNoSuchTable when the table does not exist.
  bool fieldExists(std::string_view table, std::string_view field) const;

  // Replaces the file's password (empty: none). oldPassword must be the
  // file's current one (empty for a file without). Needs a read-write,
  // exclusive open: errc::kNeedExclusive otherwise; a wrong old password
  // gives errc::kNotValidPassword. Only a salted hash is stored.
  void setPassword(std::string_view oldPassword, std::string_view newPassword);

  // Writes a compacted copy of the open file to newPath (which must not
  // exist: errc::kFileExists). Not inside a transaction.
  void compactTo(const std::string& newPath);

  // True when a Database (in any program) holds the file open.
  static bool isFileInUse(const std::string& path);
  // The longest full path of a data file that the engine opens, in bytes.
  static int maxPathBytes();
  // True when the full path of `path` is longer than that: no data file can
  // be made or opened there, whatever the folder allows.
  static bool isPathTooLong(const std::string& path);
  // Deletes a data file that nobody holds open; errc::kFileInUse when one
  // does, errc::kCannotOpen when it cannot be deleted.
  static void removeFile(const std::string& path);

  // The SQLite connection, for recordsets; null when closed.
  sqlite3* handle() const { return db_; }

  // Statements of callers may not touch the layer's password table, attach
  // other files or outlast a cancel: the connection checks every statement
  // prepared on it (recordsets too) and, every few thousand steps, asks the
  // progress sink (platform::progressSink().poll()) whether the user
  // cancelled; a cancelled statement fails with errc::kCancelled. The
  // layer's own work runs inside an InternalScope, free of those checks.
  //
  // While the progress sink is asked (its window takes events), the
  // connection is in the middle of a statement: statements, transactions
  // and recordsets started then fail as busy (SQLITE_BUSY), and close() is
  // put off until the statement has stopped, which it then does at once.
  bool insideCancelCheck() const { return polling_; }
  // Closes now when a close was put off; called when a statement stops.
  void finishPendingClose();
  // An extra check of the statements callers prepare on the connection
  // (never of the layer's own work): called from the authorizer with
  // SQLite's action code and its first two arguments; false denies the
  // statement (it fails as not authorized). Empty for none.
  using StatementGuard = std::function<bool(int action, const char* arg1, const char* arg2)>;
  void setStatementGuard(StatementGuard guard) { guard_ = std::move(guard); }

  class InternalScope {
   public:
    explicit InternalScope(const Database& db) : db_(db) { ++db_.internal_; }
    ~InternalScope() { --db_.internal_; }
    InternalScope(const InternalScope&) = delete;
    InternalScope& operator=(const InternalScope&) = delete;

   private:
    const Database& db_;
  };

  // Statements that callers prepare while a HiddenColumnsScope lives read
  // the named columns as NULL, wherever the statement names them (select
  // list, conditions, functions): text from users (formulas) may read a
  // file's tables but not its secrets. Table and column names compare
  // without ASCII case. Scopes do not nest; the innermost one counts.
  struct ColumnName {
    std::string table;
    std::string column;
  };
  class HiddenColumnsScope {
   public:
    HiddenColumnsScope(Database& db, const std::vector<ColumnName>& columns)
        : db_(db), previous_(db.hidden_) {
      db_.hidden_ = &columns;
    }
    ~HiddenColumnsScope() { db_.hidden_ = previous_; }
    HiddenColumnsScope(const HiddenColumnsScope&) = delete;
    HiddenColumnsScope& operator=(const HiddenColumnsScope&) = delete;

   private:
    Database& db_;
    const std::vector<ColumnName>* previous_;
  };

 private:
  static int authorize(void* self, int action, const char* a, const char* b, const char* dbName,
                       const char* trigger);
  static int progress(void* self);

  void openConnection(int flags);
  void checkOpen(std::string_view sql = {}) const;
  // Begins the outermost transaction with `outermost`, an inner one as a
  // savepoint.
  void beginWith(const char* outermost);
  void run(const std::string& sqliteSql, std::string_view shownSql);
  void alterColumn(const std::string& table, const std::string& column, const std::string& definition);

  sqlite3* db_ = nullptr;
  FileLock lock_;
  std::string path_;
  std::string password_;
  bool passwordRecord_ = false;  // the file carries a password (password_ passed it)
  Sharing sharing_ = Sharing::Shared;
  Access access_ = Access::ReadWrite;
  int depth_ = 0;
  int recordsAffected_ = 0;
  int busyTimeoutMs_ = kDefaultBusyTimeoutMs;
  mutable int internal_ = 0;  // depth of InternalScopes
  bool polling_ = false;        // inside progress(): the sink is being asked
  bool closeRequested_ = false;  // close() called meanwhile
  std::optional<Error> lastError_;
  StatementGuard guard_;
  const std::vector<ColumnName>* hidden_ = nullptr;  // of the current HiddenColumnsScope
};

// Reads made while it lives see one state of the file (Database::beginRead);
// inside another transaction it adds nothing to what that one gives.
class ReadTransaction {
 public:
  explicit ReadTransaction(Database& db);
  ~ReadTransaction();
  ReadTransaction(const ReadTransaction&) = delete;
  ReadTransaction& operator=(const ReadTransaction&) = delete;

 private:
  Database& db_;
};

// Runs a group of changes as one transaction: rolled back when the object
// is destroyed without commit() (for example when an Error unwinds).
class Transaction {
 public:
  explicit Transaction(Database& db);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void commit();

 private:
  Database& db_;
  bool done_ = false;
};

}  // namespace platform::db
