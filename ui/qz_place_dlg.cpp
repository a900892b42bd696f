/*
 * Places and shows three kinds of window: dialogs that reopen where they were left, a wait window
 * and a progress window. A placed dialog takes its stored position in OnInitDialog, is corrected
 * if it lies off the screen, and hands its position back on OK or, if so set, on Cancel. A
 * progress window needs Create before Show and then one StepIt per item; its bar calls back into
 * the owner to be painted. The wait and progress windows run while the caller is busy, so they
 * repaint directly and process events without user input.
 */
#include "ui/qz_place_dlg.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QProgressBar>
#include <QProgressDialog>
#include <QScreen>

#include <algorithm>

#include "foundation/qz_app_services.h"
#include "foundation/qz_wnd_rects.h"
#include "platform/qt/qt_window_geometry.h"
#include "platform/qt/wait_window.h"
#include "platform/services/window_relations.h"

namespace {

// The result may be null; centreOver and Place both allow for that.
QWidget* mainWindow() {
  return static_cast<QWidget*>(platform::windowRelations().mainWindow());
}

// Centres a top-level window over another one, or over the primary screen's
// work area when there is none.
void centreOver(QWidget* window, QWidget* owner) {
  // Stays empty when there is neither a visible owner nor a screen, and the window is then left
  // where it is.
  QRect area;
  if (owner && owner->isVisible())
    area = owner->frameGeometry();
  else if (QScreen* screen = QGuiApplication::primaryScreen())
    area = screen->availableGeometry();
  if (area.isEmpty()) return;
  const QSize size = window->frameGeometry().size();
  window->move(area.left() + (area.width() - size.width()) / 2,
               area.top() + (area.height() - size.height()) / 2);
}

}  // namespace

// ---- CQzPlaceDlg -----------------------------------------------------------

CQzPlaceDlg::CQzPlaceDlg(int templateId, QWidget* parent, int iconId)
    : CQzDlg(templateId, parent, iconId) {}

// Both the centre and the top left corner must lie in a work area, though not necessarily of the
// same screen. A dialog with its corner outside is thus given up even if its middle is visible.
bool CQzPlaceDlg::IsOnScreen(const QRect& frame) {
  const QPoint centre(frame.left() + frame.width() / 2, frame.top() + frame.height() / 2);
  const auto inside = [](const QPoint& p) {
    for (QScreen* screen : QGuiApplication::screens())
      if (screen->availableGeometry().contains(p)) return true;
    return false;
  };
  return inside(centre) && inside(frame.topLeft());
}

bool CQzPlaceDlg::KeepOnScreen(QWidget* window) {
  const QRect frame = window->frameGeometry();
  QScreen* screen = QGuiApplication::screenAt(frame.center());
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return false;
  const QRect area = screen->availableGeometry();
  if (area.isEmpty() || area.contains(frame)) return false;
  // QRect::right() is the last pixel inside, hence the + 1. With an area from 0 to 1919, a window
  // 400 wide at 1700 moves to 1520. The outer max wins for a window wider than the area, so its
  // left edge stays visible.
  const int x = std::max(area.left(), std::min(frame.left(), area.right() + 1 - frame.width()));
  const int y = std::max(area.top(), std::min(frame.top(), area.bottom() + 1 - frame.height()));
  if (x == frame.left() && y == frame.top()) return false;
  window->move(x, y);
  return true;
}

