// Data-relation checks, dialog 797 and its topic dialog 798, opened by the
// command from the running program's main window.

#include "shell/qz_relation_dlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QPushButton>
#include <QTest>

#include "foundation/dao_query.h"
#include "platform/db/recordset.h"
#include "shell/tests/year_tools_fixture.h"
#include "ui/qz_edit.h"
#include "ui/qz_list_commands.h"
#include "ui/qz_var_dlg.h"

namespace {

using qzshell_test::RunningProgram;
using qzshell_test::TypeThroughIme;
using qzshell_test::WhenShown;

class RelationDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    program.MakeYear(2006);
    qzshell_test::Execute(program.YearPath(2006),
                          {"Insert Into SysCsTab(CS,CSN,CSNA,CSVAL) Values(9005,1,'满足','1')",
                           "Insert Into SysCsTab(CS,CSN,CSNA,CSVAL) Values(9005,2,'不满足','0.05')",
                           "Insert Into SysCsTab(CS,CSN,CSNA,CSVAL) Values(9005,4,'错误','1+*')",
                           "Insert Into OPR(OPNO,NA,PSD) Values('103','检测员','')",
                           "Insert Into PWR(OPNO,PWR) Values('103','0003')"});
  }
  int Topics() {
    return DaoQueryInt(program.app.m_env.GetDatabase(), "Select Count(*) From SysCsTab Where Cs=9005");
  }
  RunningProgram program;
};

TEST_F(RelationDialog, ChecksEditsCopiesAndPastesTopics) {
  ASSERT_TRUE(program.Start(2006, "102"));
  bool shown = false;
  WhenShown<CQzRelationDlg>([&](CQzRelationDlg* dlg) {
    shown = true;
    CQzRelationList* list = dlg->List();
    ASSERT_EQ(list->GetItemCount(), 3);
    EXPECT_EQ(list->GetItemText(2, 0), "4");
    EXPECT_EQ(list->GetItemText(1, 1), "不满足");
    EXPECT_EQ(dlg->Month()->count(), 12);
    EXPECT_EQ(dlg->Month()->itemText(0), QStringLiteral("1  月"));
    // The general variables were made for the formulas.
    EXPECT_GT(DaoQueryInt(program.app.m_env.GetDatabase(), "Select Count(*) From QzVar Where nSoft=0"), 0);

    // Nothing selected: every topic is evaluated.
    QTest::mouseClick(dlg->Item<QPushButton>(IDOK), Qt::LeftButton);
    EXPECT_EQ(dlg->ResultOf(1), CQzRelationDlg::kMet);
    EXPECT_EQ(dlg->ResultOf(2), CQzRelationDlg::kNotMet);
    EXPECT_EQ(dlg->ResultOf(4), CQzRelationDlg::kFailed);
    EXPECT_TRUE(dlg->isVisible());
    dlg->grab().save("/tmp/qz_relation_dlg.png");

    // A number that exists is refused in the topic dialog.
    list->ClearSelection();
    list->SetItemSelected(0, true);
    WhenShown<CQzRelationItemDlg>([&](CQzRelationItemDlg* item) {
      EXPECT_EQ(item->windowTitle(), QStringLiteral("修改数据关系检测主题"));
      EXPECT_EQ(item->GetDlgItemText(CQzRelationItemDlg::IDC_FORMULA), "1");
      item->grab().save("/tmp/qz_relation_item_dlg.png");
      TypeThroughIme(item, CQzRelationItemDlg::IDC_NUMBER, "2");
      QTest::mouseClick(item->Item<QPushButton>(IDOK), Qt::LeftButton);
      EXPECT_EQ(program.LastMessage(), "此序号的主题已存在！");
      TypeThroughIme(item, CQzRelationItemDlg::IDC_NUMBER, "9");
      QTest::mouseClick(item->Item<QPushButton>(IDOK), Qt::LeftButton);
    });
    ASSERT_TRUE(list->OnCommand(qz_list_cmd::kModify));
    EXPECT_EQ(list->GetItemText(2, 0), "9");
    EXPECT_EQ(list->SelectedNumbers(), (std::vector<int>{9}));
    // The result follows the topic's number: 9 is a new number, not checked.
    EXPECT_EQ(dlg->ResultOf(9), CQzRelationDlg::kNotChecked);

    // New topics until cancelled; the number proposed is the largest + 1.
    int round = 0;
    std::function<void(CQzRelationItemDlg*)> step = [&](CQzRelationItemDlg* item) {
      if (++round == 1) {
        EXPECT_EQ(item->GetDlgItemText(CQzRelationItemDlg::IDC_NUMBER), "10");
        TypeThroughIme(item, CQzRelationItemDlg::IDC_TOPIC, "新主题");
        TypeThroughIme(item, CQzRelationItemDlg::IDC_FORMULA, "2*3");
        QTest::mouseClick(item->Item<QPushButton>(IDOK), Qt::LeftButton);
        WhenShown<CQzRelationItemDlg>(step);
      } else {
        item->EndDialog(IDCANCEL);
      }
    };
    WhenShown<CQzRelationItemDlg>(step);
    ASSERT_TRUE(list->OnCommand(qz_list_cmd::kNew));
    EXPECT_EQ(round, 2);
    EXPECT_EQ(Topics(), 4);

    // Copy three topics, paste them as three new ones after the largest.
    list->ClearSelection();
    for (int row : {0, 1, 2}) list->SetItemSelected(row, true);
    ASSERT_TRUE(list->OnCommand(qz_list_cmd::kCopy));
    ASSERT_TRUE(list->OnCommand(qz_list_cmd::kPaste));
    EXPECT_EQ(Topics(), 7);
    EXPECT_EQ(list->SelectedNumbers(), (std::vector<int>{11, 12, 13}));
    // Rows by number: 2, 4, 9, 10, then the copies of 2, 4 and 9.
    EXPECT_EQ(list->GetItemText(4, 1), "不满足");
    EXPECT_EQ(list->GetItemText(5, 2), "1+*");
    EXPECT_EQ(list->GetItemText(6, 2), "1");

    // With two selected only those two are evaluated.
    list->ClearSelection();
    list->SetItemSelected(4, true);
    list->SetItemSelected(6, true);
    ASSERT_TRUE(list->OnCommand(qz_list_cmd::kOpen));
    EXPECT_EQ(dlg->ResultOf(11), CQzRelationDlg::kNotMet);
    EXPECT_EQ(dlg->ResultOf(12), CQzRelationDlg::kNotChecked);
    EXPECT_EQ(dlg->ResultOf(13), CQzRelationDlg::kMet);

    // Delete after the question.
    list->ClearSelection();
    list->SetItemSelected(3, true);
    program.messages.queueAnswer(platform::MsgAnswer::Yes);
    ASSERT_TRUE(list->OnCommand(qz_list_cmd::kDelete));
    EXPECT_EQ(Topics(), 6);
    QTest::mouseClick(dlg->Item<QPushButton>(IDCANCEL), Qt::LeftButton);
  });
  ASSERT_TRUE(program.Trigger(qz_cmd::kRelationCheck));
  EXPECT_TRUE(shown);
}

