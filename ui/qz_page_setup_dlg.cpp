/*
 * Runs the dialog in which a user edits one page setup record. The record counts in 0.1 mm and
 * holds the printed page, while the edits show millimetres of the paper's own sides, so
 * OnInitDialog exchanges the sides of a landscape record and CheckData exchanges them back on OK.
 * Sizes, margins and orientation stay in the controls until CheckData accepts all of them; fonts
 * and colours go into the record as soon as their sub-dialog is confirmed. Step moves one value by
 * 0.1 mm within looser limits than those of CheckData. The region list shares the record pointer
 * and calls back into the dialog to edit a row.
 */
#include "ui/qz_page_setup_dlg.h"

#include <QApplication>
#include <QColorDialog>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <array>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "foundation/qz_app_services.h"
#include "platform/services/services.h"
#include "platform/text/numbers.h"
#include "ui/qz_edit.h"
#include "ui/qz_font_dlg.h"
#include "ui/qz_radio_keys.h"

using namespace qz_page_setup_dlg;

namespace {

// Packs red into the low byte, as the record's colours are: rgb(128, 0, 0) is 128 and rgb(0, 0,
// 255) is 16711680.
constexpr int rgb(int r, int g, int b) { return r | (g << 8) | (b << 16); }

QColor toQColor(int c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
// Alpha is dropped, since the stored form has no place for it.
int fromQColor(const QColor& c) { return rgb(c.red(), c.green(), c.blue()); }

// Values are compared with a margin far below the 0.1 mm step, so that the
// binary rounding of decimal steps never refuses or allows a step wrongly.
constexpr double kEps = 1e-6;

// The limits OK accepts for width and length, millimetres.
constexpr double kMinSide = 10;
// Also the upper limit of the row spacing in CheckData, and of upward steps of row spacing, top
// and bottom in Step.
constexpr double kMaxSide = 999;

// The index is both the list row and the region number given to Font and RegionColor, so the order
// must stay that of the record.
const char* const kRegions[4] = {"标题", "页头", "正文", "页脚"};

// Millimetres to the record's 0.1 mm. The small addition keeps a typed
// 21.3 from becoming 212 through the binary form of 21.3 * 10.
int toTenths(double mm) { return static_cast<int>(mm * 10 + kEps); }

}  // namespace

std::string QzPageSetupColorName(int color) {
  static const std::array<std::pair<int, const char*>, 16> names = {{
      {rgb(0, 0, 0), "黑色"},
      {rgb(128, 0, 0), "深红色"},
      {rgb(255, 0, 0), "红色"},
      {rgb(0, 128, 0), "绿色"},
      {rgb(128, 128, 0), "橄榄色"},
      {rgb(0, 255, 0), "浅绿色"},
      {rgb(255, 255, 0), "黄色"},
      {rgb(0, 255, 255), "浅青色"},
      {rgb(0, 0, 128), "藏青色"},
      {rgb(128, 0, 128), "紫色"},
      {rgb(0, 128, 128), "深青色"},
      {rgb(128, 128, 128), "灰色"},
      {rgb(192, 192, 192), "银色"},
      {rgb(0, 0, 255), "蓝色"},
      {rgb(255, 0, 255), "紫红色"},
      {rgb(255, 255, 255), "白色"},
  }};
  // Only an exact match gets a name: 128 is 深红色, while 129 falls through to the general name.
  for (const auto& [value, name] : names)
    if (value == color) return name;
  return "自定义色";
}

// Weight 400 alone counts as regular; every other weight is shown as bold, so 700 with lfItalic 1
// gives 粗斜.
std::string QzPageSetupStyleName(const LOGFONT& lf) {
  if (lf.lfItalic == 1) return lf.lfWeight == 400 ? "斜体" : "粗斜";
  return lf.lfWeight == 400 ? "常规" : "粗体";
}

// ---- Spin arrows and swatches -----------------------------------------------

CQzSpinArrows::CQzSpinArrows(QWidget* parent)
    : QWidget(parent), m_pUp(new QToolButton(this)), m_pDown(new QToolButton(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  for (QToolButton* b : {m_pUp, m_pDown}) {
    b->setArrowType(b == m_pUp ? Qt::UpArrow : Qt::DownArrow);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // A held arrow keeps sending clicked, so each repeat becomes one more 0.1 mm step through
    // stepped.
    b->setAutoRepeat(true);
    // The focus stays where it was, so using an arrow does not pull the user out of an edit.
    b->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(b);
  }
  connect(m_pUp, &QToolButton::clicked, this, [this] { emit stepped(true); });
  connect(m_pDown, &QToolButton::clicked, this, [this] { emit stepped(false); });
}

void CQzColorSwatch::SetColor(int color) {
  m_nColor = color;
  update();
}

void CQzColorSwatch::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect().adjusted(2, 2, -2, -2), toQColor(m_nColor));
}

