/*
 * Runs five dialogs that change the look or shape of a report sheet: frame lines and colours,
 * inserting or deleting rows and columns, alignment, row heights and column widths, and decimals.
 * Their constructors take the state of the selected range and lay out the controls, and
 * OnInitDialog shows that state. A property that differs within the range starts as "keep", so it
 * is left alone unless the user picks something. Clicks and spin arrows either change members at
 * once or step the text of a field, which CheckData later parses and checks. Rows and columns are
 * zero-based in members, one-based or lettered on screen.
 */
#include "report/bb_format_dlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "foundation/qz_app_services.h"
#include "foundation/qz_column.h"
#include "foundation/qz_number.h"
#include "platform/framework/application.h"
#include "platform/services/services.h"
#include "platform/text/numbers.h"
#include "ui/qz_color_popup.h"
#include "ui/qz_edit.h"
#include "ui/qz_page_setup_dlg.h"
#include "ui/qz_radio_keys.h"

namespace {

const QString kFace = QStringLiteral("宋体");

// The lowest byte is red, then green, then blue, so 0x0000FF gives pure red. QColor's own packed
// form has red and blue the other way round, so the number cannot be handed to it directly.
QColor ToColor(std::uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// A control drawn by a function of its dialog.
class PaintArea : public QWidget {
 public:
  // The function usually captures the dialog and reads its members at paint time. A change to
  // those members therefore shows only after update() is called on this control.
  explicit PaintArea(std::function<void(QPainter&, const QRect&)> paint) : m_paint(std::move(paint)) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    m_paint(p, rect());
  }

 private:
  std::function<void(QPainter&, const QRect&)> m_paint;
};

// Adds the spin arrows `spinId` beside a field; each step calls `step`.
void AddSpin(CQzDlg* dlg, int spinId, int x, int y, int h, std::function<void(bool)> step) {
  // The dialog is the context object of the connection, so the step function is dropped with the
  // dialog and cannot run on a destroyed one.
  auto* arrows = new CQzSpinArrows;
  dlg->AddControl(spinId, arrows, x, y, 9, h);
  QObject::connect(arrows, &CQzSpinArrows::stepped, dlg, std::move(step));
}

// Spin arrows beside a field that cannot be typed into: Tab stops on them,
// Up and Down step them, and a dotted frame shows that they hold the focus
// (the arrows give way to it by a pixel), so the value can be changed
// without the mouse.
class KeySpinArrows : public CQzSpinArrows {
 public:
  KeySpinArrows() { setFocusPolicy(Qt::StrongFocus); }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    const int key = event->key();
    // Only the plain keys step. With a modifier held, the key goes to the base class like other
    // keys.
    if ((key == Qt::Key_Up || key == Qt::Key_Down) && event->modifiers() == Qt::NoModifier) {
      emit stepped(key == Qt::Key_Up);
      event->accept();
      return;
    }
    CQzSpinArrows::keyPressEvent(event);
  }
  void focusInEvent(QFocusEvent* event) override {
    ShowFocus(1);
    CQzSpinArrows::focusInEvent(event);
  }
  void focusOutEvent(QFocusEvent* event) override {
    ShowFocus(0);
    CQzSpinArrows::focusOutEvent(event);
  }
  void ShowFocus(int margin) {
    // The layout is activated at once so that the arrows have shrunk or grown before the repaint.
    // The one-pixel margin is where paintEvent draws the dotted frame; without it the arrow
    // buttons would cover the frame.
    layout()->setContentsMargins(margin, margin, margin, margin);
    layout()->activate();
    update();
  }
  void paintEvent(QPaintEvent*) override {
    if (!hasFocus()) return;
    QPainter p(this);
    p.setPen(QPen(palette().color(QPalette::WindowText), 1, Qt::DotLine));
    // A one-pixel pen draws the right and bottom edges one pixel outside the rectangle, so it is
    // made smaller by one to stay inside the widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
  }
};

// The number at the start of a typed field, 0 when there is none. Named
// apart from the foundation's StrToInt and StrToDouble: a file compiled in
// the same batch must not take these instead of those. Read without the
// process locale, as every number of the program is.
int TypedFieldInt(const std::string& s) {
  // stoi reads leading digits and ignores what follows, so "12ab" gives 12. It throws on text
  // without a number and on a number too large for int, and both become 0 here.
  try {
    return std::stoi(s);
  } catch (...) {
    return 0;
  }
}

double TypedFieldNumber(const std::string& s) {
  double value = 0;
  return platform::text::parseDouble(s, value) ? value : 0.0;
}

// Changes only ASCII letters; bytes of multi-byte characters pass through untouched, so ColumnOf
// can still refuse them.
std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// Column letters typed in either case; -1 for an empty or invalid text.
int ColumnOf(const std::string& text) {
  std::string s = Upper(text);
  // Blanks are dropped wherever they stand, so " a b" reads as column AB.
  s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
  if (s.empty()) return -1;
  for (char c : s)
    if (c < 'A' || c > 'Z') return -1;
  return ColumnIndex(s);
}

// A letters-only column field that shows what is typed in upper case.
CQzEdit* AddColumnEdit(CQzDlg* dlg, int id, int x, int y, int w, int h) {
  CQzEdit* edit = dlg->AddEdit(id, x, y, w, h);
  edit->SetInputType("STRING CHAR");
  // textEdited fires for the user's typing but not for setText, so the correction does not call
  // this handler again. setText moves the cursor to the end, hence the saved position: typing in
  // the middle of the text would otherwise jump.
  QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
    const QString up = text.toUpper();
    if (up != text) {
      const int pos = edit->cursorPosition();
      edit->setText(up);
      edit->setCursorPosition(pos);
    }
  });
  return edit;
}

// Sizes are held in tenths of a millimetre and shown in millimetres with one decimal: 2001 becomes
// "200.1" and 80 becomes "8.0".
std::string Mm(int tenths) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", tenths * 0.1);
  return buf;
}

}  // namespace

// ---- 828 ----------------------------------------------------------------------

