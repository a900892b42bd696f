// The file locks of this layer beside the engine's own locks: asking whether
// a file is in use, or trying to lock it, while a transaction of this
// program is running on it must leave that transaction's locks in place, so
// that another program cannot write underneath it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "platform/db/database.h"
#include "platform/db/recordset.h"
#include "platform/db/tests/db_error_code.h"
#include "testsupport/temp_dir.h"

namespace db = platform::db;

namespace {

// Runs `f` in a child process; its result, or -1 when the child did not end
// normally.
int inChild(const std::function<int()>& f) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    int rc = 3;
    try {
      rc = f();
    } catch (...) {
    }
    ::_exit(rc);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// The bytes the engine locks to keep a writer out: the reserved byte, taken
// by a write transaction, and the shared range, held by every reader and
// write-locked for a commit.
constexpr off_t kReservedByte = 0x40000001;
constexpr off_t kSharedFirst = 0x40000002, kSharedSize = 510;

// Whether another program would find the bytes locked against writing, as
// its engine asks before it begins to write or to commit. The question is
// put from a child process to the system itself: a forked child's engine
// would answer from the locks it inherited in memory.
bool lockedForOthers(const std::string& path, off_t start, off_t len) {
  auto ask = [&] {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 2;
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = len;
    if (::fcntl(fd, F_GETLK, &fl) != 0) return 2;
    return fl.l_type == F_UNLCK ? 0 : 1;
  };
  return inChild(ask) == 1;
}

int openDescriptors() {
  int n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
    ++n;
  return n;
}

class EngineLocks : public ::testing::Test {
 protected:
  void SetUp() override {
    db::Database d;
    d.create(path);
    d.execute("CREATE TABLE T(A LONG)");
    d.execute("Insert Into T(A) Values(1)");
  }
  qztest::TempDir dir{"qzdb"};
  const std::string path = dir.file("y.lvd");
};

// What other code of the program does with the lock layer while a
// transaction runs on the same file.
struct LockLayerCall {
  const char* what;
  std::function<void(const std::string&)> call;
};

const LockLayerCall kCalls[] = {
    {"in-use test", [](const std::string& p) { EXPECT_TRUE(db::Database::isFileInUse(p)); }},
    {"refused exclusive lock",
     [](const std::string& p) {
       db::FileLock lock;
       EXPECT_FALSE(lock.tryLock(p, true));
     }},
    {"shared lock taken and given back",
     [](const std::string& p) {
       db::FileLock lock;
       EXPECT_TRUE(lock.tryLock(p, false));
     }},
    {"second open and close",
     [](const std::string& p) {
       db::Database second;
       second.open(p);
       second.close();
     }},
    {"refused exclusive open",
     [](const std::string& p) {
       db::Database second;
       EXPECT_EQ(errorCode([&] { second.open(p, db::Sharing::Exclusive); }), db::errc::kFileInUse);
     }},
    {"refused delete",
     [](const std::string& p) {
       EXPECT_EQ(errorCode([&] { db::Database::removeFile(p); }), db::errc::kFileInUse);
     }},
};

TEST_F(EngineLocks, WriteTransactionKeepsOtherWritersOut) {
  for (const LockLayerCall& c : kCalls) {
    SCOPED_TRACE(c.what);
    db::Database d;
    d.open(path);
    db::Transaction tx(d);
    d.execute("Insert Into T(A) Values(2)");
    ASSERT_TRUE(lockedForOthers(path, kReservedByte, 1));
    c.call(path);
    EXPECT_TRUE(lockedForOthers(path, kReservedByte, 1));
    EXPECT_TRUE(lockedForOthers(path, kSharedFirst, kSharedSize));
    tx.commit();
    EXPECT_FALSE(lockedForOthers(path, kReservedByte, 1));
  }
}

TEST_F(EngineLocks, ReadTransactionKeepsOtherWritersOut) {
  for (const LockLayerCall& c : kCalls) {
    SCOPED_TRACE(c.what);
    db::Database d;
    d.open(path);
    db::ReadTransaction read(d);
    db::Recordset rs(d);
    rs.open("Select A From T");
    ASSERT_TRUE(lockedForOthers(path, kSharedFirst, kSharedSize));
    c.call(path);
    EXPECT_TRUE(lockedForOthers(path, kSharedFirst, kSharedSize));
  }
}

// Descriptors kept for a file while it is open are used again, and all of
// them are given back once nothing of this program has the file open.
TEST_F(EngineLocks, NoDescriptorsPileUp) {
  const int before = openDescriptors();
  {
    db::Database d;
    d.open(path);
    const int open = openDescriptors();
    for (int i = 0; i < 50; ++i) {
      EXPECT_TRUE(db::Database::isFileInUse(path));
      db::FileLock lock;
      EXPECT_TRUE(lock.tryLock(path, false));
      db::FileLock refused;
      EXPECT_FALSE(refused.tryLock(path, true));
    }
    EXPECT_LE(openDescriptors(), open + 3);
  }
  EXPECT_EQ(openDescriptors(), before);
}

}  // namespace
