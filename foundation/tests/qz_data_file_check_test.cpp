/*
 * Checks the gate through which a data file named by path is opened, and the test of whether two
 * paths mean the same file. Real files of different sorts are laid out in a temporary folder, then
 * each case gets its own database object, so an open left by one case cannot affect the next.
 */
#include "foundation/qz_data_file_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/db/database.h"
#include "testsupport/temp_dir.h"

namespace {

namespace fs = std::filesystem;

TEST(DataFileCheck, OpensOnlyExistingDataFilesReadOnly) {
  qztest::TempDir dir("qzcheck");
  const std::string data = dir.file("a.lvd");
  const std::string year = dir.file("2024.lvd");
  {
    // Both databases close at the end of this block, before the files are opened again by name.
    platform::db::Database db;
    db.create(data);
    db.execute("CREATE TABLE T(A LONG)");
    platform::db::Database y;
    y.create(year);
    y.execute("CREATE TABLE SYSTAB(NA CHAR(40))");
  }
  std::ofstream(dir.file("text.lvd")) << "复制/etc/passwd\n";
  fs::create_directory(dir.file("folder.lvd"));
  fs::create_symlink(data, dir.file("link.lvd"));

  struct Case {
    std::string path;
    QzDataFileKind kind;
    int result;
  };
  const Case cases[] = {
      {data, QzDataFileKind::DataFile, 1},
      {year, QzDataFileKind::YearFile, 1},
      {year, QzDataFileKind::DataFile, 1},
      {data, QzDataFileKind::YearFile, 0},             // no identity table
      {dir.file("missing.lvd"), QzDataFileKind::DataFile, 0},
      {"a.lvd", QzDataFileKind::DataFile, 0},          // relative
      {"", QzDataFileKind::DataFile, 0},
      {dir.file("text.lvd"), QzDataFileKind::DataFile, 0},
      {dir.file("folder.lvd"), QzDataFileKind::DataFile, 0},
      {dir.file("link.lvd"), QzDataFileKind::DataFile, 1},  // opened as the file it names
  };
  for (const Case& c : cases) {
    platform::db::Database db;
    std::string reason;
    EXPECT_EQ(QzOpenNamedDataFile(&db, c.path, c.kind, &reason), c.result) << c.path;
    EXPECT_EQ(db.isOpen(), c.result == 1) << c.path;
    // A refusal must come with a reason as well as a closed database.
    if (c.result == 0) {
      EXPECT_FALSE(reason.empty()) << c.path;
    }
    if (c.result == 1) {
      EXPECT_TRUE(db.isReadOnly());
      // Passing false lets the refused statement return false, so the test can check it.
      EXPECT_FALSE(db.execute("CREATE TABLE X(A LONG)", false));
    }
  }
  EXPECT_FALSE(fs::exists(dir.file("missing.lvd")));  // never created
}

TEST(DataFileCheck, SameFileComparesCanonicalPaths) {
  qztest::TempDir dir("qzsame");
  const std::string a = dir.file("a.lvd");
  std::ofstream(a) << "x";
  fs::create_directory(dir.file("sub"));
  fs::create_symlink(a, dir.file("l.lvd"));
  EXPECT_TRUE(QzIsSameFile(a, dir.path().string() + "/sub/../a.lvd"));
  EXPECT_TRUE(QzIsSameFile(a, dir.path().string() + "/./a.lvd"));
  EXPECT_TRUE(QzIsSameFile(a, dir.file("l.lvd")));
  // Neither this name nor b.lvd exists; letter case counts in the comparison.
  EXPECT_FALSE(QzIsSameFile(a, dir.file("A.LVD")));
  EXPECT_FALSE(QzIsSameFile(a, dir.file("b.lvd")));
  EXPECT_FALSE(QzIsSameFile("", ""));
  // Neither path exists, yet they compare equal once the ".." is resolved.
  EXPECT_TRUE(QzIsSameFile(dir.file("new/x.lvd"), dir.path().string() + "/new/../new/x.lvd"));
}

}  // namespace
