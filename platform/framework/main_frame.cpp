#include "platform/framework/main_frame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDockWidget>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>

#include <algorithm>

#include "platform/framework/application.h"
#include "platform/framework/child_frame.h"
#include "platform/framework/doc_template.h"
#include "platform/framework/document.h"
#include "platform/framework/scroll_view.h"

namespace platform {

void updateActions(const QList<QAction*>& actions) {
  Application* app = Application::instance();
  if (!app) return;
  for (QAction* a : actions) {
    const int id = a->data().toInt();
    if (id <= 0 || a->menu()) continue;
    const CommandUi ui = app->queryCommand(id);
    a->setEnabled(ui.enabled);
    if (ui.checkable) {
      a->setCheckable(true);
      a->setChecked(ui.checked);
    } else if (a->isCheckable()) {
      a->setChecked(false);
    }
    if (ui.hasText) a->setText(QString::fromStdString(ui.text));
  }
}

QAction* addCommandAction(QWidget* menu, const MenuItem& item) {
  auto* a = new QAction(QString::fromStdString(item.text), menu);
  a->setData(item.id);
  a->setStatusTip(QString::fromStdString(commandPrompt(item.id).status));
  menu->addAction(a);
  return a;
}

QToolBar* makeResourceToolBar(QWidget* owner, int toolBarId) {
  const ToolBarResource* res = resources().toolBar(toolBarId);
  if (!res) return nullptr;
  auto* bar = new QToolBar(owner);
  bar->setObjectName(QString("toolbar%1").arg(toolBarId));
  QPixmap strip;
  if (!res->imageFile.empty()) strip.load(QString::fromStdString(res->imageFile));
  for (const ToolButton& b : res->buttons) {
    if (b.id == 0) {
      bar->addSeparator();
      continue;
    }
    const CommandPrompt prompt = commandPrompt(b.id);
    const std::string tip = prompt.tip.empty() ? b.tip : prompt.tip;
    QAction* a = bar->addAction(QString::fromStdString(b.tip));
    a->setData(b.id);
    a->setToolTip(QString::fromStdString(tip));
    a->setStatusTip(QString::fromStdString(prompt.status));
    a->setCheckable(b.checkable);
    if (b.image >= 0 && !strip.isNull()) {
      const int side = strip.height();
      a->setIcon(QIcon(strip.copy(b.image * side, 0, side, side)));
    }
    const int id = b.id;
    QObject::connect(a, &QAction::triggered, owner, [id] {
      if (Application* app = Application::instance()) app->dispatchCommand(id);
    });
  }
  return bar;
}

int trackPopupMenu(const std::vector<MenuItem>& items, QPoint globalPos, QWidget* parent,
                   bool sendCommand, const std::function<void(QMenu*)>& prepare) {
  QMenu menu(parent);
  std::function<void(QMenu*, const std::vector<MenuItem>&)> fill = [&](QMenu* m, const std::vector<MenuItem>& list) {
    for (const MenuItem& item : list) {
      if (item.separator) m->addSeparator();
      else if (item.popup) fill(m->addMenu(QString::fromStdString(item.text)), item.items);
      else addCommandAction(m, item);
    }
    updateActions(m->actions());
  };
  fill(&menu, items);
  if (prepare) prepare(&menu);
  QAction* chosen = menu.exec(globalPos);
  const int id = chosen ? chosen->data().toInt() : 0;
  if (id > 0 && sendCommand)
    if (Application* app = Application::instance()) app->dispatchCommand(id);
  return id;
}

namespace {

bool matches(const Accelerator& acc, int key, Qt::KeyboardModifiers mods) {
  const QKeySequence seq(QString::fromStdString(acc.keys));
  if (seq.isEmpty()) return false;
  const QKeyCombination combo = seq[0];
  const Qt::KeyboardModifiers wanted =
      combo.keyboardModifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  const Qt::KeyboardModifiers have = mods & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  int k = key;
  if (k == Qt::Key_Backtab) k = Qt::Key_Tab;
  if (k == Qt::Key_Enter) k = Qt::Key_Return;
  int want = combo.key();
  if (want == Qt::Key_Enter) want = Qt::Key_Return;
  return want == k && wanted == have;
}

int findAccelerator(const AcceleratorTable* table, int key, Qt::KeyboardModifiers mods) {
  if (!table) return 0;
  for (const Accelerator& acc : *table)
    if (matches(acc, key, mods)) return acc.id;
  return 0;
}

void dispatch(int id) {
  if (Application* app = Application::instance()) app->dispatchCommand(id);
}

}  // namespace

MainFrame::MainFrame(int resourceId) : resourceId_(resourceId), mdi_(new QMdiArea(this)) {
  setCentralWidget(mdi_);
  mdi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  mdi_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  connect(mdi_, &QMdiArea::subWindowActivated, this,
          [this](QMdiSubWindow* w) { subWindowActivated(w); });
  if (const Menu* m = resources().menu(resourceId)) ownMenu_ = *m;
  rebuildMenuBar();
  if (QToolBar* bar = addResourceToolBar(resourceId)) bindBarToggle(cmd::ViewToolBar, bar);
  bindBarToggle(cmd::ViewStatusBar, statusBar());

  mapCommand(cmd::WindowCascade, [this] { cascadeChildFrames(); });
  mapCommand(cmd::WindowTileHorz, [this] { tileChildFrames(); });
  mapCommand(cmd::WindowTileVert, [this] { tileChildFrames(); });
  mapCommand(cmd::WindowArrange, [this] { tileChildFrames(); });
  mapUpdateRange(cmd::WindowArrange, cmd::WindowTileVert,
                 [this](CommandUi& ui) { ui.enable(activeChildFrame() != nullptr); });
  mapCommand(cmd::WindowNew, [this] {
    ChildFrame* active = activeChildFrame();
    Document* doc = active ? active->activeDocument() : nullptr;
    DocTemplate* t = doc ? doc->docTemplate() : nullptr;
    if (!t) return;
    if (ChildFrame* frame = t->createNewFrame(doc, active)) t->initialUpdateFrame(frame, doc, true);
  });
  mapUpdate(cmd::WindowNew, [this](CommandUi& ui) {
    ChildFrame* active = activeChildFrame();
    ui.enable(active && active->activeDocument() && active->activeDocument()->docTemplate());
  });

  qApp->installEventFilter(this);
  // Tool bar states follow the route while the program is idle.
  idleTimer_ = new QTimer(this);
  idleTimer_->setInterval(250);
  connect(idleTimer_, &QTimer::timeout, this, [this] {
    if (isVisible()) updateCommandUi();
  });
  idleTimer_->start();
  if (Application* app = Application::instance())
    if (!app->mainFrame()) app->setMainFrame(this);
}

MainFrame::~MainFrame() {
  qApp->removeEventFilter(this);
  // Child frames go first, while this frame is still whole; they no longer
  // refer to it, and their activation no longer reaches it.
  disconnect(mdi_, nullptr, this, nullptr);
  const QList<QMdiSubWindow*> windows = mdi_->subWindowList();
  for (QMdiSubWindow* w : windows) {
    disconnect(w, nullptr, this, nullptr);
    if (auto* f = qobject_cast<ChildFrame*>(w->widget())) f->detachMainFrame();
  }
  qDeleteAll(windows);
  if (Application* app = Application::instance())
    if (app->mainFrame() == this) app->setMainFrame(nullptr);
}

ChildFrame* MainFrame::activeChildFrame() const {
  QMdiSubWindow* w = mdi_->currentSubWindow();
  if (!w) w = mdi_->activeSubWindow();
  if (w && !w->isHidden()) {
    if (auto* f = qobject_cast<ChildFrame*>(w->widget())) return f;
  }
  if (lastActive_ && lastActive_->subWindow() && !lastActive_->subWindow()->isHidden() &&
      mdi_->subWindowList().contains(lastActive_->subWindow()))
    return lastActive_;
  return nullptr;
}

std::vector<ChildFrame*> MainFrame::childFrames() const {
  std::vector<ChildFrame*> out;
  for (QMdiSubWindow* w : mdi_->subWindowList())
    if (auto* f = qobject_cast<ChildFrame*>(w->widget())) out.push_back(f);
  return out;
}

QMdiSubWindow* MainFrame::addChildFrame(ChildFrame* frame) {
  QMdiSubWindow* w = frame->subWindow();
  if (!w) return nullptr;
  mdi_->addSubWindow(w);
  // Maximizing or restoring the window changes who shows its title in the
  // caption; the area updates the caption first, then ours follows.
  connect(w, &QMdiSubWindow::windowStateChanged, this, [this, frame] {
    if (activeChildFrame() == frame) onUpdateFrameTitle();
  }, Qt::QueuedConnection);
  // Once the last document window has gone, the menu and the caption are
  // the frame's own again.
  connect(w, &QObject::destroyed, this, [this] { childFramesChanged(); });
  return w;
}

void MainFrame::childFramesChanged() {
  if (activeChildFrame()) return;
  lastActive_ = nullptr;
  rebuildMenuBar();
  onUpdateFrameTitle();
  updateCommandUi();
}

namespace {

// The document windows that arrangement places: shown and not minimized.
QList<QMdiSubWindow*> arrangedWindows(QMdiArea* area) {
  QList<QMdiSubWindow*> out;
  for (QMdiSubWindow* w : area->subWindowList(QMdiArea::CreationOrder))
    if (!w->isHidden() && !w->isMinimized()) out.push_back(w);
  return out;
}

}  // namespace

void MainFrame::cascadeChildFrames() {
  QList<QMdiSubWindow*> windows = arrangedWindows(mdi_);
  if (windows.isEmpty()) return;
  // The active window comes last, in front, so that the title bars of the
  // others show above it.
  QMdiSubWindow* active = mdi_->activeSubWindow();
  if (active && windows.removeOne(active)) windows.push_back(active);
  const QRect area = mdi_->viewport()->rect();
  // Each window is moved by a title bar's height from the one before it and
  // is as large as the area leaves, but never below two thirds of it, so
  // that its table stays readable; a window that would leave the area
  // starts again at the top left.
  const int step = std::max(16, style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, windows.front()) + 4);
  const int n = static_cast<int>(windows.size());
  const int width = std::max(area.width() - step * (n - 1), area.width() * 2 / 3);
  const int height = std::max(area.height() - step * (n - 1), area.height() * 2 / 3);
  int offset = 0;
  for (QMdiSubWindow* w : windows) {
    if (offset + width > area.width() || offset + height > area.height()) offset = 0;
    if (w->isMaximized()) w->showNormal();
    w->setGeometry(area.left() + offset, area.top() + offset, width, height);
    w->raise();
    offset += step;
  }
  if (active && windows.contains(active)) mdi_->setActiveSubWindow(active);
}

