#pragma once
// The calculator dialog 800: the user types an expression of the formula
// language (numbers, operators, built-in functions; no variables) and sees
// its value; opened from a writable field it can send the value back.
#include <string>

#include "ui/qz_dlg.h"

class CQzCalcDlg : public CQzDlg {
  Q_OBJECT

 public:
  static constexpr int kTemplate = 800;
  static constexpr int kExpression = 1000;
  static constexpr int kSend = 1001;
  static constexpr int kClear = 1002;
  static constexpr int kCalculate = 1003;
  static constexpr int kResult = 1004;

  // `send` enables sending the value back (button 1001, the default then).
  CQzCalcDlg(bool send, const std::string& expression, QWidget* parent = nullptr);

  std::string m_strExpression;
  std::string m_strResult;  // after IDOK: the text to put into the field
  bool m_bSend;

  // Evaluates the expression; true with the value in the result, false
  // with "token：message" there.
  bool Calculate();

  bool OnInitDialog() override;
  void DoDataExchange(bool save) override;
  bool OnCommand(int id) override;
};
