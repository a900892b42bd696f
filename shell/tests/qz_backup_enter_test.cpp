// Enter in the backup and restore dialog, opened from the running program's
// menu, takes the dialog's next step as its action button would: it unloads,
// copies or restores, and does nothing while the action button is
// disabled. It never ends the dialog before the work is done.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <string>

#include "foundation/qz_local_path.h"
#include "platform/db/database.h"
#include "platform/db/prepared_statement.h"
#include "shell/qz_backup_dlg.h"
#include "shell/qz_mdb_bak.h"
#include "shell/tests/year_tools_fixture.h"
#include "testsupport/active_window.h"
#include "ui/qz_folder_dlg.h"

namespace backup_enter_test {

using qzprog::TypeInto;
using qzprog::WhenShown;
using qzprog::WhenShownClosing;

// A key pressed on the keyboard: it reaches the dialog's window, which hands
// it to the focus or to a shortcut.
void Press(QWidget* dlg, Qt::Key key, Qt::KeyboardModifiers mods = {}) {
  testsupport::MakeActiveWindow(dlg);
  QTest::keyClick(dlg->windowHandle(), key, mods);
}
void PressEnter(QWidget* dlg) { Press(dlg, Qt::Key_Return); }

std::string Caption(CQzBackupDlg* dlg) {
  return dlg->Item<QPushButton>(IDOK)->text().toStdString();
}

// Backup: Enter on the hint the dialog opens with unloads; Enter in the
// target edit copies to the path typed there. The dialog stays open for
// another copy.
TEST(BackupEnter, EnterUnloadsAndThenCopiesToTheTypedTarget) {
  qzshell_test::RunningProgram program;
  program.MakeYear(2026);
  ASSERT_TRUE(program.Start(2026));
  const std::string yearFile = program.YearPath(2026);
  const std::string media = program.home.home() + "/移动盘";
  std::filesystem::create_directories(media);
  bool shown = false;
  WhenShownClosing<CQzBackupDlg>([&](CQzBackupDlg* dlg) {
    shown = true;
    testsupport::MakeActiveWindow(dlg);
    PressEnter(dlg);
    ASSERT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->GetState(), 1);
    EXPECT_TRUE(std::filesystem::exists(yearFile + ".bak"));
    EXPECT_EQ(Caption(dlg), "&S.拷贝");

    const std::string target = media + "/年中备份.bak";
    QWidget* edit = dlg->GetDlgItem(CQzBackupDlg::kTarget);
    edit->setFocus();
    TypeInto(edit, target);
    program.messages.shown.clear();
    PressEnter(dlg);
    ASSERT_TRUE(dlg->isVisible());
    EXPECT_TRUE(program.messages.shown.empty()) << program.LastMessage();
    EXPECT_EQ(dlg->GetState(), 2);
    EXPECT_TRUE(std::filesystem::exists(target));
    EXPECT_EQ(dlg->GetDlgItemText(CQzBackupDlg::kTarget), target);
    dlg->EndDialog(IDCANCEL);
  });
  ASSERT_TRUE(program.Trigger(qz_cmd::kBackup));
  ASSERT_TRUE(shown);
}

// Restore: Enter before a folder with archives is chosen does nothing (the
// action button is disabled); after the choice the focus is on the archives
// found and Enter restores the one shown; after the restore Enter ends the
// dialog for the new login.
TEST(BackupEnter, EnterRestoresOnlyOnceAnArchiveIsChosen) {
  qzshell_test::RunningProgram program;
  program.MakeYear(2026);
  ASSERT_TRUE(program.Start(2026));
  const std::string media = program.home.home() + "/移动盘";
  std::filesystem::create_directories(media);
  platform::db::Database* db = program.app.GetYearDatabase();
  ASSERT_NE(db, nullptr);
  {
    CQzMDBBak bak(db);
    ASSERT_TRUE(bak.SaveArchive(media + "/年中_2026_lvd.bak"));
  }
  const auto unitName = [&program] {
    platform::db::PreparedStatement q(*program.app.GetYearDatabase(),
                                      "Select RTrim(NA) From SysTab");
    std::string name = q.step() ? q.getText(0) : std::string();
    q.reset();
    return name;
  };
  const std::string backedUp = unitName();
  db->execute("UPDATE SYSTAB SET NA='改过的单位'");

  bool shown = false;
  WhenShownClosing<CQzBackupDlg>([&](CQzBackupDlg* dlg) {
    shown = true;
    testsupport::MakeActiveWindow(dlg);
    PressEnter(dlg);
    if (!dlg->isVisible()) {
      ADD_FAILURE() << "Enter ended the restore dialog before anything was restored";
      return;
    }
    EXPECT_EQ(dlg->GetState(), 10);
    EXPECT_TRUE(program.messages.shown.empty()) << program.LastMessage();

    bool chooser = false;
    WhenShownClosing<CQzFolderDlg>([&](CQzFolderDlg* folder) {
      chooser = true;
      testsupport::MakeActiveWindow(folder);
      TypeInto(folder->GetDlgItem(CQzFolderDlg::kPathEdit), media);
      PressEnter(folder);
      EXPECT_FALSE(folder->isVisible());
    });
    // Browse by keys: the focus to it, then the space bar.
    dlg->GetDlgItem(CQzBackupDlg::kBrowse)->setFocus();
    Press(dlg, Qt::Key_Space);
    ASSERT_TRUE(chooser);
    ASSERT_EQ(dlg->List()->count(), 1);
    ASSERT_EQ(Caption(dlg), "&S.恢复数据");
    // The browse button is done with: the focus goes to the archives found,
    // not to the file box beside it, which Enter would open.
    ASSERT_FALSE(dlg->GetDlgItem(CQzBackupDlg::kBrowse)->isEnabled());
    ASSERT_EQ(dlg->focusWidget(), dlg->List());
    PressEnter(dlg);
    if (!dlg->isVisible()) {
      ADD_FAILURE() << "Enter ended the restore dialog without restoring";
      return;
    }
    EXPECT_EQ(dlg->GetState(), 11);
    EXPECT_EQ(program.LastMessage(), "数据恢复成功！\n  请退出重新注册。");
    EXPECT_EQ(Caption(dlg), "&S.重新注册");
    // Cancel and the list are disabled now: the focus is on the action.
    ASSERT_EQ(dlg->focusWidget(), dlg->GetDlgItem(IDOK));
    PressEnter(dlg);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->result(), IDOK);
  });
  ASSERT_TRUE(program.Trigger(qz_cmd::kRestore));
  ASSERT_TRUE(shown);
  EXPECT_EQ(unitName(), backedUp);
}

}  // namespace backup_enter_test
