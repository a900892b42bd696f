// Backup and restore when the operation log cannot be written (busy in
// another program, a full disk): a copy that was written and a restore that
// was done are shown as done, with the log's failure said after them; a
// copy or restore that failed says so, with the log's failure as a second
// line of the same message.
#include <gtest/gtest.h>
#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "foundation/dao_file.h"
#include "foundation/qz_app_fake.h"
#include "foundation/tests/temp_home.h"
#include "platform/db/error.h"
#include "platform/services/fakes.h"
#include "shell/qz_backup_dlg.h"
#include "shell/qz_mdb_bak.h"
#include "shell/tests/backup_fixture.h"

namespace backup_log_busy_test {

namespace db = platform::db;

const std::string kLogFailed = "操作已完成，但未能写入操作日志：日志文件正被其他用户使用";

using qzbackup_test::FolderBackupDlg;

class BackupWithBusyLog : public qzbackup_test::BackupFixture {
 protected:
  void SetUp() override {
    BackupFixture::SetUp();
    if (HasFatalFailure()) return;
    app.logFailure = [] { throw db::Error(db::errc::kFileInUse, "日志文件正被其他用户使用"); };
  }
  std::vector<std::string> Shown() const {
    std::vector<std::string> texts;
    for (const auto& m : messages.shown) texts.push_back(m.text);
    return texts;
  }
  static void Act(CQzBackupDlg& dlg) {
    QTest::mouseClick(dlg.Item<QPushButton>(IDOK), Qt::LeftButton);
  }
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
  // One message: the copy's failure first, the log's on a line after it.
  EXPECT_EQ(Shown(), std::vector<std::string>{
                         "从“" + dlg.GetUnloadPath() + "”到“" + nowhere + "”拷贝文件失败！\n" +
                         std::error_code(ENOENT, std::system_category()).message() +
                         "\n未能写入操作日志：日志文件正被其他用户使用"});
  EXPECT_EQ(dlg.GetState(), 2);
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
  dlg.Browse(media);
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

// A restore whose archive breaks off after its header: the year file is kept,
// and the restore's failure and the log's are said in one message.
TEST_F(BackupWithBusyLog, ARestoreThatFailsSaysItsFailureAndTheLogsInOneMessage) {
  const std::string media = home.mkdir("media/备份");
  const std::string archive = media + "/a_2006_lvd.bak";
  {
    CQzMDBBak bak(&yearDb);
    ASSERT_TRUE(bak.SaveArchive(archive));
  }
  std::filesystem::resize_file(archive, std::filesystem::file_size(archive) - 3);
  yearDb.execute("UPDATE SYSTAB SET NA='改过'");
  FolderBackupDlg dlg(1);
  dlg.show();
  dlg.Browse(media);
  ASSERT_EQ(dlg.List()->count(), 1);
  messages.shown.clear();
  Act(dlg);  // restore
  EXPECT_EQ(dlg.GetState(), 10);
  ASSERT_EQ(messages.shown.size(), 1u) << messages.shown.back().text;
  const std::string& text = messages.shown[0].text;
  const std::string logLine = "\n未能写入操作日志：日志文件正被其他用户使用";
  ASSERT_GT(text.size(), logLine.size()) << text;
  EXPECT_EQ(text.substr(text.size() - logLine.size()), logLine) << text;
  EXPECT_EQ(DaoQueryString(&yearDb, "Select RTrim(NA) From SysTab"), "改过");
}

}  // namespace backup_log_busy_test
