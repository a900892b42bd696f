#include "platform/db/file_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace platform::db {

namespace {

// SQLite locks bytes from 1 GiB (0x40000000) on; ours lies well beyond them.
constexpr off_t kLockOffset = 0x7F000000;

struct flock lockRequest(short type) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = kLockOffset;
  fl.l_len = 1;
  fl.l_pid = 0;  // required for open-file-description locks
  return fl;
}

}  // namespace

FileLock::~FileLock() { unlock(); }

FileLock::FileLock(FileLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), exclusive_(other.exclusive_) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    unlock();
    fd_ = std::exchange(other.fd_, -1);
    exclusive_ = other.exclusive_;
  }
  return *this;
}

bool FileLock::tryLock(const std::string& path, bool exclusive) {
  unlock();
  // A write lock needs a descriptor open for writing; a shared lock can do
  // with a read-only one (files on read-only media).
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0 && !exclusive) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct flock fl = lockRequest(exclusive ? F_WRLCK : F_RDLCK);
  if (::fcntl(fd, F_OFD_SETLK, &fl) != 0) {
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return false;
  }
  fd_ = fd;
  exclusive_ = exclusive;
  return true;
}

bool FileLock::convert(bool exclusive) {
  if (fd_ < 0) return false;
  if (exclusive == exclusive_) return true;
  struct flock fl = lockRequest(exclusive ? F_WRLCK : F_RDLCK);
  if (::fcntl(fd_, F_OFD_SETLK, &fl) != 0) return false;
  exclusive_ = exclusive;
  return true;
}

void FileLock::unlock() {
  if (fd_ >= 0) {
    ::close(fd_);  // closing the description releases its lock
    fd_ = -1;
  }
  exclusive_ = false;
}

bool FileLock::isInUse(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct flock fl = lockRequest(F_WRLCK);
  const bool busy = ::fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
  ::close(fd);
  return busy;
}

}  // namespace platform::db
