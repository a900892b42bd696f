/*
 * Draws a document's view in a scrollable Qt viewport and sends the same drawing code to the
 * screen, an image or a printer. Each of these paths calls onPrepareContext before onDraw, so the
 * scroll offset is applied in one place and left out when printing. Scroll bar actions pass
 * through onScrollAction, which may change the target before the bar moves. Events other than
 * painting run through guardedHandler. The caret is kept as a size, a position, a hide count and a
 * blink phase, and is painted over the finished drawing.
 */
#include "platform/framework/scroll_view.h"

#include <algorithm>
#include <functional>

#include <QPainter>
#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTimer>

#include "platform/framework/application.h"
#include "platform/framework/child_frame.h"
#include "platform/framework/document.h"

namespace platform {

namespace {

// Runs a handler that Qt's event loop called, at the command boundary.
void guardedHandler(const std::function<void()>& work) {
  // Without an Application object the work runs directly, with no guard around it.
  if (Application* app = Application::instance())
    app->runGuarded(work);
  else
    work();
}

}  // namespace

ScrollView::ScrollView(QWidget* parent) : QAbstractScrollArea(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled);
  // The viewport is filled with white before each paint, so onDraw starts on a blank background.
  viewport()->setAutoFillBackground(true);
  QPalette pal = viewport()->palette();
  pal.setColor(QPalette::Window, Qt::white);
  viewport()->setPalette(pal);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // actionTriggered comes from user actions on the bar, not from setValue, so scrollToPosition
  // does not pass through onScrollAction.
  connect(horizontalScrollBar(), &QScrollBar::actionTriggered, this,
          [this](int action) { scrollAction(Qt::Horizontal, action); });
  connect(verticalScrollBar(), &QScrollBar::actionTriggered, this,
          [this](int action) { scrollAction(Qt::Vertical, action); });
  for (int id : {cmd::FilePrint, cmd::FilePrintDirect, cmd::FilePrintPreview})
    mapCommand(id, [this, id] { filePrint(id); });
}

// The document keeps a list of its views, so the view must leave it before it is gone.
ScrollView::~ScrollView() {
  if (document_) document_->removeView(this);
}

void ScrollView::attachDocument(Document* doc) { document_ = doc; }

ChildFrame* ScrollView::parentFrame() const {
  for (QWidget* w = parentWidget(); w; w = w->parentWidget())
    if (auto* f = qobject_cast<ChildFrame*>(w)) return f;
  return nullptr;
}

void ScrollView::onInitialUpdate() { onUpdate(nullptr, 0); }

void ScrollView::onUpdate(ScrollView*, long) { viewport()->update(); }

void ScrollView::onActivateView(bool) {}

void ScrollView::setScrollSizes(QSize total, QSize page, QSize line) {
  total_ = total;
  page_ = page;
  line_ = line;
  updateBars();
}

void ScrollView::updateBars() {
  QScrollBar* h = horizontalScrollBar();
  QScrollBar* v = verticalScrollBar();
  // The range ends where the last page begins: a total of 1000 with a page of 200 gives 0 to 800.
  // A total smaller than the page gives 0 to 0, which hides the bar under the as-needed policy.
  // Page and line sizes below 1 count as 1.
  h->setRange(0, std::max(0, total_.width() - std::max(1, page_.width())));
  v->setRange(0, std::max(0, total_.height() - std::max(1, page_.height())));
  h->setPageStep(std::max(1, page_.width()));
  v->setPageStep(std::max(1, page_.height()));
  h->setSingleStep(std::max(1, line_.width()));
  v->setSingleStep(std::max(1, line_.height()));
}

QPoint ScrollView::scrollPosition() const {
  return QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

// The bars clamp the position to their present range, so sizes must be set before scrolling to a
// place that only the new range allows.
void ScrollView::scrollToPosition(QPoint pos) {
  horizontalScrollBar()->setValue(pos.x());
  verticalScrollBar()->setValue(pos.y());
  viewport()->update();
}

int ScrollView::onScrollAction(Qt::Orientation, int, int proposed) { return proposed; }

void ScrollView::scrollAction(Qt::Orientation orientation, int action) {
  QScrollBar* bar = orientation == Qt::Horizontal ? horizontalScrollBar() : verticalScrollBar();
  // Qt has already moved the slider position when this signal arrives, but not yet the value.
  // Changing the slider position here therefore redirects the scroll before anything is repainted
  // for the old target.
  const int proposed = bar->sliderPosition();
  int chosen = proposed;
  guardedHandler([&] { chosen = onScrollAction(orientation, action, proposed); });
  if (chosen != proposed) bar->setSliderPosition(chosen);
}

bool ScrollView::event(QEvent* event) {
  // Paint events bypass the guard. For other events the result stays true if the guarded call ends
  // before assigning it.
  if (event->type() == QEvent::Paint) return QAbstractScrollArea::event(event);
  bool handled = true;
  guardedHandler([&] { handled = QAbstractScrollArea::event(event); });
  return handled;
}

bool ScrollView::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::Paint) return QAbstractScrollArea::viewportEvent(event);
  bool handled = true;
  guardedHandler([&] { handled = QAbstractScrollArea::viewportEvent(event); });
  return handled;
}

void ScrollView::onPrepareContext(DrawContext& dc, PrintInfo* info) {
  if (dc.isPrinting()) {
    // Without a known page count, one page.
    if (info && info->maxPage == 0xFFFF && info->currentPage != 1) info->continuePrinting = false;
    return;
  }
  // Scrolled to (30, 200), the origin becomes (-30, -200), so the drawing shifts left and up by
  // the scroll offset.
  const QPoint pos = scrollPosition();
  dc.setViewportOrigin(QPoint(-pos.x(), -pos.y()));
}

