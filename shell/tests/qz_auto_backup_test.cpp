#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "foundation/qz_app_fake.h"
#include "foundation/qz_atomic_file.h"
#include "foundation/qz_local_path.h"
#include "foundation/qz_registry.h"
#include "foundation/tests/temp_home.h"
#include "platform/db/prepared_statement.h"
#include "platform/services/fakes.h"
#include "platform/services/temp_files.h"
#include "shell/qz_environment.h"
#include "shell/qz_mdb_bak.h"
#include "shell/tests/year_file.h"
#include "testsupport/file_size_limit.h"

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

// A last backup date after today (stored while the clock was set a year
// ahead) does not stop the routine backups until that date comes.
TEST_F(AutoBackup, ALastDateAfterTodayDoesNotStopTheBackups) {
  const std::string dir = CQzEnvironment::DefaultBackupFolder();
  clock.time.year = 2007;
  EXPECT_TRUE(env.AutoBackup(true));
  EXPECT_EQ(LastDate(), "20070301");
  clock.time.year = 2006;
  clock.time.day = 2;
  EXPECT_TRUE(env.AutoBackup(true));
  EXPECT_EQ(Backups(dir), (std::vector<std::string>{"甲_.._乙20060302080000_2006_lvd.bak"}));
  EXPECT_EQ(LastDate(), "20060302");
  // From then on the week counts from the new date.
  clock.time.day = 8;
  EXPECT_FALSE(env.AutoBackup(true));
  EXPECT_EQ(Backups(dir).size(), 1u);
}

// A weekly backup falling due as midnight passes is named on the day it
// stores as the last backup's, so that the next one is due a week after the
// day the archive names, not a day earlier.
TEST_F(AutoBackup, ABackupAtMidnightIsNamedOnTheDayItStores) {
  const std::string dir = CQzEnvironment::DefaultBackupFolder();
  clock.time = {2006, 2, 28, 8, 0, 0, 2};
  EXPECT_TRUE(env.AutoBackup(true));
  ASSERT_EQ(LastDate(), "20060228");
  platform::TurningClock turn({2006, 3, 7, 23, 59, 59, 2}, {2006, 3, 8, 0, 0, 0, 3}, false);
  platform::setClock(&turn);
  const bool made = env.AutoBackup(true);
  platform::setClock(&clock);
  EXPECT_TRUE(made);
  const std::vector<std::string> names = Backups(dir);
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0].substr(names[0].find("20060"), 8), LastDate()) << names[0];
}