namespace {
// Frame sides of the sheet's RangeLines (left, top, right, bottom) for the
// dialog's line types top, bottom, left, right.
constexpr int kSideOfType[4] = {1, 3, 0, 2};
// The index is the line type used by m_nType, m_state, m_colors and m_colorSet. Types 0 to 3 are
// frame sides and go through kSideOfType; type 4, the inner grid lines, has its own fields in
// RangeLines. The captions in the constructor follow the same order.
constexpr int kTypeIds[5] = {CBbLineDlg::IDC_TOP, CBbLineDlg::IDC_BOTTOM, CBbLineDlg::IDC_LEFT,
                             CBbLineDlg::IDC_RIGHT, CBbLineDlg::IDC_INNER};
// The index is the state stored in m_state: 0 none, 1 thin, 2 thick, 3 dotted, 4 keep. States 0 to
// 3 are also the sheet's style codes, so this order cannot change without changing KindOf and the
// preview.
constexpr int kStyleIds[5] = {CBbLineDlg::IDC_NONE, CBbLineDlg::IDC_THIN, CBbLineDlg::IDC_THICK,
                              CBbLineDlg::IDC_DOTTED, CBbLineDlg::IDC_KEEP};

// A swatch painted white with "保持原状" when no colour is set.
void PaintSwatch(QPainter& p, const QRect& area, bool set, std::uint32_t color) {
  const QRect r = area.adjusted(2, 2, -2, -2);
  if (!set) {
    p.fillRect(r, Qt::white);
    p.setPen(Qt::black);
    p.drawText(r.adjusted(1, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("保持原状"));
  } else {
    p.fillRect(r, ToColor(color));
  }
}
}  // namespace

// Turns the range's lines into one state and one colour per line type. The flags in `same` tell
// whether a property is equal over the whole range; where it is not, the dialog starts with "keep"
// so that confirming without a choice leaves the cells as they are.
CBbLineDlg::CBbLineDlg(const CQzrnDoc::RangeLines& v, const CQzrnDoc::RangeLineFlags& same, QWidget* parent)
    : CQzDlg(IDD, parent, 128) {
  // A mixed style, or a code outside 0 to 3, becomes the keep state.
  auto state = [](bool uniform, int style) { return !uniform || style < 0 || style > 3 ? kStateKeep : style; };
  for (int t = 0; t < 4; ++t) {
    const int side = kSideOfType[t];
    m_state[static_cast<std::size_t>(t)] = state(same.styles[side], v.styles[side]);
    // The colour is copied even when it is not uniform; m_colorSet decides whether it counts.
    m_colors[static_cast<std::size_t>(t)] = static_cast<std::uint32_t>(v.colors[side]);
    m_colorSet[static_cast<std::size_t>(t)] = same.colors[side];
  }
  m_state[4] = state(same.inner, v.inner);
  m_colors[4] = static_cast<std::uint32_t>(v.innerColor);
  m_colorSet[4] = same.innerColor;
  m_bk = static_cast<std::uint32_t>(v.bk);
  m_bkSet = same.bk;

  setWindowTitle(QStringLiteral("表线设置"));
  SetDialogFont(kFace, 9);
  SetDialogSize(262, 152);
  AddGroup(-1, QStringLiteral("表线位置"), 7, 4, 62, 112);
  const char* typeNames[5] = {"外框上边", "外框下边", "外框左边", "外框右边", "网格线"};
  for (int t = 0; t < 5; ++t) {
    auto* b = new QPushButton(QString::fromUtf8(typeNames[t]));
    b->setCheckable(true);
    AddControl(kTypeIds[t], b, 13, 16 + t * 19, 50, 15);
  }
  AddGroup(-1, QStringLiteral("表线形式"), 75, 4, 62, 112);
  const char* styleNames[5] = {"无  线", "细实线", "粗实线", "虚  线", "保持原状"};
  std::vector<QRadioButton*> styleGroup;
  for (int s = 0; s < 5; ++s) {
    QRadioButton* r = AddRadio(kStyleIds[s], QString::fromUtf8(styleNames[s]), 82, 18 + s * 19, 52, 12);
    // Automatic exclusion is off because DoDataExchange sets and clears the five buttons one by
    // one, and Qt refuses to clear the checked button of an exclusive group.
    r->setAutoExclusive(false);
    styleGroup.push_back(r);
  }
  new CQzRadioArrowKeys(this, styleGroup);
  AddLabel(-1, QStringLiteral("线条颜色"), 145, 6, 40, 10);
  // The selected type is read at each paint, so this one swatch serves all five line types.
  // SelectType has to repaint it for that reason.
  AddControl(IDC_LINE_SWATCH,
             new PaintArea([this](QPainter& p, const QRect& r) {
               const auto t = static_cast<std::size_t>(m_nType);
               PaintSwatch(p, r, m_colorSet[t], m_colors[t]);
             }),
             145, 17, 40, 14);
  auto* lineButton = new QToolButton;
  lineButton->setArrowType(Qt::DownArrow);
  AddControl(IDC_LINE_COLOR, lineButton, 186, 17, 11, 14);
  AddLabel(-1, QStringLiteral("背景颜色"), 204, 6, 40, 10);
  AddControl(IDC_BK_SWATCH,
             new PaintArea([this](QPainter& p, const QRect& r) { PaintSwatch(p, r, m_bkSet, m_bk); }), 204,
             17, 40, 14);
  auto* bkButton = new QToolButton;
  bkButton->setArrowType(Qt::DownArrow);
  AddControl(IDC_BK_COLOR, bkButton, 245, 17, 11, 14);
  AddGroup(-1, QStringLiteral("预览"), 145, 36, 111, 80);
  AddControl(IDC_PREVIEW, new PaintArea([this](QPainter& p, const QRect& r) { DrawPreview(p, r); }), 150, 47,
             101, 64);
  AddButton(IDOK, QStringLiteral("确定"), 145, 128, 50, 14, true);
  AddButton(IDCANCEL, QStringLiteral("取消"), 206, 128, 50, 14);
}

bool CBbLineDlg::OnInitDialog() {
  CQzDlg::OnInitDialog();
  SelectType(m_nType);
  return true;
}

// Line type and style buttons are looked up in their tables, and the position found is the type or
// state itself. Ids that belong to neither table nor to the colour buttons go on to the base
// class.
bool CBbLineDlg::OnCommand(int id) {
  for (int i = 0; i < 5; ++i) {
    if (id == kTypeIds[i]) {
      SelectType(i);
      return true;
    }
    if (id == kStyleIds[i]) {
      SelectStyle(i);
      return true;
    }
  }
  if (id == IDC_LINE_COLOR || id == IDC_BK_COLOR) {
    OpenColorPopup(id == IDC_BK_COLOR);
    return true;
  }
  return CQzDlg::OnCommand(id);
}

void CBbLineDlg::DoDataExchange(bool save) {
  CQzDlg::DoDataExchange(save);
  // Nothing is read back on saving: clicks have already stored their choice in m_nType and
  // m_state. Only the direction from members to buttons does any work.
  if (save) return;
  for (int t = 0; t < 5; ++t)
    if (auto* b = Item<QPushButton>(kTypeIds[t])) b->setChecked(t == m_nType);
  const int state = m_state[static_cast<std::size_t>(m_nType)];
  for (int s = 0; s < 5; ++s)
    if (auto* r = Item<QRadioButton>(kStyleIds[s])) r->setChecked(s == state);
}

void CBbLineDlg::SelectType(int type) {
  if (type < 0 || type > 4) return;
  // The type is stored before UpdateData, because DoDataExchange picks the style button from the
  // state of m_nType.
  m_nType = type;
  UpdateData(false);
  RefreshSwatches();
}

// Sets the style of the selected line type only; the other four keep theirs.
void CBbLineDlg::SelectStyle(int state) {
  if (state < 0 || state > 4) return;
  int& current = m_state[static_cast<std::size_t>(m_nType)];
  const bool changed = current != state;
  current = state;
  // The buttons are set again even when the state is unchanged, since a click on the button
  // already checked has just unchecked it.
  UpdateData(false);
  if (changed) RefreshSwatches();
}

// With `chosen` false the colour goes back to "keep" and the old value stays stored but unused.
// The background belongs to the whole range, while a line colour belongs to the selected type.
void CBbLineDlg::TakeColor(bool background, bool chosen, std::uint32_t color) {
  if (background) {
    m_bkSet = chosen;
    if (chosen) m_bk = color;
  } else {
    const auto t = static_cast<std::size_t>(m_nType);
    m_colorSet[t] = chosen;
    if (chosen) m_colors[t] = color;
  }
  RefreshSwatches();
}

void CBbLineDlg::OpenColorPopup(bool background) {
  const int swatchId = background ? IDC_BK_SWATCH : IDC_LINE_SWATCH;
  QWidget* swatch = GetDlgItem(swatchId);
  const auto t = static_cast<std::size_t>(m_nType);
  const bool set = background ? m_bkSet : m_colorSet[t];
  // kQzNoColor tells the popup that there is no current colour, as opposed to black, which is the
  // valid value 0.
  const std::uint32_t current = !set ? kQzNoColor : background ? m_bk : m_colors[t];
  const QPoint bottomLeft = swatch->mapToGlobal(QPoint(0, swatch->height()));
  CQzColorPopup popup(current, bottomLeft.x(), bottomLeft.y(), swatch->height(), this);
  // A cancelled popup leaves both the colour and its flag as they were.
  if (popup.DoModal() != IDOK) return;
  TakeColor(background, popup.m_bChosen, popup.m_crResult);
}

void CBbLineDlg::RefreshSwatches() {
  for (int id : {IDC_LINE_SWATCH, IDC_BK_SWATCH, IDC_PREVIEW})
    if (QWidget* w = GetDlgItem(id)) w->update();
}

// Gives the style code for states 0 to 3, and -1 for keep, which GetResult turns into a cleared
// flag.
int CBbLineDlg::KindOf(int state) { return state >= 0 && state <= 3 ? state : -1; }

// Writes the choices back in the sheet's side order. With the top line set to thick, type 0 has
// state 2 and maps to side 1, giving v.styles[1] = 2 and set.styles[1] = true. With keep the style
// is -1 and the flag false. Colours are copied whether or not they are set, so a caller must look
// at the flags before using a value.
void CBbLineDlg::GetResult(CQzrnDoc::RangeLines& v, CQzrnDoc::RangeLineFlags& set) const {
  // Both results are reset first, so nothing the caller had in them is left over.
  v = CQzrnDoc::RangeLines{};
  set = CQzrnDoc::RangeLineFlags{};
  for (int t = 0; t < 4; ++t) {
    const int side = kSideOfType[t];
    const auto i = static_cast<std::size_t>(t);
    v.styles[side] = KindOf(m_state[i]);
    set.styles[side] = v.styles[side] >= 0;
    v.colors[side] = static_cast<std::int32_t>(m_colors[i]);
    set.colors[side] = m_colorSet[i];
  }
  v.inner = KindOf(m_state[4]);
  set.inner = v.inner >= 0;
  v.innerColor = static_cast<std::int32_t>(m_colors[4]);
  set.innerColor = m_colorSet[4];
  v.bk = static_cast<std::int32_t>(m_bk);
  set.bk = m_bkSet;
}

void CBbLineDlg::DrawPreview(QPainter& p, const QRect& area) const {
  QRect r = area.adjusted(2, 2, -2, -2);
  p.fillRect(r, palette().color(QPalette::Window));
  r.adjust(20, 10, -20, -10);
  p.fillRect(r, m_bkSet ? ToColor(m_bk) : QColor(Qt::white));
  r.adjust(4, 4, -4, -4);
  auto draw = [&](int type, QPoint a, QPoint b) {
    const int state = m_state[static_cast<std::size_t>(type)];
    // State 0 draws nothing. The keep state falls through to a thin solid line, so the preview
    // still shows where such a line would be.
    if (state == 0) return;
    const int width = state == 2 ? 3 : 1;
    // A colour that is kept is previewed in black, as the cells may have several.
    const std::uint32_t color = m_colorSet[static_cast<std::size_t>(type)] ? m_colors[static_cast<std::size_t>(type)] : 0;
    QPen pen(ToColor(color), width, state == 3 ? Qt::DotLine : Qt::SolidLine);
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    // The shift is 1 for the three-pixel line and 0 for the others, by integer division, so a
    // thick line is moved one pixel up and to the left.
    const QPoint shift(width / 2, width / 2);
    p.drawLine(a - shift, b - shift);
  };
  const int midX = (r.left() + r.right()) / 2, midY = (r.top() + r.bottom()) / 2;
  // The grid cross comes first, so that the frame lines drawn after it cover its ends.
  draw(4, {midX, r.top()}, {midX, r.bottom()});
  draw(4, {r.left(), midY}, {r.right(), midY});
  draw(2, r.topLeft(), r.bottomLeft());
  draw(0, r.topLeft(), r.topRight());
  draw(3, r.topRight(), r.bottomRight());
  draw(1, r.bottomLeft(), r.bottomRight());
}

// ---- 825 ----------------------------------------------------------------------

CBbRowColDlg::CBbRowColDlg(bool insert, int rows, int cols, int curRow, int curCol, QWidget* parent)
    : CQzDlg(IDD, parent, 128), m_bInsert(insert), m_nRows(rows), m_nCols(cols), m_nCurRow(curRow), m_nCurCol(curCol) {
  setWindowTitle(QStringLiteral("行、栏操作"));
  SetDialogFont(kFace, 9);
  SetDialogSize(232, 74);
  AddLabel(-1, QStringLiteral("从第"), 7, 10, 18, 10);
  AddEdit(IDC_START_ROW, 26, 8, 30, 13)->SetInputType("STRING DIGIT");
  AddSpin(this, IDC_START_ROW_SPIN, 56, 8, 13, [this](bool up) { OnSpin(IDC_START_ROW_SPIN, up); });
  AddLabel(IDC_ROW_LABEL, QString(), 68, 10, 58, 10);
  AddEdit(IDC_ROWS, 130, 8, 30, 13)->SetInputType("STRING DIGIT");
  AddSpin(this, IDC_ROWS_SPIN, 160, 8, 13, [this](bool up) { OnSpin(IDC_ROWS_SPIN, up); });
  AddLabel(-1, QStringLiteral("行"), 172, 10, 12, 10);
  AddLabel(-1, QStringLiteral("从第"), 7, 30, 18, 10);
  AddColumnEdit(this, IDC_START_COL, 26, 28, 30, 13);
  AddSpin(this, IDC_START_COL_SPIN, 56, 28, 13, [this](bool up) { OnSpin(IDC_START_COL_SPIN, up); });
  AddLabel(IDC_COL_LABEL, QString(), 68, 30, 58, 10);
  AddEdit(IDC_COLS, 130, 28, 30, 13)->SetInputType("STRING DIGIT");
  AddSpin(this, IDC_COLS_SPIN, 160, 28, 13, [this](bool up) { OnSpin(IDC_COLS_SPIN, up); });
  AddLabel(-1, QStringLiteral("栏"), 172, 30, 12, 10);
  AddButton(IDOK, QStringLiteral("确定"), 120, 52, 50, 14, true);
  AddButton(IDCANCEL, QStringLiteral("取消"), 175, 52, 50, 14);
}

bool CBbRowColDlg::OnInitDialog() {
  CQzDlg::OnInitDialog();
  SetDlgItemText(IDC_ROW_LABEL, m_bInsert ? "行处开始增加" : "行处开始删除");
  SetDlgItemText(IDC_COL_LABEL, m_bInsert ? "栏处开始增加" : "栏处开始删除");
  // The current cell is passed in zero-based: row 4 is shown as 5, and column 0 as its letter.
  SetDlgItemText(IDC_START_ROW, std::to_string(m_nCurRow + 1));
  SetDlgItemText(IDC_START_COL, ColumnLetters(m_nCurCol));
  // Counts start at zero, which CheckData accepts, so filling in just the rows leaves the columns
  // alone.
  SetDlgItemText(IDC_ROWS, "0");
  SetDlgItemText(IDC_COLS, "0");
  GotoDlgCtrl(IDC_START_ROW);
  // Returns false because the focus has been placed here; the other dialogs in these sources leave
  // the focus alone and return true.
  return false;
}

// Empty or unreadable text gives -1 for a start position, which CheckData refuses, but 0 for a
// count, which it accepts as nothing to do.
void CBbRowColDlg::ReadValues() {
  m_nStartRow = TypedFieldInt(GetDlgItemText(IDC_START_ROW)) - 1;
  m_nStartCol = ColumnOf(GetDlgItemText(IDC_START_COL));
  m_nRowCount = TypedFieldInt(GetDlgItemText(IDC_ROWS));
  m_nColCount = TypedFieldInt(GetDlgItemText(IDC_COLS));
}

bool CBbRowColDlg::OnSpin(int spinId, bool up) {
  // The fields are read again before the step, so the arrows go on from what the user has typed
  // and not from the last stored value.
  ReadValues();
  const int d = up ? 1 : -1;
  auto step = [&](int value, int lo, int hi, int field, bool letters) {
    const int next = value + d;
    // A step that would leave the limits beeps and keeps the text. With 10 rows and "10" in the
    // start row, up gives 11 and is refused.
    if (next < lo || next > hi) {
      QApplication::beep();
      return false;
    }
    SetDlgItemText(field, letters ? ColumnLetters(next) : std::to_string(letters ? next : next));
    return true;
  };
  switch (spinId) {
    case IDC_START_ROW_SPIN: return step(m_nStartRow + 1, 1, m_nRows, IDC_START_ROW, false);
    // Columns are stepped as zero-based numbers and turned into letters only for display, while
    // rows are stepped in their one-based form.
    case IDC_START_COL_SPIN: return step(m_nStartCol, 0, m_nCols - 1, IDC_START_COL, true);
    case IDC_ROWS_SPIN: return step(m_nRowCount, 0, kQzrnMaxRows - m_nRows, IDC_ROWS, false);
    case IDC_COLS_SPIN: return step(m_nColCount, 0, kQzrnMaxCols - m_nCols, IDC_COLS, false);
    default: return false;
  }
}

// Reports the first fault found and puts the focus on its field. The start positions are tested
// before the counts, because the limit for deleting is reckoned from the start.
bool CBbRowColDlg::CheckData() {
  ReadValues();
  const char* error = nullptr;
  int focus = 0;
  // One past the last row is accepted: with 10 rows, a typed 11 gives m_nStartRow 10, and inserted
  // rows then begin after the last one. The column test allows the same.
  if (m_nStartRow < 0 || m_nStartRow > m_nRows) {
    error = "开始行不合理！", focus = IDC_START_ROW;
  } else if (m_nStartCol < 0 || m_nStartCol > m_nCols) {
    error = "开始栏不合理！", focus = IDC_START_COL;
  } else if (m_bInsert && (m_nRowCount < 0 || m_nRowCount > kQzrnMaxRows - m_nRows)) {
    error = "企图增加的行数太多！", focus = IDC_ROWS;
  } else if (m_bInsert && (m_nColCount < 0 || m_nColCount > kQzrnMaxCols - m_nCols)) {
    error = "企图增加的栏数太多！", focus = IDC_COLS;
  } else if (!m_bInsert && (m_nRowCount < 0 || m_nRowCount > m_nRows - m_nStartRow)) {
    // Deleting may reach the last row but not beyond. With 10 rows and a typed start of 8,
    // m_nStartRow is 7 and at most 3 rows can go.
    error = "企图删除的行数太多！", focus = IDC_ROWS;
  } else if (!m_bInsert && (m_nColCount < 0 || m_nColCount > m_nCols - m_nStartCol)) {
    error = "企图删除的栏数太多！", focus = IDC_COLS;
  }
  if (!error) return true;
  platform::messageBox(error, kQzMessageCaption, platform::MsgButtons::Ok, platform::MsgIcon::Warning);
  GotoDlgCtrl(focus);
  return false;
}

// ---- 826 ----------------------------------------------------------------------

namespace {
// Codes of the four vertical choices in button order. The last one is 4, not 3, so the button
// position cannot be stored directly.
constexpr int kVertCodes[4] = {0, 1, 2, 4};
}

CBbAlignDlg::CBbAlignDlg(int h, int v, bool uniformH, bool uniformV, bool several, QWidget* parent)
    : CQzDlg(IDD, parent, 128), m_nHorz(h), m_nVert(v), m_bApplyHorz(uniformH), m_bApplyVert(uniformV),
      m_bSeveral(several) {
  setWindowTitle(QStringLiteral("对齐格式"));
  SetDialogFont(kFace, 9);
  SetDialogSize(200, 124);
  AddGroup(-1, QStringLiteral("水平对齐"), 7, 4, 122, 90);
  const char* horz[8] = {"居左(&A)", "居右(&B)", "居中(&C)", "分散(&D)",
                         "跨栏居左(&E)", "跨栏居右(&F)", "跨栏居中(&G)", "跨栏分散(&H)"};
  for (int i = 0; i < 8; ++i)
    AddRadio(IDC_H_FIRST + i, QString::fromUtf8(horz[i]), i < 4 ? 14 : 66, 17 + (i % 4) * 18, i < 4 ? 46 : 60, 12)
        ->setAutoExclusive(false);
  AddGroup(-1, QStringLiteral("垂直对齐"), 135, 4, 58, 90);
  const char* vert[4] = {"居中(&I)", "靠下(&J)", "靠上(&K)", "跨行(&L)"};
  for (int i = 0; i < 4; ++i)
    AddRadio(IDC_V_FIRST + i, QString::fromUtf8(vert[i]), 142, 17 + i * 18, 46, 12)->setAutoExclusive(false);
  // The arrow keys choose within each group as they move.
  std::vector<QRadioButton*> horzGroup, vertGroup;
  // The loops count on consecutive ids, with the four vertical ones directly after the eight
  // horizontal ones; ShowChecks and OnCommand depend on the same numbering.
  for (int id = IDC_H_FIRST; id <= IDC_H_LAST; ++id) horzGroup.push_back(Item<QRadioButton>(id));
  for (int id = IDC_V_FIRST; id <= IDC_V_LAST; ++id) vertGroup.push_back(Item<QRadioButton>(id));
  new CQzRadioArrowKeys(this, horzGroup);
  new CQzRadioArrowKeys(this, vertGroup);
  AddButton(IDOK, QStringLiteral("确定"), 88, 102, 50, 14, true);
  AddButton(IDCANCEL, QStringLiteral("取消"), 143, 102, 50, 14);
}

bool CBbAlignDlg::OnInitDialog() {
  CQzDlg::OnInitDialog();
  m_checks.fill(false);
  const bool uh = m_bApplyHorz, uv = m_bApplyVert;
  // A direction that differs among the cells becomes -1 and gets no ticked button, which CheckData
  // recognises as "not chosen".
  if (!uh) m_nHorz = -1;
  if (!uv) m_nVert = -1;
  // Values outside 0 to 6 fall to the last horizontal button. Vertical values outside 0 to 2,
  // including the stored code 4, fall to button 3, which kVertCodes turns back into 4.
  if (uh) m_checks[static_cast<std::size_t>(m_nHorz >= 0 && m_nHorz <= 6 ? m_nHorz : 7)] = true;
  if (uv) m_checks[static_cast<std::size_t>(8 + (m_nVert >= 0 && m_nVert <= 2 ? m_nVert : 3))] = true;
  ShowChecks();
  if (m_bSeveral)
    for (int id : {1045, 1046, 1047, 1048, 1052}) EnableDlgItem(id, false);
  return true;
}

// Makes the buttons follow m_checks, where entries 0 to 7 are horizontal and 8 to 11 vertical.
void CBbAlignDlg::ShowChecks() {
  for (int i = 0; i < 12; ++i)
    if (auto* r = Item<QRadioButton>(IDC_H_FIRST + i)) r->setChecked(m_checks[static_cast<std::size_t>(i)]);
}

bool CBbAlignDlg::OnCommand(int id) {
  if (id >= IDC_H_FIRST && id <= IDC_V_LAST) {
    const int i = id - IDC_H_FIRST;
    // Only the clicked button's own group is rewritten. Clicking the second vertical button gives
    // i = 9, so entries 8 to 11 are set with just 9 true, and the horizontal choice stays.
    const int lo = i < 8 ? 0 : 8, hi = i < 8 ? 8 : 12;
    for (int k = lo; k < hi; ++k) m_checks[static_cast<std::size_t>(k)] = k == i;
    ShowChecks();
    return true;
  }
  return CQzDlg::OnCommand(id);
}

// Turns the ticked buttons back into codes. In a direction with nothing ticked the value stays -1
// and its apply flag stays false, so the cells keep their different alignments; picking a button
// there turns the flag on. This check refuses nothing.
bool CBbAlignDlg::CheckData() {
  for (int i = 0; i < 8; ++i)
    if (m_checks[static_cast<std::size_t>(i)]) {
      m_nHorz = i;
      break;
    }
  for (int i = 0; i < 4; ++i)
    if (m_checks[static_cast<std::size_t>(8 + i)]) m_nVert = kVertCodes[i];
  m_bApplyHorz = m_bApplyHorz || (m_nHorz >= 0 && m_nHorz <= 7);
  m_bApplyVert = m_bApplyVert || m_nVert == 0 || m_nVert == 1 || m_nVert == 2 || m_nVert == 4;
  return true;
}

// ---- 829 ----------------------------------------------------------------------

CBbSizeDlg::CBbSizeDlg(const QzRect& range, int width, int height, bool sameWidth, bool sameHeight,
                       std::vector<std::int32_t> heights, std::vector<std::int32_t> widths, int rows, int cols,
                       QWidget* parent)
    : CQzDlg(IDD, parent, 128), m_range(range), m_nWidth(width), m_nHeight(height), m_bSameWidth(sameWidth),
      m_bSameHeight(sameHeight), m_heights(std::move(heights)), m_widths(std::move(widths)), m_nRows(rows),
      m_nCols(cols) {
  setWindowTitle(QStringLiteral("行高列宽设置"));
  SetDialogFont(kFace, 9);
  SetDialogSize(250, 134);
  auto group = [this](int x, const QString& title, int keepId, const QString& keep, int countId, int sumId,
                      const QString& countLabel, const QString& sumLabel) {
    AddGroup(-1, title, x, 4, 115, 104);
    QRadioButton* r = AddRadio(keepId, keep, x + 7, 15, 100, 12);
    // Automatic exclusion is off because this lone radio button works as a switch: OnCommand must
    // be able to clear it on a second click.
    r->setAutoExclusive(false);
    AddLabel(-1, countLabel, x + 7, 78, 44, 10);
    AddLabel(countId, QString(), x + 52, 78, 55, 10);
    AddLabel(-1, sumLabel, x + 7, 92, 44, 10);
    AddLabel(sumId, QString(), x + 52, 92, 55, 10);
  };
  group(7, QStringLiteral("行高"), IDC_KEEP_HEIGHT, QStringLiteral("行高保持原状"), IDC_ROW_COUNT,
        IDC_SUM_HEIGHTS, QStringLiteral("总行数："), QStringLiteral("总高度："));
  group(128, QStringLiteral("栏宽"), IDC_KEEP_WIDTH, QStringLiteral("栏宽保持原状"), IDC_COL_COUNT,
        IDC_SUM_WIDTHS, QStringLiteral("总栏数："), QStringLiteral("总宽度："));
  auto field = [this](int x, int y, const QString& label, int id, int spin, bool letters) {
    AddLabel(-1, label, x, y + 2, 44, 10);
    CQzEdit* e = letters ? AddColumnEdit(this, id, x + 46, y, 40, 13) : AddEdit(id, x + 46, y, 40, 13);
    // Lets eventFilter see when the field loses the focus.
    e->installEventFilter(this);
    AddSpin(this, spin, x + 86, y, 13, [this, spin](bool up) { OnSpin(spin, up); });
  };
  field(14, 30, QStringLiteral("开始行："), IDC_START_ROW, IDC_START_ROW_SPIN, false);
  field(14, 46, QStringLiteral("终止行："), IDC_END_ROW, IDC_END_ROW_SPIN, false);
  field(14, 62, QStringLiteral("行高(毫米)："), IDC_HEIGHT, IDC_HEIGHT_SPIN, false);
  field(135, 30, QStringLiteral("开始栏："), IDC_START_COL, IDC_START_COL_SPIN, true);
  field(135, 46, QStringLiteral("终止栏："), IDC_END_COL, IDC_END_COL_SPIN, true);
  field(135, 62, QStringLiteral("栏宽(毫米)："), IDC_WIDTH, IDC_WIDTH_SPIN, false);
  AddButton(IDOK, QStringLiteral("确定"), 138, 114, 50, 14, true);
  AddButton(IDCANCEL, QStringLiteral("取消"), 193, 114, 50, 14);
}

bool CBbSizeDlg::OnInitDialog() {
  CQzDlg::OnInitDialog();
  // The opening values are saved before SetKeep needs them. ReadValues later overwrites m_range,
  // m_nWidth and m_nHeight, so these copies are what SetKeep can restore.
  m_savedRange = m_range;
  m_nSavedWidth = m_nWidth;
  m_nSavedHeight = m_nHeight;
  SetDlgItemText(IDC_ROW_COUNT, std::to_string(m_nRows) + " 行");
  SetDlgItemText(IDC_COL_COUNT, std::to_string(m_nCols) + " 栏");
  long long sumH = 0, sumW = 0;
  for (std::int32_t h : m_heights) sumH += h;
  for (std::int32_t w : m_widths) sumW += w;
  char buf[48];
  // Sizes are tenths of a millimetre, which is a hundredth of a centimetre: a sum of 2970 shows as
  // 29.7.
  std::snprintf(buf, sizeof buf, "%.1f厘米", static_cast<double>(sumH) * 0.01);
  SetDlgItemText(IDC_SUM_HEIGHTS, buf);
  std::snprintf(buf, sizeof buf, "%.1f厘米", static_cast<double>(sumW) * 0.01);
  SetDlgItemText(IDC_SUM_WIDTHS, buf);
  SetKeep(true, !m_bSameHeight);
  SetKeep(false, !m_bSameWidth);
  // Runs after SetKeep, which has just emptied the fields. Mixed heights beside uniform widths
  // show 8.0, and mixed widths beside uniform heights show 20.0; when both are mixed the fields
  // stay blank. The shown size is not applied while keep is on, because ReadValues then clears the
  // set flag.
  if (!m_bSameHeight) SetDlgItemText(IDC_HEIGHT, m_bSameWidth ? Mm(80) : std::string());
  if (!m_bSameWidth) SetDlgItemText(IDC_WIDTH, m_bSameHeight ? Mm(200) : std::string());
  return true;
}

// Switches one half of the dialog, rows or columns, between keeping and setting. Keeping disables
// and empties its fields; setting enables them and fills in the opening range and size, so
// anything typed before the switch is lost.
void CBbSizeDlg::SetKeep(bool height, bool keep) {
  (height ? m_bKeepHeight : m_bKeepWidth) = keep;
  if (auto* r = Item<QRadioButton>(height ? IDC_KEEP_HEIGHT : IDC_KEEP_WIDTH)) r->setChecked(keep);
  // Fields and their arrows alternate, so the even positions are the text fields. The loop that
  // clears text steps by two for that reason.
  const int ids[2][6] = {{IDC_START_ROW, IDC_START_ROW_SPIN, IDC_END_ROW, IDC_END_ROW_SPIN, IDC_HEIGHT, IDC_HEIGHT_SPIN},
                         {IDC_START_COL, IDC_START_COL_SPIN, IDC_END_COL, IDC_END_COL_SPIN, IDC_WIDTH, IDC_WIDTH_SPIN}};
  for (int id : ids[height ? 0 : 1]) EnableDlgItem(id, !keep);
  if (keep) {
    for (int i = 0; i < 6; i += 2) SetDlgItemText(ids[height ? 0 : 1][i], std::string());
    return;
  }
  if (height) {
    SetDlgItemText(IDC_START_ROW, std::to_string(m_savedRange.top + 1));
    SetDlgItemText(IDC_END_ROW, std::to_string(m_savedRange.bottom + 1));
    SetDlgItemText(IDC_HEIGHT, Mm(m_nSavedHeight));
  } else {
    SetDlgItemText(IDC_START_COL, ColumnLetters(m_savedRange.left));
    SetDlgItemText(IDC_END_COL, ColumnLetters(m_savedRange.right));
    SetDlgItemText(IDC_WIDTH, Mm(m_nSavedWidth));
  }
}

bool CBbSizeDlg::OnCommand(int id) {
  if (id == IDC_KEEP_HEIGHT || id == IDC_KEEP_WIDTH) {
    const bool height = id == IDC_KEEP_HEIGHT;
    SetKeep(height, !(height ? m_bKeepHeight : m_bKeepWidth));
    return true;
  }
  return CQzDlg::OnCommand(id);
}

// Moves the fields into the result members. In a half that is kept the fields are blank, so its
// range ends become -1; m_bSetWidths and m_bSetHeights tell which parts of the result count.
void CBbSizeDlg::ReadValues() {
  m_range.left = ColumnOf(GetDlgItemText(IDC_START_COL));
  m_range.top = TypedFieldInt(GetDlgItemText(IDC_START_ROW)) - 1;
  m_range.right = ColumnOf(GetDlgItemText(IDC_END_COL));
  m_range.bottom = TypedFieldInt(GetDlgItemText(IDC_END_ROW)) - 1;
  // Tenths of a millimetre; rounded so that a typed 200.1 reads 2001.
  m_nWidth = static_cast<int>(TypedFieldNumber(GetDlgItemText(IDC_WIDTH)) * 10 + 1e-6);
  // Digits beyond tenths are cut off, so a typed 20.57 is stored as 205.
  m_nHeight = static_cast<int>(TypedFieldNumber(GetDlgItemText(IDC_HEIGHT)) * 10 + 1e-6);
  m_bSetWidths = !m_bKeepWidth;
  m_bSetHeights = !m_bKeepHeight;
}

bool CBbSizeDlg::OnSpin(int spinId, bool up) {
  const int d = up ? 1 : -1;
  auto refuse = [] {
    QApplication::beep();
    return false;
  };
  switch (spinId) {
    case IDC_START_ROW_SPIN:
    case IDC_END_ROW_SPIN: {
      const int field = spinId == IDC_START_ROW_SPIN ? IDC_START_ROW : IDC_END_ROW;
      const int next = TypedFieldInt(GetDlgItemText(field)) + d;
      if (next < 1 || next > m_nRows) return refuse();
      SetDlgItemText(field, std::to_string(next));
      return true;
    }
    case IDC_START_COL_SPIN:
    case IDC_END_COL_SPIN: {
      const int field = spinId == IDC_START_COL_SPIN ? IDC_START_COL : IDC_END_COL;
      // A blank column field reads as -1, so the first step up lands on column 0 and a step down
      // is refused.
      const int next = ColumnOf(GetDlgItemText(field)) + d;
      if (next < 0 || next > m_nCols - 1) return refuse();
      SetDlgItemText(field, ColumnLetters(next));
      return true;
    }
    case IDC_HEIGHT_SPIN:
    case IDC_WIDTH_SPIN: {
      const int field = spinId == IDC_HEIGHT_SPIN ? IDC_HEIGHT : IDC_WIDTH;
      const double value = TypedFieldNumber(GetDlgItemText(field));
      if (up ? !(value < 200) : !(value > 0.00001)) return refuse();
      // Steps by a tenth and rounds in one go, since the cast cuts off the fraction. From 8.0, up
      // gives 81.5, cut to 81 and shown as 8.1; down gives 79.5, cut to 79 and shown as 7.9.
      SetDlgItemText(field, Mm(static_cast<int>(value * 10 + (up ? 1.5 : -0.5))));
      return true;
    }
    default: return false;
  }
}

// Beeps when a field is left with a value out of range, but lets the focus go; the refusal comes
// from CheckData. Blank text does not beep, and the event goes on to the base class either way.
bool CBbSizeDlg::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusOut) {
    const int id = GetDlgCtrlID(qobject_cast<QWidget*>(watched));
    const std::string text = GetDlgItemText(id);
    bool bad = false;
    if (id == IDC_START_ROW || id == IDC_END_ROW) {
      const int v = TypedFieldInt(text);
      bad = !text.empty() && (v < 1 || v > m_nRows);
    } else if (id == IDC_START_COL || id == IDC_END_COL) {
      const int v = ColumnOf(text);
      bad = !text.empty() && (v < 0 || v > m_nCols - 1);
    } else if (id == IDC_HEIGHT || id == IDC_WIDTH) {
      const double v = TypedFieldNumber(text);
      bad = !text.empty() && (v < 0 || v > 200);
    }
    if (bad) QApplication::beep();
  }
  return CQzDlg::eventFilter(watched, event);
}

