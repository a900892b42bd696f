#pragma once
// The folder chooser (804 "文件夹浏览"): the user types a folder or picks it
// in a tree of folders rooted at the home folder and at "/". OK checks the
// name and, for a folder that does not exist, offers to create it with its
// missing parents. The chooser never closes on a folder that does not exist:
// after "No", or when the folder cannot be created, it stays open. The tree
// shows folders only and offers no commands on them.

#include <string>

#include "ui/qz_dlg.h"

class QTreeWidget;
class QTreeWidgetItem;

inline constexpr const char* kFolderNoName = "没有指定文件夹名！";
inline constexpr const char* kFolderAskCreate = "文件夹“%s”不存在，要创建它吗？";
inline constexpr const char* kFolderCreateFailed = "创建文件夹失败！";
inline constexpr const char* kFolderControlChars = "文件夹名中不能含有换行、制表符等控制字符！";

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

  // The tree's items: the two roots, then folders as they are expanded.
  QTreeWidget* Tree() const { return m_pTree; }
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

  QTreeWidget* m_pTree = nullptr;
};
