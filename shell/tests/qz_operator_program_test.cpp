// The operators window opened from the running program's menu: what the
// main window shows of the logged-in operator follows his changes.

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>

#include "platform/framework/main_frame.h"
#include "shell/qz_operator_dlg.h"
#include "shell/tests/operator_edit.h"
#include "shell/tests/year_tools_fixture.h"
#include "ui/qz_list_commands.h"

namespace operator_program_test {

using qzshell_test::WhenShown;

// The system operator renames himself: the status bar names him at once.
TEST(OperatorsInTheProgram, RenamingTheLoggedInOperatorShowsTheNewNameAtOnce) {
  qzshell_test::RunningProgram program;
  program.MakeYear(2006);
  ASSERT_TRUE(program.Start(2006));
  auto* pane = program.app.GetMainFrame()->findChild<QLabel*>("operatorPane");
  ASSERT_NE(pane, nullptr);
  ASSERT_EQ(pane->text(), QStringLiteral("操作：101,管理员"));
  bool shown = false;
  WhenShown<CQzOperatorDlg>([&](CQzOperatorDlg* dlg) {
    shown = true;
    CQzOperatorList* list = dlg->m_pOperators;
    int runs = 0;
    list->m_fnRunEdit = qzshell_test::TypeOnce("", "张总", &runs);
    list->ClearSelection();
    list->SetItemSelected(0, true);
    list->OnCommand(qz_list_cmd::kModify);
    dlg->EndDialog(IDCANCEL);
  });
  ASSERT_TRUE(program.Trigger(qz_cmd::kOperators));
  ASSERT_TRUE(shown);
  EXPECT_EQ(program.app.m_env.GetOperatorName(), "张总");
  EXPECT_EQ(pane->text(), QStringLiteral("操作：101,张总"));
}

// An operator whose name looks like markup is named in the status bar by
// its characters.
TEST(OperatorsInTheProgram, ANameThatLooksLikeMarkupIsShownAsWritten) {
  qzshell_test::RunningProgram program;
  program.MakeYear(2006);
  ASSERT_TRUE(program.Start(2006));
  auto* pane = program.app.GetMainFrame()->findChild<QLabel*>("operatorPane");
  ASSERT_NE(pane, nullptr);
  bool shown = false;
  WhenShown<CQzOperatorDlg>([&](CQzOperatorDlg* dlg) {
    shown = true;
    CQzOperatorList* list = dlg->m_pOperators;
    int runs = 0;
    list->m_fnRunEdit = qzshell_test::TypeOnce("", "<b>张三", &runs);
    list->ClearSelection();
    list->SetItemSelected(0, true);
    list->OnCommand(qz_list_cmd::kModify);
    dlg->EndDialog(IDCANCEL);
  });
  ASSERT_TRUE(program.Trigger(qz_cmd::kOperators));
  ASSERT_TRUE(shown);
  ASSERT_EQ(program.app.m_env.GetOperatorName(), "<b>张三");
  const QString written = QStringLiteral("操作：101,<b>张三");
  EXPECT_EQ(pane->text(), written);
  // The pane draws the same as a label of plain characters.
  QLabel plain;
  plain.setTextFormat(Qt::PlainText);
  plain.setFont(pane->font());
  plain.setPalette(pane->palette());
  plain.setAlignment(pane->alignment());
  plain.setText(written);
  plain.resize(pane->size());
  const auto drawn = [](QLabel* label) {
    QImage image(label->size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    label->render(&image, {}, {}, QWidget::DrawChildren);
    return image;
  };
  EXPECT_TRUE(drawn(pane) == drawn(&plain));
}

}  // namespace operator_program_test
