/*
 * Extends a QDockWidget with its own title bar, and derives its state from where Qt has the pane
 * now. GetDockBarID asks the main window, and IsHorzDocked, IsVertDocked and IsFloating build on
 * its answer. Qt's two docking signals run a shared refresh, which turns the title bar and calls
 * placeButtons. SetImageList has to come before Create, which gives the hide button its icon. A
 * layout leaves through GetLayoutRow and comes back through ApplyLayout, while resizeEvent keeps
 * the remembered sizes current.
 */
#include "ui/qz_bar.h"

#include <cstdio>

#include <QContextMenuEvent>
#include <QMainWindow>
#include <QPainter>
#include <QResizeEvent>

#include "platform/framework/main_frame.h"
#include "platform/framework/resources.h"

namespace {

constexpr int kTitleThickness = 18;
constexpr int kButton = 12;

void raisedLine(QPainter& p, const QRect& r, const QPalette& pal) {
  // A rectangle given by its edges (right and bottom exclusive), drawn with
  // the highlight above and left and the shadow below and right.
  const QColor light = pal.color(QPalette::Light);
  const QColor shadow = pal.color(QPalette::Mid);
  const int w = r.width();
  const int h = r.height();
  // An empty or negative rectangle draws nothing. A title bar 30 high gives a gripper from 33 to
  // 26, height -7, which ends here.
  if (w <= 0 || h <= 0) return;
  p.fillRect(QRect(r.left(), r.top(), w - 1, 1), light);
  p.fillRect(QRect(r.left(), r.top(), 1, h - 1), light);
  p.fillRect(QRect(r.left() + w - 1, r.top(), 1, h), shadow);
  p.fillRect(QRect(r.left(), r.top() + h - 1, w, 1), shadow);
}

QRect edges(int left, int top, int right, int bottom) {
  return QRect(left, top, right - left, bottom - top);
}

}  // namespace

// The title bar: gripper and caption buttons while docked, the caption while
// floating. Mouse presses it does not take go to the dock widget, which
// drags the pane and toggles floating on a double click.
class CQzBarTitle : public QWidget {
 public:
  explicit CQzBarTitle(CQzBar* bar) : QWidget(bar), bar_(bar) {}
  // The thickness is given for both directions, because it is the width of a vertical title bar
  // and the height of a horizontal one.
  QSize sizeHint() const override { return QSize(kTitleThickness, kTitleThickness); }
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  // The buttons of a side-docked pane are placed from the right end, so they must be moved
  // whenever the width changes.
  void resizeEvent(QResizeEvent*) override { bar_->placeButtons(); }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const QPalette& pal = palette();
    p.fillRect(rect(), pal.color(QPalette::Button));
    const int w = width();
    const int h = height();
    if (bar_->IsFloating()) {
      p.setPen(pal.color(QPalette::ButtonText));
      p.drawText(rect().adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft,
                 bar_->windowTitle());
      return;
    }
    if (!bar_->m_bGripper) return;
    // Before Create there are no buttons, and the gripper then takes their room too.
    const bool buttons = bar_->m_bButtons && bar_->m_btnHide;
    if (bar_->IsHorzDocked()) {
      // The gripper starts at 33, below the second button, which covers 17 to 28. Its two ridges
      // are 3 pixels wide, at x 4 to 6 and 8 to 10.
      const QRect first = edges(4, buttons ? 33 : 4, 7, h - 4);
      raisedLine(p, first, pal);
      raisedLine(p, first.translated(4, 0), pal);
    } else {
      // With w = 200 the ridges end before x 166, and the float button starts at 169.
      const QRect first = edges(4, 6, buttons ? w - 34 : w - 6, 9);
      raisedLine(p, first, pal);
      raisedLine(p, first.translated(0, 4), pal);
    }
  }

 private:
  CQzBar* bar_;
};

CQzBar::CQzBar(QWidget* parent) : QDockWidget(parent) {
  m_title = new CQzBarTitle(this);
  setTitleBarWidget(m_title);
  // Reads the state afresh instead of using the signals' arguments, so running twice for one move
  // does no harm. Only the vertical title bar flag is changed; the pane's other features are kept.
  auto refresh = [this] {
    m_nDockBarID = GetDockBarID();
    // At the top or bottom the title bar runs down the left side.
    DockWidgetFeatures f = features();
    if (IsHorzDocked()) f |= DockWidgetVerticalTitleBar;
    else f &= ~DockWidgetVerticalTitleBar;
    if (f != features()) setFeatures(f);
    placeButtons();
    m_title->update();
    update();
  };
  connect(this, &QDockWidget::dockLocationChanged, this, refresh);
  connect(this, &QDockWidget::topLevelChanged, this, refresh);
}

