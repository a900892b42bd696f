#include "shell/qz_backup_dlg.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "foundation/dao_file.h"
#include "foundation/qz_app_fake.h"
#include "foundation/qz_local_path.h"
#include "foundation/tests/temp_home.h"
#include "platform/db/prepared_statement.h"
#include "platform/services/fakes.h"
#include "shell/qz_mdb_bak.h"
#include "shell/tests/backup_fixture.h"
#include "testsupport/file_size_limit.h"
#include "ui/qz_edit.h"

namespace {

namespace db = platform::db;

using qzbackup_test::FolderBackupDlg;

class BackupDlg : public qzbackup_test::BackupFixture {
 protected:
  std::string Hint(CQzBackupDlg& d) { return d.GetDlgItemText(CQzBackupDlg::kHint); }
  std::string Caption(CQzBackupDlg& d) { return d.Item<QPushButton>(IDOK)->text().toStdString(); }
};

// A copy that cannot be written says why after its message: a target under
// a folder whose name a file has taken, a name longer than the system
// allows. Nothing is written and the dialog stays at its copy step, so that
// another target can be typed.
TEST_F(BackupDlg, ACopyThatCannotBeWrittenSaysWhy) {
  FolderBackupDlg dlg(0);
  dlg.show();
  dlg.OnCommand(IDOK);  // unload
  ASSERT_EQ(dlg.GetState(), 1);
  dlg.next = home.mkdir("media/u盘");
  dlg.OnCommand(CQzBackupDlg::kBrowse);
  const std::string taken = dlg.next + "/备份";
  { std::ofstream(taken) << "x"; }
  // A name of 86 Chinese characters (262 bytes), typed without its folder.
  std::string longName;
  for (int i = 0; i < 86; ++i) longName += "备";
  longName += ".bak";
  const struct {
    const char* what;
    std::string typed, target;
    int reason;
  } cases[] = {
      {"folder taken by a file", taken + "/甲.bak", taken + "/甲.bak", ENOTDIR},
      {"name too long", longName, dlg.next + "/" + longName, ENAMETOOLONG},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dlg.SetDlgItemText(CQzBackupDlg::kTarget, c.typed);
    ASSERT_EQ(dlg.GetDlgItemText(CQzBackupDlg::kTarget), c.typed);
    messages.shown.clear();
    dlg.OnCommand(IDOK);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text,
              "从“" + dlg.GetUnloadPath() + "”到“" + c.target + "”拷贝文件失败！\n" +
                  std::error_code(c.reason, std::system_category()).message());
    std::error_code ec;
    EXPECT_FALSE(std::filesystem::exists(c.target, ec));
    EXPECT_EQ(dlg.GetState(), 1);
  }
  EXPECT_EQ(std::filesystem::directory_iterator(dlg.next)->path(), taken);
}

