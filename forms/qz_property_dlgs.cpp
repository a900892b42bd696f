/*
 * Builds the dialogs that edit a form template: its columns, the blocks of its column head, and
 * its head and foot fields. On opening, each dialog loads the element at m_nIndex, or starting
 * values for a new one, into its controls. DoDataExchange moves texts and choices between controls
 * and members, while numbers stay in the edits and are read through their CQzSpinButton. CheckData
 * works on a local copy and writes it into the template only after the last refusal, so a refused
 * entry leaves the template as it was. Ranges must be set before CheckData, which relies on
 * InRange.
 */
#include "forms/qz_property_dlgs.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <set>
#include <utility>

#include "forms/qz_doc.h"
#include "forms/qz_form_template.h"
#include "forms/qz_property_pages.h"
#include "foundation/qz_format.h"
#include "foundation/qz_number.h"
#include "foundation/qz_string.h"
#include "foundation/qz_wnd_rects.h"
#include "platform/services/services.h"
#include "platform/text/gbk.h"
#include "ui/qz_edit.h"
#include "ui/qz_list_ctrl.h"
#include "platform/qt/qt_text.h"

namespace {

using platform::qt::qs;

// A refusal of CheckData: the message, then the focus to the control.
bool refuse(CQzDlg* dlg, const std::string& text, int focusId = 0) {
  platform::messageBox(text, "");
  // An id of 0 leaves the focus alone, for refusals that concern several controls at once, such as
  // overlapping blocks.
  if (focusId) dlg->GotoDlgCtrl(focusId);
  return false;
}

// Radio buttons that exclude each other only within their group.
void groupRadios(CQzDlg* dlg, std::initializer_list<int> ids) {
  // The dialog is the group's parent and so deletes it; a QButtonGroup is exclusive by default.
  auto* group = new QButtonGroup(dlg);
  for (int id : ids) group->addButton(dlg->Item<QRadioButton>(id));
}

QComboBox* addCombo(CQzDlg* dlg, int id, int x, int y, int w, int h) {
  auto* combo = new QComboBox;
  dlg->AddControl(id, combo, x, y, w, h);
  return combo;
}

// The default column a new column starts from when the template has none.
CQzFormFormula defaultColumn() {
  CQzFormFormula f;
  f.nType = 100;
  // Two widths share nFact: display width times 100 plus edit width, so 1010 means 10 and 10
  // characters.
  f.nFact = 1010;
  f.nLess = 2;
  f.nMore = 2;
  // The arguments follow the order CheckData uses: caption, type, alignment, kind, formula, scale,
  // total. The column therefore starts unscaled and without a total.
  f.BuildSpec("", "NUMBER", "RIGHT", kQzColumnFormula, "", 0, 0);
  f.nType = 100;
  return f;
}

}  // namespace

std::string QzTrimRight(const std::string& text) {
  std::string out = text;
  StrTrimMode(out, 2);
  return out;
}

// ---- CQzSpinButton ----

CQzSpinButton::CQzSpinButton(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* up = new QToolButton(this);
  auto* down = new QToolButton(this);
  up->setArrowType(Qt::UpArrow);
  down->setArrowType(Qt::DownArrow);
  for (QToolButton* b : {up, down}) {
    // The arrows never take the focus, so clicking them leaves the edit focused and does not fire
    // its editingFinished.
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoRepeat(true);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout->addWidget(b);
  }
  connect(up, &QToolButton::clicked, this, [this] { Step(1); });
  connect(down, &QToolButton::clicked, this, [this] { Step(-1); });
  setFocusPolicy(Qt::NoFocus);
}

// Only stores the limits. A number already in the edit is not changed, even when it now lies
// outside them; InRange reports that later.
void CQzSpinButton::SetRange(int lower, int upper) {
  m_nLower = lower;
  m_nUpper = upper;
}

// The edit's text is the only store of the value, so typed and stepped numbers are read alike.
// Without a buddy the value is 0.
int CQzSpinButton::GetPos() const { return m_pBuddy ? StrToInt(m_pBuddy->text().toStdString()) : 0; }

// Does not clamp: a stored value beyond the range is shown as it is, until a step pulls it in or
// CheckData refuses it.
void CQzSpinButton::SetPos(int pos) {
  if (m_pBuddy) m_pBuddy->setText(QString::number(pos));
}

// Takes the limits in either order, so a range set as 1 to 0 accepts both 0 and 1.
bool CQzSpinButton::InRange() const {
  const int pos = GetPos();
  return pos >= std::min(m_nLower, m_nUpper) && pos <= std::max(m_nLower, m_nUpper);
}

// Steps from whatever the edit holds and then clamps: with a range of 1 to 10 and a typed 25, one
// step up gives 26 and so 10. A disabled edit cannot be changed through the arrows either.
void CQzSpinButton::Step(int delta) {
  if (!m_pBuddy || !m_pBuddy->isEnabled()) return;
  int pos = GetPos() + delta;
  pos = std::clamp(pos, std::min(m_nLower, m_nUpper), std::max(m_nLower, m_nUpper));
  SetPos(pos);
}

