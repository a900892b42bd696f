#pragma once
// The about box 807: the product name and version, a description of the
// program with the date the program file was last changed, and the two
// update-check options (row 9142/1 of the parameter file). Confirming
// stores the options and keeps the box open; "&X.取消" closes it.

#include <string>

#include "ui/qz_dlg.h"

class QCheckBox;
class QLabel;

class CQzAboutDlg : public CQzDlg {
 public:
  enum : int {
    IDD = 807,
    IDC_DESCRIPTION = 1085,
    IDC_VERSION = 1065,
    IDC_PRODUCT = 1066,
    IDC_FREE_CHECK = 1087,
    IDC_PAID_CHECK = 1088,
  };

  explicit CQzAboutDlg(QWidget* parent = nullptr);

  // The program file whose last change the description names; the running
  // program's file by default.
  std::string m_strProgramPath;

  // The description with its last-change line for the program file `path`
  // ("\n\n最后修改时间：2016年12月10日"); no date line when the path is no
  // file or has no readable time.
  static std::string DescriptionText(const std::string& path);

  bool OnInitDialog() override;
  bool CheckData() override;

  QCheckBox* FreeCheck() const { return m_pFree; }
  QCheckBox* PaidCheck() const { return m_pPaid; }

 private:
  QCheckBox* m_pFree = nullptr;
  QCheckBox* m_pPaid = nullptr;
};