bool CBbSizeDlg::CheckData() {
  ReadValues();
  // With both halves kept there is nothing to apply, and the blank fields must not be taken for
  // errors.
  if (!m_bSetWidths && !m_bSetHeights) return true;
  const bool rowsOk = m_range.top <= m_range.bottom && m_range.top >= 0 && m_range.bottom <= m_nRows - 1;
  const bool colsOk = m_range.left <= m_range.right && m_range.left >= 0 && m_range.right <= m_nCols - 1;
  // The limit of 2000 tenths is the 200 millimetres at which the arrows stop. Zero is allowed.
  const bool widthOk = m_nWidth >= 0 && m_nWidth <= 2000;
  const bool heightOk = m_nHeight >= 0 && m_nHeight <= 2000;
  const char* error = nullptr;
  int focus = 0;
  // Only the halves being set are tested, because a kept half holds -1 in its range. When both are
  // set, a bad width or height shares one message and the focus goes to the height.
  if (m_bSetWidths && m_bSetHeights) {
    if (!rowsOk) error = "开始行或终止行不合理！", focus = IDC_START_ROW;
    else if (!colsOk) error = "开始栏或终止栏不合理！", focus = IDC_START_COL;
    else if (!widthOk || !heightOk) error = "行高或栏宽不合理！", focus = IDC_HEIGHT;
  } else if (m_bSetWidths) {
    if (!colsOk) error = "开始栏或终止栏不合理！", focus = IDC_START_COL;
    else if (!widthOk) error = "栏宽不合理！", focus = IDC_WIDTH;
  } else {
    if (!rowsOk) error = "开始行或终止行不合理！", focus = IDC_START_ROW;
    else if (!heightOk) error = "行高不合理！", focus = IDC_HEIGHT;
  }
  if (!error) return true;
  const platform::Application* app = platform::Application::instance();
  platform::messageBox(error, app ? app->title() : std::string(), platform::MsgButtons::Ok);
  GotoDlgCtrl(focus);
  return false;
}