// Creates an edit with arrows at its right side. Two ids result: editId for the text, focus and
// signals, spinId for range and position. Both must be enabled or disabled together to look alike,
// though Step itself obeys the edit.
CQzSpinButton* QzAddSpin(CQzDlg* dlg, int editId, int spinId, int x, int y, int width, int height) {
  CQzEdit* edit = dlg->AddEdit(editId, x, y, width, height);
  edit->SetInputType("NUMBER 0123456789-");
  auto* spin = new CQzSpinButton;
  dlg->AddControl(spinId, spin, x + width, y, 9, height);
  spin->SetBuddy(edit);
  return spin;
}

// ---- CQzColumnDlg ----

CQzColumnDlg::CQzColumnDlg(QWidget* parent) : CQzPlaceDlg(854, parent) {
  setWindowTitle(QStringLiteral("栏属性修改"));
  m_nPlacement = CQzWndRects::kPlaceBottomRight;
  SetDialogSize(252, 186);
  AddLabel(-1, "栏  序：", 8, 9, 36, 10);
  QzAddSpin(this, 1010, 1011, 46, 8, 28, 12);
  addCombo(this, 1019, 110, 8, 70, 12);
  AddLabel(-1, "栏名称：", 8, 27, 36, 10);
  CQzEdit* caption = AddEdit(1014, 46, 26, 196, 12);
  // The caption is the first field of the column text, whose fields are
  // joined by "/": a slash in it would shift every later field (type,
  // alignment, kind, scale, formula), so it is refused like the characters
  // that break SQL texts.
  caption->SetInputType("STRING NOT |[]'/", 50);
  caption->SetLimitText(50);
  AddLabel(-1, "栏公式：", 8, 45, 36, 10);
  CQzEdit* formula = AddEdit(1018, 46, 44, 196, 12);
  formula->SetInputType("MDBSTRING", 180);
  formula->SetLimitText(180);
  formula->SetKeepWhole(true);  // a formula cut short could compute another value
  AddGroup(-1, "栏值类型", 8, 62, 104, 30);
  AddRadio(1012, "数值", 16, 75, 40, 10);
  AddRadio(1013, "文字", 60, 75, 40, 10);
  AddGroup(-1, "对齐方式", 120, 62, 122, 30);
  AddRadio(1015, "居左", 128, 75, 36, 10);
  AddRadio(1016, "居中", 166, 75, 36, 10);
  AddRadio(1017, "居右", 204, 75, 36, 10);
  AddLabel(-1, "数值放缩因子：", 8, 101, 58, 10);
  addCombo(this, 1028, 66, 100, 58, 12);
  AddLabel(-1, "栏合计:", 132, 101, 32, 10);
  addCombo(this, 1030, 164, 100, 78, 12);
  AddLabel(-1, "显示宽度", 8, 121, 36, 10);
  QzAddSpin(this, 1020, 1021, 46, 120, 26, 12);
  AddLabel(-1, "个字符", 84, 121, 30, 10);
  AddLabel(-1, "编辑框宽度", 124, 121, 44, 10);
  QzAddSpin(this, 1022, 1023, 168, 120, 26, 12);
  AddLabel(-1, "个字符", 206, 121, 30, 10);
  AddLabel(-1, "至少保留", 8, 141, 36, 10);
  QzAddSpin(this, 1024, 1025, 46, 140, 26, 12);
  AddLabel(-1, "位小数", 84, 141, 30, 10);
  AddLabel(-1, "最多保留", 124, 141, 44, 10);
  QzAddSpin(this, 1026, 1027, 168, 140, 26, 12);
  AddLabel(-1, "位小数", 206, 141, 30, 10);
  AddButton(1, "&S.确认", 126, 164, 52, 15, true);
  AddButton(2, "&X.取消", 188, 164, 52, 15);

  // Type and alignment are separate choices, so each set needs its own group; otherwise choosing
  // an alignment could clear the type.
  groupRadios(this, {1012, 1013});
  groupRadios(this, {1015, 1016, 1017});
  // Qt emits clicked for user actions but not for setChecked, so the handlers can set the radios
  // through UpdateData(false) without being called again.
  for (int id : {1012, 1013})
    connect(Item<QRadioButton>(id), &QRadioButton::clicked, this,
            [this, id] { id == 1012 ? OnNumberClicked() : OnTextClicked(); });
  for (int id : {1015, 1016, 1017})
    connect(Item<QRadioButton>(id), &QRadioButton::clicked, this, [this, id] { OnAlignClicked(id); });
  // The two decimal limits bound each other, and the ranges are adjusted when an edit is finished,
  // not at each key.
  connect(Item<QLineEdit>(1024), &QLineEdit::editingFinished, this, [this] { OnLessKillFocus(); });
  connect(Item<QLineEdit>(1026), &QLineEdit::editingFinished, this, [this] { OnMoreKillFocus(); });
}

