#pragma once
// The main window: a QMainWindow around a QMdiArea of child frames, with a
// menu bar built from menu data (the active document kind's shared menu, or
// the frame's own), tool bars, a status bar and dock panes. It translates the
// accelerators of the active child frame first, then its own.

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <map>

#include "platform/framework/command.h"
#include "platform/framework/resources.h"

class QDockWidget;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QToolBar;
class QTimer;

namespace platform {

class ChildFrame;

class MainFrame : public QMainWindow, public CommandTarget {
  Q_OBJECT

 public:
  // resourceId names the frame's menu, accelerators and tool bar.
  explicit MainFrame(int resourceId = 0);
  ~MainFrame() override;

  int resourceId() const { return resourceId_; }
  QMdiArea* mdiArea() const { return mdi_; }
  ChildFrame* activeChildFrame() const;
  std::vector<ChildFrame*> childFrames() const;
  QMdiSubWindow* addChildFrame(ChildFrame* frame);

  // The menu bar shown when no document is active (a copy of the resource).
  Menu& ownMenu() { return ownMenu_; }
  // Rebuilds the Qt menu bar from the active kind's shared menu or the own menu.
  void rebuildMenuBar();
  // The menu data the bar now shows.
  const Menu& currentMenu() const;

  QToolBar* addResourceToolBar(int toolBarId, Qt::ToolBarArea area = Qt::TopToolBarArea);
  void bindBarToggle(int commandId, QWidget* bar);
  QDockWidget* addDockPane(const std::string& title, QWidget* pane,
                           Qt::DockWidgetArea area = Qt::LeftDockWidgetArea);
  void setStatusText(const std::string& text);

  // Runs the accelerator of a key, when the active child frame's table or the
  // frame's own maps it. Returns whether one ran.
  bool translateAccelerator(int key, Qt::KeyboardModifiers modifiers);

  // Refreshes the tool bars of the frame and of the active child frame.
  void updateCommandUi();
  // The main window caption: the application title, then the active
  // document's title.
  virtual void onUpdateFrameTitle();
  // The active document's title as the caption's tail (" - title"); empty
  // while its window is maximized, where the window area itself appends
  // " - [title]".
  std::string activeDocumentTitleTail() const;

  // "层叠": the document windows overlap, each moved by a title bar and as
  // large as the area leaves (at least two thirds of it), their tables
  // shown from the top left.
  void cascadeChildFrames();
  // "平铺": the document windows side by side, their tables shown from the
  // top left.
  void tileChildFrames();
  // Appends the document windows to a window menu: "&1 title", ..., the
  // active one checked; choosing one activates it. Entries of an earlier
  // showing are replaced.
  void fillWindowList(QMenu* menu);

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void subWindowActivated(QMdiSubWindow* window);
  // With no document window left, the frame's own menu and caption.
  void childFramesChanged();
  void fillMenu(QMenu* menu, const std::vector<MenuItem>& items);

  int resourceId_;
  QMdiArea* mdi_;
  Menu ownMenu_;
  const Menu* shownMenu_ = nullptr;
  // The bar's top-level actions made from one menu data, and the items they
  // were made from.
  struct BuiltMenu {
    Menu items;
    QList<QAction*> actions;
    bool made = false;
  };
  std::map<const Menu*, BuiltMenu> builtMenus_;
  QPointer<ChildFrame> lastActive_;
  QTimer* idleTimer_;
};

// A tool bar built from a tool bar resource (buttons send their commands
// along the route); null when the id has none. Each button takes its status
// text and tool tip from its command's prompt (commandPrompt), its own tip
// where the prompt has none.
QToolBar* makeResourceToolBar(QWidget* owner, int toolBarId);

// Appends the action of a menu command to a menu or menu bar: its text, its
// id as data and its status text (commandPrompt).
QAction* addCommandAction(QWidget* menu, const MenuItem& item);

// Shows a context menu built from menu data at a global position, with the
// states of its items asked along the command route; prepare may change them
// before the menu opens. The chosen command is sent along the route when
// sendCommand is set. Returns the chosen id, 0 when none.
int trackPopupMenu(const std::vector<MenuItem>& items, QPoint globalPos, QWidget* parent,
                   bool sendCommand = true, const std::function<void(QMenu*)>& prepare = {});

// Updates the enabled and checked states of the actions of a menu or tool
// bar from the application's command route (each action's data is its id).
void updateActions(const QList<QAction*>& actions);

}  // namespace platform