// ---- Region list --------------------------------------------------------------

CQzPageSetupList::CQzPageSetupList(CQzPageSetup* record, CQzPageSetupDlg* dialog)
    : m_pRecord(record), m_pDialog(dialog) {}

// Rebuilds the rows from the record on every call, while the columns are inserted only when there
// are none yet. A caller that needs a row selected afterwards has to select it again, as
// EditRegionFont does.
void CQzPageSetupList::Fill() {
  if (GetColumnCount() == 0) {
    InsertColumns({60, 100, 50, 50, 60, 60, 50},
                  {"区域", "字体", "字样", "字号", "删除线", "下划线", "颜色"});
  }
  DeleteAllItems();
  for (int row = 0; row < 4; ++row) {
    const LOGFONT& lf = m_pRecord->Font(row);
    // The sign of lfHeight is left out of the display: -16 is shown as 16. Widening to long long
    // first keeps the absolute value defined even for the smallest int.
    AddRow({kRegions[row], lf.lfFaceName, QzPageSetupStyleName(lf),
            platform::text::formatInt(std::llabs(static_cast<long long>(lf.lfHeight))),
            lf.lfStrikeOut == 1 ? "√" : "×", lf.lfUnderline == 1 ? "√" : "×",
            QzPageSetupColorName(m_pRecord->RegionColor(row))},
           0);
  }
  // A column grows to show its texts whole (faces and colour names are
  // wider in this font than the widths were made for).
  for (int col = 0; col < GetColumnCount(); ++col) {
    // The width before fitting is the lower bound: a column given 60 whose texts need 45 returns
    // to 60, one that needs 80 stays at 80.
    const int given = GetColumnWidth(col);
    reportView()->resizeColumnToContents(col);
    if (GetColumnWidth(col) < given) SetColumnWidth(col, given);
  }
}

namespace {
// Commands that make no sense for four fixed rows. The context menu and IsCommandAllowed both read
// this one list, so that they cannot disagree.
constexpr int kRefused[] = {qz_list_cmd::kNew,  qz_list_cmd::kDelete, qz_list_cmd::kCut,
                            qz_list_cmd::kCopy, qz_list_cmd::kPaste,  qz_list_cmd::kSelectAll};
}

void CQzPageSetupList::PrepareContextMenu(QMenu* popup) {
  for (int id : kRefused) QzMenuRemoveCommand(popup, id);
}

bool CQzPageSetupList::IsCommandAllowed(int id) {
  for (int refused : kRefused)
    if (id == refused) return false;
  return true;
}

void CQzPageSetupList::GetIconIds(std::vector<int>& ids) { ids = {kRegionIcon}; }

void CQzPageSetupList::OnOpenItem() { OnModifyItem(); }

// Needs exactly one selected row; its index is passed on as the region number.
void CQzPageSetupList::OnModifyItem() {
  if (GetSelectedCount() != 1) return;
  m_pDialog->EditRegionFont(GetFirstSelected());
}

// ---- The dialog -----------------------------------------------------------------