// The stored place is applied first and judged afterwards by the frame that results. A frame off
// the screen is centred over the parent or main window, and KeepOnScreen then pulls in whatever
// still sticks out.
bool CQzPlaceDlg::OnInitDialog() {
  CQzDlg::OnInitDialog();
  CQzWndRects& rects = QzGetApp().GetWndRects();
  platform::WindowHandle self = platform::windowHandleOf(this);
  if (m_nPlacement == 0)
    rects.MoveTo(m_nTemplateID, self);
  else
    rects.Restore(m_nTemplateID, self, m_nPlacement, 0, nullptr);
  platform::ScreenRect r;
  if (platform::windowGeometry().windowRect(self, r)) {
    const QRect frame(r.left, r.top, r.width(), r.height());
    if (!IsOnScreen(frame)) centreOver(this, parentWidget() ? parentWidget()->window() : mainWindow());
    KeepOnScreen(this);
    // A place kept for a larger screen (or another scale) that had to be
    // given up here stays stored until the user moves the dialog.
    platform::ScreenRect stored;
    // frame still holds the position before the correction, so a different corner now means that
    // the stored place was given up.
    m_movedFromStored =
        rects.Find(m_nTemplateID, stored) >= 0 && frameGeometry().topLeft() != frame.topLeft();
    m_placedAt = frameGeometry().topLeft();
  }
  return true;
}

// Skips storing while the dialog still stands where OnInitDialog had to put it; once the user
// moves it, the new place replaces the stored one.
void CQzPlaceDlg::RememberPlace() {
  if (m_movedFromStored && frameGeometry().topLeft() == m_placedAt) return;
  QzGetApp().GetWndRects().Remember(m_nTemplateID, platform::windowHandleOf(this));
}

void CQzPlaceDlg::OnOK() {
  UpdateData(true);
  // A refused check leaves the dialog open and stores no place.
  if (!CheckData()) return;
  RememberPlace();
  EndDialog(IDOK);
}

void CQzPlaceDlg::OnCancel() {
  if (m_bSaveOnCancel) RememberPlace();
  EndDialog(IDCANCEL);
}

// ---- CQzWaitDlg ------------------------------------------------------------