// A formula pasted (Ctrl+V) that would pass the formula field's 200 bytes is
// refused whole with a message giving the limit, as a formula cut short
// could check something else; the topic keeps its formula.
// Another program changes a topic's text or formula while its dialog is
// open; the user changes the other one and confirms: nothing is written,
// the dialog stays open and says why. Typed the same as the other program
// stored, the change goes through.
TEST_F(RelationDialog, ATopicChangedElsewhereIsNotSetBack) {
  ASSERT_TRUE(program.Start(2006, "102"));
  const std::string refusal =
      "没有存盘：您打开此主题之后，它已在别处（另一个窗口或另一个程序）被修改并存了盘。"
      "为免覆盖那些修改，本次什么也没有写。\n请取消后重新打开此主题，再修改。";
  struct Case {
    const char* change;  // what the other program does meanwhile
    int edit;            // the field the user changes
    const char* typed;
    bool refused;
    const char* stored;  // topic|formula of topic 1 afterwards
  };
  const Case cases[] = {
      {"Update SysCsTab Set CsVal='2' Where Cs=9005 And CsN=1", CQzRelationItemDlg::IDC_TOPIC,
       "满足了", true, "满足|2"},
      {"Update SysCsTab Set CsNa='总是满足' Where Cs=9005 And CsN=1",
       CQzRelationItemDlg::IDC_FORMULA, "3", true, "总是满足|1"},
      {"Update SysCsTab Set CsNa='总是满足' Where Cs=9005 And CsN=1", CQzRelationItemDlg::IDC_TOPIC,
       "总是满足", false, "总是满足|1"},
  };
  platform::db::Database* db = program.app.m_env.GetDatabase();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    db->execute("Update SysCsTab Set CsNa='满足',CsVal='1' Where Cs=9005 And CsN=1");
    bool shown = false;
    WhenShown<CQzRelationDlg>([&](CQzRelationDlg* dlg) {
      CQzRelationList* list = dlg->List();
      list->ClearSelection();
      list->SetItemSelected(0, true);
      WhenShown<CQzRelationItemDlg>([&](CQzRelationItemDlg* item) {
        shown = true;
        qzshell_test::Execute(program.YearPath(2006), {c.change});
        TypeThroughIme(item, c.edit, c.typed);
        QTest::mouseClick(item->Item<QPushButton>(IDOK), Qt::LeftButton);
        EXPECT_EQ(item->isVisible(), c.refused);
        if (c.refused) {
          EXPECT_EQ(program.LastMessage(), refusal);
        }
        if (item->isVisible()) item->reject();
      });
      list->OnCommand(qz_list_cmd::kModify);
      dlg->reject();
    });
    ASSERT_TRUE(program.Trigger(qz_cmd::kRelationCheck));
    ASSERT_TRUE(shown);
    EXPECT_EQ(DaoQueryString(db, "Select Max(CsNa) From SysCsTab Where Cs=9005 And CsN=1") + "|" +
                  DaoQueryString(db, "Select Max(CsVal) From SysCsTab Where Cs=9005 And CsN=1"),
              c.stored);
  }
}

