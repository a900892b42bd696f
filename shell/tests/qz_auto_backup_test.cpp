#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/qz_app_fake.h"
#include "foundation/qz_registry.h"
#include "foundation/tests/temp_home.h"
#include "platform/db/prepared_statement.h"
#include "platform/services/fakes.h"
#include "shell/qz_environment.h"
#include "shell/qz_mdb_bak.h"
#include "shell/tests/year_file.h"

namespace {

class AutoBackup : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::setMessageService(&messages);
    platform::setClock(&clock);
    app.year = 2006;
    QzSetApp(&app);
    const std::string folder = home.mkdir("Ravonel数据/单位甲");
    path = folder + "/2006.lvd";
    qzshell_test::MakeYearFile(path, 2006);
    qzshell_test::Execute(path, {"UPDATE SYSTAB SET NA='甲/../乙'"});
    env.SetExtension("lvd");
    ASSERT_TRUE(env.Open(path, "101", false, "lvd"));
  }
  void TearDown() override {
    env.Close();
    QzSetApp(nullptr);
    platform::setClock(nullptr);
    platform::setMessageService(nullptr);
  }
  std::string LastDate() {
    platform::db::PreparedStatement q(*env.GetDatabase(), "Select RTrim(CsVal) From SysCsTab Where Cs=0 And CsN=1");
    std::string v = q.step() ? q.getText(0) : "";
    q.reset();
    return v;
  }
  std::vector<std::string> Backups(const std::string& dir) {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

  TempHome home;
  platform::RecordingMessageService messages;
  platform::FixedClock clock{{2006, 3, 1, 8, 0, 0, 3}};
  FakeQzApp app;
  CQzEnvironment env;
  std::string path;
};

TEST_F(AutoBackup, WeeklyScheduleWithAnInjectedClock) {
  const std::string dir = CQzEnvironment::DefaultBackupFolder();
  EXPECT_FALSE(std::filesystem::exists(dir));
  // First opening: today is stored, no backup.
  EXPECT_TRUE(env.AutoBackup(true));
  EXPECT_EQ(LastDate(), "20060301");
  EXPECT_TRUE(Backups(dir).empty());
  // Six days later: none.
  clock.time.day = 7;
  EXPECT_FALSE(env.AutoBackup(true));
  EXPECT_TRUE(Backups(dir).empty());
  EXPECT_TRUE(messages.shown.empty());
  // Seven days later: one, in the folder made with its parents; the unit
  // name cannot lead the file elsewhere.
  clock.time.day = 8;
  clock.time.hour = 9;
  EXPECT_TRUE(env.AutoBackup(true));
  ASSERT_EQ(Backups(dir), (std::vector<std::string>{"甲_.._乙20060308090000_2006_lvd.bak"}));
  EXPECT_EQ(LastDate(), "20060308");
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "按例执行备份成功，备件：\n" + dir + "/甲_.._乙20060308090000_2006_lvd.bak");
  EXPECT_EQ(messages.shown[0].icon, platform::MsgIcon::Information);
  CQzMDBBak bak(env.GetDatabase());
  EXPECT_TRUE(bak.LoadArchive(dir + "/" + Backups(dir)[0], CQzMDBBak::kHeader));
}

TEST_F(AutoBackup, ManualModeNeverRunsAndOutPathIsSilent) {
  env.SetBackupSettings(0, 1, "");
  int mode = -1, time = -1;
  std::string folder;
  env.GetBackupSettings(mode, time, folder);
  EXPECT_EQ(mode, 0);
  EXPECT_EQ(folder, CQzEnvironment::DefaultBackupFolder());
  EXPECT_FALSE(env.AutoBackup(true));
  EXPECT_EQ(LastDate(), "");
  // Not routine: runs whatever the mode; with an out path nothing is shown.
  const std::string other = home.mkdir("x") + "/deep/er/";
  env.SetBackupSettings(0, 2, other);
  std::string out;
  EXPECT_TRUE(env.AutoBackup(false, &out));
  EXPECT_EQ(out, home.mkdir("x") + "/deep/er/甲_.._乙20060301080000_2006_lvd.bak");
  EXPECT_TRUE(std::filesystem::exists(out));
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(AutoBackup, SettingsStoreOnlyWhatDiffers) {
  CQzRegKey reg;
  std::string v;
  const std::string key = env.GetBackupKey();
  EXPECT_EQ(key, "Software\\RoDadi\\3\\Qzlv");
  env.SetBackupSettings(1, 1, CQzEnvironment::DefaultBackupFolder() + "/");
  EXPECT_FALSE(reg.GetString(HKEY_CURRENT_USER, key, "BakMode", v));
  EXPECT_FALSE(reg.GetString(HKEY_CURRENT_USER, key, "BakTime", v));
  EXPECT_FALSE(reg.GetString(HKEY_CURRENT_USER, key, "BakPath", v));
  env.SetBackupSettings(0, 0, "/media/u/盘\\");
  EXPECT_TRUE(reg.GetString(HKEY_CURRENT_USER, key, "BakPath", v));
  EXPECT_EQ(v, "/media/u/盘");
  reg.SetString(HKEY_CURRENT_USER, key, "BakTime", " ");
  reg.SetString(HKEY_CURRENT_USER, key, "BakPath", " \t/media/x\r\n");
  int mode = -1, time = -1;
  std::string folder;
  env.GetBackupSettings(mode, time, folder);
  EXPECT_EQ(mode, 0);
  EXPECT_EQ(time, 0);
  EXPECT_EQ(folder, "/media/x");
}

}  // namespace