bool CQzColumnDlg::OnInitDialog() {
  CQzPlaceDlg::OnInitDialog();
  const int count = m_pTemplate ? static_cast<int>(m_pTemplate->arFormula.size()) : 0;
  auto* order = Item<CQzSpinButton>(1011);
  // A new column may also go behind the last one, hence one more position than there are columns.
  order->SetRange(1, count + (m_bNew ? 1 : 0));
  int pos = m_nIndex + 1;
  // When the caller gave a list, the order number it shows for the row wins over the one computed
  // from the index.
  if (m_pList && m_nIndex >= 0 && m_nIndex < m_pList->GetItemCount())
    pos = StrToInt(m_pList->GetItemText(m_nIndex, 0));
  order->SetPos(pos);
  LoadControls();
  UpdateData(false);
  return true;
}

void CQzColumnDlg::LoadControls() {
  const bool has = m_pTemplate && m_nIndex >= 0 &&
                   m_nIndex < static_cast<int>(m_pTemplate->arFormula.size());
  // Works on a copy. For a new column this is the column at m_nIndex, if there is one, so its
  // caption, formula, scale and total serve as starting values.
  const CQzFormFormula column = has ? m_pTemplate->arFormula[static_cast<size_t>(m_nIndex)] : defaultColumn();
  // The document's default columns, for the widths a coded column may take.
  CQzFormTemplate defaults;
  // The defaults are built in a copy of the template, so the columns being edited are not replaced
  // by InitDefaultColumns.
  if (m_pTemplate) defaults = *m_pTemplate;
  defaults.arFormula.clear();
  if (m_pDoc) m_pDoc->InitDefaultColumns(&defaults);
  // A coded column's default is the default column of the same code: once
  // columns were added before it or moved, the one at its index is another
  // column, whose widths would refuse the column's own.
  int displayMax = 60, editMax = 60;
  // The last two digits of nType are the code: 100 gives code 0, a column without a code, which
  // keeps the general limit of 60 characters for both widths.
  const int code = column.nType % 100;
  const CQzFormFormula* byDefault = nullptr;
  if (!m_bNew && code != 0) {
    for (const CQzFormFormula& d : defaults.arFormula)
      if (d.nType % 100 == code) {
        byDefault = &d;
        break;
      }
    // With no default of the same code, the default at the same index supplies the limits; without
    // that one too, 60 stays.
    if (!byDefault && m_nIndex >= 0 && m_nIndex < static_cast<int>(defaults.arFormula.size()))
      byDefault = &defaults.arFormula[static_cast<size_t>(m_nIndex)];
  }
  if (byDefault) {
    // A default nFact of 1508 allows up to 15 characters of display and 8 of edit width. The lower
    // bound of 1 keeps the range from running from 1 down to 0.
    displayMax = std::max(1, byDefault->nFact / 100);
    editMax = std::max(1, byDefault->nFact % 100);
  }
  Item<CQzSpinButton>(1021)->SetRange(1, displayMax);
  Item<CQzSpinButton>(1023)->SetRange(1, editMax);
  Item<CQzSpinButton>(1025)->SetRange(0, 4);
  Item<CQzSpinButton>(1027)->SetRange(0, 4);

  std::string caption, type, align, formula;
  int kind = 0, scale = 0, total = 0;
  column.ParseSpec(caption, type, align, kind, formula, scale, total);
  // A new column always starts as a right-aligned number column of kind 1, whatever column was
  // copied above.
  if (m_bNew || !has) {
    type = "NUMBER";
    align = "RIGHT";
    kind = 1;
  }
  m_strCaption = caption;
  m_strFormula = formula;
  m_nTotal = total;
  m_nKind = kind;
  m_nScale = scale;

  auto* kinds = Item<QComboBox>(1019);
  kinds->clear();
  // An existing column of kind 0 is fixed: its kind, type and formula are locked here, and
  // CheckData likewise keeps its stored kind and type.
  const bool fixed = !(m_bNew || kind > 0);
  if (!fixed) {
    kinds->addItems({QStringLiteral("公式栏"), QStringLiteral("运算栏")});
    // Kinds start at 1 and combo indexes at 0; CheckData adds the 1 back. A kind above 2 is shown
    // as the second entry.
    kinds->setCurrentIndex(std::clamp(kind - 1, 0, 1));
  } else {
    kinds->addItem(QStringLiteral("固定栏"));
    kinds->setCurrentIndex(0);
  }
  for (int id : {1018, 1019, 1012, 1013}) EnableDlgItem(id, !fixed);

  auto* scales = Item<QComboBox>(1028);
  scales->clear();
  for (int k = -6; k <= 6; ++k) scales->addItem(qs(QzScaleName(k)));
  // Scales -6 to 6 map to indexes 0 to 12, so scale 3 is index 9. A scale outside them leaves
  // nothing selected, which CheckData refuses until one is chosen.
  scales->setCurrentIndex(scale >= -6 && scale <= 6 ? scale + 6 : -1);
  auto* totals = Item<QComboBox>(1030);
  totals->clear();
  // The index in this list is the stored total mode itself (0, 1 or 2), so the order of the
  // entries must not change.
  totals->addItems({QStringLiteral("不需要"), QStringLiteral("垂直求和产生"), QStringLiteral("水平运算产生")});

  // Only the beginning counts, so longer type names starting with NUMBER are number types too.
  m_bNumber = type.compare(0, 6, "NUMBER") == 0;
  m_bText = !m_bNumber;
  m_bRight = align == "RIGHT";
  m_bMid = align == "MID";
  // An alignment that is neither RIGHT nor MID, an empty one included, is treated as left.
  m_bLeft = !m_bRight && !m_bMid;

  if (m_bNew || !has) {
    Item<CQzSpinButton>(1021)->SetPos(10);
    Item<CQzSpinButton>(1023)->SetPos(10);
    Item<CQzSpinButton>(1025)->SetPos(2);
    Item<CQzSpinButton>(1027)->SetPos(2);
  } else {
    Item<CQzSpinButton>(1021)->SetPos(column.nFact / 100);
    Item<CQzSpinButton>(1023)->SetPos(column.nFact % 100);
    Item<CQzSpinButton>(1025)->SetPos(column.nLess);
    Item<CQzSpinButton>(1027)->SetPos(column.nMore);
  }
}

