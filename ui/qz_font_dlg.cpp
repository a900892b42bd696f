/*
 * Lets the user choose face, size, colour and styles for a selection whose parts may differ, and
 * reports only the attributes to be set. The constructor reads from the mixed codes which
 * attributes differ; those start as unknown or "keep". The style choices live in m_bOn, m_bOff and
 * m_bKeep, and the three radio buttons show the entry of the style whose tab is current. Changes
 * to a choice end in Redraw, which repaints swatch and preview from the dialog's current state.
 * CheckData fixes the chosen face and size, so it must run before GetResult puts together the font
 * and its codes.
 */
#include "ui/qz_font_dlg.h"

#include <set>

#include <QComboBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>

#include "platform/qt/qt_text.h"
#include "platform/text/gbk.h"
#include "platform/text/numbers.h"
#include "ui/qz_color_popup.h"
#include "ui/qz_radio_keys.h"

namespace {

// Red sits in the lowest byte: 0xFF8000 gives red 0x00, green 0x80 and blue 0xFF.
QColor toQColor(platform::Rgb c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

using platform::qt::utf8;

// Text that does not parse as a number gives 0.
int readInt(const std::string& text) {
  int n = 0;
  return platform::text::parseInt(text, n) ? n : 0;
}

}  // namespace

platform::FontSpec QzFontSpecOf(const LOGFONT& font) {
  platform::FontSpec spec;
  spec.face = font.lfFaceName;
  spec.height = font.lfHeight;
  spec.width = font.lfWidth;
  spec.weight = font.lfWeight;
  spec.italic = font.lfItalic != 0;
  spec.underline = font.lfUnderline != 0;
  spec.strikeOut = font.lfStrikeOut != 0;
  spec.charSet = font.lfCharSet;
  return spec;
}

// The colour swatch 1033: the colour, or "保持原状" on white when the colour
// is left as it is.
class CQzFontSwatch : public QFrame {
 public:
  explicit CQzFontSwatch(CQzFontDlg* dlg) : dlg_(dlg) { setFrameShape(QFrame::Box); }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QFrame::paintEvent(event);
    QPainter p(this);
    // Painting writes white into m_crColor while the colour is unknown. Readers must therefore
    // test m_bColorKnown before they use m_crColor, as PreviewColor and GetResult do.
    if (!dlg_->m_bColorKnown) dlg_->m_crColor = platform::makeRgb(255, 255, 255);
    const QRect inner = rect().adjusted(2, 2, -2, -2);
    p.fillRect(inner, toQColor(dlg_->m_crColor));
    if (!dlg_->m_bColorKnown) {
      p.setPen(Qt::black);
      p.drawText(inner, Qt::AlignLeft | Qt::AlignTop, QStringLiteral("保持原状"));
    }
  }

 private:
  CQzFontDlg* dlg_;
};

// The preview 1016: a sample text in the font and colour chosen so far,
// standing on the bottom edge.
class CQzFontPreview : public QFrame {
 public:
  explicit CQzFontPreview(CQzFontDlg* dlg) : dlg_(dlg) { setFrameShape(QFrame::StyledPanel); }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QFrame::paintEvent(event);
    QPainter p(this);
    const QRect area = rect().adjusted(2, 2, -2, -2);
    p.fillRect(area, palette().color(QPalette::Base));
    const QRect text = area.adjusted(2, 2, -2, -2);
    p.setClipRect(text);
    platform::DrawContext dc(p, false);
    dc.setFont(QzFontSpecOf(dlg_->PreviewFont()));
    dc.setTextColor(dlg_->PreviewColor());
    dc.setBkColor(platform::systemColor(platform::SystemColor::Window));
    dc.setTextAlign(platform::align::Bottom | platform::align::Left);
    // The y given is one past the last pixel row, as the text hangs on its bottom edge: with top 4
    // and height 20 it is 24, while QRect::bottom() would be 23. A font taller than the box loses
    // its upper part to the clipping.
    dc.textOutClipped(text.left(), text.top() + text.height(),
                      platform::Rect::fromQRect(text), "Ravonel软件Good 598", true);
  }

 private:
  CQzFontDlg* dlg_;
};

