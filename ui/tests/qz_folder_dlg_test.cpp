#include "ui/qz_folder_dlg.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <QApplication>
#include <QTreeWidget>

#include "platform/services/fakes.h"
#include "testsupport/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using platform::MsgAnswer;
using platform::RecordingMessageService;
using platform::ScopedMessageService;

// HOME points at a temporary folder for the test's lifetime.
class ScopedHome {
 public:
  explicit ScopedHome(const std::string& path) {
    if (const char* old = std::getenv("HOME")) old_ = old;
    setenv("HOME", path.c_str(), 1);
  }
  ~ScopedHome() { setenv("HOME", old_.c_str(), 1); }

 private:
  std::string old_;
};

struct Chooser {
  RecordingMessageService messages;
  ScopedMessageService scoped{&messages};
  CQzFolderDlg dlg;
  explicit Chooser(const std::string& initial = "") : dlg(initial) {
    dlg.show();
    QApplication::processEvents();
  }
  // Types a path and presses OK; true when the dialog closed with IDOK.
  bool ok(const std::string& path) {
    messages.shown.clear();
    dlg.SetDlgItemText(CQzFolderDlg::kPathEdit, path);
    dlg.OnOK();
    return dlg.result() == IDOK && !dlg.isVisible();
  }
  std::string lastMessage() const { return messages.shown.empty() ? "" : messages.shown.back().text; }
};

TEST(CQzFolderDlg, RefusesBadNamesAndStaysOpen) {
  qztest::TempDir dir;
  std::ofstream(dir.file("账本.txt")) << "x";
  struct Case {
    const char* what;
    std::string path;
    std::string message;
  } cases[] = {
      {"empty", "", kFolderNoName},
      {"question mark", dir.file("a?b"), "文件名不能包含以下字母！\n\n\t/ ? * | < > \""},
      {"pipe", dir.file("a|b"), "文件名不能包含以下字母！\n\n\t/ ? * | < > \""},
      {"newline", dir.file("a\nb"), kFolderControlChars},
      {"tab", dir.file("a\tb"), kFolderControlChars},
      {"existing file", dir.file("账本.txt"), "文件名已存在！"},
  };
  for (const auto& c : cases) {
    Chooser ch;
    EXPECT_FALSE(ch.ok(c.path)) << c.what;
    EXPECT_TRUE(ch.dlg.isVisible()) << c.what;
    ASSERT_EQ(ch.messages.shown.size(), 1u) << c.what;
    EXPECT_EQ(ch.lastMessage().substr(0, c.message.size()), c.message) << c.what;
  }
  // Nothing was created on the way.
  EXPECT_FALSE(fs::exists(dir.file("a\nb")));
  EXPECT_FALSE(fs::exists(dir.file("a\tb")));
}

TEST(CQzFolderDlg, ExistingAndMissingFolders) {
  qztest::TempDir dir;
  fs::create_directory(dir.file("已有"));
  {
    Chooser ch;
    EXPECT_TRUE(ch.ok(dir.file("已有")));
    EXPECT_TRUE(ch.messages.shown.empty());
    EXPECT_EQ(ch.dlg.GetPath(), dir.file("已有"));
  }
  const std::string missing = dir.file("备份/2006/一月");
  {
    // No: nothing is created and the chooser stays open.
    Chooser ch;
    ch.messages.queueAnswer(MsgAnswer::No);
    EXPECT_FALSE(ch.ok(missing));
    ASSERT_EQ(ch.messages.shown.size(), 1u);
    EXPECT_EQ(ch.lastMessage(), "文件夹“" + missing + "”不存在，要创建它吗？");
    EXPECT_EQ(ch.messages.shown[0].buttons, platform::MsgButtons::YesNo);
    EXPECT_TRUE(ch.dlg.isVisible());
    EXPECT_FALSE(fs::exists(dir.file("备份")));
    // Yes: the folder is created with its parents and the chooser closes.
    ch.messages.queueAnswer(MsgAnswer::Yes);
    EXPECT_TRUE(ch.ok(missing));
    EXPECT_TRUE(fs::is_directory(missing));
    EXPECT_EQ(ch.dlg.GetPath(), missing);
  }
  {
    // A name too long for the file system cannot be created: the chooser says so and stays.
    Chooser ch;
    ch.messages.queueAnswer(MsgAnswer::Yes);
    const std::string tooLong = dir.file(std::string(300, 'x'));
    EXPECT_FALSE(ch.ok(tooLong));
    EXPECT_EQ(ch.lastMessage(), kFolderCreateFailed);
    EXPECT_TRUE(ch.dlg.isVisible());
    // Under an existing file no folder can be made either.
    std::ofstream(dir.file("文件")) << "x";
    ch.messages.queueAnswer(MsgAnswer::Yes);
    EXPECT_FALSE(ch.ok(dir.file("文件/子")));
    EXPECT_TRUE(ch.dlg.isVisible());
  }
}

TEST(CQzFolderDlg, TreeOfFoldersUnderHome) {
  qztest::TempDir home;
  fs::create_directories(home.file("财务数据/2024年/一月"));
  fs::create_directories(home.file("备份文件夹"));
  fs::create_directories(home.file("报表"));
  std::ofstream(home.file("说明.txt")) << "x";
  fs::create_directories(home.file(".隐藏"));
  ScopedHome scopedHome(home.path().string());

  Chooser ch(home.file("财务数据/2024年"));
  QTreeWidget* tree = ch.dlg.Tree();
  ASSERT_EQ(tree->topLevelItemCount(), 2);
  QTreeWidgetItem* homeItem = tree->topLevelItem(0);
  EXPECT_EQ(CQzFolderDlg::ItemPath(homeItem), home.path().string());
  EXPECT_EQ(CQzFolderDlg::ItemPath(tree->topLevelItem(1)), "/");
  // Folders only, visible ones, by name; files are left out.
  QStringList names;
  for (int i = 0; i < homeItem->childCount(); ++i) names << homeItem->child(i)->text(0);
  EXPECT_EQ(names.size(), 3);
  EXPECT_TRUE(names.contains("财务数据"));
  EXPECT_FALSE(names.contains("说明.txt"));
  EXPECT_FALSE(names.contains(".隐藏"));
  // The tree opens on the initial folder; the edit keeps the path given.
  EXPECT_EQ(CQzFolderDlg::ItemPath(tree->currentItem()), home.file("财务数据/2024年"));
  EXPECT_EQ(ch.dlg.GetDlgItemText(CQzFolderDlg::kPathEdit), home.file("财务数据/2024年"));
  // A folder with subfolders shows an expand button; expanding twice adds nothing twice.
  QTreeWidgetItem* year = tree->currentItem();
  EXPECT_EQ(year->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
  year->setExpanded(true);
  year->setExpanded(false);
  year->setExpanded(true);
  EXPECT_EQ(year->childCount(), 1);
  // Picking a folder puts its path into the edit.
  tree->setCurrentItem(year->child(0));
  EXPECT_EQ(ch.dlg.GetDlgItemText(CQzFolderDlg::kPathEdit), home.file("财务数据/2024年/一月"));
  EXPECT_TRUE(ch.dlg.grab().save("/tmp/qz_folder_dlg.png"));
  EXPECT_TRUE(ch.ok(ch.dlg.GetDlgItemText(CQzFolderDlg::kPathEdit)));
  EXPECT_EQ(ch.dlg.GetPath(), home.file("财务数据/2024年/一月"));
}

}  // namespace
