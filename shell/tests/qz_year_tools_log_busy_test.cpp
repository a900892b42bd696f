// The year tools of the running program when the operation log is held by
// another program: a new year file that was made, and a year file that was
// compacted, are reported as done and what follows still runs; the log's
// failure is said.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QPushButton>
#include <QTest>

#include <filesystem>

#include "foundation/dao_query.h"
#include "shell/qz_new_year_dlg.h"
#include "shell/tests/year_tools_fixture.h"
#include "testsupport/busy_file.h"

namespace year_tools_log_busy_test {

namespace fs = std::filesystem;
using qzshell_test::RunningProgram;
using qzshell_test::WhenShown;

const std::string kLogFailedHead = "操作已完成，但未能写入操作日志：";

using BusyLog = testsupport::BusyFile;

// The texts shown, each cut to `head` bytes when it begins with it.
std::vector<std::string> ShownTexts(const platform::RecordingMessageService& messages,
                                    const std::string& head) {
  std::vector<std::string> texts;
  for (const auto& m : messages.shown) texts.push_back(m.text.rfind(head, 0) == 0 ? head : m.text);
  return texts;
}

TEST(YearToolsWithBusyLog, ANewYearFileMadeIsReportedAndTheCarryIsOffered) {
  RunningProgram program;
  program.MakeYear(2005);
  ASSERT_TRUE(program.Start(2005));
  bool shown = false;
  std::vector<int> listed;
  // (No ASSERT in here: the dialog must close.)
  WhenShown<CQzNewYearDlg>([&](CQzNewYearDlg* dlg) {
    shown = true;
    QTest::keyClicks(dlg->Year(), "2006");
    program.messages.shown.clear();
    {
      BusyLog busy(program.app.m_logDb);
      program.messages.queueAnswer(platform::MsgAnswer::Yes);  // create
      program.messages.queueAnswer(platform::MsgAnswer::Ok);   // the log's failure
      program.messages.queueAnswer(platform::MsgAnswer::No);   // no carry
      QTest::mouseClick(dlg->Item<QPushButton>(IDOK), Qt::LeftButton);
    }
    listed = dlg->ListedYears();
    dlg->EndDialog(IDCANCEL);
  });
  ASSERT_TRUE(program.Trigger(qz_cmd::kNewYearFile));
  ASSERT_TRUE(shown);
  EXPECT_TRUE(fs::exists(program.YearPath(2006)));
  const auto texts = ShownTexts(program.messages, kLogFailedHead);
  ASSERT_EQ(texts.size(), 3u) << ::testing::PrintToString(texts);
  EXPECT_EQ(texts[1], kLogFailedHead);
  EXPECT_EQ(texts[2], "年度文件“" + program.YearPath(2006) +
                          "” 创建成功！\n\n要执行2005─→2006年数据结转吗？");
  EXPECT_EQ(listed, (std::vector<int>{2005, 2006}));
}

TEST(YearToolsWithBusyLog, ACompactedYearFileIsReported) {
  RunningProgram program;
  program.MakeYear(2005);
  ASSERT_TRUE(program.Start(2005));
  platform::db::Database* db = program.app.GetYearDatabase();
  qzshell_test::LeaveFreePages(db, 200);
  const auto before = fs::file_size(program.YearPath(2005));
  program.messages.shown.clear();
  {
    BusyLog busy(program.app.m_logDb);
    program.app.dispatchCommand(qz_cmd::kCompactYearFile);
  }
  const auto texts = ShownTexts(program.messages, kLogFailedHead);
  ASSERT_EQ(texts.size(), 2u) << ::testing::PrintToString(texts);
  EXPECT_EQ(texts[0], kLogFailedHead);
  EXPECT_NE(texts[1].find("当前年度文件：“" + db->name() + "”\n\t整理前："), std::string::npos)
      << texts[1];
  EXPECT_LT(fs::file_size(program.YearPath(2005)), before);
  EXPECT_TRUE(db->isOpen());
  EXPECT_EQ(DaoQueryInt(db, "Select Count(*) From OPR"), 2);
}

}  // namespace year_tools_log_busy_test