// A long target pasted or typed into the box (a deep folder, a name longer
// than the system allows) stays in the box as it was given and is the one
// copied to, or refused with the system's reason; the copy never goes to
// the target the box held before.
TEST_F(BackupDlg, ALongTargetGivenByTheUserIsTheOneCopiedTo) {
  FolderBackupDlg dlg(0);
  dlg.show();
  QTest::mouseClick(dlg.Item<QPushButton>(IDOK), Qt::LeftButton);  // unload
  ASSERT_EQ(dlg.GetState(), 1);
  dlg.next = home.mkdir("media/u盘");
  QTest::mouseClick(dlg.Item<QPushButton>(CQzBackupDlg::kBrowse), Qt::LeftButton);
  const std::string earlier = dlg.GetDlgItemText(CQzBackupDlg::kTarget);
  ASSERT_EQ(earlier, dlg.next + "/甲20060315_2006_lvd.bak");
  // Folders of 40 Chinese characters each, three deep: over 260 (a Chinese
  // character counting two) with every name within the system's limit.
  std::string deep = dlg.next;
  for (const char* c : {"一", "二", "三"}) {
    deep += "/";
    for (int i = 0; i < 40; ++i) deep += c;
  }
  std::filesystem::create_directories(deep);
  std::string tooLongName;
  for (int i = 0; i < 90; ++i) tooLongName += "备";                          // 270 bytes
  const std::string asciiDeep = home.mkdir("usb/" + std::string(200, 'a'));  // typed by keys
  const struct {
    const char* what;
    std::string target;
    bool paste;
    int reason;  // 0: copied
  } cases[] = {
      {"deep folder pasted", deep + "/甲.bak", true, 0},
      {"name too long pasted", deep + "/" + tooLongName + ".bak", true, ENAMETOOLONG},
      {"ascii path typed key by key", asciiDeep + "/" + std::string(80, 'b') + ".bak", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto* edit = dlg.Item<QLineEdit>(CQzBackupDlg::kTarget);
    edit->setFocus();
    edit->selectAll();
    if (c.paste) {
      QApplication::clipboard()->setText(QString::fromStdString(c.target));
      QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    } else {
      QTest::keyClick(edit, Qt::Key_Delete);
      QTest::keyClicks(edit, QString::fromStdString(c.target));
    }
    EXPECT_TRUE(messages.shown.empty()) << messages.shown.front().text;
    ASSERT_EQ(dlg.GetDlgItemText(CQzBackupDlg::kTarget), c.target);
    messages.shown.clear();
    QTest::mouseClick(dlg.Item<QPushButton>(IDOK), Qt::LeftButton);  // copy
    std::error_code ec;
    if (c.reason == 0) {
      EXPECT_TRUE(messages.shown.empty()) << messages.shown.front().text;
      EXPECT_EQ(std::filesystem::file_size(c.target, ec),
                std::filesystem::file_size(path + ".bak"));
    } else {
      ASSERT_EQ(messages.shown.size(), 1u);
      EXPECT_EQ(messages.shown[0].text,
                "从“" + dlg.GetUnloadPath() + "”到“" + c.target + "”拷贝文件失败！\n" +
                    std::error_code(c.reason, std::system_category()).message());
      EXPECT_EQ(dlg.GetDlgItemText(CQzBackupDlg::kTarget), c.target);
    }
    EXPECT_FALSE(std::filesystem::exists(earlier, ec));
    messages.shown.clear();
  }
}

TEST_F(BackupDlg, BackupUnloadsAndCopiesWithTheOverwriteQuestion) {
  FolderBackupDlg dlg(0);
  EXPECT_EQ(dlg.GetDefaultName(), "甲20060315_2006_lvd.bak");
  dlg.show();
  EXPECT_EQ(dlg.windowTitle().toStdString(), "数据备份");
  EXPECT_EQ(Caption(dlg), "&S.卸出数据");
  EXPECT_FALSE(dlg.GetDlgItem(CQzBackupDlg::kBrowse)->isEnabled());
  EXPECT_FALSE(dlg.List()->isVisible());
  EXPECT_EQ(dlg.GetDlgItemText(CQzBackupDlg::kTarget), path + ".bak");
  dlg.grab().save("/tmp/backup_dlg_0.png");

  dlg.OnCommand(IDOK);  // unload
  ASSERT_EQ(dlg.GetState(), 1);
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_TRUE(std::filesystem::exists(path + ".bak"));
  EXPECT_EQ(Caption(dlg), "&S.拷贝");
  EXPECT_NE(Hint(dlg).find("    已成功地卸出数据！\n    备份件长度为："), std::string::npos);
  EXPECT_TRUE(dlg.GetDlgItem(CQzBackupDlg::kBrowse)->isEnabled());
  // No folder chosen yet: "A:\" stands for the home folder, which the hint
  // names as where the archive goes.
  EXPECT_EQ(dlg.GetFolder(), QzLocalPath("A:\\") + "/");
  EXPECT_NE(Hint(dlg).find("备份文件将拷贝到文件夹“" + QzLocalPath("A:\\") + "”中。"), std::string::npos)
      << Hint(dlg);
  EXPECT_EQ(Hint(dlg).find("软盘"), std::string::npos);
  dlg.grab().save("/tmp/backup_dlg_1.png");

  const std::string media = home.mkdir("media/u盘");
  dlg.Browse(media);
  EXPECT_EQ(dlg.GetDlgItemText(CQzBackupDlg::kTarget), media + "/甲20060315_2006_lvd.bak");
  EXPECT_EQ(CQzBackupDlg::GetStoredFolder(&paramDb), media + "/");

  dlg.OnCommand(IDOK);  // copy
  EXPECT_EQ(dlg.GetState(), 2);
  const std::string copy = media + "/甲20060315_2006_lvd.bak";
  EXPECT_EQ(app.logRows, (std::vector<std::pair<int, std::string>>{{22, "成功地进行了数据备份。"}}));
  {
    CQzMDBBak bak(&yearDb);
    EXPECT_TRUE(bak.LoadArchive(copy, CQzMDBBak::kHeader));
  }
  // Again: the target exists; No leaves it.
  std::filesystem::resize_file(copy, 3);
  messages.queueAnswer(platform::MsgAnswer::No);
  dlg.OnCommand(IDOK);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "“" + copy + "”已存在，覆盖它吗？");
  EXPECT_EQ(std::filesystem::file_size(copy), 3u);
  messages.queueAnswer(platform::MsgAnswer::Yes);
  dlg.OnCommand(IDOK);
  EXPECT_EQ(std::filesystem::file_size(copy), std::filesystem::file_size(path + ".bak"));
  // A folder that has gone: refused even though the edit names a file.
  std::filesystem::remove_all(media);
  messages.shown.clear();
  dlg.OnCommand(IDOK);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "“" + media + "/”不存在！");
}

