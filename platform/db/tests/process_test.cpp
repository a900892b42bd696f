// Locks between two programs: a child process holds a data file open while
// the test process tries to open it exclusively and to delete it.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/db/database.h"
#include "testsupport/temp_dir.h"
#include "platform/db/tests/db_error_code.h"

namespace db = platform::db;

namespace {

// A child process that opens `path` with `sharing`, reports 'o' (opened) or
// 'f' (failed) and keeps the file open until released.
class Holder {
 public:
  Holder(const std::string& path, db::Sharing sharing) {
    int up[2], down[2];
    if (::pipe(up) != 0 || ::pipe(down) != 0) std::abort();
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(up[0]);
      ::close(down[1]);
      char status = 'f';
      db::Database d;
      try {
        d.open(path, sharing);
        status = 'o';
      } catch (...) {
      }
      if (::write(up[1], &status, 1) != 1) ::_exit(2);
      char c;
      if (::read(down[0], &c, 1) < 0) ::_exit(2);
      d.close();
      ::_exit(0);
    }
    ::close(up[1]);
    ::close(down[0]);
    release_ = down[1];
    char c = 0;
    opened_ = ::read(up[0], &c, 1) == 1 && c == 'o';
    ::close(up[0]);
  }
  ~Holder() { release(); }
  bool opened() const { return opened_; }
  void release() {
    if (pid_ > 0) {
      const char c = 'x';
      if (::write(release_, &c, 1) != 1) ::kill(pid_, SIGKILL);
      ::close(release_);
      int status = 0;
      ::waitpid(pid_, &status, 0);
      pid_ = -1;
    }
  }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
  bool opened_ = false;
};

TEST(SecondProcess, SharedHolderRefusesExclusiveOpenAndDelete) {
  qztest::TempDir dir{"qzdb"};
  const std::string path = dir.file("y.lvd");
  {
    db::Database d;
    d.create(path);
    d.execute("CREATE TABLE T(A LONG)");
  }
  Holder holder(path, db::Sharing::Shared);
  ASSERT_TRUE(holder.opened());
  EXPECT_TRUE(db::Database::isFileInUse(path));
  db::Database d;
  EXPECT_EQ(errorCode([&] { d.open(path, db::Sharing::Exclusive); }), db::errc::kFileInUse);
  EXPECT_EQ(errorCode([&] { db::Database::removeFile(path); }), db::errc::kFileInUse);
  EXPECT_TRUE(std::filesystem::exists(path));
  // Both programs may work on the file shared.
  d.open(path);
  d.execute("Insert Into T Values(1)");
  d.close();
  holder.release();
  EXPECT_FALSE(db::Database::isFileInUse(path));
  d.open(path, db::Sharing::Exclusive);
  d.close();
  db::Database::removeFile(path);
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(SecondProcess, ExclusiveHolderRefusesEveryOpen) {
  qztest::TempDir dir{"qzdb"};
  const std::string path = dir.file("y.lvd");
  {
    db::Database d;
    d.create(path);
  }
  Holder holder(path, db::Sharing::Exclusive);
  ASSERT_TRUE(holder.opened());
  db::Database d;
  EXPECT_EQ(errorCode([&] { d.open(path); }), db::errc::kFileInUse);
  EXPECT_EQ(errorCode([&] { d.open(path, db::Sharing::Shared, db::Access::ReadOnly); }), db::errc::kFileInUse);
  // And a second program cannot take it exclusively while this one has it.
  holder.release();
  d.open(path, db::Sharing::Exclusive);
  Holder second(path, db::Sharing::Shared);
  EXPECT_FALSE(second.opened());
}

// A program that starts another copy by forking while it has the file open:
// the copy's open is its own and keeps the file as long as the copy has it,
// whatever locks this program takes and gives back meanwhile.
TEST(SecondProcess, ForkedCopyHoldsItsOwnOpen) {
  qztest::TempDir dir{"qzdb"};
  const std::string path = dir.file("y.lvd");
  {
    db::Database d;
    d.create(path);
  }
  db::Database d;
  d.open(path);
  EXPECT_TRUE(db::Database::isFileInUse(path));
  {
    db::FileLock lock;
    EXPECT_TRUE(lock.tryLock(path, false));
  }
  Holder holder(path, db::Sharing::Shared);
  ASSERT_TRUE(holder.opened());
  {
    db::FileLock lock;
    EXPECT_TRUE(lock.tryLock(path, false));
  }
  d.close();
  EXPECT_TRUE(db::Database::isFileInUse(path));
  EXPECT_EQ(errorCode([&] { d.open(path, db::Sharing::Exclusive); }), db::errc::kFileInUse);
  holder.release();
  d.open(path, db::Sharing::Exclusive);
}

}  // namespace
