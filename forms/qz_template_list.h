#pragma once
// The pane of a form module in the template box (window 1301): one row per
// entry of the module's document templates, in the order
// CFormDataType::GetEntryByIndex counts them, with the columns "文档模板",
// "模板号", "序号" and "功能说明". For document kinds that allow copies the
// rows also hold the templates the users made (stored in the year data file
// and listed, nOpen not 0): copies can be added, deleted, copied and pasted
// (clipboard format 519, also between data files) and exported to and
// imported from template-structure files (archives of a temporary data file
// holding the templates and their page setups).
//
// Each row's check box shows whether the operator holds the entry's right;
// only a refresh sets it, the mouse and the keyboard cannot.
//
// The view style is kept as the list-view style values of the stored pane
// state: 0 icons, 1 report, 2 small icons, 3 list.

#include <string>
#include <vector>

#include "ui/qz_list_ctrl.h"

class CFormDataType;
class CQzDocTemplate;
class CQzFormTemplate;
class CQzPageSetup;
class CQzTemplateEntry;
namespace platform::db {
class Database;
}

// Commands of the template box.
inline constexpr int kQzCmdAddTemplate = 43407;       // "增加文档模板(&A)"
inline constexpr int kQzCmdTemplateProps = 43405;     // "文档属性 ..."
inline constexpr int kQzCmdExportStructures = 43410;  // "卸出文档结构 ..."
inline constexpr int kQzCmdImportStructures = 43411;  // "载入文档结构 ..."
inline constexpr int kQzCmdRenameModule = 43122;      // "修改模块标签标题 ..."
inline constexpr int kQzCmdTemplateBox = 43101;       // "关闭文档模板框(&X)"
// The list's window id and clipboard format.
inline constexpr int kQzTemplateListId = 1301;
inline constexpr unsigned kQzTemplateClipFormat = 519;
// The parameter rows remembering the structure files (SysCsTab 9009).
inline constexpr int kQzStructureFileGroup = 9009;
inline constexpr int kQzStructureExportRow = 10;
inline constexpr int kQzStructureImportRow = 11;
// The data-file extension of the program; structure files add "templ".
inline constexpr char kQzDataFileExt[] = "lvd";
// The prefix of a copy's title.
inline constexpr char kQzCopyPrefix[] = "复件_";

class CQzTemplateList : public CQzListCtrl {
  Q_OBJECT

 public:
  // Makes the list as a child of parent for module `soft` (CreateColumns).
  CQzTemplateList(int soft, QWidget* parent);

  int GetSoft() const { return m_nSoft; }
  // The list's set-up: window id 1301, icon view, check boxes, the four
  // columns. True when made.
  bool CreateColumns(QWidget* parent, int soft);
  // Rebuilds the user-template entries of the module's kinds that allow
  // copies from the year data file, then the rows.
  virtual void Refresh();
  // The view style (0 icons, 1 report, 2 small icons, 3 list).
  int GetViewStyle() const { return GetViewType(); }
  void SetViewStyle(int style) { SetViewType(style & 3); }
  // The row of an entry; -1 when not listed.
  int FindRow(int nFlag, int nForm) const;
  // Selects (selected and focused) and shows the row of an entry alone.
  void SelectEntry(int nFlag, int nForm);

  // ---- overrides of the list ----
  int GetSelectedItems(std::vector<std::string>& texts) override;
  void PrepareContextMenu(QMenu* popup) override;
  bool IsCommandAllowed(int id) override;
  unsigned GetClipboardFormat() override { return kQzTemplateClipFormat; }
  std::string GetDataFileName() override;
  void GetIconIds(std::vector<int>& ids) override;
  void OnNewItem() override;
  void OnOpenItem() override;
  // A double click on an entry the operator holds no right to says which
  // right is missing (its name in the permission catalogue).
  void OnCommandRefused(int id) override;
  void OnDeleteItem() override;
  void OnPaste() override;
  bool OnCheckChanging(int row, bool ticked) override;
  bool OnCommand(int id) override;

  // ---- commands ----
  // 43407: a copy of the selected entry's template, stored under a new
  // number. False when nothing was stored.
  bool AddCopy();
  // Pastes template (kind, number) of the data file named on the
  // clipboard; the number it was stored under, -1 when none.
  int PasteTemplate(int nFlag, int nForm);
  // 43410 and 43411.
  void ExportStructures();
  void ImportStructures();
  // Copies the selected rows' stored templates with their page setups from
  // source to target; false ("没有卸出文档结构！") when none was stored.
  bool ExportSelected(platform::db::Database* source, platform::db::Database* target);
  // Stores every template of source into target, asking about templates
  // the module lists already; false when source holds none or when every
  // one was skipped ("没有载入文档结构！").
  bool ImportFrom(platform::db::Database* source, platform::db::Database* target);

  // The file chooser of export (save) and import (open): the chosen path,
  // empty when cancelled. Tests replace it.
  virtual std::string ChooseStructureFile(bool save, const std::string& proposed);
  // The extension of structure files ("lvdtempl").
  static std::string StructureExtension();

 private:
  CFormDataType* DataType() const;
  // The module's document templates, in the application's order.
  std::vector<CQzDocTemplate*> ModuleTemplates() const;
  // The entry and template of a row; null when none.
  CQzDocTemplate* RowEntry(int row, CQzTemplateEntry* entry) const;
  // The number a new stored template of the kind gets: one above every
  // stored number of the kind, every entry number of its template and the
  // number of every open document of the kind.
  static int NextNumber(platform::db::Database* db, int nFlag, const CQzDocTemplate* t);
  // Loads template (kind, number) whole with its page setup; false when not
  // stored.
  static bool LoadWhole(platform::db::Database* db, int nFlag, int nForm, CQzFormTemplate* t,
                        CQzPageSetup* setup);
  // Replaces template (kind, number) of db by t and its page setup, in one
  // transaction.
  static void StoreWhole(platform::db::Database* db, CQzFormTemplate& t, const CQzPageSetup& setup);
  // Stores t and its page setup as a new template of its kind under the
  // kind's next number (NextNumber), which is set in t. The number is taken
  // inside the write transaction: another program storing a template of the
  // kind at the same time cannot be given the same one.
  static void StoreUnderNextNumber(platform::db::Database* db, CQzFormTemplate& t,
                                   const CQzPageSetup& setup, const CQzDocTemplate* kind);
  void Remember(int row, const std::string& file);
  std::string Remembered(int row) const;

  int m_nSoft;
  bool m_bRefreshing = true;
  std::vector<int> m_arFlag;
  std::vector<int> m_arForm;
};
