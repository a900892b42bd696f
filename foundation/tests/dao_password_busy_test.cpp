// Bringing a year file up to the current password while another copy of the
// program, which has the file open, is in the middle of a commit: the file
// cannot be opened again until the commit ends. The bring-up waits for it
// once, reports the failure and leaves the file as it was.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

#include "foundation/dao_file.h"
#include "platform/settings/settings_store.h"
#include "testsupport/busy_wait_counter.h"
#include "testsupport/temp_dir.h"

namespace db = platform::db;

namespace {

class PasswordBringUpBusy : public ::testing::Test {
 protected:
  PasswordBringUpBusy() : user_(&userStore), machine_(&machineStore) {}

  // A year file on the given password, held open (shared) by another copy.
  void SetUp() override {
    path = dir.file("2006.lvd");
    db::Database d;
    d.create(path, "qv.KRVDLAP.ua");
    d.execute("CREATE TABLE SYSCSTAB(CS LONG,CSN LONG,CSNA CHAR(200),CSVAL CHAR(200))");
    d.close();
    elsewhere.open(path, db::Sharing::Shared, db::Access::ReadWrite, "qv.KRVDLAP.ua");
  }
  // The other copy starts writing: nobody can read the file until it ends.
  void BeginCommit() {
    ASSERT_EQ(sqlite3_exec(elsewhere.handle(), "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr),
              SQLITE_OK);
  }
  void EndCommit() { sqlite3_exec(elsewhere.handle(), "ROLLBACK", nullptr, nullptr, nullptr); }
  bool OpensWith(const std::string& password) {
    try {
      db::Database d;
      d.open(path, db::Sharing::Shared, db::Access::ReadOnly, password);
      return true;
    } catch (const db::Error&) {
      return false;
    }
  }

  platform::MemorySettingsStore userStore;
  platform::MemorySettingsStore machineStore{true};
  qztest::TempDir dir{"qzdaobusy"};
  std::string path;
  db::Database elsewhere;

 private:
  platform::ScopedUserSettings user_;
  platform::ScopedMachineSettings machine_;
};

TEST_F(PasswordBringUpBusy, AFormerPasswordFileBusyElsewhereWaitsOnceAndSaysBusy) {
  db::Database d;
  ASSERT_EQ(OpenDaoDatabase(&d, path), 1);
  BeginCommit();
  testsupport::BusyWaitCounter counter;
  bool busy = false;
  EXPECT_EQ(OpenDaoDatabaseSetPassword(&d, &busy), 0);
  EXPECT_TRUE(busy);
  EXPECT_FALSE(d.isOpen());
  // One open waited for the commit; no other password was tried after it.
  EXPECT_EQ(counter.waits, 1);
  EndCommit();
  EXPECT_TRUE(OpensWith("qv.KRVDLAP.ua"));  // left as it was

  // Once the commit is over the same bring-up opens the file shared again
  // (the other copy keeps it open, so the password stays).
  ASSERT_EQ(OpenDaoDatabase(&d, path), 1);
  counter.waits = 0;
  EXPECT_EQ(OpenDaoDatabaseSetPassword(&d, &busy), 1);
  EXPECT_FALSE(busy);
  EXPECT_TRUE(d.isOpen());
  EXPECT_FALSE(d.isExclusive());
  EXPECT_EQ(counter.waits, 0);
}

TEST_F(PasswordBringUpBusy, AFileFreeOfWritesIsBroughtUpAsBefore) {
  db::Database d;
  ASSERT_EQ(OpenDaoDatabase(&d, path), 1);
  bool busy = true;
  EXPECT_EQ(OpenDaoDatabaseSetPassword(&d, &busy), 1);
  EXPECT_FALSE(busy);
  EXPECT_TRUE(d.isOpen());
  d.close();
  elsewhere.close();
  // Alone with the file now: the password is brought up.
  ASSERT_EQ(OpenDaoDatabase(&d, path), 1);
  EXPECT_EQ(OpenDaoDatabaseSetPassword(&d, &busy), 1);
  EXPECT_FALSE(busy);
  d.close();
  EXPECT_TRUE(OpensWith("qv.LRW.ua"));
  EXPECT_FALSE(OpensWith("qv.KRVDLAP.ua"));
}

}  // namespace
