/*
 * Checks how CQzFileNameCheck turns a path into a state number and its parts, and how later calls
 * move that state on. Constructing it with a path, or calling Analyse, sets m_nState and splits
 * off drive, extension, title and server; CheckFileExists and CreateFolder then leave their own
 * result in the same m_nState, which GetMessage returns along with its text. Tests that depend on
 * the disk build a TempHome first, because relative names and unmapped drive letters resolve
 * inside it.
 */
#include "foundation/qz_file_name_check.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/qz_local_path.h"
#include "foundation/tests/temp_home.h"

namespace {

namespace fs = std::filesystem;

TEST(QzFileNameCheck, AnalyseStates) {
  TempHome home;  // the current folder is the home folder
  home.touch("DATA/BOOK.TXT");
  home.mkdir("Folder.d");
  // Q is mapped to a folder that does not exist, which is what makes "Q:\X" state 4. D has no
  // mapping and falls back to the home folder, so "D:\DATA\BOOK.TXT" is state 1.
  ASSERT_TRUE(home.settings().setValue(kQzDriveMapKey, "Q", home.root() + "/no-such-drive"));
  const std::string h = home.home();
  struct Case {
    std::string path;
    int state;
    std::string drive, ext, title, server;
  } cases[] = {
      {"", 0, "", "", "", ""},
      {"a?b", -1, "", "", "", ""},
      {"a*b", -1, "", "", "", ""},
      {"x|y", -1, "", "", "", ""},
      {"<x>", -1, "", "", "", ""},
      {"say\"hi\"", -1, "", "", "", ""},
      {h + "/a:b/c.txt", -1, "", "", "", ""},  // a colon below the root
      {"D:\\DATA\\BOOK.TXT", 1, "D", "TXT", "BOOK", ""},
      {"d:/data/new.lvd", 1, "d", "lvd", "new", ""},
      {h + "/DATA/BOOK.TXT", 1, "", "TXT", "BOOK", ""},
      {"DATA\\BOOK.TXT", 1, "", "TXT", "BOOK", ""},
      {".\\DATA\\BOOK", 1, "", "", "BOOK", ""},
      {"..\\x.tar.gz", 1, "", "gz", "x.tar", ""},
      {".hidden", 1, "", "hidden", "", ""},
      {"Folder.d\\inner", 1, "", "", "inner", ""},
      {".", 1, "", "", "", ""},
      {"..", 1, "", "", "", ""},
      {"Q:\\X", 4, "Q", "", "X", ""},
      {"ab:\\X", 4, "ab", "", "X", ""},
      {"\\\\server", 5, "", "", "", "server"},
      {"//server", 5, "", "", "", "server"},
      {"\\\\server\\share\\f.txt", 4, "share", "txt", "f", "server"},
      {"\\\\\\x", -1, "", "", "", ""},
      {"\\\\server\\\\share", -1, "", "", "", ""},
  };
  // A refused name leaves its parts empty, while state 4 still fills them. The extension starts
  // after the last dot: "x.tar.gz" gives "x.tar" and "gz", and ".hidden" gives an empty title. For
  // a network path the share goes into m_strDrive.
  for (const auto& c : cases) {
    CQzFileNameCheck check(c.path);
    EXPECT_EQ(check.m_nState, c.state) << c.path;
    EXPECT_EQ(check.m_strPath, c.path);
    EXPECT_EQ(check.m_strDrive, c.drive) << c.path;
    EXPECT_EQ(check.m_strExt, c.ext) << c.path;
    EXPECT_EQ(check.m_strTitle, c.title) << c.path;
    EXPECT_EQ(check.m_strServer, c.server) << c.path;
  }
}

TEST(QzFileNameCheck, Messages) {
  const std::pair<int, const char*> table[] = {
      {0, "文件名为空！"},
      {1, "文件名正确！"},
      {2, "文件名已存在！"},
      {3, "非本机文件名！"},
      {4, "文件名中含有无效驱动器名！"},
      {5, "文件名无驱动器名！"},
      {6, "此文件夹已经存在！"},
      {-1, "文件名不能包含以下字母！\n\n\t/ ? * | < > \""},
      {-2, "当前路径不存在！"},
      {-3, "此文件夹的父文件夹不存在！"},
      {-4, "文件名语法出错！"},
      {-5, "磁盘空间不够！"},
      {-20, "不是一个文件夹而是一个已存在的文件！"},
      {-21, "创建文件夹失败！"},
      {7, ""},
      {-6, ""},
  };
  CQzFileNameCheck check;
  std::string out = "x";
  EXPECT_EQ(check.GetMessage(out), 0);
  // State 7 follows -21, so out still holds a message at that point; a state without a text must
  // clear it instead of leaving the old one.
  for (const auto& [state, text] : table) {
    check.m_nState = state;
    EXPECT_EQ(check.GetMessage(out), state);
    EXPECT_EQ(out, text) << state;
  }
}

TEST(QzFileNameCheck, CheckFileExists) {
  TempHome home;
  home.touch("Data/Book.txt");
  CQzFileNameCheck file("C:\\DATA\\BOOK.TXT");  // found without regard to case
  file.CheckFileExists();
  EXPECT_EQ(file.m_nState, 2);
  std::string msg;
  file.GetMessage(msg);
  EXPECT_EQ(msg, "文件名已存在！");

  // A folder of that name does not count as an existing file, so the state stays 1.
  CQzFileNameCheck folder(home.home() + "/Data");
  folder.CheckFileExists();
  EXPECT_EQ(folder.m_nState, 1);

  CQzFileNameCheck missing("C:\\Data\\Other.txt");
  missing.CheckFileExists();
  EXPECT_EQ(missing.m_nState, 1);

  CQzFileNameCheck bad("C:\\Data\\Bo?k.txt");
  bad.CheckFileExists();  // only a valid name is looked up
  EXPECT_EQ(bad.m_nState, -1);
}

TEST(QzFileNameCheck, CreateFolderMakesMissingParents) {
  TempHome home;
  home.mkdir("A");
  CQzFileNameCheck check;
  check.CreateFolder(home.home() + "/A/B/C");
  EXPECT_EQ(check.m_nState, 1);
  EXPECT_TRUE(fs::is_directory(home.home() + "/A/B/C"));

  // A Windows form with other case reuses the folders that exist.
  check.CreateFolder("C:\\a\\b\\D\\");
  EXPECT_EQ(check.m_nState, 1);
  EXPECT_TRUE(fs::is_directory(home.home() + "/A/B/D"));
  // On a case-sensitive disk, creating the path as typed would leave a second tree "a/b/D" beside
  // "A/B".
  EXPECT_FALSE(fs::exists(home.home() + "/a"));

  check.CreateFolder("Rel\\Sub");
  EXPECT_EQ(check.m_nState, 1);
  EXPECT_TRUE(fs::is_directory(home.home() + "/Rel/Sub"));

  check.CreateFolder(home.home() + "/A/B/C");  // already there
  EXPECT_EQ(check.m_nState, 1);
}

TEST(QzFileNameCheck, CreateFolderFailures) {
  TempHome home;
  std::string file = home.touch("A/file");
  CQzFileNameCheck check;
  check.CreateFolder(file);  // an existing file
  EXPECT_EQ(check.m_nState, 2);
  check.CreateFolder(file + "/below/deeper");  // a file in the way
  EXPECT_EQ(check.m_nState, -21);
  check.CreateFolder(home.home() + "/A/x:y");
  EXPECT_EQ(check.m_nState, -1);
  EXPECT_FALSE(fs::exists(home.home() + "/A/x:y"));
  check.CreateFolder("");
  EXPECT_EQ(check.m_nState, 0);
  // The missing folder behind Q must not be created on the way to "X/Y"; the call ends with state
  // 4 and the disk unchanged.
  ASSERT_TRUE(home.settings().setValue(kQzDriveMapKey, "Q", home.root() + "/nowhere"));
  check.CreateFolder("Q:\\X\\Y");
  EXPECT_EQ(check.m_nState, 4);
  EXPECT_FALSE(fs::exists(home.root() + "/nowhere"));
}

// A NUL ends a name for the system, so "x\0y/z" would act on "x": such
// names are refused whole.
TEST(QzFileNameCheck, NamesWithANulAreRefused) {
  TempHome home;
  CQzFileNameCheck check;
  // The NUL is added as a one-character std::string because a plain literal would be cut at it
  // when converted.
  const std::string withNul = home.home() + "/x" + std::string(1, '\0') + "y/z";
  check.CreateFolder(withNul);
  EXPECT_EQ(check.m_nState, -1);
  EXPECT_FALSE(fs::exists(home.home() + "/x"));
  check.Analyse(withNul);
  EXPECT_EQ(check.m_nState, -1);
  check.Analyse(std::string("a.lvd") + '\0');
  EXPECT_EQ(check.m_nState, -1);
}

}  // namespace
