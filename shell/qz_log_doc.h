#pragma once
// The operation log browser: the entries of one log task of the open year
// file's log as a form document (kind 990 "操作日志" of module 0). The query
// dialog 859 lists the tasks that match the filters (month or day, machine,
// operator, module and operation), clears tasks, and picks the task shown.
// The filters and the task number are the template entry's remembered texts:
// [0] date (YYYYMMDD, or YYYYMM and two blanks), [1] machine, [2] operator,
// [3] operation ("number name"), [4] task number.

#include <string>
#include <vector>

#include "forms/qz_doc.h"
#include "forms/qz_forth_view.h"
#include "shell/qz_log_item.h"
#include "ui/qz_dlg.h"
#include "ui/qz_list_ctrl.h"

class CQzLogQueryDlg;
class QComboBox;

class CQzLogDoc : public CQzDoc {
  Q_OBJECT

 public:
  CQzLogDoc();

  CQzLogItem m_task;
  std::string m_strDate;
  std::string m_strComputer;
  std::string m_strOperator;
  std::string m_strOperation;

  void MakeTitle() override;
  void InitDefaultTemplate(CQzFormTemplate* pTemplate) override;
  void InitDefaultColumns(CQzFormTemplate* pTemplate) override;
  void InitDefaultHeadNotes(CQzFormTemplate* pTemplate) override;
  bool QueryParameters(int bOpened) override;
  void LoadRows() override;
};

class CQzLogView : public CForthView {
  Q_OBJECT

 public:
  // The task's number, thread, machine, user and working time in the
  // head fields the document supplies.
  void PrepareHeadNote(CQzFormHeadNote& note) override;
  // The words of a field for a task (empty `sNote` names keep theirs).
  static bool HeadNoteWords(const CQzLogItem& task, const std::string& name, std::string& words);
};

class CQzLogTaskList : public CQzListCtrl {
  Q_OBJECT

 public:
  explicit CQzLogTaskList(CQzLogQueryDlg* dlg, QWidget* parent = nullptr);

  // Lists the tasks that meet the dialog's filters.
  void Refresh();
  // The task numbers of the selected rows.
  std::vector<int> SelectedTasks() const;

  void GetIconIds(std::vector<int>& ids) override { ids = {130}; }
  bool IsCommandAllowed(int id) override;
  void PrepareContextMenu(QMenu* popup) override;
  void OnOpenItem() override;
  void OnDeleteItem() override;

  // Task numbers of the entry filters ("all", or " %d " of each).
  std::string m_strTasks = "all";
  bool m_bEntryFiltersChanged = true;

 private:
  CQzLogQueryDlg* m_pDlg;
};

class CQzLogQueryDlg : public CQzDlg {
  Q_OBJECT

 public:
  enum : int {
    IDD = 859,
    IDC_TASKS = 1000,
    IDC_MONTH = 1001,
    IDC_YEAR = 1065,
    IDC_DAY = 1066,
    IDC_COMPUTER = 1067,
    IDC_OPERATOR = 1068,
    IDC_OPERATION = 1069,
    IDC_MODULE = 1070,
  };

  CQzLogQueryDlg(platform::db::Database* logDb, int task, const std::string& date, const std::string& computer,
                 const std::string& op, const std::string& operation, QWidget* parent = nullptr);

  platform::db::Database* m_pLog;
  int m_nTask;
  std::string m_strDate, m_strComputer, m_strOperator, m_strOperation, m_strModule;

  bool OnInitDialog() override;
  void OnOK() override;

  // Chooses an entry of a box as the user would (the reaction of the box).
  void Choose(int boxId, const std::string& text);
  // The module number of the module filter and the operation number of the
  // operation filter (-1 for none).
  int ModuleNumber() const;
  int OperationNumber() const;
  // The SQL conditions of the tasks and of the entries for the filters.
  std::string TaskCondition() const;
  std::string EntryCondition() const;

  CQzLogTaskList* Tasks() const { return m_pTasks; }
  QComboBox* Box(int id) const;

 private:
  void FillDays();
  void FillOperations();
  void OnBoxActivated(int id);
  // Selects the entry equal to the text, else (unless `exactOnly`) the
  // first that begins with it; an empty text selects the empty entry.
  static void SelectPrefix(QComboBox* box, const std::string& text, bool exactOnly = false);

  CQzLogTaskList* m_pTasks;
};

// Installs the log browser's document and view for the operation-log
// template of the form framework.
void QzInstallLogBrowser();
