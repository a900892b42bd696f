#pragma once
// A document's child frame: a QMainWindow inside a QMdiSubWindow of the main
// frame, with its own tool bar and status bar, the accelerators of its kind,
// and its views.

#include <QMainWindow>
#include <QPointer>

#include "platform/framework/command.h"
#include "platform/framework/resources.h"

class QMdiSubWindow;
class QToolBar;

namespace platform {

class ChildFrame;
class DocTemplate;
class Document;
class MainFrame;
class ScrollView;

struct CreateContext {
  Document* document = nullptr;
  DocTemplate* docTemplate = nullptr;
  ChildFrame* otherFrame = nullptr;
};

class ChildFrame : public QMainWindow, public CommandTarget {
  Q_OBJECT

 public:
  ChildFrame();
  ~ChildFrame() override;

  // Builds the frame inside the main frame: the sub-window, onCreate, then
  // onCreateClient. False (and nothing left) when a step fails.
  bool create(MainFrame* mainFrame, int resourceId, CreateContext& context);

  int resourceId() const { return resourceId_; }
  void setResourceId(int id) { resourceId_ = id; }
  MainFrame* mainFrame() const { return mainFrame_; }
  // The main frame is going away: the frame stops referring to it.
  void detachMainFrame() { mainFrame_ = nullptr; }
  QMdiSubWindow* subWindow() const { return subWindow_; }

  // The view commands go to; the first view unless another took the focus.
  ScrollView* activeView() const;
  void setActiveView(ScrollView* view);
  Document* activeDocument() const;
  std::vector<ScrollView*> views() const;

  // Makes a view of the template's kind for the context's document.
  ScrollView* createView(CreateContext& context, QWidget* parent);

  // Shows the frame in the MDI area and activates it; maximised when the
  // frame opens maximised.
  virtual void activateFrame(bool show = true);
  void setOpensMaximized(bool on) { opensMaximized_ = on; }
  bool opensMaximized() const { return opensMaximized_; }
  // The window caption: the active document's title.
  virtual void onUpdateFrameTitle();
  // Closes the frame without asking (the views leave their document at once;
  // the widgets are deleted at the next event loop pass).
  void destroyFrame();

  // Builds a tool bar from a tool bar resource; null when the id has none.
  QToolBar* addResourceToolBar(int toolBarId, Qt::ToolBarArea area = Qt::TopToolBarArea);
  // Makes a command show or hide a bar, checked while it is visible.
  void bindBarToggle(int commandId, QWidget* bar);
  // Installs the accelerator table of the id (used by the main frame while
  // this frame is active).
  const AcceleratorTable* accelerators() const;
  void setAccelerators(int tableId) { accelId_ = tableId; }

  // Refreshes the enabled and checked states of the frame's tool bars.
  void updateCommandUi();

 protected:
  // Creation hooks: bars first, then the client (by default one view as the
  // central widget). Returning false fails the creation.
  virtual bool onCreate(CreateContext& context);
  virtual bool onCreateClient(CreateContext& context);

  void closeEvent(QCloseEvent* event) override;

 private:
  friend class FrameSubWindow;
  bool queryClose();

  MainFrame* mainFrame_ = nullptr;
  QMdiSubWindow* subWindow_ = nullptr;
  DocTemplate* template_ = nullptr;
  int resourceId_ = 0;
  int accelId_ = 0;
  QPointer<ScrollView> activeView_;
  bool destroying_ = false;
  bool opensMaximized_ = false;
};

}  // namespace platform
