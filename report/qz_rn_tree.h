#pragma once
// The report module's pane in the module box: the catalogue of the open
// year data file as a tree. The root "我的报表" holds one item "(n)name" per
// report and, below a report or child table, one item "(level)name" per
// child table of the next level, in the numeric order of the levels. From
// its context menu and keys the operator creates, opens, renames, deletes,
// copies and pastes reports and child tables, generates month and quarter
// child tables, opens report files and refreshes the tree.

#include <functional>
#include <string>
#include <vector>

#include "ui/qz_tree_ctrl.h"

namespace platform::db {
class Database;
}

// Commands of the report tree.
inline constexpr int kQzrnCmdTemplateBox = 43101;   // "关闭文档模板框(&X)"
inline constexpr int kQzrnCmdRefresh = 43112;       // "刷新"
inline constexpr int kQzrnCmdRenameLabel = 43122;   // "修改模块标签标题 ..."
inline constexpr int kQzrnCmdOpenFile = 43350;      // "用文件对话框打开 ..."
inline constexpr int kQzrnCmdPasteStruct = 43351;   // "粘贴子表结构 ..."
inline constexpr int kQzrnCmdExport = 43352;        // "导出报表 ..."
inline constexpr int kQzrnCmdLoad = 43353;          // "载入报表 ..."
inline constexpr int kQzrnCmdMonths = 33355;        // "产生当前报表的月子表"
inline constexpr int kQzrnCmdQuarters = 33356;      // "产生当前报表的季子表"
inline constexpr int kQzrnCmdUnits = 33357;         // "产生当前报表的单位子表"

// The report data exchange (export when `load` is false, load otherwise)
// on `db`. The exchange dialog installs itself here; until then the two
// commands are disabled.
using QzrnExchangeHook = std::function<void(bool load, platform::db::Database* db)>;
void QzrnSetExchangeHook(QzrnExchangeHook hook);
const QzrnExchangeHook& QzrnGetExchangeHook();

class CBbTableId;
class CQzrnTree : public CQzTreeCtrl {
  Q_OBJECT

 public:
  static constexpr int kControlId = 2003;
  static constexpr unsigned kClipFormat = 531;

  explicit CQzrnTree(QWidget* parent = nullptr);
  ~CQzrnTree() override;

  // Takes the open year file, sets the tree up and fills it; `parent` gets
  // the tree as its only child, filling it.
  bool Create(QWidget* parent);

  // --- Hooks of the tree base ---
  unsigned GetClipboardFormat() override;
  std::string GetDataFileName() override;
  void GetIconIds(std::vector<int>& first, std::vector<int>& second) override;
  void PrepareContextMenu(QMenu* popup) override;
  bool IsCommandAllowed(int id) override;
  bool OnCommand(int id) override;
  // The parts "between ( and )" of the item and its ancestors, root
  // excluded (an item the tree filled gives the number or level it was
  // filled with): -1 without an item (or a malformed text), 0 for the root,
  // else their number.
  int GetItemPath(std::vector<std::string>& parts, QTreeWidgetItem* item = nullptr) override;
  void OnDeleteItem() override;
  void OnNewItem() override;
  void OnModifyItem() override;
  void OnOpenItem() override;
  // The system operator "101" double-clicking a report is told that he has
  // no right to reports.
  void OnOpenRefused() override;
  // Opening (kOpen) or adding (kNew) a report that IsCommandAllowed refused,
  // asked by the main window's 打开 or 新建: a missing report right is said
  // as the commands run as such say it; other refusals stay silent.
  void OnCommandRefused(int id);
  void OnCut() override {}
  void OnPaste() override;

  // Refills the tree from the catalogue and selects m_selectPath.
  virtual void FillTree();
  // The reports of the catalogue below the root item.
  void FillReports(QTreeWidgetItem* root);
  void InsertChildren(int nNo, const std::string& parentPath, QTreeWidgetItem* parent);
  // Selects the item of m_selectPath (see the class comment of the walk).
  void SelectPath(bool bExact);
  // Pastes the copied report (bToSelected false: a whole report as a new
  // one) or the copied branch's catalogue below the selected item.
  void PasteStructure(bool bToSelected);
  // Month (33355), quarter (33356) or unit (33357) child tables of the
  // selected item.
  void GenerateSubtables(int id);

  // Report number and child-table path of a part list, and back.
  static void PathFromParts(const std::vector<std::string>& parts, int& nNo, std::string& sSubNo);
  static void PartsFromPath(std::vector<std::string>& parts, int nNo, const std::string& sSubNo);

  // The item to select after the next refill: number, then levels.
  std::vector<std::string> m_selectPath;
  platform::db::Database* m_pDatabase = nullptr;

 private:
  // The selected item's number and path; false for none or the root.
  bool Selected(int& nNo, std::string& sSubNo);
  // Selected, and the report's write password (when it has one) answered;
  // on a wrong or cancelled password the tree takes the focus back.
  bool SelectedForWriting(int& nNo, std::string& sSubNo);
  void Refresh();
  bool HasUnitTable();
  // Whether report nNo has its header row; without it (its catalogue row
  // left by another program) says so: the report can be neither opened nor
  // given a child table or another name, only deleted.
  bool ReportThere(int nNo);
  // As ReportThere, and for a child table its catalogue row: a report or
  // child table another program deleted or renamed since the tree was
  // filled is said to be gone and the tree is filled again. (Opened it would show as a new
  // empty table; months or a pasted structure would be written below a
  // table that is not there, rows the tree never shows.)
  bool TableThere(int nNo, const std::string& sSubNo);
  // After report nNo was renamed here (its number kept): the windows of
  // this program that show it or its child tables know it by the new name
  // and report-up number, so that their saves are not taken for saves over
  // another report and do not put the old name back.
  void TakeNewName(int nNo, const std::string& oldName, const std::string& oldRptNo,
                   const CBbTableId& now);
};