void MainFrame::tileChildFrames() {
  const QList<QMdiSubWindow*> windows = arrangedWindows(mdi_);
  if (windows.isEmpty()) return;
  for (QMdiSubWindow* w : windows)
    if (w->isMaximized()) w->showNormal();
  mdi_->tileSubWindows();
}

void MainFrame::fillWindowList(QMenu* menu) {
  // The list follows the menu's own items, as in every MDI program: one
  // numbered entry per document window, the active one checked.
  for (QAction* a : menu->actions())
    if (a->property("qzWindowList").toBool()) {
      menu->removeAction(a);
      a->deleteLater();
    }
  const QList<QMdiSubWindow*> windows = mdi_->subWindowList(QMdiArea::CreationOrder);
  QList<QMdiSubWindow*> listed;
  for (QMdiSubWindow* w : windows)
    if (!w->isHidden() || w->isMinimized()) listed.push_back(w);
  if (listed.isEmpty()) return;
  QAction* separator = menu->addSeparator();
  separator->setProperty("qzWindowList", true);
  QMdiSubWindow* active = mdi_->activeSubWindow();
  if (!active) {
    if (ChildFrame* f = activeChildFrame()) active = f->subWindow();
  }
  for (qsizetype i = 0; i < listed.size(); ++i) {
    QMdiSubWindow* w = listed.at(i);
    QString title = w->windowTitle();
    title.replace(QLatin1Char('&'), QStringLiteral("&&"));
    const QString number = i < 9 ? QStringLiteral("&%1 ").arg(i + 1) : QStringLiteral("%1 ").arg(i + 1);
    QAction* a = menu->addAction(number + title);
    a->setProperty("qzWindowList", true);
    a->setCheckable(true);
    a->setChecked(w == active);
    QPointer<QMdiSubWindow> target(w);
    connect(a, &QAction::triggered, this, [this, target] {
      if (!target) return;
      if (target->isMinimized()) target->showNormal();
      mdi_->setActiveSubWindow(target);
    });
  }
}