CQzPageSetupDlg::CQzPageSetupDlg(CQzPageSetup* record, int nFlag, QWidget* parent)
    : CQzDlg(kDialogId, parent), m_pRecord(record), m_nFlag(nFlag) {
  m_bEnterToNext = false;
  setWindowTitle(QString::fromUtf8(kCaption));
  // The controls exist once the constructor ends, but they get their values only in OnInitDialog.
  Build();
}

// Creates all controls at fixed places. The ids tie each edit to its arrows, and Step,
// FillControls and CheckData find the controls again by the same ids.
void CQzPageSetupDlg::Build() {
  SetDialogSize(300, 211);

  // A label whose mnemonic moves to its edit, the edit and its arrows.
  auto field = [this](const char* label, int x, int labelWidth, int editId, int editWidth,
                      int spinId, int y) {
    QLabel* l = AddLabel(0, label, x, y + 2, labelWidth, 8);
    // The edit starts one unit after the label and the arrows touch its right side: for the width,
    // the label at 14 is 37 wide, the edit stands at 52 and the arrows at 98. As the label's
    // buddy, the edit takes the focus on the label's Alt key.
    l->setBuddy(AddEdit(editId, x + labelWidth + 1, y, editWidth, 12));
    AddControl(spinId, new CQzSpinArrows, x + labelWidth + 1 + editWidth, y, 9, 12);
  };
  AddGroup(0, "纸张(毫米)", 7, 4, 140, 68);
  field("宽度(&W):", 14, 37, kWidthEdit, 46, kWidthSpin, 17);
  field("长度(&L):", 14, 37, kLengthEdit, 46, kLengthSpin, 33);
  AddButton(kPaperList, "可用纸", 52, 51, 55, 14);

  AddGroup(0, "页边距(毫米)", 153, 4, 140, 68);
  field("上(&T):", 160, 22, kTopEdit, 34, kTopSpin, 17);
  field("下(&B):", 229, 22, kBottomEdit, 30, kBottomSpin, 17);
  field("左(&F):", 160, 22, kLeftEdit, 34, kLeftSpin, 33);
  field("右(&I):", 229, 22, kRightEdit, 30, kRightSpin, 33);
  field("行间距(&R):", 160, 42, kRowEdit, 34, kRowSpin, 51);

  AddGroup(0, "方向", 7, 76, 140, 30);
  AddRadio(kPortrait, "纵向(正常)", 16, 89, 60, 10);
  AddRadio(kLandscape, "横向", 84, 89, 50, 10);
  new CQzRadioArrowKeys(this, {Item<QRadioButton>(kPortrait), Item<QRadioButton>(kLandscape)});

  AddGroup(0, "线条颜色", 153, 76, 140, 30);
  m_pFormLine = new CQzColorSwatch;
  AddControl(kFormLineSwatch, m_pFormLine, 160, 87, 22, 14);
  AddButton(kFormLineButton, "表线...", 184, 87, 38, 14);
  m_pOutBox = new CQzColorSwatch;
  AddControl(kOutBoxSwatch, m_pOutBox, 228, 87, 22, 14);
  AddButton(kOutBoxButton, "框线...", 252, 87, 38, 14);

  AddLabel(0, "区域字体和颜色(双击修改字体):", 7, 111, 200, 8);
  m_pList = new CQzPageSetupList(m_pRecord, this);
  AddControl(kRegionList, m_pList, 7, 121, 286, 62);
  m_pList->AddExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
  m_pList->SetSingleSelection(true);

  AddButton(kDefaults, "取默认值(&G)", 7, 190, 60, 14);
  AddButton(IDOK, "确定", 177, 190, 55, 14, true);
  AddButton(IDCANCEL, "取消", 238, 190, 55, 14);

  for (int spin : {kWidthSpin, kLengthSpin, kRowSpin, kTopSpin, kBottomSpin, kLeftSpin,
                   kRightSpin}) {
    // One handler serves all seven pairs. The lambda keeps its own copy of the id, since the loop
    // variable is gone when an arrow is clicked.
    auto* arrows = qobject_cast<CQzSpinArrows*>(GetDlgItem(spin));
    connect(arrows, &CQzSpinArrows::stepped, this, [this, spin](bool up) { Step(spin, up); });
  }
}

