// Dialog 815 over year files that are no year files of this program: a
// damaged one, an empty one, a database of another program. Confirming or
// deleting one says why it cannot be used, and leaves it as it was.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QListWidget>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/tests/temp_home.h"
#include "platform/db/database.h"
#include "platform/services/fakes.h"
#include "shell/qz_book_dir_tree.h"
#include "shell/qz_book_search_dlg.h"
#include "shell/qz_lv_app.h"
#include "shell/qz_new_year_dlg.h"
#include "shell/qz_open_data_dlg.h"
#include "shell/tests/qz_program_fixture.h"
#include "shell/tests/year_file.h"
#include "ui/qz_edit.h"

namespace open_data_odd_files_test {

namespace fs = std::filesystem;
using qzprog::Button;

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class OpenDataOddFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    QzSetApp(&app);
    root = home.home() + "/账套";
    fs::create_directories(root + "/单位");
    file = root + "/单位/2025.lvd";
  }
  void TearDown() override { QzSetApp(nullptr); }

  TempHome home;
  platform::RecordingMessageService messages;
  platform::ScopedMessageService scoped{&messages};
  CQzlvApp app;
  std::string root, file;
};

TEST_F(OpenDataOddFiles, ConfirmingOrDeletingAFileThatIsNoYearFileSaysWhy) {
  struct Case {
    const char* what;
    std::function<void()> make;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"text, no database", [&] { std::ofstream(file) << "not a database at all, only some text"; },
       "无法打开此文件！"},
      {"an empty file", [&] { std::ofstream{file}; }, "无环境信息！"},
      {"another program's database",
       [&] {
         platform::db::Database db;
         ASSERT_TRUE(CreateDaoDatabase(&db, file));
         db.execute("CREATE TABLE T(A INTEGER)");
         db.close();
       },
       "无环境信息！"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(file);
    c.make();
    const std::string before = Bytes(file);
    CQzOpenDataDlg dlg("101", file, root);
    dlg.show();
    ASSERT_EQ(fs::path(dlg.GetSelectedFile()), fs::path(file));
    EXPECT_EQ(dlg.Operators()->count(), 0);
    // Selecting the file said nothing.
    EXPECT_TRUE(messages.texts().empty());

    QTest::mouseClick(Button(&dlg, IDOK), Qt::LeftButton);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(messages.texts(), std::vector<std::string>{c.message});
    EXPECT_EQ(dlg.focusWidget(), dlg.Tree());

    messages.shown.clear();
    EXPECT_FALSE(dlg.DeleteDataFile());
    EXPECT_EQ(messages.texts(), std::vector<std::string>{c.message});
    EXPECT_EQ(Bytes(file), before);
    messages.shown.clear();
  }

  // The file is put right while the dialog shows it: OK lists its
  // operators without a word, and the next OK logs in.
  CQzOpenDataDlg dlg("101", file, root);
  dlg.show();
  fs::remove(file);
  qzshell_test::MakeYearFile(file, 2025);
  QTest::mouseClick(Button(&dlg, IDOK), Qt::LeftButton);
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_TRUE(messages.texts().empty());
  ASSERT_EQ(dlg.Operators()->count(), 2);
  messages.answers.push_back(platform::MsgAnswer::Yes);  // the data-version question
  QTest::mouseClick(Button(&dlg, IDOK), Qt::LeftButton);
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(dlg.m_strOpno, "101");
}

// A year file whose operators were all deleted is a year file: its empty
// operator list is what confirming refuses.
TEST_F(OpenDataOddFiles, AYearFileWithoutOperatorsIsRefusedForTheMissingOperator) {
  qzshell_test::MakeYearFile(file, 2025);
  qzshell_test::Execute(file, {"Delete From OPR"});
  CQzOpenDataDlg dlg("101", file, root);
  dlg.show();
  EXPECT_EQ(dlg.Operators()->count(), 0);
  QTest::mouseClick(Button(&dlg, IDOK), Qt::LeftButton);
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_EQ(messages.texts(), std::vector<std::string>{"未选择操作员！"});
  EXPECT_EQ(dlg.focusWidget(), dlg.Operators());
}

// Operators another program wrote without a code are listed, but none can
// log in: choosing one says so.
TEST_F(OpenDataOddFiles, AnOperatorWithoutACodeIsRefusedWithAWord) {
  qzshell_test::MakeYearFile(file, 2025);
  qzshell_test::Execute(file, {"Insert Into OPR(OPNO,NA,PSD) Values('','张三','')",
                               "Insert Into OPR(OPNO,NA,PSD) Values(Null,'李四','')"});
  CQzOpenDataDlg dlg("101", file, root);
  dlg.show();
  ASSERT_EQ(dlg.Operators()->count(), 4);
  for (int i : {0, 1}) {
    SCOPED_TRACE(dlg.Operators()->itemText(i).toStdString());
    messages.shown.clear();
    dlg.Operators()->setCurrentIndex(i);
    QTest::mouseClick(Button(&dlg, IDOK), Qt::LeftButton);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(messages.texts(), std::vector<std::string>{"无此操作员！"});
    EXPECT_EQ(dlg.focusWidget(), dlg.Operators());
  }
}