void MainFrame::subWindowActivated(QMdiSubWindow* w) {
  if (!w) {
    // The main window lost the focus (the current child stays), or the
    // last document window closed.
    childFramesChanged();
    return;
  }
  auto* frame = qobject_cast<ChildFrame*>(w->widget());
  if (frame == lastActive_) return;
  lastActive_ = frame;
  rebuildMenuBar();
  onUpdateFrameTitle();
  updateCommandUi();
}

const Menu& MainFrame::currentMenu() const { return shownMenu_ ? *shownMenu_ : ownMenu_; }

void MainFrame::rebuildMenuBar() {
  const Menu* menu = &ownMenu_;
  if (ChildFrame* f = activeChildFrame())
    if (Document* d = f->activeDocument())
      if (DocTemplate* t = d->docTemplate())
        if (!t->sharedMenu().empty()) menu = &t->sharedMenu();
  shownMenu_ = menu;
  QMenuBar* bar = menuBar();
  // Each menu data keeps the menus made from it while its items stay the
  // same: switching windows shows them again instead of making new ones
  // (which piled up in the bar), and a menu or action held across a switch
  // stays valid. Only menus whose items changed are replaced.
  BuiltMenu& built = builtMenus_[menu];
  const bool current = built.made && sameMenu(built.items, *menu);
  // Compared item by item: QList's own == hands a null pointer to memcmp
  // when one of two empty lists has never held an item.
  const QList<QAction*> shown = bar->actions();
  if (current && std::equal(shown.begin(), shown.end(), built.actions.begin(), built.actions.end()))
    return;
  // Taken off the bar without deleting: clear() would delete the bar's own
  // command actions, which are kept for the next showing.
  for (QAction* a : shown) bar->removeAction(a);
  if (!current) {
    // The replaced ones go at the next event loop pass: a command chosen
    // from one of them may be what rebuilds the bar.
    for (QAction* a : built.actions) {
      if (QMenu* old = a->menu())
        old->deleteLater();
      else
        a->deleteLater();
    }
    for (const MenuItem& item : *menu) {
      if (item.separator) continue;
      if (item.popup) {
        QMenu* m = bar->addMenu(QString::fromStdString(item.text));
        fillMenu(m, item.items);
      } else {
        QAction* a = addCommandAction(bar, item);
        const int id = item.id;
        connect(a, &QAction::triggered, this, [id] { dispatch(id); });
      }
    }
    built.actions = bar->actions();
    built.items = *menu;
    built.made = true;
  } else {
    bar->addActions(built.actions);
  }
}