bool CQzPageSetupDlg::OnInitDialog() {
  CQzDlg::OnInitDialog();
  // The edits show the paper's own width and length.
  if (m_pRecord->PageCopies == 0) std::swap(m_pRecord->PageWidth, m_pRecord->PageLength);
  m_pList->Init();
  // Has to follow the exchange, because FillControls takes PageWidth and PageLength for the
  // paper's own sides. A landscape record of 2970 by 2100 is thus shown as 210.0 and 297.0.
  FillControls();
  return true;
}

// Carries the record to the members, edits, radio buttons, swatches and list. It runs at the start
// and after the defaults are taken, and replaces whatever was typed.
void CQzPageSetupDlg::FillControls() {
  m_dWidth = m_pRecord->PageWidth * 0.1;
  m_dLength = m_pRecord->PageLength * 0.1;
  m_dRow = m_pRecord->PageRow * 0.1;
  m_dTop = m_pRecord->PageTop * 0.1;
  m_dBottom = m_pRecord->PageBottom * 0.1;
  m_dLeft = m_pRecord->PageLeft * 0.1;
  m_dRight = m_pRecord->PageRight * 0.1;
  ShowValue(kWidthEdit, m_dWidth);
  ShowValue(kLengthEdit, m_dLength);
  ShowValue(kRowEdit, m_dRow);
  ShowValue(kTopEdit, m_dTop);
  ShowValue(kBottomEdit, m_dBottom);
  ShowValue(kLeftEdit, m_dLeft);
  ShowValue(kRightEdit, m_dRight);
  Item<QRadioButton>(kPortrait)->setChecked(m_pRecord->PageCopies == 1);
  Item<QRadioButton>(kLandscape)->setChecked(m_pRecord->PageCopies != 1);
  m_pFormLine->SetColor(m_pRecord->FormLine);
  m_pOutBox->SetColor(m_pRecord->OutBox);
  m_pList->Fill();
}

void CQzPageSetupDlg::ShowValue(int editId, double value) {
  SetDlgItemText(editId, platform::text::formatFixed(value, 1));
}

bool CQzPageSetupDlg::ReadEdit(int id, double& value) const {
  const std::string text = GetDlgItemText(id);
  if (text.empty()) {
    value = 0;
    return false;
  }
  // A minus sign or an exponent is refused here, so a value read with true is not negative. That
  // is why CheckData tests the margins against upper limits only.
  for (char c : text) {
    if ((c < '0' || c > '9') && c != '.') {
      value = -1;
      return false;
    }
  }
  if (!platform::text::parseDouble(text, value)) {
    value = 0;  // "." alone
    return false;
  }
  return true;
}

bool CQzPageSetupDlg::IsLandscapeChecked() const {
  return !Item<QRadioButton>(kPortrait)->isChecked();
}

