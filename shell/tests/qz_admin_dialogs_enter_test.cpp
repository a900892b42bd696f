// Enter in the small administration dialogs, opened from the running
// program's menu as a user opens them: the operator, password, year-file
// information and check-topic dialogs take Enter as their OK button, with
// the same checks and refusals, and nothing typed is lost by it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <string>
#include <vector>

#include "foundation/dao_query.h"
#include "shell/qz_operator.h"
#include "shell/qz_operator_dlg.h"
#include "shell/qz_relation_dlg.h"
#include "shell/qz_year_info_dlg.h"
#include "shell/tests/year_tools_fixture.h"
#include "ui/qz_edit.h"
#include "ui/qz_list_commands.h"

namespace admin_enter_test {

using qzshell_test::RunningProgram;
using qzshell_test::WhenShown;

// Types `text` into the dialog's edit `id` in place of what it holds, then
// presses Enter there.
void TypeAndEnter(CQzDlg* dlg, int id, const std::string& text) {
  QWidget* edit = dlg->GetDlgItem(id);
  qzprog::TypeInto(edit, text);
  ASSERT_TRUE(edit->hasFocus()) << id;
  QTest::keyClick(edit, Qt::Key_Return);
}

// Cancels the dialog when a step left it open (Enter did not close it), so
// that the run it belongs to ends.
void CloseIfOpen(CQzDlg* dlg) {
  if (QApplication::activeModalWidget() == dlg) dlg->reject();
}

class AdminDialogsEnter : public ::testing::Test {
 protected:
  void SetUp() override { program.MakeYear(2006); }
  platform::db::Database* Year() { return program.app.m_env.GetDatabase(); }
  std::string Scalar(const std::string& sql) { return DaoQueryString(Year(), sql); }

