// A report exported while its log line cannot be written (the log busy in
// another program, a full disk): the file stands and the export is not
// reported as failed; the log's failure is said once.

#include <filesystem>
#include <fstream>
#include <iterator>

#include <QProgressDialog>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "platform/qt/wait_window.h"
#include "platform/services/fakes.h"

#include "foundation/qz_app_fake.h"
#include "platform/db/error.h"
#include "report/qz_rn_data.h"
#include "report/qz_rn_sample.h"
#include "report/tests/report_test_util.h"
#include "testsupport/press_cancel.h"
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

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int Files(const qztest::TempDir& dir) {
  int n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) ++n;
  return n;
}

// 取消 pressed in the progress window midway through an export stops it: no
// file is written, a file of that name the user chose to replace stays as it
// was, nothing is logged, and the user is told it was cancelled. Left alone,
// the same export writes the file and logs it.
TEST(QzrnExportLog, CancelInTheProgressWindowWritesAndLogsNothing) {
  FakeQzApp app;
  QzSetApp(&app);
  ScopedMessages messages;
  testsupport::PressCancel progress;
  platform::ScopedProgressSink scopedProgress(&progress);
  qztest::TempDir dir{"qzrnexportcancel"};
  CQzrnData d;
  QzrnSizeSheet(d, 6, 2);
  d.m_cellTexts.assign(12, "甲");
  d.m_strName = "月报";
  for (int type : {0, 1}) {
    SCOPED_TRACE(type);
    for (bool replace : {false, true}) {
      const std::string path =
          dir.file(std::string(replace ? "old" : "new") + (type ? ".xlsx" : ".txt"));
      if (replace) std::ofstream(path, std::ios::binary) << "上月的文件";
      const int before = Files(dir);
      messages.service.shown.clear();
      progress.polls = 0;
      progress.atPoll = 3;
      d.Export(0, [&](const std::string&, QzrnExportTarget& target) {
        target = {path, type, replace};
        return true;
      });
      EXPECT_EQ(messages.texts(), "操作已被用户取消。");
      EXPECT_EQ(progress.dialog(), nullptr);
      if (replace)
        EXPECT_EQ(ReadAll(path), "上月的文件");
      else
        EXPECT_FALSE(std::filesystem::exists(path));
      EXPECT_TRUE(app.logRows.empty());
      // No half-written file of another name is left either.
      EXPECT_EQ(Files(dir), before);
    }
    // Not cancelled: the file is replaced and the export logged.
    messages.service.shown.clear();
    progress.polls = 0;
    progress.atPoll = 0;
    const std::string path = dir.file(std::string("old") + (type ? ".xlsx" : ".txt"));
    d.Export(0, [&](const std::string&, QzrnExportTarget& target) {
      target = {path, type, true};
      return true;
    });
    EXPECT_EQ(messages.texts(), "");
    EXPECT_NE(ReadAll(path), "上月的文件");
    EXPECT_EQ(app.logRows.size(), 1u);
    app.logRows.clear();
  }
  QzSetApp(nullptr);
}

}  // namespace
