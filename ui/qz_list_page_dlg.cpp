/*
 * Lets the user edit the print page settings of one list and stores them in its database.
 * OnInitDialog loads m_setup and shows it, DoDataExchange moves values between m_setup and the
 * controls, and OnFont changes fonts and colours in m_setup directly. Nothing reaches the database
 * until OnSave has read the controls and passed its checks. The paper travels as text in
 * m_strPaper: QzPaperText builds it and QzParsePaperText turns it back into width and length.
 */
#include "ui/qz_list_page_dlg.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTimer>

#include <cctype>

#include "foundation/qz_number.h"
#include "platform/db/error.h"
#include "platform/services/services.h"
#include "platform/text/gbk.h"
#include "platform/text/numbers.h"
#include "ui/qz_edit.h"
#include "ui/qz_font_dlg.h"
#include "platform/qt/qt_text.h"

namespace {

using platform::qt::qs;

// A number at the start of a text: an optional sign and digits.
bool leadingNumber(const std::string& text, size_t pos, int* value, size_t* end) {
  // The loop stops once n reaches 100000000, so n has at most nine significant digits and fits an
  // int. Of "1234567890" it takes 123456789 and leaves *end at the "0".
  size_t i = pos;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  const size_t digits = i;
  long long n = 0;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && n < 100000000)
    n = n * 10 + (text[i++] - '0');
  if (i == digits) return false;
  *value = static_cast<int>(text[pos] == '-' ? -n : n);
  *end = i;
  return true;
}

}  // namespace

// Each entry starts with width and length in 0.1 mm, in the form QzParsePaperText reads and
// QzPaperText compares with, so a new entry must keep the exact "W x L name" spacing.
const std::array<const char*, 8>& QzPaperEntries() {
  static const std::array<const char*, 8> entries = {
      "3556 x 2794 宽行打印纸", "2100 x 2970 A4纸", "2970 x 4200 A3纸", "1480 x 2100 A5纸",
      "1820 x 2570 B5纸",       "2600 x 3680 8开",  "1840 x 2600 16开", "1400 x 2030 大32开"};
  return entries;
}

