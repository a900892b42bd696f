#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/xlsx/workbook.h"
#include "testsupport/file_size_limit.h"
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

// A disk that fills up while a large workbook is written, also where only
// the library's temporary files of its parts meet it (the packed file is
// small and would still fit): the save fails naming the chosen file, an
// earlier workbook of that name stays as it was, and nothing is left beside
// it. With room again the same workbook is written whole.
TEST(WorkbookTarget, AFullDiskNeverGivesACutWorkbook) {
  TempDir dir;
  const std::string path = dir.file("账簿.xlsx");
  bookSaying("old").saveAs(path, true);
  std::ifstream before(path, std::ios::binary);
  const std::string earlier((std::istreambuf_iterator<char>(before)), {});
  Workbook wb;
  for (int r = 0; r < 20000; ++r)
    for (int c = 0; c < 5; ++c) wb.sheet(0).setNumber(Area{r, c, r, c}, r * 5 + c);
  for (rlim_t room : {rlim_t{4000}, rlim_t{200000}, rlim_t{800000}}) {
    SCOPED_TRACE(room);
    std::string message;
    {
      testsupport::FileSizeLimit full(room);
      try {
        wb.saveAs(path, true);
      } catch (const Error& e) {
        message = e.what();
      }
    }
    EXPECT_NE(message.find("写文件“" + path + "”失败"), std::string::npos) << message;
    std::ifstream after(path, std::ios::binary);
    EXPECT_TRUE(std::string((std::istreambuf_iterator<char>(after)), {}) == earlier)
        << "the earlier workbook was replaced";
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator{}), 1);
  }
  wb.saveAs(path, true);
  const std::string sheet = unzipMember(path, "xl/worksheets/sheet1.xml");
  EXPECT_NE(sheet.find("<c r=\"E20000\"><v>99999</v></c></row></sheetData>"), std::string::npos);
}