TEST_F(RelationDialog, AFormulaPastedOverTheFieldWidthIsRefusedWhole) {
  ASSERT_TRUE(program.Start(2006, "102"));
  std::string shownFormula;
  bool shown = false;
  WhenShown<CQzRelationDlg>([&](CQzRelationDlg* dlg) {
    shown = true;
    CQzRelationList* list = dlg->List();
    list->ClearSelection();
    list->SetItemSelected(0, true);
    WhenShown<CQzRelationItemDlg>([&](CQzRelationItemDlg* item) {
      auto* formula = item->Item<CQzEdit>(CQzRelationItemDlg::IDC_FORMULA);
      formula->setFocus();
      formula->selectAll();
      QApplication::clipboard()->setText(QStringLiteral("1") + QStringLiteral("+1").repeated(100));
      QTest::keyClick(formula, Qt::Key_V, Qt::ControlModifier);
      shownFormula = formula->GetWindowText();
      QTest::mouseClick(item->Item<QPushButton>(IDOK), Qt::LeftButton);
    });
    EXPECT_TRUE(list->OnCommand(qz_list_cmd::kModify));
    EXPECT_EQ(list->GetItemText(0, 2), "1");
    QTest::mouseClick(dlg->Item<QPushButton>(IDCANCEL), Qt::LeftButton);
  });
  ASSERT_TRUE(program.Trigger(qz_cmd::kRelationCheck));
  EXPECT_TRUE(shown);
  EXPECT_EQ(shownFormula, "1");
  EXPECT_EQ(program.LastMessage(),
            "文字太长，未能放入：最多200个字节（一个汉字占两个字节），放入后有201个字节！");
}

TEST_F(RelationDialog, WithoutTheEditingRightTopicsAreOnlyChecked) {
  ASSERT_TRUE(program.Start(2006, "103"));
  ASSERT_TRUE(program.app.HasPower("0003"));
  ASSERT_FALSE(program.app.HasPower("0004"));
  bool shown = false;
  WhenShown<CQzRelationDlg>([&](CQzRelationDlg* dlg) {
    shown = true;
    CQzRelationList* list = dlg->List();
    EXPECT_FALSE(dlg->GetDlgItem(CQzRelationDlg::IDC_VARIABLES)->isEnabled());
    list->SetItemSelected(0, true);
    EXPECT_TRUE(list->OnCommand(qz_list_cmd::kCopy));
    for (int id : {qz_list_cmd::kNew, qz_list_cmd::kModify, qz_list_cmd::kDelete, qz_list_cmd::kPaste}) {
      EXPECT_FALSE(list->IsCommandEnabled(id)) << id;
      program.messages.queueAnswer(platform::MsgAnswer::Yes);
      list->OnCommand(id);  // refused again by the operation itself
    }
    EXPECT_EQ(Topics(), 3);
    EXPECT_TRUE(list->OnCommand(qz_list_cmd::kOpen));
    EXPECT_EQ(dlg->ResultOf(1), CQzRelationDlg::kMet);
    dlg->EndDialog(IDCANCEL);
  });
  ASSERT_TRUE(program.Trigger(qz_cmd::kRelationCheck));
  EXPECT_TRUE(shown);
}