// Decimals, scale and total have meaning only for numbers. DoDataExchange calls this in both
// directions, so the controls follow the type after each exchange.
void CQzColumnDlg::EnableNumberControls() {
  for (int id : {1024, 1025, 1026, 1027, 1028, 1030}) EnableDlgItem(id, m_bNumber);
}

void CQzColumnDlg::DoDataExchange(bool save) {
  if (save) {
    m_strCaption = GetDlgItemText(1014);
    m_strFormula = GetDlgItemText(1018);
    m_bNumber = Item<QRadioButton>(1012)->isChecked();
    m_bText = Item<QRadioButton>(1013)->isChecked();
    m_bLeft = Item<QRadioButton>(1015)->isChecked();
    m_bMid = Item<QRadioButton>(1016)->isChecked();
    m_bRight = Item<QRadioButton>(1017)->isChecked();
    m_nTotal = Item<QComboBox>(1030)->currentIndex();
  } else {
    SetDlgItemText(1014, m_strCaption);
    SetDlgItemText(1018, m_strFormula);
    Item<QRadioButton>(1012)->setChecked(m_bNumber);
    Item<QRadioButton>(1013)->setChecked(m_bText);
    Item<QRadioButton>(1015)->setChecked(m_bLeft);
    Item<QRadioButton>(1016)->setChecked(m_bMid);
    Item<QRadioButton>(1017)->setChecked(m_bRight);
    Item<QComboBox>(1030)->setCurrentIndex(m_nTotal);
  }
  EnableNumberControls();
}

void CQzColumnDlg::OnNumberClicked() {
  // Must be read before UpdateData(true), which overwrites m_bNumber with the radio that was just
  // checked.
  const bool was = m_bNumber;
  UpdateData(true);
  // Only a real change from text to number resets the total to none; clicking the number radio
  // again keeps the chosen total.
  if (!was) {
    m_bNumber = true;
    m_nTotal = 0;
  }
  m_bText = !m_bNumber;
  UpdateData(false);
}

void CQzColumnDlg::OnTextClicked() {
  // Reads the other controls first, so that writing everything back below does not discard a
  // caption or formula typed since the last exchange.
  UpdateData(true);
  m_bText = true;
  m_bNumber = false;
  UpdateData(false);
}

void CQzColumnDlg::OnAlignClicked(int id) {
  UpdateData(true);
  m_bLeft = id == 1015;
  m_bMid = id == 1016;
  m_bRight = id == 1017;
  UpdateData(false);
}

// The minimum of decimals becomes the lower limit of the maximum and pulls it up: with 1 at most
// and a minimum of 3 typed, the maximum becomes 3.
void CQzColumnDlg::OnLessKillFocus() {
  auto* less = Item<CQzSpinButton>(1025);
  auto* more = Item<CQzSpinButton>(1027);
  const int l = less->GetPos();
  more->SetRange(l, 4);
  if (more->GetPos() < l) more->SetPos(l);
}

// The opposite bound: the minimum may not exceed the maximum just entered. Here the minimum's
// number itself is left unchanged.
void CQzColumnDlg::OnMoreKillFocus() {
  Item<CQzSpinButton>(1025)->SetRange(0, Item<CQzSpinButton>(1027)->GetPos());
}