CQzWaitDlg::CQzWaitDlg()
    : m_window(std::make_unique<platform::WaitWindow>("正在处理，请稍候……")) {
  QWidget* window = m_window->window();
  window->adjustSize();
  centreOver(window, mainWindow());
  window->repaint();
  // Lets the window appear although the caller goes straight on working. Excluding user input
  // keeps a click or key from starting something else in the middle of that work.
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Gives null when the program runs without a QApplication, as a console run does, because widgets
// need one. Callers have to expect null.
std::unique_ptr<CQzWaitDlg> CQzWaitDlg::WhenOnScreen() {
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return nullptr;
  return std::make_unique<CQzWaitDlg>();
}

CQzWaitDlg::~CQzWaitDlg() = default;

void CQzWaitDlg::Hide() {
  m_window->window()->hide();
  // Gives the windows underneath a chance to repaint before the caller goes on.
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void CQzWaitDlg::ShowAgain() {
  m_window->window()->show();
  m_window->window()->repaint();
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

QWidget* CQzWaitDlg::Window() const { return m_window->window(); }

// ---- CQzProgressDlg --------------------------------------------------------

namespace {

// The bar of the progress window, painted by its owner.
class QzProgressBar : public QProgressBar {
 public:
  // Qt's own text is switched off because DrawBar paints the percentage itself.
  explicit QzProgressBar(CQzProgressDlg* owner) : owner_(owner) { setTextVisible(false); }
  QSize sizeHint() const override { return {240, 24}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    owner_->DrawBar(painter, rect().adjusted(2, 2, -2, -2));
  }

 private:
  CQzProgressDlg* owner_;
};

}  // namespace

CQzProgressDlg::CQzProgressDlg(QWidget* parent) : m_parent(parent) {}

CQzProgressDlg::~CQzProgressDlg() = default;

// Null before Create and after a failed one; Show, Hide and Place then do nothing.
QWidget* CQzProgressDlg::Window() const { return m_sink ? m_sink->dialog() : nullptr; }

bool CQzProgressDlg::Create(int range, QWidget* parent) {
  if (parent) m_parent = parent;
  m_nRange = range < 1 ? 1 : range;  // a run over no items must not divide by zero
  m_nPos = 1;
  m_sink = std::make_unique<platform::QtProgressSink>(m_parent);
  m_sink->begin("", m_nRange);
  QProgressDialog* dialog = m_sink->dialog();
  if (!dialog) {
    m_sink.reset();
    return false;
  }
  // Kept hidden while it is being rebuilt; Show brings it up.
  dialog->hide();
  dialog->setCancelButton(nullptr);
  dialog->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  dialog->setLabelText(QString());
  m_bar = new QzProgressBar(this);
  // The progress dialog takes ownership of the bar, so m_bar must not be deleted here.
  dialog->setBar(m_bar);
  dialog->setRange(0, m_nRange);
  dialog->adjustSize();
  Place();
  return true;
}

void CQzProgressDlg::Place() {
  QWidget* window = Window();
  QWidget* main = mainWindow();
  if (!window || !main) return;
  // Centred across the main window, its top two heights above the main
  // window's bottom edge.
  const QRect m = main->frameGeometry();
  const QSize size = window->frameGeometry().size();
  // With the main window's bottom edge at 800 and a height of 40, the top comes to 720.
  window->move(m.left() + (m.width() - size.width()) / 2, m.bottom() + 1 - 2 * size.height());
}

std::string CQzProgressDlg::PercentText() const {
  // Whole percent, rounded down: position 1 of 3 gives 33.
  return std::to_string(m_nPos * 100 / (m_nRange < 1 ? 1 : m_nRange)) + "％";
}

void CQzProgressDlg::Repaint() {
  m_strShown = PercentText();
  // DrawBar uses this copy, not m_nPos, which StepIt may already have moved on when the system
  // asks for another paint.
  m_nShownPos = m_nPos;
  if (!m_sink || !m_sink->dialog()) return;
  m_sink->setPosition(m_nPos);
  if (m_bar) m_bar->repaint();
}

void CQzProgressDlg::Show() {
  m_nPos = 1;
  if (QWidget* window = Window()) {
    window->show();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    Place();  // its final size is known once shown
    Repaint();
  }
}

void CQzProgressDlg::Hide() {
  if (QWidget* window = Window()) window->hide();
}

// Paints the current position and then advances, so four calls over a range of 4 show 25, 50, 75
// and 100 percent. Further calls stay at 100.
void CQzProgressDlg::StepIt() {
  Repaint();
  if (m_nPos < m_nRange) ++m_nPos;
}

// Draws the same text twice at the same spot, each time clipped to one part of the bar, so that
// the digits change colour exactly where the filled part ends. At position 1 of 4 on a bar 200
// wide, the split lies 50 from the left.
void CQzProgressDlg::DrawBar(QPainter& painter, const QRect& bar) {
  const int range = m_nRange < 1 ? 1 : m_nRange;
  const int pos = std::min(m_nShownPos, range);
  const QString text = QString::fromStdString(std::to_string(pos * 100 / range) + "％");
  const int w = bar.width();
  const int split = bar.left() + static_cast<int>(double(pos) / range * w);
  const QFontMetrics fm(painter.font());
  const int x = bar.left() + w / 2 - 16;
  // Centres the text vertically, but never starts it above the bar when the font is taller.
  const int y = std::max(bar.top(), bar.top() + (bar.height() - fm.height()) / 2);
  const QPalette pal = QApplication::palette();
  const QRect done(bar.left(), bar.top(), split - bar.left(), bar.height());
  const QRect rest(split, bar.top(), bar.right() + 1 - split, bar.height());
  painter.save();
  painter.setClipRect(done);
  painter.fillRect(done, m_crBar);
  painter.setPen(pal.color(QPalette::Base));
  painter.drawText(QPoint(x, y + fm.ascent()), text);
  painter.setClipRect(rest);
  painter.fillRect(rest, pal.color(QPalette::Base));
  painter.setPen(pal.color(QPalette::Text));
  painter.drawText(QPoint(x, y + fm.ascent()), text);
  painter.restore();
}
