#include "foundation/qz_atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "foundation/qz_kill_point.h"
#include "platform/db/file_lock.h"
#include "platform/services/temp_files.h"

namespace {

namespace fs = std::filesystem;

std::string folderOf(const std::string& path) {
  const fs::path p(path);
  return p.has_parent_path() ? p.parent_path().string() : std::string(".");
}

// Gives the open file `fd` the owner, group and permissions in `st` (those
// of the file it replaces or copies), as far as the user may: a user who is
// not the owner keeps the file himself but still gives it the shared group.
void takeOwnerAndMode(int fd, const struct stat& st) {
  if (::fchown(fd, st.st_uid, st.st_gid) != 0)
    (void)::fchown(fd, static_cast<uid_t>(-1), st.st_gid);
  ::fchmod(fd, st.st_mode & 07777);
}

}  // namespace

QzAtomicFile::QzAtomicFile(std::string target) : target_(std::move(target)) {}

QzAtomicFile::~QzAtomicFile() { Discard(); }

void QzAtomicFile::Discard() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!temp_.empty() && !committed_) ::unlink(temp_.c_str());
}

bool QzAtomicFile::Fail(const std::string& what, int err) {
  errno_ = err;
  error_ = what + "“" + target_ + "”";
  if (err != 0) error_ += std::string("：") + std::strerror(err);
  error_ += "。";
  Discard();
  temp_.clear();
  return false;
}

bool QzAtomicFile::Open() {
  Discard();
  temp_.clear();
  committed_ = false;
  existed_ = false;
  newTarget_ = false;
  errno_ = 0;
  written_ = writeback_ = 0;
  error_.clear();
  if (target_.empty()) return Fail("没有给出文件名", 0);
  // A target reached through a symbolic link is written where the link
  // leads: the link stays, and the rename stays on the file's file system.
  real_ = QzFileBehindLinks(target_);
  // What a killed writer left in this folder goes first.
  platform::removeStaleTempsOnce(folderOf(real_));
  std::string name;
  const int fd = platform::createTempBeside(real_, &name);
  if (fd < 0) return Fail("不能写文件", errno);
  fd_ = fd;
  temp_ = name;
  struct stat st {};
  if (::stat(real_.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    takeOwnerAndMode(fd_, st);
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd_, 0666 & ~mask);
    newTarget_ = true;
  }
  return true;
}

void QzAtomicFile::KeepAsPrivateAs(const std::string& source) {
  if (fd_ < 0 || !newTarget_) return;
  struct stat from {};
  struct stat mine {};
  if (::stat(source.c_str(), &from) != 0 || ::fstat(fd_, &mine) != 0) return;
  ::fchmod(fd_, mine.st_mode & 07777 & (from.st_mode | 07700));
}

bool QzAtomicFile::Write(std::string_view bytes) {
  if (fd_ < 0) return Fail("不能写文件", EBADF);
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd_, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail("写文件失败", errno);
    }
    p += n;
    left -= static_cast<std::size_t>(n);
    written_ += static_cast<std::uint64_t>(n);
  }
  // A large file's bytes start going to disk as they are written (every
  // 8 MB, without waiting for them), so that the sync in Commit has little
  // left to write.
  constexpr std::uint64_t kWritebackStep = 8u << 20;
  if (written_ - writeback_ >= kWritebackStep) {
    ::sync_file_range(fd_, static_cast<off_t>(writeback_), static_cast<off_t>(written_ - writeback_),
                      SYNC_FILE_RANGE_WRITE);
    writeback_ = written_;
  }
  return true;
}

bool QzAtomicFile::Commit(bool replaceExisting) {
  if (temp_.empty()) return Fail("不能写文件", EBADF);
  // Flush: through our own handle, or, when a writer wrote the file by
  // name, through a new one.
  int fd = fd_;
  if (fd < 0) fd = ::open(temp_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Fail("写文件失败", errno);
  if (::fsync(fd) != 0 && errno != EINVAL) {
    const int err = errno;
    if (fd != fd_) ::close(fd);
    return Fail("写文件失败", err);
  }
  if (fd != fd_) ::close(fd);
  if (fd_ >= 0) {
    const int rc = ::close(fd_);
    fd_ = -1;
    if (rc != 0) return Fail("写文件失败", errno);
  }

  if (replaceExisting) {
    // A data file that is open (here or in another program) is not
    // replaced: the program working in it would lose its data.
    if (platform::db::FileLock::isInUse(real_)) {
      Fail("", 0);
      error_ = "文件“" + target_ + "”正在使用中（本程序或其他程序打开了它），不能覆盖。";
      return false;
    }
    if (std::rename(temp_.c_str(), real_.c_str()) != 0) return Fail("不能写文件", errno);
    committed_ = true;
    platform::syncFolder(folderOf(real_));
    return true;
  }
  const int err = QzLinkIntoPlace(temp_, real_);
  if (err == EEXIST) {
    existed_ = true;
    Fail("", 0);
    error_ = "文件“" + target_ + "”已经存在，没有覆盖。";
    return false;
  }
  if (err != 0) return Fail("不能写文件", err);
  committed_ = true;
  return true;
}

bool QzWriteFileAtomic(const std::string& path, std::string_view bytes, std::string* error) {
  QzAtomicFile file(path);
  const bool ok = file.Open() && file.Write(bytes) && file.Commit(true);
  if (!ok && error) *error = file.GetError();
  return ok;
}

bool QzCopyFileWhole(const std::string& from, const std::string& to, std::string* why) {
  std::ifstream in(from, std::ios::binary);
  const auto failed = [why](int err) {
    *why = std::error_code(err != 0 ? err : EIO, std::system_category()).message();
    return false;
  };
  if (!in) return failed(errno);
  QzAtomicFile out(to);
  const auto writeFailed = [&] {
    if (out.GetErrno() == 0 && !out.GetError().empty()) {
      *why = out.GetError();
      return false;
    }
    return failed(out.GetErrno());
  };
  if (!out.Open()) return writeFailed();
  out.KeepAsPrivateAs(from);
  std::vector<char> buf(1 << 20);
  while (in) {
    in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
    const auto got = in.gcount();
    if (got > 0 && !out.Write(std::string_view(buf.data(), static_cast<std::size_t>(got))))
      return writeFailed();
  }
  if (in.bad()) return failed(errno);
  return out.Commit() || writeFailed();
}

std::string QzFileBehindLinks(const std::string& path) { return platform::fileBehindLinks(path); }

void QzTakeFileMode(const std::string& original, const std::string& copy) {
  struct stat st {};
  if (::stat(original.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  const int fd = ::open(copy.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  takeOwnerAndMode(fd, st);
  ::close(fd);
}

int QzLinkIntoPlace(const std::string& temp, const std::string& target, const char* killPoint) {
  if (!killPoint) return platform::linkIntoPlace(temp, target);
  return platform::linkIntoPlace(temp, target, [killPoint] { QzKillPoint(killPoint); });
}

int QzLinkDataFileIntoPlace(const std::string& temp, const std::string& target,
                            const char* killPoint) {
  struct stat named {};
  if (::lstat(target.c_str(), &named) != 0 && errno == ENOENT)
    ::unlink((target + "-journal").c_str());
  return QzLinkIntoPlace(temp, target, killPoint);
}
