#pragma once
// CQzListDataDlg: the dialog base for browsing and editing one level of a
// hierarchical code table (codes whose levels are joined by "-") in a list.
// The list shows the children of the current code m_strCode; the user goes
// into a child (forward) and back up a level (back), adds, modifies,
// deletes, cuts, copies and pastes codes, also between two data files, and
// may pick a code as the dialog's result. Subclasses supply the data work
// through the hooks; this class holds the navigation, the confirmations,
// the selection rules and the paste with its renaming of codes.
//
// CQzDataListCtrl is the list of the dialog: it forwards its hooks to the
// dialog and carries out the list commands through the dialog's hooks.

#include <string>
#include <vector>

#include "ui/qz_dlg.h"
#include "ui/qz_list_ctrl.h"

namespace platform::db {
class Database;
}

class CQzListDataDlg;
class CQzProgressDlg;

class CQzDataListCtrl : public CQzListCtrl {
  Q_OBJECT

 public:
  explicit CQzDataListCtrl(CQzListDataDlg* dlg);

  // Menu and key commands run only when the dialog's CanDoCommand allows.
  bool OnCommand(int id) override;
  void OnDblClk() override;

  void CopyToClipboard(bool cut) override;
  int ReadClipboard(std::vector<std::string>& texts, bool* cut) override;
  void PrepareContextMenu(QMenu* popup) override;
  bool IsCommandAllowed(int id) override;
  unsigned GetClipboardFormat() override;
  std::string GetDataFileName() override;
  int GetColumnFormat(int column) override;
  void GetIconIds(std::vector<int>& ids) override;
  void OnNewItem() override;
  void OnOpenItem() override;
  void OnModifyItem() override;
  void OnDeleteItem() override;
  void OnCut() override;
  void OnCopy() override;
  void OnPaste() override;
  void OnBack() override;
  void OnForward() override;

  // The list base's clipboard operations, for the dialog's defaults.
  void BaseCopyToClipboard(bool cut) { CQzListCtrl::CopyToClipboard(cut); }
  int BaseReadClipboard(std::vector<std::string>& texts, bool* cut) {
    return CQzListCtrl::ReadClipboard(texts, cut);
  }
  // The first column of the first selected row, or empty.
  std::string SelectedCode() const;
  // Selects, focuses and shows row 0.
  void SelectFirstRow();

  platform::db::Database* m_pDatabase = nullptr;
  // The progress window while a paste runs (PasteItem may hide it before a
  // message); null otherwise.
  CQzProgressDlg* m_pProgress = nullptr;

 private:
  CQzListDataDlg* m_pDlg;
};

class CQzListDataDlg : public CQzDlg {
  Q_OBJECT

 public:
  // Mode 0 browse, 1 pick a code of the lowest level, >1 pick any code.
  CQzListDataDlg(int templateId, int listId, platform::db::Database* db, int mode,
                 QWidget* parent = nullptr);
  ~CQzListDataDlg() override;

  int m_nIDD;
  int m_nListID;
  CQzDataListCtrl m_list;
  platform::db::Database* m_pDatabase;
  int m_nMode;
  // The code whose children the list shows (empty: the top level); after
  // IDOK the chosen code. Subclasses set the start code before running.
  std::string m_strCode;
  std::string m_strSep = "-";
  // Paste from another file opens only a year data file (not any data file).
  bool m_bPasteYearFilesOnly = false;

  // Places the list at a rectangle in dialog units under its control id.
  void PlaceList(int x, int y, int width, int height);

  bool OnInitDialog() override;
  // The OK button and Enter: the list's open, when CanDoCommand allows.
  void OnOK() override;

  // ---- hooks, in their order ----
  virtual bool CanDoCommand(int id);
  virtual void InitColumns();
  virtual void FillList();
  virtual void PrepareListMenu(QMenu* popup);
  virtual bool IsListCommandEnabled(int id);
  virtual void GetIconIds(std::vector<int>& ids);
  virtual int GetColumnFormat(int column);
  virtual unsigned GetClipboardFormat();
  virtual void EndWithOK();
  virtual bool CodeExists(const std::string& code);
  virtual bool IsReferenced(const std::string& code);
  virtual bool IsLowestLevel(const std::string& code);
  // Whether the code may be entered (forward shows its level); for most
  // tables whether it has children. The account dialog also lets a leaf be
  // entered so that its first sub-account can be added.
  virtual bool HasChildren(const std::string& code);
  virtual std::string GetParentCode(const std::string& code);
  // The add (isNew) or modify dialog: true with the new or changed code.
  virtual bool EditItem(std::string& code, bool isNew);
  // Whether the code may be deleted; when not, `reason` says why (the
  // base shows it before anything is asked). Nothing is shown here.
  virtual bool CanDelete(const std::string& code, std::string* reason);
  // How the delete question names a code: "“1001”" by default.
  virtual std::string ItemLabel(const std::string& code);
  virtual void DeleteItem(const std::string& code);
  virtual int CollectCodes(const std::string& code, std::vector<std::string>& codes);
  // Copies (or moves, when cut) one code from the source data file to the
  // new code (which the subclass may adjust): true on success.
  virtual bool PasteItem(platform::db::Database* source, const std::string& code,
                         std::string& newCode, bool cut);
  virtual bool CheckCut();
  virtual void CopyToClipboard(bool cut);
  virtual int ReadClipboard(std::vector<std::string>& texts, bool* cut);
  virtual void OnInitStart();
  virtual void OnInitEnd();
};

// The question before deleting codes of a list dialog: "真的要删除“1001
// 现金”吗？" for one, the count and the first codes for several.
std::string QzDeleteQuestion(CQzListDataDlg& dlg, const std::vector<std::string>& codes);
