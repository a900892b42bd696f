#pragma once
// CQzListCtrl: the list control of every list in the program's dialogs,
// property pages and panes. One item model is shown in four view modes
// (large icons, report with columns, small icons, list). The list is a
// command target with a fixed vocabulary (new, open, modify, delete, cut,
// copy, paste, select all, invert, back, forward, find, find next, print,
// page setup, printer setup, the view modes, help, calculator), reachable
// from its context menu 300, its keys and its owner; each command is
// enabled by a built-in condition and the subclass's IsCommandAllowed, and
// carried out by a virtual operation that subclasses override. It also
// gives every list a find dialog with a remembered history, a type-ahead
// search by pinyin initials and a clipboard text for moving rows between
// lists and data files.

#include <QIcon>
#include <QPoint>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/qz_list_commands.h"

class QAbstractItemView;
class QItemSelectionModel;
class QListView;
class QMenu;
class QStackedWidget;
class QTreeView;
class QStandardItemModel;

namespace platform::db {
class Database;
}

class CQzListCtrl;

// What the list's print and page-setup commands hand to the list printing:
// the list, the command (57607 print, 57608 print at once, 57605 page
// setup), the print key and title from GetPrintTarget, and the list's data
// file, open (the application's connection when it is the same file).
struct QzListPrintRequest {
  CQzListCtrl* list = nullptr;
  int command = 0;
  int key = 0;
  std::string title;
  platform::db::Database* db = nullptr;
};
using QzListPrintHandler = std::function<void(const QzListPrintRequest&)>;
// Installs what runs the list print job and the list page setup dialog
// (QzRunListPrint until replaced; null restores it).
void QzSetListPrintHandler(QzListPrintHandler handler);

class CQzListCtrl : public QWidget {
  Q_OBJECT

 public:
  explicit CQzListCtrl(QWidget* parent = nullptr);
  ~CQzListCtrl() override;

  // ---- set-up ----
  // Called once the owner is ready: takes the clipboard format and the data
  // file name from the hooks, then loads the icons.
  void Init();
  void LoadImages();
  // One column per width, with its title and GetColumnFormat alignment.
  void InsertColumns(const std::vector<int>& widths, const std::vector<std::string>& titles);
  // Appends a row (text 0 is the item, the others its columns) with an
  // empty check box and the image (-1 none). Returns its index, -1 when
  // the texts are empty.
  int AddRow(const std::vector<std::string>& texts, int image = -1);
  void AddExtendedStyle(unsigned bits);
  unsigned GetExtendedStyle() const { return m_nExStyle; }

  // ---- selection and search services ----
  // Selects, focuses and shows the first row whose first-column text equals
  // the text (sorted: the first not below it, in GBK byte order, or the last
  // row). Returns the row, -1 when none.
  int SelectItemByText(const std::string& text, bool sorted = false);
  // Selects and shows every row whose first-column text is one of the
  // texts (each matched once); returns the number matched.
  int SelectTexts(const std::vector<std::string>& texts);
  int GetFirstSelected() const;
  // Sets the check box of a row: 0 empty, 1 ticked. False when the list
  // refused the change (OnCheckChanging) or the row does not exist.
  bool SetItemImageState(int row, int n);
  bool IsItemChecked(int row) const;
  void FindNext();
  bool GetPrintTarget(int* key, std::string* title);
  bool CanPrint();

  // ---- list view operations ----
  int GetItemCount() const;
  std::string GetItemText(int row, int column) const;
  void SetItemText(int row, int column, const std::string& text);
  void DeleteAllItems();
  bool DeleteItem(int row);
  long long GetItemData(int row) const;
  void SetItemData(int row, long long data);
  int GetSelectedCount() const;
  std::vector<int> GetSelectedRows() const;
  bool IsItemSelected(int row) const;
  // Gives the row the selected and focused state, or takes both away.
  void SetItemSelected(int row, bool selected);
  void ClearSelection();
  void EnsureVisible(int row);
  int GetColumnCount() const { return m_nColumns; }
  int GetColumnWidth(int column) const;
  void SetColumnWidth(int column, int width);
  // 0 large icons, 1 report, 2 small icons, 3 list.
  int GetViewType() const { return m_nViewType; }
  void SetViewType(int type);
  void SetSingleSelection(bool single);
  bool IsSingleSelection() const { return m_bSingleSel; }

  // The command entry: runs command `id` when this list handles it and
  // IsCommandEnabled allows it. Keys and the context menu come here; owners
  // and menus may send commands the same way. Returns whether it ran.
  virtual bool OnCommand(int id);
  // A double click on the list: opens (OnOpenItem) when IsCommandEnabled
  // allows opening, else tells OnCommandRefused.
  virtual void OnDblClk();
  // A command asked by a key, Enter or a double click that IsCommandEnabled
  // refused; by default nothing happens. A list whose refusal has something
  // to say (a missing right) says it here.
  virtual void OnCommandRefused(int id);

