// Choosing a year file in dialog 815 while another copy of the program holds
// it for a moment: the dialog says once that the file is busy, writes
// nothing, stays usable, and lists the operators once the file is free.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QComboBox>
#include <QTest>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/tests/temp_home.h"
#include "platform/services/fakes.h"
#include "shell/qz_book_dir_tree.h"
#include "shell/qz_lv_app.h"
#include "shell/qz_open_data_dlg.h"
#include "shell/tests/qz_program_fixture.h"
#include "shell/tests/year_file.h"
#include "testsupport/busy_wait_counter.h"

namespace open_data_busy_test {

namespace fs = std::filesystem;
using qzprog::Button;

const std::string kBusyText = "数据库正被其他用户使用，请稍后再试。";

class OpenDataBusy : public ::testing::Test {
 protected:
  void SetUp() override {
    QzSetApp(&app);
    root = home.home() + "/账套";
    fs::create_directories(root + "/单位");
    busyFile = root + "/单位/2025.lvd";
    freeFile = root + "/单位/2026.lvd";
    qzshell_test::MakeYearFile(busyFile, 2025);
    qzshell_test::MakeYearFile(freeFile, 2026);
    // Files of this program's data version: confirming asks nothing more.
    const std::string version = "'7   " + std::to_string(app.GetDataRevision()) + "'";
    qzshell_test::Execute(
        busyFile, {"Delete From SysCsTab Where Cs=9133",
                   "Insert Into SysCsTab(Cs,CsN,CsNa,CsVal) Values(9133,1,'0'," + version + ")"});
    stamp = fs::last_write_time(busyFile);
  }
  void TearDown() override { QzSetApp(nullptr); }
  std::vector<std::string> Shown() const { return messages.texts(); }

  TempHome home;
  platform::RecordingMessageService messages;
  platform::ScopedMessageService scoped{&messages};
  CQzlvApp app;
  std::string root, busyFile, freeFile;
  fs::file_time_type stamp;
};

TEST_F(OpenDataBusy, AFileBusyAsTheDialogOpensIsSaidOnceAndListedWhenFree) {
  testsupport::HeldFile other;
  ASSERT_TRUE(other.Hold(busyFile));
  testsupport::BusyWaitCounter counter;
  CQzOpenDataDlg dlg("101", busyFile, root);
  dlg.show();
  ASSERT_EQ(fs::path(dlg.GetSelectedFile()), fs::path(busyFile));
  // One open waited, the busy file was said once, and no operator is shown.
  EXPECT_EQ(counter.waits, 1);
  EXPECT_EQ(Shown(), std::vector<std::string>{kBusyText});
  EXPECT_EQ(dlg.Operators()->count(), 0);

  // OK while the file is still busy says the file is busy again (never that
  // no operator was chosen), and the dialog stays.
  messages.shown.clear();
  QTest::mouseClick(Button(&dlg, IDOK), Qt::LeftButton);
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_EQ(Shown(), std::vector<std::string>{kBusyText});
  EXPECT_EQ(dlg.Operators()->count(), 0);

  // The other copy is done: OK now lists the operators (the remembered one
  // chosen) without a word, and the next OK logs in.
  other.Release();
  messages.shown.clear();
  QTest::mouseClick(Button(&dlg, IDOK), Qt::LeftButton);
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_TRUE(Shown().empty());
  ASSERT_EQ(dlg.Operators()->count(), 2);
  EXPECT_EQ(dlg.Operators()->currentText().toStdString().rfind("101", 0), 0u);
  QTest::mouseClick(Button(&dlg, IDOK), Qt::LeftButton);
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(dlg.m_strOpno, "101");
  EXPECT_EQ(fs::path(dlg.m_strPath), fs::path(busyFile));
  EXPECT_TRUE(Shown().empty());
  // Nothing was written to the file.
  EXPECT_EQ(fs::last_write_time(busyFile), stamp);
}

TEST_F(OpenDataBusy, PickingABusyFileSaysSoAndPickingItAgainWhenFreeListsIt) {
  CQzOpenDataDlg dlg("101", freeFile, root);
  dlg.show();
  ASSERT_EQ(dlg.Operators()->count(), 2);
  ASSERT_TRUE(Shown().empty());

  testsupport::HeldFile other;
  ASSERT_TRUE(other.Hold(busyFile));
  {
    testsupport::BusyWaitCounter counter;
    ASSERT_TRUE(dlg.SelectFile(busyFile));
    EXPECT_EQ(counter.waits, 1);
  }
  EXPECT_EQ(Shown(), std::vector<std::string>{kBusyText});
  EXPECT_EQ(dlg.Operators()->count(), 0);

  // Back to the free file: listed as before, nothing said.
  messages.shown.clear();
  ASSERT_TRUE(dlg.SelectFile(freeFile));
  EXPECT_EQ(dlg.Operators()->count(), 2);
  EXPECT_TRUE(Shown().empty());

  // The busy one picked again once it is free is listed.
  other.Release();
  ASSERT_TRUE(dlg.SelectFile(busyFile));
  EXPECT_EQ(dlg.Operators()->count(), 2);
  EXPECT_TRUE(Shown().empty());
  EXPECT_EQ(fs::last_write_time(busyFile), stamp);
}

TEST_F(OpenDataBusy, DeletingABusyFileSaysItIsBusyAndKeepsIt) {
  testsupport::HeldFile other;
  ASSERT_TRUE(other.Hold(busyFile));
  testsupport::BusyWaitCounter counter;
  CQzOpenDataDlg dlg("101", busyFile, root);
  dlg.show();
  messages.shown.clear();
  EXPECT_FALSE(dlg.DeleteDataFile());
  EXPECT_EQ(Shown(), std::vector<std::string>{kBusyText});
  EXPECT_TRUE(fs::exists(busyFile));

  // Listed once the other copy is done; it begins another commit as the
  // file is about to be deleted.
  other.Release();
  messages.shown.clear();
  EXPECT_FALSE(dlg.DeleteDataFile());
  ASSERT_EQ(dlg.Operators()->count(), 2);
  EXPECT_TRUE(Shown().empty());
  dlg.Operators()->setCurrentIndex(0);  // 101, without a password
  testsupport::HeldFile again;
  ASSERT_TRUE(again.Hold(busyFile));
  EXPECT_FALSE(dlg.DeleteDataFile());
  EXPECT_EQ(Shown(), std::vector<std::string>{kBusyText});
  again.Release();
  EXPECT_TRUE(fs::exists(busyFile));
  EXPECT_EQ(fs::last_write_time(busyFile), stamp);
}

}  // namespace open_data_busy_test
