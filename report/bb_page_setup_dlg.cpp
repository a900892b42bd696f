/*
 * Lets the user set paper size, margins, fixed rows and columns, zoom, page breaks, printing
 * direction and page order, and checks that they agree. Lengths are held in tenths of a
 * millimetre, while the edits show millimetres or centimetres according to m_bUnitMm. OnInitDialog
 * fills the controls from the members. After that the edits lead: a spin click, an edit losing the
 * focus and a repaint of the preview read them back through ReadFields. UpdateTableTexts works
 * from the members alone, so an edit has to be read before it is called. CheckData reads the
 * remaining controls too and stops at the first contradiction.
 */
#include "report/bb_page_setup_dlg.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <utility>

#include "foundation/qz_app_services.h"
#include "foundation/qz_column.h"
#include "platform/services/services.h"
#include "report/qz_rn_data.h"
#include "ui/qz_edit.h"
#include "ui/qz_radio_keys.h"

namespace {

// The format must take exactly one double. Text beyond 63 bytes is cut by snprintf rather than
// written past the buffer.
std::string Format(const char* fmt, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, fmt, v);
  return buf;
}

// The number a text starts with (as atof reads it); 0 when none.
double Number(const std::string& text) {
  // std::stod throws both for a text without a number and for a number beyond a double's range, so
  // both give 0. An empty edit therefore counts as 0 in the arithmetic of the dialog.
  try {
    std::size_t used = 0;
    return std::stod(text, &used);
  } catch (...) {
    return 0.0;
  }
}

// Two small arrow buttons beside an edit; each click is one step.
class SpinButtons : public QWidget {
 public:
  SpinButtons(CBbPageSetupDlg* dlg, int id) {
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    for (bool up : {true, false}) {
      auto* b = new QToolButton(this);
      b->setArrowType(up ? Qt::UpArrow : Qt::DownArrow);
      // Without a focus policy a click leaves the focus in the edit, so stepping does not set off
      // the focus-out check in eventFilter.
      b->setFocusPolicy(Qt::NoFocus);
      b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
      b->setObjectName(up ? "up" : "down");
      // The dialog is the context object of the connection, so the connection ends with it. The id
      // passed on is the spin's own, which OnSpin looks up to find the edit.
      QObject::connect(b, &QToolButton::clicked, dlg, [dlg, id, up] { dlg->OnSpin(id, up); });
      box->addWidget(b);
    }
  }
};

// The preview area: the dialog draws the page into it.
class PreviewArea : public QWidget {
 public:
  explicit PreviewArea(CBbPageSetupDlg* dlg) : m_dlg(dlg) {}

 protected:
  // DrawPreview reads the edits itself, so calling update() on this widget is enough to show
  // changed numbers.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    m_dlg->DrawPreview(p, rect());
  }

 private:
  CBbPageSetupDlg* m_dlg;
};


}  // namespace