// An entry is used as lfHeight just as it reads: "12" gives 12.
const std::array<const char*, 16>& CQzFontDlg::Sizes() {
  static const std::array<const char*, 16> sizes = {"8",  "9",  "10", "11", "12", "14", "16", "18",
                                                    "20", "22", "24", "26", "28", "36", "48", "72"};
  return sizes;
}

CQzFontDlg::CQzFontDlg(const LOGFONT& font, platform::Rgb color, const std::string& mixed,
                       QWidget* parent)
    : CQzDlg(kTemplate, parent, 128), m_lf(font), m_strMixed(mixed), m_crOriginal(color) {
  // Colour: unknown when the selection's colours differ.
  if (QzHasEscCode(mixed, qz_code::kColor)) m_bColorKnown = false;
  else m_crColor = color;
  // Each style: left as it is when the selection differs, else the font's.
  for (QzStyle s : kQzStyles) {
    // Exactly one of the three arrays gets true for each style, which the radio buttons and
    // GetResult rely on. A difference within the selection wins over the style of the font passed
    // in.
    const int i = static_cast<int>(s);
    if (QzHasStyleCode(mixed, s)) m_bKeep[i] = true;
    else if (QzFontHasStyle(font, s)) m_bOn[i] = true;
    else m_bOff[i] = true;
  }

  setWindowTitle(QStringLiteral("字体"));
  SetDialogSize(236, 142);
  AddLabel(-1, QStringLiteral("字体(&F):"), 7, 8, 34, 10);
  m_face = new QComboBox;
  m_face->setMaxVisibleItems(16);
  AddControl(kFaceList, m_face, 42, 6, 124, 13);
  AddLabel(-1, QStringLiteral("大小(&Z):"), 7, 26, 34, 10);
  m_size = new QComboBox;
  m_size->setEditable(true);
  // Typed text does not become a list entry. PreviewFont and CheckData take the size from the
  // entry at the current index, not from the edit text.
  m_size->setInsertPolicy(QComboBox::NoInsert);
  AddControl(kSizeList, m_size, 42, 24, 40, 13);
  AddLabel(-1, QStringLiteral("颜色:"), 92, 26, 22, 10);
  m_swatch = new CQzFontSwatch(this);
  AddControl(kSwatch, m_swatch, 115, 24, 36, 13);
  auto* colorButton = new QPushButton;
  // Qt can make an auto-default button the one that Enter presses; this one must not take that
  // from the OK button.
  colorButton->setAutoDefault(false);
  colorButton->setToolTip(QStringLiteral("选择颜色"));
  const QPixmap icon(QStringLiteral("qzicons:color-select-symbolic.png"));
  if (!icon.isNull()) colorButton->setIcon(icon);
  else colorButton->setText(QStringLiteral("…"));
  AddControl(kColorButton, colorButton, 152, 24, 14, 13);

  m_tab = new QTabBar;
  m_tab->setDrawBase(false);
  // The tab index is used directly as index into the style arrays, so the tabs must stand in the
  // order of the QzStyle values.
  for (const char* t : {"加粗", "斜体", "下划线", "删除线"}) m_tab->addTab(QString::fromUtf8(t));
  AddControl(kTab, m_tab, 7, 43, 159, 14);
  // The tab bar ends at 43 + 14 = 57 and the frame starts at 56. Lowered, the frame does not cover
  // the tabs' bottom edge.
  AddFrame(-1, 7, 56, 159, 20)->lower();
  AddRadio(kOn, QStringLiteral("需要"), 14, 61, 40, 10);
  AddRadio(kOff, QStringLiteral("不需要"), 62, 61, 44, 10);
  AddRadio(kKeep, QStringLiteral("保持原状"), 112, 61, 50, 10);
  new CQzRadioArrowKeys(
      this, {Item<QRadioButton>(kOn), Item<QRadioButton>(kOff), Item<QRadioButton>(kKeep)});

  AddLabel(-1, QStringLiteral("预览"), 7, 81, 40, 10);
  m_preview = new CQzFontPreview(this);
  AddControl(kPreview, m_preview, 7, 92, 222, 43);

  AddButton(IDOK, QStringLiteral("&S.确认"), 177, 6, 52, 14, true);
  AddButton(IDCANCEL, QStringLiteral("&X.取消"), 177, 24, 52, 14);

  // activated comes only from a choice by the user, even of the entry already shown, while
  // currentIndexChanged also comes from code. So the flags record that the user chose, and the
  // preview follows each change of index.
  connect(m_face, &QComboBox::activated, this, [this] { m_bFaceChanged = true; });
  connect(m_size, &QComboBox::activated, this, [this] { m_bSizeChanged = true; });
  connect(m_face, &QComboBox::currentIndexChanged, this, [this] { Redraw(); });
  connect(m_size, &QComboBox::currentIndexChanged, this, [this] { Redraw(); });
  connect(m_tab, &QTabBar::currentChanged, this, [this](int index) {
    // Without a current tab Qt reports -1, which must not become an array index. The old tab's
    // radio buttons need no saving here, because SetStyleChoice stores each click at once.
    m_nTab = index < 0 ? 0 : index;
    UpdateData(false);
  });
}

