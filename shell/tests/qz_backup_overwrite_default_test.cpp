// Copying a backup onto an archive that is already there asks first, and
// the question defaults to No: Enter on it keeps the earlier archive.

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <fstream>

#include "platform/services/fakes.h"
#include "shell/qz_backup_dlg.h"
#include "shell/tests/backup_fixture.h"

namespace {

using qzbackup_test::FolderBackupDlg;

class BackupOverwriteDefault : public qzbackup_test::BackupFixture {};

TEST_F(BackupOverwriteDefault, EnterOnTheQuestionKeepsTheEarlierArchive) {
  FolderBackupDlg dlg(0);
  dlg.show();
  QTest::mouseClick(dlg.Item<QPushButton>(IDOK), Qt::LeftButton);  // unload
  ASSERT_EQ(dlg.GetState(), 1);
  dlg.next = home.mkdir("media/u盘");
  QTest::mouseClick(dlg.Item<QPushButton>(CQzBackupDlg::kBrowse), Qt::LeftButton);
  const std::string target = dlg.GetDlgItemText(CQzBackupDlg::kTarget);
  { std::ofstream(target) << "earlier"; }

  // Copy, and the question answered with its default button.
  messages.shown.clear();
  QTest::mouseClick(dlg.Item<QPushButton>(IDOK), Qt::LeftButton);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "“" + target + "”已存在，覆盖它吗？");
  EXPECT_EQ(platform::defaultAnswer(messages.shown[0].buttons, messages.shown[0].defaultButton),
            platform::MsgAnswer::No);
  EXPECT_EQ(std::filesystem::file_size(target), 7u);

  // Yes overwrites it with the new archive.
  messages.queueAnswer(platform::MsgAnswer::Yes);
  QTest::mouseClick(dlg.Item<QPushButton>(IDOK), Qt::LeftButton);
  EXPECT_EQ(std::filesystem::file_size(target), std::filesystem::file_size(dlg.GetUnloadPath()));
  EXPECT_EQ(dlg.GetState(), 2);
}

}  // namespace
