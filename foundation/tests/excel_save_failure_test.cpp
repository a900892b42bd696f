// A workbook that cannot be written whole (a full disk): the save fails
// with a message that names the file the user chose and the system's
// reason, and an earlier file of that name stays as it was.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/excel_automation.h"
#include "testsupport/file_size_limit.h"
#include "testsupport/temp_dir.h"

namespace {

namespace fs = std::filesystem;

TEST(ExcelSaveFailure, FullDiskNamesTheChosenFileAndKeepsTheOldOne) {
  qztest::TempDir dir{"excel_full"};
  const std::string path = dir.file("收支表.xlsx");
  std::ofstream(path) << "old";

  ExcelApplication app;
  ASSERT_TRUE(app.Create());
  ExcelWorkbook book = app.GetWorkbooks().Add();
  ExcelWorksheet sheet = book.GetSheets().GetItem(1);
  for (int r = 1; r <= 2000; ++r)
    sheet.GetRange("A" + std::to_string(r)).SetValue("摘要" + std::to_string(r * 7919));

  std::string message;
  {
    testsupport::FileSizeLimit full(4000);
    try {
      book.SaveAs(path, true);
    } catch (const platform::xlsx::Error& e) {
      message = e.what();
    }
  }
  EXPECT_NE(message.find("“" + path + "”"), std::string::npos) << message;
  EXPECT_EQ(message.find("qztmp"), std::string::npos) << message;
  EXPECT_NE(message.find(std::strerror(EFBIG)), std::string::npos) << message;

  std::ifstream in(path);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator{}), 1);

  // With room again the same workbook is written.
  book.SaveAs(path, true);
  EXPECT_GT(fs::file_size(path), 3u);
}

}  // namespace
