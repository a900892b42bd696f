// Logging in to a year file that another copy of the program holds for a
// moment: the open waits the usual time once, says that the file is busy
// (never that it is damaged or missing), keeps nothing open and writes
// nothing; once the other copy is done the same open succeeds.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "foundation/tests/temp_home.h"
#include "platform/services/fakes.h"
#include "shell/qz_environment.h"
#include "shell/qz_login.h"
#include "shell/tests/year_file.h"
#include "testsupport/busy_wait_counter.h"

namespace {

using WaitCounter = testsupport::BusyWaitCounter;

class LoginBusyFile : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::setMessageService(&messages);
    path = home.mkdir("Ravonel数据/单位甲") + "/2006.lvd";
    qzshell_test::MakeYearFile(path, 2006);
  }
  void TearDown() override { platform::setMessageService(nullptr); }
  std::vector<std::string> Shown() const { return messages.texts(); }

  TempHome home;
  platform::RecordingMessageService messages;
  std::string path;
};

const std::vector<std::string> kBusySaid{"数据库正被其他用户使用，请稍后再试。"};

TEST_F(LoginBusyFile, ACommitInProgressIsWaitedForAsOneOpenAndSaidAsBusy) {
  WaitCounter counter;
  testsupport::HeldFile other;
  ASSERT_TRUE(other.Hold(path));
  // What one open of the busy file waits, with the password that opens it.
  {
    platform::db::Database one;
    EXPECT_THROW(one.open(path, platform::db::Sharing::Shared, platform::db::Access::ReadWrite,
                          GetCurrentDbPassword()),
                 platform::db::Error);
  }
  const int oneOpen = counter.waits;
  ASSERT_GT(oneOpen, 0);
  counter.waits = 0;

  CQzEnvironment env;
  EXPECT_FALSE(env.OpenAsOperator(path, "101", true, "lvd"));
  EXPECT_FALSE(env.IsOpened());
  EXPECT_FALSE(env.GetDatabase()->isOpen());
  // The login waits as long as that one open (one wait), not once for every
  // password the file might carry, and says why it failed.
  EXPECT_EQ(oneOpen, 1);
  EXPECT_EQ(counter.waits, oneOpen);
  EXPECT_EQ(Shown(), kBusySaid);
  // The checks alone (the ones other dialogs make) name the busy file too.
  EXPECT_EQ(QzCheckYearFile(path, "lvd"), CQzEnvironment::kBusy);

  // The other copy is done: the same login goes through.
  other.Release();
  messages.shown.clear();
  counter.waits = 0;
  EXPECT_TRUE(env.OpenAsOperator(path, "101", true, "lvd"));
  EXPECT_TRUE(env.GetDatabase()->isOpen());
  EXPECT_EQ(counter.waits, 0);
  EXPECT_TRUE(Shown().empty());
}

TEST_F(LoginBusyFile, AFileHeldWholeIsSaidAsBusyAndTheOpenYearStays) {
  // A year open before, as at an account set switch.
  const std::string before = path.substr(0, path.rfind('/')) + "/2007.lvd";
  qzshell_test::MakeYearFile(before, 2007);
  CQzEnvironment env;
  ASSERT_TRUE(env.OpenAsOperator(before, "101", true, "lvd"));
  // Another copy holds the file alone while it rebuilds it.
  platform::db::Database restoring;
  restoring.open(path, platform::db::Sharing::Exclusive, platform::db::Access::ReadWrite,
                 GetCurrentDbPassword());
  WaitCounter counter;
  EXPECT_FALSE(env.Open(path, "101", true, "lvd"));
  EXPECT_EQ(counter.waits, 0);
  EXPECT_EQ(Shown(), kBusySaid);
  EXPECT_EQ(env.GetDatabase()->name(), before);
  EXPECT_EQ(env.GetYear(), 2007);

  restoring.close();
  messages.shown.clear();
  EXPECT_TRUE(env.Open(path, "101", true, "lvd"));
  EXPECT_EQ(env.GetDatabase()->name(), path);
  EXPECT_EQ(env.GetYear(), 2006);
  EXPECT_TRUE(Shown().empty());
}

}  // namespace
