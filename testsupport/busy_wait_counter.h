#pragma once
// Counting busy waits without waiting. BusyWaitCounter counts the waits of
// every connection opened while it lives: the engine's busy handler sleeps
// through the file system layer, first for one millisecond, then for
// longer, so each wait starts with one short sleep; the sleeps return at
// once. A connection opened before it is counted with CountBusyWaits.

#include <sqlite3.h>

#include <string>

namespace testsupport {

class BusyWaitCounter {
 public:
  BusyWaitCounter() {
    base_ = sqlite3_vfs_find(nullptr);
    vfs_ = *base_;
    vfs_.zName = "qz-wait-counter";
    vfs_.xSleep = &BusyWaitCounter::Sleep;
    self_ = this;
    sqlite3_vfs_register(&vfs_, 1);
  }
  ~BusyWaitCounter() {
    sqlite3_vfs_register(base_, 1);
    sqlite3_vfs_unregister(&vfs_);
    self_ = nullptr;
  }
  BusyWaitCounter(const BusyWaitCounter&) = delete;
  BusyWaitCounter& operator=(const BusyWaitCounter&) = delete;
  int waits = 0;

 private:
  static int Sleep(sqlite3_vfs*, int microseconds) {
    if (self_ && microseconds <= 1000) ++self_->waits;
    return microseconds;
  }
  static inline BusyWaitCounter* self_ = nullptr;
  sqlite3_vfs* base_ = nullptr;
  sqlite3_vfs vfs_{};
};

// Counts in `waits` each time the open connection `db` meets a busy file;
// each stands for one whole usual wait, and none is slept.
inline void CountBusyWaits(sqlite3* db, int* waits) {
  sqlite3_busy_handler(
      db, [](void* n, int) { return ++*static_cast<int*>(n), 0; }, waits);
}

// Another copy of the program holding a file whole, as in the middle of its
// commit: its own connection in an exclusive transaction, so that even
// readers meet the file busy until Release (or the end of its scope).
class HeldFile {
 public:
  HeldFile() = default;
  ~HeldFile() { Release(); }
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  // Opens `path` on a connection of its own and takes the whole file; false
  // where either fails. A file already held is let go first.
  bool Hold(const std::string& path) {
    Release();
    if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) return false;
    held_ = sqlite3_exec(db_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
    return held_;
  }
  // Ends the transaction and closes the connection; nothing where none is open.
  void Release() {
    if (db_) {
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      sqlite3_close(db_);
      db_ = nullptr;
    }
    held_ = false;
  }
  bool held() const { return held_; }

 private:
  sqlite3* db_ = nullptr;
  bool held_ = false;
};

}  // namespace testsupport
