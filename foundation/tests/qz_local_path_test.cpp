/*
 * Checks how QzLocalPath turns Windows paths into Linux ones: the drive letter becomes a folder,
 * both kinds of slash separate parts, dot parts are resolved, and existing names are matched
 * without regard to case. TempHome supplies the home folder, where unmapped drive letters lead,
 * and the settings that hold the drive map.
 */
#include "foundation/qz_local_path.h"

#include <gtest/gtest.h>

#include "foundation/tests/temp_home.h"

namespace {

TEST(QzLocalPath, WindowsReportPathFindsTheFileOnLinux) {
  TempHome home;
  std::string file = home.touch("Ravonel数据/单位/2024.lvd");
  home.touch("Ravonel数据/单位/2024/Reports/r1.RVN");
  EXPECT_EQ(QzLocalPath("C:\\Ravonel数据\\单位\\2024.LVD"), file);
  EXPECT_EQ(QzLocalPath("c:/RAVONEL数据/单位/2024.lvd"), file);
  EXPECT_EQ(QzLocalPath("C:\\RAVONEL数据\\单位\\2024\\REPORTS\\R1.rvn"),
            home.home() + "/Ravonel数据/单位/2024/Reports/r1.RVN");
  // Linux paths pass through, matched the same way.
  EXPECT_EQ(QzLocalPath(home.home() + "/RAVONEL数据\\单位//2024.LVD/"), file);
}

TEST(QzLocalPath, KeepsMissingPartsAsGiven) {
  TempHome home;
  home.mkdir("Ravonel数据");
  EXPECT_EQ(QzLocalPath("C:\\ravonel数据\\New\\X.lvd"), home.home() + "/Ravonel数据/New/X.lvd");
  EXPECT_EQ(QzLocalPath("C:"), home.home());
  EXPECT_EQ(QzLocalPath("C:\\"), home.home());
  EXPECT_EQ(QzLocalPath(""), "");
}

TEST(QzLocalPath, ExactNameWinsOverOtherCases) {
  TempHome home;
  home.mkdir("data/ABC");
  home.mkdir("data/abc");
  home.mkdir("data/Abc");
  EXPECT_EQ(QzLocalPath(home.home() + "/data/abc"), home.home() + "/data/abc");
  // Three folders match "aBC" but none exactly; "ABC", the first in byte order, is expected, so
  // the result must not hang on the order in which the disk lists them.
  EXPECT_EQ(QzLocalPath(home.home() + "/data/aBC"), home.home() + "/data/ABC");
}

TEST(QzLocalPath, DotPartsAndRelativePaths) {
  TempHome home;  // the current folder is the home folder
  home.touch("Sub/File.TXT");
  struct Case {
    const char* in;
    std::string out;
  } cases[] = {
      {"sub\\file.txt", "Sub/File.TXT"},
      {".\\sub\\.\\x\\..\\file.txt", "Sub/File.TXT"},
      {"..\\up", "../up"},
      {"a\\..\\..\\b", "../b"},
      {".", "."},
      {"/a/../../b", "/b"},
  };
  // A part followed by ".." is dropped even when it does not exist, as "x" here. A ".." that
  // climbs above a relative start is kept, but at the root it vanishes: "/a/../../b" gives "/b".
  for (const auto& c : cases) EXPECT_EQ(QzLocalPath(c.in), c.out) << c.in;
  EXPECT_EQ(QzLocalPath("C:\\Sub\\..\\sub\\FILE.txt"), home.home() + "/Sub/File.TXT");
}

TEST(QzLocalPath, DriveLettersFollowTheDriveMap) {
  TempHome home;
  std::string d = home.root() + "/mnt/d";
  std::string f = home.touch("../mnt/d/Data/A.txt");
  // The mapped folder is stored with a trailing backslash, which QzDriveFolder has to drop to
  // return d itself.
  ASSERT_TRUE(home.settings().setValue(kQzDriveMapKey, "D", d + "\\"));
  EXPECT_EQ(QzDriveFolder('d'), d);
  EXPECT_EQ(QzDriveFolder('E'), home.home());
  EXPECT_EQ(QzLocalPath("D:\\DATA\\a.TXT"), d + "/Data/A.txt");
  EXPECT_EQ(QzLocalPath("e:\\x"), home.home() + "/x");
}

}  // namespace