// Another program changes the general variables while the variable table
// is open; the user deletes another variable and confirms: nothing is
// written, the table stays open and says why. Where the other program made
// the same change, the confirm goes through.
TEST_F(RelationDialog, VariablesChangedElsewhereAreNotSetBack) {
  ASSERT_TRUE(program.Start(2006, "102"));
  const std::string refusal =
      "没有存盘：您打开变量表之后，它已在别处（另一个窗口或另一个程序）被修改并存了盘。"
      "为免覆盖那些修改，本次什么也没有写。\n请取消后重新打开变量表，再修改。";
  struct Case {
    const char* change;  // what the other program does meanwhile
    bool refused;
    const char* stored;  // the general variables afterwards
  };
  const Case cases[] = {
      {"Update QzVar Set SEXP='pzt(2)' Where nSoft=0 And SVAR='#y'", true,
       "#y|pzt(2) #y1|\"1:\"+str(pzt(1)) #z|zw() "},
      {"Insert Into QzVar(nSoft,nNo,SVAR,SEXP,SNOTE,NTYPE) Values(0,0,'#w','1','',4)", true,
       "#w|1 #y|pzt(1) #y1|\"1:\"+str(pzt(1)) #z|zw() "},
      {"Delete From QzVar Where nSoft=0 And SVAR='#z'", false, "#y|pzt(1) #y1|\"1:\"+str(pzt(1)) "},
  };
  platform::db::Database* db = program.app.m_env.GetDatabase();
  const auto stored = [&] {
    std::string text;
    platform::db::Recordset rs(*db);
    rs.open("Select Rtrim(SVAR),Rtrim(SEXP) From QzVar Where nSoft=0 Order By SVAR");
    for (; !rs.isEof(); rs.moveNext()) text += rs.getText(0) + "|" + rs.getText(1) + " ";
    return text;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    db->execute("Delete From QzVar Where nSoft=0");
    CQzVarSet defaults;
    defaults.SetDefault();
    defaults.Save(db);
    bool shown = false;
    WhenShown<CQzRelationDlg>([&](CQzRelationDlg* dlg) {
      WhenShown<CQzVarTableDlg>([&](CQzVarTableDlg* table) {
        shown = true;
        ASSERT_EQ(table->m_pList->GetItemText(2, 0), "#z");
        table->m_pList->ClearSelection();
        table->m_pList->SetItemSelected(2, true);
        QTest::mouseClick(table->Item<QPushButton>(CQzVarTableDlg::kDelete), Qt::LeftButton);
        qzshell_test::Execute(program.YearPath(2006), {c.change});
        QTest::mouseClick(table->Item<QPushButton>(IDOK), Qt::LeftButton);
        EXPECT_EQ(table->isVisible(), c.refused);
        if (c.refused) {
          EXPECT_EQ(program.LastMessage(), refusal);
        }
        if (table->isVisible()) table->reject();
      });
      QTest::mouseClick(dlg->Item<QPushButton>(CQzRelationDlg::IDC_VARIABLES), Qt::LeftButton);
      dlg->reject();
    });
    ASSERT_TRUE(program.Trigger(qz_cmd::kRelationCheck));
    ASSERT_TRUE(shown);
    EXPECT_EQ(stored(), c.stored);
  }
}