// The target the dialog makes from the chosen folder and the unit name is
// the one copied to, even when it holds characters the edit refuses when
// typed: a network share's folder with ":", a unit name with quotes.
TEST_F(BackupDlg, CopyGoesToTheChosenFolderWhateverItsName) {
  app.unitName = "甲\"总部\"";
  FolderBackupDlg dlg(0);
  dlg.show();
  dlg.OnCommand(IDOK);  // unload
  ASSERT_EQ(dlg.GetState(), 1);
  const std::string name = "甲\"总部\"20060315_2006_lvd.bak";
  EXPECT_EQ(dlg.GetDlgItemText(CQzBackupDlg::kTarget), dlg.GetFolder() + name);
  const std::string share = home.mkdir("gvfs/smb-share:server=nas,share=备份 2");
  dlg.next = share;
  dlg.OnCommand(CQzBackupDlg::kBrowse);
  EXPECT_EQ(dlg.GetDlgItemText(CQzBackupDlg::kTarget), share + "/" + name);
  dlg.OnCommand(IDOK);  // copy
  EXPECT_TRUE(messages.shown.empty()) << messages.shown.front().text;
  EXPECT_EQ(dlg.GetState(), 2);
  EXPECT_TRUE(std::filesystem::exists(share + "/" + name));
  // Nothing went to the folder of the first target (the home folder).
  EXPECT_FALSE(std::filesystem::exists(QzLocalPath("A:\\") + "/" + name));
}