// ---- 833 ----------------------------------------------------------------------

CBbNumFormatDlg::CBbNumFormatDlg(int minimum, int decimals, bool uniform, QWidget* parent)
    : CQzDlg(IDD, parent, 128), m_nMin(minimum), m_nDec(decimals), m_bUniform(uniform), m_bKeep(!uniform),
      m_bText(minimum < 0) {
  for (int i = 0; i < 7; ++i) m_texts[static_cast<std::size_t>(i)] = std::to_string(i) + " 位小数";
  // A negative minimum marks text cells. It is replaced by zeros so that the arrows and m_texts
  // have valid numbers if the user switches to the number type.
  if (m_bText) m_nMin = m_nDec = 0;
  // Establishes 0 <= m_nMin <= m_nDec <= 6, which OnSpin keeps and the indexing of m_texts needs.
  // The minimum is clamped first because it is the lower bound of the second clamp: 3 and 2 become
  // 3 and 3.
  m_nMin = std::clamp(m_nMin, 0, 6);
  m_nDec = std::clamp(m_nDec, m_nMin, 6);
  setWindowTitle(QString::fromUtf8(kQzMessageCaption));
  SetDialogFont(kFace, 9);
  SetDialogSize(226, 150);
  QLabel* heading = AddLabel(-1, QStringLiteral("单 元 数 据 格 式"), 7, 6, 212, 14, Qt::AlignCenter);
  QFont f = heading->font();
  f.setBold(true);
  f.setPointSize(f.pointSize() + 3);
  heading->setFont(f);
  AddGroup(-1, QStringLiteral("类型"), 7, 24, 64, 44);
  AddRadio(IDC_NUMBER, QStringLiteral("数值型"), 14, 36, 50, 12);
  AddRadio(IDC_TEXT, QStringLiteral("文字型"), 14, 51, 50, 12);
  new CQzRadioArrowKeys(this, {Item<QRadioButton>(IDC_NUMBER), Item<QRadioButton>(IDC_TEXT)});
  AddLabel(-1, QStringLiteral("至少保留"), 80, 29, 38, 10);
  QLineEdit* minEdit = AddEdit(IDC_MIN, 120, 27, 50, 13);
  // The fields take no typing and no focus: their arrows take the keys.
  auto addKeySpin = [this](int spinId, int y) {
    auto* arrows = new KeySpinArrows;
    AddControl(spinId, arrows, 170, y, 9, 13);
    connect(arrows, &CQzSpinArrows::stepped, this, [this, spinId](bool up) { OnSpin(spinId, up); });
  };
  addKeySpin(IDC_MIN_SPIN, 27);
  AddLabel(-1, QStringLiteral("最多保留"), 80, 47, 38, 10);
  QLineEdit* maxEdit = AddEdit(IDC_MAX, 120, 45, 50, 13);
  addKeySpin(IDC_MAX_SPIN, 45);
  for (QLineEdit* e : {minEdit, maxEdit}) {
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
  }
  AddCheck(IDC_KEEP, QStringLiteral("保持原状"), 184, 37, 40, 12);
  AddGroup(-1, QStringLiteral("示例"), 7, 72, 212, 52);
  AddControl(IDC_PREVIEW, new PaintArea([this](QPainter& p, const QRect& r) { DrawPreview(p, r); }), 12, 82, 202,
             38);
  AddButton(IDOK, QStringLiteral("确定"), 114, 130, 50, 14, true);
  AddButton(IDCANCEL, QStringLiteral("取消"), 169, 130, 50, 14);
}

