#pragma once
// The backup dialog's tests: a dialog whose folder choice is set by the
// test, and a fixture with the unit "甲"'s year file 2006 open as the
// program's year file, an empty parameter file and a fake application
// logged in as the system administrator on 15 March 2006.

#include <gtest/gtest.h>

#include <string>

#include "foundation/dao_file.h"
#include "foundation/qz_app_fake.h"
#include "foundation/tests/temp_home.h"
#include "platform/db/database.h"
#include "platform/services/fakes.h"
#include "shell/qz_app.h"
#include "shell/qz_backup_dlg.h"
#include "shell/tests/year_file.h"

namespace qzbackup_test {

// The backup dialog with the folder dialog answered by `next`: empty
// stands for a cancelled choice.
class FolderBackupDlg : public CQzBackupDlg {
 public:
  using CQzBackupDlg::CQzBackupDlg;
  std::string next;
  bool ChooseFolder(std::string& folder) override {
    if (next.empty()) return false;
    folder = next;
    return true;
  }
  // 浏览 with `folder` chosen in the folder dialog.
  void Browse(const std::string& folder) {
    next = folder;
    OnCommand(CQzBackupDlg::kBrowse);
  }
};

class BackupFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::setMessageService(&messages);
    platform::setClock(&clock);
    folder = home.mkdir("Ravonel数据/单位甲");
    path = folder + "/2006.lvd";
    qzshell_test::MakeYearFile(path, 2006);
    qzshell_test::Execute(path, {"UPDATE SYSTAB SET NA='甲',AN='ID1'"});
    ASSERT_TRUE(OpenDaoDatabase(&yearDb, path));
    ASSERT_TRUE(CreateDaoDatabase(&paramDb, home.mkdir("param") + "/qzlv.PST"));
    paramDb.execute("CREATE TABLE SysCsTab(Cs LONG,CsN LONG,CsNa CHAR(40),CsVal CHAR(200))");
    app.yearDb = &yearDb;
    app.paramDb = &paramDb;
    app.unitName = "甲";
    app.year = 2006;
    app.operatorName = "系统管理员";
    app.operatorNo = "101";
    app.createTables = [](platform::db::Database* d) {
      CQzApp real;
      real.CreateTables(d);
    };
    QzSetApp(&app);
  }
  void TearDown() override {
    QzSetApp(nullptr);
    platform::setClock(nullptr);
    platform::setMessageService(nullptr);
  }

  TempHome home;
  platform::RecordingMessageService messages;
  platform::FixedClock clock{{2006, 3, 15, 10, 30, 0, 3}};
  FakeQzApp app;
  platform::db::Database yearDb, paramDb;
  std::string folder, path;
};

}  // namespace qzbackup_test
