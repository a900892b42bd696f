/*
 * Shows sixteen colours in a popup and returns the user's choice through DoModal, m_crResult and
 * m_bChosen. The constructor sizes everything from the font and has LayoutSwatches compute the
 * rectangles, which HitTest and paintEvent then share. Mouse moves pass through HitTest to
 * Highlight, and a left press passes through it to Choose, which closes the dialog. One index
 * links the colours, names and rectangles, so their orders must agree.
 */
#include "ui/qz_color_popup.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

namespace {

// Red is in the lowest byte: 0x000080 gives (128, 0, 0).
QColor toQColor(platform::Rgb c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

constexpr int kRows = 8;

}  // namespace

const std::array<platform::Rgb, 16>& CQzColorPopup::Colors() {
  using platform::makeRgb;
  // Entries 0 to 7 fill the left column from top to bottom, and 8 to 15 the right one.
  static const std::array<platform::Rgb, 16> colors = {
      makeRgb(0, 0, 0),       makeRgb(255, 255, 255), makeRgb(128, 128, 128), makeRgb(192, 192, 192),
      makeRgb(128, 0, 0),     makeRgb(255, 0, 0),     makeRgb(128, 128, 0),   makeRgb(255, 255, 0),
      makeRgb(0, 128, 0),     makeRgb(0, 255, 0),     makeRgb(0, 128, 128),   makeRgb(0, 255, 255),
      makeRgb(0, 0, 128),     makeRgb(0, 0, 255),     makeRgb(128, 0, 128),   makeRgb(255, 0, 255)};
  return colors;
}

const std::array<const char*, 16>& CQzColorPopup::ColorNames() {
  // RGB(128, 0, 0) is dark red and RGB(128, 0, 128) purple, as the page
  // setup's colour list names them.
  static const std::array<const char*, 16> names = {
      "黑色", "白色", "深灰", "灰色", "深红", "红色", "深黄", "黄色",
      "绿色", "鲜绿", "青色", "蓝绿", "深蓝", "蓝色", "紫色", "粉红"};
  return names;
}

CQzColorPopup::CQzColorPopup(platform::Rgb current, int x, int y, int buttonHeight, QWidget* parent)
    : QDialog(parent, Qt::Popup),
      m_nX(x),
      m_nY(y),
      m_nButtonHeight(buttonHeight),
      m_colors(Colors()),
      m_crResult(current) {
  setObjectName("827");
  // Without tracking, moves would arrive only while a mouse button is held, and the highlight
  // would not follow the pointer.
  setMouseTracking(true);
  for (int i = 0; i < 16; ++i)
    if (m_colors[i] == current) {
      m_nHot = i;
      break;
    }
  const QFontMetrics fm(font());
  const int row = std::max(18, fm.height() + 6);
  int nameWidth = 0;
  for (const char* n : ColorNames()) nameWidth = std::max(nameWidth, fm.horizontalAdvance(QString::fromUtf8(n)));
  // A widest name of 24 pixels gives a quarter of 36 and a frame 148 wide; rows of 18 make it 152
  // high.
  const int quarter = std::max(36, nameWidth + 10);
  m_frame = QRect(6, 6, quarter * 4 + 4, row * kRows + 8);
  const int buttonsTop = m_frame.bottom() + 7;
  const int bh = std::max(22, fm.height() + 8);
  const int bw = (m_frame.width() - 6) / 2;
  m_keep = new QPushButton(QStringLiteral("保持原状"), this);
  m_keep->setObjectName("1008");
  m_keep->setGeometry(m_frame.left(), buttonsTop, bw, bh);
  m_cancel = new QPushButton(QStringLiteral("取消选择"), this);
  m_cancel->setObjectName("2");
  m_cancel->setGeometry(m_frame.right() + 1 - bw, buttonsTop, bw, bh);
  for (QPushButton* b : {m_keep, m_cancel}) b->setAutoDefault(false);
  connect(m_keep, &QPushButton::clicked, this, [this] {
    // Closes with 1 just as a choice does, so the caller has to read m_bChosen to tell the two
    // apart.
    m_bChosen = false;
    done(1);
  });
  connect(m_cancel, &QPushButton::clicked, this, [this] { done(2); });
  setFixedSize(m_frame.right() + 7, buttonsTop + bh + 6);
  LayoutSwatches();
}

CQzColorPopup::~CQzColorPopup() = default;

// Escape ends exec() with 0, which is reported as 2 like the cancel button.
int CQzColorPopup::DoModal() { return exec() == 1 ? 1 : 2; }

QPoint CQzColorPopup::PlacePopup(int x, int y, QSize size, int buttonHeight, const QRect& screen) {
  // A popup that would pass the bottom of the screen goes above the button instead. With y = 700,
  // height 200, button height 20 and a screen ending at 768, y becomes 700 - 200 - 25 = 475. x is
  // not adjusted.
  if (y + size.height() > screen.top() + screen.height())
    y = y - size.height() - buttonHeight * 5 / 4;
  return QPoint(x, y);
}

void CQzColorPopup::showEvent(QShowEvent* event) {
  QScreen* screen = QGuiApplication::screenAt(QPoint(m_nX, m_nY));
  if (!screen) screen = QGuiApplication::primaryScreen();
  // With no screen at all, the huge area keeps the popup at the requested point.
  const QRect area = screen ? screen->geometry() : QRect(0, 0, 1 << 20, 1 << 20);
  move(PlacePopup(m_nX, m_nY, size(), m_nButtonHeight, area));
  QDialog::showEvent(event);
}

void CQzColorPopup::LayoutSwatches() {
  // The frame less 2 pixels on the left and right and 4 at the top and
  // bottom, cut into 8 rows and 4 quarters: swatches in the first and third.
  const QRect f = m_frame.adjusted(2, 4, -2, -4);
  const int left = f.left();
  const int top = f.top();
  const int h = f.height() / kRows;
  // In a frame of 148 by 152 at (6, 6), h is 18 and q is 36. The first swatch then covers 13 to 45
  // across and 13 to 28 down.
  const int q = f.width() / 4;
  for (int r = 0; r < kRows; ++r) {
    const int t = top + 2 + r * h;
    // Rectangles by their edges (right and bottom exclusive), shrunk by 1.
    m_rects[r] = QRect(QPoint(left + 4, t), QPoint(left + q + 3 - 1, t + h - 1)).adjusted(1, 1, -1, -1);
    m_rects[r + 8] =
        QRect(QPoint(left + 2 * q + 3, t), QPoint(left + 3 * q + 1 - 1, t + h - 1)).adjusted(1, 1, -1, -1);
  }
}

// Only the swatches count; a point on a name or in a gap gives -1.
int CQzColorPopup::HitTest(const QPoint& pos) const {
  for (int i = 0; i < 16; ++i)
    if (m_rects[i].contains(pos)) return i;
  return -1;
}

void CQzColorPopup::Choose(int index) {
  if (index < 0 || index >= 16) return;
  m_crResult = m_colors[index];
  m_bChosen = true;
  done(1);
}

void CQzColorPopup::Highlight(int index) {
  // Mouse moves within one swatch cause no repaint. Leaving the swatches passes -1, which removes
  // the mark.
  if (index == m_nHot) return;
  m_nHot = index;
  update();
}

void CQzColorPopup::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QPalette& pal = palette();
  p.fillRect(rect(), pal.color(QPalette::Window));
  // The frame 1002, etched.
  p.setPen(pal.color(QPalette::Mid));
  p.drawRect(m_frame.adjusted(0, 0, -1, -1));
  p.setPen(pal.color(QPalette::Light));
  p.drawRect(m_frame.adjusted(1, 1, 0, 0));
  p.setPen(pal.color(QPalette::WindowText));
  const auto& names = ColorNames();
  for (int i = 0; i < 16; ++i) {
    const QRect& r = m_rects[i];
    // Filled before the swatch, which covers its middle and leaves a black border 2 pixels wide.
    if (i == m_nHot) p.fillRect(r.adjusted(-2, -2, 2, 2), Qt::black);
    p.fillRect(r, toQColor(m_colors[i]));
    // The name in the quarter after the swatch.
    const QRect label(r.right() + 6, r.top() - 1, m_frame.width() / 4 - 4, r.height() + 2);
    p.drawText(label, Qt::AlignLeft | Qt::AlignVCenter, QString::fromUtf8(names[i]));
  }
}

void CQzColorPopup::mouseMoveEvent(QMouseEvent* event) {
  Highlight(HitTest(event->position().toPoint()));
  QDialog::mouseMoveEvent(event);
}

void CQzColorPopup::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    const int i = HitTest(event->position().toPoint());
    if (i >= 0) {
      Choose(i);
      return;
    }
  }
  QDialog::mousePressEvent(event);
}
