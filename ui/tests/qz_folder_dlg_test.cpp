#include "ui/qz_folder_dlg.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "platform/services/fakes.h"
#include "testsupport/temp_dir.h"
#include "testsupport/test_scope.h"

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
  ASSERT_GE(tree->topLevelItemCount(), 2);
  QTreeWidgetItem* homeItem = tree->topLevelItem(0);
  EXPECT_EQ(CQzFolderDlg::ItemPath(homeItem), home.path().string());
  EXPECT_EQ(CQzFolderDlg::ItemPath(tree->topLevelItem(tree->topLevelItemCount() - 1)), "/");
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

TEST(CQzFolderDlg, LongFolderNamesThatShareTheirStartStayWholeAndApart) {
  qztest::TempDir home;
  const QStringList units = {
      QStringLiteral("北京市海淀区某某科技发展有限责任公司第一分公司财务部"),
      QStringLiteral("北京市海淀区某某科技发展有限责任公司第一分公司销售部")};
  for (const QString& unit : units) fs::create_directories(home.file("账套/" + unit.toStdString()));
  ScopedHome scopedHome(home.path().string());

  Chooser ch(home.file("账套"));
  QTreeWidget* tree = ch.dlg.Tree();
  QTreeWidgetItem* sets = tree->currentItem();
  ASSERT_NE(sets, nullptr);
  sets->setExpanded(true);
  QApplication::processEvents();
  ASSERT_EQ(sets->childCount(), 2);
  // Each name is drawn whole (not cut to the same start), and the tree
  // scrolls sideways to reach its end.
  for (int i = 0; i < sets->childCount(); ++i) {
    QTreeWidgetItem* item = sets->child(i);
    EXPECT_EQ(item->text(0), units[i]);
    EXPECT_GE(tree->visualItemRect(item).width(),
              tree->fontMetrics().horizontalAdvance(item->text(0)) + tree->iconSize().width())
        << item->text(0).toStdString();
  }
  EXPECT_GT(tree->horizontalScrollBar()->maximum(), 0);
}

// XDG_CONFIG_HOME points at a folder for the test's lifetime.
class ScopedConfigHome {
 public:
  explicit ScopedConfigHome(const std::string& path) {
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) old_ = old, had_ = true;
    setenv("XDG_CONFIG_HOME", path.c_str(), 1);
  }
  ~ScopedConfigHome() {
    if (had_)
      setenv("XDG_CONFIG_HOME", old_.c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
  }

 private:
  std::string old_;
  bool had_ = false;
};

TEST(CQzFolderDlg, PlacesAreHomeDesktopTheUsersDrivesAndTheRoot) {
  qztest::TempDir home;
  fs::create_directories(home.file(".config"));
  fs::create_directories(home.file("桌面/报表"));
  std::ofstream(home.file(".config/user-dirs.dirs")) << "XDG_DESKTOP_DIR=\"$HOME/桌面\"\n";
  ScopedHome scopedHome(home.path().string());
  ScopedConfigHome config(home.file(".config"));
  Chooser ch;
  QTreeWidget* tree = ch.dlg.Tree();
  ASSERT_GE(tree->topLevelItemCount(), 3);
  EXPECT_EQ(tree->topLevelItem(0)->text(0).toStdString(), "主文件夹 (" + home.path().string() + ")");
  EXPECT_EQ(tree->topLevelItem(1)->text(0).toStdString(), "桌面 (" + home.file("桌面") + ")");
  EXPECT_EQ(CQzFolderDlg::ItemPath(tree->topLevelItem(1)), home.file("桌面"));
  EXPECT_EQ(tree->topLevelItem(tree->topLevelItemCount() - 1)->text(0), "文件系统 (/)");
  // Whatever lies between is a drive mounted for the user.
  for (int i = 2; i + 1 < tree->topLevelItemCount(); ++i)
    EXPECT_TRUE(QFileInfo(QString::fromStdString(CQzFolderDlg::ItemPath(tree->topLevelItem(i)))).isDir());
  tree->setCurrentItem(tree->topLevelItem(1));
  EXPECT_EQ(ch.dlg.GetDlgItemText(CQzFolderDlg::kPathEdit), home.file("桌面"));
  ch.dlg.resize(420, 460);
  tree->topLevelItem(1)->setExpanded(true);
  QApplication::processEvents();
  EXPECT_TRUE(ch.dlg.grab().save("/tmp/qz_folder_dlg_places.png"));

  struct Drive {
    const char* root;
    const char* device;
    const char* type;
    bool shown;
  };
  const Drive drives[] = {
      {"/media/user/U盘", "/dev/sdb1", "vfat", true},
      {"/run/media/user/DATA", "/dev/sdc1", "ext4", true},
      {"/mnt/share", "//server/share", "cifs", true},
      {"/home/user/nas", "server:/export", "nfs4", true},
      {"/", "/dev/vda", "ext4", false},                     // the root has its own place
      {"/boot/efi", "/dev/sda1", "vfat", false},            // part of the system
      {"/home", "/dev/sda3", "ext4", false},
      {"/snap/core/1", "/dev/loop0", "squashfs", false},
      {"/mnt/sandboxing/x", "tools", "tmpfs", false},       // no disk, no share
      {"/media/user/cdrom", "/dev/sr0", "iso9660", true},
  };
  for (const Drive& d : drives)
    EXPECT_EQ(QzIsUserDrive(d.root, d.device, d.type, "/home/user"), d.shown) << d.root;
}