// A topic's mark belongs to the formula that was checked: a formula changed
// here or by another program since, or a new topic under the number of a
// deleted one, is shown as not checked, and a check evaluates the formulas
// as stored, not as the list showed them before.
TEST_F(RelationDialog, AMarkStaysWithTheFormulaItWasGivenFor) {
  ASSERT_TRUE(program.Start(2006, "102"));
  bool shown = false;
  WhenShown<CQzRelationDlg>([&](CQzRelationDlg* dlg) {
    shown = true;
    CQzRelationList* list = dlg->List();
    QTest::mouseClick(dlg->Item<QPushButton>(IDOK), Qt::LeftButton);
    ASSERT_EQ(dlg->ResultOf(2), CQzRelationDlg::kNotMet);

    // Another program turns topic 2's 0.05 into 1; topic 2 alone is checked.
    qzshell_test::Execute(program.YearPath(2006),
                          {"Update SysCsTab Set CsVal='1' Where Cs=9005 And CsN=2"});
    list->ClearSelection();
    list->SetItemSelected(1, true);
    ASSERT_TRUE(list->OnCommand(qz_list_cmd::kOpen));
    EXPECT_EQ(list->GetItemText(1, 2), "1");
    EXPECT_EQ(dlg->ResultOf(2), CQzRelationDlg::kMet);

    // Topic 1 (met) gets a formula that cannot be evaluated, same number.
    list->ClearSelection();
    list->SetItemSelected(0, true);
    WhenShown<CQzRelationItemDlg>([&](CQzRelationItemDlg* item) {
      TypeThroughIme(item, CQzRelationItemDlg::IDC_FORMULA, "1+*");
      QTest::mouseClick(item->Item<QPushButton>(IDOK), Qt::LeftButton);
    });
    ASSERT_TRUE(list->OnCommand(qz_list_cmd::kModify));
    EXPECT_EQ(list->GetItemText(0, 2), "1+*");
    EXPECT_EQ(dlg->ResultOf(1), CQzRelationDlg::kNotChecked);
    // Only the topic is retyped: the formula's mark stays.
    list->ClearSelection();
    list->SetItemSelected(1, true);
    WhenShown<CQzRelationItemDlg>([&](CQzRelationItemDlg* item) {
      TypeThroughIme(item, CQzRelationItemDlg::IDC_TOPIC, "总是满足");
      QTest::mouseClick(item->Item<QPushButton>(IDOK), Qt::LeftButton);
    });
    ASSERT_TRUE(list->OnCommand(qz_list_cmd::kModify));
    EXPECT_EQ(dlg->ResultOf(2), CQzRelationDlg::kMet);

    // Topic 4 (not evaluable) is deleted; two topics pasted become 3 and 4.
    list->ClearSelection();
    list->SetItemSelected(2, true);
    program.messages.queueAnswer(platform::MsgAnswer::Yes);
    ASSERT_TRUE(list->OnCommand(qz_list_cmd::kDelete));
    list->ClearSelection();
    list->SetItemSelected(0, true);
    list->SetItemSelected(1, true);
    ASSERT_TRUE(list->OnCommand(qz_list_cmd::kCopy));
    ASSERT_TRUE(list->OnCommand(qz_list_cmd::kPaste));
    ASSERT_EQ(list->SelectedNumbers(), (std::vector<int>{3, 4}));
    EXPECT_EQ(list->GetItemText(3, 2), "1");
    EXPECT_EQ(dlg->ResultOf(4), CQzRelationDlg::kNotChecked);
    // The one topic chosen is deleted elsewhere before the check: nothing
    // else is checked in its stead.
    list->ClearSelection();
    list->SetItemSelected(2, true);
    qzshell_test::Execute(program.YearPath(2006), {"Delete From SysCsTab Where Cs=9005 And CsN=3"});
    ASSERT_TRUE(list->OnCommand(qz_list_cmd::kOpen));
    EXPECT_EQ(list->GetItemCount(), 3);
    EXPECT_EQ(dlg->ResultOf(4), CQzRelationDlg::kNotChecked);

    // A topic deleted elsewhere cannot be changed, and the list no longer
    // shows it.
    qzshell_test::Execute(program.YearPath(2006), {"Delete From SysCsTab Where Cs=9005 And CsN=2"});
    list->ClearSelection();
    list->SetItemSelected(1, true);
    ASSERT_TRUE(list->OnCommand(qz_list_cmd::kModify));
    EXPECT_EQ(program.LastMessage(), "无此主题！");
    EXPECT_EQ(list->GetItemCount(), 2);
    EXPECT_EQ(list->GetItemText(1, 0), "4");
    dlg->reject();
  });
  ASSERT_TRUE(program.Trigger(qz_cmd::kRelationCheck));
  EXPECT_TRUE(shown);
}

}  // namespace
