// The account-set tree of dialog 815, deleting a year file, and the
// account-set search 808.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <functional>

#include "foundation/tests/temp_home.h"
#include "platform/db/file_lock.h"
#include "platform/services/fakes.h"
#include "shell/qz_book_dir_tree.h"
#include "shell/qz_book_search_dlg.h"
#include "shell/qz_lv_app.h"
#include "shell/qz_new_year_dlg.h"
#include "shell/qz_open_data_dlg.h"
#include "shell/tests/qz_program_fixture.h"
#include "shell/tests/year_file.h"
#include "testsupport/paste_keys.h"
#include "testsupport/scaled_child.h"
#include "ui/qz_edit.h"
#include "ui/qz_list_commands.h"

namespace {

namespace fs = std::filesystem;
using qzprog::Button;
using qzprog::WhenShown;
using qzshell_test::MakeYearFile;

void MakeYear(const std::string& path, int year) {
  fs::create_directories(fs::path(path).parent_path());
  MakeYearFile(path, year);
}

void Touch(const fs::path& p) {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << "x";
}

struct Books {
  TempHome home;
  platform::RecordingMessageService messages;
  platform::ScopedMessageService scoped{&messages};
  CQzlvApp app;
  std::string root;
  Books() {
    QzSetApp(&app);
    root = home.home() + "/账套";
    // One set three levels down, one with two years, and files that do not count.
    MakeYear(root + "/甲/乙/丙/2024.lvd", 2024);
    MakeYear(root + "/单位/2025.lvd", 2025);
    MakeYear(root + "/单位/2026.lvd", 2026);
    fs::create_directories(root + "/单位/子/下");
    MakeYear(root + "/单位/子/下/2020.lvd", 2020);
    for (const char* junk : {"/无/2006.lvd.bak", "/无/06.lvd", "/无/2006.txt"}) Touch(root + junk);
    // A link loop is never followed.
    fs::create_directory_symlink(root, root + "/单位/回环");
  }
  ~Books() { QzSetApp(nullptr); }
};

std::vector<std::string> Children(QTreeWidgetItem* item) {
  std::vector<std::string> out;
  for (int i = 0; i < item->childCount(); ++i) out.push_back(item->child(i)->text(0).toStdString());
  return out;
}

TEST(BookDirTree, ListsYearsBeforeFoldersAndSkipsOtherFiles) {
  Books b;
  CQzOpenDataDlg dlg("", "", b.root + "/");
  dlg.show();
  CBookDirTree* tree = dlg.Tree();
  ASSERT_EQ(tree->topLevelItemCount(), 1);
  QTreeWidgetItem* root = tree->topLevelItem(0);
  EXPECT_EQ(root->text(0).toStdString(), b.root);  // without the trailing "/"
  EXPECT_EQ(Children(root), (std::vector<std::string>{"单位", "甲"}));
  QTreeWidgetItem* unit = root->child(0);
  EXPECT_EQ(Children(unit), (std::vector<std::string>{"2025 年", "2026 年", "子"}));
  EXPECT_EQ(Children(root->child(1)->child(0)), (std::vector<std::string>{"丙"}));
  EXPECT_FALSE(root->icon(0).isNull());
  EXPECT_FALSE(unit->child(0)->icon(0).isNull());

  // A year item names its file; the operators of the file are listed.
  tree->setCurrentItem(unit->child(1));
  EXPECT_EQ(fs::path(dlg.GetSelectedFile()), fs::path(b.root + "/单位/2026.lvd"));
  EXPECT_EQ(dlg.Operators()->count(), 2);
  dlg.grab().save("/tmp/qz_book_tree.png");

  // Rebuilding keeps the expanded folders and the selection.
  root->child(1)->setExpanded(true);
  root->child(1)->child(0)->setExpanded(true);
  MakeYear(b.root + "/新/2027.lvd", 2027);
  ASSERT_TRUE(tree->OnCommand(CBookDirTree::kRefreshCommand));
  root = tree->topLevelItem(0);
  EXPECT_EQ(Children(root), (std::vector<std::string>{"单位", "甲", "新"}));
  EXPECT_TRUE(root->child(1)->isExpanded());
  EXPECT_TRUE(root->child(1)->child(0)->isExpanded());
  EXPECT_EQ(fs::path(dlg.GetSelectedFile()), fs::path(b.root + "/单位/2026.lvd"));

  // The context menu: refresh and search in, cut, copy, paste and modify out.
  std::unique_ptr<QMenu> menu(tree->BuildContextMenu());
  std::set<int> ids;
  for (QAction* a : menu->actions())
    if (a->data().toInt()) ids.insert(a->data().toInt());
  using namespace qz_list_cmd;
  EXPECT_TRUE(ids.count(CBookDirTree::kRefreshCommand));
  EXPECT_TRUE(ids.count(CBookDirTree::kSearchCommand));
  for (int gone : {kCut, kCopy, kPaste, kModify}) EXPECT_FALSE(ids.count(gone)) << gone;
  EXPECT_TRUE(tree->IsCommandEnabled(kOpen));
  tree->setCurrentItem(root->child(0));
  EXPECT_FALSE(tree->IsCommandEnabled(kOpen));
  EXPECT_FALSE(tree->IsCommandEnabled(kDelete));
}

// Account-set folders list in the byte order of their names as the code
// page writes them: digits, capitals, small letters, then Chinese names by
// pinyin (李 before 张, which Unicode order would swap).
TEST(BookDirTree, FoldersListInTheCodePagesByteOrder) {
  TempHome home;
  platform::RecordingMessageService messages;
  platform::ScopedMessageService scoped{&messages};
  CQzlvApp app;
  QzSetApp(&app);
  const std::string root = home.home() + "/账套";
  for (const char* name : {"张三公司", "abc", "李四公司", "9", "北京分公司", "Zeta", "10"})
    MakeYear(root + "/" + name + "/2026.lvd", 2026);
  {
    CQzOpenDataDlg dlg("", "", root + "/");
    dlg.show();
    EXPECT_EQ(
        Children(dlg.Tree()->topLevelItem(0)),
        (std::vector<std::string>{"10", "9", "Zeta", "abc", "北京分公司", "李四公司", "张三公司"}));
  }
  QzSetApp(nullptr);
}

// A year file whose extension differs in case (copied from another system)
// is listed, and its item names that file: its operators are listed and it
// opens; a path naming it in the program's case selects it.
TEST(BookDirTree, LongSetNamesThatShareTheirStartStayWholeAndApart) {
  TempHome home;
  platform::RecordingMessageService messages;
  platform::ScopedMessageService scoped{&messages};
  CQzlvApp app;
  QzSetApp(&app);
  const std::string root = home.home() + "/账套";
  const std::vector<std::string> units = {"北京市海淀区某某科技发展有限责任公司第一分公司财务部",
                                          "北京市海淀区某某科技发展有限责任公司第一分公司销售部"};
  for (const std::string& unit : units) MakeYear(root + "/" + unit + "/2006.lvd", 2006);
  {
    CQzOpenDataDlg dlg("", "", root);
    dlg.show();
    QApplication::processEvents();
    CBookDirTree* tree = dlg.Tree();
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* top = tree->topLevelItem(0);
    ASSERT_EQ(Children(top), units);
    // Each name is drawn whole (not cut to the same start), and the tree
    // scrolls sideways to reach its end.
    for (int i = 0; i < top->childCount(); ++i) {
      QTreeWidgetItem* item = top->child(i);
      const QRect rect = tree->visualItemRect(item);
      EXPECT_GE(rect.width(),
                tree->fontMetrics().horizontalAdvance(item->text(0)) + tree->iconSize().width())
          << item->text(0).toStdString();
    }
    EXPECT_GT(tree->horizontalScrollBar()->maximum(), 0);
  }
  QzSetApp(nullptr);
}

TEST(BookDirTree, AYearFileWithAnUpperCaseExtensionOpens) {
  Books b;
  MakeYear(b.root + "/大写/2023.LVD", 2023);
  CQzOpenDataDlg dlg("", "", b.root);
  dlg.show();
  QTreeWidgetItem* root = dlg.Tree()->topLevelItem(0);
  ASSERT_EQ(Children(root), (std::vector<std::string>{"大写", "单位", "甲"}));
  ASSERT_EQ(Children(root->child(0)), std::vector<std::string>{"2023 年"});
  dlg.Tree()->setCurrentItem(root->child(0)->child(0));
  EXPECT_EQ(fs::path(dlg.GetSelectedFile()), fs::path(b.root + "/大写/2023.LVD"));
  EXPECT_EQ(dlg.Operators()->count(), 2);
  dlg.Tree()->setCurrentItem(root);
  dlg.SelectFile(b.root + "/大写/2023.lvd");
  EXPECT_EQ(fs::path(dlg.GetSelectedFile()), fs::path(b.root + "/大写/2023.LVD"));
  dlg.Operators()->setCurrentIndex(0);
  b.messages.queueAnswer(platform::MsgAnswer::Yes);  // the file has no version rows: upgrade
  dlg.OnOK();
  ASSERT_EQ(b.messages.shown.size(), 1u) << b.messages.shown.front().text;
  EXPECT_EQ(dlg.result(), IDOK);
  EXPECT_EQ(fs::path(dlg.m_strPath), fs::path(b.root + "/大写/2023.LVD"));
}

TEST(BookDirTree, SelectionPathOfAPath) {
  Books b;
  CBookDirTree tree;
  tree.m_strRoot = b.root;
  tree.SetSelectionFromPath(b.root + "/单位/子/下/2020.lvd");
  EXPECT_EQ(tree.m_arSelPath, (std::vector<std::string>{b.root, "单位", "子", "下", "2020 年"}));
  EXPECT_EQ(tree.BuildFilePath(), b.root + "/单位/子/下/2020.lvd");
  tree.SetSelectionFromPath(b.root + "/单位/没有/2020.lvd");
  EXPECT_EQ(tree.m_arSelPath, (std::vector<std::string>{b.root, "单位"}));
  tree.SetSelectionFromPath(b.home.home());  // outside the root
  EXPECT_TRUE(tree.m_arSelPath.empty());
}

TEST(BookDirTree, DeleteNeedsOperator101AndHisPasswordAndTheLock) {
  Books b;
  const std::string file = b.root + "/单位/2025.lvd";
  CQzOpenDataDlg dlg("", file, b.root);
  dlg.show();
  ASSERT_EQ(fs::path(dlg.GetSelectedFile()), fs::path(file));
  auto last = [&] { return b.messages.shown.empty() ? std::string() : b.messages.shown.back().text; };

  dlg.Operators()->setCurrentIndex(1);  // 102
  EXPECT_FALSE(dlg.DeleteDataFile());
  EXPECT_EQ(last(), "请选择系统管理操作员“101”，并输入其口令！");
  EXPECT_EQ(dlg.focusWidget(), dlg.Operators());

  dlg.Operators()->setCurrentIndex(0);
  QTest::keyClicks(dlg.Password(), "abc");
  EXPECT_FALSE(dlg.DeleteDataFile());
  EXPECT_EQ(last(), "系统操作员口令有误，请重输！");
  dlg.Password()->clear();

  // Refused while another open holds the file; "No" keeps it as well.
  {
    platform::db::FileLock other;
    ASSERT_TRUE(other.tryLock(file, false));
    b.messages.answers.push_back(platform::MsgAnswer::Yes);
    EXPECT_FALSE(dlg.DeleteDataFile());
    EXPECT_EQ(last(), "删除数据文件失败！\n" + QzYearFileInUseText());
  }
  b.messages.answers.push_back(platform::MsgAnswer::No);
  EXPECT_FALSE(dlg.DeleteDataFile());
  EXPECT_TRUE(fs::exists(file));

  b.messages.answers.push_back(platform::MsgAnswer::Yes);
  EXPECT_TRUE(dlg.DeleteDataFile());
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(last(), "下列数据文件已被删除！\n\t" + file);
  // The folder stays selected.
  QTreeWidgetItem* current = dlg.Tree()->currentItem();
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(current->text(0).toStdString(), "单位");
}

TEST(BookDirTree, DoubleClickOnAYearConfirmsAndDeleteKeyDeletes) {
  Books b;
  const std::string file = b.root + "/单位/2026.lvd";
  {
    CQzOpenDataDlg dlg("101", file, b.root);
    dlg.show();
    QTreeWidgetItem* item = dlg.Tree()->currentItem();
    ASSERT_NE(item, nullptr);
    const QPoint at = dlg.Tree()->visualItemRect(item).center();
    QTest::mouseDClick(dlg.Tree()->viewport(), Qt::LeftButton, {}, at);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(fs::path(dlg.m_strPath), fs::path(file));
    EXPECT_EQ(dlg.m_strOpno, "101");
  }
  {
    // The file's log is kept aside with it: a later file of the year
    // begins a log of its own.
    qzshell_test::MakeLogOfYear(file, "旧机器");
    CQzOpenDataDlg dlg("101", file, b.root);
    dlg.show();
    b.messages.answers.push_back(platform::MsgAnswer::Yes);
    QTest::keyClick(dlg.Tree(), Qt::Key_Delete);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(qzshell_test::LogsOfYear(file),
              (std::vector<std::pair<std::string, std::string>>{{".deleted", "旧机器"}}));
  }
}

TEST(OpenData, DataVersionRefusedAskedOrNoted) {
  Books b;
  const std::string file = b.root + "/单位/2025.lvd";
  auto setVersion = [&](const std::string& mark, const std::string& value) {
    qzshell_test::Execute(file, {"Delete From SysCsTab Where Cs=9133",
                                 "Insert Into SysCsTab(Cs,CsN,CsNa,CsVal) Values(9133,1,'" + mark + "','" + value + "')",
                                 "Insert Into SysCsTab(Cs,CsN,CsNa,CsVal) Values(9133,2,'','新软件（S9.0版）')"});
  };
  auto confirm = [&](CQzOpenDataDlg& dlg) {
    dlg.Operators()->setCurrentIndex(0);
    dlg.Password()->clear();
    QTest::mouseClick(Button(&dlg, IDOK), Qt::LeftButton);
  };
  const int revision = b.app.GetDataRevision();

  setVersion("0", "7   " + std::to_string(revision + 1));
  {
    CQzOpenDataDlg dlg("", file, b.root);
    dlg.show();
    confirm(dlg);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(b.messages.shown.back().text, "这是高版本软件“新软件（S9.0版）”创建的数据文件,不能打开！");
    EXPECT_EQ(dlg.focusWidget(), dlg.Tree());
  }
  setVersion("0", "7   " + std::to_string(revision - 1));
  {
    CQzOpenDataDlg dlg("", file, b.root);
    dlg.show();
    b.messages.answers.push_back(platform::MsgAnswer::No);
    confirm(dlg);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(b.messages.shown.back().text.rfind("这是低版本软件", 0), 0u);
    EXPECT_EQ(dlg.focusWidget(), dlg.Tree());
    b.messages.answers.push_back(platform::MsgAnswer::Yes);
    confirm(dlg);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.m_strOpno, "101");
  }
  // A file converted from another database format is opened with a note.
  setVersion("1", "7   " + std::to_string(revision));
  {
    CQzOpenDataDlg dlg("", file, b.root);
    dlg.show();
    confirm(dlg);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(b.messages.shown.back().text.rfind("此文件中的数据原来是SQL Server数据库格式的", 0), 0u);
  }
}