TEST_F(BackupDlg, RestoreListsOnlyUsableArchivesAndRestores) {
  const std::string media = home.mkdir("media/备份");
  const std::string sub = home.mkdir("media/备份/旧/更旧");
  {
    CQzMDBBak bak(&yearDb);
    ASSERT_TRUE(bak.SaveArchive(sub + "/good_2006_lvd.bak"));
    ASSERT_TRUE(bak.SaveArchive(media + "/other_2006_qdx.bak"));  // wrong extension part
    bak.m_strUnitName = "x";
  }
  {
    app.year = 2005;  // another year's archive is not listed
    CQzMDBBak bak(&yearDb);
    ASSERT_TRUE(bak.SaveArchive(media + "/y2005_2005_lvd.bak"));
    app.year = 2006;
  }
  std::ofstream(media + "/junk_lvd.bak") << "not an archive";
  std::filesystem::create_directory_symlink(media, media + "/loop");

  yearDb.execute("UPDATE SYSTAB SET NA='改过'");
  FolderBackupDlg dlg(1);
  dlg.show();
  EXPECT_EQ(dlg.windowTitle().toStdString(), "数据恢复");
  EXPECT_FALSE(dlg.Item<QPushButton>(IDOK)->isEnabled());
  EXPECT_FALSE(dlg.GetDlgItem(CQzBackupDlg::kTarget)->isVisible());
  dlg.grab().save("/tmp/backup_dlg_10.png");

  dlg.Browse(media);
  ASSERT_EQ(dlg.List()->count(), 1);
  EXPECT_EQ(dlg.List()->itemText(0).toStdString(), sub + "/good_2006_lvd.bak");
  EXPECT_TRUE(dlg.Item<QPushButton>(IDOK)->isEnabled());
  EXPECT_EQ(Caption(dlg), "&S.恢复数据");
  EXPECT_NE(Hint(dlg).find("    数据文件的主体：甲\n"), std::string::npos);
  EXPECT_NE(Hint(dlg).find("    原备份人：系统管理员(101)\n"), std::string::npos);
  dlg.grab().save("/tmp/backup_dlg_10b.png");

  dlg.OnCommand(IDOK);
  ASSERT_EQ(dlg.GetState(), 11);
  ASSERT_FALSE(messages.shown.empty());
  EXPECT_EQ(messages.shown.back().text, "数据恢复成功！\n  请退出重新注册。");
  EXPECT_EQ(Caption(dlg), "&S.重新注册");
  EXPECT_FALSE(dlg.GetDlgItem(IDCANCEL)->isEnabled());
  EXPECT_TRUE(std::filesystem::exists(path + ".safety"));
  EXPECT_EQ(app.logRows.back(), std::make_pair(23, std::string("成功地进行了数据恢复")));
  db::PreparedStatement q(yearDb, "Select RTrim(NA) From SysTab");
  ASSERT_TRUE(q.step());
  EXPECT_EQ(q.getText(0), "甲");
  q.reset();
  // The restored file needs a new login: Escape or the window's close
  // button cannot end the dialog without it.
  dlg.reject();
  EXPECT_FALSE(dlg.close());
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_EQ(dlg.GetState(), 11);
  dlg.OnCommand(IDOK);
  EXPECT_EQ(dlg.result(), IDOK);
}

// A restore whose safety copy of the year file finds no room (a full disk):
// the message says why after its text, nothing is restored, and neither the
// safety copy nor a temporary file is left beside the year file.
TEST_F(BackupDlg, ARestoreWhoseSafetyCopyFindsNoRoomSaysWhy) {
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
  {
    testsupport::FileSizeLimit full(4096);
    dlg.OnCommand(IDOK);
  }
  ASSERT_EQ(messages.shown.size(), 1u);
  const std::string head =
      "复制当前数据文件：\n" + path + "\n\t成\n" + path + ".safety\n时出错，请退出查看该文件！\n";
  EXPECT_EQ(messages.shown[0].text.rfind(head + "复制数据文件出错：磁盘已满，不能写入。", 0), 0u)
      << messages.shown[0].text;
  EXPECT_EQ(dlg.GetState(), 10);
  db::PreparedStatement q(yearDb, "Select RTrim(NA) From SysTab");
  ASSERT_TRUE(q.step());
  EXPECT_EQ(q.getText(0), "改过");
  q.reset();
  for (const auto& e : std::filesystem::directory_iterator(folder))
    EXPECT_EQ(e.path().filename(), "2006.lvd");
}

