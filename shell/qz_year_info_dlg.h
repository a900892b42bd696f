#pragma once
// Year-file information, dialog 816 "年度文件信息": the open year file and
// year, the unit's identity texts of SYSTAB (unit name, legal
// representative, supervisor, identity code), the operation log switch and
// the automatic backup settings.

#include <array>
#include <functional>
#include <string>

#include "ui/qz_dlg.h"

class CQzApp;
class CQzEnvironment;
class QComboBox;
class QRadioButton;

class CQzYearInfoDlg : public CQzDlg {
  Q_OBJECT

 public:
  enum : int {
    IDD = 816,
    IDC_LOG_ON = 1067,
    IDC_LOG_OFF = 1068,
    IDC_BAK_AUTO = 1069,
    IDC_BAK_MANUAL = 1070,
    IDC_BAK_PATH = 1097,
    IDC_BAK_BROWSE = 1099,
    IDC_UNIT = 1105,
    IDC_BAK_TIME = 1113,
    IDC_FILE = 1147,
    IDC_YEAR = 1148,
    IDC_SUPERVISOR = 1150,
    IDC_IDENT = 1151,
    IDC_LEGAL = 1152,
  };

  // `app` holds the log switch and the log task; the environment the file.
  CQzYearInfoDlg(CQzApp* app, CQzEnvironment* env, QWidget* parent = nullptr);

  // The folder chooser of "…": `folder` holds the current text and gets the
  // chosen one; false when cancelled. Tests replace it; empty means dialog 804.
  static std::function<bool(std::string& folder)> s_chooseFolder;

  bool OnInitDialog() override;
  bool CheckData() override;
  bool OnCommand(int id) override;

  // Enables the backup time, folder and "…" while "自动" is chosen.
  void UpdateBackupControls();

 private:
  CQzApp* m_pApp;
  CQzEnvironment* m_pEnv;
  QComboBox* m_pTime = nullptr;
  // The unit name, legal representative, supervisor and identity code as
  // shown when the dialog opened: only those the user changed are written.
  std::array<std::string, 4> m_arShown;
};
