// The operators window opened from the running program's menu: what the
// main window shows of the logged-in operator follows his changes.

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QTest>

#include <string>
#include <vector>

#include "foundation/qz_data.h"
#include "platform/framework/main_frame.h"
#include "shell/qz_operator.h"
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
    qzshell_test::RenameFirstOperator(dlg, "张总");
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

// The system operator gives operator 102 a new password from another
// program while 102 is logged in here. His own password dialog asks for the
// password as stored now: the one he logged in with is refused and cannot
// take the new one away; the new one lets him choose his own.
TEST(OperatorsInTheProgram, APasswordChangedInAnotherProgramIsTheOldPasswordAsked) {
  qzshell_test::RunningProgram program;
  program.MakeYear(2006);
  const std::string path = program.YearPath(2006);
  auto setPassword = [&](const std::string& password) {
    qzshell_test::Execute(path, {"Update OPR Set PSD=" + SqlQuote(QzMakeStoredPassword(password)) +
                                 " Where OPNO='102'"});
  };
  setPassword("old1");
  ASSERT_TRUE(program.Start(2006, "102"));
  setPassword("new2");
  auto storedIs = [&](const std::string& password) {
    QzOperatorRec rec;
    return rec.Read("102", program.app.m_env.GetDatabase()) &&
           QzComparePassword(password, rec.strPassword);
  };
  // Types `texts` into the password fields of each phase, pressing OK after
  // each; the phase reached and whether the dialog closed with OK.
  auto change = [&](std::vector<std::vector<std::string>> phases, int* phase, bool* ok) {
    WhenShown<CQzPasswordDlg>([phases, phase, ok](CQzPasswordDlg* dlg) {
      for (const auto& texts : phases) {
        const int ids[] = {CQzPasswordDlg::IDC_PASSWORD, CQzPasswordDlg::IDC_CONFIRM};
        for (std::size_t i = 0; i < texts.size() && i < 2; ++i)
          QTest::keyClicks(dlg->GetDlgItem(ids[i]), QString::fromStdString(texts[i]));
        qzprog::Click(dlg, IDOK);
        if (!dlg->isVisible()) break;
      }
      *phase = dlg->m_nPhase;
      *ok = dlg->result() == IDOK;
      if (dlg->isVisible()) dlg->reject();
    });
    ASSERT_TRUE(program.Trigger(qz_cmd::kPassword));
  };

  int phase = -1;
  bool ok = false;
  change({{"old1"}}, &phase, &ok);
  EXPECT_EQ(phase, 0);
  EXPECT_EQ(program.LastMessage(), "老口令校验不能通过！");
  change({{"old1"}, {"mine3", "mine3"}}, &phase, &ok);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(storedIs("new2"));

  program.messages.shown.clear();
  change({{"new2"}, {"mine3", "mine3"}}, &phase, &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(program.LastMessage(), "您的口令设置成功，请牢记之！");
  EXPECT_TRUE(storedIs("mine3"));
}

}  // namespace operator_program_test