// A backup that cannot be written, because its folder cannot be made or the
// disk is full, says so (the folder with its reason), leaves no file and
// keeps the date of the last backup, so that the next opening tries again.
TEST_F(AutoBackup, ABackupThatCannotBeWrittenIsSaidAndTriedAgain) {
  EXPECT_TRUE(env.AutoBackup(true));
  clock.time.day = 8;
  const std::string blocker = home.home() + "/文件";
  { std::ofstream(blocker) << "x"; }
  const struct {
    const char* what;
    std::string folder;
    rlim_t room;
    std::string said;
  } cases[] = {
      {"folder under a file", blocker + "/备份", RLIM_INFINITY,
       "按例执行备份失败！\n不能建立文件夹“" + blocker + "/备份”："},
      {"full disk", home.home() + "/备份", 100, "按例执行备份失败！"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    env.SetBackupSettings(1, 1, c.folder);
    messages.shown.clear();
    {
      testsupport::FileSizeLimit full(c.room);
      EXPECT_FALSE(env.AutoBackup(true));
    }
    ASSERT_FALSE(messages.shown.empty());
    EXPECT_EQ(messages.shown.back().text.rfind(c.said, 0), 0u) << messages.shown.back().text;
    EXPECT_EQ(messages.shown.back().icon, platform::MsgIcon::Error);
    EXPECT_EQ(LastDate(), "20060301");
    EXPECT_TRUE(Backups(c.folder).empty());
  }
  EXPECT_TRUE(env.AutoBackup(true));
  EXPECT_EQ(Backups(home.home() + "/备份").size(), 1u);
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

// A backup folder set without its place ("备份 月底", "..\\备份") lies in the
// data folder, not in whatever folder the program was started from, where
// nobody would look for the archives; the message names where it went.
TEST_F(AutoBackup, AFolderGivenWithoutItsPlaceLiesInTheDataFolder) {
  const std::string started = home.mkdir("启动处");
  struct Back {
    std::filesystem::path to = std::filesystem::current_path();
    ~Back() { std::filesystem::current_path(to); }
  } back;
  std::filesystem::current_path(started);
  const std::string root = QzLocalPath(CQzEnvironment::DefaultDataRoot());
  const struct {
    const char* folder;
    std::string dir;
  } cases[] = {{"备份 月底", root + "/备份 月底"}, {"..\\备份", QzLocalPath(root + "/../备份")}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    ASSERT_TRUE(env.SetBackupSettings(1, 0, c.folder));
    messages.shown.clear();
    EXPECT_TRUE(env.AutoBackup(false));
    const std::vector<std::string> made = Backups(c.dir);
    ASSERT_EQ(made.size(), 1u);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text,
              "执行此操作前，已为你作了一次数据备份，备件：\n" + c.dir + "/" + made[0]);
  }
  EXPECT_TRUE(Backups(started).empty());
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

// A writer killed in the middle of writing `target`: a child process that
// starts the atomic write, puts some bytes in and ends without cleaning up.
// Returns the temporary file it left.
std::string KilledWriter(const std::string& target) {
  int pipefd[2];
  if (::pipe(pipefd) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipefd[0]);
    QzAtomicFile f(target);
    if (f.Open() && f.Write(std::string(4096, 'x'))) {
      const std::string name = f.TempPath();
      (void)!::write(pipefd[1], name.data(), name.size());
    }
    std::_Exit(0);  // as killed: no destructor removes the file
  }
  ::close(pipefd[1]);
  std::string name;
  char buf[512];
  for (ssize_t n; (n = ::read(pipefd[0], buf, sizeof buf)) > 0;) name.append(buf, static_cast<std::size_t>(n));
  ::close(pipefd[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return name;
}

// Temporary files of writers that were killed (beside the year file and in
// the backup folder), and the new file of an unfinished restore, go when
// the year file is opened; a write in progress and a file of another
// program stay.
TEST_F(AutoBackup, LeftoversOfKilledWritersGoAtTheNextStart) {
  const std::string yearFolder = std::filesystem::path(path).parent_path().string();
  const std::string backups = CQzEnvironment::DefaultBackupFolder();
  std::filesystem::create_directories(backups);
  const std::string unloadTemp = KilledWriter(path + ".bak");
  const std::string backupTemp = KilledWriter(backups + "/甲20060301080000_2006_lvd.bak");
  ASSERT_FALSE(unloadTemp.empty());
  ASSERT_FALSE(backupTemp.empty());
  EXPECT_EQ(std::filesystem::path(unloadTemp).parent_path(), std::filesystem::path(yearFolder));
  EXPECT_EQ(std::filesystem::file_size(unloadTemp), 4096u);
  std::ofstream(path + ".restoring") << "half a restore";
  std::ofstream(backups + "/.someone-elses.XXXXXX") << "not ours";
  std::string live;  // a write of this program in progress
  const int fd = platform::createTempBeside(backups + "/now.bak", &live);
  ASSERT_GE(fd, 0);

  env.RemoveLeftovers();
  EXPECT_FALSE(std::filesystem::exists(unloadTemp));
  EXPECT_FALSE(std::filesystem::exists(backupTemp));
  EXPECT_FALSE(std::filesystem::exists(path + ".restoring"));
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_TRUE(std::filesystem::exists(backups + "/.someone-elses.XXXXXX"));
  EXPECT_TRUE(std::filesystem::exists(live));
  ::close(fd);
  std::filesystem::remove(live);
  EXPECT_EQ(Backups(backups), (std::vector<std::string>{".someone-elses.XXXXXX"}));
}

// Before the first write into a folder, what killed writers left there goes.
TEST_F(AutoBackup, TheNextWriteIntoAFolderRemovesLeftovers) {
  const std::string dir = home.mkdir("reports");
  const std::string left = KilledWriter(dir + "/表.RVN");
  ASSERT_TRUE(std::filesystem::exists(left));
  QzAtomicFile next(dir + "/other.RVN");
  ASSERT_TRUE(next.Open() && next.Write("x") && next.Commit());
  EXPECT_FALSE(std::filesystem::exists(left));
  EXPECT_EQ(Backups(dir), (std::vector<std::string>{"other.RVN"}));
}

}  // namespace