CBbPageSetupDlg::CBbPageSetupDlg(QWidget* parent) : CQzDlg(IDD, parent, 128) {
  setWindowTitle(QStringLiteral("Ravonel软件--页面设置"));
  SetDialogFont(QStringLiteral("宋体"), 9);
  SetDialogSize(372, 206);
  // Makes an edit and the spin buttons at its right end. Lengths get digits and a point and up to
  // 8 characters, counts get digits alone and up to 4. The edit is returned so that a label can
  // take it as its buddy, which sends the label's Alt key to it. The event filter is what brings
  // the edit's focus-out to eventFilter.
  auto edit = [this](int id, int spin, int x, int y, int w, bool length) {
    CQzEdit* e = AddEdit(id, x, y, w, 12);
    e->SetInputType(length ? "STRING 0123456789." : "STRING 0123456789");
    e->SetLimitText(length ? 8 : 4);
    e->installEventFilter(this);
    AddControl(spin, new SpinButtons(this, spin), x + w, y, 9, 12);
    return e;
  };
  AddGroup(-1, QStringLiteral("纸张大小"), 7, 4, 150, 42);
  AddLabel(-1, QStringLiteral("宽(&W)"), 14, 16, 26, 10)->setBuddy(edit(IDC_WIDTH, IDC_WIDTH_SPIN, 42, 15, 50, true));
  AddLabel(-1, QStringLiteral("长(&E)"), 14, 30, 26, 10)->setBuddy(edit(IDC_LENGTH, IDC_LENGTH_SPIN, 42, 29, 50, true));
  AddGroup(-1, QStringLiteral("纸张、页面单位"), 7, 48, 150, 24);
  AddRadio(IDC_UNIT_MM, QStringLiteral("毫米"), 14, 59, 50, 10);
  AddRadio(IDC_UNIT_CM, QStringLiteral("厘米"), 70, 59, 50, 10);
  AddGroup(-1, QStringLiteral("页面边距"), 7, 74, 150, 42);
  AddLabel(-1, QStringLiteral("上(&T)"), 14, 86, 22, 10)->setBuddy(edit(IDC_TOP, IDC_TOP_SPIN, 36, 85, 36, true));
  AddLabel(-1, QStringLiteral("下(&B)"), 84, 86, 22, 10)->setBuddy(edit(IDC_BOTTOM, IDC_BOTTOM_SPIN, 106, 85, 36, true));
  AddLabel(-1, QStringLiteral("左(&L)"), 14, 100, 22, 10)->setBuddy(edit(IDC_LEFT, IDC_LEFT_SPIN, 36, 99, 36, true));
  AddLabel(-1, QStringLiteral("右(&R)"), 84, 100, 22, 10)->setBuddy(edit(IDC_RIGHT, IDC_RIGHT_SPIN, 106, 99, 36, true));
  AddGroup(-1, QStringLiteral("固定参照行、栏"), 7, 118, 150, 42);
  struct Fix {
    int id, spin, x, y;
    const char *before, *after;
  };
  const Fix fixes[] = {{IDC_FIX_TOP, IDC_FIX_TOP_SPIN, 14, 129, "上边固定", "行"},
                       {IDC_FIX_BOTTOM, IDC_FIX_BOTTOM_SPIN, 86, 129, "下边固定", "行"},
                       {IDC_FIX_LEFT, IDC_FIX_LEFT_SPIN, 14, 143, "左边固定", "栏"},
                       {IDC_FIX_RIGHT, IDC_FIX_RIGHT_SPIN, 86, 143, "右边固定", "栏"}};
  for (const Fix& f : fixes) {
    AddLabel(-1, QString::fromUtf8(f.before), f.x, f.y + 1, 32, 10);
    edit(f.id, f.spin, f.x + 32, f.y, 18, false);
    AddLabel(-1, QString::fromUtf8(f.after), f.x + 60, f.y + 1, 9, 10);
  }
  AddLabel(IDC_TABLE_WIDTH, QString(), 7, 164, 150, 10);
  AddLabel(IDC_TABLE_LENGTH, QString(), 7, 176, 150, 10);

  AddLabel(-1, QStringLiteral("打印缩放比例(&Z)"), 164, 6, 64, 10)
      ->setBuddy(m_zoom = static_cast<QComboBox*>(AddControl(IDC_ZOOM, new QComboBox, 228, 4, 40, 120)));
  // The height of 120 given to AddControl is replaced here, so the closed box is 13 dialog units
  // high.
  m_zoom->setFixedHeight(DluToPixels(0, 0, 0, 13).height());
  // Qt emits activated for a choice by the user, not for setCurrentIndex, so filling the box in
  // OnInitDialog does not come here. The scale has to be stored before UpdateTableTexts, which
  // multiplies by it. Number stops at the percent sign, so " 85％" gives 85.
  connect(m_zoom, &QComboBox::activated, this, [this](int) {
    m_nScale = static_cast<int>(Number(m_zoom->currentText().toStdString()));
    UpdateData(true);
    UpdateTableTexts();
    if (m_preview) m_preview->update();
  });
  auto list = [this](int id, const char* label, int x) {
    AddLabel(-1, QString::fromUtf8(label), x, 22, 48, 10);
    auto* l = static_cast<QListWidget*>(AddControl(id, new QListWidget, x, 33, 48, 153));
    // In this mode a click flips one item and leaves the others as they are, so several breaks can
    // be chosen without a modifier key.
    l->setSelectionMode(QAbstractItemView::MultiSelection);
    l->installEventFilter(this);
    return l;
  };
  m_rowList = list(IDC_ROW_BREAKS, "行分页(&V)", 164);
  m_colList = list(IDC_COL_BREAKS, "栏分页(&H)", 216);

  AddGroup(IDC_ORIENT_GROUP, QStringLiteral("打印方向"), 270, 4, 95, 38);
  AddRadio(IDC_PORTRAIT, QStringLiteral("纵向(正常)"), 277, 15, 80, 10);
  AddRadio(IDC_LANDSCAPE, QStringLiteral("横向"), 277, 28, 80, 10);
  AddGroup(IDC_ORDER_GROUP, QStringLiteral("打印顺序"), 270, 44, 95, 50);
  AddRadio(IDC_DOWN_FIRST, QStringLiteral("先行后栏"), 277, 56, 44, 10);
  AddRadio(IDC_ACROSS_FIRST, QStringLiteral("先栏后行"), 277, 76, 44, 10);
  // Each radio stands alone (it is exchanged by itself); the dialog base runs
  // its command once for each click.
  // The arrow keys choose within each pair, as they move.
  for (auto [a, b] : {std::pair{IDC_UNIT_MM, IDC_UNIT_CM}, std::pair{IDC_PORTRAIT, IDC_LANDSCAPE},
                      std::pair{IDC_DOWN_FIRST, IDC_ACROSS_FIRST}})
    new CQzRadioArrowKeys(this, {Item<QRadioButton>(a), Item<QRadioButton>(b)});
  AddGroup(IDC_PREVIEW_GROUP, QStringLiteral("预览"), 270, 96, 95, 90);
  m_preview = AddControl(IDC_PREVIEW, new PreviewArea(this), 276, 107, 83, 74);
  AddButton(IDOK, QStringLiteral("&S.确认"), 260, 189, 50, 14, true);
  AddButton(IDCANCEL, QStringLiteral("&X.取消"), 315, 189, 50, 14);
}