TEST(OpenData, AnOperatorDeletedMeanwhileIsRefusedNotReplaced) {
  Books b;
  const std::string file = b.root + "/单位/2025.lvd";
  qzshell_test::Execute(file, {"Insert Into OPR(OPNO,NA,PSD) Values('103','出纳','')"});
  CQzOpenDataDlg dlg("103", file, b.root);
  dlg.show();
  ASSERT_EQ(dlg.Operators()->count(), 3);
  ASSERT_EQ(dlg.Operators()->currentText().toStdString(), "103 出纳");
  // Another program deletes operator 103 while the dialog shows him.
  qzshell_test::Execute(file, {"Delete From OPR Where OPNO='103'"});
  QTest::mouseClick(Button(&dlg, IDOK), Qt::LeftButton);
  EXPECT_TRUE(dlg.isVisible());
  ASSERT_FALSE(b.messages.shown.empty());
  EXPECT_EQ(b.messages.shown.back().text, "无此操作员！");
  EXPECT_EQ(dlg.focusWidget(), dlg.Tree());
  // An operator who is there logs in.
  dlg.Operators()->setCurrentIndex(1);
  QTest::mouseClick(Button(&dlg, IDOK), Qt::LeftButton);
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(dlg.m_strOpno, "102");
}

TEST(BookSearch, FindsAccountSetsWithoutFollowingLinks) {
  Books b;
  // Files that do not make their folder appear.
  MakeYear(b.root + "/旧/1980.lvd", 1980);
  MakeYear(b.root + "/只读/2006.lvd", 2006);
  ::chmod((b.root + "/只读/2006.lvd").c_str(), 0444);
  fs::create_directories(b.root + "/错年");
  fs::copy_file(b.root + "/单位/2025.lvd", b.root + "/错年/2005.lvd");  // its SYSTAB says 2025
  CQzBookSearchDlg dlg(true);
  dlg.show();
  dlg.Location()->setText(QString::fromStdString(b.root));
  QTest::mouseClick(Button(&dlg, CQzBookSearchDlg::IDC_SEARCH), Qt::LeftButton);
  std::set<std::string> found;
  for (int i = 0; i < dlg.Folders()->count(); ++i) found.insert(dlg.Folders()->item(i)->text().toStdString());
  EXPECT_EQ(found, (std::set<std::string>{b.root + "/单位", b.root + "/单位/子/下", b.root + "/甲/乙/丙"}));
  EXPECT_EQ(dlg.Location()->text().toStdString(), b.root);

  // A folder lists its years, the last selected; OK gives the file.
  const auto unit = dlg.Folders()->findItems(QString::fromStdString(b.root + "/单位"), Qt::MatchExactly);
  ASSERT_EQ(unit.size(), 1);
  dlg.Folders()->setCurrentItem(unit.front());
  ASSERT_EQ(dlg.Years()->count(), 2);
  EXPECT_EQ(dlg.Years()->currentItem()->text().toStdString(), "2026");
  dlg.grab().save("/tmp/qz_book_search.png");
  QTest::mouseClick(Button(&dlg, CQzBookSearchDlg::IDC_OPEN), Qt::LeftButton);
  EXPECT_EQ(dlg.m_strResult, b.root + "/单位/2026.lvd");
}

