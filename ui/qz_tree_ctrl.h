#pragma once
// CQzTreeCtrl: the tree control base of the program's tree panes (the
// account-set and year-file tree, the report tree, the report exchange
// tree). Like the list base it is a command target with a fixed vocabulary
// (new, open, modify, delete, cut, copy, paste, help, calculator) reachable
// from its context menu 302, its keys and its owner, each command enabled
// by a built-in condition and the subclass's IsCommandAllowed and carried
// out by a virtual operation. It writes a clipboard text of item paths, and
// its check boxes pass their state down to every descendant (never up).

#include <QIcon>
#include <QTreeWidget>

#include <string>
#include <vector>

#include "ui/qz_list_commands.h"

class QMenu;

class CQzTreeCtrl : public QTreeWidget {
  Q_OBJECT

 public:
  explicit CQzTreeCtrl(QWidget* parent = nullptr);
  ~CQzTreeCtrl() override;

  // The command entry for the context menu and owners: runs the command's
  // operation; false when the tree has none for the id. The menu greys
  // what IsCommandEnabled refuses; keys test it themselves.
  virtual bool OnCommand(int id);

  // ---- hooks and operations, in their order ----
  // The calculator dialog, sending nothing back.
  virtual void OnCalculator();
  // Takes the clipboard format and data file name from the hooks and
  // loads the icons; called once the tree exists.
  virtual void Init();
  virtual void LoadImages();
  virtual unsigned GetClipboardFormat();
  virtual std::string GetDataFileName();
  // Icon resource ids of the two image lists, by index.
  virtual void GetIconIds(std::vector<int>& first, std::vector<int>& second);
  virtual void PrepareContextMenu(QMenu* popup);
  virtual bool IsCommandEnabled(int id);
  virtual bool IsCommandAllowed(int id);
  // The texts of the item (null: the selected one) and its ancestors, root
  // first; returns their number, 0 without an item.
  virtual int GetItemPath(std::vector<std::string>& path, QTreeWidgetItem* item = nullptr);
  virtual bool GetSelectedText(std::string* text);
  virtual void CopyToClipboard(bool cut);
  // Reads a clipboard path: false when there is none (or it names no item).
  virtual bool ReadClipboard(std::vector<std::string>& path, bool* cut);
  // A check box was changed by the user (click or space bar).
  virtual void OnCheckChanged(QTreeWidgetItem* item, bool ticked);
  // Sets the check box of every descendant of the item; returns 0.
  virtual int SetChildrenCheck(QTreeWidgetItem* item, bool ticked);
  virtual void OnDeleteItem();
  virtual void OnNewItem();
  virtual void OnModifyItem();
  virtual void OnOpenItem();
  // A double click on an item without children whose opening is not
  // allowed: nothing by default (a tree of entries that need a right says
  // which right is missing).
  virtual void OnOpenRefused() {}
  virtual void OnCopy();
  virtual void OnCut();
  virtual void OnPaste();

  // Menu 302's popup, prepared and greyed (the caller owns it).
  QMenu* BuildContextMenu();
  void ShowContextMenu(const QPoint& globalPos);

  // The icon `index` of image list 0 or 1 (an empty icon when absent).
  QIcon GetImage(int list, int index) const;

  // ---- tree view operations ----
  // Check boxes on the items inserted from now on.
  void SetCheckBoxes(bool on) { m_bCheckBoxes = on; }
  // Appends an item under `parent` (null: a root) with the icon `image` of
  // image list 0 (-1 none) and, with check boxes, an empty box.
  QTreeWidgetItem* InsertItem(const std::string& text, int image = -1,
                              QTreeWidgetItem* parent = nullptr);
  std::string GetItemText(const QTreeWidgetItem* item) const;
  bool GetCheck(const QTreeWidgetItem* item) const;
  void SetCheck(QTreeWidgetItem* item, bool ticked);

  unsigned m_nClipFormat = 0;
  std::string m_strDataFile;
  std::string m_strPasteSource;
  int m_nIcons = 0;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  QItemSelectionModel::SelectionFlags selectionCommand(
      const QModelIndex& index, const QEvent* event = nullptr) const override;

 private:
  bool RunCommand(int id);
  // Hands a check box the user changed to OnCheckChanged; when that fails,
  // the failure is shown and the box and its descendants are put back.
  void CheckChangedByUser(QTreeWidgetItem* item, bool ticked);

  std::vector<QIcon> m_images[2];
  bool m_bCheckBoxes = false;
  QTreeWidgetItem* m_pPressed = nullptr;
  int m_nPressedState = -1;
};