std::string CBbPageSetupDlg::LengthText(int tenthsMm) const {
  // 2970 tenths of a millimetre give "297.00" in millimetres and "29.70" in centimetres.
  return Format("%.2f", tenthsMm * (m_bUnitMm ? 0.1 : 0.01));
}

int CBbPageSetupDlg::ReadLength(int id) const {
  // Truncated to 0.1 mm; the small addend keeps a text such as "2.01" (cm),
  // whose product is a hair below 201 in binary, from losing a tenth. A
  // length too great to be held reads as -1, which the checks refuse.
  const double tenths = Number(GetDlgItemText(id)) * (m_bUnitMm ? 10 : 100) + 1e-6;
  // The comparison comes before the cast because converting a double outside the range of int is
  // undefined.
  return tenths < INT_MAX ? static_cast<int>(tenths) : -1;
}

// Moves the six radio states to the flags (save) or the flags to the radios. Nothing here makes
// the two flags of a pair opposite, so code that changes one must set the other as well before it
// calls this with false.
void CBbPageSetupDlg::DoDataExchange(bool save) {
  CQzDlg::DoDataExchange(save);
  struct Check {
    int id;
    bool* flag;
  };
  const Check checks[] = {{IDC_UNIT_MM, &m_bUnitMm},         {IDC_UNIT_CM, &m_bUnitCm},
                          {IDC_PORTRAIT, &m_bPortrait},      {IDC_LANDSCAPE, &m_bLandscape},
                          {IDC_DOWN_FIRST, &m_bDownFirst},   {IDC_ACROSS_FIRST, &m_bAcrossFirst}};
  for (const Check& c : checks) {
    auto* r = Item<QRadioButton>(c.id);
    if (save)
      *c.flag = r->isChecked();
    else
      r->setChecked(*c.flag);
  }
}

// Gives the table's size with its margins in centimetres. Margins are tenths of a millimetre,
// hence 0.01; the scale is a percentage, hence a further 0.01 for the table. Margins of 100 and
// 100 with columns summing to 1900 at 100 percent give 2.0 + 19.0 = 21.0. The margins are added as
// doubles so that two very great ones cannot overflow an int.
void CBbPageSetupDlg::UpdateTableTexts() {
  SetDlgItemText(IDC_TABLE_WIDTH,
                 Format("表宽+左右边距=%.1f(厘米)",
                        (static_cast<double>(m_rcMargins[0]) + m_rcMargins[2]) * 0.01 +
                            m_nSumWidths * m_nScale * 0.0001));
  SetDlgItemText(IDC_TABLE_LENGTH,
                 Format("表长+上下边距=%.1f(厘米)",
                        (static_cast<double>(m_rcMargins[1]) + m_rcMargins[3]) * 0.01 +
                            m_nSumHeights * m_nScale * 0.0001));
}