bool CQzColumnDlg::CheckData() {
  m_strCaption = QzTrimRight(m_strCaption);
  m_strFormula = QzTrimRight(m_strFormula);
  if (m_strCaption.empty()) return refuse(this, "栏名不能为空，重输！", 1014);
  if (!Item<CQzSpinButton>(1011)->InRange()) return refuse(this, "栏顺序号超界！", 1010);
  if (!Item<CQzSpinButton>(1021)->InRange()) return refuse(this, "显示宽度超界！", 1020);
  if (!Item<CQzSpinButton>(1023)->InRange()) return refuse(this, "编辑宽度超界！", 1022);
  if (!Item<CQzSpinButton>(1025)->InRange()) return refuse(this, "至少保留小数位数不合适！", 1024);
  const int less = Item<CQzSpinButton>(1025)->GetPos();
  const int more = Item<CQzSpinButton>(1027)->GetPos();
  // The order is compared again because the ranges follow only finished edits, while the arrows
  // can change either number without finishing one.
  if (!Item<CQzSpinButton>(1027)->InRange() || more < less)
    return refuse(this, "最多保留小数位数不合适！", 1026);
  const int kindSel = Item<QComboBox>(1019)->currentIndex();
  if (kindSel < 0) return refuse(this, "未选择栏类型！", 1019);
  const int scaleSel = Item<QComboBox>(1028)->currentIndex();
  if (scaleSel < 0) return refuse(this, "未选择放缩因子！", 1028);
  // Without a template there is nowhere to store the column, so the dialog's data is not accepted,
  // and no message is shown.
  if (!m_pTemplate) return false;

  auto& columns = m_pTemplate->arFormula;
  const bool has = m_nIndex >= 0 && m_nIndex < static_cast<int>(columns.size());
  // Starting from the stored record keeps what this dialog does not edit, such as nType.
  CQzFormFormula rec = has ? columns[static_cast<size_t>(m_nIndex)] : defaultColumn();
  // The reverse of the split in LoadControls: display width 12 and edit width 8 are stored as
  // 1208.
  rec.nFact = Item<CQzSpinButton>(1023)->GetPos() + Item<CQzSpinButton>(1021)->GetPos() * 100;
  rec.nLess = less;
  rec.nMore = more;
  std::string caption, type, align, formula;
  int kind = 0, scale = 0, total = 0;
  // Needed for the stored kind and type, which a fixed column keeps; the other parts are replaced
  // by the dialog's values.
  rec.ParseSpec(caption, type, align, kind, formula, scale, total);
  total = m_nTotal;
  if (m_bNew || kind > 0) {
    kind = kindSel + 1;
    type = m_bText ? "MDBSTRING" : "NUMBER";
    if (m_bText) total = 0;
  }
  // The combo reports -1 when nothing is selected, which is stored as no total.
  if (total < 0) total = 0;
  // A total computed across the row is left to kind 2; for lower kinds it becomes the vertical
  // sum.
  if (kind < 2 && total == 2) total = 1;
  align = m_bLeft ? "LEFT" : m_bMid ? "MID" : "RIGHT";
  scale = scaleSel - 6;
  rec.BuildSpec(m_strCaption, type, align, kind, m_strFormula, scale, total);
  // The limit applies to the whole joined text in its GBK width, not to the formula alone, so a
  // long caption also uses up room. The template is still untouched at this point.
  if (platform::text::gbkWidth(rec.sFormula) > kQzFormSpecWidth)
    return refuse(this, "公式长度超界！", 1018);

  // An index of -1 inserts at the front, and one past the end appends.
  int index = std::clamp(m_nIndex, 0, static_cast<int>(columns.size()));
  if (m_bNew) {
    rec.nType = 100;
    columns.insert(columns.begin() + index, rec);
  } else if (has) {
    columns[static_cast<size_t>(index)] = rec;
  } else {
    return false;
  }
  // Moves the column by taking it out and putting it back: with A, B, C, index 0 and order 3,
  // removing A leaves B, C, and inserting at 2 gives B, C, A. The clamp keeps the insertion inside
  // the list.
  const int m = std::clamp(Item<CQzSpinButton>(1011)->GetPos(), 1, static_cast<int>(columns.size()));
  CQzFormFormula moving = columns[static_cast<size_t>(index)];
  columns.erase(columns.begin() + index);
  columns.insert(columns.begin() + (m - 1), moving);
  // On success m_nIndex holds the new position counted from 1, unlike the index from 0 that it
  // holds on entry.
  m_nIndex = m;
  return true;
}

// ---- CQzTopWordDlg ----

