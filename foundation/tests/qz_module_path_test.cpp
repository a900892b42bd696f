// The program's per-user folder and the module path that names files in it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "foundation/qz_module_path.h"
#include "testsupport/temp_dir.h"

TEST(QzModulePath, LivesInTheUsersDataFolderAndIsCreated) {
  qztest::TempDir dir("qz-module");
  const char* old = std::getenv("XDG_DATA_HOME");
  const std::string saved = old ? old : "";
  setenv("XDG_DATA_HOME", (dir.path() / "data").c_str(), 1);
  const std::string folder = (dir.path() / "data" / "qzlv").string();
  EXPECT_EQ(QzGetAppFolder(), folder);
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  EXPECT_EQ(QzGetModulePath(), folder + "/qzlv.exe");
  // Cutting the last four characters gives the base of the program's files.
  const std::string path = QzGetModulePath();
  EXPECT_EQ(path.substr(0, path.size() - 4) + ".PST", folder + "/qzlv.PST");
  EXPECT_EQ(QzGetModuleBase() + "_Dlg810.bmp", folder + "/qzlv_Dlg810.bmp");
  if (old)
    setenv("XDG_DATA_HOME", saved.c_str(), 1);
  else
    unsetenv("XDG_DATA_HOME");
}