// A location pasted (Ctrl+V) longer than the field's 260 bytes, or on
// several lines, is refused whole with a message: cut, it would name another
// folder to search. Folders the dialog shows itself are shown whole however
// deep, and a search from a found deep folder walks that folder.
TEST(BookSearch, ALocationPastedCutWouldNameAnotherIsRefusedWholeAndFoundOnesShowWhole) {
  Books b;
  CQzBookSearchDlg dlg(true);
  dlg.show();
  dlg.Location()->setText(QString::fromStdString(b.root));
  for (const testsupport::RefusedPaste& c : testsupport::RefusedPastes(
           260, QStringLiteral("/home/") + QString(255, u'a'), QStringLiteral("/home/账套\n/下"))) {
    SCOPED_TRACE(c.name);
    b.messages.shown.clear();
    dlg.Location()->setFocus();
    dlg.Location()->selectAll();
    testsupport::PasteKeys(dlg.Location(), c.pasted);
    EXPECT_EQ(dlg.Location()->text().toStdString(), b.root);
    ASSERT_EQ(b.messages.shown.size(), 1u);
    EXPECT_EQ(b.messages.shown.back().text, c.message);
  }

  // An account set deeper than 260 characters: walked, found, shown and searched
  // from without a word, as are folders whose names hold a line break, a
  // character the location refuses when typed, or a control character.
  fs::create_directories(b.root + "/两\n行");
  fs::create_directories(b.root + "/星*号");
  fs::create_directories(b.root + "/控\x01制");
  std::string deep = b.root + "/深";
  for (char level : {'x', 'y', 'z'}) deep += "/" + std::string(90, level);
  MakeYear(deep + "/2024.lvd", 2024);
  b.messages.shown.clear();
  QTest::mouseClick(Button(&dlg, CQzBookSearchDlg::IDC_SEARCH), Qt::LeftButton);
  const auto found = dlg.Folders()->findItems(QString::fromStdString(deep), Qt::MatchExactly);
  ASSERT_EQ(found.size(), 1);
  dlg.Folders()->setCurrentItem(found.front());
  EXPECT_EQ(dlg.Location()->text().toStdString(), deep);
  const std::string starred = b.root + "/星*号";
  MakeYear(starred + "/2024.lvd", 2024);
  dlg.Location()->setText(QString::fromStdString(b.root));
  QTest::mouseClick(Button(&dlg, CQzBookSearchDlg::IDC_SEARCH), Qt::LeftButton);
  const auto star = dlg.Folders()->findItems(QString::fromStdString(starred), Qt::MatchExactly);
  ASSERT_EQ(star.size(), 1);
  dlg.Folders()->setCurrentItem(star.front());
  EXPECT_EQ(dlg.Location()->text().toStdString(), starred);
  dlg.Folders()->setCurrentItem(
      dlg.Folders()->findItems(QString::fromStdString(deep), Qt::MatchExactly).front());
  QTest::mouseClick(Button(&dlg, CQzBookSearchDlg::IDC_SEARCH), Qt::LeftButton);
  ASSERT_EQ(dlg.Folders()->count(), 1);
  EXPECT_EQ(dlg.Folders()->item(0)->text().toStdString(), deep);
  EXPECT_EQ(dlg.Location()->text().toStdString(), deep);
  for (const auto& m : b.messages.shown) ADD_FAILURE() << m.text;
}

