// Year files where users keep them after moving machines: below a data root
// or home reached through a symbolic link, and in folders whose names were
// written in GBK on another system (Linux keeps names as bytes).

#include <gtest/gtest.h>

#include <QComboBox>
#include <QListWidget>
#include <QTest>

#include <filesystem>
#include <iterator>
#include <string>

#include "foundation/tests/temp_home.h"
#include "platform/services/fakes.h"
#include "shell/qz_book_dir_tree.h"
#include "shell/qz_book_search_dlg.h"
#include "shell/qz_environment.h"
#include "shell/qz_lv_app.h"
#include "shell/qz_new_year_dlg.h"
#include "shell/qz_open_data_dlg.h"
#include "shell/tests/qz_program_fixture.h"
#include "shell/tests/year_file.h"
#include "ui/qz_edit.h"

namespace {

namespace fs = std::filesystem;
using qzprog::Button;
using qzshell_test::MakeYearFile;

struct Places {
  TempHome home;
  platform::RecordingMessageService messages;
  platform::ScopedMessageService scoped{&messages};
  CQzlvApp app;
  Places() { QzSetApp(&app); }
  ~Places() { QzSetApp(nullptr); }
};

// Confirms dialog 815 as the selected file's second operator (102, no password).
void LogIn(CQzOpenDataDlg& dlg) {
  dlg.Operators()->setCurrentIndex(1);
  dlg.Password()->clear();
  QTest::mouseClick(Button(&dlg, IDOK), Qt::LeftButton);
}

TEST(DataPlaces, AYearFileBelowALinkedFolderOpens) {
  Places p;
  const std::string disk = p.home.home() + "/另一盘/数据";
  fs::create_directories(disk + "/单位");
  MakeYearFile(disk + "/单位/2026.lvd", 2026);
  const std::string root = p.home.home() + "/Ravonel数据";
  fs::create_directory_symlink(disk, root);
  const std::string linked = root + "/单位/2026.lvd";

  // The environment opens it and names it by its real folder (the operation
  // log and the backups are found beside it).
  {
    CQzEnvironment env;
    ASSERT_TRUE(env.Open(linked, "", true, "lvd"))
        << (p.messages.shown.empty() ? "" : p.messages.shown.back().text);
    EXPECT_EQ(env.GetPath(), disk + "/单位/2026.lvd");
    EXPECT_EQ(env.GetFolder(), disk + "/单位");
    EXPECT_EQ(env.GetYear(), 2026);
  }

  // Dialog 815 on the linked root lists the file's operators and logs in.
  CQzOpenDataDlg dlg("", linked, root);
  dlg.show();
  ASSERT_EQ(dlg.Operators()->count(), 2);
  LogIn(dlg);
  EXPECT_FALSE(dlg.isVisible()) << (p.messages.shown.empty() ? "" : p.messages.shown.back().text);
  EXPECT_EQ(dlg.m_strOpno, "102");
  EXPECT_EQ(fs::canonical(dlg.m_strPath), fs::canonical(linked));

  // A search that starts in the linked folder finds the account set.
  CQzBookSearchDlg search(true);
  search.show();
  search.Location()->setText(QString::fromStdString(root));
  search.Search();
  ASSERT_EQ(search.Folders()->count(), 1);
  search.Folders()->setCurrentRow(0);
  ASSERT_EQ(search.Years()->count(), 1);
  QTest::mouseClick(Button(&search, CQzBookSearchDlg::IDC_OPEN), Qt::LeftButton);
  EXPECT_EQ(fs::canonical(search.m_strResult), fs::canonical(linked));
}

TEST(DataPlaces, AFolderNamedInGbkIsShownAndOpens) {
  Places p;
  const std::string root = p.home.home() + "/账套";
  const std::string unit = root + "/\xb5\xa5\xce\xbb";  // "单位" in GBK
  fs::create_directories(unit);
  MakeYearFile(unit + "/2025.lvd", 2025);
  const std::string file = unit + "/2025.lvd";

  CQzOpenDataDlg dlg("", file, root);
  dlg.show();
  QTreeWidgetItem* top = dlg.Tree()->topLevelItem(0);
  ASSERT_EQ(top->childCount(), 1);
  EXPECT_EQ(top->child(0)->text(0).toStdString(), "单位");
  EXPECT_EQ(dlg.GetSelectedFile(), file);
  ASSERT_EQ(dlg.Operators()->count(), 2);
  // Chosen again by a click, the file stays the one of its bytes.
  dlg.Tree()->setCurrentItem(top);
  EXPECT_EQ(dlg.Operators()->count(), 0);
  dlg.Tree()->setCurrentItem(top->child(0)->child(0));
  ASSERT_EQ(dlg.Operators()->count(), 2);
  LogIn(dlg);
  EXPECT_FALSE(dlg.isVisible()) << (p.messages.shown.empty() ? "" : p.messages.shown.back().text);
  EXPECT_EQ(dlg.m_strPath, file);

  CQzBookSearchDlg search(true);
  search.show();
  search.Location()->setText(QString::fromStdString(root));
  search.Search();
  ASSERT_EQ(search.Folders()->count(), 1);
  EXPECT_EQ(search.Folders()->item(0)->text().toStdString(), root + "/单位");
  search.Folders()->setCurrentRow(0);
  ASSERT_EQ(search.Years()->count(), 1);
  QTest::mouseClick(Button(&search, CQzBookSearchDlg::IDC_OPEN), Qt::LeftButton);
  EXPECT_EQ(search.m_strResult, file);
}

// "新建" in dialog 815 on a year file of a folder named in GBK: the new year
// is made in that folder, from its year file, and selected.
TEST(DataPlaces, ANewYearInAFolderNamedInGbkGoesIntoThatFolder) {
  Places p;
  const std::string root = p.home.home() + "/账套";
  const std::string unit = root + "/\xb5\xa5\xce\xbb";  // "单位" in GBK
  fs::create_directories(unit);
  MakeYearFile(unit + "/2025.lvd", 2025);
  CQzOpenDataDlg dlg("", unit + "/2025.lvd", root);
  dlg.show();
  std::vector<int> listed;
  std::string shown;
  int asked = 0;
  qzprog::WhenShown<CQzNewYearDlg>([&](CQzNewYearDlg* make) {
    listed = make->ListedYears();
    shown = make->Folder()->text().toStdString();
    // Operator 101 of 2025, the source, is asked for; his password is empty.
    qzprog::WhenShown<CQzAdminPasswordDlg>([&](CQzAdminPasswordDlg* ask) {
      ++asked;
      QTest::mouseClick(Button(ask, IDOK), Qt::LeftButton);
    });
    QTest::keyClicks(make->Year(), "2026");
    p.messages.answers.push_back(platform::MsgAnswer::Yes);  // make it
    p.messages.answers.push_back(platform::MsgAnswer::No);   // no carry
    QTest::mouseClick(Button(make, IDOK), Qt::LeftButton);
    make->EndDialog(IDCANCEL);
  });
  QTest::mouseClick(Button(&dlg, CQzOpenDataDlg::IDC_NEW), Qt::LeftButton);
  EXPECT_EQ(shown, root + "/单位");
  EXPECT_EQ(listed, std::vector<int>{2025});
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(fs::exists(unit + "/2026.lvd"));
  // No second account set beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 1);
  EXPECT_EQ(dlg.GetSelectedFile(), unit + "/2026.lvd");
}

// Deleting a year file of a folder named in GBK asks and tells with the
// folder's name as the tree shows it.
TEST(DataPlaces, DeletingAYearFileOfAFolderNamedInGbkNamesItReadably) {
  Places p;
  const std::string root = p.home.home() + "/账套";
  const std::string unit = root + "/\xb5\xa5\xce\xbb";  // "单位" in GBK
  fs::create_directories(unit);
  MakeYearFile(unit + "/2025.lvd", 2025);
  CQzOpenDataDlg dlg("101", unit + "/2025.lvd", root);
  dlg.show();
  ASSERT_EQ(dlg.Operators()->currentIndex(), 0);  // 101, no password
  p.messages.answers.push_back(platform::MsgAnswer::Yes);
  EXPECT_TRUE(dlg.DeleteDataFile());
  EXPECT_EQ(p.messages.texts(),
            (std::vector<std::string>{"真的要删除下列数据文件吗？\n\t" + root + "/单位/2025.lvd",
                                      "下列数据文件已被删除！\n\t" + root + "/单位/2025.lvd"}));
  EXPECT_FALSE(fs::exists(unit + "/2025.lvd"));
}

// The search started again from a found folder named in GBK, which the
// location shows decoded, searches that folder.
TEST(DataPlaces, SearchingAgainFromAFoundFolderNamedInGbkFindsIt) {
  Places p;
  const std::string root = p.home.home() + "/账套";
  const std::string unit = root + "/\xb5\xa5\xce\xbb";  // "单位" in GBK
  fs::create_directories(unit + "/下级");
  MakeYearFile(unit + "/2025.lvd", 2025);
  MakeYearFile(unit + "/下级/2024.lvd", 2024);
  CQzBookSearchDlg search(true);
  search.show();
  search.Location()->setText(QString::fromStdString(root));
  search.Search();
  ASSERT_EQ(search.Folders()->count(), 2);
  const auto found =
      search.Folders()->findItems(QString::fromStdString(root + "/单位"), Qt::MatchExactly);
  ASSERT_EQ(found.size(), 1);
  search.Folders()->setCurrentItem(found.front());
  EXPECT_EQ(search.Location()->text().toStdString(), root + "/单位");
  search.Search();
  EXPECT_EQ(search.Folders()->count(), 2);
  EXPECT_EQ(search.Location()->text().toStdString(), root + "/单位");
}

// A search through a linked data root selects the set of the open year
// file, which is named by its real folder.
TEST(DataPlaces, ASearchThroughALinkedRootSelectsTheOpenYearFile) {
  Places p;
  const std::string disk = p.home.home() + "/另一盘/数据";
  fs::create_directories(disk + "/单位");
  MakeYearFile(disk + "/单位/2025.lvd", 2025);
  MakeYearFile(disk + "/单位/2026.lvd", 2026);
  const std::string root = p.home.home() + "/Ravonel数据";
  fs::create_directory_symlink(disk, root);
  CQzBookSearchDlg search(true);
  search.show();
  search.m_strOpenFile = CQzEnvironment::RealFolderPath(root + "/单位/2025.lvd");
  ASSERT_EQ(search.m_strOpenFile, disk + "/单位/2025.lvd");
  search.Location()->setText(QString::fromStdString(root));
  search.Search();
  ASSERT_NE(search.Folders()->currentItem(), nullptr);
  EXPECT_EQ(search.Folders()->currentItem()->text().toStdString(), root + "/单位");
  ASSERT_NE(search.Years()->currentItem(), nullptr);
  EXPECT_EQ(search.Years()->currentItem()->text().toStdString(), "2025");
}

}  // namespace