bool CBbPageSetupDlg::OnInitDialog() {
  CQzDlg::OnInitDialog();
  m_nSumHeights = std::accumulate(m_rowHeights.begin(), m_rowHeights.end(), 0);
  m_nSumWidths = std::accumulate(m_colWidths.begin(), m_colWidths.end(), 0);
  // The zoom box offers 10 to 400, so the scale is brought into that range before it is used for
  // the texts and for the index below.
  m_nScale = std::clamp(m_nScale, 10, 400);
  UpdateTableTexts();
  const int lengths[][2] = {{IDC_WIDTH, m_sizePaper[0]}, {IDC_LENGTH, m_sizePaper[1]},
                            {IDC_LEFT, m_rcMargins[0]},  {IDC_TOP, m_rcMargins[1]},
                            {IDC_RIGHT, m_rcMargins[2]}, {IDC_BOTTOM, m_rcMargins[3]}};
  // The factor 0.1 writes millimetres: 2100 becomes "210.00".
  for (const auto& l : lengths) SetDlgItemText(l[0], Format("%.2f", l[1] * 0.1));
  const int counts[][2] = {{IDC_FIX_LEFT, m_rcFixed[0]}, {IDC_FIX_TOP, m_rcFixed[1]},
                           {IDC_FIX_RIGHT, m_rcFixed[2]}, {IDC_FIX_BOTTOM, m_rcFixed[3]}};
  for (const auto& c : counts) SetDlgItemText(c[0], std::to_string(c[1]));
  m_zoom->clear();
  for (int z = 10; z <= 400; z += 5) m_zoom->addItem(QString::fromStdString(Format("%3.0f％", z)));
  // The steps are 5 percent, so a scale between two steps falls to the lower one: 103 gives (103 -
  // 10) / 5 = 18, the item for 100. ReadFields(true) then takes 100 as the scale.
  m_zoom->setCurrentIndex((m_nScale - 10) / 5);
  m_rowList->clear();
  // Rows are listed from 1, but breaks are kept as indexes from 0. Item r therefore stands for
  // break r, and ReadFields subtracts 1 from the text it reads back.
  for (int r = 1; r <= m_nRows; ++r) m_rowList->addItem(QString::number(r));
  m_colList->clear();
  for (int c = 0; c < m_nCols; ++c) m_colList->addItem(QString::fromStdString(ColumnLetters(c)));
  // A stored break outside the present rows or columns has no item to select. It is passed over,
  // and is gone from the list of breaks once ReadFields(true) has rebuilt it.
  for (int r : m_rowBreaks)
    if (r >= 0 && r < m_rowList->count()) m_rowList->item(r)->setSelected(true);
  for (int c : m_colBreaks)
    if (c >= 0 && c < m_colList->count()) m_colList->item(c)->setSelected(true);
  // Puts the flags into the radios. This must come before the first ReadFields, which would
  // otherwise store the radios' initial states over the flags.
  UpdateData(false);
  GotoDlgCtrl(IDC_WIDTH);
  return false;
}

// Reads the paper size and margins, and with full also the fixed counts, breaks and zoom. The
// values are stored unchecked, so after a bad entry the members hold bad numbers until a later
// read; CheckData is what refuses them.
void CBbPageSetupDlg::ReadFields(bool full) {
  // The unit flags must be current before ReadLength converts with them.
  UpdateData(true);
  m_sizePaper = {ReadLength(IDC_WIDTH), ReadLength(IDC_LENGTH)};
  m_rcMargins = {ReadLength(IDC_LEFT), ReadLength(IDC_TOP), ReadLength(IDC_RIGHT), ReadLength(IDC_BOTTOM)};
  if (!full) return;
  // The order is left, top, right, bottom, as for the margins.
  m_rcFixed = {static_cast<int>(Number(GetDlgItemText(IDC_FIX_LEFT))),
               static_cast<int>(Number(GetDlgItemText(IDC_FIX_TOP))),
               static_cast<int>(Number(GetDlgItemText(IDC_FIX_RIGHT))),
               static_cast<int>(Number(GetDlgItemText(IDC_FIX_BOTTOM)))};
  m_colBreaks.clear();
  // Walking the list from its start gives the breaks in ascending order without duplicates,
  // whatever order they were clicked in.
  for (int i = 0; i < m_colList->count(); ++i)
    if (m_colList->item(i)->isSelected()) m_colBreaks.push_back(ColumnIndex(m_colList->item(i)->text().toStdString()));
  m_rowBreaks.clear();
  for (int i = 0; i < m_rowList->count(); ++i)
    if (m_rowList->item(i)->isSelected()) m_rowBreaks.push_back(m_rowList->item(i)->text().toInt() - 1);
  if (m_zoom->currentIndex() >= 0) m_nScale = static_cast<int>(Number(m_zoom->currentText().trimmed().toStdString()));
}