TEST(BookSearch, SelectsTheOpenYearFile) {
  Books b;
  CQzBookSearchDlg dlg(true);
  dlg.show();
  dlg.m_strOpenFile = b.root + "/单位/2025.lvd";
  dlg.Location()->setText(QString::fromStdString(b.root));
  dlg.Search();
  ASSERT_NE(dlg.Folders()->currentItem(), nullptr);
  EXPECT_EQ(dlg.Folders()->currentItem()->text().toStdString(), b.root + "/单位");
  ASSERT_NE(dlg.Years()->currentItem(), nullptr);
  EXPECT_EQ(dlg.Years()->currentItem()->text().toStdString(), "2025");
}

TEST(BookSearch, OpenWithoutAYearDoesNothing) {
  Books b;
  CQzBookSearchDlg dlg(true);
  dlg.show();
  dlg.Location()->setText(QString::fromStdString(b.root + "/甲"));
  dlg.Search();
  ASSERT_EQ(dlg.Folders()->count(), 1);
  dlg.Folders()->setCurrentRow(0);
  dlg.Years()->clearSelection();
  dlg.Years()->setCurrentItem(nullptr);
  EXPECT_FALSE(dlg.CheckData());
  EXPECT_TRUE(dlg.m_strResult.empty());
}

// A year (or folder) the user unselected with Ctrl+click is no longer
// chosen, though it keeps the focus: Open then opens nothing.
TEST(BookSearch, OpenWithTheYearUnselectedByCtrlClickDoesNothing) {
  Books b;
  CQzBookSearchDlg dlg(true);
  dlg.show();
  dlg.Location()->setText(QString::fromStdString(b.root));
  dlg.Search();
  const auto unit =
      dlg.Folders()->findItems(QString::fromStdString(b.root + "/单位"), Qt::MatchExactly);
  ASSERT_EQ(unit.size(), 1);
  dlg.Folders()->setCurrentItem(unit.front());
  QListWidgetItem* year = dlg.Years()->currentItem();
  ASSERT_NE(year, nullptr);
  ASSERT_TRUE(year->isSelected());
  const QPoint at = dlg.Years()->visualItemRect(year).center();
  QTest::mouseClick(dlg.Years()->viewport(), Qt::LeftButton, Qt::ControlModifier, at);
  ASSERT_FALSE(year->isSelected());
  QTest::mouseClick(Button(&dlg, CQzBookSearchDlg::IDC_OPEN), Qt::LeftButton);
  EXPECT_TRUE(dlg.m_strResult.empty());
  EXPECT_TRUE(dlg.isVisible());

  // Chosen again, it opens; with the folder unselected nothing opens.
  QTest::mouseClick(dlg.Years()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  QListWidgetItem* folder = dlg.Folders()->currentItem();
  QTest::mouseClick(dlg.Folders()->viewport(), Qt::LeftButton, Qt::ControlModifier,
                    dlg.Folders()->visualItemRect(folder).center());
  ASSERT_FALSE(folder->isSelected());
  EXPECT_FALSE(dlg.CheckData());
  EXPECT_TRUE(dlg.m_strResult.empty());
  QTest::mouseClick(dlg.Folders()->viewport(), Qt::LeftButton, Qt::NoModifier,
                    dlg.Folders()->visualItemRect(folder).center());
  EXPECT_TRUE(dlg.CheckData());
  EXPECT_EQ(dlg.m_strResult, b.root + "/单位/" + year->text().toStdString() + ".lvd");
}

TEST(BookSearch, RootsOfAnEmptyLocation) {
  const std::string mounts =
      "/dev/sda1 / ext4 rw 0 0\n"
      "proc /proc proc rw 0 0\n"
      "tmpfs /tmp tmpfs rw 0 0\n"
      "/dev/sdb1 /media/u/U\\040盘 vfat rw 0 0\n"
      "/dev/sr0 /media/cd iso9660 ro 0 0\n"
      "/dev/sda2 /data ext4 rw 0 0\n"
      "/dev/sda3 /home\\040two xfs rw 0 0\n";
  const auto roots = CQzBookSearchDlg::SearchRoots(
      "/home/u", mounts, [](const std::string& dev) { return dev == "/dev/sdb1"; });
  EXPECT_EQ(roots, (std::vector<std::string>{"/home/u", "/", "/data", "/home two"}));
}

TEST(BookSearch, ThroughDialog815) {
  Books b;
  CQzOpenDataDlg dlg("", "", b.home.home() + "/其他");
  dlg.show();
  WhenShown<CQzBookSearchDlg>([&](CQzBookSearchDlg* search) {
    search->Location()->setText(QString::fromStdString(b.root + "/甲"));
    QTest::mouseClick(Button(search, CQzBookSearchDlg::IDC_SEARCH), Qt::LeftButton);
    search->Folders()->setCurrentRow(0);
    QTest::mouseClick(Button(search, CQzBookSearchDlg::IDC_OPEN), Qt::LeftButton);
  });
  QTest::mouseClick(Button(&dlg, CQzOpenDataDlg::IDC_SEARCH), Qt::LeftButton);
  // The found folder lies outside the root: it becomes the root.
  EXPECT_EQ(fs::path(dlg.GetSelectedFile()), fs::path(b.root + "/甲/乙/丙/2024.lvd"));
  EXPECT_EQ(dlg.m_strRoot, b.root + "/甲/乙/丙");
  EXPECT_EQ(dlg.Operators()->currentIndex(), 0);  // 101 is remembered
}

// At 200% display scaling the searching picture of the account-set search
// is drawn with the screen's pixels at its place and size, not as a small
// picture stretched. This program runs the check again as a child started
// at that scale.
TEST(BookSearch, TheSearchingPictureIsSharpOnAScaledScreen) {
  if (!testsupport::IsScaledChild("QZ_BOOK_SEARCH_SCALED")) {
    testsupport::RunScaledChild("QZ_BOOK_SEARCH_SCALED",
                                "BookSearch.TheSearchingPictureIsSharpOnAScaledScreen");
    return;
  }
  Books b;
  CQzBookSearchDlg dlg(true);
  dlg.show();
  QApplication::processEvents();
  ASSERT_EQ(dlg.devicePixelRatioF(), 2.0);
  int pictures = 0;
  for (const QLabel* label : dlg.findChildren<QLabel*>()) {
    const QPixmap picture = label->pixmap();
    if (picture.isNull()) continue;
    ++pictures;
    EXPECT_EQ(picture.size(), QSize(94, 94));
    EXPECT_EQ(picture.deviceIndependentSize(), QSizeF(47, 47));
  }
  EXPECT_EQ(pictures, 1);
}

}  // namespace