CQzTopWordDlg::CQzTopWordDlg(QWidget* parent) : CQzPlaceDlg(856, parent) {
  setWindowTitle(QStringLiteral("修改栏名、栏头单元块坐标"));
  SetDialogSize(206, 96);
  AddLabel(-1, "栏名称：", 8, 11, 36, 10);
  CQzEdit* caption = AddEdit(1028, 46, 10, 152, 12);
  caption->SetInputType("STRING NOT |[]'\"");
  caption->SetLimitText(50);
  AddLabel(-1, "左上角：", 8, 31, 36, 10);
  QzAddSpin(this, 1029, 1030, 46, 30, 26, 12);
  AddLabel(-1, "栏", 84, 31, 12, 10);
  QzAddSpin(this, 1031, 1032, 100, 30, 26, 12);
  AddLabel(-1, "行", 138, 31, 12, 10);
  AddLabel(-1, "右下角：", 8, 51, 36, 10);
  QzAddSpin(this, 1033, 1034, 46, 50, 26, 12);
  AddLabel(-1, "栏", 84, 51, 12, 10);
  QzAddSpin(this, 1035, 1000, 100, 50, 26, 12);
  AddLabel(-1, "行", 138, 51, 12, 10);
  AddButton(1, "&S.确认", 86, 74, 52, 15, true);
  AddButton(2, "&X.取消", 146, 74, 52, 15);
}

// Scans row by row, left to right, for the first cell no block covers; cells count from 1. With
// three columns, one row and a block over columns 1 to 2, it finds column 3, row 1. When all cells
// are covered, column and row are left unset.
bool CQzTopWordDlg::FindFreeCell(const CQzFormTemplate& t, int* column, int* row) {
  const int n = t.ShownColumnCount();
  for (int r = 1; r <= t.nTopNum; ++r)
    for (int c = 1; c <= n; ++c) {
      bool covered = false;
      for (const CQzFormTopWord& w : t.arTopWord)
        if (c >= w.nCol1 && c <= w.nCol2 && r >= w.nRow1 && r <= w.nRow2) covered = true;
      if (!covered) {
        *column = c;
        *row = r;
        return true;
      }
    }
  return false;
}

// Looks for room before the dialog opens: a new block needs at least one free cell, and without
// one the caller gets the same result as from a cancel.
int CQzTopWordDlg::Run() {
  if (m_bNew && m_pTemplate) {
    int c = 0, r = 0;
    if (!FindFreeCell(*m_pTemplate, &c, &r)) {
      platform::messageBox("栏头单元块已被定义完毕！", "");
      return IDCANCEL;
    }
  }
  return DoModal();
}

bool CQzTopWordDlg::OnInitDialog() {
  CQzPlaceDlg::OnInitDialog();
  if (!m_pTemplate) return true;
  const int n = m_pTemplate->ShownColumnCount();
  for (int id : {1030, 1034}) Item<CQzSpinButton>(id)->SetRange(1, n);
  for (int id : {1032, 1000}) Item<CQzSpinButton>(id)->SetRange(1, m_pTemplate->nTopNum);
  CQzFormTopWord block;
  if (m_bNew) {
    int c = 1, r = 1;
    // Finds the same cell as Run did and proposes a block of just that cell; if Run was not used
    // and none is free, it falls back to column 1, row 1.
    FindFreeCell(*m_pTemplate, &c, &r);
    block.Set(c, r, c, r, "");
  } else if (m_nIndex >= 0 && m_nIndex < static_cast<int>(m_pTemplate->arTopWord.size())) {
    block = m_pTemplate->arTopWord[static_cast<size_t>(m_nIndex)];
  }
  m_strCaption = block.sWords;
  Item<CQzSpinButton>(1030)->SetPos(block.nCol1);
  Item<CQzSpinButton>(1032)->SetPos(block.nRow1);
  Item<CQzSpinButton>(1034)->SetPos(block.nCol2);
  Item<CQzSpinButton>(1000)->SetPos(block.nRow2);
  // With a single head row there is no row to choose. The disabled edits keep their numbers, and
  // CheckData still reads them.
  if (m_pTemplate->nTopNum == 1)
    for (int id : {1031, 1032, 1035, 1000}) EnableDlgItem(id, false);
  UpdateData(false);
  return true;
}

void CQzTopWordDlg::DoDataExchange(bool save) {
  if (save) m_strCaption = GetDlgItemText(1028);
  else SetDlgItemText(1028, m_strCaption);
}

