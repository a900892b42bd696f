#pragma once
// Advisory whole-file locks between programs.
//
// Linux lets one program delete or overwrite a file that another has open.
// Every data file opened through Database therefore holds a lock (shared for
// a shared open, exclusive for an exclusive one), and code that deletes,
// restores over or compacts a file first takes the exclusive lock. The locks
// are open-file-description locks on one byte far beyond SQLite's own lock
// bytes, so they never disturb SQLite's locking and they also conflict
// between two opens inside one process.
//
// Closing any descriptor of a file drops every lock the process holds on it
// through fcntl's process-owned locks, and those are the ones the engine
// takes on its own descriptor. The descriptors of this layer are therefore
// never closed while this process may still have the file open: one given
// back is unlocked and kept for the file (known by device and inode) until
// no lock of this layer on the file is left, since every open of a data
// file holds one for as long as its connection lives.

#include <sys/types.h>

#include <string>

namespace platform::db {

class FileLock {
 public:
  FileLock() = default;
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;

  // Tries to take the lock without waiting. Returns false when another open
  // holds a conflicting lock or the file cannot be opened; errno tells which.
  // A lock already held by this object is released first.
  bool tryLock(const std::string& path, bool exclusive);
  void unlock();
  // Turns the lock held into an exclusive or a shared one in one step, with
  // no moment without a lock. Taking the exclusive lock fails (false, the
  // lock held stays as it was) while another open holds the file.
  bool convert(bool exclusive);
  bool isLocked() const { return fd_ >= 0; }
  bool isExclusive() const { return exclusive_; }

  // True when some open (in this or another program) holds a lock on the
  // file that an exclusive lock would conflict with. A missing file is not
  // in use.
  static bool isInUse(const std::string& path);

 private:
  int fd_ = -1;
  bool exclusive_ = false;
  dev_t dev_ = 0;  // the file the descriptor is open on
  ino_t ino_ = 0;
  pid_t owner_ = 0;  // the process that took the lock (a forked child inherits it)
};

}  // namespace platform::db
