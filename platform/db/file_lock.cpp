#include "platform/db/file_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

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

using FileKey = std::pair<dev_t, ino_t>;

// The descriptors of one file that this process's locks use.
struct Descriptors {
  int users = 0;                  // locks held on the file
  std::vector<int> idle;          // given back, unlocked; open for writing
  std::vector<int> idleReadOnly;  // given back, unlocked; open for reading
};

// Every file this process holds a lock of this layer on. A file is listed
// while it has users; its descriptors are closed when the last user goes,
// and not before: the engine's connections to the file live inside that
// time, and a close would drop their locks.
struct Registry {
  std::mutex mutex;
  pid_t pid = 0;
  std::map<FileKey, Descriptors> files;
};

Registry& registry() {
  static auto* r = new Registry;  // never destroyed: locks may be given back during exit
  return *r;
}

// With the registry's mutex held. A forked child starts without the
// parent's descriptors: those it inherited share their open file
// descriptions, and so their locks, with the parent.
void forgetInherited(Registry& r) {
  const pid_t pid = ::getpid();
  if (r.pid == pid) return;
  for (auto& entry : r.files) {
    for (int fd : entry.second.idle) ::close(fd);
    for (int fd : entry.second.idleReadOnly) ::close(fd);
  }
  r.files.clear();
  r.pid = pid;
}

enum class Mode { ReadWrite, ReadOnly, Any };

int takeIdle(std::vector<int>& idle) {
  if (idle.empty()) return -1;
  const int fd = idle.back();
  idle.pop_back();
  return fd;
}

// With the registry's mutex held. A descriptor of `path` holding no lock of
// this layer, and the file it is open on: one given back for that file, or
// a new one (Any opens for reading). -1 with errno when it cannot be opened.
int takeDescriptor(Registry& r, const std::string& path, Mode mode, FileKey* key) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    auto it = r.files.find({st.st_dev, st.st_ino});
    if (it != r.files.end()) {
      int fd = mode == Mode::ReadOnly ? -1 : takeIdle(it->second.idle);
      if (fd < 0 && mode != Mode::ReadWrite) fd = takeIdle(it->second.idleReadOnly);
      if (fd >= 0) {
        *key = it->first;
        return fd;
      }
    }
  }
  const int fd = ::open(path.c_str(), (mode == Mode::ReadWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  if (fd < 0) return -1;
  if (::fstat(fd, &st) != 0) {
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return -1;
  }
  *key = {st.st_dev, st.st_ino};
  return fd;
}

void closeAll(Descriptors& d) {
  for (int fd : d.idle) ::close(fd);
  for (int fd : d.idleReadOnly) ::close(fd);
}

// With the registry's mutex held. Takes back a descriptor that holds no
// lock of this layer (any more); `user` when it was a lock's. It is kept
// while the file has users and closed with the others when it has none.
void giveBack(Registry& r, const FileKey& key, int fd, bool user) {
  auto it = r.files.find(key);
  if (it == r.files.end()) {
    ::close(fd);
    return;
  }
  Descriptors& d = it->second;
  if (user) --d.users;
  const int flags = ::fcntl(fd, F_GETFL);
  (flags >= 0 && (flags & O_ACCMODE) == O_RDONLY ? d.idleReadOnly : d.idle).push_back(fd);
  if (d.users <= 0) {
    closeAll(d);
    r.files.erase(it);
  }
}

}  // namespace

FileLock::~FileLock() { unlock(); }

FileLock::FileLock(FileLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      exclusive_(other.exclusive_),
      dev_(other.dev_),
      ino_(other.ino_),
      owner_(other.owner_) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    unlock();
    fd_ = std::exchange(other.fd_, -1);
    exclusive_ = other.exclusive_;
    dev_ = other.dev_;
    ino_ = other.ino_;
    owner_ = other.owner_;
  }
  return *this;
}

bool FileLock::tryLock(const std::string& path, bool exclusive) {
  unlock();
  Registry& r = registry();
  std::lock_guard<std::mutex> guard(r.mutex);
  forgetInherited(r);
  // A write lock needs a descriptor open for writing; a shared lock can do
  // with a read-only one (files on read-only media).
  FileKey key;
  int fd = takeDescriptor(r, path, Mode::ReadWrite, &key);
  if (fd < 0 && !exclusive) fd = takeDescriptor(r, path, Mode::ReadOnly, &key);
  if (fd < 0) return false;
  struct flock fl = lockRequest(exclusive ? F_WRLCK : F_RDLCK);
  if (::fcntl(fd, F_OFD_SETLK, &fl) != 0) {
    const int saved = errno;
    giveBack(r, key, fd, false);
    errno = saved;
    return false;
  }
  ++r.files[key].users;
  fd_ = fd;
  exclusive_ = exclusive;
  dev_ = key.first;
  ino_ = key.second;
  owner_ = r.pid;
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
    if (owner_ != ::getpid()) {
      // Inherited by a forked child: the description and its lock are the
      // parent's; only the child's reference to it goes.
      ::close(fd_);
    } else {
      // Released on the description itself, so that a copy a child holds
      // does not keep it; the descriptor stays open (see the header).
      struct flock fl = lockRequest(F_UNLCK);
      ::fcntl(fd_, F_OFD_SETLK, &fl);
      Registry& r = registry();
      std::lock_guard<std::mutex> guard(r.mutex);
      giveBack(r, {dev_, ino_}, fd_, true);
    }
    fd_ = -1;
  }
  exclusive_ = false;
}

bool FileLock::isInUse(const std::string& path) {
  Registry& r = registry();
  std::lock_guard<std::mutex> guard(r.mutex);
  forgetInherited(r);
  // A descriptor holding no lock sees the locks of every open, this
  // program's too.
  FileKey key;
  const int fd = takeDescriptor(r, path, Mode::Any, &key);
  if (fd < 0) return false;
  struct flock fl = lockRequest(F_WRLCK);
  const bool busy = ::fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
  giveBack(r, key, fd, false);
  return busy;
}

}  // namespace platform::db
