// A report exported while its log line cannot be written (the log busy in
// another program, a full disk): the file stands and the export is not
// reported as failed; the log's failure is said once.

#include <filesystem>

#include <gtest/gtest.h>

#include "foundation/qz_app_fake.h"
#include "platform/db/error.h"
#include "report/qz_rn_data.h"
#include "report/qz_rn_sample.h"
#include "report/tests/report_test_util.h"
#include "testsupport/temp_dir.h"

namespace {

TEST(QzrnExportLog, AWrittenFileIsNotReportedAsFailed) {
  FakeQzApp app;
  QzSetApp(&app);
  ScopedMessages messages;
  qztest::TempDir dir{"qzrnexportlog"};
  CQzrnData d;
  QzrnSizeSheet(d, 1, 2);
  d.m_cellTexts = {"甲", "1234.5"};
  d.m_strName = "月报";
  struct Case {
    int code;
    const char* text;
    const char* file;
    int type;
  };
  for (const Case& c :
       {Case{platform::db::errc::kFileInUse, "日志文件正被其他用户使用", "a.txt", 0},
        Case{13, "磁盘已满", "b.xlsx", 1}}) {
    SCOPED_TRACE(c.file);
    app.logFailure = [c] { throw platform::db::Error(c.code, c.text); };
    messages.service.shown.clear();
    const std::string path = dir.file(c.file);
    EXPECT_NO_THROW(d.Export(0, [&](const std::string&, QzrnExportTarget& target) {
      target = {path, c.type, false};
      return true;
    }));
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(messages.texts(), std::string("操作已完成，但未能写入操作日志：") + c.text);
  }
  EXPECT_TRUE(app.logRows.empty());
  QzSetApp(nullptr);
}

}  // namespace
