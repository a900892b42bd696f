// The parameter file and a program killed while making it at its first
// start: the next start makes it again instead of ending with the reinstall
// message, and a parameter file that holds the user's settings is never
// made again.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "foundation/dao_file.h"
#include "foundation/qz_sys_cs.h"
#include "foundation/tests/temp_home.h"
#include "platform/db/database.h"
#include "platform/services/fakes.h"
#include "platform/services/temp_files.h"
#include "shell/qz_app.h"

namespace param_file_kill {

namespace fs = std::filesystem;
using platform::db::Database;

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ParameterFileAfterAKill : public ::testing::Test {
 protected:
  void SetUp() override { platform::setMessageService(&messages); }
  void TearDown() override { platform::setMessageService(nullptr); }
  std::string Path() const { return home.home() + "/.local/share/qzlv/qzlv.PST"; }

  // Runs `work` in a child process that is killed at the moment `point`
  // (or by `work` itself); true when the child died of SIGKILL.
  template <class Work>
  bool KilledChild(const char* point, Work work) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (point) ::setenv("QZLV_KILL_AT", point, 1);
      work();
      std::_Exit(3);
    }
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  }

  // A start that opens the parameter file with its table, without a message.
  void ExpectStarts() {
    CQzApp app;
    EXPECT_TRUE(app.OpenParameterFile());
    EXPECT_TRUE(messages.shown.empty()) << messages.shown.front().text;
    ASSERT_NE(app.GetParamDatabase(), nullptr);
    EXPECT_TRUE(app.GetParamDatabase()->tableExists("SYSCSTAB"));
    EXPECT_FALSE(app.GetParamDatabase()->isExclusive());
    EXPECT_EQ(app.m_nLogSwitch, 1);
  }

  TempHome home;
  platform::RecordingMessageService messages;
};

// What a start killed between making the file and making its table left
// under the file's name (an empty file, or a database with no table), and
// a start killed at each step of making the file now: the next start makes
// it again.
TEST_F(ParameterFileAfterAKill, AHalfMadeParameterFileIsMadeAgain) {
  fs::create_directories(fs::path(Path()).parent_path());

  std::ofstream(Path()).close();
  ExpectStarts();

  fs::remove(Path());
  ASSERT_TRUE(KilledChild(nullptr, [&] {
    Database db;
    if (CreateDaoDatabase(&db, Path())) ::raise(SIGKILL);
  }));
  ASSERT_TRUE(fs::exists(Path()));
  messages.shown.clear();
  ExpectStarts();

  for (const char* point : {"paramfile-created", "paramfile-tables"}) {
    SCOPED_TRACE(point);
    fs::remove(Path());
    ASSERT_TRUE(KilledChild(point, [] {
      CQzApp app;
      app.OpenParameterFile();
    }));
    EXPECT_FALSE(fs::exists(Path()));
    messages.shown.clear();
    ExpectStarts();
  }
  // What the killed starts left beside the file is only their temporary
  // files, which the next start of a program removes.
  for (const auto& entry : fs::directory_iterator(fs::path(Path()).parent_path()))
    if (entry.path() != Path()) {
      EXPECT_TRUE(platform::isStaleTempName(entry.path().filename().string())) << entry.path();
    }
}

// A parameter file with the user's settings opens as it is, byte for byte;
// a file with tables of its own but no parameter table is refused and kept.
TEST_F(ParameterFileAfterAKill, AFileWithTablesIsKeptAsItIs) {
  {
    CQzApp app;
    ASSERT_TRUE(app.OpenParameterFile());
    CQzSysCs row;
    row.Set(qz_syscs::kGroupWindowRects, 814, "", "10 20 300 400");
    row.Replace(row, app.GetParamDatabase());
  }
  const std::string sound = Bytes(Path());
  {
    CQzApp app;
    ASSERT_TRUE(app.OpenParameterFile());
    platform::ScreenRect rect{};
    EXPECT_GE(app.m_wndRects.Find(814, rect), 0);
  }
  EXPECT_EQ(Bytes(Path()), sound);
  EXPECT_TRUE(messages.shown.empty());

  // An empty parameter table is still the user's file.
  {
    Database db;
    ASSERT_TRUE(OpenDaoDatabase(&db, Path()));
    db.execute("Delete From SysCsTab");
  }
  const std::string emptied = Bytes(Path());
  {
    CQzApp app;
    EXPECT_TRUE(app.OpenParameterFile());
  }
  EXPECT_EQ(Bytes(Path()), emptied);

  fs::remove(Path());
  {
    Database db;
    ASSERT_TRUE(CreateDaoDatabase(&db, Path()));
    db.execute("CREATE TABLE other(x LONG)");
  }
  const std::string other = Bytes(Path());
  CQzApp app;
  EXPECT_FALSE(app.OpenParameterFile());
  EXPECT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(Bytes(Path()), other);
}

}  // namespace param_file_kill
