// The routine backup at a login while the operation log is held by another
// program: the archive is written and the program goes on with the year
// file open; only the log's failure is said.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/dao_file.h"
#include "shell/qz_environment.h"
#include "shell/tests/year_tools_fixture.h"
#include "testsupport/busy_file.h"

namespace auto_backup_log_busy_test {

using qzshell_test::RunningProgram;

TEST(AutoBackupLogBusy, ARoutineBackupAtALoginIsWrittenWhileTheLogIsBusy) {
  RunningProgram program;
  program.MakeYear(2005);
  program.MakeYear(2006);
  {
    // The last backup of 2006 long ago: the login backs it up.
    platform::db::Database db;
    ASSERT_TRUE(OpenDaoDatabase(&db, program.YearPath(2006)));
    db.execute("Delete From SysCsTab Where Cs=0 And CsN=1");
    db.execute(
        "Insert Into SysCsTab(Cs,CsN,CsNa,CsVal) Values(0,1,'最近一次数据备份时间','20000101')");
  }
  ASSERT_TRUE(program.Start(2005));
  const std::string backups = CQzEnvironment::DefaultBackupFolder();
  std::error_code ec;
  std::filesystem::remove_all(backups, ec);
  program.loginPath = program.YearPath(2006);
  program.messages.shown.clear();
  {
    testsupport::BusyFile busy(program.app.m_logDb);
    program.app.dispatchCommand(qz_cmd::kRelogin);
  }
  ASSERT_NE(program.app.GetYearDatabase(), nullptr);
  EXPECT_TRUE(program.app.GetYearDatabase()->isOpen());
  std::vector<std::string> archives;
  for (const auto& e : std::filesystem::directory_iterator(backups, ec))
    archives.push_back(e.path().filename().string());
  ASSERT_EQ(archives.size(), 1u) << ::testing::PrintToString(archives);
  EXPECT_NE(archives[0].find("_2006_lvd.bak"), std::string::npos) << archives[0];
  std::vector<std::string> texts;
  for (const auto& m : program.messages.shown) texts.push_back(m.text);
  bool backedUp = false;
  for (const std::string& t : texts) {
    if (t.rfind("按例执行备份成功", 0) == 0) backedUp = true;
    // The busy log is said only as the log's failure, never as a bare error.
    if (t.find("数据库正被其他用户使用") != std::string::npos) {
      EXPECT_EQ(t.rfind("操作已完成，但未能写入操作日志：", 0), 0u) << t;
    }
  }
  EXPECT_TRUE(backedUp) << ::testing::PrintToString(texts);
}

}  // namespace auto_backup_log_busy_test
