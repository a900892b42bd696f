#pragma once
// The aggregation dialog (839 "报表汇总"): the source-report program and
// the source list in one edit, the scale, decimals and clear settings, and
// the summing run into the open child table.

#include <functional>
#include <string>
#include <vector>

#include "report/bb_sum.h"
#include "ui/qz_dlg.h"

class CQzMultiEdit;
class CQzrnDoc;
class QLineEdit;
class QSpinBox;

class CBbSumDlg : public CQzDlg {
  Q_OBJECT

 public:
  static constexpr int IDD = 839;
  static constexpr int IDC_SCALE = 1045;
  static constexpr int IDC_CLEAR = 1067;
  static constexpr int IDC_SCALE_SPIN = 1069;
  static constexpr int IDC_DECIMALS = 1070;
  static constexpr int IDC_DECIMALS_SPIN = 1071;
  static constexpr int IDC_GENERATE = 1093;
  static constexpr int IDC_PROGRAM = 1094;
  static constexpr int IDC_SOURCES = 1096;
  static constexpr int IDC_TEXT = 1135;
  static constexpr int IDC_TARGET = 1137;

  CBbSumDlg(CQzrnDoc* doc, QWidget* parent = nullptr);

  bool OnInitDialog() override;
  bool OnCommand(int id) override;
  void DoDataExchange(bool save) override;
  bool CheckData() override;
  void OnCancel() override;

  void SwitchMode(int mode);
  void OnGenerate();
  void SetScale(int scale);
  bool IsRunning() const { return m_bRunning; }

  // The target's value texts after OK.
  const std::vector<std::string>& Result() const { return m_result; }
  // Called after each source is summed (tests click the stop button here,
  // as a user does while the run pumps events).
  std::function<void(int done, int total)> m_afterSource;

  int m_nHelpId = 9004;
  std::string m_strText;
  std::string m_strSavedText;
  std::string m_strProgram;
  std::string m_strSources;
  int m_nMode = 0;
  CQzrnDoc* m_pDoc;
  bool m_bClearTarget = true;
  int m_nScale = 0;
  int m_nDecimals = 2;
  std::string m_strTargetName;
  // The number of source cells skipped as non-numbers in the last run.
  int m_nSkipped = 0;

 private:
  bool SaveProgram(bool ask);

  static const char* const kScaleTexts[7];
  CQzMultiEdit* m_editText = nullptr;
  QLineEdit* m_editScale = nullptr;
  QSpinBox* m_spinDecimals = nullptr;
  QSpinBox* m_spinScale = nullptr;
  std::vector<std::string> m_result;
  bool m_bRunning = false;
  bool m_bStop = false;
};