bool CBbNumFormatDlg::OnInitDialog() {
  CQzDlg::OnInitDialog();
  Item<QRadioButton>(m_bText ? IDC_TEXT : IDC_NUMBER)->setChecked(true);
  // With mixed formats the two fields stay blank until keep is switched off, since no single value
  // would be true of the range.
  if (m_bUniform) {
    SetDlgItemText(IDC_MIN, m_texts[static_cast<std::size_t>(m_nMin)]);
    SetDlgItemText(IDC_MAX, m_texts[static_cast<std::size_t>(m_nDec)]);
  }
  Item<QCheckBox>(IDC_KEEP)->setChecked(m_bKeep);
  EnableSpins();
  return true;
}

void CBbNumFormatDlg::EnableSpins() {
  // Decimals can be changed only for numbers that are not kept as they are. The preview is
  // repainted here too, because callers have often just changed the type.
  const bool on = !m_bText && !m_bKeep;
  EnableDlgItem(IDC_MIN_SPIN, on);
  EnableDlgItem(IDC_MAX_SPIN, on);
  if (QWidget* w = GetDlgItem(IDC_PREVIEW)) w->update();
}

bool CBbNumFormatDlg::OnCommand(int id) {
  if (id == IDC_KEEP) {
    m_bKeep = !m_bKeep;
    // The member decides and the box is set to match it, so the two cannot drift apart whatever
    // the click did to the box.
    Item<QCheckBox>(IDC_KEEP)->setChecked(m_bKeep);
    // Fills the fields that opened blank for a mixed range. From here the stored minimum and
    // maximum are what will be applied.
    if (!m_bKeep) {
      SetDlgItemText(IDC_MIN, m_texts[static_cast<std::size_t>(m_nMin)]);
      SetDlgItemText(IDC_MAX, m_texts[static_cast<std::size_t>(m_nDec)]);
    }
    EnableSpins();
    focusNextChild();
    return true;
  }
  if (id == IDC_NUMBER || id == IDC_TEXT) {
    m_bText = id == IDC_TEXT;
    // One choice of the two: the clicked type stays ticked, the other is cleared.
    Item<QRadioButton>(IDC_NUMBER)->setChecked(!m_bText);
    Item<QRadioButton>(IDC_TEXT)->setChecked(m_bText);
    EnableSpins();
    return true;
  }
  return CQzDlg::OnCommand(id);
}

