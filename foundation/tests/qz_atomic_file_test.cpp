#include "foundation/qz_atomic_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "platform/db/file_lock.h"
#include "platform/services/temp_files.h"
#include "testsupport/temp_dir.h"

namespace {

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::size_t Entries(const std::filesystem::path& dir) {
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir), {}));
}

TEST(QzAtomicFile, WritesAndReplacesWhole) {
  qztest::TempDir dir("qzatomic");
  const std::string path = dir.file("a.txt");
  std::string error;
  ASSERT_TRUE(QzWriteFileAtomic(path, "first", &error)) << error;
  EXPECT_EQ(Read(path), "first");
  ::chmod(path.c_str(), 0640);
  ASSERT_TRUE(QzWriteFileAtomic(path, "second"));
  EXPECT_EQ(Read(path), "second");
  struct stat st {};
  ::stat(path.c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0640u);  // the replaced file's permissions are kept
  EXPECT_EQ(Entries(dir.path()), 1u);   // no temporary file is left
}

// A file written over keeps its owner and group along with its permissions:
// the group that shares it can still reach it.
TEST(QzAtomicFile, AReplacedFileKeepsItsOwnerAndGroup) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs the right to give files away";
  qztest::TempDir dir("qzatomic");
  const std::string path = dir.file("shared.txt");
  const std::string moved = dir.file("moved.txt");
  ASSERT_TRUE(QzWriteFileAtomic(path, "first"));
  ASSERT_EQ(::chown(path.c_str(), 4321, 4322), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0660), 0);
  ASSERT_TRUE(QzWriteFileAtomic(moved, "copy"));
  QzTakeFileMode(path, moved);
  ASSERT_TRUE(QzWriteFileAtomic(path, "second"));
  for (const std::string& p : {path, moved}) {
    struct stat st {};
    ASSERT_EQ(::stat(p.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 4321u) << p;
    EXPECT_EQ(st.st_gid, 4322u) << p;
    EXPECT_EQ(st.st_mode & 07777, 0660u) << p;
  }
}