// Takes over the edits, works out the stepped value, tests it against the page and only then
// stores and shows it. All seven edits are read first because the limit of one value depends on
// the others.
bool CQzPageSetupDlg::Step(int spinId, bool up) {
  // The values as the edits now hold them (an edit being typed in keeps
  // its last good value).
  const std::array<std::pair<int, double*>, 7> edits = {{{kWidthEdit, &m_dWidth},
                                                          {kLengthEdit, &m_dLength},
                                                          {kRowEdit, &m_dRow},
                                                          {kTopEdit, &m_dTop},
                                                          {kBottomEdit, &m_dBottom},
                                                          {kLeftEdit, &m_dLeft},
                                                          {kRightEdit, &m_dRight}}};
  for (const auto& [id, member] : edits) {
    double v = 0;
    if (ReadEdit(id, v)) *member = v;
  }
  // The margins belong to the printed page: a landscape page is the paper
  // turned, its width across the paper's length.
  const bool landscape = IsLandscapeChecked();
  // References, not copies: comparing addresses with &across below tells which side of the printed
  // page is being stepped.
  double& across = landscape ? m_dLength : m_dWidth;
  double& down = landscape ? m_dWidth : m_dLength;
  const double step = up ? 0.1 : -0.1;
  auto acrossLeft = [&](double a, double l, double r) { return a - l - r >= -kEps; };
  // A step only has to leave nothing negative: with 40.0 across and margins of 20.0 each, a step
  // down to 39.9 is refused. The larger printable rest that OK demands is not asked for here, so a
  // stepped page can still fail in CheckData.
  auto downLeft = [&](double d, double row, double t, double b) { return d - row - t - b >= -kEps; };

  double* value = nullptr;
  int editId = 0;
  bool ok = false;
  switch (spinId) {
    case kWidthSpin:
    case kLengthSpin: {
      value = spinId == kWidthSpin ? &m_dWidth : &m_dLength;
      editId = spinId == kWidthSpin ? kWidthEdit : kLengthEdit;
      const double next = *value + step;
      // A growing side cannot squeeze the margins, so only the upper limit counts; a shrinking one
      // must also still hold them.
      if (up) {
        ok = next <= kMaxSide + kEps;
      } else if (next >= kMinSide - kEps) {
        // On a landscape page the paper's width runs down the page, so stepping it is tested
        // against row spacing, top and bottom instead of left and right.
        ok = value == &across ? acrossLeft(next, m_dLeft, m_dRight)
                              : downLeft(next, m_dRow, m_dTop, m_dBottom);
      }
      break;
    }
    case kRowSpin:
    case kTopSpin:
    case kBottomSpin: {
      value = spinId == kRowSpin ? &m_dRow : spinId == kTopSpin ? &m_dTop : &m_dBottom;
      editId = spinId == kRowSpin ? kRowEdit : spinId == kTopSpin ? kTopEdit : kBottomEdit;
      const double next = *value + step;
      if (up) {
        // Only the stepped value is replaced by its new amount; the other two enter the sum as
        // they are.
        const double row = value == &m_dRow ? next : m_dRow;
        const double top = value == &m_dTop ? next : m_dTop;
        const double bottom = value == &m_dBottom ? next : m_dBottom;
        ok = downLeft(down, row, top, bottom) && next <= kMaxSide + kEps;
      } else {
        // The row spacing stays at 0.1 at least, which OK requires.
        ok = next >= (value == &m_dRow ? 0.1 : 0.0) - kEps;
      }
      break;
    }
    case kLeftSpin:
    case kRightSpin: {
      value = spinId == kLeftSpin ? &m_dLeft : &m_dRight;
      editId = spinId == kLeftSpin ? kLeftEdit : kRightEdit;
      const double next = *value + step;
      if (up) {
        // The left and right margins have no fixed upper limit of their own; the side across the
        // printed page bounds their sum.
        ok = acrossLeft(across, spinId == kLeftSpin ? next : m_dLeft,
                        spinId == kRightSpin ? next : m_dRight);
      } else {
        ok = next >= -kEps;
      }
      break;
    }
    default:
      return false;
  }
  if (!ok) {
    QApplication::beep();
    return false;
  }
  *value = std::round((*value + step) * 10) / 10;
  // The rounding to the nearest tenth just before keeps the binary error of 0.1 from adding up
  // over many steps.
  ShowValue(editId, *value);
  return true;
}

// Returns false in every case, so that CheckData can report and refuse in one statement. The focus
// moves to the edit at fault after the message is closed.
bool CQzPageSetupDlg::Fail(const char* message, int editId) {
  platform::messageBox(message, kMessageCaption, platform::MsgButtons::Ok,
                       platform::MsgIcon::Error);
  GotoDlgCtrl(editId);
  return false;
}

