// Questions before a delete of the administration dialogs default to No:
// Enter on the question (its default button) keeps what it asks about, and
// only Yes deletes.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QTest>

#include <filesystem>

#include "foundation/dao_query.h"
#include "foundation/tests/temp_home.h"
#include "platform/services/fakes.h"
#include "shell/qz_book_dir_tree.h"
#include "shell/qz_lv_app.h"
#include "shell/qz_open_data_dlg.h"
#include "shell/qz_relation_dlg.h"
#include "shell/tests/year_file.h"
#include "shell/tests/year_tools_fixture.h"
#include "ui/qz_list_commands.h"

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

// The topic selected goes only on Yes; Enter on the question keeps it.
TEST(DeleteQuestionDefault, RelationTopicStaysOnTheDefaultButton) {
  qzshell_test::RunningProgram program;
  program.MakeYear(2006);
  qzshell_test::Execute(program.YearPath(2006),
                        {"Insert Into SysCsTab(CS,CSN,CSNA,CSVAL) Values(9005,1,'满足','1')",
                         "Insert Into SysCsTab(CS,CSN,CSNA,CSVAL) Values(9005,2,'不满足','0.05')"});
  ASSERT_TRUE(program.Start(2006, "102"));
  const auto topics = [&] {
    return DaoQueryInt(program.app.m_env.GetDatabase(),
                       "Select Count(*) From SysCsTab Where Cs=9005");
  };
  bool shown = false;
  qzshell_test::WhenShown<CQzRelationDlg>([&](CQzRelationDlg* dlg) {
    shown = true;
    CQzRelationList* list = dlg->List();
    ASSERT_EQ(list->GetItemCount(), 2);
    list->ClearSelection();
    list->SetItemSelected(1, true);
    list->setFocus();
    program.messages.shown.clear();
    ASSERT_TRUE(list->OnCommand(qz_list_cmd::kDelete));
    ASSERT_EQ(program.messages.shown.size(), 1u);
    EXPECT_EQ(program.messages.shown[0].text, "真的以删除此主题吗？");
    EXPECT_TRUE(AnswersNoByDefault(program.messages.shown[0]));
    EXPECT_EQ(topics(), 2);
    program.messages.queueAnswer(platform::MsgAnswer::Yes);
    ASSERT_TRUE(list->OnCommand(qz_list_cmd::kDelete));
    EXPECT_EQ(topics(), 1);
    EXPECT_EQ(
        DaoQueryInt(program.app.m_env.GetDatabase(), "Select Max(CsN) From SysCsTab Where Cs=9005"),
        1);
    dlg->EndDialog(IDCANCEL);
  });
  ASSERT_TRUE(program.Trigger(qz_cmd::kRelationCheck));
  EXPECT_TRUE(shown);
}

}  // namespace
