#pragma once
// The report protection dialogs: the password prompt 835 shown before a
// protected report opens, the password setting dialog 836 of the command
// "报表加密..." and its confirmation dialog 837. Passwords are ASCII
// letters and digits, at most 20, compared exactly (letter case counts).
// They are an access gate kept with the report as typed, not encryption.

#include <string>

#include "ui/qz_dlg.h"

class CQzEdit;

// Dialog 835 "密码": OK only when the typed text equals the password.
class CBbPasswordDlg : public CQzDlg {
  Q_OBJECT

 public:
  enum { IDD = 835, IDC_PROMPT = 1013, IDC_PASSWORD = 1045 };
  CBbPasswordDlg(const std::string& name, const std::string& password, QWidget* parent = nullptr);

  void DoDataExchange(bool save) override;
  bool OnInitDialog() override;
  bool CheckData() override;

  std::string m_strPrompt;
  std::string m_strPassword;
  std::string m_strEntered;
  CQzEdit* m_editPassword = nullptr;
};

// Dialog 836 "密码设置": after IDOK m_strRead and m_strWrite hold the new
// passwords. Enter never closes it; button 1055 confirms.
class CBbSetPasswordDlg : public CQzDlg {
  Q_OBJECT

 public:
  enum { IDD = 836, IDC_FILE = 1013, IDC_WRITE = 1045, IDC_READ = 1054, IDC_CONFIRM = 1055 };
  CBbSetPasswordDlg(const std::string& file, const std::string& readPsd, const std::string& writePsd,
                    QWidget* parent = nullptr);
  ~CBbSetPasswordDlg() override;

  void DoDataExchange(bool save) override;
  bool OnInitDialog() override;
  void OnOK() override;
  bool OnCommand(int id) override;
  // Button 1055.
  void OnConfirm();

  std::string m_strOldRead;
  std::string m_strOldWrite;
  std::string m_strFile;
  std::string m_strWrite;
  std::string m_strRead;
  int m_nFocusEdit = 1;
  CQzEdit* m_editWrite = nullptr;
  CQzEdit* m_editRead = nullptr;

 protected:
  QMetaObject::Connection m_focusConnection;
  // Runs the confirmation dialog; tests may script it.
  virtual bool RunConfirm(const std::string& newRead, const std::string& newWrite);
};

// Dialog 837 "确认密码": confirms the changed passwords (an empty one is
// not asked for).
class CBbConfirmPasswordDlg : public CQzDlg {
  Q_OBJECT

 public:
  enum { IDD = 837, IDC_CONFIRM_WRITE = 1045, IDC_CONFIRM_READ = 1057 };
  CBbConfirmPasswordDlg(const std::string& newRead, const std::string& newWrite, QWidget* parent = nullptr);

  void DoDataExchange(bool save) override;
  bool OnInitDialog() override;
  bool CheckData() override;

  std::string m_strNewRead;
  std::string m_strNewWrite;
  std::string m_strConfirmWrite;
  std::string m_strConfirmRead;
};

// Makes dialog 835 the prompt of every report opening (report document and
// report tree). Called when the report module registers.
void QzrnInstallPasswordDialog();
