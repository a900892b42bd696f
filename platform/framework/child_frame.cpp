/*
 * Builds a document's frame and its views, tracks which view is active, and takes the frame down
 * again. A view made from the template is attached to the context's document and becomes active if
 * it is the first. The close command, the sub-window's button and the frame's own close event lead
 * to queryClose, which either closes the whole document or calls destroyFrame. These paths and the
 * destructor share the flag destroying_, because detaching views can lead back into them.
 */
#include "platform/framework/child_frame.h"

#include <algorithm>

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QToolBar>

#include "platform/framework/application.h"
#include "platform/framework/doc_template.h"
#include "platform/framework/document.h"
#include "platform/framework/main_frame.h"
#include "platform/framework/scroll_view.h"

namespace platform {

// The MDI sub-window around a child frame: closing it asks the frame.
class FrameSubWindow : public QMdiSubWindow {
 public:
  explicit FrameSubWindow(ChildFrame* frame) : frame_(frame) {}

 protected:
  void closeEvent(QCloseEvent* event) override {
    // The frame decides and, when it may close, destroys itself later.
    event->ignore();
    if (frame_ && !frame_->destroying_) frame_->queryClose();
  }

 private:
  QPointer<ChildFrame> frame_;
};


ChildFrame::ChildFrame() {
  setAttribute(Qt::WA_DeleteOnClose, false);
  mapCommand(cmd::FileClose, [this] { queryClose(); });
  // Next and previous pane: the focus moves round the frame's views.
  for (int id : {cmd::NextPane, cmd::PrevPane}) {
    mapCommand(id, [this, id] {
      const std::vector<ScrollView*> list = views();
      if (list.size() < 2) return;
      const auto it = std::find(list.begin(), list.end(), activeView());
      const int n = static_cast<int>(list.size());
      int i = it == list.end() ? 0 : static_cast<int>(it - list.begin());
      // Adding n - 1 steps back one without going negative: with three views, PrevPane from index
      // 0 gives (0 + 2) % 3 = 2, the last one.
      i = (i + (id == cmd::NextPane ? 1 : n - 1)) % n;
      setActiveView(list[i]);
      list[i]->setFocus();
    });
    mapUpdate(id, [this](CommandUi& ui) { ui.enable(views().size() > 1); });
  }
}

ChildFrame::~ChildFrame() {
  destroying_ = true;
  // The views leave their documents while the frame is still whole (a
  // document left without views closes itself).
  for (ScrollView* v : views())
    if (Document* d = v->document()) d->removeView(v);
}

bool ChildFrame::create(MainFrame* mainFrame, int resourceId, CreateContext& context) {
  mainFrame_ = mainFrame;
  resourceId_ = resourceId;
  // Zero means that no table has been chosen, so one set with setAccelerators before create is
  // kept.
  if (accelId_ == 0) accelId_ = resourceId;
  template_ = context.docTemplate;
  if (mainFrame_) {
    subWindow_ = new FrameSubWindow(this);
    subWindow_->setWidget(this);
    subWindow_->setAttribute(Qt::WA_DeleteOnClose, false);
    // Registered before the hooks run, so onCreate and onCreateClient already have a main frame
    // and a sub-window; the window then stays hidden until activateFrame.
    mainFrame_->addChildFrame(this);
    subWindow_->hide();
  }
  if (!onCreate(context) || !onCreateClient(context)) {
    // The frame is deleted later from the event loop, so after a false return the caller must
    // neither delete it nor keep the pointer.
    destroyFrame();
    return false;
  }
  return true;
}

bool ChildFrame::onCreate(CreateContext&) { return true; }

bool ChildFrame::onCreateClient(CreateContext& context) {
  ScrollView* view = createView(context, this);
  if (!view) return false;
  setCentralWidget(view);
  return true;
}

ScrollView* ChildFrame::createView(CreateContext& context, QWidget* parent) {
  DocTemplate* t = context.docTemplate ? context.docTemplate : template_;
  if (!t || !t->viewFactory()) return nullptr;
  ScrollView* view = t->viewFactory()();
  if (!view) return nullptr;
  view->setParent(parent);
  if (context.document) context.document->addView(view);
  if (!activeView_) activeView_ = view;
  return view;
}

std::vector<ScrollView*> ChildFrame::views() const {
  std::vector<ScrollView*> out;
  for (ScrollView* v : findChildren<ScrollView*>()) out.push_back(v);
  return out;
}

ScrollView* ChildFrame::activeView() const {
  if (activeView_) return activeView_;
  const auto list = findChildren<ScrollView*>();
  return list.isEmpty() ? nullptr : list.front();
}

void ChildFrame::setActiveView(ScrollView* view) {
  if (view == activeView_) return;
  ScrollView* old = activeView_;
  // Switched before either view is told, so a handler that asks for activeView sees the change
  // already made.
  activeView_ = view;
  if (old) old->onActivateView(false);
  if (view) view->onActivateView(true);
}

Document* ChildFrame::activeDocument() const {
  ScrollView* v = activeView();
  return v ? v->document() : nullptr;
}

void ChildFrame::activateFrame(bool show) {
  if (!show) return;
  if (subWindow_) {
    if (opensMaximized_) subWindow_->showMaximized();
    else subWindow_->show();
    if (mainFrame_) mainFrame_->mdiArea()->setActiveSubWindow(subWindow_);
  } else {
    this->show();
  }
  QMainWindow::show();
  if (ScrollView* v = activeView()) v->setFocus();
}

void ChildFrame::onUpdateFrameTitle() {
  Document* doc = activeDocument();
  const QString title = doc ? QString::fromStdString(doc->title()) : QString();
  setWindowTitle(title);
  if (subWindow_) subWindow_->setWindowTitle(title);
  if (mainFrame_ && mainFrame_->activeChildFrame() == this) mainFrame_->onUpdateFrameTitle();
}

void ChildFrame::destroyFrame() {
  if (destroying_) return;
  // Set before the views leave, since a document that loses its last view closes itself and may
  // come back here.
  destroying_ = true;
  for (ScrollView* v : views())
    if (Document* d = v->document()) d->removeView(v);
  if (subWindow_) {
    subWindow_->hide();
    if (mainFrame_) mainFrame_->mdiArea()->removeSubWindow(subWindow_);
    // setWidget made this frame a child of the sub-window, so both are deleted together, once
    // control is back in the event loop.
    subWindow_->deleteLater();
    subWindow_ = nullptr;
  } else {
    hide();
    deleteLater();
  }
  // Queued so that the menu bar is not rebuilt inside this call, which may come from a command
  // still running.
  if (mainFrame_) QMetaObject::invokeMethod(mainFrame_, [m = QPointer<MainFrame>(mainFrame_)] {
      if (m) m->rebuildMenuBar();
    }, Qt::QueuedConnection);
}

bool ChildFrame::queryClose() {
  if (destroying_) return true;
  bool closed = false;
  auto close = [this, &closed] {
    Document* doc = activeDocument();
    if (doc) {
      // Keeps the document alive until the lambda ends, even if onCloseDocument closes it.
      Document::Use use(doc);
      if (!doc->canCloseFrame(this)) return;
      // The document's last frame closes the document with it.
      bool onlyFrame = true;
      for (ScrollView* v : doc->views())
        if (v->parentFrame() && v->parentFrame() != this) onlyFrame = false;
      if (onlyFrame && doc->autoDelete()) {
        doc->onCloseDocument();
        // Set only after the close went through, so an exception caught by runGuarded leaves the
        // result false.
        closed = true;
        return;
      }
    }
    destroyFrame();
    closed = true;
  };
  // The window's close button comes here straight from Qt's event loop: a
  // save that fails with an error on the way is shown as a command's would
  // be, and the window stays open.
  if (Application* app = Application::instance())
    app->runGuarded(close);
  else
    close();
  return closed;
}

void ChildFrame::closeEvent(QCloseEvent* event) {
  // Always refused, so Qt does not hide the window itself; inside a sub-window the request is left
  // to FrameSubWindow.
  event->ignore();
  if (!subWindow_) queryClose();
}

QToolBar* ChildFrame::addResourceToolBar(int toolBarId, Qt::ToolBarArea area) {
  QToolBar* bar = makeResourceToolBar(this, toolBarId);
  if (bar) addToolBar(area, bar);
  return bar;
}

void ChildFrame::bindBarToggle(int commandId, QWidget* bar) {
  QPointer<QWidget> b(bar);
  mapCommand(commandId, [b] {
    if (b) b->setVisible(b->isHidden());
  });
  mapUpdate(commandId, [b](CommandUi& ui) {
    ui.enable(b != nullptr);
    // isHidden reads the bar's own state, unlike isVisible, which is also false while a parent is
    // hidden.
    ui.check(b && !b->isHidden());
  });
}

const AcceleratorTable* ChildFrame::accelerators() const { return resources().accelerators(accelId_); }

void ChildFrame::updateCommandUi() {
  for (QToolBar* bar : findChildren<QToolBar*>()) updateActions(bar->actions());
}

}  // namespace platform