  RunningProgram program;
};

TEST_F(AdminDialogsEnter, OperatorDialogSavesOnEnterAfterItsChecks) {
  ASSERT_TRUE(program.Start(2006));
  bool shown = false;
  WhenShown<CQzOperatorDlg>([&](CQzOperatorDlg* dlg) {
    shown = true;
    int round = 0;
    std::function<void(CQzOperatorEditDlg*)> step = [&](CQzOperatorEditDlg* edit) {
      if (++round > 1) {
        edit->reject();  // the next new operator is not wanted
        return;
      }
      EXPECT_EQ(edit->GetDlgItemText(CQzOperatorEditDlg::IDC_CODE), "103");
      // A code below 101 is refused as OK refuses it; the dialog stays.
      TypeAndEnter(edit, CQzOperatorEditDlg::IDC_CODE, "100");
      EXPECT_EQ(program.LastMessage(), "代码应不小于101，请重输！");
      EXPECT_TRUE(edit->isVisible());
      EXPECT_TRUE(edit->GetDlgItem(CQzOperatorEditDlg::IDC_CODE)->hasFocus());
      qzprog::TypeInto(edit->GetDlgItem(CQzOperatorEditDlg::IDC_NAME), "王五");
      WhenShown<CQzOperatorEditDlg>(step);
      TypeAndEnter(edit, CQzOperatorEditDlg::IDC_CODE, "105");
      EXPECT_FALSE(edit->isVisible());
      CloseIfOpen(edit);
    };
    WhenShown<CQzOperatorEditDlg>(step);
    dlg->m_pOperators->OnCommand(qz_list_cmd::kNew);
    EXPECT_EQ(round, 2);
    dlg->EndDialog(IDCANCEL);
  });
  ASSERT_TRUE(program.Trigger(qz_cmd::kOperators));
  ASSERT_TRUE(shown);
  EXPECT_EQ(Scalar("Select RTrim(NA) From OPR Where OPNO='105'"), "王五");
  EXPECT_EQ(DaoQueryInt(Year(), "Select Count(*) From OPR Where OPNO='100'"), 0);
}

TEST_F(AdminDialogsEnter, PasswordDialogTakesEnterAsOkButMovesOnFromTheNewPassword) {
  ASSERT_TRUE(program.Start(2006));
  const std::string before = Scalar("Select RTrim(PSD) From OPR Where OPNO='101'");
  bool shown = false;
  WhenShown<CQzPasswordDlg>([&](CQzPasswordDlg* dlg) {
    shown = true;
    // A wrong old password is refused on Enter as on OK.
    TypeAndEnter(dlg, CQzPasswordDlg::IDC_PASSWORD, "x");
    EXPECT_EQ(program.LastMessage(), "老口令校验不能通过！");
    ASSERT_EQ(dlg->m_nPhase, 0);
    // The right one (none) asks for the new password.
    TypeAndEnter(dlg, CQzPasswordDlg::IDC_PASSWORD, "");
    ASSERT_EQ(dlg->m_nPhase, 1);
    EXPECT_TRUE(dlg->GetDlgItem(CQzPasswordDlg::IDC_PASSWORD)->hasFocus());
    // Enter in the new password goes on to its confirmation, also when it is
    // empty: a second Enter does not store the empty password unasked.
    QTest::keyClick(dlg->GetDlgItem(CQzPasswordDlg::IDC_PASSWORD), Qt::Key_Return);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_TRUE(dlg->GetDlgItem(CQzPasswordDlg::IDC_CONFIRM)->hasFocus());
    TypeAndEnter(dlg, CQzPasswordDlg::IDC_PASSWORD, "abc");
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_TRUE(dlg->GetDlgItem(CQzPasswordDlg::IDC_CONFIRM)->hasFocus());
    // Enter in the confirmation is OK: stored, said, closed.
    TypeAndEnter(dlg, CQzPasswordDlg::IDC_CONFIRM, "abc");
    EXPECT_EQ(program.LastMessage(), "您的口令设置成功，请牢记之！");
    EXPECT_FALSE(dlg->isVisible());
    CloseIfOpen(dlg);
  });
  ASSERT_TRUE(program.Trigger(qz_cmd::kPassword));
  ASSERT_TRUE(shown);
  const std::string after = Scalar("Select RTrim(PSD) From OPR Where OPNO='101'");
  EXPECT_NE(after, before);
  EXPECT_TRUE(QzComparePassword("abc", after));
}

TEST_F(AdminDialogsEnter, YearInfoDialogStoresOnEnterAfterItsChecks) {
  ASSERT_TRUE(program.Start(2006));
  bool shown = false;
  WhenShown<CQzYearInfoDlg>([&](CQzYearInfoDlg* dlg) {
    shown = true;
    qzprog::TypeInto(dlg->GetDlgItem(CQzYearInfoDlg::IDC_UNIT), "甲公司");
    qzprog::TypeInto(dlg->GetDlgItem(CQzYearInfoDlg::IDC_LEGAL), "张三");
    // An empty supervisor is refused as OK refuses it; the dialog stays.
    TypeAndEnter(dlg, CQzYearInfoDlg::IDC_SUPERVISOR, "");
    EXPECT_EQ(program.LastMessage(), "业务主管名不能为空！");
    EXPECT_TRUE(dlg->isVisible());
    TypeAndEnter(dlg, CQzYearInfoDlg::IDC_SUPERVISOR, "李四");
    EXPECT_FALSE(dlg->isVisible());
    CloseIfOpen(dlg);
  });
  ASSERT_TRUE(program.Trigger(qz_cmd::kYearFileInfo));
  ASSERT_TRUE(shown);
  EXPECT_EQ(Scalar("Select RTrim(NA) From SYSTAB"), "甲公司");
  EXPECT_EQ(Scalar("Select RTrim(T1) From SYSTAB"), "张三");
  EXPECT_EQ(Scalar("Select RTrim(KJ) From SYSTAB"), "李四");
}

// A topic without a name or without a formula is refused, by Enter and by the
// OK button alike; what was typed stays in the dialog.
TEST_F(AdminDialogsEnter, TopicDialogStoresOnEnterAndRefusesAnEmptyTopic) {
  // Operator 102 of a new year file holds the rights of the checks.
  ASSERT_TRUE(program.Start(2006, "102"));
  bool shown = false;
  WhenShown<CQzRelationDlg>([&](CQzRelationDlg* dlg) {
    shown = true;
    int round = 0;
    std::function<void(CQzRelationItemDlg*)> step = [&](CQzRelationItemDlg* item) {
      if (++round > 1) {
        item->reject();
        return;
      }
      EXPECT_EQ(item->GetDlgItemText(CQzRelationItemDlg::IDC_NUMBER), "1");
      // Enter at once, and OK clicked with only a formula: refused.
      QWidget* number = item->GetDlgItem(CQzRelationItemDlg::IDC_NUMBER);
      number->setFocus();
      QTest::keyClick(number, Qt::Key_Return);
      EXPECT_EQ(program.LastMessage(), "主题不能为空！");
      EXPECT_TRUE(item->isVisible());
      EXPECT_TRUE(item->GetDlgItem(CQzRelationItemDlg::IDC_TOPIC)->hasFocus());
      qzprog::TypeInto(item->GetDlgItem(CQzRelationItemDlg::IDC_FORMULA), "1+1");
      qzprog::TypeInto(item->GetDlgItem(CQzRelationItemDlg::IDC_TOPIC), "   ");
      program.messages.shown.clear();
      QTest::mouseClick(item->Item<QPushButton>(IDOK), Qt::LeftButton);
      EXPECT_EQ(program.LastMessage(), "主题不能为空！");
      EXPECT_TRUE(item->isVisible());
      EXPECT_EQ(item->GetDlgItemText(CQzRelationItemDlg::IDC_FORMULA), "1+1");
      // A topic without its formula, Enter pressed after the topic: refused,
      // the focus on the formula and the topic kept.
      qzprog::TypeInto(item->GetDlgItem(CQzRelationItemDlg::IDC_FORMULA), " ");
      program.messages.shown.clear();
      TypeAndEnter(item, CQzRelationItemDlg::IDC_TOPIC, "两数相加");
      EXPECT_EQ(program.LastMessage(), "公式不能为空！");
      EXPECT_TRUE(item->isVisible());
      EXPECT_TRUE(item->GetDlgItem(CQzRelationItemDlg::IDC_FORMULA)->hasFocus());
      EXPECT_EQ(item->GetDlgItemText(CQzRelationItemDlg::IDC_TOPIC), "两数相加");
      qzprog::TypeInto(item->GetDlgItem(CQzRelationItemDlg::IDC_FORMULA), "1+1");
      // With a topic and a formula, Enter stores it.
      WhenShown<CQzRelationItemDlg>(step);
      TypeAndEnter(item, CQzRelationItemDlg::IDC_TOPIC, "两数相加");
      EXPECT_FALSE(item->isVisible());
      CloseIfOpen(item);
    };
    WhenShown<CQzRelationItemDlg>(step);
    dlg->List()->OnCommand(qz_list_cmd::kNew);
    EXPECT_EQ(round, 2);
    dlg->EndDialog(IDCANCEL);
  });
  ASSERT_TRUE(program.Trigger(qz_cmd::kRelationCheck));
  ASSERT_TRUE(shown);
  EXPECT_EQ(Scalar("Select RTrim(CsNa) From SysCsTab Where Cs=9005"), "两数相加");
  EXPECT_EQ(Scalar("Select RTrim(CsVal) From SysCsTab Where Cs=9005"), "1+1");
  EXPECT_EQ(DaoQueryInt(Year(), "Select Count(*) From SysCsTab Where Cs=9005"), 1);
}

}  // namespace admin_enter_test