// A year file deleted in the new-year dialog leaves the tree when that
// dialog closes, and its operators with it.
TEST_F(OpenDataOddFiles, AYearDeletedThroughNewLeavesTheTree) {
  qzshell_test::MakeYearFile(root + "/单位/2024.lvd", 2024);
  qzshell_test::MakeYearFile(file, 2025);
  CQzOpenDataDlg dlg("101", file, root);
  dlg.show();
  ASSERT_EQ(dlg.Operators()->count(), 2);
  qzprog::WhenShown<CQzNewYearDlg>([&](CQzNewYearDlg* make) {
    qzprog::WhenShown<CQzAdminPasswordDlg>(
        [&](CQzAdminPasswordDlg* ask) { QTest::mouseClick(Button(ask, IDOK), Qt::LeftButton); });
    make->List()->setCurrentRow(1);  // 2025
    messages.answers.push_back(platform::MsgAnswer::Yes);
    QTest::keyClick(make->List(), Qt::Key_Delete);
    EXPECT_EQ(make->ListedYears(), std::vector<int>{2024});
    make->EndDialog(IDCANCEL);
  });
  QTest::mouseClick(Button(&dlg, CQzOpenDataDlg::IDC_NEW), Qt::LeftButton);
  ASSERT_FALSE(fs::exists(file));
  QTreeWidgetItem* unit = dlg.Tree()->topLevelItem(0)->child(0);
  ASSERT_EQ(unit->childCount(), 1);
  EXPECT_EQ(unit->child(0)->text(0).toStdString(), "2024 年");
  EXPECT_EQ(dlg.Tree()->currentItem(), unit);
  EXPECT_EQ(dlg.Operators()->count(), 0);
}

// Two files of one year whose extensions differ only in case (one copied
// from another system): each has its item and opens itself, and the file
// last used is the one selected again.
TEST_F(OpenDataOddFiles, TwoFilesOfOneYearAreEachListedAndOpened) {
  const std::string other = root + "/单位/2025.LVD";
  qzshell_test::MakeYearFile(file, 2025);
  qzshell_test::MakeYearFile(other, 2025);
  qzshell_test::Execute(other, {"Insert Into OPR(OPNO,NA,PSD) Values('103','出纳','')"});
  for (const std::string& start : {other, file}) {
    SCOPED_TRACE(start);
    CQzOpenDataDlg dlg("101", start, root);
    dlg.show();
    QTreeWidgetItem* unit = dlg.Tree()->topLevelItem(0)->child(0);
    ASSERT_EQ(unit->childCount(), 2);
    EXPECT_EQ(unit->child(0)->text(0).toStdString(), "2025 年");
    EXPECT_EQ(unit->child(1)->text(0).toStdString(), "2025 年 (2025.LVD)");
    EXPECT_EQ(dlg.GetSelectedFile(), start);
    EXPECT_EQ(dlg.Operators()->count(), start == other ? 3 : 2);
    // A refresh keeps the file chosen.
    ASSERT_TRUE(dlg.Tree()->OnCommand(CBookDirTree::kRefreshCommand));
    EXPECT_EQ(dlg.GetSelectedFile(), start);
    // Each item opens its own file.
    dlg.Tree()->setCurrentItem(
        dlg.Tree()->topLevelItem(0)->child(0)->child(start == other ? 0 : 1));
    EXPECT_EQ(dlg.GetSelectedFile(), start == other ? file : other);
    messages.answers.push_back(platform::MsgAnswer::Yes);  // the data-version question
    dlg.Operators()->setCurrentIndex(0);
    QTest::mouseClick(Button(&dlg, IDOK), Qt::LeftButton);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.m_strPath, start == other ? file : other);
  }
}

// A search location whose folder name ends in a blank searches that
// folder, not the one named without it.
TEST_F(OpenDataOddFiles, ASearchLocationEndingInABlankIsThatFolder) {
  const std::string blank = root + "/单位 ";
  qzshell_test::MakeYearFile(file, 2025);  // in "单位"
  fs::create_directories(blank + "/下");
  qzshell_test::MakeYearFile(blank + "/下/2026.lvd", 2026);
  CQzBookSearchDlg search(true);
  search.show();
  search.Location()->setText(QString::fromStdString(blank));
  search.Search();
  ASSERT_EQ(search.Folders()->count(), 1);
  EXPECT_EQ(search.Folders()->item(0)->text().toStdString(), blank + "/下");
}

}  // namespace open_data_odd_files_test
