#pragma once
// Special print settings (dialog 819 "特殊打印设置", the application's
// command 43124): for a print kind that the modules offer (a preprinted form
// printed at fixed positions), the list of its print fields with positions
// and fonts, user fields (numbered from 1000) added, changed and deleted,
// the module's defaults restored, the paper chosen, and a coordinate chart
// printed for measuring a form. Fields and paper are CQzPrintItem rows and
// the kind's paper row in the year data file; every change is written at
// once. No module of the program offers print kinds yet: the dialog then
// shows an empty list (kind -1) with every list command disabled.

#include <string>
#include <vector>

#include "platform/db/database.h"
#include "ui/qz_dlg.h"
#include "ui/qz_list_ctrl.h"
#include "ui/qz_place_dlg.h"
#include "ui/qz_print_item.h"
#include "ui/qz_print_job.h"

class QComboBox;
class CQzSpecialPrintDlg;

namespace qz_special_print {
inline constexpr int kDialogId = 819, kFieldDialogId = 821;
inline constexpr int kKindCombo = 1000, kList = 1004, kPaperCombo = 1008;
inline constexpr int kPaperButton = 1009, kPaperCancel = 1010;
inline constexpr int kChart = 43019, kRestore = 43203;
inline constexpr int kListIcon = 622;
inline constexpr int kCommand = 43124;
// The field dialog's controls.
inline constexpr int kNumber = 1005, kName = 1006, kX = 1009, kY = 1010, kHeight = 1007,
                     kWeight = 1008, kWidth = 1014, kFace = 1011, kItalic = 1012,
                     kUnderline = 1013;
}  // namespace qz_special_print

// The kind number of a kind combo entry ("%-5d%s"): the number before the
// padding, whatever its length; -1 for an entry without one.
int QzPrintKindOfEntry(const std::string& entry);

// The coordinate chart: 5.1 mm squares every 5 mm, labelled every 20 mm,
// drawn in 0.1 mm like the items it helps to place.
class CQzPrintChartJob : public CQzPrintJob {
 public:
  void OnPrint(platform::DrawContext* pDC, platform::PrintInfo* pInfo) override;
};

class CQzPrintFieldList : public CQzListCtrl {
  Q_OBJECT

 public:
  CQzPrintFieldList(platform::db::Database* db, CQzSpecialPrintDlg* dlg);

  // The list's rows: the fields of the kind (the modules' defaults written
  // first when it has none), in number order.
  void Fill();
  // Selects and shows the row of a field number.
  void SelectNumber(int number);
  int SelectedNumber() const;

  bool OnCommand(int id) override;
  void PrepareContextMenu(QMenu* popup) override;
  bool IsCommandAllowed(int id) override;
  std::string GetDataFileName() override;
  void GetIconIds(std::vector<int>& ids) override;
  void OnNewItem() override;
  void OnOpenItem() override;
  void OnModifyItem() override;
  void OnDeleteItem() override;
  void OnRestoreDefaults();
  void OnPrintChart();

  platform::db::Database* m_pDb;
  int m_nKind = 0;

 protected:
  // Runs a field dialog; tests answer it. IDOK or IDCANCEL.
  virtual int RunFieldDialog(class CQzPrintFieldDlg& dlg);

 private:
  CQzSpecialPrintDlg* m_pDlg;
};

class CQzPrintFieldDlg : public CQzPlaceDlg {
  Q_OBJECT

 public:
  CQzPrintFieldDlg(platform::db::Database* db, int kind, int number, bool add,
                   QWidget* parent = nullptr);

  bool OnInitDialog() override;
  bool CheckData() override;

  platform::db::Database* m_pDb;
  int m_nKind;
  int m_nNumber;  // the field it was opened for
  bool m_bAdd;
  // Set when the field being modified was found deleted by another program.
  bool m_bGone = false;
  CQzPrintItem m_item;
};

class CQzSpecialPrintDlg : public CQzDlg {
  Q_OBJECT

 public:
  explicit CQzSpecialPrintDlg(platform::db::Database* db, QWidget* parent = nullptr);

  bool OnInitDialog() override;
  // Enter: modifies the selected field outside paper mode; never closes.
  bool CheckData() override;
  bool OnCommand(int id) override;

  // The kind of the selected entry (-1 with none); refills on a change.
  void ReadKind();
  void ShowMode();
  void OnPaperButton();
  void OnPaperCancel();
  // Shows a paper in combo 1008 (its entry, or the text with " 自定义").
  void ShowPaper(int width, int length);

  platform::db::Database* m_pDb;
  CQzPrintFieldList* m_pList = nullptr;
  QComboBox* m_pKinds = nullptr;
  QComboBox* m_pPaper = nullptr;
  int m_nPaperMode = 0;
  int m_nPaperWidth = 2100, m_nPaperLength = 2970;  // last saved or loaded
};

// Runs dialog 819 on the open year data file (the application's 43124).
void QzRunSpecialPrintDlg(QWidget* parent = nullptr);
