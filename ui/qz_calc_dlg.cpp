#include "ui/qz_calc_dlg.h"

#include <QLabel>
#include <QPushButton>

#include <algorithm>

#include "formula/caculate.h"
#include "foundation/qz_number.h"
#include "ui/qz_edit.h"

CQzCalcDlg::CQzCalcDlg(bool send, const std::string& expression, QWidget* parent)
    : CQzDlg(kTemplate, parent, 128), m_strExpression(expression), m_bSend(send) {
  setWindowTitle(QStringLiteral("Ravonel计算器"));
  SetDialogFont(QStringLiteral("宋体"), 12);
  SetDialogSize(187, 79);
  auto* expr = AddMultiEdit(kExpression, 8, 4, 172, 36);
  expr->SetWantReturn(false);
  expr->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  AddFrame(-1, 6, 2, 176, 40)->lower();
  AddLabel(-1, QStringLiteral("计算结果："), 6, 45, 47, 10);
  auto* result = AddEdit(kResult, 55, 44, 127, 12);
  result->setReadOnly(true);
  AddButton(kClear, QStringLiteral("&C.清空"), 3, 60, 44, 14);
  AddButton(kCalculate, QStringLiteral("&D.计算"), 48, 60, 44, 14, true);
  AddButton(kSend, QStringLiteral("&S.送数"), 93, 60, 44, 14);
  AddButton(IDCANCEL, QStringLiteral("&X.取消"), 138, 60, 44, 14);
}

bool CQzCalcDlg::OnInitDialog() {
  CQzDlg::OnInitDialog();
  EnableDlgItem(kSend, m_bSend);
  SetDefID(m_bSend ? kSend : kCalculate);
  UpdateData(false);
  GotoDlgCtrl(kExpression);
  return true;
}

void CQzCalcDlg::DoDataExchange(bool save) {
  CQzDlg::DoDataExchange(save);
  if (save) {
    m_strExpression = GetDlgItemText(kExpression);
    m_strResult = GetDlgItemText(kResult);
  } else {
    SetDlgItemText(kExpression, m_strExpression);
    SetDlgItemText(kResult, m_strResult);
  }
}

namespace {

// The first character of `expression` that an input method in full-width
// mode writes in place of an ASCII one: a full-width digit, letter, sign or
// bracket, the ideographic blank or the Chinese full stop. Empty when there
// is none.
std::string calcFullWidthChar(const std::string& expression) {
  const QString text = QString::fromStdString(expression);
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if ((u >= 0xFF01 && u <= 0xFF5E) || u == 0x3000 || u == 0x3002) return QString(c).toStdString();
  }
  return {};
}

// Whether `expression` holds a comma outside every bracket and quoted text:
// there it separates no arguments, and it makes the number around it a
// text, as in an amount copied with thousands separators (1,234.50).
bool calcHasThousandsComma(const std::string& expression) {
  int depth = 0;
  bool quoted = false;
  for (const char c : expression) {
    if (c == '"')
      quoted = !quoted;
    else if (quoted)
      continue;
    else if (c == '(' || c == '[')
      ++depth;
    else if (c == ')' || c == ']')
      --depth;
    else if (c == ',' && depth <= 0)
      return true;
  }
  return false;
}

}  // namespace

bool CQzCalcDlg::Calculate() {
  UpdateData(true);
  CCaculate calc;
  double value = 0;
  bool ok = calc.CalculateNumber(m_strExpression, value);
  if (ok && !calc.GetUnreadText().empty()) {
    // The value of the expression's first part is no value of what was
    // typed ("1 234.50" would give 1): the rest is named, nothing is sent.
    ok = false;
    m_strResult = calc.GetUnreadText() + "：算式在此之前已经结束，多出的部分不能计算！";
  } else if (ok) {
    std::string text = FormatNumber(value, 0, 0, 6, 0, "");
    text.erase(std::remove(text.begin(), text.end(), ','), text.end());
    m_strResult = text;
  } else {
    int code = 0;
    int position = 0;
    std::string message;
    calc.GetErrorText(code, message, position);
    m_strResult = message;
  }
  // The language knows only half-width digits, signs and brackets; a
  // full-width one reads as a word, which says nothing to who typed it.
  const std::string wide = ok ? std::string() : calcFullWidthChar(m_strExpression);
  if (!wide.empty())
    m_strResult += "（“" + wide + "”是全角字符，请改用半角字符）";
  else if (!ok && calcHasThousandsComma(m_strExpression))
    m_strResult += "（数字中不能有千分位逗号“,”）";
  UpdateData(false);
  GetDlgItem(kExpression)->setFocus();
  return ok;
}

bool CQzCalcDlg::OnCommand(int id) {
  switch (id) {
    case kCalculate:
      Calculate();
      return true;
    case kClear:
      m_strExpression.clear();
      m_strResult.clear();
      UpdateData(false);
      GetDlgItem(kExpression)->setFocus();
      return true;
    case kSend:
      if (Calculate()) OnOK();
      return true;
    default:
      return CQzDlg::OnCommand(id);
  }
}
