// The report tree in the running program and the report rights: an
// operator without a report right may open a report but, as he may not
// save one, he neither deletes, renames, adds, pastes nor generates report
// tables from the tree, whatever way the command comes; an operator who
// holds a report right still does.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <functional>
#include <string>
#include <vector>

#include "app/program_tests/empty_home_program.h"
#include "app/qz_program.h"
#include "foundation/dao_query.h"
#include "foundation/tests/temp_home.h"
#include "platform/services/fakes.h"
#include "report/qz_rn_data.h"
#include "report/qz_rn_sample.h"
#include "report/qz_rn_tree.h"
#include "shell/qz_main_frm.h"
#include "shell/qz_open_data_dlg.h"
#include "shell/tests/qz_program_fixture.h"
#include "testsupport/active_window.h"
#include "ui/qz_list_commands.h"

namespace report_tree_rights {

// The program logged in as operator 102 at its first start.
struct TreeProgram : qzprog::RightsProgram {
  bool Start() { return RightsProgram::Start(1); }
  // Alt+1 and the operator whose list entry begins with `opno`.
  void LogInAs(const std::string& opno) {
    qzprog::WhenShownClosing<CQzOpenDataDlg>([opno](CQzOpenDataDlg* open) {
      const int row =
          open->Operators()->findText(QString::fromStdString(opno), Qt::MatchStartsWith);
      ASSERT_GE(row, 0) << opno;
      open->Operators()->setCurrentIndex(row);
      QTest::mouseClick(qzprog::Button(open, IDOK), Qt::LeftButton);
    });
    QTest::keyClick(Frame(), Qt::Key_1, Qt::AltModifier);
  }
  // The report tab's tree with report 1 selected.
  CQzrnTree* TreeOnReport() {
    Frame()->SelectTemplateTab(1);
    QApplication::processEvents();
    auto* tree = qobject_cast<CQzrnTree*>(program.reports.GetPane());
    if (!tree || !tree->topLevelItem(0) || !tree->topLevelItem(0)->child(0)) return nullptr;
    tree->setCurrentItem(tree->topLevelItem(0)->child(0));
    tree->setFocus();
    return tree;
  }
  int Reports() {
    return DaoQueryInt(app.GetYearDatabase(), "Select Count(*) From bbInfo Where nNo=1");
  }
};

// Closes every modal dialog that shows while it lives, and notes that one did.
struct DialogWatch {
  DialogWatch() {
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [this] {
      if (auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        seen = true;
        dlg->reject();
      }
    });
    timer.start();
  }
  QTimer timer;
  bool seen = false;
};

TEST(ReportTreeRights, AnOperatorWithoutAReportRightChangesNoReportFromTheTree) {
  TreeProgram p;
  ASSERT_TRUE(p.Start());
  ASSERT_EQ(p.app.GetOperatorNo(), "102");
  platform::db::Database* db = p.app.GetYearDatabase();
  CQzrnData sheet;
  QzrnSizeSheet(sheet, 2, 2);
  sheet.m_strName = "资产负债表";
  ASSERT_TRUE(sheet.SaveToDatabase(1, "", false, db));
  // Operator 103, a cashier, enters data and holds no report right.
  db->execute("Insert Into OPR(OPNO,NA,PSD) Values('103','出纳','')");
  db->execute("Insert Into PWR(OPNO,PWR) Values('103','0213')");

  p.LogInAs("103");
  ASSERT_EQ(p.app.GetOperatorNo(), "103");
  CQzrnTree* tree = p.TreeOnReport();
  ASSERT_NE(tree, nullptr);
  ASSERT_EQ(p.Reports(), 1);

  // Opening stays his; what writes report tables is greyed.
  using namespace qz_list_cmd;
  EXPECT_TRUE(tree->IsCommandEnabled(kOpen));
  for (int id : {kNew, kModify, kDelete, kPaste, kQzrnCmdPasteStruct, kQzrnCmdMonths,
                 kQzrnCmdQuarters, kQzrnCmdUnits})
    EXPECT_FALSE(tree->IsCommandEnabled(id)) << id;
  // The Delete key, even answered with yes, deletes nothing.
  p.messages.queueAnswer(platform::MsgAnswer::Yes);
  QTest::keyClick(tree, Qt::Key_Delete);
  p.messages.answers.clear();
  EXPECT_EQ(p.Reports(), 1);
  // The commands run as such are refused with the missing right named.
  const std::string missing = "您没有报表的操作权限（“导出报表”0303或“载入报表”0304），不能";
  struct Case {
    int id;
    const char* action;
  };
  for (const Case& c :
       {Case{kDelete, "删除报表"}, Case{kModify, "修改报表"}, Case{kNew, "新建报表"},
        Case{kQzrnCmdPasteStruct, "粘贴子表结构"}, Case{kQzrnCmdMonths, "产生子表"}}) {
    p.messages.shown.clear();
    p.messages.queueAnswer(platform::MsgAnswer::Yes);
    tree = p.TreeOnReport();
    ASSERT_NE(tree, nullptr);
    {
      DialogWatch watch;
      tree->OnCommand(c.id);
      EXPECT_FALSE(watch.seen) << c.id;
    }
    p.messages.answers.clear();
    ASSERT_FALSE(p.messages.shown.empty()) << c.id;
    EXPECT_EQ(p.messages.shown.back().text, missing + c.action + "！") << c.id;
    EXPECT_EQ(p.Reports(), 1) << c.id;
    EXPECT_EQ(DaoQueryInt(db, "Select Count(*) From bbInfo7 Where sSubNo<>''"), 0) << c.id;
  }
  EXPECT_EQ(p.Frame()->activeChildFrame(), nullptr);

  // Operator 102 holds the report rights: the Delete key deletes it.
  p.LogInAs("102");
  ASSERT_EQ(p.app.GetOperatorNo(), "102");
  tree = p.TreeOnReport();
  ASSERT_NE(tree, nullptr);
  EXPECT_TRUE(tree->IsCommandEnabled(kDelete));
  p.messages.queueAnswer(platform::MsgAnswer::Yes);
  QTest::keyClick(tree, Qt::Key_Delete);
  EXPECT_EQ(p.Reports(), 0);
  EXPECT_TRUE(p.exitCodes.empty());
}