void MainFrame::fillMenu(QMenu* menu, const std::vector<MenuItem>& items) {
  for (const MenuItem& item : items) {
    if (item.separator) {
      menu->addSeparator();
    } else if (item.popup) {
      fillMenu(menu->addMenu(QString::fromStdString(item.text)), item.items);
    } else {
      QAction* a = addCommandAction(menu, item);
      const int id = item.id;
      connect(a, &QAction::triggered, this, [id] { dispatch(id); });
    }
  }
  connect(menu, &QMenu::aboutToShow, menu, [menu] { updateActions(menu->actions()); });
  // The window menu (the one with "层叠") lists the document windows.
  const bool windowMenu = std::any_of(items.begin(), items.end(),
                                      [](const MenuItem& item) { return item.id == cmd::WindowCascade; });
  if (windowMenu) connect(menu, &QMenu::aboutToShow, this, [this, menu] { fillWindowList(menu); });
}

QToolBar* MainFrame::addResourceToolBar(int toolBarId, Qt::ToolBarArea area) {
  QToolBar* bar = makeResourceToolBar(this, toolBarId);
  if (bar) addToolBar(area, bar);
  return bar;
}

void MainFrame::bindBarToggle(int commandId, QWidget* bar) {
  QPointer<QWidget> b(bar);
  unmapCommand(commandId);
  mapCommand(commandId, [b] {
    if (b) b->setVisible(b->isHidden());
  });
  mapUpdate(commandId, [b](CommandUi& ui) {
    ui.enable(b != nullptr);
    ui.check(b && !b->isHidden());
  });
}

