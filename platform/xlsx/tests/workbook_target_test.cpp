#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/xlsx/workbook.h"
#include "testsupport/temp_dir.h"

using namespace platform::xlsx;
namespace fs = std::filesystem;

namespace {

using qztest::TempDir;
using qztest::unzipMember;

Workbook bookSaying(const char* text) {
  Workbook wb;
  Area a;
  EXPECT_TRUE(parseAreaName("A1", a));
  wb.sheet(0).setText(a, text);
  return wb;
}

bool says(const std::string& path, const char* text) {
  return unzipMember(path, "xl/sharedStrings.xml").find(std::string(">") + text + "<") !=
         std::string::npos;
}

}  // namespace

// A workbook linked into a shared folder is written where the link leads:
// the link stays a link (absolute, relative, a chain of them) and the linked
// file holds the new workbook.
TEST(WorkbookTarget, ALinkedFileIsReplacedWhereTheLinkLeads) {
  TempDir dir;
  fs::create_directory(dir.file("real"));
  fs::create_directory(dir.file("shared"));
  const std::string real = dir.file("real/账簿.xlsx");
  bookSaying("old").saveAs(real, true);
  struct Case {
    const char* link;
    fs::path to;
  };
  const Case cases[] = {
      {"shared/absolute.xlsx", fs::path(real)},
      {"shared/relative.xlsx", fs::path("../real/账簿.xlsx")},
      {"shared/chain.xlsx", fs::path("relative.xlsx")},
  };
  for (const Case& c : cases) fs::create_symlink(c.to, dir.file(c.link));
  for (const Case& c : cases) {
    const std::string link = dir.file(c.link);
    bookSaying(c.link).saveAs(link, true);
    EXPECT_TRUE(fs::is_symlink(link)) << c.link;
    EXPECT_TRUE(says(real, c.link)) << c.link;
    // Nothing is left beside the link or the file.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.file("shared")), fs::directory_iterator{}),
              3);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.file("real")), fs::directory_iterator{}), 1);
  }
  // Asked not to replace, a link to an existing file counts as that file.
  EXPECT_THROW(bookSaying("no").saveAs(dir.file("shared/chain.xlsx"), false), Error);
  EXPECT_TRUE(says(real, "shared/chain.xlsx"));
}

// A workbook written over keeps its owner and group along with its
// permissions: the group that shares it can still open and replace it.
TEST(WorkbookTarget, AReplacedFileKeepsItsOwnerGroupAndMode) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs the right to give files away";
  TempDir dir;
  const std::string path = dir.file("共享.xlsx");
  bookSaying("first").saveAs(path, true);
  ASSERT_EQ(::chown(path.c_str(), 4321, 4322), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0660), 0);
  const std::string link = dir.file("link.xlsx");
  fs::create_symlink(path, link);
  for (const std::string& target : {path, link}) {
    bookSaying("again").saveAs(target, true);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 4321u) << target;
    EXPECT_EQ(st.st_gid, 4322u) << target;
    EXPECT_EQ(st.st_mode & 07777, 0660u) << target;
    EXPECT_TRUE(says(path, "again"));
  }
}
