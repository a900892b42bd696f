#pragma once
// The report data exchange dialog (794): export (mode 0, "导出报表") of
// chosen reports and child tables of the year data file into a report data
// file, and load (mode 1, "载入报表") of such a file's tables into the year
// file. The left tree shows the year file (export: double click or Ctrl+O
// adds a table to the list) or the catalogue as the load will leave it; the
// right list holds one row per table with its report-up number (editable in
// place), its own path and its name.
//
// The exchange database lives in a private temporary folder made for it
// and removed with it.

#include <QLineEdit>
#include <QPointer>

#include <memory>
#include <string>

#include "platform/db/database.h"
#include "report/qz_rn_tree.h"
#include "report_edit/bb_exchange.h"
#include "ui/qz_dlg.h"
#include "ui/qz_list_ctrl.h"

class QLineEdit;
class QTemporaryDir;
class CQzEdit;
class CBbExChangeList;

class CBbExChangeTree : public CQzrnTree {
  Q_OBJECT

 public:
  CBbExChangeTree(int mode, platform::db::Database* yearDb, platform::db::Database* exchangeDb,
                  std::string* unitName, QWidget* parent = nullptr);

  void PrepareContextMenu(QMenu* popup) override;
  bool IsCommandAllowed(int id) override;
  void OnModifyItem() override { OnOpenItem(); }
  void OnOpenItem() override;
  void FillTree() override;
  // Items of the plan view below `parent`: mother tables for n = -1, else
  // the child tables of report n one level below `path`.
  void InsertPlanItems(int nNo, const std::string& path, const CBbTableIdArray& view,
                       QTreeWidgetItem* parent);
  // Selects the table of a path text when it is in the tree (exact match).
  void SelectPathText(const std::string& text);
  // The selected table's path text; empty for none or the root.
  std::string SelectedPathText();

  platform::db::Database* m_pExchangeDb;
  int m_nMode;
  std::string* m_pUnitName;
  CBbExChangeList* m_pList = nullptr;

 private:
  void OnSelChanged();
  bool m_bSyncing = false;
};

class CBbExChangeList : public CQzListCtrl {
  Q_OBJECT

 public:
  CBbExChangeList(int mode, platform::db::Database* yearDb, platform::db::Database* exchangeDb,
                  std::string* unitName, QWidget* parent = nullptr);

  void PrepareContextMenu(QMenu* popup) override;
  bool IsCommandAllowed(int id) override;
  void GetIconIds(std::vector<int>& ids) override;
  void OnModifyItem() override;
  void OnDeleteItem() override;
  void OnOpenItem() override { OnModifyItem(); }

  // Starts editing column 0 of a row in place (when 43006 is enabled).
  bool BeginLabelEdit(int row);
  // Ends the edit with `text`: refused ("上报表号中有非法字符！") when it is not
  // a report path, dropped when unchanged, else taken. True when taken.
  bool OnEndLabelEdit(int row, const std::string& text);
  QLineEdit* LabelEditor() const { return m_editor; }

  // Export: appends the table (n, p) of the year file unless listed.
  void AddReport(int nNo, const std::string& sSubNo);
  // Export: the message for the first row whose table now has another name
  // than when it was listed (renamed, or another table moved into its
  // path); empty when every listed table is as listed.
  std::string MovedSource() const;
  // Load: one row per catalogue row of the exchange database.
  void FillLoadList();
  bool CheckTarget(const std::string& source, const std::string& target);
  QzLoadPlan BuildLoadPlan();
  std::vector<QzExchangeRow> Rows() const;
  // Load: the row images after the year file's catalogue changed.
  void RefreshImages();
  // A row's image: 0 acceptable, 1 not (load mode); -1 none.
  int GetItemImage(int row) const;
  // Selects, focuses and shows the row whose column `column` is `text`.
  void SelectRowByColumn(int column, const std::string& text);

  int m_nMode;
  std::string* m_pUnitName;
  platform::db::Database* m_pYearDb;
  platform::db::Database* m_pExchangeDb;
  CBbExChangeTree* m_pTree = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void OnItemChanged();
  void SelectRow(int row);
  void FinishEdit(bool take);
  CBbTableIdArray Existing() const;
  QPointer<QLineEdit> m_editor;
  int m_nEditRow = -1;
  bool m_bSyncing = false;
};

class CBbExChangeDlg : public CQzDlg {
  Q_OBJECT

 public:
  static constexpr int IDD = 794;
  enum {
    IDC_TREE = 1094,
    IDC_LIST = 1095,
    IDC_FILE = 1045,
    IDC_UNIT = 1046,
    IDC_BROWSE = 1096,
  };

  CBbExChangeDlg(int mode, platform::db::Database* yearDb, QWidget* parent = nullptr);
  ~CBbExChangeDlg() override;

  bool OnInitDialog() override;
  void DoDataExchange(bool save) override;
  bool OnCommand(int id) override;
  bool CheckData() override;
  void OnCancel() override;

  void OnBrowse();
  void OnUnitChanged();
  bool Unload();
  bool OpenDataFile();
  bool CreateExchangeDb();
  void DeleteExchangeDb();
  bool LoadReports();
  // The folder of the exchange database while it exists.
  std::string ExchangeFolder() const;

  CBbExChangeTree* m_tree;
  CBbExChangeList* m_list;
  std::string m_strFile;
  std::string m_strUnit;
  int m_nMode;
  platform::db::Database* m_pYearDb;
  platform::db::Database m_exchangeDb;
  std::string m_strExt = "bbdata";
  CQzEdit* m_editUnit;
  // Rows of the open report data file left out because they were
  // malformed; told with the count of rows left out after each load.
  int m_nFileLeftOut = 0;

 private:
  std::unique_ptr<QTemporaryDir> m_tempDir;
  std::string m_strExchangePath;
};

// Lets the report tree's commands 43352 and 43353 open the dialog.
void QzInstallReportExchange();