// Validates the edits and writes them to the record. The tests run in a fixed order and stop at
// the first failure, so one message appears at a time and a refused OK leaves the stored sizes and
// margins as they were.
bool CQzPageSetupDlg::CheckData() {
  // Enter on a selected region edits its font.
  QWidget* focus = focusWidget();
  // The focus may be on a child widget inside the list, hence the ancestor test. Returning false
  // keeps the dialog open after the font was edited.
  if (focus && (focus == m_pList || m_pList->isAncestorOf(focus)) &&
      m_pList->IsCommandEnabled(qz_list_cmd::kOpen)) {
    m_pList->OnOpenItem();
    return false;
  }

  double width = 0, length = 0, row = 0, top = 0, bottom = 0, left = 0, right = 0;
  const bool widthOk = ReadEdit(kWidthEdit, width);
  const bool lengthOk = ReadEdit(kLengthEdit, length);
  const bool rowOk = ReadEdit(kRowEdit, row);
  const bool topOk = ReadEdit(kTopEdit, top);
  const bool bottomOk = ReadEdit(kBottomEdit, bottom);
  const bool leftOk = ReadEdit(kLeftEdit, left);
  const bool rightOk = ReadEdit(kRightEdit, right);

  if (!widthOk || width < kMinSide || width > kMaxSide)
    return Fail("无效的页面宽度，\n\n输入另一个数。", kWidthEdit);
  if (!lengthOk || length < kMinSide || length > kMaxSide)
    return Fail("无效的页面长度，\n\n输入另一个数。", kLengthEdit);
  if (!rowOk || std::fabs(row) < 0.0001 || row > kMaxSide)
    return Fail("打印行间距无效，\n\n输入另一个数。", kRowEdit);

  // The margins are checked on the printed page.
  const bool landscape = IsLandscapeChecked();
  // The same turn as in Step: for paper of 210 by 297 in landscape, 297 lies across and 210 down.
  const double across = landscape ? length : width;
  const double down = landscape ? width : length;
  const int acrossEdit = landscape ? kLengthEdit : kWidthEdit;
  if (!topOk || top >= down) return Fail("无效的页头长度，\n\n输入另一个数。", kTopEdit);
  // At least 10 mm must remain between head and foot: with 50 down, 20 and 20 just pass, while 20
  // and 20.1 fail.
  if (!bottomOk || down - (bottom + top) < 10 - kEps)
    return Fail(
        "所给页面除去页头和页脚长度已没有打印区域，\n\n请重新调整页长、页头和页脚之间的长度。",
        kBottomEdit);
  if (!leftOk || left > across) return Fail("无效的页左边距，\n\n输入另一个数。", kLeftEdit);
  if (!rightOk || right > across) return Fail("无效的页右边距，\n\n输入另一个数。", kRightEdit);
  // At least 50 mm must remain between the side margins. The message leads to the edit of the side
  // that lies across, which is the length for landscape.
  if (across - 50 < right + left - kEps)
    return Fail(
        "所给页面除去左右边距外，已没有打印区域，\n\n请重新调整页宽、页左边距和页右边距之间的长度。",
        acrossEdit);

  // Reached only when every test has passed. The paper's own sides are written first and exchanged
  // at the end for landscape.
  m_pRecord->PageWidth = toTenths(width);
  m_pRecord->PageLength = toTenths(length);
  m_pRecord->PageRow = toTenths(row);
  m_pRecord->PageTop = toTenths(top);
  m_pRecord->PageBottom = toTenths(bottom);
  m_pRecord->PageLeft = toTenths(left);
  m_pRecord->PageRight = toTenths(right);
  m_pRecord->PageCopies = landscape ? 0 : 1;
  // The record holds the printed page.
  if (landscape) std::swap(m_pRecord->PageWidth, m_pRecord->PageLength);
  return true;
}

