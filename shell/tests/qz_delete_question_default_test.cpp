// Questions before a delete of the administration dialogs default to No:
// Enter on the question (its default button) keeps what it asks about, and
// only Yes deletes.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QTest>

#include <filesystem>

#include "foundation/tests/temp_home.h"
#include "platform/services/fakes.h"
#include "shell/qz_book_dir_tree.h"
#include "shell/qz_lv_app.h"
#include "shell/qz_open_data_dlg.h"
#include "shell/tests/year_file.h"

namespace {

namespace fs = std::filesystem;

bool AnswersNoByDefault(const platform::MessageRequest& request) {
  return platform::defaultAnswer(request.buttons, request.defaultButton) == platform::MsgAnswer::No;
}

TEST(DeleteQuestionDefault, YearFileOfTheOpenDialogStaysOnTheDefaultButton) {
  TempHome home;
  platform::RecordingMessageService messages;
  platform::ScopedMessageService scoped{&messages};
  CQzlvApp app;
  QzSetApp(&app);
  const std::string root = home.home() + "/账套";
  const std::string file = root + "/单位/2025.lvd";
  fs::create_directories(root + "/单位");
  qzshell_test::MakeYearFile(file, 2025);
  {
    CQzOpenDataDlg dlg("101", file, root);
    dlg.show();
    ASSERT_EQ(fs::path(dlg.GetSelectedFile()), fs::path(file));
    ASSERT_EQ(dlg.Operators()->currentIndex(), 0);  // 101, no password

    // Delete in the tree; the question is answered with its default button.
    dlg.Tree()->setFocus();
    QTest::keyClick(dlg.Tree(), Qt::Key_Delete);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "真的要删除下列数据文件吗？\n\t" + file);
    EXPECT_TRUE(AnswersNoByDefault(messages.shown[0]));
    EXPECT_TRUE(fs::exists(file));

    // Yes deletes it.
    messages.queueAnswer(platform::MsgAnswer::Yes);
    QTest::keyClick(dlg.Tree(), Qt::Key_Delete);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(messages.texts().back(), "下列数据文件已被删除！\n\t" + file);
  }
  QzSetApp(nullptr);
}

}  // namespace