// Compares each pair of margins with the paper. With strict the margins must leave some paper
// over, as a spin step needs; without it they may fill the paper exactly, which CheckData also
// accepts. Paper 2100 wide with margins 1000 and 1100 fits loosely but not strictly.
void CBbPageSetupDlg::UpdateFits(bool strict) {
  ReadFields(false);
  // Summed wide: two margins each near the greatest length would wrap round.
  const long long lr = static_cast<long long>(m_rcMargins[0]) + m_rcMargins[2];
  const long long tb = static_cast<long long>(m_rcMargins[1]) + m_rcMargins[3];
  m_bWidthFits = strict ? lr < m_sizePaper[0] : m_sizePaper[0] >= lr;
  m_bLengthFits = strict ? tb < m_sizePaper[1] : m_sizePaper[1] >= tb;
}

// Moves the edit that belongs to the spin by one step, or beeps and returns false when the step is
// refused. The step starts from the edit's text, so typed numbers count at once.
bool CBbPageSetupDlg::OnSpin(int spinId, bool up) {
  struct Spin {
    int spin, edit;
    bool length;
  };
  static const Spin spins[] = {
      {IDC_WIDTH_SPIN, IDC_WIDTH, true},          {IDC_LENGTH_SPIN, IDC_LENGTH, true},
      {IDC_TOP_SPIN, IDC_TOP, true},              {IDC_BOTTOM_SPIN, IDC_BOTTOM, true},
      {IDC_LEFT_SPIN, IDC_LEFT, true},            {IDC_RIGHT_SPIN, IDC_RIGHT, true},
      {IDC_FIX_TOP_SPIN, IDC_FIX_TOP, false},     {IDC_FIX_BOTTOM_SPIN, IDC_FIX_BOTTOM, false},
      {IDC_FIX_LEFT_SPIN, IDC_FIX_LEFT, false},   {IDC_FIX_RIGHT_SPIN, IDC_FIX_RIGHT, false}};
  const Spin* s = std::find_if(std::begin(spins), std::end(spins), [&](const Spin& x) { return x.spin == spinId; });
  if (s == std::end(spins)) return false;
  const double v = Number(GetDlgItemText(s->edit));
  bool refused = false;
  if (s->length) {
    UpdateFits(true);
    const bool width = s->edit == IDC_WIDTH || s->edit == IDC_LEFT || s->edit == IDC_RIGHT;
    const bool fits = width ? m_bWidthFits : m_bLengthFits;
    const bool paper = s->edit == IDC_WIDTH || s->edit == IDC_LENGTH;
    // Only the direction that makes things tighter is held back by the fit: a margin may not grow,
    // nor the paper shrink, once the margins take up the whole paper. Shrinking a margin or
    // growing the paper stays possible, so the user can get out of a contradiction. The limits
    // 9999 and 0 are compared with the number as shown, in either unit.
    if (up)
      refused = v >= 9999 || (!paper && !fits);
    else
      refused = v <= 0 || (paper && !fits);
  } else {
    auto count = [this](int id) { return static_cast<int>(Number(GetDlgItemText(id))); };
    // The greatest count is what the opposite side leaves free. With 20 rows and 3 fixed at the
    // bottom, the top can be stepped up to 17.
    int most = 0;
    switch (s->edit) {
      case IDC_FIX_TOP: most = m_nRows - count(IDC_FIX_BOTTOM); break;
      case IDC_FIX_BOTTOM: most = m_nRows - count(IDC_FIX_TOP); break;
      case IDC_FIX_LEFT: most = m_nCols - count(IDC_FIX_RIGHT); break;
      default: most = m_nCols - count(IDC_FIX_LEFT); break;
    }
    refused = up ? v >= most : v < 1;
  }
  if (refused) {
    QApplication::beep();
    return false;
  }
  // A length moves by 0.1 of the unit shown, so a click is 0.1 mm in millimetres but 1 mm in
  // centimetres.
  const double next = s->length ? v + (up ? 0.1 : -0.1) : v + (up ? 1 : -1);
  SetDlgItemText(s->edit, s->length ? Format("%.2f", next) : std::to_string(static_cast<int>(next)));
  // The margins must be read back first, since the table texts use the members. Fixed counts
  // appear in neither the texts nor the preview, so they need no refresh.
  if (s->length) {
    ReadFields(false);
    UpdateTableTexts();
    if (m_preview) m_preview->update();
  }
  return true;
}

// Converts the six length edits to the other unit and then changes the flags: "21.00" cm becomes
// "210.00" mm. The test relies on m_bUnitMm still holding the unit of the texts. If the radios
// were read into the flags between the click and this call, the unit would seem unchanged and the
// numbers would stay unconverted.
void CBbPageSetupDlg::SetUnit(bool mm) {
  if (mm == m_bUnitMm) {
    // Choosing the unit already in use converts nothing, but the radios are set again from the
    // flags so that the pair agrees with them.
    DoDataExchange(false);
    return;
  }
  const double factor = mm ? 10.0 : 0.1;
  for (int id : {IDC_WIDTH, IDC_LENGTH, IDC_TOP, IDC_BOTTOM, IDC_LEFT, IDC_RIGHT})
    SetDlgItemText(id, Format("%.2f", Number(GetDlgItemText(id)) * factor));
  m_bUnitMm = mm;
  m_bUnitCm = !mm;
  DoDataExchange(false);
}