bool CQzTopWordDlg::CheckData() {
  m_strCaption = QzTrimRight(m_strCaption);
  if (!Item<CQzSpinButton>(1030)->InRange()) return refuse(this, "左上角栏坐标超界！", 1029);
  if (!Item<CQzSpinButton>(1032)->InRange()) return refuse(this, "左上角行坐标超界！", 1031);
  if (!Item<CQzSpinButton>(1034)->InRange()) return refuse(this, "右下角栏坐标超界！", 1033);
  if (!Item<CQzSpinButton>(1000)->InRange()) return refuse(this, "右下角行坐标超界！", 1035);
  if (!m_pTemplate) return false;
  CQzFormTopWord b;
  b.Set(Item<CQzSpinButton>(1030)->GetPos(), Item<CQzSpinButton>(1032)->GetPos(),
        Item<CQzSpinButton>(1034)->GetPos(), Item<CQzSpinButton>(1000)->GetPos(), m_strCaption);
  auto& blocks = m_pTemplate->arTopWord;
  const bool has = m_nIndex >= 0 && m_nIndex < static_cast<int>(blocks.size());
  // An unchanged block is accepted at once, even if it would fail the checks below, so a stored
  // block never keeps its dialog from being confirmed.
  if (!m_bNew && has) {
    const CQzFormTopWord& old = blocks[static_cast<size_t>(m_nIndex)];
    if (old.nCol1 == b.nCol1 && old.nRow1 == b.nRow1 && old.nCol2 == b.nCol2 &&
        old.nRow2 == b.nRow2 && old.sWords == b.sWords)
      return true;
  }
  if (b.nCol2 < b.nCol1 || b.nRow2 < b.nRow1) return refuse(this, "单元块定义不合适！");
  if (m_strCaption.empty()) return refuse(this, "栏名不能为空！");
  for (size_t i = 0; i < blocks.size(); ++i) {
    // An edited block must not be compared with its own old area, which it would nearly always
    // overlap.
    if (!m_bNew && static_cast<int>(i) == m_nIndex) continue;
    const CQzFormTopWord& o = blocks[i];
    // The corners are inclusive, and blocks collide only if both columns and rows meet. On one
    // row, columns 1 to 2 and 2 to 3 overlap, while 1 to 2 and 3 to 4 do not, as 3 is greater than
    // 2.
    if (b.nCol1 <= o.nCol2 && o.nCol1 <= b.nCol2 && b.nRow1 <= o.nRow2 && o.nRow1 <= b.nRow2)
      return refuse(this, "当前定义的单元块与已定义的重叠！");
  }
  if (m_bNew || !has) blocks.push_back(b);
  else blocks[static_cast<size_t>(m_nIndex)] = b;
  return true;
}

// ---- CQzHeadNoteDlg ----

CQzHeadNoteDlg::CQzHeadNoteDlg(QWidget* parent) : CQzPlaceDlg(858, parent) {
  setWindowTitle(QStringLiteral("表头表尾属性修改"));
  SetDialogSize(222, 132);
  AddLabel(-1, "字域提示：", 8, 11, 44, 10);
  CQzEdit* note = AddEdit(1047, 54, 10, 160, 12);
  note->SetInputType("STRING NOT |[]'");
  note->SetLimitText(50);
  AddLabel(-1, "显示内容：", 8, 29, 44, 10);
  CQzEdit* words = AddEdit(1048, 54, 28, 160, 12);
  words->SetInputType("STRING NOT |[]'");
  words->SetLimitText(50);
  AddLabel(-1, "显  示  行  次", 8, 49, 60, 10);
  QzAddSpin(this, 1039, 1040, 70, 48, 26, 12);
  AddLabel(-1, "行", 108, 49, 12, 10);
  AddRadio(1037, "表头", 130, 49, 36, 10);
  AddRadio(1038, "表尾", 170, 49, 36, 10);
  AddLabel(-1, "栏位置在表宽的", 8, 69, 60, 10);
  QzAddSpin(this, 1041, 1042, 70, 68, 26, 12);
  AddLabel(-1, "%处", 108, 69, 20, 10);
  AddRadio(1043, "套打", 130, 69, 36, 10);
  AddRadio(1044, "不套打", 170, 69, 44, 10);
  AddLabel(-1, "编辑框的长度为", 8, 89, 60, 10);
  QzAddSpin(this, 1045, 1046, 70, 88, 26, 12);
  AddLabel(-1, "个字符", 108, 89, 30, 10);
  AddButton(1, "&S.确认", 102, 110, 52, 15, true);
  AddButton(2, "&X.取消", 162, 110, 52, 15);
  groupRadios(this, {1037, 1038});
  groupRadios(this, {1043, 1044});
}

