// The whole-file commands of the system menu while another program works
// on the same year file: compaction of the year file.

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "foundation/dao_file.h"
#include "foundation/dao_query.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/file_lock.h"
#include "shell/tests/year_tools_fixture.h"

namespace {

using qzshell_test::RunningProgram;

// Another program works on the year file while it is compacted. It keeps
// the compaction's copy waiting (its own write transaction, taken before
// the command starts), watches whether the compaction holds the file for
// itself, then lets the copy go on and tries to store a row of its own.
TEST(YearFileCommands, CompactionHoldsTheFileSoAnotherProgramLosesNoRow) {
  RunningProgram program;
  program.MakeYear(2006);
  ASSERT_TRUE(program.Start(2006));
  platform::db::Database* db = program.app.GetYearDatabase();
  const std::string path = db->name();
  qzshell_test::LeaveFreePages(db, 400);
  db->execute("CREATE TABLE OTHERPROG(N LONG)");

  std::promise<void> writing;
  bool heldExclusively = false;
  bool otherOpened = false;
  bool otherStored = false;
  std::thread other([&] {
    sqlite3* raw = nullptr;
    sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(raw, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
    writing.set_value();
    // A shared open is what another program's open of the file takes first.
    for (int i = 0; i < 400 && !heldExclusively; ++i) {
      platform::db::FileLock probe;
      heldExclusively = !probe.tryLock(path, false);
      probe.unlock();
      if (!heldExclusively) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    sqlite3_exec(raw, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(raw);
    platform::db::Database db2;
    otherOpened = OpenDaoDatabase(&db2, path) != 0;
    if (otherOpened) otherStored = db2.execute("INSERT INTO OTHERPROG(N) VALUES(7)", false);
    db2.close();
  });
  writing.get_future().wait();
  program.messages.shown.clear();
  ASSERT_TRUE(program.Trigger(qz_cmd::kCompactYearFile));
  other.join();

  EXPECT_TRUE(heldExclusively);
  ASSERT_EQ(program.messages.shown.size(), 1u);
  EXPECT_NE(program.LastMessage().find("整理前"), std::string::npos) << program.LastMessage();
  ASSERT_TRUE(db->isOpen());
  EXPECT_FALSE(db->isExclusive());
  // What the other program stored is in the file the program works on now.
  if (otherStored) {
    EXPECT_EQ(DaoQueryInt(db, "Select Count(*) From OTHERPROG"), 1);
  }
  // The program's own rows are all there.
  EXPECT_EQ(DaoQueryInt(db, "Select Count(*) From OPR"), 2);
}

// The compacted copy takes the year file's place: it keeps the permissions
// the user gave the year file, whether shared with a group or private.
TEST(YearFileCommands, ACompactedYearFileKeepsItsPermissions) {
  for (const mode_t mode : {mode_t{0660}, mode_t{0600}}) {
    SCOPED_TRACE(mode);
    RunningProgram program;
    program.MakeYear(2006);
    const std::string path = program.YearPath(2006);
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    ASSERT_TRUE(program.Start(2006));
    platform::db::Database* db = program.app.GetYearDatabase();
    qzshell_test::LeaveFreePages(db, 400);
    program.messages.shown.clear();
    ASSERT_TRUE(program.Trigger(qz_cmd::kCompactYearFile));
    ASSERT_EQ(program.messages.shown.size(), 1u);
    ASSERT_NE(program.LastMessage().find("整理前"), std::string::npos) << program.LastMessage();
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode);
  }
}

}  // namespace