CQzBar::~CQzBar() = default;

// The style is only stored here; the allowed sides come from EnableDocking. A second call updates
// the title and sizes but makes no second pair of buttons. m_bButtons must be set before the call,
// since without buttons placeButtons has nothing to show later.
bool CQzBar::Create(QWidget* parent, int id, const std::string& title, QSize size, unsigned style) {
  m_dwStyle = style & CBRS_ALL;
  m_szHorz = m_szVert = m_szFloat = size;
  m_nID = id;
  // Qt hides a widget when its parent is set anew, so an unchanged parent is left alone. A null
  // parent keeps the present one.
  if (parent && parent != parentWidget()) setParent(parent);
  setObjectName(QString("QzBar%1").arg(id));
  setWindowTitle(QString::fromStdString(title));
  setMinimumSize(m_szMin);
  if (m_bButtons && !m_btnHide) {
    m_btnHide = new CQzButton(m_title);
    m_btnFloat = new CQzButton(m_title);
    for (CQzButton* b : {m_btnHide, m_btnFloat}) {
      b->m_bFlat = false;
      b->resize(kButton, kButton);
    }
    m_btnHide->setObjectName(QString::number(ID_QZBAR_HIDE));
    m_btnFloat->setObjectName(QString::number(ID_QZBAR_FLOAT));
    if (m_pImageList) m_btnHide->SetIcon(m_pImageList->GetImage(0), 13, 13);
    // The tooltips in the interface's language; the second button floats
    // or docks the pane.
    m_btnHide->setToolTip(QStringLiteral("隐藏停靠窗口"));
    m_btnFloat->setToolTip(QStringLiteral("浮动或停靠窗口"));
    connect(m_btnHide, &QAbstractButton::clicked, this, [this] { OnHide(); });
    connect(m_btnFloat, &QAbstractButton::clicked, this, [this] { OnFloat(); });
  }
  m_nDockBarID = GetDockBarID();
  placeButtons();
  return true;
}

// Replaces the allowed sides as a whole. CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT (0x5000) allows just
// the two sides, and 0 allows none.
void CQzBar::EnableDocking(unsigned style) {
  Qt::DockWidgetAreas areas;
  if (style & CBRS_ALIGN_LEFT) areas |= Qt::LeftDockWidgetArea;
  if (style & CBRS_ALIGN_TOP) areas |= Qt::TopDockWidgetArea;
  if (style & CBRS_ALIGN_RIGHT) areas |= Qt::RightDockWidgetArea;
  if (style & CBRS_ALIGN_BOTTOM) areas |= Qt::BottomDockWidgetArea;
  setAllowedAreas(areas);
}

QMainWindow* CQzBar::mainWindow() const { return qobject_cast<QMainWindow*>(parentWidget()); }

// Also true for a pane without a main window, where Qt's own isFloating() can be false.
bool CQzBar::IsFloating() const { return !IsHorzDocked() && !IsVertDocked(); }

bool CQzBar::IsHorzDocked() const {
  const int id = GetDockBarID();
  return id == AFX_IDW_DOCKBAR_TOP || id == AFX_IDW_DOCKBAR_BOTTOM;
}

bool CQzBar::IsVertDocked() const {
  const int id = GetDockBarID();
  return id == AFX_IDW_DOCKBAR_LEFT || id == AFX_IDW_DOCKBAR_RIGHT;
}

// Changes the pointer only. placeButtons reads the list again on later moves, so it must stay
// alive as long as it is set here.
CQzImageList* CQzBar::SetImageList(CQzImageList* list) {
  CQzImageList* old = m_pImageList;
  m_pImageList = list;
  return old;
}

int CQzBar::DockBarIdOf(Qt::DockWidgetArea area) {
  switch (area) {
    case Qt::TopDockWidgetArea: return AFX_IDW_DOCKBAR_TOP;
    case Qt::LeftDockWidgetArea: return AFX_IDW_DOCKBAR_LEFT;
    case Qt::RightDockWidgetArea: return AFX_IDW_DOCKBAR_RIGHT;
    case Qt::BottomDockWidgetArea: return AFX_IDW_DOCKBAR_BOTTOM;
    default: return AFX_IDW_DOCKBAR_FLOAT;
  }
}

Qt::DockWidgetArea CQzBar::AreaOfDockBarId(int id) {
  switch (id) {
    case AFX_IDW_DOCKBAR_TOP: return Qt::TopDockWidgetArea;
    case AFX_IDW_DOCKBAR_LEFT: return Qt::LeftDockWidgetArea;
    case AFX_IDW_DOCKBAR_RIGHT: return Qt::RightDockWidgetArea;
    case AFX_IDW_DOCKBAR_BOTTOM: return Qt::BottomDockWidgetArea;
    default: return Qt::NoDockWidgetArea;
  }
}