// A new copy gives the group and the others no right they lack on the
// file it copies (a copy of a private file is private); a copy written over
// an existing file keeps that file's permissions.
TEST(QzAtomicFile, ACopyOfAPrivateFileIsPrivate) {
  qztest::TempDir dir("qzatomic");
  const mode_t mask = ::umask(022);
  struct Case {
    mode_t source;
    bool targetExists;
    mode_t expected;
  };
  for (const Case& c : {Case{0600, false, 0600}, Case{0640, false, 0640}, Case{0660, false, 0640},
                        Case{0644, false, 0644}, Case{0600, true, 0664}}) {
    SCOPED_TRACE(testing::Message() << std::oct << c.source << " " << c.targetExists);
    const std::string from = dir.file("from.bak");
    const std::string to = dir.file("to.bak");
    std::filesystem::remove(to);
    ASSERT_TRUE(QzWriteFileAtomic(from, "data"));
    ASSERT_EQ(::chmod(from.c_str(), c.source), 0);
    if (c.targetExists) {
      ASSERT_TRUE(QzWriteFileAtomic(to, "old"));
      ASSERT_EQ(::chmod(to.c_str(), 0664), 0);
    }
    std::string why;
    ASSERT_TRUE(QzCopyFileWhole(from, to, &why)) << why;
    EXPECT_EQ(Read(to), "data");
    struct stat st {};
    ASSERT_EQ(::stat(to.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.expected);
  }
  ::umask(mask);
}

// A large file goes to disk in steps while it is written (and a second
// Open starts counting again): the bytes that arrive are exactly those
// written, in order, across the steps.
TEST(QzAtomicFile, LargeFilesArriveWhole) {
  qztest::TempDir dir("qzatomic");
  const std::string path = dir.file("large.bin");
  std::string expected;
  QzAtomicFile f(path);
  for (int round = 0; round < 2; ++round) {
    expected.clear();
    ASSERT_TRUE(f.Open());
    for (int i = 0; expected.size() < (19u << 20); ++i) {
      const std::string chunk(700 * 1024 + i, static_cast<char>('a' + (i + round) % 26));
      ASSERT_TRUE(f.Write(chunk));
      expected += chunk;
    }
    ASSERT_TRUE(f.Commit()) << f.GetError();
    EXPECT_TRUE(Read(path) == expected) << "round " << round;
  }
  EXPECT_EQ(Entries(dir.path()), 1u);
}

TEST(QzAtomicFile, UncommittedOrRefusedWritesLeaveTheTarget) {
  qztest::TempDir dir("qzatomic");
  const std::string path = dir.file("b.txt");
  ASSERT_TRUE(QzWriteFileAtomic(path, "old"));
  {
    QzAtomicFile f(path);
    ASSERT_TRUE(f.Open());
    ASSERT_TRUE(f.Write("half"));
    EXPECT_EQ(Entries(dir.path()), 2u);
  }  // dropped without commit
  EXPECT_EQ(Read(path), "old");
  EXPECT_EQ(Entries(dir.path()), 1u);

  // Without replaceExisting an existing file is never replaced.
  QzAtomicFile f(path);
  ASSERT_TRUE(f.Open());
  ASSERT_TRUE(f.Write("new"));
  EXPECT_FALSE(f.Commit(false));
  EXPECT_TRUE(f.TargetExisted());
  EXPECT_EQ(f.GetError(), "文件“" + path + "”已经存在，没有覆盖。");
  EXPECT_EQ(Read(path), "old");

  // A writer that writes by name.
  QzAtomicFile g(dir.file("c.txt"));
  ASSERT_TRUE(g.Open());
  std::ofstream(g.TempPath()) << "by name";
  ASSERT_TRUE(g.Commit(false));
  EXPECT_EQ(Read(dir.file("c.txt")), "by name");

  // A folder that does not exist.
  std::string error;
  EXPECT_FALSE(QzWriteFileAtomic(dir.file("none/d.txt"), "x", &error));
  EXPECT_NE(error.find("none/d.txt"), std::string::npos);
}

TEST(QzAtomicFile, AFileHeldOpenIsNotReplaced) {
  // A year file that a program has open (every data-file open holds the
  // lock) keeps its bytes: an export or report saved under its name is
  // refused, saying why.
  qztest::TempDir dir("qzatomic");
  const std::string path = dir.file("2026.lvd");
  ASSERT_TRUE(QzWriteFileAtomic(path, "year data"));
  {
    platform::db::FileLock open;
    ASSERT_TRUE(open.tryLock(path, false));
    std::string error;
    EXPECT_FALSE(QzWriteFileAtomic(path, "report", &error));
    EXPECT_EQ(error, "文件“" + path + "”正在使用中（本程序或其他程序打开了它），不能覆盖。");
    EXPECT_EQ(Read(path), "year data");
    EXPECT_EQ(Entries(dir.path()), 1u);
  }
  // Closed again, it may be replaced.
  EXPECT_TRUE(QzWriteFileAtomic(path, "report"));
  EXPECT_EQ(Read(path), "report");
}

// The step that gives a complete file its name: a free name is taken and
// the temporary file goes; a taken one is refused, both files as they were.
TEST(QzAtomicFile, LinkIntoPlaceNeverReplaces) {
  qztest::TempDir dir("qzatomic");
  const std::string path = dir.file("2027.lvd");
  const std::string first = platform::tempPathBeside(path);
  std::ofstream(first) << "made first";
  ASSERT_EQ(QzLinkIntoPlace(first, path), 0);
  EXPECT_EQ(Read(path), "made first");
  EXPECT_EQ(Entries(dir.path()), 1u);

  const std::string second = platform::tempPathBeside(path);
  std::ofstream(second) << "made second";
  EXPECT_EQ(QzLinkIntoPlace(second, path), EEXIST);
  EXPECT_EQ(Read(path), "made first");
  EXPECT_EQ(Read(second), "made second");
  EXPECT_EQ(QzLinkIntoPlace(second, dir.file("none/2027.lvd")), ENOENT);
  EXPECT_EQ(Read(second), "made second");
}

// A database file given its name: a rollback journal left under that name
// by a file deleted after its writer was killed goes first (it would be
// played back into the new file); the journal of a file still there stays.
TEST(QzAtomicFile, DataFileLinkDropsTheJournalOfAGoneFile) {
  qztest::TempDir dir("qzatomic");
  const std::string path = dir.file("2027.lvd");
  std::ofstream(path + "-journal") << "left by a killed writer";
  const std::string first = platform::tempPathBeside(path);
  std::ofstream(first) << "made first";
  ASSERT_EQ(QzLinkDataFileIntoPlace(first, path), 0);
  EXPECT_EQ(Read(path), "made first");
  EXPECT_FALSE(std::filesystem::exists(path + "-journal"));

  std::ofstream(path + "-journal") << "the file's own";
  const std::string second = platform::tempPathBeside(path);
  std::ofstream(second) << "made second";
  EXPECT_EQ(QzLinkDataFileIntoPlace(second, path), EEXIST);
  EXPECT_EQ(Read(path + "-journal"), "the file's own");
  EXPECT_EQ(Read(path), "made first");
}

// A file reached through a symbolic link (absolute, relative, or a chain)
// is replaced where the link leads: the link stays a link, the other disk's
// file gets the new content and its folder keeps no temporary file.
TEST(QzAtomicFile, AFileBehindALinkIsReplacedWhereTheLinkLeads) {
  namespace fs = std::filesystem;
  qztest::TempDir dir("qzatomic");
  fs::create_directory(dir.path() / "disk");
  fs::create_directory(dir.path() / "set");
  const std::string real = dir.file("disk/2025.mdb");
  ASSERT_TRUE(QzWriteFileAtomic(real, "old"));
  ::chmod(real.c_str(), 0640);
  struct Case {
    const char* link;
    std::string to;
  };
  const Case cases[] = {
      {"set/absolute.mdb", real},
      {"set/relative.mdb", "../disk/2025.mdb"},
      {"set/chain.mdb", "relative.mdb"},
  };
  for (const Case& c : cases) fs::create_symlink(c.to, dir.file(c.link));
  int n = 0;
  for (const Case& c : cases) {
    const std::string content = "new " + std::to_string(++n);
    std::string error;
    ASSERT_TRUE(QzWriteFileAtomic(dir.file(c.link), content, &error)) << c.link << error;
    EXPECT_TRUE(fs::is_symlink(dir.file(c.link))) << c.link;
    EXPECT_EQ(Read(real), content) << c.link;
    struct stat st {};
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u) << c.link;
  }
  EXPECT_EQ(Entries(dir.path() / "disk"), 1u);
  EXPECT_EQ(Entries(dir.path() / "set"), 3u);
  // A copy onto a link that must not replace an existing file refuses it.
  QzAtomicFile file(dir.file("set/chain.mdb"));
  ASSERT_TRUE(file.Open() && file.Write("never"));
  EXPECT_FALSE(file.Commit(false));
  EXPECT_TRUE(file.TargetExisted());
  EXPECT_EQ(Read(real), "new 3");
  EXPECT_EQ(QzFileBehindLinks(dir.file("set/chain.mdb")),
            (dir.path() / "set/../disk/2025.mdb").string());
}

}  // namespace
