#pragma once
// The folder chooser (804 "文件夹浏览"): the user types a folder or picks it
// in a tree of folders rooted where a Linux desktop puts its places: the
// home folder, the desktop folder, the drives the system has mounted for the
// user (removable and network drives under /media, /run/media, /mnt or the
// home folder) and the root of the file system. OK checks the name and, for
// a folder that does not exist, offers to create it with its missing
// parents. The chooser never closes on a folder that does not exist: after
// "No", or when the folder cannot be created, it stays open. The tree shows
// folders only. A right click on a folder offers what a file manager offers
// that fits a chooser: open it in the file manager, make a new folder in it,
// rename it (not the places themselves). Deleting is not offered: a chooser
// is no place to lose a folder with its files.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <QString>

#include "ui/qz_dlg.h"

class QTreeWidget;
class QTreeWidgetItem;

inline constexpr const char* kFolderNoName = "没有指定文件夹名！";
inline constexpr const char* kFolderAskCreate = "文件夹“%s”不存在，要创建它吗？";
inline constexpr const char* kFolderCreateFailed = "创建文件夹失败！";
inline constexpr const char* kFolderControlChars = "文件夹名中不能含有换行、制表符等控制字符！";
inline constexpr const char* kFolderOpenFailed = "无法用文件管理器打开文件夹“%s”！";
inline constexpr const char* kFolderRenameFailed = "文件夹“%s”不能改名为“%s”！";
inline constexpr const char* kFolderBadName = "文件夹名不能为空，不能是“.”或“..”，也不能含有“/”或控制字符！";
inline constexpr const char* kFolderNewName = "新建文件夹";

// Whether a mounted file system is a drive the chooser shows among its
// places: a disk or network share mounted for the user (under /media,
// /run/media, /mnt or the home folder), not a part of the system itself.
bool QzIsUserDrive(const std::string& rootPath, const std::string& device, const std::string& fsType,
                   const std::string& home);

class CQzFolderDlg : public CQzDlg {
  Q_OBJECT

 public:
  static constexpr int kTemplate = 804;
  static constexpr int kPathEdit = 1013;
  static constexpr int kTree = 1014;

  explicit CQzFolderDlg(const std::string& initialPath, QWidget* parent = nullptr);
  ~CQzFolderDlg() override;

  // The chosen folder, as typed or picked; read after IDOK.
  std::string GetPath() const { return m_strPath; }

  bool OnInitDialog() override;
  void DoDataExchange(bool save) override;
  bool CheckData() override;

  // The tree's items: the places, then folders as they are expanded.
  QTreeWidget* Tree() const { return m_pTree; }

  // Commands of the context menu of a folder.
  enum Command { kOpenInFileManager = 1, kNewFolder = 2, kRename = 3 };
  // The commands offered for an item with their menu texts (none without an item).
  std::vector<std::pair<int, QString>> ContextCommands(const QTreeWidgetItem* item) const;
  // Runs a command on an item. A new folder is made inside it, selected and
  // opened for its name; rename opens the item's name for editing. The new
  // name is taken when the editing ends (RenameFolder).
  void RunContextCommand(QTreeWidgetItem* item, int command);
  // Renames the folder of an item; false (with a message, the item as it
  // was) when the name is unfit or the rename fails.
  bool RenameFolder(QTreeWidgetItem* item, const QString& name);

  // Opens a folder in the desktop's file manager; true when it was handed
  // over. Tests replace it; empty means the desktop services.
  static std::function<bool(const std::string& folder)> s_openInFileManager;
  // The folder path of an item.
  static std::string ItemPath(const QTreeWidgetItem* item);
  // Expands the tree down to a folder and selects it; false when the folder
  // lies under neither root or does not exist.
  bool SelectFolder(const std::string& localPath);

  std::string m_strPath;

 private:
  void FillRoot();
  void FillChildren(QTreeWidgetItem* item);
  void OnSelChanged();
  void OnContextMenu(const QPoint& pos);
  void OnItemChanged(QTreeWidgetItem* item);
  QTreeWidgetItem* AddFolderItem(QTreeWidgetItem* parent, const QString& name, const QString& path);

  QTreeWidget* m_pTree = nullptr;
  QTreeWidgetItem* m_pEditing = nullptr;  // the item whose name is being edited
};