QDockWidget* MainFrame::addDockPane(const std::string& title, QWidget* pane,
                                    Qt::DockWidgetArea area) {
  auto* dock = new QDockWidget(QString::fromStdString(title), this);
  dock->setObjectName(QString::fromStdString(title));
  dock->setWidget(pane);
  addDockWidget(area, dock);
  return dock;
}

void MainFrame::setStatusText(const std::string& text) {
  statusBar()->showMessage(QString::fromStdString(text));
}

bool MainFrame::translateAccelerator(int key, Qt::KeyboardModifiers modifiers) {
  int id = 0;
  if (ChildFrame* f = activeChildFrame()) id = findAccelerator(f->accelerators(), key, modifiers);
  if (!id) id = findAccelerator(resources().accelerators(resourceId_), key, modifiers);
  if (!id) return false;
  dispatch(id);
  return true;
}

void MainFrame::updateCommandUi() {
  for (QToolBar* bar : findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly))
    updateActions(bar->actions());
  if (ChildFrame* f = activeChildFrame()) f->updateCommandUi();
}

std::string MainFrame::activeDocumentTitleTail() const {
  ChildFrame* f = activeChildFrame();
  Document* d = f ? f->activeDocument() : nullptr;
  if (!d || d->title().empty() || (f->subWindow() && f->subWindow()->isMaximized())) return {};
  return " - " + d->title();
}

void MainFrame::onUpdateFrameTitle() {
  std::string title = Application::instance() ? Application::instance()->title() : std::string();
  const std::string tail = activeDocumentTitleTail();
  title += title.empty() && !tail.empty() ? tail.substr(3) : tail;
  setWindowTitle(QString::fromStdString(title));
}

void MainFrame::closeEvent(QCloseEvent* event) {
  Application* app = Application::instance();
  // A save that fails with an error is shown, and the program stays open.
  bool saved = true;
  if (app && !app->runGuarded([&] { saved = app->saveAllModified(); })) saved = false;
  if (!saved) {
    event->ignore();
    return;
  }
  // A document that fails while closing is shown as well; the program
  // stays open with what is still open.
  if (app && !app->runGuarded([&] { app->closeAllDocuments(); })) {
    event->ignore();
    return;
  }
  event->accept();
}

namespace {

// Whether a text box of the main window (the editable combo boxes of a tool
// bar) takes the key as its own editing key (cut, copy, paste, undo, Delete,
// ...): asked the way Qt asks a widget before a shortcut takes its key.
bool textBoxTakesKey(QWidget* w, QKeyEvent* ke) {
  auto* edit = qobject_cast<QLineEdit*>(w);
  if (!edit || edit->isReadOnly()) return false;
  QKeyEvent probe(QEvent::ShortcutOverride, ke->key(), ke->modifiers(), ke->text(),
                  ke->isAutoRepeat(), static_cast<ushort>(ke->count()));
  probe.ignore();
  QCoreApplication::sendEvent(edit, &probe);
  return probe.isAccepted();
}

bool contextMenuKey(const QKeyEvent* ke) {
  const Qt::KeyboardModifiers mods = ke->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier |
                                                        Qt::AltModifier | Qt::MetaModifier);
  return ke->key() == Qt::Key_F10 && mods == Qt::ShiftModifier;
}

// Sends the control a keyboard context menu event at its caret (or its
// middle), as Qt does for the Menu key; a control that ignores it passes
// it to its parents.
void showKeyboardContextMenu(QWidget* w) {
  if (!w->isEnabled()) return;
  QPoint pos = w->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
  if (!w->rect().contains(pos)) pos = w->rect().center();
  QContextMenuEvent menu(QContextMenuEvent::Keyboard, pos, w->mapToGlobal(pos), Qt::NoModifier);
  QCoreApplication::sendEvent(w, &menu);
}

}  // namespace

bool MainFrame::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
    auto* w = static_cast<QWidget*>(watched);
    // Shift+F10 opens the context menu of the control with the focus, as
    // the Menu key does, in this window and in every dialog: keyboards
    // without a Menu key reach lists, trees, grids and edits that way.
    if (contextMenuKey(static_cast<QKeyEvent*>(event))) {
      showKeyboardContextMenu(w);
      return true;
    }
    if (w->window() == this) {
      auto* ke = static_cast<QKeyEvent*>(event);
      if (!textBoxTakesKey(w, ke) && translateAccelerator(ke->key(), ke->modifiers())) return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace platform