// The system operator may not open or add reports: however he asks for it
// on the selected report (a double click, Ctrl+O and Ctrl+N, the main
// window's menu and tool bar), he is told so alike, and nothing opens.
TEST(ReportTreeRights, TheSystemOperatorIsRefusedAlikeOnEveryPath) {
  TreeProgram p;
  ASSERT_TRUE(p.Start());
  CQzrnData sheet;
  QzrnSizeSheet(sheet, 2, 2);
  sheet.m_strName = "资产负债表";
  ASSERT_TRUE(sheet.SaveToDatabase(1, "", false, p.app.GetYearDatabase()));
  p.LogInAs("101");
  ASSERT_EQ(p.app.GetOperatorNo(), "101");
  CQzMainFrm* frame = p.Frame();
  frame->resize(1000, 650);
  frame->show();
  testsupport::MakeActiveWindow(frame);
  auto menu = [&](int id) {
    QAction* a = qzprog::MenuAction(frame, id);
    ASSERT_NE(a, nullptr) << id;
    ASSERT_TRUE(a->isEnabled()) << id;
    a->trigger();
  };
  const std::string refused = "系统管理操作员“101”没有报表的操作权限，不能";
  struct Path {
    const char* name;
    std::function<void(CQzrnTree*)> ask;
    std::string action;
  };
  const std::vector<Path> paths = {
      {"double click",
       [](CQzrnTree* tree) {
         const QPoint at = tree->visualItemRect(tree->currentItem()).center();
         QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
       },
       "打开报表"},
      {"Ctrl+O", [](CQzrnTree* tree) { QTest::keyClick(tree, Qt::Key_O, Qt::ControlModifier); },
       "打开报表"},
      {"Ctrl+N", [](CQzrnTree* tree) { QTest::keyClick(tree, Qt::Key_N, Qt::ControlModifier); },
       "新建报表"},
      {"menu 打开", [&](CQzrnTree*) { menu(platform::cmd::FileOpen); }, "打开报表"},
      {"menu 新建", [&](CQzrnTree*) { menu(platform::cmd::FileNew); }, "新建报表"},
      {"tool bar 打开",
       [&](CQzrnTree*) {
         QToolButton* button = nullptr;
         for (QToolButton* b : frame->findChildren<QToolButton*>())
           if (b->isVisible() && b->defaultAction() &&
               b->defaultAction()->data().toInt() == platform::cmd::FileOpen)
             button = b;
         ASSERT_NE(button, nullptr);
         QTest::mouseClick(button, Qt::LeftButton);
       },
       "打开报表"},
  };
  for (const Path& path : paths) {
    CQzrnTree* tree = p.TreeOnReport();
    ASSERT_NE(tree, nullptr);
    p.messages.shown.clear();
    path.ask(tree);
    QApplication::processEvents();
    EXPECT_EQ(p.messages.shown.size(), 1u) << path.name;
    if (!p.messages.shown.empty()) {
      EXPECT_EQ(p.messages.shown.back().text, refused + path.action + "！") << path.name;
    }
    EXPECT_EQ(frame->activeChildFrame(), nullptr) << path.name;
    EXPECT_EQ(p.Reports(), 1) << path.name;
  }
}

}  // namespace report_tree_rights