bool CBbPageSetupDlg::OnCommand(int id) {
  switch (id) {
    case IDC_UNIT_MM: SetUnit(true); return true;
    case IDC_UNIT_CM: SetUnit(false); return true;
    case IDC_PORTRAIT:
    case IDC_LANDSCAPE:
      // The direction changes these two flags alone; the paper's width and length are not
      // exchanged.
      m_bPortrait = id == IDC_PORTRAIT;
      m_bLandscape = !m_bPortrait;
      DoDataExchange(false);
      return true;
    case IDC_DOWN_FIRST:
    case IDC_ACROSS_FIRST:
      m_bDownFirst = id == IDC_DOWN_FIRST;
      m_bAcrossFirst = !m_bDownFirst;
      DoDataExchange(false);
      // The picture of the page order is painted by the dialog itself, so the dialog has to be
      // repainted.
      update();
      return true;
    default: return CQzDlg::OnCommand(id);
  }
}

void CBbPageSetupDlg::ToggleCaretItem(QListWidget* list) {
  if (QListWidgetItem* item = list->currentItem()) item->setSelected(!item->isSelected());
}

// Handles three things for the edits and the two break lists: which list had the focus last, the
// fit check when a length edit is left, and Ctrl with an arrow key in a list. Everything but the
// handled key goes on to the base class.
bool CBbPageSetupDlg::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn) {
    // Leaving the list does not reset this, so it still tells the last list used after the focus
    // has moved elsewhere.
    if (watched == m_rowList) m_nFocusList = 1;
    if (watched == m_colList) m_nFocusList = 2;
  } else if (event->type() == QEvent::FocusOut) {
    const int id = GetDlgCtrlID(qobject_cast<QWidget*>(watched));
    const bool lengthPair = id == IDC_TOP || id == IDC_BOTTOM;
    const bool widthPair = id == IDC_LEFT || id == IDC_RIGHT;
    if (lengthPair || widthPair || id == IDC_WIDTH || id == IDC_LENGTH) {
      // Leaving a length edit reads the numbers again. When they do not fit there is only a beep:
      // the text stays as typed and the focus may move on, with CheckData refusing the numbers
      // later.
      UpdateFits(false);
      const bool fits = (widthPair || id == IDC_WIDTH) ? m_bWidthFits : m_bLengthFits;
      if (fits) {
        // The paper size is no part of the table texts, so they are renewed for margins alone.
        if (lengthPair || widthPair) UpdateTableTexts();
        if (m_preview) m_preview->update();
      } else {
        QApplication::beep();
      }
    }
  } else if (event->type() == QEvent::KeyPress && (watched == m_rowList || watched == m_colList)) {
    auto* key = static_cast<QKeyEvent*>(event);
    const int k = key->key();
    if ((key->modifiers() & Qt::ControlModifier) &&
        (k == Qt::Key_Up || k == Qt::Key_Down || k == Qt::Key_Left || k == Qt::Key_Right)) {
      auto* list = static_cast<QListWidget*>(watched);
      // The item is flipped before the caret leaves it. At either end of the list the flip still
      // happens and the caret stays. With no current item nothing is flipped, and Down or Right
      // goes to the first item because currentRow is -1.
      ToggleCaretItem(list);
      // Then the caret moves as the plain key moves it, keeping the selection.
      const int row = list->currentRow() + ((k == Qt::Key_Up || k == Qt::Key_Left) ? -1 : 1);
      if (row >= 0 && row < list->count())
        list->setCurrentRow(row, QItemSelectionModel::NoUpdate);
      // The key is consumed; the list would otherwise also act on it and move or select a second
      // time.
      return true;
    }
  }
  return CQzDlg::eventFilter(watched, event);
}

void CBbPageSetupDlg::paintEvent(QPaintEvent* event) {
  // The base paints first, so that its drawing cannot cover the picture.
  CQzDlg::paintEvent(event);
  QPainter p(this);
  DrawOrderPicture(p);
}

