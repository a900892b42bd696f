#pragma once
// Data-relation checks, dialog 797 "数据关系检测...": numbered check topics
// (SysCsTab group 9005: number, topic, formula) kept in the year file,
// edited in the topic dialog 798, evaluated for one month. Each topic then
// shows its result: not checked, not evaluable, relation not met (a value
// below 0.1 in magnitude) or met.

#include <map>
#include <string>
#include <vector>

#include "ui/qz_list_ctrl.h"
#include "ui/qz_place_dlg.h"

class CQzRelationDlg;
class QComboBox;
namespace platform::db {
class Database;
}

// The SysCsTab group of the check topics and the clipboard format of
// copied topics.
inline constexpr int kQzRelationGroup = 9005;
inline constexpr unsigned kQzRelationClipFormat = 537;

class CQzRelationList : public CQzListCtrl {
  Q_OBJECT

 public:
  CQzRelationList(CQzRelationDlg* dlg, platform::db::Database* db, QWidget* parent = nullptr);

  // Refills the list from the topic rows; with `keepSelection` the topics
  // selected before (by number) are selected again.
  void Reload(bool keepSelection);
  // Selects the rows of these topic numbers.
  void SelectNumbers(const std::vector<int>& numbers);
  std::vector<int> SelectedNumbers() const;

  void GetIconIds(std::vector<int>& ids) override;
  bool IsCommandAllowed(int id) override;
  unsigned GetClipboardFormat() override { return kQzRelationClipFormat; }
  std::string GetDataFileName() override;
  void PrepareContextMenu(QMenu* popup) override;
  void OnNewItem() override;
  void OnOpenItem() override;
  void OnModifyItem() override;
  void OnDeleteItem() override;
  void OnCopy() override;
  void OnPaste() override;

 private:
  CQzRelationDlg* m_pDlg;
  platform::db::Database* m_pDatabase;
};

class CQzRelationDlg : public CQzDlg {
  Q_OBJECT

 public:
  enum : int { IDD = 797, IDC_LIST = 1068, IDC_MONTH = 1072, IDC_VARIABLES = 1074 };
  // Results of a topic, the index of its icon.
  enum : int { kNotChecked = 0, kFailed = 1, kNotMet = 2, kMet = 3 };

  explicit CQzRelationDlg(platform::db::Database* db, QWidget* parent = nullptr);

  // Evaluates the selected topics (all when none is selected) for the
  // chosen month; the dialog stays open.
  void Check();
  // The variables button: edits the general variable set (right "0004").
  void EditVariables();

  // The result shown for a topic number: kNotChecked when it was never
  // evaluated or its formula changed since.
  int ResultOf(int number) const;
  // The evaluation of one formula: kFailed, kNotMet or kMet.
  static int Evaluate(class CCaculateChild& calc, const std::string& formula);
  // The largest topic number, 0 when there is none.
  static int LargestNumber(platform::db::Database* db);

  CQzRelationList* List() const { return m_pList; }
  QComboBox* Month() const { return m_pMonth; }

  bool OnInitDialog() override;
  void OnOK() override { Check(); }
  bool OnCommand(int id) override;

 private:
  friend class CQzRelationList;
  platform::db::Database* m_pDatabase;
  CQzRelationList* m_pList;
  QComboBox* m_pMonth = nullptr;
  // The result of a topic and the formula it was found for, by number.
  struct Checked {
    int result;
    std::string formula;
  };
  std::map<int, Checked> m_results;
  // The result to show for a topic as stored now.
  int ResultFor(int number, const std::string& formula) const;
  // The rows as last loaded: their numbers and results.
  std::vector<int> m_arNumbers;
  std::vector<int> m_arResults;
};

// The topic editor, dialog 798: new or modify one check topic.
class CQzRelationItemDlg : public CQzPlaceDlg {
  Q_OBJECT

 public:
  enum : int { IDD = 798, IDC_NUMBER = 1071, IDC_TOPIC = 1072, IDC_FORMULA = 1073 };

  // `number` is the topic modified (modify mode); ignored in new mode.
  CQzRelationItemDlg(platform::db::Database* db, bool modify, int number, QWidget* parent = nullptr);

  // The number stored by the last OK.
  int m_nNumber = 0;

  // Reads the topic (modify) or proposes the next number (new); false with
  // "无此主题！" when the topic to modify is gone.
  bool Prepare();
  // Prepare, then the modal run; IDCANCEL when Prepare failed.
  int Run();
  bool CheckData() override;

 private:
  platform::db::Database* m_pDatabase;
  bool m_bModify;
  int m_nOldNumber;
  // The topic and formula as read (modify mode): a change another window or
  // program stored since then is not overwritten.
  std::string m_strReadTopic, m_strReadFormula;
};
