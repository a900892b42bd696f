// Backup and restore when the operation log cannot be written (busy in
// another program, a full disk): a copy that was written and a restore that
// was done are shown as done, with the log's failure said after them; a
// copy that failed still says so.
#include <gtest/gtest.h>
#include <QPushButton>
#include <QTest>

#include <filesystem>

#include "foundation/dao_file.h"
#include "foundation/qz_app_fake.h"
#include "foundation/tests/temp_home.h"
#include "platform/db/error.h"
#include "platform/services/fakes.h"
#include "shell/qz_backup_dlg.h"
#include "shell/qz_mdb_bak.h"
#include "shell/tests/year_file.h"

namespace backup_log_busy_test {

namespace db = platform::db;

const std::string kLogFailed = "操作已完成，但未能写入操作日志：日志文件正被其他用户使用";

class FolderBackupDlg : public CQzBackupDlg {
 public:
  using CQzBackupDlg::CQzBackupDlg;
  std::string next;
  bool ChooseFolder(std::string& folder) override {
    if (next.empty()) return false;
    folder = next;
    return true;
  }
};

class BackupWithBusyLog : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::setMessageService(&messages);
    platform::setClock(&clock);
    path = home.mkdir("Ravonel数据/单位甲") + "/2006.lvd";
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
    app.createTables = [](db::Database* d) {
      CQzApp real;
      real.CreateTables(d);
    };
    app.logFailure = [] { throw db::Error(db::errc::kFileInUse, "日志文件正被其他用户使用"); };
    QzSetApp(&app);
  }
  void TearDown() override {
    QzSetApp(nullptr);
    platform::setClock(nullptr);
    platform::setMessageService(nullptr);
  }
  std::vector<std::string> Shown() const {
    std::vector<std::string> texts;
    for (const auto& m : messages.shown) texts.push_back(m.text);
    return texts;
  }
  static void Act(CQzBackupDlg& dlg) {
    QTest::mouseClick(dlg.Item<QPushButton>(IDOK), Qt::LeftButton);
  }

  TempHome home;
  platform::RecordingMessageService messages;
  platform::FixedClock clock{{2006, 3, 15, 10, 30, 0, 3}};
  FakeQzApp app;
  db::Database yearDb, paramDb;
  std::string path;
};

TEST_F(BackupWithBusyLog, ACopyWrittenIsShownAsDoneAndAFailedOneAsFailed) {
  FolderBackupDlg dlg(0);
  dlg.show();
  Act(dlg);  // unload
  ASSERT_EQ(dlg.GetState(), 1);
  dlg.next = home.mkdir("media/u盘");
  dlg.OnCommand(CQzBackupDlg::kBrowse);
  const std::string copy = dlg.next + "/甲20060315_2006_lvd.bak";
  messages.shown.clear();
  Act(dlg);  // copy
  EXPECT_TRUE(std::filesystem::exists(copy));
  EXPECT_EQ(Shown(), std::vector<std::string>{kLogFailed});
  EXPECT_EQ(dlg.GetState(), 2);
  EXPECT_NE(dlg.GetDlgItemText(CQzBackupDlg::kHint).find("备份成功"), std::string::npos);

  // A copy that cannot be written: its failure is said whatever the log.
  const std::string nowhere = dlg.next + "/没有/x.bak";
  dlg.SetDlgItemText(CQzBackupDlg::kTarget, nowhere);
  messages.shown.clear();
  Act(dlg);
  ASSERT_FALSE(messages.shown.empty());
  EXPECT_EQ(messages.shown[0].text,
            "从“" + dlg.GetUnloadPath() + "”到“" + nowhere + "”拷贝文件失败！");
  EXPECT_FALSE(std::filesystem::exists(nowhere));
  EXPECT_TRUE(app.logRows.empty());
}

TEST_F(BackupWithBusyLog, ARestoreDoneAsksForTheNewLoginAndSaysTheLogFailed) {
  const std::string media = home.mkdir("media/备份");
  {
    CQzMDBBak bak(&yearDb);
    ASSERT_TRUE(bak.SaveArchive(media + "/a_2006_lvd.bak"));
  }
  yearDb.execute("UPDATE SYSTAB SET NA='改过'");
  FolderBackupDlg dlg(1);
  dlg.show();
  dlg.next = media;
  dlg.OnCommand(CQzBackupDlg::kBrowse);
  ASSERT_EQ(dlg.List()->count(), 1);
  messages.shown.clear();
  Act(dlg);  // restore
  ASSERT_EQ(dlg.GetState(), 11);
  EXPECT_EQ(Shown(), (std::vector<std::string>{"数据恢复成功！\n  请退出重新注册。", kLogFailed}));
  EXPECT_EQ(dlg.Item<QPushButton>(IDOK)->text().toStdString(), "&S.重新注册");
  EXPECT_EQ(DaoQueryString(&yearDb, "Select RTrim(NA) From SysTab"), "甲");
  // The year file is free again for the new login.
  db::Database other;
  EXPECT_TRUE(OpenDaoDatabase(&other, path));
  Act(dlg);
  EXPECT_EQ(dlg.result(), IDOK);
}

}  // namespace backup_log_busy_test