void CBbPageSetupDlg::DrawOrderPicture(QPainter& p) {
  // A 71 x 47 picture of four pages numbered in the chosen order.
  auto* radio = GetDlgItem(IDC_DOWN_FIRST);
  auto* group = GetDlgItem(IDC_ORDER_GROUP);
  if (!radio || !group) return;
  const QRect g = group->geometry();
  // The top of the picture when its 47 pixels are centred in the group box. With a box 87 high,
  // (87 - 47) / 2 = 20 pixels stay free below it.
  const int c = g.bottom() - (g.height() - 47) / 2 - 47;
  const QPoint at(radio->geometry().right() + 1, c + radio->height() / 4);
  p.save();
  p.translate(at);
  p.fillRect(0, 0, 71, 47, Qt::white);
  p.setPen(Qt::black);
  // The numbers are given row by row as the four cells are drawn. Down first, {1, 3, 2, 4} puts 1
  // above 2 in the left column and 3 above 4 in the right.
  const int order[2][4] = {{1, 3, 2, 4}, {1, 2, 3, 4}};  // down first, across first
  const int* o = order[m_bDownFirst ? 0 : 1];
  QFont f = p.font();
  f.setPixelSize(12);
  p.setFont(f);
  for (int i = 0; i < 4; ++i) {
    const QRect r(4 + (i % 2) * 33, 2 + (i / 2) * 22, 30, 20);
    p.drawRect(r);
    p.drawText(r, Qt::AlignCenter, QString::number(o[i]));
  }
  p.setPen(QPen(Qt::blue, 2));
  // The blue line joins pages 1 and 2: downwards in the left column, or across the upper row.
  if (m_bDownFirst)
    p.drawLine(19, 14, 19, 32);
  else
    p.drawLine(27, 12, 45, 12);
  p.restore();
}

// Draws the page to scale in the middle of the area, with its margin lines and a shadow. The
// numbers come straight from the edits, so half-typed or contradictory values must be drawable
// too.
void CBbPageSetupDlg::DrawPreview(QPainter& p, const QRect& area) {
  ReadFields(false);
  if (m_sizePaper[0] == 0 && m_sizePaper[1] == 0) return;
  // The factor 0.7 is in every length and also in d, by which they are divided, so it cancels out
  // of the pixel positions.
  const double W = m_sizePaper[0] * 0.7, H = m_sizePaper[1] * 0.7;
  const double mL = m_rcMargins[0] * 0.7, mT = m_rcMargins[1] * 0.7;
  const double mR = m_rcMargins[2] * 0.7, mB = m_rcMargins[3] * 0.7;
  p.fillRect(area, palette().color(QPalette::Mid));
  const QRect a = area.adjusted(2, 2, -2, -2);
  const double d = std::max(W, H);
  // A length too great to hold is read as -1; with both like that there is no size to scale by,
  // and only the background is left.
  if (d <= 0) return;
  // The longer side is fitted to the width of the area. Paper of 2100 by 2970 in 100 pixels
  // becomes about 71 by 100. Height beyond the area is cut off by the intersection below.
  const double m = a.width() / d;
  const int cx = (a.left() + a.right()) / 2, cy = (a.top() + a.bottom()) / 2;
  QRect page(QPoint(static_cast<int>(cx - W * m / 2), static_cast<int>(cy - H * m / 2)),
             QPoint(static_cast<int>(cx + W * m / 2 + 1), static_cast<int>(cy + H * m / 2 + 1)));
  page = page.intersected(a);
  // Margins greater than the paper would put their lines outside the page; they are held at its
  // edge instead.
  auto clampX = [&](double x) { return std::clamp(static_cast<int>(x), page.left(), page.right()); };
  auto clampY = [&](double y) { return std::clamp(static_cast<int>(y), page.top(), page.bottom()); };
  const int xL = clampX(cx - m * (W / 2 - mL)), xR = clampX(cx + m * (W / 2 - mR) + 1);
  const int yT = clampY(cy - m * (H / 2 - mT)), yB = clampY(cy + m * (H / 2 - mB) + 1);
  // The white page is laid over a black one a pixel larger on each side, which leaves a thin
  // frame.
  p.fillRect(page.adjusted(-1, -1, 1, 1), Qt::black);
  p.fillRect(page, Qt::white);
  p.setPen(QPen(Qt::black, 1));
  p.drawLine(xL, yT, xL, yB);
  p.drawLine(xL, yT, xR, yT);
  for (int k = 10; k < yB - yT; k += 10) p.drawLine(xL, yT + k, xR, yT + k);
  p.drawLine(xR, yT, xR, yB);
  p.drawLine(xL, yB, xR, yB);
  p.setPen(QPen(Qt::black, 3));
  p.drawLine(page.right() + 1, page.top() + 5, page.right() + 1, page.bottom() + 1);
  p.drawLine(page.left() + 5, page.bottom() + 1, page.right() - 1, page.bottom() + 1);
}