void ScrollView::onDraw(DrawContext&) {}

bool ScrollView::onPreparePrinting(PrintInfo& info) { return doPreparePrinting(info, this); }

void ScrollView::onPrint(DrawContext& dc, PrintInfo&) { onDraw(dc); }

bool ScrollView::filePrint(int commandId) {
  std::string name;
  if (document_) name = document_->title();
  // Lives until printCommand returns, so it spans the dialogs as well as the page loop.
  Document::Use use(document_);
  return printCommand(*this, commandId, name, this);
}

QImage ScrollView::renderToImage(QSize size) {
  // An invalid size, such as a default QSize, means the viewport's size. The current scroll
  // position applies to the image too.
  if (!size.isValid()) size = viewport()->size();
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  QPainter painter(&image);
  {
    // The inner block destroys the context before the painter it draws with is ended.
    DrawContext dc(painter, false);
    onPrepareContext(dc, nullptr);
    onDraw(dc);
  }
  painter.end();
  return image;
}

void ScrollView::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  {
    DrawContext dc(painter, false);
    onPrepareContext(dc, nullptr);
    onDraw(dc);
  }
  if (isCaretShown() && caretBlinkOn_ && hasFocus()) {
    // onDraw may leave a transform or clipping behind, which would misplace or cut the caret. XOR
    // with white inverts the pixels beneath, so the caret shows on light and dark content alike.
    painter.resetTransform();
    painter.setClipping(false);
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.fillRect(caretRect(), Qt::white);
  }
}

void ScrollView::createCaret(int width, int height) {
  if (hasCaret()) viewport()->update(caretRect());
  caretSize_ = QSize(std::max(1, width), std::max(1, height));
  // The count starts at 1, so a single showCaret makes the new caret visible.
  caretHides_ = 1;  // a new caret is hidden until shown
  caretBlinkOn_ = true;
  if (!caretTimer_) {
    caretTimer_ = new QTimer(this);
    connect(caretTimer_, &QTimer::timeout, this, [this] {
      caretBlinkOn_ = !caretBlinkOn_;
      if (hasCaret()) viewport()->update(caretRect());
    });
  }
  const int blink = QApplication::cursorFlashTime();
  // The flash time covers a full on and off cycle, so 1000 ms toggles the caret every 500 ms. With
  // zero or less the timer is not started here.
  if (blink > 0) caretTimer_->start(blink / 2);
}

void ScrollView::destroyCaret() {
  if (!hasCaret()) return;
  // The old rectangle must be queued for repaint before the size is cleared, or the area to erase
  // is lost.
  viewport()->update(caretRect());
  caretSize_ = QSize();
  caretHides_ = 0;
  if (caretTimer_) caretTimer_->stop();
}

// Repaints both the old and the new place, and restarts in the visible phase so that a moving
// caret can be seen.
void ScrollView::setCaretPos(QPoint pos) {
  if (hasCaret()) viewport()->update(caretRect());
  caretPos_ = pos;
  caretBlinkOn_ = true;
  if (hasCaret()) viewport()->update(caretRect());
}

void ScrollView::showCaret() {
  if (!hasCaret() || caretHides_ == 0) return;
  // Hides nest: after two hideCaret calls the count is 2, and only the second showCaret brings it
  // to 0 and repaints. Extra shows have no effect.
  if (--caretHides_ == 0) {
    caretBlinkOn_ = true;
    viewport()->update(caretRect());
  }
}

void ScrollView::hideCaret() {
  if (!hasCaret()) return;
  if (caretHides_++ == 0) viewport()->update(caretRect());
}

void ScrollView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  updateBars();
}

// Repaints everything instead of shifting pixels, since onPrepareContext applies the new offset to
// a full redraw.
void ScrollView::scrollContentsBy(int, int) { viewport()->update(); }

void ScrollView::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  if (ChildFrame* f = parentFrame()) f->setActiveView(this);
  if (hasCaret()) viewport()->update(caretRect());
}

void ScrollView::onTextInput(const std::string&) {}

void ScrollView::keyPressEvent(QKeyEvent* event) {
  const QString text = event->text();
  const bool command = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier);
  // Control characters such as Backspace are not printable, so they go to the base class with the
  // Ctrl and Alt combinations and the arrow keys.
  if (!command && !text.isEmpty() && text.at(0).isPrint()) {
    onTextInput(text.toStdString());
    event->accept();
    return;
  }
  QAbstractScrollArea::keyPressEvent(event);
}

void ScrollView::inputMethodEvent(QInputMethodEvent* event) {
  // Only committed text is delivered; text still being composed is not passed on.
  if (!event->commitString().isEmpty()) onTextInput(event->commitString().toStdString());
  event->accept();
}

QVariant ScrollView::inputMethodQuery(Qt::InputMethodQuery query) const {
  // The input method places its window at the caret.
  if (query == Qt::ImCursorRectangle || query == Qt::ImAnchorRectangle)
    return hasCaret() ? QRectF(caretRect()) : QRectF();
  if (query == Qt::ImEnabled) return true;
  return QAbstractScrollArea::inputMethodQuery(query);
}

void ScrollView::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  // paintEvent draws the caret only with focus, so this repaint erases it.
  if (hasCaret()) viewport()->update(caretRect());
}

}  // namespace platform