int CQzBar::GetDockBarID() const {
  QMainWindow* mw = mainWindow();
  // Floating is tested first, so a floating pane gives 59423 whatever area the main window would
  // report. The const_cast below is needed because dockWidgetArea takes a non-const pointer,
  // though it only queries.
  if (!mw || isFloating()) return AFX_IDW_DOCKBAR_FLOAT;
  return DockBarIdOf(mw->dockWidgetArea(const_cast<CQzBar*>(this)));
}

std::string CQzBar::GetLayoutRow() const {
  QSize s = m_szFloat;
  if (IsVertDocked()) s = m_szVert;
  else if (IsHorzDocked()) s = m_szHorz;
  char buf[64];
  // A pane docked at the left with a remembered size of 220 by 600 gives "220 600 59420". Three
  // ints with their signs, blanks and terminator need at most 36 bytes.
  std::snprintf(buf, sizeof buf, "%d %d %d", s.width(), s.height(), GetDockBarID());
  return buf;
}

void CQzBar::ApplyLayout(int width, int height, int dockBarId) {
  // Stored sizes below the minimum are raised: 10 by 300 becomes 32 by 300 with the default
  // m_szMin.
  const QSize size(std::max(width, m_szMin.width()), std::max(height, m_szMin.height()));
  m_szHorz = m_szVert = m_szFloat = size;
  QMainWindow* mw = mainWindow();
  const Qt::DockWidgetArea area = AreaOfDockBarId(dockBarId);
  if (!mw || area == Qt::NoDockWidgetArea) {
    setFloating(true);
    resize(size);
    return;
  }
  mw->addDockWidget(area, this);
  setFloating(false);
  // Only the size across the dock area is requested, the width at a side and the height at the top
  // or bottom. The main window decides the other one.
  if (area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea)
    mw->resizeDocks({this}, {size.width()}, Qt::Horizontal);
  else
    mw->resizeDocks({this}, {size.height()}, Qt::Vertical);
  // Docking and resizing can run resizeEvent, which overwrites one of the sizes with what the
  // layout gave, so the requested size is stored again.
  m_szHorz = m_szVert = m_szFloat = size;
}

void CQzBar::OnHide() { hide(); }

// The change of state emits topLevelChanged, and the refresh set up in the constructor then
// rearranges the title bar.
void CQzBar::OnFloat() { setFloating(!isFloating()); }

void CQzBar::placeButtons() {
  if (!m_btnHide || !m_btnFloat) return;
  if (!m_bButtons || IsFloating()) {
    m_btnHide->hide();
    m_btnFloat->hide();
    m_nFloatIcon = -1;
    return;
  }
  if (IsHorzDocked()) {
    m_btnHide->move(2, 3);
    m_btnFloat->move(2, 17);
    m_nFloatIcon = 2;
  } else {
    // With a width of 200 the float button lands at 169 and the hide button at 183, 2 pixels apart
    // and 5 from the end.
    const int right = m_title->width();
    m_btnFloat->move(right - 31, 3);
    m_btnHide->move(right - 17, 3);
    m_nFloatIcon = 1;
  }
  if (m_pImageList) m_btnFloat->SetIcon(m_pImageList->GetImage(m_nFloatIcon), 13, 13);
  m_btnHide->show();
  m_btnFloat->show();
}

void CQzBar::resizeEvent(QResizeEvent* event) {
  QDockWidget::resizeEvent(event);
  // The size goes to the way of docking in force when the event arrives; the other two keep their
  // values.
  if (IsVertDocked()) m_szVert = event->size();
  else if (IsHorzDocked()) m_szHorz = event->size();
  else m_szFloat = event->size();
}

void CQzBar::contextMenuEvent(QContextMenuEvent* event) {
  if (m_nMenuID == 0) {
    QDockWidget::contextMenuEvent(event);
    return;
  }
  const platform::Menu* menu = platform::resources().menu(m_nMenuID);
  if (!menu || menu->empty()) return;
  QPoint pos = event->globalPos();
  if (event->reason() == QContextMenuEvent::Keyboard) pos = mapToGlobal(QPoint(5, 5));
  // When the first entry is a popup, its items are shown and the remaining top-level entries are
  // left out.
  const platform::MenuItem& first = menu->front();
  platform::trackPopupMenu(first.popup ? first.items : *menu, pos, window());
  event->accept();
}