TEST(CQzFolderDlg, RightClickOffersOpenNewFolderAndRename) {
  qztest::TempDir home;
  fs::create_directories(home.file("账套/2024"));
  ScopedHome scopedHome(home.path().string());
  Chooser ch;
  QTreeWidget* tree = ch.dlg.Tree();
  QTreeWidgetItem* homeItem = tree->topLevelItem(0);
  QTreeWidgetItem* books = homeItem->child(0);
  ASSERT_NE(books, nullptr);
  auto texts = [&ch](QTreeWidgetItem* item) {
    QStringList out;
    for (const auto& [id, text] : ch.dlg.ContextCommands(item)) out << text;
    return out;
  };
  // A place is not renamed; a folder is; there is no menu without an item.
  EXPECT_EQ(texts(homeItem), (QStringList{"在文件管理器中打开(&O)", "新建文件夹(&N)"}));
  EXPECT_EQ(texts(books), (QStringList{"在文件管理器中打开(&O)", "新建文件夹(&N)", "重命名(&M)"}));
  EXPECT_TRUE(texts(nullptr).isEmpty());

  // Open: handed to the file manager; a failure is told.
  std::vector<std::string> opened;
  CQzFolderDlg::s_openInFileManager = [&opened](const std::string& folder) {
    opened.push_back(folder);
    return opened.size() == 1;
  };
  ch.dlg.RunContextCommand(books, CQzFolderDlg::kOpenInFileManager);
  EXPECT_EQ(opened, std::vector<std::string>{home.file("账套")});
  EXPECT_TRUE(ch.messages.shown.empty());
  ch.dlg.RunContextCommand(books, CQzFolderDlg::kOpenInFileManager);
  EXPECT_EQ(ch.lastMessage(), "无法用文件管理器打开文件夹“" + home.file("账套") + "”！");
  CQzFolderDlg::s_openInFileManager = nullptr;

  // New folder: made inside, selected, its name open for editing; the name
  // typed renames it.
  ch.messages.shown.clear();
  ch.dlg.RunContextCommand(books, CQzFolderDlg::kNewFolder);
  EXPECT_TRUE(fs::is_directory(home.file("账套/新建文件夹")));
  QTreeWidgetItem* made = tree->currentItem();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->parent(), books);
  EXPECT_EQ(ch.dlg.GetDlgItemText(CQzFolderDlg::kPathEdit), home.file("账套/新建文件夹"));
  QLineEdit* editor = tree->viewport()->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->text(), "新建文件夹");
  editor->setText("2025");
  QTest::keyClick(editor, Qt::Key_Return);
  QApplication::processEvents();  // the editor commits through the event loop
  EXPECT_TRUE(fs::is_directory(home.file("账套/2025")));
  EXPECT_FALSE(fs::exists(home.file("账套/新建文件夹")));
  EXPECT_EQ(CQzFolderDlg::ItemPath(made), home.file("账套/2025"));
  EXPECT_EQ(ch.dlg.GetDlgItemText(CQzFolderDlg::kPathEdit), home.file("账套/2025"));
  EXPECT_TRUE(ch.messages.shown.empty());
  // A second new folder gets the next free name; Escape keeps it.
  ch.dlg.RunContextCommand(books, CQzFolderDlg::kNewFolder);
  EXPECT_TRUE(fs::is_directory(home.file("账套/新建文件夹")));
  editor = tree->viewport()->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  editor->setText("不要");
  QTest::keyClick(editor, Qt::Key_Escape);
  QApplication::processEvents();
  EXPECT_EQ(tree->currentItem()->text(0), "新建文件夹");
  EXPECT_TRUE(fs::is_directory(home.file("账套/新建文件夹")));

  // Names that cannot be taken leave the folder as it was.
  EXPECT_FALSE(ch.dlg.RenameFolder(made, "a/b"));
  EXPECT_EQ(ch.lastMessage(), kFolderBadName);
  EXPECT_FALSE(ch.dlg.RenameFolder(made, "2024"));
  EXPECT_EQ(ch.lastMessage(), "文件夹“2025”不能改名为“2024”！");
  EXPECT_EQ(made->text(0), "2025");
  EXPECT_TRUE(fs::is_directory(home.file("账套/2025")));
  EXPECT_TRUE(fs::is_directory(home.file("账套/2024")));
  EXPECT_FALSE(ch.dlg.RenameFolder(homeItem, "x"));  // a place keeps its name

  // The right click itself: a menu on a folder, none on empty space.
  tree->scrollToItem(books);
  const QRect rect = tree->visualItemRect(books);
  bool menuShown = false;
  const testsupport::TestScope scope;
  QTimer::singleShot(0, [&menuShown, scope] {
    if (!scope.Current()) return;
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
      menuShown = menu->actions().size() == 3;
      menu->grab().save("/tmp/qz_folder_dlg_menu.png");
      menu->close();
    }
  });
  emit tree->customContextMenuRequested(rect.center());
  EXPECT_TRUE(menuShown);
  EXPECT_EQ(tree->currentItem(), books);
  const QRect lastRow = tree->visualItemRect(tree->topLevelItem(tree->topLevelItemCount() - 1));
  const QPoint below(lastRow.left() + 5, lastRow.bottom() + 6);
  if (below.y() < tree->viewport()->height()) {
    ASSERT_EQ(tree->itemAt(below), nullptr);
    emit tree->customContextMenuRequested(below);  // returns at once: no menu
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  }
}

}  // namespace
