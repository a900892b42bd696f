#pragma once
// CBookDirTree: the account sets below a data root as a tree, in dialog
// 815. The root item is the root folder's full path; below it the folders
// that hold year data files at any depth, and in each folder its year files
// as "2026 年" items, years before subfolders, both in ascending order. A
// second file of a year (its extension differing only in case) is listed as
// "2026 年 (2026.LVD)", and named by its file in the selection path.
// Symbolic links are never followed, so a link loop cannot make the tree
// endless. A walk over a large tree (a root of "/") shows the progress
// window; its 取消 stops the walk, the tree keeps the sets found so far and
// a message says so. The selection path (item texts from the root down)
// survives a rebuild; expanded folders stay expanded.
//
// Context menu: the tree's standard popup with "刷新" (43112) and
// "搜索 ..." (57636) and without cut, copy, paste and "修改"; "打开",
// "新增", "删除" and "搜索 ..." go to the owning dialog.

#include <string>
#include <utility>
#include <vector>

#include <QIcon>

#include "ui/qz_tree_ctrl.h"

class CQzOpenDataDlg;

// The progress window of a walk over folders. A small walk never shows it;
// once the walk has met kShowAfter folders it appears with 取消, and from
// then on each folder asks whether the user pressed it. The window belongs
// to `owner`, the window the walk runs in: a modal dialog would otherwise
// keep the user's click from its 取消.
class CBookWalkProgress {
 public:
  static constexpr int kShowAfter = 200;
  CBookWalkProgress(std::string text, QWidget* owner)
      : m_strText(std::move(text)), m_pOwner(owner) {}
  ~CBookWalkProgress();
  CBookWalkProgress(const CBookWalkProgress&) = delete;
  CBookWalkProgress& operator=(const CBookWalkProgress&) = delete;
  // Counts a folder about to be walked; true when the walk is to stop.
  bool Step();
  bool Cancelled() const { return m_bCancelled; }

 private:
  std::string m_strText;
  QWidget* m_pOwner;
  int m_nFolders = 0;
  bool m_bShown = false;
  bool m_bCancelled = false;
};

class CBookDirTree : public CQzTreeCtrl {
  Q_OBJECT

 public:
  static constexpr int kRefreshCommand = 43112;
  static constexpr int kSearchCommand = 57636;
  // Image indexes.
  enum : int { kImageRoot = 0, kImageFolder = 1, kImageFolderOpen = 2, kImageYear = 3 };

  explicit CBookDirTree(CQzOpenDataDlg* owner = nullptr, QWidget* parent = nullptr);

  // Item names from the root to the selected item: the root folder, the
  // folders' names as the file system holds them, and "2026 年".
  std::vector<std::string> m_arSelPath;
  // The data root, without a trailing "/" (the root item's text).
  std::string m_strRoot;
  // The data-file extension, without the dot.
  std::string m_strExt = "lvd";

  // Rebuilds the tree below the root and selects the selection path.
  void Rebuild();
  // The selected year file: true when the selection is a year item whose
  // file exists; `path` gets the path built from the selection either way.
  bool GetSelectedFile(std::string& path);
  // The path the selection path names ("…/2026.lvd" for a year item).
  std::string BuildFilePath() const;
  // Selects the item the selection path names, as far as it is found.
  void SelectPath();
  // The selection path of a file or folder below the root (empty when the
  // path lies outside it): the root, the folders, and for a year file its
  // year item. Compared as canonical paths.
  void SetSelectionFromPath(const std::string& path);
  // True for a file name "dddd.<ext>" (the extension without case).
  bool IsYearFileName(const std::string& name) const;

  // CQzTreeCtrl.
  bool OnCommand(int id) override;
  void GetIconIds(std::vector<int>& first, std::vector<int>& second) override;
  void PrepareContextMenu(QMenu* popup) override;
  bool IsCommandAllowed(int id) override;
  void OnDeleteItem() override;
  void OnNewItem() override;
  void OnOpenItem() override;
  void OnModifyItem() override {}
  void OnPaste() override {}

  QIcon Image(int index) const;
  // The text shown for a file name or path: each part that is no UTF-8
  // (written in GBK on another system) decoded from GBK.
  static QString ShownName(const std::string& name);
  // The names of the items from the root to `item` (the current one when
  // null), as the file system holds them.
  int GetItemPath(std::vector<std::string>& path, QTreeWidgetItem* item = nullptr) override;

 private:
  bool FillFolder(QTreeWidgetItem* item, const std::string& folder, int depth);
  // The progress window of the running rebuild.
  CBookWalkProgress* m_pWalk = nullptr;
  // The name of the year file of `year` in `folder`: "<year>.<ext>", or the
  // file whose extension differs from it only in case (a file copied from
  // another system, "2026.LVD"), which the tree lists as well.
  std::string YearFileName(const std::string& folder, const std::string& year) const;
  QTreeWidgetItem* Insert(const std::string& text, int image, QTreeWidgetItem* parent);

  CQzOpenDataDlg* m_pOwner;
  std::vector<QIcon> m_icons;
};