// Nobody else may have the year file open from the safety copy to the end
// of a restore: a file open elsewhere refuses the restore, saying so, and
// an instance that tries to open the file while the restore runs (here
// while it asks about the identity codes) is refused, so it cannot save
// rows that the restore would then throw away.
TEST_F(BackupDlg, RestoreHoldsTheYearFileFromTheSafetyCopyToTheEnd) {
  const std::string media = home.mkdir("media/备份");
  {
    CQzMDBBak bak(&yearDb);
    ASSERT_TRUE(bak.SaveArchive(media + "/a_2006_lvd.bak"));
  }
  // The archive's identity code differs from the file's, so the restore
  // asks before it replaces anything.
  yearDb.execute("UPDATE SYSTAB SET NA='改过',AN='ID2'");
  FolderBackupDlg dlg(1);
  dlg.show();
  dlg.Browse(media);
  ASSERT_EQ(dlg.List()->count(), 1);

  {
    db::Database other;  // another instance logged in to the same file
    ASSERT_TRUE(OpenDaoDatabase(&other, path));
    messages.shown.clear();
    dlg.OnCommand(IDOK);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, kQzFileInUseText);
    EXPECT_EQ(dlg.GetState(), 10);
    EXPECT_FALSE(std::filesystem::exists(path + ".safety"));
    other.execute("INSERT INTO OPR(OPNO,NA,PSD) VALUES('201','乙','')");
  }

  bool tried = false;
  messages.onShow = [&](const platform::MessageRequest& r) {
    if (r.buttons != platform::MsgButtons::YesNo) return;
    tried = true;
    db::Database late;  // logs in while the restore runs
    EXPECT_FALSE(OpenDaoDatabase(&late, path));
    EXPECT_TRUE(db::Database::isFileInUse(path));
  };
  messages.queueAnswer(platform::MsgAnswer::Yes);  // replace despite the identity code
  dlg.OnCommand(IDOK);
  messages.onShow = nullptr;
  EXPECT_TRUE(tried);
  ASSERT_EQ(dlg.GetState(), 11);
  EXPECT_EQ(messages.shown.back().text, "数据恢复成功！\n  请退出重新注册。");
  // The safety copy holds what the file held just before: the row the other
  // instance saved before the restore began.
  db::Database safety;
  ASSERT_TRUE(OpenDaoDatabase(&safety, path + ".safety"));
  db::PreparedStatement q(safety, "Select Count(*) From OPR Where OPNO='201'");
  ASSERT_TRUE(q.step());
  EXPECT_EQ(q.getInt64(0), 1);
  q.reset();
  // Afterwards the restored file opens for everybody again.
  db::Database after;
  EXPECT_TRUE(OpenDaoDatabase(&after, path));
  // Nothing of the restore's own is left beside the file.
  for (const auto& e : std::filesystem::directory_iterator(folder))
    EXPECT_TRUE(e.path().filename() == "2006.lvd" || e.path().filename() == "2006.lvd.safety") << e.path();
}

// An archive whose name was written in GBK (made on a machine that names
// files so, then copied or unpacked here) is listed under its readable name
// and restores like any other.
TEST_F(BackupDlg, ArchiveNamedInGbkIsListedReadablyAndRestores) {
  const std::string media = home.mkdir("media/备份");
  const std::string gbkName =
      "\xBC\xD7"
      "20060315_2006_lvd.bak";  // 甲 in GBK
  {
    CQzMDBBak bak(&yearDb);
    ASSERT_TRUE(bak.SaveArchive(media + "/" + gbkName));
  }
  yearDb.execute("UPDATE SYSTAB SET NA='改过'");
  FolderBackupDlg dlg(1);
  dlg.show();
  dlg.Browse(media);
  ASSERT_EQ(dlg.List()->count(), 1);
  EXPECT_EQ(dlg.List()->itemText(0).toStdString(), media + "/甲20060315_2006_lvd.bak");
  EXPECT_TRUE(messages.shown.empty()) << messages.shown.front().text;
  EXPECT_NE(Hint(dlg).find("    数据文件的主体：甲\n"), std::string::npos) << Hint(dlg);
  dlg.OnCommand(IDOK);
  ASSERT_EQ(dlg.GetState(), 11);
  EXPECT_EQ(messages.shown.back().text, "数据恢复成功！\n  请退出重新注册。");
  db::PreparedStatement q(yearDb, "Select RTrim(NA) From SysTab");
  ASSERT_TRUE(q.step());
  EXPECT_EQ(q.getText(0), "甲");
  q.reset();
}

