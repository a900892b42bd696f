// The running program and what an operator may do: the open year file stays
// while the login dialog runs, a new year needs the system operator, and a
// module-box entry without its right says which right is missing.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/program_tests/empty_home_program.h"
#include "app/qz_program.h"
#include "forms/qz_template_list.h"
#include "foundation/dao_query.h"
#include "foundation/tests/temp_home.h"
#include "platform/services/fakes.h"
#include "report/qz_rn_data.h"
#include "report/qz_rn_sample.h"
#include "report/qz_rn_tree.h"
#include "shell/qz_book_dir_tree.h"
#include "shell/qz_main_frm.h"
#include "shell/qz_new_year_dlg.h"
#include "shell/qz_open_data_dlg.h"
#include "shell/tests/qz_program_fixture.h"
#include "testsupport/active_window.h"
#include "ui/qz_edit.h"
#include "ui/qz_list_commands.h"

namespace {

namespace fs = std::filesystem;
using qzprog::Button;
using qzprog::WhenShown;

using qzprog::RightsProgram;

void SelectListedYear(CQzNewYearDlg* dlg, const char* year) {
  const auto found = dlg->List()->findItems(year, Qt::MatchExactly);
  ASSERT_FALSE(found.isEmpty()) << year;
  dlg->List()->setCurrentItem(found.front());
}

TEST(ProgramRights, TheOpenYearFileIsNotDeletedFromTheLoginDialog) {
  RightsProgram p;
  ASSERT_TRUE(p.Start(0));  // operator 101
  ASSERT_TRUE(fs::exists(p.yearFile));

  // Alt+1 → "新建" → 2026 → Delete → yes → 101's password: the file the
  // program works in is refused as in use; so is the dialog's own delete.
  bool ranNewYear = false, ranOpen = false;
  qzprog::WhenShownClosing<CQzOpenDataDlg>([&](CQzOpenDataDlg* open) {
    qzprog::WhenShownClosing<CQzNewYearDlg>([&](CQzNewYearDlg* years) {
      SelectListedYear(years, "2026");
      WhenShown<CQzAdminPasswordDlg>([](CQzAdminPasswordDlg* ask) {
        QTest::mouseClick(Button(ask, IDOK), Qt::LeftButton);
      });
      p.messages.queueAnswer(platform::MsgAnswer::Yes);
      QTest::keyClick(years->List(), Qt::Key_Delete);
      EXPECT_TRUE(fs::exists(p.yearFile));
      EXPECT_EQ(years->ListedYears(), std::vector<int>{2026});
      years->grab().save("/tmp/qzlv_rights_delete_refused.png");
      QTest::mouseClick(Button(years, IDCANCEL), Qt::LeftButton);
      ranNewYear = true;
    });
    QTest::mouseClick(Button(open, CQzOpenDataDlg::IDC_NEW), Qt::LeftButton);
    ASSERT_EQ(fs::path(open->GetSelectedFile()), fs::path(p.yearFile));
    open->Operators()->setCurrentIndex(0);
    p.messages.queueAnswer(platform::MsgAnswer::Yes);
    QTest::keyClick(open->Tree(), Qt::Key_Delete);
    EXPECT_TRUE(fs::exists(p.yearFile));
    QTest::mouseClick(Button(open, IDCANCEL), Qt::LeftButton);
    ranOpen = true;
  });
  QTest::keyClick(p.Frame(), Qt::Key_1, Qt::AltModifier);
  ASSERT_TRUE(ranNewYear);
  ASSERT_TRUE(ranOpen);
  EXPECT_TRUE(p.Shown("删除年度数据文件：\n" + p.yearFile + "\n失败！\n" + QzYearFileInUseText()));
  EXPECT_TRUE(p.Shown("删除数据文件失败！\n" + QzYearFileInUseText()));

  // The session goes on with the same file and operator.
  EXPECT_TRUE(p.exitCodes.empty());
  EXPECT_EQ(p.app.GetOperatorNo(), "101");
  platform::db::Database* db = p.app.GetYearDatabase();
  ASSERT_TRUE(db && db->isOpen());
  EXPECT_EQ(DaoQueryInt(db, "Select Count(*) From OPR"), 2);
  // Once the program has closed it, the file may be deleted.
  p.program.Exit();
  CQzNewYearDlg years(p.folder);
  years.m_bAskPassword = false;
  years.show();
  SelectListedYear(&years, "2026");
  p.messages.queueAnswer(platform::MsgAnswer::Yes);
  QTest::keyClick(years.List(), Qt::Key_Delete);
  EXPECT_FALSE(fs::exists(p.yearFile));
}

TEST(ProgramRights, ANewYearFromTheLoginDialogNeedsTheSystemOperator) {
  RightsProgram p;
  ASSERT_TRUE(p.Start(1));  // operator 102: the system menu's 43107 and 43109 are greyed
  ASSERT_EQ(p.app.GetOperatorNo(), "102");
  const std::string next = p.folder + "/2027.lvd";

  // Alt+1 → "新建" → 2027 from 2026: operator 101's password of 2026 is
  // asked; a wrong one makes nothing (and so carries nothing).
  auto makeNextYear = [&](const std::string& password, bool* asked) {
    qzprog::WhenShownClosing<CQzOpenDataDlg>([&p, password, asked](CQzOpenDataDlg* open) {
      qzprog::WhenShownClosing<CQzNewYearDlg>([&p, password, asked](CQzNewYearDlg* years) {
        WhenShown<CQzAdminPasswordDlg>([password, asked](CQzAdminPasswordDlg* ask) {
          *asked = true;
          EXPECT_EQ(ask->windowTitle().toStdString(), "建立新年度数据文件");
          QTest::keyClicks(ask->Password(), QString::fromStdString(password));
          ask->grab().save("/tmp/qzlv_rights_new_year_password.png");
          QTest::mouseClick(Button(ask, IDOK), Qt::LeftButton);
        });
        QTest::keyClicks(years->Year(), "2027");
        p.messages.queueAnswer(platform::MsgAnswer::Yes);  // make it here?
        p.messages.queueAnswer(platform::MsgAnswer::No);   // carry now? (only when made)
        QTest::mouseClick(Button(years, CQzNewYearDlg::IDC_CREATE), Qt::LeftButton);
        QTest::mouseClick(Button(years, IDCANCEL), Qt::LeftButton);
      });
      QTest::mouseClick(Button(open, CQzOpenDataDlg::IDC_NEW), Qt::LeftButton);
      QTest::mouseClick(Button(open, IDCANCEL), Qt::LeftButton);
    });
    QTest::keyClick(p.Frame(), Qt::Key_1, Qt::AltModifier);
    p.messages.answers.clear();
  };
  bool asked = false;
  makeNextYear("wrong", &asked);
  EXPECT_TRUE(asked);
  EXPECT_TRUE(p.Shown("操作员口令不正确！"));
  EXPECT_FALSE(fs::exists(next));
  EXPECT_EQ(p.app.GetOperatorNo(), "102");

  // The system operator's (empty) password makes it.
  asked = false;
  makeNextYear("", &asked);
  EXPECT_TRUE(asked);
  EXPECT_TRUE(fs::exists(next));
  EXPECT_TRUE(p.exitCodes.empty());
  EXPECT_EQ(p.app.GetOperatorNo(), "102");
}

TEST(ProgramRights, AModuleBoxEntryWithoutItsRightSaysWhichRightIsMissing) {
  RightsProgram p;
  ASSERT_TRUE(p.Start(0));  // operator 101 holds no ledger or report right
  CQzMainFrm* frame = p.Frame();
  ASSERT_NE(frame, nullptr);
  frame->resize(1000, 650);
  frame->SelectTemplateTab(0);
  QApplication::processEvents();

  // The ledger's entries: a double click names the entry's right.
  auto* list = qobject_cast<CQzTemplateList*>(frame->Tabs()->widget(0));
  ASSERT_NE(list, nullptr);
  QListView* view = list->iconView();
  struct Entry {
    int row;
    std::string text;
  };
  for (const Entry& e : {Entry{0, "您没有“数据录入”（0213）的操作权限！"},
                         Entry{2, "您没有“会计账簿”（0201）的操作权限！"}}) {
    p.messages.shown.clear();
    const QRect cell = view->visualRect(view->model()->index(e.row, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    QApplication::processEvents();
    ASSERT_EQ(p.messages.shown.size(), 1u) << e.row;
    EXPECT_EQ(p.messages.shown.back().text, e.text);
    EXPECT_EQ(frame->activeChildFrame(), nullptr);
  }

  // A report of the report tab.
  CQzrnData sheet;
  QzrnSizeSheet(sheet, 2, 2);
  sheet.m_strName = "资产负债表";
  ASSERT_TRUE(sheet.SaveToDatabase(1, "", false, p.app.GetYearDatabase()));
  p.program.reports.RefreshPane();
  frame->SelectTemplateTab(1);
  QApplication::processEvents();
  auto* tree = qobject_cast<CQzrnTree*>(p.program.reports.GetPane());
  ASSERT_NE(tree, nullptr);
  QTreeWidgetItem* report = tree->topLevelItem(0)->child(0);
  ASSERT_NE(report, nullptr);
  p.messages.shown.clear();
  tree->setCurrentItem(report);
  const QPoint at = tree->visualItemRect(report).center();
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
  QApplication::processEvents();
  ASSERT_EQ(p.messages.shown.size(), 1u);
  EXPECT_EQ(p.messages.shown.back().text, "系统管理操作员“101”没有报表的操作权限，不能打开报表！");
  EXPECT_EQ(frame->activeChildFrame(), nullptr);
}

// However the user asks for a module-box entry without its right (the keys
// in the list, the main window's menu, tool bar and keys), it is refused as
// a double click refuses it: the missing right is named, nothing opens. The
// list's context menu shows the commands greyed.
TEST(ProgramRights, AModuleBoxEntryWithoutItsRightIsRefusedAlikeOnEveryPath) {
  RightsProgram p;
  ASSERT_TRUE(p.Start(0));  // operator 101 holds no ledger right
  CQzMainFrm* frame = p.Frame();
  ASSERT_NE(frame, nullptr);
  frame->resize(1000, 650);
  frame->show();
  testsupport::MakeActiveWindow(frame);
  frame->SelectTemplateTab(0);
  QApplication::processEvents();
  auto* list = qobject_cast<CQzTemplateList*>(frame->Tabs()->widget(0));
  ASSERT_NE(list, nullptr);
  QListView* view = list->iconView();
  const QRect cell = view->visualRect(view->model()->index(0, 0));  // 数据录入
  auto selectEntry = [&] {
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    view->setFocus();
    QApplication::processEvents();
  };
  auto toolButton = [&](int id) -> QToolButton* {
    for (QToolButton* b : frame->findChildren<QToolButton*>())
      if (b->defaultAction() && b->defaultAction()->data().toInt() == id && b->isVisible())
        return b;
    return nullptr;
  };
  auto menu = [&](int id) {
    QAction* a = qzprog::MenuAction(frame, id);
    ASSERT_NE(a, nullptr) << id;
    ASSERT_TRUE(a->isEnabled()) << id;
    a->trigger();
  };
  struct Path {
    const char* name;
    std::function<void()> ask;
  };
  const std::vector<Path> paths = {
      {"double click",
       [&] { QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center()); }},
      {"Enter", [&] { QTest::keyClick(view, Qt::Key_Return); }},
      {"Ctrl+O", [&] { QTest::keyClick(view, Qt::Key_O, Qt::ControlModifier); }},
      {"Ctrl+N", [&] { QTest::keyClick(view, Qt::Key_N, Qt::ControlModifier); }},
      {"menu 打开", [&] { menu(platform::cmd::FileOpen); }},
      {"menu 新建", [&] { menu(platform::cmd::FileNew); }},
      {"tool bar 打开",
       [&] {
         QToolButton* b = toolButton(platform::cmd::FileOpen);
         ASSERT_NE(b, nullptr);
         QTest::mouseClick(b, Qt::LeftButton);
       }},
  };
  for (const Path& path : paths) {
    selectEntry();
    p.messages.shown.clear();
    path.ask();
    QApplication::processEvents();
    EXPECT_EQ(p.messages.shown.size(), 1u) << path.name;
    if (!p.messages.shown.empty()) {
      EXPECT_EQ(p.messages.shown.back().text, "您没有“数据录入”（0213）的操作权限！") << path.name;
    }
    EXPECT_EQ(frame->activeChildFrame(), nullptr) << path.name;
  }
  selectEntry();
  EXPECT_FALSE(qzprog::ContextMenuCommand(list, qz_list_cmd::kOpen));
  EXPECT_FALSE(qzprog::ContextMenuCommand(list, qz_list_cmd::kNew));
  EXPECT_EQ(frame->activeChildFrame(), nullptr);
}

}  // namespace