bool QzParsePaperText(const std::string& text, int* width, int* length) {
  size_t start = 0;
  while (start < text.size() && (text[start] == ' ' || text[start] == '\t')) ++start;
  int w = 0;
  size_t end = start;
  // The number must be written just as formatInt writes it, so "+2100" and "02100" are refused
  // although leadingNumber reads both. On failure neither output is touched.
  if (!leadingNumber(text, start, &w, &end) ||
      text.compare(start, platform::text::formatInt(w).size(), platform::text::formatInt(w)) != 0)
    return false;
  *width = w;
  // Skips everything up to the next digit, whatever the separator is, a minus sign included. "2100
  // x 2970 A4纸" gives 2100 and 2970; the 4 of "A4" is not reached. The cast to unsigned char is
  // needed because the bytes of Chinese text may be negative as char, which isdigit does not
  // accept.
  size_t i = end;
  while (i < text.size() && !std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
  int l = 0;
  size_t after = 0;
  if (i < text.size() && leadingNumber(text, i, &l, &after)) *length = l;
  return true;
}

std::string QzPaperText(int width, int length) {
  const std::string text =
      platform::text::formatInt(width) + " x " + platform::text::formatInt(length);
  // For 2100 and 2970 the text "2100 x 2970" begins the A4 entry, which is returned whole; 1000
  // and 1500 begin none and give "1000 x 1500 自定义".
  for (const char* entry : QzPaperEntries())
    if (std::string(entry).rfind(text, 0) == 0) return entry;
  return text + " 自定义";
}

CQzListPageDlg::CQzListPageDlg(platform::db::Database* db, int key, const std::string& title,
                               QWidget* parent)
    : CQzDlg(qz_list_page_dlg::kDialogId, parent), m_pDb(db) {
  // The key and the default title are set here because OnInitDialog calls Load on this same
  // m_setup.
  m_setup.m_nKey = key;
  m_setup.m_strTitle = title;
  setWindowTitle(QStringLiteral("列表视图打印页面设置"));
  SetDialogSize(300, 192);

  AddLabel(0, "&T.标题：", 7, 9, 34, 8)->setBuddy(AddEdit(qz_list_page_dlg::kTitle, 42, 7, 251, 12));
  AddLabel(0, "&H.页头：", 7, 24, 34, 8)->setBuddy(AddMultiEdit(qz_list_page_dlg::kHead, 42, 22, 251, 28));
  AddLabel(0, "&F.页脚：", 7, 55, 34, 8)->setBuddy(AddMultiEdit(qz_list_page_dlg::kFoot, 42, 53, 251, 28));

  AddGroup(0, "区域", 7, 85, 110, 80);
  AddLabel(0, "行高", 40, 95, 30, 8);
  AddLabel(0, "字体", 78, 95, 30, 8);
  static const char* const regions[4] = {"标题：", "页头：", "页脚：", "正文："};
  static const char* const buttons[4] = {"标题", "页头", "页脚", "正文"};
  // Index i means the same region in the captions, kHeights, kFonts and the arrays of m_setup:
  // title, head, foot, body. The control ids do not run in that order, so they must be taken from
  // the arrays. The rows lie 14 units apart, at y 106, 120, 134 and 148.
  for (size_t i = 0; i < 4; ++i) {
    const int y = 106 + static_cast<int>(i) * 14;
    AddLabel(0, regions[i], 12, y + 2, 26, 8);
    AddEdit(qz_list_page_dlg::kHeights[i], 40, y, 32, 12);
    AddButton(qz_list_page_dlg::kFonts[i], buttons[i], 78, y, 34, 12);
  }

  QLabel* paperLabel = AddLabel(0, "&P.纸张：", 124, 89, 34, 8);
  m_pPaper = new QComboBox;
  m_pPaper->setEditable(true);
  m_pPaper->setInsertPolicy(QComboBox::NoInsert);
  AddControl(qz_list_page_dlg::kPaper, m_pPaper, 160, 87, 133, 12);
  paperLabel->setBuddy(m_pPaper);

  AddGroup(0, "打印方向", 124, 103, 169, 22);
  auto* orientation = new QButtonGroup(this);
  orientation->addButton(AddRadio(qz_list_page_dlg::kPortrait, "纵向(正常)", 132, 112, 60, 10));
  orientation->addButton(AddRadio(qz_list_page_dlg::kLandscape, "横向", 200, 112, 50, 10));

  AddGroup(0, "纸边距", 124, 128, 169, 37);
  AddLabel(0, "左：", 130, 140, 16, 8);
  AddEdit(qz_list_page_dlg::kLeft, 147, 138, 30, 12);
  AddLabel(0, "上：", 182, 140, 16, 8);
  AddEdit(qz_list_page_dlg::kTop, 199, 138, 30, 12);
  AddLabel(0, "右：", 130, 153, 16, 8)->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  AddEdit(qz_list_page_dlg::kRight, 147, 151, 30, 12);
  AddLabel(0, "下：", 182, 153, 16, 8);
  AddEdit(qz_list_page_dlg::kBottom, 199, 151, 30, 12);

  AddLabel(0, "    注：行高、纸张和纸边距的度量单位均为0.1毫米。", 7, 174, 172, 8);
  // The button has its own id and not IDOK, because CheckData always returns false here; OnCommand
  // leads it to OnSave.
  AddButton(qz_list_page_dlg::kSave, "&S.确认", 184, 172, 52, 14);
  AddButton(IDCANCEL, "取消", 241, 172, 52, 14);
}

bool CQzListPageDlg::OnInitDialog() {
  CQzDlg::OnInitDialog();
  try {
    m_setup.Load(m_pDb);
  } catch (const platform::db::Error& e) {
    // Settings that could not be read are not shown as defaults that OK
    // would write over the stored ones: the dialog ends after the message,
    // as soon as its loop runs.
    platform::errorBox(e.message());
    QTimer::singleShot(0, this, [this] { EndDialog(IDCANCEL); });
    return false;
  }
  // The paper as chosen, not turned for landscape.
  if (m_setup.m_nOrientation != 0) std::swap(m_setup.m_nWidth, m_setup.m_nLength);
  m_pPaper->clear();
  for (const char* entry : QzPaperEntries()) m_pPaper->addItem(QString::fromUtf8(entry));
  // Must follow the swap above. A landscape A4 page held as 2970 x 2100 is turned back to 2100 x
  // 2970 and finds its entry; unturned it would show as a custom paper.
  m_strPaper = QzPaperText(m_setup.m_nWidth, m_setup.m_nLength);

  Item<CQzEdit>(qz_list_page_dlg::kTitle)->SetInputType("MDBSTRING", CQzListPageSetup::kMaxTextWidth);
  // Head and foot are stored with "\r\n" between lines: each line break
  // takes two bytes of the 200.
  for (int id : {qz_list_page_dlg::kHead, qz_list_page_dlg::kFoot}) {
    auto* edit = Item<CQzMultiEdit>(id);
    edit->SetInputType("STRING");  // any text within GBK
    edit->SetLimitText(CQzListPageSetup::kMaxTextWidth);
    edit->SetBreakTakesTwo(true);
  }
  for (int id : {qz_list_page_dlg::kHeights[0], qz_list_page_dlg::kHeights[1], qz_list_page_dlg::kHeights[2], qz_list_page_dlg::kHeights[3], qz_list_page_dlg::kLeft, qz_list_page_dlg::kTop, qz_list_page_dlg::kRight, qz_list_page_dlg::kBottom})
    Item<CQzEdit>(id)->SetInputType("STRING DIGIT", 4);
  UpdateData(false);
  return true;
}

// With `save` the controls are read into m_setup and m_strPaper, otherwise they are filled from
// them. Fonts and colours take no part, since OnFont keeps them in m_setup.
void CQzListPageDlg::DoDataExchange(bool save) {
  auto number = [&](int id, int& value) {
    if (save) value = StrToInt(GetDlgItemText(id));
    else SetDlgItemText(id, platform::text::formatInt(value));
  };
  // Lines are kept with "\r\n" between them; the edit shows them as lines.
  auto multi = [&](int id, std::string& value) {
    if (save) {
      std::string text = GetDlgItemText(id), out;
      // Dropping each "\r" and writing "\r\n" for each "\n" gives the same result whether or not
      // the text already had "\r\n", so breaks do not grow with repeated saving. "a\nb" becomes
      // four bytes.
      for (char c : text) {
        if (c == '\n') out += "\r\n";
        else if (c != '\r') out += c;
      }
      value = out;
    } else {
      std::string shown;
      for (char c : value)
        if (c != '\r') shown += c;
      SetDlgItemText(id, shown);
    }
  };
  if (save) m_setup.m_strTitle = GetDlgItemText(qz_list_page_dlg::kTitle);
  else SetDlgItemText(qz_list_page_dlg::kTitle, m_setup.m_strTitle);
  multi(qz_list_page_dlg::kHead, m_setup.m_strHead);
  multi(qz_list_page_dlg::kFoot, m_setup.m_strFoot);
  for (size_t i = 0; i < 4; ++i) number(qz_list_page_dlg::kHeights[i], m_setup.m_heights[i]);
  number(qz_list_page_dlg::kLeft, m_setup.m_nLeft);
  number(qz_list_page_dlg::kTop, m_setup.m_nTop);
  number(qz_list_page_dlg::kRight, m_setup.m_nRight);
  number(qz_list_page_dlg::kBottom, m_setup.m_nBottom);
  if (save) {
    // The paper is kept as typed; OnSave parses it, so that it can report a bad text and return to
    // the combo.
    m_strPaper = m_pPaper->currentText().toStdString();
    if (Item<QRadioButton>(qz_list_page_dlg::kPortrait)->isChecked()) m_setup.m_nOrientation = 0;
    else if (Item<QRadioButton>(qz_list_page_dlg::kLandscape)->isChecked()) m_setup.m_nOrientation = 1;
  } else {
    // A paper that is not among the entries, such as a custom one, goes into the edit field as
    // free text.
    const int at = m_pPaper->findText(qs(m_strPaper));
    if (at >= 0) m_pPaper->setCurrentIndex(at);
    else m_pPaper->setEditText(qs(m_strPaper));
    Item<QRadioButton>(qz_list_page_dlg::kPortrait)->setChecked(m_setup.m_nOrientation == 0);
    Item<QRadioButton>(qz_list_page_dlg::kLandscape)->setChecked(m_setup.m_nOrientation == 1);
  }
}

bool CQzListPageDlg::OnCommand(int id) {
  if (id == qz_list_page_dlg::kSave) {
    OnSave();
    return true;
  }
  for (size_t i = 0; i < 4; ++i)
    if (id == qz_list_page_dlg::kFonts[i]) {
      OnFont(static_cast<int>(i));
      return true;
    }
  return CQzDlg::OnCommand(id);
}

bool CQzListPageDlg::OnSave() {
  // The checks below work on m_setup, so the controls are read first. When a check fails, m_setup
  // keeps the values just read and the dialog stays open for correction.
  UpdateData(true);
  // A text that a row cannot hold (pasted past the edit's limit) is
  // refused before anything is written.
  for (const auto& [id, text] : {std::pair<int, const std::string*>{qz_list_page_dlg::kHead, &m_setup.m_strHead},
                                 std::pair<int, const std::string*>{qz_list_page_dlg::kFoot, &m_setup.m_strFoot},
                                 std::pair<int, const std::string*>{qz_list_page_dlg::kTitle, &m_setup.m_strTitle}}) {
    // The line breaks are already "\r\n" here, so the width counts what will be stored: 99 Chinese
    // characters and one break make exactly 200 and pass.
    if (platform::text::gbkWidth(*text) > CQzListPageSetup::kMaxTextWidth) {
      platform::errorBox("文字太长：最多200个字节（一个汉字占两个字节，换行也占两个字节）！");
      GotoDlgCtrl(id);
      return false;
    }
  }
  // The length starts from the current one because the parser leaves it alone when the text has
  // only a width: "2100" changes the width and keeps the length.
  int width = 0, length = m_setup.m_nLength;
  if (!QzParsePaperText(m_strPaper, &width, &length)) {
    platform::errorBox("未录入有效的纸张宽度！");
    GotoDlgCtrl(qz_list_page_dlg::kPaper);
    return false;
  }
  // Sizes are in 0.1 mm, so each side must be at least 50 mm. This also refuses negative widths,
  // which the parser lets through.
  if (width < 500 || length < 500) {
    platform::errorBox("纸张太小！");
    GotoDlgCtrl(qz_list_page_dlg::kPaper);
    return false;
  }
  // The margins belong to the printed page: a landscape page is the paper
  // turned, its width across the paper's length.
  const bool landscape = m_setup.m_nOrientation == 1;
  // For A4 in landscape `across` is 2970 and `down` 2100, so left and right margins of 1200 each
  // fit, while in portrait their sum of 2400 exceeds 2100.
  const int across = landscape ? length : width;
  const int down = landscape ? width : length;
  if (across < m_setup.m_nLeft + m_setup.m_nRight) {
    platform::errorBox("纸张宽度无法与纸边距匹配！");
    GotoDlgCtrl(qz_list_page_dlg::kLeft);
    return false;
  }
  if (down < m_setup.m_nTop + m_setup.m_nBottom) {
    platform::errorBox("纸张长度无法与纸边距匹配！");
    GotoDlgCtrl(qz_list_page_dlg::kTop);
    return false;
  }
  // Taken over only after all checks, so a refused paper does not become the default length of the
  // next try. The size is kept as chosen, unturned, with the orientation beside it.
  m_setup.m_nWidth = width;
  m_setup.m_nLength = length;
  try {
    // A database error leaves the dialog open with the user's input, so IDOK is returned only
    // after Save has ended without an error.
    m_setup.Save(m_pDb);
  } catch (const platform::db::Error& e) {
    platform::errorBox(e.message());
    return false;
  }
  EndDialog(IDOK);
  return true;
}

int CQzListPageDlg::RunFontDialog(CQzFontDlg& dlg) { return dlg.DoModal(); }

// Changes only m_setup, so cancelling the page dialog afterwards drops the new font. The other
// controls are neither read nor refilled, which keeps texts typed but not yet saved.
void CQzListPageDlg::OnFont(int which) {
  const auto i = static_cast<size_t>(which);
  CQzFontDlg dlg(m_setup.m_fonts[i], static_cast<platform::Rgb>(m_setup.m_colors[i]),
                 std::string(), this);
  if (RunFontDialog(dlg) != IDOK) return;
  // GetResult writes through a pointer to Rgb while m_colors holds ints, hence the local copy and
  // the cast back.
  platform::Rgb color = static_cast<platform::Rgb>(m_setup.m_colors[i]);
  dlg.GetResult(&m_setup.m_fonts[i], &color, nullptr);
  m_setup.m_colors[i] = static_cast<int>(color);
}
