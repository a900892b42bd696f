#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "foundation/excel_automation.h"
#include "testsupport/temp_dir.h"

namespace fs = std::filesystem;

// An export saved over a workbook that a group shares, reached directly or
// through a link in a shared folder, keeps the file's owner, group and
// permissions, and the link stays.
TEST(ExcelSharedTarget, AWorkbookWrittenOverStaysSharedAndLinked) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs the right to give files away";
  qztest::TempDir dir("excel_shared");
  const std::string path = dir.file("共享.xlsx");
  const std::string link = dir.file("链接.xlsx");
  ExcelApplication app;
  ASSERT_TRUE(app.Create());
  ExcelWorkbook book = app.GetWorkbooks().Add();
  book.GetSheets().GetItem(1).GetRange("A1").SetValue("收入");
  book.SaveAs(path, true);
  ASSERT_EQ(::chown(path.c_str(), 4321, 4322), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0660), 0);
  fs::create_symlink(path, link);
  for (const std::string& target : {path, link}) {
    book.SaveAs(target, true);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 4321u) << target;
    EXPECT_EQ(st.st_gid, 4322u) << target;
    EXPECT_EQ(st.st_mode & 07777, 0660u) << target;
  }
  EXPECT_TRUE(fs::is_symlink(link));
}