bool CQzHeadNoteDlg::OnInitDialog() {
  CQzPlaceDlg::OnInitDialog();
  if (!m_pTemplate) return true;
  Item<CQzSpinButton>(1040)->SetRange(1, 15);
  // The position keeps the last two digits of the stored value.
  Item<CQzSpinButton>(1042)->SetRange(0, 99);
  Item<QRadioButton>(1037)->setChecked(true);
  Item<QRadioButton>(1043)->setChecked(true);
  auto* length = Item<CQzSpinButton>(1046);
  const bool has = m_nIndex >= 0 && m_nIndex < static_cast<int>(m_pTemplate->arHeadNote.size());
  if (m_bNew || !has) {
    m_strNote.clear();
    m_strWords.clear();
    // The length belongs to system fields; a field added here gets length 0, and its edit stays
    // disabled.
    length->SetRange(0, 10);
    Item<CQzSpinButton>(1040)->SetPos(1);
    Item<CQzSpinButton>(1042)->SetPos(0);
    length->SetPos(0);
    EnableDlgItem(1045, false);
    EnableDlgItem(1046, false);
  } else {
    const CQzFormHeadNote& n = m_pTemplate->arHeadNote[static_cast<size_t>(m_nIndex)];
    if (n.bIsSystem) {
      // The default fields are built in a copy, so the template's own fields stay as they are.
      CQzFormTemplate defaults = *m_pTemplate;
      defaults.arHeadNote.clear();
      if (m_pDoc) m_pDoc->InitDefaultHeadNotes(&defaults);
      int upper = std::max(1, n.nColPecent / 100);
      const CQzFormHeadNote* found = nullptr;
      for (const CQzFormHeadNote& d : defaults.arHeadNote)
        if (d.sNote == n.sNote) {
          found = &d;
          break;
        }
      // If no default carries the same note, the first default gives the limit; with no defaults
      // at all, the field's own length remains the limit.
      if (!found && !defaults.arHeadNote.empty()) found = &defaults.arHeadNote.front();
      if (found) upper = std::max(1, found->nColPecent / 100);
      length->SetRange(1, upper);
      // The note and content of a system field are locked; its place, overprint choice and length
      // can still be changed.
      EnableDlgItem(1047, false);
      EnableDlgItem(1048, false);
    } else {
      length->SetRange(0, 50);
      EnableDlgItem(1045, false);
      EnableDlgItem(1046, false);
    }
    m_strNote = n.sNote;
    m_strWords = n.sWords;
    Item<QRadioButton>(1038)->setChecked(n.bIsTail != 0);
    Item<QRadioButton>(1037)->setChecked(n.bIsTail == 0);
    // Rows are stored from 0 and shown from 1; CheckData subtracts the 1 again.
    Item<CQzSpinButton>(1040)->SetPos(n.nRow + 1);
    // Position and length share one number: 1230 means position 30 and length 12.
    Item<CQzSpinButton>(1042)->SetPos(n.nColPecent % 100);
    length->SetPos(n.nColPecent / 100);
    Item<QRadioButton>(1044)->setChecked(n.bIsUse == 0);
    Item<QRadioButton>(1043)->setChecked(n.bIsUse != 0);
  }
  UpdateData(false);
  return true;
}

void CQzHeadNoteDlg::DoDataExchange(bool save) {
  if (save) {
    m_strNote = GetDlgItemText(1047);
    m_strWords = GetDlgItemText(1048);
  } else {
    SetDlgItemText(1047, m_strNote);
    SetDlgItemText(1048, m_strWords);
  }
}

bool CQzHeadNoteDlg::CheckData() {
  m_strNote = QzTrimRight(m_strNote);
  m_strWords = QzTrimRight(m_strWords);
  // Shows the trimmed texts in the edits before any refusal, so the user sees what was checked.
  UpdateData(false);
  if (!Item<CQzSpinButton>(1040)->InRange()) return refuse(this, "显示行次超界！", 1039);
  if (!Item<CQzSpinButton>(1042)->InRange()) return refuse(this, "栏位置超界！", 1041);
  if (!Item<CQzSpinButton>(1046)->InRange()) return refuse(this, "编辑框长度不合适！", 1045);
  if (m_strNote.empty()) return refuse(this, "字域提示不能为空，重输！", 1047);
  if (!m_pTemplate) return false;
  auto& notes = m_pTemplate->arHeadNote;
  const bool has = m_nIndex >= 0 && m_nIndex < static_cast<int>(notes.size());
  const bool isNew = m_bNew || !has;
  // A system field's content comes from the document and cannot be typed
  // here, so an empty one does not keep its length from being changed.
  const bool system = !isNew && notes[static_cast<size_t>(m_nIndex)].bIsSystem != 0;
  if (m_strWords.empty() && !system) return refuse(this, "显示内容不能为空，重输！", 1048);
  const int tail = Item<QRadioButton>(1038)->isChecked() ? 1 : 0;
  const int row = Item<CQzSpinButton>(1040)->GetPos() - 1;
  const int pos = Item<CQzSpinButton>(1042)->GetPos();
  const int length = Item<CQzSpinButton>(1046)->GetPos();
  // A place is head or foot, row and position together, without the length. Only a new field is
  // refused for a place already taken.
  if (isNew)
    for (const CQzFormHeadNote& n : notes)
      if (n.bIsTail == tail && n.nRow == row && n.nColPecent % 100 == pos)
        return refuse(this, "该字域的位置已存在!", 1042);
  // Notes must be unique for new and edited fields alike, since a system field is matched with its
  // default by this text.
  for (size_t i = 0; i < notes.size(); ++i) {
    if (!isNew && static_cast<int>(i) == m_nIndex) continue;
    if (notes[i].sNote == m_strNote) return refuse(this, "该字域提示已存在!", 1047);
  }
  CQzFormHeadNote n;
  // An edited field keeps its system mark, while a new one is never a system field.
  if (!isNew) n = notes[static_cast<size_t>(m_nIndex)];
  n.Set(tail, row, pos + length * 100, Item<QRadioButton>(1043)->isChecked() ? 1 : 0,
        isNew ? 0 : n.bIsSystem, m_strNote, m_strWords);
  if (isNew) notes.push_back(n);
  else notes[static_cast<size_t>(m_nIndex)] = n;
  return true;
}