// Moves one limit without letting it pass the other. With both at 2, up on the minimum and down on
// the maximum are refused with a beep; the maximum has to go up first.
bool CBbNumFormatDlg::OnSpin(int spinId, bool up) {
  int& value = spinId == IDC_MIN_SPIN ? m_nMin : m_nDec;
  const int lo = spinId == IDC_MIN_SPIN ? 0 : m_nMin;
  const int hi = spinId == IDC_MIN_SPIN ? std::min(6, m_nDec) : 6;
  const int next = value + (up ? 1 : -1);
  if (next < lo || next > hi) {
    QApplication::beep();
    return false;
  }
  value = next;
  SetDlgItemText(spinId == IDC_MIN_SPIN ? IDC_MIN : IDC_MAX, m_texts[static_cast<std::size_t>(value)]);
  if (QWidget* w = GetDlgItem(IDC_PREVIEW)) w->update();
  return true;
}

bool CBbNumFormatDlg::CheckData() {
  // Text is handed back as minimum -1 with 0 decimals, the same mark the constructor reads. When
  // keep is on, the members are left alone and m_bKeep tells that they do not count.
  if (!m_bKeep && m_bText) {
    m_nMin = -1;
    m_nDec = 0;
  }
  return true;
}

// Gives the text mark only after CheckData has run; before that the members still hold the number
// limits.
void CBbNumFormatDlg::GetResult(int& minimum, int& decimals) const {
  minimum = m_nMin;
  decimals = m_nDec;
}

