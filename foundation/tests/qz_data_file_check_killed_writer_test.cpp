// A data file whose writer was killed in the middle of a transaction, after
// its rollback journal reached the disk: opening it by name (read-only, as a
// paste from another year file does) gives the file as it was before the
// killed transaction, not a refusal.

#include <gtest/gtest.h>

#include <grp.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "foundation/dao_file.h"
#include "foundation/qz_data_file_check.h"
#include "platform/db/database.h"
#include "testsupport/killed_writer.h"
#include "testsupport/temp_dir.h"

namespace killed_writer {

namespace fs = std::filesystem;
using platform::db::Database;

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int Count(Database& db, const std::string& sql) {
  sqlite3_stmt* q = nullptr;
  int n = -1;
  if (sqlite3_prepare_v2(db.handle(), sql.c_str(), -1, &q, nullptr) == SQLITE_OK &&
      sqlite3_step(q) == SQLITE_ROW)
    n = sqlite3_column_int(q, 0);
  sqlite3_finalize(q);
  return n;
}

// A year file with enough rows that a change of all of them goes to the
// file before the commit.
void MakeYearFile(const std::string& path, const std::string& password = {}) {
  Database db;
  db.create(path, password);
  db.execute("CREATE TABLE SYSTAB(NA CHAR(40))");
  db.execute("CREATE TABLE PX(N LONG, MRY CHAR(60))");
  platform::db::Transaction tx(db);
  for (int i = 0; i < 5000; ++i)
    db.execute("INSERT INTO PX(N,MRY) VALUES(" + std::to_string(i) + ",'原来的摘要原来的摘要')");
  tx.commit();
}

// A child process changes every row and is killed before its commit: the
// file keeps a hot journal.
void KillWriterMidway(const std::string& path, const std::string& password = {}) {
  ASSERT_TRUE(testsupport::KillWriterMidway(path, password, "UPDATE PX SET MRY='改过的摘要'"));
  ASSERT_TRUE(fs::exists(path + "-journal"));
  ASSERT_GT(fs::file_size(path + "-journal"), 0u);
}

// With and without the program's file password.
TEST(DataFileCheckAfterAKill, AFileWithTheJournalOfAKilledWriterOpensAsItWas) {
  for (const std::string& password : {std::string(), GetCurrentDbPassword()}) {
    SCOPED_TRACE(password.empty() ? "no password" : "password");
    qztest::TempDir dir("qzcheck-hot");
    const std::string path = dir.file("2025.lvd");
    MakeYearFile(path, password);
    KillWriterMidway(path, password);
    if (HasFatalFailure()) return;

    Database db;
    std::string reason;
    ASSERT_EQ(QzOpenNamedDataFile(&db, path, QzDataFileKind::YearFile, &reason), 1) << reason;
    EXPECT_TRUE(db.isReadOnly());
    EXPECT_FALSE(db.isExclusive());
    EXPECT_EQ(Count(db, "SELECT Count(*) FROM PX"), 5000);
    EXPECT_EQ(Count(db, "SELECT Count(*) FROM PX WHERE MRY<>'原来的摘要原来的摘要'"), 0);
    EXPECT_FALSE(db.execute("INSERT INTO PX(N,MRY) VALUES(1,'x')", false));
    db.close();
    EXPECT_FALSE(fs::exists(path + "-journal"));

    // A sound file is read and left byte for byte.
    const std::string before = Bytes(path);
    ASSERT_EQ(QzOpenNamedDataFile(&db, path, QzDataFileKind::YearFile, &reason), 1) << reason;
    db.close();
    EXPECT_EQ(Bytes(path), before);
  }
}

// A journal beside a file that is not one of the program's data files is
// not played back: the file is refused and both stay as they were.
TEST(DataFileCheckAfterAKill, TheJournalOfAForeignFileIsLeftAlone) {
  qztest::TempDir dir("qzcheck-hot-foreign");
  const std::string path = dir.file("2025.lvd");
  MakeYearFile(path);
  KillWriterMidway(path);
  if (HasFatalFailure()) return;
  // The same bytes without the program's mark in the file's header.
  {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(68);
    f.write("\0\0\0\0", 4);
  }
  const std::string file = Bytes(path);
  const std::string journal = Bytes(path + "-journal");
  Database db;
  std::string reason;
  EXPECT_EQ(QzOpenNamedDataFile(&db, path, QzDataFileKind::DataFile, &reason), 0);
  EXPECT_FALSE(db.isOpen());
  EXPECT_FALSE(reason.empty());
  EXPECT_EQ(Bytes(path), file);
  EXPECT_EQ(Bytes(path + "-journal"), journal);
}

// Without the right to write the file the journal cannot be played back:
// the user is told that its last write was interrupted, not that it is of
// an unknown format. Run as a user who is not the superuser.
TEST(DataFileCheckAfterAKill, AFileThatCannotBeWrittenIsNamedAsInterrupted) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  qztest::TempDir dir("qzcheck-hot-readonly");
  const std::string path = dir.file("2025.lvd");
  MakeYearFile(path);
  KillWriterMidway(path);
  if (HasFatalFailure()) return;
  ::chmod(dir.path().c_str(), 0755);
  ::chmod(path.c_str(), 0444);
  const std::string file = Bytes(path);
  EXPECT_EXIT(
      {
        bool ok = true;
        if (::geteuid() == 0) {
          constexpr uid_t kNobody = 65534;
          ok = ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
        }
        Database db;
        std::string reason;
        ok = ok && QzOpenNamedDataFile(&db, path, QzDataFileKind::YearFile, &reason) == 0 &&
             !db.isOpen();
        std::cerr << "reason: " << reason << "\n";
        ok = ok && reason.find("不可识别") == std::string::npos &&
             reason.find("中断") != std::string::npos;
        std::_Exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(Bytes(path), file);
  EXPECT_TRUE(fs::exists(path + "-journal"));
}

}  // namespace killed_writer