// Archives are listed in the order the account sets are: by the code page's
// byte order of the names they are shown by (ASCII first, Chinese names by
// pinyin, a name in GBK as it reads), a subfolder in its place among them.
TEST_F(BackupDlg, ArchivesAreListedInTheCodePageOrderOfTheirNames) {
  const std::string media = home.mkdir("media/备份");
  home.mkdir("media/备份/钱七");
  const char* const names[] = {"张三公司20260101_2006_lvd.bak", "李四公司20260101_2006_lvd.bak",
                               "abc_2006_lvd.bak",
                               "\xCD\xF5\xCE\xE5"
                               "20260101_2006_lvd.bak",  // 王五 in GBK
                               "钱七/钱七20260101_2006_lvd.bak"};
  for (const char* n : names) std::ofstream(media + "/" + n) << "x";
  std::vector<std::string> found;
  for (const std::string& f : CQzBackupDlg::FindArchives(media, "lvd"))
    found.push_back(f.substr(media.size() + 1));
  const std::vector<std::string> expected = {"abc_2006_lvd.bak", "李四公司20260101_2006_lvd.bak",
                                             "钱七/钱七20260101_2006_lvd.bak",
                                             "\xCD\xF5\xCE\xE5"
                                             "20260101_2006_lvd.bak",
                                             "张三公司20260101_2006_lvd.bak"};
  EXPECT_EQ(found, expected);
}

// A folder without an archive this year file can take (none at all, one the
// user renamed, one of another year) leaves the action disabled, and the
// hint says so and what such an archive is, instead of nothing happening.
TEST_F(BackupDlg, FolderWithoutArchivesLeavesTheActionDisabled) {
  const std::string renamed = home.mkdir("备份 盘/改名");
  {
    CQzMDBBak bak(&yearDb);
    ASSERT_TRUE(bak.SaveArchive(renamed + "/年底备份.bak"));
  }
  const std::string other = home.mkdir("备份 盘/去年");
  {
    app.year = 2005;
    CQzMDBBak bak(&yearDb);
    ASSERT_TRUE(bak.SaveArchive(other + "/甲20050315_2005_lvd.bak"));
    app.year = 2006;
  }
  FolderBackupDlg dlg(1);
  dlg.show();
  for (const std::string& folder : {home.mkdir("empty"), renamed, other}) {
    SCOPED_TRACE(folder);
    dlg.next = folder;
    dlg.OnCommand(CQzBackupDlg::kBrowse);
    EXPECT_EQ(dlg.List()->count(), 0);
    EXPECT_FALSE(dlg.Item<QPushButton>(IDOK)->isEnabled());
    EXPECT_TRUE(dlg.GetDlgItem(CQzBackupDlg::kBrowse)->isEnabled());
    EXPECT_EQ(Hint(dlg),
              "    文件夹“" + folder +
                  "”（含其子文件夹）中没有可以恢复的备份件。\n"
                  "    可以恢复的是本程序所备份的2006年度数据，备份件的文件名以“lvd.bak”结尾"
                  "（如“甲20060315_2006_lvd.bak”）。请按“浏览”按扭选择其它文件夹。");
  }
  dlg.grab().save("/tmp/backup_dlg_none.png");
  dlg.OnCommand(IDOK);
  EXPECT_EQ(dlg.GetState(), 10);
  EXPECT_TRUE(messages.shown.empty());
  // Before a restore Escape closes the dialog.
  dlg.reject();
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(dlg.result(), IDCANCEL);
}

}  // namespace