CQzFontDlg::~CQzFontDlg() = default;

bool CQzFontDlg::OnInitDialog() {
  CQzDlg::OnInitDialog();
  // Every face once: the faces that stored documents use first (the drawing
  // context maps them to installed fonts), then the installed families.
  const QSignalBlocker blockFace(m_face);
  // Filling the lists would otherwise call Redraw for index changes on the way; one call at the
  // end replaces them.
  const QSignalBlocker blockSize(m_size);
  std::set<std::string> seen;
  for (const std::string& f : platform::mappedFaceNames())
    if (seen.insert(f).second) m_face->addItem(QString::fromStdString(f));
  for (const QString& family : QFontDatabase::families())
    if (seen.insert(utf8(family)).second) m_face->addItem(family);
  for (const char* s : Sizes()) m_size->addItem(QString::fromLatin1(s));
  // The first entry added to an empty combo box becomes current, so the choice is taken back. An
  // attribute that differs within the selection then stays blank.
  m_face->setCurrentIndex(-1);
  m_size->setCurrentIndex(-1);
  m_size->setEditText(QString());
  if (!QzHasEscCode(m_strMixed, qz_code::kFace))
    m_face->setCurrentIndex(m_face->findText(QString::fromStdString(m_lf.lfFaceName), Qt::MatchExactly));
  if (!QzHasEscCode(m_strMixed, qz_code::kSize)) {
    // A height of 12 finds entry 4. A height of 13 is not in the list: findText gives -1, the
    // field stays blank, and PreviewFont keeps the 13 from m_lf.
    const int i = m_size->findText(QString::number(m_lf.lfHeight), Qt::MatchExactly);
    m_size->setCurrentIndex(i);
    if (i < 0) m_size->setEditText(QString());
  }
  m_nTab = 0;
  m_tab->setCurrentIndex(0);
  UpdateData(false);
  Redraw();
  return true;
}

void CQzFontDlg::DoDataExchange(bool save) {
  CQzDlg::DoDataExchange(save);
  auto* on = Item<QRadioButton>(kOn);
  auto* off = Item<QRadioButton>(kOff);
  auto* keep = Item<QRadioButton>(kKeep);
  // Does nothing for the styles as long as the radio buttons have not been made.
  if (!on || !off || !keep) return;
  const int t = m_nTab;
  if (save) {
    m_bOn[t] = on->isChecked();
    m_bOff[t] = off->isChecked();
    m_bKeep[t] = keep->isChecked();
  } else {
    on->setChecked(m_bOn[t]);
    off->setChecked(m_bOff[t]);
    keep->setChecked(m_bKeep[t]);
  }
}

// An empty string means "leave as it is". Showing a face or size is not enough: it counts only
// when the user chose it and a list entry is current.
bool CQzFontDlg::CheckData() {
  m_strFace = (m_bFaceChanged && m_face->currentIndex() >= 0) ? utf8(m_face->currentText()) : std::string();
  m_strSize = (m_bSizeChanged && m_size->currentIndex() >= 0)
                  ? utf8(m_size->itemText(m_size->currentIndex()))
                  : std::string();
  return true;
}