  // ---- hooks, in their order ----
  virtual int GetSelectedItems(std::vector<std::string>& texts);
  virtual void CopyToClipboard(bool cut);
  virtual int ReadClipboard(std::vector<std::string>& texts, bool* cut);
  virtual void PrepareContextMenu(QMenu* popup);
  virtual bool IsCommandAllowed(int id);
  virtual bool IsCommandEnabled(int id);
  virtual unsigned GetClipboardFormat();
  virtual std::string GetDataFileName();
  virtual int GetColumnFormat(int column);
  virtual void GetIconIds(std::vector<int>& ids);
  virtual bool GetPrintKey(int* key, std::string* title);
  virtual void OnNewItem();
  virtual void OnOpenItem();
  virtual void OnModifyItem();
  virtual void OnDeleteItem();
  virtual void OnCut();
  virtual void OnCopy();
  virtual void OnPaste();
  virtual void SelectAll();
  virtual int InvertSelection();
  virtual void OnBack();
  virtual void OnForward();
  virtual void OnPrint();
  virtual void OnPageSetup();
  virtual void OnPrintSetup();
  // Asked before a row's check box changes, by a click, the space bar or
  // SetItemImageState; false refuses the change and the box stays.
  virtual bool OnCheckChanging(int row, bool ticked);

  // ---- context menu ----
  // Menu 300's first popup, prepared by PrepareContextMenu and with every
  // item greyed whose command IsCommandEnabled refuses (the caller owns it).
  QMenu* BuildContextMenu();
  // Remembers the point, shows the menu there and runs the chosen command.
  void ShowContextMenu(const QPoint& globalPos);

  // The find command: the search column (from the menu point when the
  // command came from the context menu), then the find dialog.
  void OnFind();

  // The views that show the model; the report view is the one with columns.
  QTreeView* reportView() const { return m_pReport; }
  QListView* iconView() const { return m_pIcons; }
  QAbstractItemView* currentView() const;
  QStandardItemModel* model() const { return m_pModel; }
  QItemSelectionModel* selectionModel() const { return m_pSelection; }

  // Key, character and mouse handling shared by the views (public for them).
  // Returns true when the key is consumed and the view's own handling of it
  // must not run.
  bool HandleKeyPress(int key, Qt::KeyboardModifiers modifiers, const QString& text);
  void HandleDoubleClick();
  void HandleMousePress(Qt::KeyboardModifiers modifiers);
  void HandleMouseRelease(int row, Qt::KeyboardModifiers modifiers);

  // ---- state (after construction: see the constructor) ----
  unsigned m_nClipFormat = 0;
  std::string m_strDataFile;
  std::string m_strPasteSource;
  int m_nIcons = 0;
  bool m_bPinyinFind = true;
  std::string m_strFind;
  int m_nFindColumn = 1;
  int m_nFoundRow = 0;
  int m_nColumns = 0;
  QPoint m_ptMenu;
  bool m_bFromMenu = false;
  std::string m_strCtrlClickSel;

 signals:
  // The selection changed (rows gained or lost the selected state).
  void selectionChanged();

 private:
  friend class QzListModel;
  // The find dialog on the current column; true with the text on OK.
  bool RunFindDialog(std::string& text);
  bool RunCommand(int id);
  // The calculator dialog, sending nothing back.
  void RunCalculator();
  void ApplyCheckBoxes();
  bool SetCheckInternal(int row, bool ticked, bool ask);

  QStandardItemModel* m_pModel;
  QItemSelectionModel* m_pSelection;
  QStackedWidget* m_pStack;
  QTreeView* m_pReport;
  QListView* m_pIcons;
  std::vector<QIcon> m_icons;
  unsigned m_nExStyle = 0;
  int m_nViewType = LVS_REPORT;
  bool m_bSingleSel = false;
  bool m_bInternalCheck = false;
  // A check box is being set by SetItemImageState, not by the user.
  bool m_bCheckFromProgram = false;
};

// Finds the action of a command id in a popup built from menu data; null
// when absent. Subclasses use it in PrepareContextMenu.
QAction* QzMenuFindCommand(QMenu* menu, int id);
// Inserts a command item (or a separator for id 0) before the item of
// `beforeId` (at the end when absent); returns the new action.
QAction* QzMenuInsertBefore(QMenu* menu, int beforeId, int id, const std::string& text);
// Removes the item of a command id; false when absent.
bool QzMenuRemoveCommand(QMenu* menu, int id);

// Registers the context menus of lists (300) and trees (302) with the
// program's resources unless a module registered its own.
void QzRegisterListMenus();
// The icon of a resource id for list and tree image lists: the embedded
// icon "qzicons:<id>.png" (or .svg) when the resources hold one, else a plain
// document icon.
QIcon QzListIcon(int id);
