#include "foundation/qz_file_helper.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/qz_local_path.h"
#include "foundation/tests/temp_home.h"

namespace {

namespace fs = std::filesystem;

const std::string ESC = "\x1b";
const std::string FS = "\x1c";

TEST(CutEscText, Cases) {
  struct Case {
    std::string in;
    int width;
    std::string text;
    int outWidth;
    int result;
  } cases[] = {
      // a two-byte code, two visible, a code up to FS, two visible of three
      {ESC + "Aab" + ESC + "OArial" + FS + "cde", 4, "abcd", 4, 14},
      {"中文字", 3, "中文", 4, 6},  // a character is never split
      {"中文字", 4, "中文", 4, 6},
      {"中文字", 10, "中文字", 6, 9},
      {"ab", 0, "", 0, 0},
      {ESC + "B" + ESC + "C" + "ab", 0, "", 0, 4},  // leading codes only
      {ESC + "Bab" + ESC + "C", 2, "ab", 2, 4},      // codes after the last kept byte are not passed
      {ESC + "Bab" + ESC + "C", 5, "ab", 2, 6},      // ... unless the text goes on
      {ESC, 3, "", 0, 1},                             // a lone ESC
      {"ab" + ESC, 5, "ab", 2, 3},
      {ESC + "Oxyz", 5, "Oxyz", 4, 5},  // no FS: only the ESC is a code
      {ESC + "Zab", 5, "Zab", 3, 4},    // ESC + a letter after I: the letter is text
      {ESC + "中x", 5, "x", 1, 5},      // ESC + a non-ASCII character is a code
      {ESC + "I", 5, "", 0, 2},         // a code that reaches the end
      {"a" + ESC + "P字体" + FS + "汉b", 3, "a汉", 3, 13},
      {"", 5, "", 0, 0},
  };
  CQzFileHelper helper;
  for (const auto& c : cases) {
    std::string text = c.in;
    int width = c.width;
    EXPECT_EQ(helper.CutEscText(text, width), c.result) << c.in << " / " << c.width;
    EXPECT_EQ(text, c.text) << c.in << " / " << c.width;
    EXPECT_EQ(width, c.outWidth) << c.in << " / " << c.width;
  }
}

TEST(ParseReportPath, SplitsReferences) {
  struct Case {
    std::string path;
    int result;
    std::string root;
    int year;
    std::string rel;
  } cases[] = {
      {"2024\\REPORTS\\R1", 1, "", 2024, "REPORTS\\R1"},
      {"C:\\Ravonel数据\\单位\\2024.lvd\\12\\一月\\a", 1, "C:\\RAVONEL数据\\单位\\2024.LVD", 12,
       "一月\\A"},
      {"c:/data/2024.lvd/7", 1, "C:\\DATA\\2024.LVD", 7, ""},
      {"/home/u/2024.lvd/3/sub", 1, "\\HOME\\U\\2024.LVD", 3, "SUB"},
      {"X.RVN", 2, "X.RVN", 0, ""},
      {"d:\\r\\x.rvn", 2, "D:\\R\\X.RVN", 0, ""},
      {"a\\b.qdx", 3, "A\\B.QDX", 0, ""},
      {"X.TXT", -2, "X.TXT", 0, ""},
      {"2024.lvd\\abc", 1, "2024.LVD", 0, ""},  // a part that is not a number
      {"DATABASE12345678\\5\\S", 1, "DATABASE12345678", 5, "S"},
      // A mother table as reports name it: an empty child-table path.
      {"/home/u/2024.lvd\\5\\", 1, "\\HOME\\U\\2024.LVD", 5, ""},
      {"", 1, "", 0, ""},
  };
  CQzFileHelper helper;
  for (const auto& c : cases) {
    std::string root = "x", rel = "x";
    int year = -1;
    EXPECT_EQ(helper.ParseReportPath(c.path, root, year, rel), c.result) << c.path;
    EXPECT_EQ(root, c.root) << c.path;
    EXPECT_EQ(year, c.year) << c.path;
    EXPECT_EQ(rel, c.rel) << c.path;
  }
  std::string root, rel;
  int year = 0;
  EXPECT_EQ(helper.ParseReportPath("c:/Data/2024.lvd/7/Sub", root, year, rel, true), 1);
  EXPECT_EQ(root, "c:\\Data\\2024.lvd");
  EXPECT_EQ(rel, "Sub");
}

TEST(ResolveReportPath, AbsoluteAndRelativeReferences) {
  CQzFileHelper helper;
  const std::string base = "C:\\Ravonel数据\\单位\\2024.lvd\\12\\Sub\\Leaf";
  struct Case {
    std::string ref, expected;
  } cases[] = {
      {"D:/Other/2023.lvd/5/Kid", "D:\\Other\\2023.lvd\\5\\Kid"},
      {"Sibling", "C:\\Ravonel数据\\单位\\2024.lvd\\12\\Sub\\Sibling"},
      {"13\\A\\B", "C:\\Ravonel数据\\单位\\2024.lvd\\13\\A\\B"},
      {"14", "C:\\Ravonel数据\\单位\\2024.lvd\\12\\Sub\\14"},
      {"\"a\\b\"", "C:\\Ravonel数据\\单位\\2024.lvd\\12\\Sub\\\"a\\b\""},
      {"x.rvn", "x.rvn"},  // file references are kept
      {"D:/r/x.QDX", "D:\\r\\x.QDX"},
  };
  for (const auto& c : cases) {
    std::string ref = c.ref;
    helper.ResolveReportPath(ref, base);
    EXPECT_EQ(ref, c.expected) << c.ref;
  }
  std::string ref = "13";
  helper.ResolveReportPath(ref, "C:\\D\\2024.lvd\\12");
  EXPECT_EQ(ref, "C:\\D\\2024.lvd\\13\\");
}

// A report of a year file on this system is named "<file>\<number>\<path>"
// with the file's own "/": references to tables of the same file give names
// of the same form, so that one table has one name.
TEST(ResolveReportPath, TablesOfTheReferringFileKeepItsSpelling) {
  CQzFileHelper helper;
  const std::string file = "/tmp/x/2024.lvd";
  struct Case {
    std::string base, ref, expected;
  } cases[] = {
      {file + "\\3\\1", "1", file + "\\3\\1"},  // the referring child table itself
      {file + "\\3\\1", "2", file + "\\3\\2"},
      {file + "\\3\\1", "5\\4", file + "\\5\\4"},
      {file + "\\3\\1", "5/4", file + "\\5\\4"},
      {file + "\\3\\1", file + "/3/1", file + "\\3\\1"},
      {file + "\\3\\1", file + "\\3", file + "\\3\\"},
      {file + "\\3\\1", "/tmp/y/2023.lvd/3/1", "\\tmp\\y\\2023.lvd\\3\\1"},  // another file
      // From a mother table ("<file>\3\"): one part names a report, two a
      // report's child table.
      {file + "\\3\\", "3", file + "\\3\\"},
      {file + "\\3\\", "4", file + "\\4\\"},
      {file + "\\3\\", "5\\2", file + "\\5\\2"},
      {file + "\\3\\", file + "/3", file + "\\3\\"},
  };
  for (const auto& c : cases) {
    std::string ref = c.ref;
    helper.ResolveReportPath(ref, c.base);
    EXPECT_EQ(ref, c.expected) << c.ref << " from " << c.base;
  }
}

TEST(ResolveReportPath, WindowsSpellingOfTheReferringFileGivesItsName) {
  TempHome home;
  const std::string file = home.touch("Ravonel数据/单位/2024.lvd");
  CQzFileHelper helper;
  std::string ref = "C:\\RAVONEL数据\\单位\\2024.LVD\\3\\1";
  helper.ResolveReportPath(ref, file + "\\3\\1");
  EXPECT_EQ(ref, file + "\\3\\1");
}

TEST(ResolveReportPath, WindowsReferenceReachesTheFileOnLinux) {
  TempHome home;
  std::string file = home.touch("Ravonel数据/单位/2024.lvd");
  CQzFileHelper helper;
  std::string ref = "C:\\RAVONEL数据\\单位\\2024.LVD\\12\\一月";
  helper.ResolveReportPath(ref, "C:\\Ravonel数据\\单位\\2024.lvd\\3");
  std::string root, rel;
  int number = 0;
  ASSERT_EQ(helper.ParseReportPath(ref, root, number, rel, true), 1);
  EXPECT_EQ(number, 12);
  EXPECT_EQ(rel, "一月");
  EXPECT_EQ(QzLocalPath(root), file);
}

TEST(FindReportFile, WalksUpToTheOwningReport) {
  TempHome home;
  std::string rep = home.touch("A/REP.RVN");
  home.touch("A/REP/SUB/T.QDX");
  CQzFileHelper helper;
  EXPECT_EQ(helper.FindReportFile("A\\REP\\SUB\\T.QDX"), "A/REP.RVN");
  EXPECT_EQ(helper.FindReportFile(home.home() + "/A/REP/SUB/T.QDX"), rep);
  EXPECT_EQ(helper.FindReportFile("C:\\a\\rep\\sub\\t.qdx"), rep);  // Windows form, other case
  std::string own = home.touch("A/REP/SUB.rvn");
  EXPECT_EQ(helper.FindReportFile(home.home() + "/A/REP/SUB/T.QDX"), own);
  EXPECT_EQ(helper.FindReportFile("T.QDX"), "");  // no folder part
  EXPECT_EQ(helper.FindReportFile(home.home() + "/B/X/Y.QDX"), "");
}

TEST(FindSubTableFile, BesideOrInsideTheReportFolder) {
  TempHome home;
  CQzFileHelper helper;
  std::string r1 = home.touch("R/One.RVN");
  EXPECT_EQ(helper.FindSubTableFile(r1), 0);
  home.mkdir("R/One/Empty");
  EXPECT_EQ(helper.FindSubTableFile(r1), 0);
  home.touch("R/One/Empty/deep/x.qdx");
  EXPECT_EQ(helper.FindSubTableFile(r1), 1);

  std::string r2 = home.touch("R/Two.RVN");
  home.touch("R/Two.QDX");
  EXPECT_EQ(helper.FindSubTableFile(r2), 1);
  EXPECT_EQ(helper.FindSubTableFile("C:\\R\\TWO.rvn"), 1);
}

TEST(FindFileRecursive, FindsFilesNotFoldersAndFollowsNoLinks) {
  TempHome home;
  CQzFileHelper helper;
  home.mkdir("S/a.QDX");  // a folder with a matching name is not a match
  std::string deep = home.touch("S/b/c/Child.Qdx");
  std::string folder = home.home() + "/S/";
  EXPECT_TRUE(helper.FindFileRecursive("*.QDX", folder));
  EXPECT_EQ(folder, deep);

  folder = home.home() + "/S";
  EXPECT_FALSE(helper.FindFileRecursive("*.RVN", folder));
  EXPECT_EQ(folder, home.home() + "/S");  // unchanged on failure
  for (const char* bad : {"a b", "#x", "%x", "a;b", "a/b", "a\\b", ""}) {
    folder = home.home() + "/S";
    EXPECT_FALSE(helper.FindFileRecursive(bad, folder)) << bad;
  }

  // A link back up would loop; links are not followed into.
  home.touch("L/sub/none.txt");
  fs::create_directory_symlink(home.home() + "/L", home.home() + "/L/sub/loop");
  fs::create_directory_symlink(home.home() + "/S", home.home() + "/L/elsewhere");
  folder = home.home() + "/L";
  EXPECT_FALSE(helper.FindFileRecursive("*.QDX", folder));
  // A link to a file is a file.
  fs::create_symlink(deep, home.home() + "/L/sub/link.qdx");
  folder = home.home() + "/L";
  EXPECT_TRUE(helper.FindFileRecursive("*.qdx", folder));
  EXPECT_EQ(folder, home.home() + "/L/sub/link.qdx");
}

TEST(FindFileRecursive, StopsAtTheDepthBound) {
  TempHome home;
  CQzFileHelper helper;
  std::string rel = "D";
  for (int i = 0; i < 40; ++i) rel += "/d";
  home.touch(rel + "/far.qdx");
  home.touch("D/d/d/near.qdx");
  std::string folder = home.home() + "/D";
  EXPECT_TRUE(helper.FindFileRecursive("*.qdx", folder));
  EXPECT_EQ(folder, home.home() + "/D/d/d/near.qdx");
  fs::remove(folder);
  folder = home.home() + "/D";
  EXPECT_FALSE(helper.FindFileRecursive("far.qdx", folder));
}

TEST(CQzFileHelper, DefaultFont) {
  CQzFileHelper helper;
  LOGFONT lf;
  lf.lfItalic = 1;
  LOGFONT r = helper.GetDefaultFont(lf);
  EXPECT_EQ(r, lf);
  EXPECT_EQ(lf.lfHeight, 14);
  EXPECT_EQ(lf.lfWidth, 0);
  EXPECT_EQ(lf.lfWeight, 400);
  EXPECT_EQ(lf.lfItalic, 0);
  EXPECT_EQ(lf.lfCharSet, 134);
  EXPECT_EQ(lf.lfPitchAndFamily, 32);
  EXPECT_EQ(lf.lfFaceName, "宋体");
}

}  // namespace