bool CQzFontDlg::OnCommand(int id) {
  switch (id) {
    case kOn: SetStyleChoice(0); return true;
    case kOff: SetStyleChoice(1); return true;
    case kKeep: SetStyleChoice(2); return true;
    case kColorButton: OnColorButton(); return true;
    default: return CQzDlg::OnCommand(id);
  }
}

// The arrays must be set before UpdateData(false), which copies them back to the radio buttons.
void CQzFontDlg::SetStyleChoice(int which) {
  const int t = m_nTab;
  m_bOn[t] = which == 0;
  m_bOff[t] = which == 1;
  m_bKeep[t] = which == 2;
  UpdateData(false);
  Redraw();
}

int CQzFontDlg::RunColorPopup(CQzColorPopup& popup) { return popup.DoModal(); }

void CQzFontDlg::OnColorButton() {
  const QPoint bottomLeft = m_swatch->mapToGlobal(QPoint(0, m_swatch->height()));
  CQzColorPopup popup(m_bColorKnown ? m_crColor : kQzNoColor, bottomLeft.x(), bottomLeft.y(),
                      m_swatch->height(), this);
  if (RunColorPopup(popup) == IDOK) {
    // OK without a chosen colour makes the colour unknown again. m_bColorChanged may still be true
    // from an earlier choice, which is why GetResult asks for both flags.
    m_bColorKnown = popup.m_bChosen;
    if (popup.m_bChosen) {
      m_bColorChanged = true;
      m_crColor = popup.m_crResult;
    }
  }
  Redraw();
}

void CQzFontDlg::Redraw() {
  if (m_swatch) m_swatch->update();
  if (m_preview) m_preview->update();
}

// Starts from the font passed in, so whatever is blank or kept shows with that font's own value.
// Unlike CheckData, it does not ask whether the user made the choice.
LOGFONT CQzFontDlg::PreviewFont() const {
  LOGFONT f = m_lf;
  if (m_face && m_face->currentIndex() >= 0) f.lfFaceName = utf8(m_face->currentText());
  if (m_size && m_size->currentIndex() >= 0) f.lfHeight = readInt(utf8(m_size->itemText(m_size->currentIndex())));
  for (QzStyle s : kQzStyles) {
    const int i = static_cast<int>(s);
    if (!m_bKeep[i]) QzSetFontStyle(f, s, m_bOn[i]);
  }
  return f;
}

platform::Rgb CQzFontDlg::PreviewColor() const { return m_bColorKnown ? m_crColor : m_crOriginal; }

// Starts from the original font and adds a code for each attribute to be applied, in the order
// face, size, colour, styles. A style set to on or off is reported even if the user never touched
// it; only "keep" leaves it out. With size 14 chosen, bold on and the other styles kept, the codes
// are the size code followed by the one for bold on. Null pointers are skipped, so a caller may
// ask for only some of the results.
void CQzFontDlg::GetResult(LOGFONT* font, platform::Rgb* color, std::string* codes) const {
  LOGFONT f = m_lf;
  std::string out;
  if (!m_strFace.empty()) {
    // A face never ends in half a character.
    f.lfFaceName = platform::text::cutToWidth(m_strFace, kMaxFaceWidth);
    out += QzEscCode(qz_code::kFace);
  }
  if (!m_strSize.empty()) {
    f.lfHeight = readInt(m_strSize);
    out += QzEscCode(qz_code::kSize);
  }
  if (m_bColorChanged && m_bColorKnown) {
    if (color) *color = m_crColor;
    out += QzEscCode(qz_code::kColor);
  }
  for (QzStyle s : kQzStyles) {
    const int i = static_cast<int>(s);
    if (m_bKeep[i]) continue;
    QzSetFontStyle(f, s, m_bOn[i]);
    out += QzStyleCode(s, m_bOn[i]);
  }
  if (font) *font = f;
  if (codes) *codes = out;
}