// Shows the message, then puts the focus on the control to correct. It returns false in every case
// so that a check can end with it in one statement.
bool CBbPageSetupDlg::Refuse(const char* text, int focus) {
  platform::messageBox(text, kQzMessageCaption, platform::MsgButtons::Ok, platform::MsgIcon::Warning);
  GotoDlgCtrl(focus);
  return false;
}

// Checks run from single values to sums to breaks, and the first failure ends them. The members
// already hold the entries by then, also when the result is false.
bool CBbPageSetupDlg::CheckData() {
  ReadFields(true);
  const int W = m_sizePaper[0], H = m_sizePaper[1];
  const int L = m_rcMargins[0], T = m_rcMargins[1], Rm = m_rcMargins[2], Bm = m_rcMargins[3];
  const int fl = m_rcFixed[0], ft = m_rcFixed[1], fr = m_rcFixed[2], fb = m_rcFixed[3];
  const int N = m_nRows, C = m_nCols;
  // A report keeps paper of at most 9999 mm: a greater length would be cut
  // down to that when the report is read again.
  if (W <= 0 || W > kQzrnMaxPaper) return Refuse("纸张宽度不合理！", IDC_WIDTH);
  if (H <= 0 || H > kQzrnMaxPaper) return Refuse("纸张长度不合理！", IDC_LENGTH);
  if (T < 0) return Refuse("页面上边距不合理！", IDC_TOP);
  if (Bm < 0) return Refuse("页面下边距不合理！", IDC_BOTTOM);
  if (L < 0) return Refuse("页面左边距不合理！", IDC_LEFT);
  if (Rm < 0) return Refuse("页面右边距不合理！", IDC_RIGHT);
  // Margins that fill the paper exactly pass. The sum is made in long long because two great
  // margins could overflow an int.
  if (W < static_cast<long long>(L) + Rm)
    return Refuse("纸张宽、页面左边距、右边距三个数字互相矛盾！", IDC_WIDTH);
  if (H < static_cast<long long>(T) + Bm)
    return Refuse("纸张长、页面上边距、下边距三个数字互相矛盾！", IDC_LENGTH);
  if (ft < 0 || ft > N) return Refuse("上边固定行数不合理！", IDC_FIX_TOP);
  if (fb < 0 || fb > N) return Refuse("下边固定行数不合理！", IDC_FIX_BOTTOM);
  // Fixed rows that leave no body row would leave nothing to print.
  if (ft + fb >= N && N > 0)
    return Refuse("上边固定行数、下边固定行数、总行数三个数字互相矛盾！", IDC_FIX_TOP);
  if (fl < 0 || fl > C) return Refuse("左边固定栏数不合理！", IDC_FIX_LEFT);
  if (fr > C || fr < 0) return Refuse("右边固定栏数不合理！", IDC_FIX_RIGHT);
  if (fl + fr >= C && C > 0)
    return Refuse("左边固定栏数、右边固定栏数、总栏数三个数字互相矛盾！", IDC_FIX_LEFT);
  // Takes a copy, so sorting does not disturb the member. Breaks 4 and 5 are refused, since a page
  // of one row or column would lie between them; 4 and 6 pass.
  auto adjacent = [](std::vector<int> v) {
    std::sort(v.begin(), v.end());
    for (std::size_t i = 1; i < v.size(); ++i)
      if (v[i] - v[i - 1] == 1) return true;
    return false;
  };
  if (adjacent(m_rowBreaks)) return Refuse("行分页线不能连续！", IDC_ROW_BREAKS);
  if (adjacent(m_colBreaks)) return Refuse("栏分页线不能连续！", IDC_COL_BREAKS);
  // Breaks count from 0, so with 2 fixed rows at the top, rows 0 and 1 are refused and 2 is the
  // first one allowed.
  for (int r : m_rowBreaks)
    if (r < ft) return Refuse("上边固定参照行不能选为行分页线！", IDC_ROW_BREAKS);
  // With 20 rows and 3 fixed at the bottom, the indexes from 17 on are refused.
  for (int r : m_rowBreaks)
    if (r >= N - fb) return Refuse("下边固定参照行不能选为行分页线！", IDC_ROW_BREAKS);
  for (int c : m_colBreaks)
    if (c < fl) return Refuse("左边固定参照栏不能选为栏分页线！", IDC_COL_BREAKS);
  for (int c : m_colBreaks)
    if (c >= C - fr) return Refuse("右边固定参照栏不能选为栏分页线！", IDC_COL_BREAKS);
  return true;
}