std::string CBbNumFormatDlg::FormatSample(int n) const {
  // "123." takes four characters, so n + 4 leaves n decimals: n = 2 gives "123.12". The sample has
  // seven decimals, enough for the largest n, one more than the maximum of 6.
  const std::string sample = std::string("123.1234567").substr(0, static_cast<std::size_t>(n + 4));
  return sample + "-->" + FormatNumber(TypedFieldNumber(sample), 0, m_nMin, m_nDec, 0);
}

// Chooses samples around the two limits, so that the user sees zeros added below the minimum and
// digits dropped above the maximum. There are at most five lines, which is what DrawPreview
// divides its height by.
std::vector<std::string> CBbNumFormatDlg::PreviewLines() const {
  if (m_bText) return {"Ravonel软件公司"};
  std::vector<std::string> lines{"123 --> " + FormatNumber(123, 0, m_nMin, m_nDec, 0)};
  const int mn = m_nMin, dec = m_nDec;
  std::vector<int> ns;
  if (mn == 0 && dec == 0) {
    lines.push_back("123.1 --> 123");
    return lines;
  }
  // Limits 2 and 2 show samples with 2 and 3 decimals; 1 and 2 show 1, 2 and 3; 1 and 4 show 1, 2,
  // 4 and 5; 0 and 3 show 3 and 4. Neighbouring limits have their own case, as the general one
  // would list the maximum twice.
  if (mn == dec) ns = {mn, mn + 1};
  else if (mn > 0 && dec == mn + 1) ns = {mn, dec, dec + 1};
  else if (mn > 0) ns = {mn, mn + 1, dec, dec + 1};
  else ns = {dec, dec + 1};
  for (int n : ns) lines.push_back(FormatSample(n));
  return lines;
}

void CBbNumFormatDlg::DrawPreview(QPainter& p, const QRect& area) const {
  QRect r = area.adjusted(2, 2, -2, -2);
  p.fillRect(r, palette().color(QPalette::Window));
  r.adjust(2, 1, -2, -1);
  // At least one pixel, so that the lines still move down when the area is very small.
  const int lineHeight = std::max(1, r.height() / 5);
  p.setPen(palette().color(QPalette::WindowText));
  int y = r.top();
  for (const std::string& line : PreviewLines()) {
    p.drawText(QRect(r.left(), y, r.width(), lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
               QString::fromStdString(line));
    y += lineHeight;
  }
}