bool CQzPageSetupDlg::OnCommand(int id) {
  switch (id) {
    case kFormLineButton:
    case kOutBoxButton:
      ChooseLineColor(id);
      return true;
    case kDefaults:
      // Works on the record at once, not on OK, and FillControls then overwrites the edits.
      m_pRecord->Reset(m_nFlag, m_pRecord->sFieldMode);
      FillControls();
      return true;
    case kPaperList:
      ShowPaperList();
      return true;
    case kPortrait:
    case kLandscape:
      // Both buttons are set so that exactly one is checked. The edits stay as they are, since
      // they show the paper's own sides in either orientation; the turn is applied in Step and
      // CheckData.
      Item<QRadioButton>(kPortrait)->setChecked(id == kPortrait);
      Item<QRadioButton>(kLandscape)->setChecked(id == kLandscape);
      return true;
    default:
      return CQzDlg::OnCommand(id);
  }
}

// Callers pair a false with a true around a sub-dialog, also when it is cancelled; otherwise the
// dialog would be left without a usable OK or Cancel.
void CQzPageSetupDlg::EnableButtons(bool enable) {
  for (int id : {IDOK, IDCANCEL, kDefaults, kOutBoxButton, kFormLineButton}) EnableDlgItem(id, enable);
}

void CQzPageSetupDlg::ChooseLineColor(int buttonId) {
  // A reference into the record, so the assignment below changes the record itself; the sub-dialog
  // works on a copy and a cancelled choice changes nothing.
  int& color = buttonId == kOutBoxButton ? m_pRecord->OutBox : m_pRecord->FormLine;
  EnableButtons(false);
  int chosen = color;
  if (ChooseColor(chosen)) {
    color = chosen;
    m_pFormLine->SetColor(m_pRecord->FormLine);
    m_pOutBox->SetColor(m_pRecord->OutBox);
  }
  EnableButtons(true);
}

bool CQzPageSetupDlg::ChooseColor(int& color) {
  const QColor chosen = QColorDialog::getColor(toQColor(color), this);
  // Qt returns an invalid colour when the user cancels; color then keeps its value.
  if (!chosen.isValid()) return false;
  color = fromQColor(chosen);
  return true;
}

bool CQzPageSetupDlg::EditRegionFont(int row) {
  // Font and RegionColor take 0 to 3 only, so any other row ends here.
  if (row < 0 || row > 3) return false;
  EnableButtons(false);
  // Font and colour are edited as copies and go back together, so a cancelled dialog leaves both
  // untouched.
  LOGFONT lf = m_pRecord->Font(row);
  int color = m_pRecord->RegionColor(row);
  const bool ok = ChooseFont(lf, color);
  if (ok) {
    m_pRecord->Font(row) = lf;
    m_pRecord->RegionColor(row) = color;
    m_pList->Fill();
    // Fill has rebuilt the rows, so the edited one is selected again and the list gets the focus
    // back.
    m_pList->SetItemSelected(row, true);
    m_pList->setFocus();
  }
  EnableButtons(true);
  return ok;
}

bool CQzPageSetupDlg::ChooseFont(LOGFONT& lf, int& color) {
  // Every attribute is the region's own: nothing is mixed.
  CQzFontDlg dlg(lf, static_cast<platform::Rgb>(color), std::string(), this);
  if (dlg.DoModal() != IDOK) return false;
  platform::Rgb chosen = static_cast<platform::Rgb>(color);
  dlg.GetResult(&lf, &chosen, nullptr);
  // A size picked from the list is the character height, as the region
  // fonts keep it (negative).
  if (!dlg.m_strSize.empty() && lf.lfHeight > 0) lf.lfHeight = -lf.lfHeight;
  color = static_cast<int>(chosen);
  return true;
}

void CQzPageSetupDlg::ShowPaperList() {
  // Width and height -1: the printer's papers are listed.
  std::array<int, 10> record = {-1, -1, 0, 0, 0, 0, 0, 0, 0, 0};
  // The array is local and is not read afterwards, so this call changes neither the edits nor the
  // page setup record.
  QzGetApp().GetPrinterDC(record);
}
