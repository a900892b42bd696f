// Opening documents through their template into child frames, command
// routing along view, document, template, frames and application, closing
// with the save question, and deletion that never runs under its caller.

#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QSplitter>
#include <QTest>
#include <QTimer>

#include <clocale>

#include <gtest/gtest.h>

#include "platform/db/error.h"
#include "platform/framework/desktop_services.h"
#include "platform/qt/qt_clipboard.h"
#include "platform/qt/qt_message_service.h"
#include "platform/qt/qt_printers.h"
#include "platform/qt/qt_window_geometry.h"
#include "platform/qt/wait_window.h"
#include "platform/services/clipboard.h"
#include "platform/services/device_metrics.h"
#include "platform/services/printers.h"
#include "platform/services/fakes.h"
#include "test_app.h"

namespace fwtest {
namespace {

class FrameworkTest : public AppFixture {
 protected:
  TestDoc* openNew(bool visible = true) {
    auto* doc = static_cast<TestDoc*>(tmpl->openDocumentFile("", visible));
    QCoreApplication::processEvents();
    return doc;
  }
};

TEST_F(FrameworkTest, OpensNewDocumentIntoChildFrameWithView) {
  TestDoc* doc = openNew();
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->title(), "文档1");
  EXPECT_EQ(doc->docTemplate(), tmpl);
  ASSERT_EQ(tmpl->documents().size(), 1u);
  ASSERT_EQ(doc->views().size(), 1u);
  ChildFrame* frame = doc->views()[0]->parentFrame();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(main->activeChildFrame(), frame);
  EXPECT_EQ(frame->activeDocument(), doc);
  EXPECT_EQ(main->mdiArea()->subWindowList().size(), 1);
  EXPECT_FALSE(frame->subWindow()->isHidden());
  EXPECT_EQ(frame->subWindow()->windowTitle().toStdString(), "文档1");
  EXPECT_EQ(tmpl->untitledCount(), 1);

  TestDoc* second = openNew();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->title(), "文档2");
  EXPECT_EQ(main->activeChildFrame()->activeDocument(), second);
}

// The caption names the active document once: after the application's
// title while the window is normal, in the area's " - [title]" while it is
// maximized, and again after restoring.
TEST_F(FrameworkTest, CaptionNamesTheDocumentOnceWhetherMaximizedOrNot) {
  main->show();
  TestDoc* doc = openNew();
  ASSERT_NE(doc, nullptr);
  ChildFrame* frame = doc->views()[0]->parentFrame();
  const auto count = [&](const std::string& what) {
    const std::string caption = main->windowTitle().toStdString();
    int n = 0;
    for (auto at = caption.find(what); at != std::string::npos; at = caption.find(what, at + 1)) ++n;
    return n;
  };
  main->onUpdateFrameTitle();
  EXPECT_EQ(count("文档1"), 1) << main->windowTitle().toStdString();
  frame->subWindow()->showMaximized();
  QCoreApplication::processEvents();
  EXPECT_EQ(count("文档1"), 1) << main->windowTitle().toStdString();
  frame->subWindow()->showNormal();
  QCoreApplication::processEvents();
  EXPECT_EQ(count("文档1"), 1) << main->windowTitle().toStdString();
  main->hide();
}

TEST_F(FrameworkTest, InvisibleDocumentKeepsItsFrameHidden) {
  TestDoc* doc = openNew(false);
  ASSERT_NE(doc, nullptr);
  EXPECT_TRUE(doc->isEmbedded());
  ChildFrame* frame = doc->views()[0]->parentFrame();
  EXPECT_TRUE(frame->subWindow()->isHidden());
  EXPECT_EQ(main->activeChildFrame(), nullptr);
}

TEST_F(FrameworkTest, FailedOpeningLeavesNothingBehind) {
  next().newFails = true;
  EXPECT_EQ(tmpl->openDocumentFile("", true), nullptr);
  processDeletes();
  EXPECT_TRUE(tmpl->documents().empty());
  EXPECT_TRUE(main->childFrames().empty());
  EXPECT_TRUE(messages.shown.empty());  // a refused new document closes silently

  next() = {};
  next().frameFails = true;
  EXPECT_EQ(tmpl->openDocumentFile("", true), nullptr);
  processDeletes();
  EXPECT_TRUE(tmpl->documents().empty());
  EXPECT_TRUE(main->childFrames().empty());
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "无法建立空文档。");
}

TEST_F(FrameworkTest, RoutesCommandsThroughEveryLevel) {
  ASSERT_NE(openNew(), nullptr);
  const std::vector<std::pair<int, std::string>> cases = {
      {kOnlyView, "view"},   {kOnlyDoc, "doc"},   {kOnlyTemplate, "template"},
      {kOnlyFrame, "frame"}, {kOnlyMain, "main"}, {kOnlyApp, "app"},
      {kViewAndDoc, "view"},  // the view comes first
  };
  for (const auto& [id, level] : cases) {
    SCOPED_TRACE(id);
    EXPECT_TRUE(app->queryCommand(id).enabled);
    hits().clear();
    EXPECT_TRUE(app->dispatchCommand(id));
    ASSERT_EQ(hits().size(), 1u);
    EXPECT_EQ(hits()[0], level);
  }
  // An update handler further along the route decides over a handler before it.
  EXPECT_FALSE(app->queryCommand(kDisabledByMain).enabled);
  hits().clear();
  EXPECT_FALSE(app->dispatchCommand(kDisabledByMain));
  EXPECT_TRUE(hits().empty());
  // A command nobody handles is disabled and does nothing.
  EXPECT_FALSE(app->queryCommand(kUnhandled).enabled);
  EXPECT_FALSE(app->dispatchCommand(kUnhandled));
  const CommandUi checked = app->queryCommand(kCheckedByDoc);
  EXPECT_TRUE(checked.enabled);
  EXPECT_TRUE(checked.checked);
}

TEST_F(FrameworkTest, WithoutDocumentOnlyFramesAndApplicationHandle) {
  EXPECT_FALSE(app->queryCommand(kOnlyView).enabled);
  EXPECT_FALSE(app->queryCommand(kOnlyDoc).enabled);
  EXPECT_FALSE(app->queryCommand(kOnlyFrame).enabled);
  EXPECT_TRUE(app->queryCommand(kOnlyMain).enabled);
  EXPECT_TRUE(app->queryCommand(kOnlyApp).enabled);
  EXPECT_TRUE(app->queryCommand(cmd::FileNew).enabled);
  EXPECT_FALSE(app->queryCommand(cmd::FileSave).enabled);
  // File new goes to the application, which opens a document of the template.
  EXPECT_TRUE(app->dispatchCommand(cmd::FileNew));
  EXPECT_EQ(tmpl->documents().size(), 1u);
  EXPECT_TRUE(app->queryCommand(cmd::FileSave).enabled);
}

TEST_F(FrameworkTest, CloseOfModifiedDocumentAsksAndCancelKeepsIt) {
  TestDoc* doc = openNew();
  QPointer<TestDoc> alive(doc);
  doc->setModifiedFlag();

  messages.queueAnswer(MsgAnswer::Cancel);
  EXPECT_TRUE(app->dispatchCommand(cmd::FileClose));
  processDeletes();
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].buttons, MsgButtons::YesNoCancel);
  EXPECT_NE(messages.shown[0].text.find("文档1"), std::string::npos);
  EXPECT_TRUE(alive);
  EXPECT_EQ(main->childFrames().size(), 1u);
  EXPECT_TRUE(doc->isModified());

  // Closing the sub-window asks the same way.
  messages.queueAnswer(MsgAnswer::Cancel);
  main->childFrames()[0]->subWindow()->close();
  processDeletes();
  EXPECT_EQ(messages.shown.size(), 2u);
  EXPECT_TRUE(alive);

  // Closing the main window asks too, and Cancel keeps it open.
  messages.queueAnswer(MsgAnswer::Cancel);
  EXPECT_FALSE(main->close());
  EXPECT_TRUE(alive);

  // Yes with a failing save keeps the document as well.
  doc->saveResult = false;
  messages.queueAnswer(MsgAnswer::Yes);
  app->dispatchCommand(cmd::FileClose);
  processDeletes();
  EXPECT_TRUE(alive);
  EXPECT_EQ(doc->saves, 1);

  messages.queueAnswer(MsgAnswer::No);
  app->dispatchCommand(cmd::FileClose);
  processDeletes();
  EXPECT_FALSE(alive);
  EXPECT_TRUE(main->childFrames().empty());
  EXPECT_TRUE(tmpl->documents().empty());
}

TEST_F(FrameworkTest, YesSavesBeforeClosing) {
  TestDoc* doc = openNew();
  QPointer<TestDoc> alive(doc);
  doc->setModifiedFlag();
  messages.queueAnswer(MsgAnswer::Yes);
  app->dispatchCommand(cmd::FileClose);
  EXPECT_EQ(doc->saves, 1);
  processDeletes();
  EXPECT_FALSE(alive);
}

TEST_F(FrameworkTest, UnmodifiedDocumentClosesWithoutQuestion) {
  QPointer<TestDoc> alive(openNew());
  app->dispatchCommand(cmd::FileClose);
  processDeletes();
  EXPECT_FALSE(alive);
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(FrameworkTest, DocumentClosedInItsOwnCommandIsDeletedAfterwards) {
  TestDoc* doc = openNew();
  QPointer<TestDoc> alive(doc);
  EXPECT_TRUE(app->dispatchCommand(kCloseInHandler));
  ASSERT_EQ(hits().back(), "closed");
  EXPECT_TRUE(alive);  // not yet: the event loop has not run
  EXPECT_TRUE(tmpl->documents().empty());
  processDeletes();
  EXPECT_FALSE(alive);
}

TEST_F(FrameworkTest, UseKeepsClosedDocumentAliveThroughEventLoops) {
  TestDoc* doc = openNew();
  QPointer<TestDoc> alive(doc);
  {
    Document::Use use(doc);
    doc->onCloseDocument();
    processDeletes();  // a nested event loop passes
    EXPECT_TRUE(alive);
  }
  processDeletes();
  EXPECT_FALSE(alive);
}

TEST_F(FrameworkTest, SecondFrameOfDocumentClosesWithoutQuestion) {
  TestDoc* doc = openNew();
  doc->setModifiedFlag();
  EXPECT_TRUE(app->dispatchCommand(cmd::WindowNew));
  QCoreApplication::processEvents();
  ASSERT_EQ(doc->views().size(), 2u);
  ASSERT_EQ(main->childFrames().size(), 2u);
  main->activeChildFrame()->subWindow()->close();
  processDeletes();
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(doc->views().size(), 1u);
  EXPECT_EQ(main->childFrames().size(), 1u);
}

TEST_F(FrameworkTest, MenuBarFollowsActiveDocumentKindAndDisablesUnhandled) {
  EXPECT_EQ(&main->currentMenu(), &main->ownMenu());
  ASSERT_NE(openNew(), nullptr);
  EXPECT_EQ(&main->currentMenu(), &tmpl->sharedMenu());
  QList<QAction*> top = main->menuBar()->actions();
  ASSERT_EQ(top.size(), 2);
  EXPECT_EQ(top[0]->text().toStdString(), "文件(&F)");
  QMenu* file = top[0]->menu();
  ASSERT_NE(file, nullptr);
  updateActions(file->actions());
  ASSERT_EQ(file->actions().size(), 3);
  EXPECT_TRUE(file->actions()[0]->isEnabled());   // save: the document
  EXPECT_TRUE(file->actions()[1]->isEnabled());   // close: the document
  EXPECT_FALSE(file->actions()[2]->isEnabled());  // nobody
  QMenu* view = top[1]->menu();
  updateActions(view->actions());
  EXPECT_TRUE(view->actions()[1]->isChecked());

  app->dispatchCommand(cmd::FileClose);
  processDeletes();
  EXPECT_EQ(&main->currentMenu(), &main->ownMenu());
  EXPECT_EQ(main->menuBar()->actions()[0]->menu()->actions().size(), 3);
}

// The menus and actions that the bar owns, shown or not.
std::pair<int, int> BarOwned(QMenuBar* bar) {
  return {static_cast<int>(bar->findChildren<QMenu*>().size()),
          static_cast<int>(bar->findChildren<QAction*>().size())};
}

// The action of a command in a menu of the bar, its state updated as when
// its menu opens.
QAction* BarAction(QMenuBar* bar, int id) {
  for (QAction* top : bar->actions())
    if (QMenu* menu = top->menu()) {
      updateActions(menu->actions());
      for (QAction* a : menu->actions())
        if (a->data().toInt() == id) return a;
    }
  return nullptr;
}

// Windows opened and closed from the menus (the close chosen in the menu
// that the close takes off the bar) leave the bar's menus and actions as
// many as after the first round; a menu held across the rounds still works,
// and so do the commands.
TEST_F(FrameworkTest, OpeningAndClosingWindowsLeavesNoMenusBehind) {
  QMenuBar* bar = main->menuBar();
  std::pair<int, int> owned;
  QPointer<QMenu> heldFile;
  for (int round = 0; round < 10; ++round) {
    TestDoc* doc = openNew();
    ASSERT_NE(doc, nullptr);
    if (round == 0) heldFile = bar->actions()[0]->menu();
    QAction* save = BarAction(bar, cmd::FileSave);
    ASSERT_NE(save, nullptr);
    ASSERT_TRUE(save->isEnabled());
    save->trigger();
    EXPECT_EQ(doc->saves, 1);
    QAction* close = BarAction(bar, cmd::FileClose);
    ASSERT_NE(close, nullptr);
    close->trigger();
    processDeletes();
    ASSERT_TRUE(main->childFrames().empty());
    ASSERT_EQ(&main->currentMenu(), &main->ownMenu());
    if (round == 0) owned = BarOwned(bar);
    EXPECT_EQ(BarOwned(bar), owned) << "round " << round;
  }
  ASSERT_FALSE(heldFile.isNull());
  EXPECT_EQ(heldFile->actions().size(), 3);
  ASSERT_NE(openNew(), nullptr);
  EXPECT_EQ(bar->actions()[0]->menu(), heldFile.data());
  app->dispatchCommand(cmd::FileClose);
  processDeletes();
  QAction* newDoc = BarAction(bar, cmd::FileNew);
  ASSERT_NE(newDoc, nullptr);
  newDoc->trigger();
  processDeletes();
  EXPECT_EQ(main->childFrames().size(), 1u);
  EXPECT_EQ(BarOwned(bar), owned);
}

// A menu whose items change is made again; the one it replaces goes.
TEST_F(FrameworkTest, ChangedMenuIsMadeAgainAndTheOldOneGoes) {
  QMenuBar* bar = main->menuBar();
  QPointer<QMenu> before = bar->actions()[0]->menu();
  ASSERT_EQ(before->actions().size(), 3);
  // The change comes from a command chosen in the menu it replaces.
  QPointer<QAction> chosen = before->actions()[0];
  QObject::connect(chosen, &QAction::triggered, main, [this, chosen] {
    main->ownMenu()[0].items.push_back(MenuItem::command(kOnlyMain, "主窗口"));
    main->rebuildMenuBar();
    EXPECT_FALSE(chosen.isNull());
  });
  chosen->trigger();  // "新建" opens a document; closed again below
  processDeletes();
  // The own menu is made again when it shows again, once the document closes.
  ASSERT_EQ(main->childFrames().size(), 1u);
  app->dispatchCommand(cmd::FileClose);
  processDeletes();
  ASSERT_TRUE(main->childFrames().empty());
  EXPECT_TRUE(before.isNull());
  EXPECT_TRUE(chosen.isNull());
  EXPECT_EQ(bar->actions()[0]->menu()->actions().size(), 4);
  QAction* added = BarAction(bar, kOnlyMain);
  ASSERT_NE(added, nullptr);
  // Chosen while its own menu shows: that menu is replaced at once and goes
  // after the command has run.
  QPointer<QMenu> shown = bar->actions()[0]->menu();
  QObject::connect(added, &QAction::triggered, main, [this] {
    main->ownMenu()[0].items.push_back(MenuItem::makeSeparator());
    main->rebuildMenuBar();
  });
  hits().clear();
  added->trigger();
  EXPECT_EQ(hits(), std::vector<std::string>{"main"});
  EXPECT_FALSE(shown.isNull());
  processDeletes();
  EXPECT_TRUE(shown.isNull());
  EXPECT_EQ(bar->actions()[0]->menu()->actions().size(), 5);
  const std::pair<int, int> owned = BarOwned(bar);
  main->rebuildMenuBar();
  processDeletes();
  EXPECT_EQ(BarOwned(bar), owned);
}

TEST_F(FrameworkTest, ChildFrameHasOwnBarsAndTogglesThem) {
  TestDoc* doc = openNew();
  auto* frame = static_cast<TestFrame*>(doc->views()[0]->parentFrame());
  ASSERT_NE(frame->toolBar, nullptr);
  frame->updateCommandUi();
  const QList<QAction*> acts = frame->toolBar->actions();
  ASSERT_EQ(acts.size(), 4);
  EXPECT_TRUE(acts[0]->isEnabled());
  EXPECT_FALSE(acts[2]->isEnabled());
  EXPECT_TRUE(acts[3]->isEnabled());
  EXPECT_TRUE(app->queryCommand(cmd::ViewToolBar).checked);
  app->dispatchCommand(cmd::ViewToolBar);
  EXPECT_TRUE(frame->toolBar->isHidden());
  EXPECT_FALSE(app->queryCommand(cmd::ViewToolBar).checked);
  app->dispatchCommand(cmd::ViewToolBar);
  EXPECT_FALSE(frame->toolBar->isHidden());
  // A tool bar button sends its command along the route.
  hits().clear();
  acts[3]->trigger();
  ASSERT_EQ(hits().size(), 1u);
  EXPECT_EQ(hits()[0], "frame");
}

TEST_F(FrameworkTest, AcceleratorsOfChildFrameComeBeforeMainFrame) {
  TestDoc* doc = openNew();
  ScrollView* view = doc->views()[0];
  view->setFocus();
  hits().clear();
  QTest::keyClick(view, Qt::Key_F5);
  QTest::keyClick(view, Qt::Key_K, Qt::ControlModifier);
  ASSERT_EQ(hits().size(), 2u);
  EXPECT_EQ(hits()[0], "frame");
  EXPECT_EQ(hits()[1], "main");
}

TEST_F(FrameworkTest, DatabaseErrorsAreShownAtTheCommandBoundary) {
  struct ThrowingApp : TestApp {
    ThrowingApp() {
      mapCommand(kThrowDbError, [] { throw db::Error(db::errc::kCannotOpen, "不能打开数据文件"); });
      mapCommand(kThrowOther, [] { throw std::runtime_error("其他错误"); });
    }
  };
  app.reset();
  app = std::make_unique<ThrowingApp>();
  app->setMainFrame(main);
  EXPECT_TRUE(app->runGuarded([] {}));
  app->dispatchCommand(kThrowDbError);  // caught: nothing reaches the caller
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "不能打开数据文件");
  EXPECT_EQ(messages.shown[0].caption, "测试程序");
  EXPECT_EQ(messages.shown[0].icon, MsgIcon::Error);
  app->dispatchCommand(kThrowOther);
  ASSERT_EQ(messages.shown.size(), 2u);
  EXPECT_EQ(messages.shown[1].text, "其他错误");
}

// Closing through the window's close button or the main window's runs
// outside any command: a save failing with an error there is shown all the
// same, and what was to close stays open and modified.
TEST_F(FrameworkTest, SaveErrorWhileClosingWindowsIsShownAndKeepsThem) {
  struct FailingDoc : TestDoc {
    bool onSaveDocument(const std::string&) override {
      throw db::Error(db::errc::kCannotOpen, "不能写入数据文件");
    }
  };
  DocTemplate* failing = app->addDocTemplate(std::make_unique<DocTemplate>(
      kKind, [] { return new FailingDoc; }, [] { return new TestFrame; },
      [] { return new TestView; }));
  Document* doc = failing->openDocumentFile("", true);
  ASSERT_NE(doc, nullptr);
  QCoreApplication::processEvents();
  QPointer<Document> alive(doc);
  doc->setModifiedFlag();

  messages.queueAnswer(MsgAnswer::Yes);
  EXPECT_NO_THROW(doc->views()[0]->parentFrame()->subWindow()->close());
  processDeletes();
  ASSERT_EQ(messages.shown.size(), 2u);
  EXPECT_EQ(messages.shown[1].text, "不能写入数据文件");
  EXPECT_EQ(messages.shown[1].icon, MsgIcon::Error);
  ASSERT_TRUE(alive);
  EXPECT_EQ(main->childFrames().size(), 1u);
  EXPECT_TRUE(doc->isModified());

  messages.queueAnswer(MsgAnswer::Yes);
  bool closed = true;
  EXPECT_NO_THROW(closed = main->close());
  EXPECT_FALSE(closed);
  ASSERT_EQ(messages.shown.size(), 4u);
  EXPECT_EQ(messages.shown[3].text, "不能写入数据文件");
  ASSERT_TRUE(alive);
  EXPECT_TRUE(main->isVisible());
  EXPECT_EQ(main->childFrames().size(), 1u);
  doc->setModifiedFlag(false);
}

TEST(ApplicationLocale, NumericLocaleIsForcedToC) {
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "no German locale";
  ASSERT_STREQ(std::localeconv()->decimal_point, ",");
  TestApp app;
  EXPECT_STREQ(std::localeconv()->decimal_point, ".");
}

}  // namespace
}  // namespace fwtest

namespace fwtest {
namespace {

class CaretAndMenuTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    doc = static_cast<TestDoc*>(tmpl->openDocumentFile("", true));
    view = doc->views()[0];
    QCoreApplication::processEvents();
  }
  TestDoc* doc = nullptr;
  ScrollView* view = nullptr;
};

TEST_F(CaretAndMenuTest, CaretHidesNestAndDrawsOverTheView) {
  EXPECT_FALSE(view->hasCaret());
  view->createCaret(2, 15);
  EXPECT_TRUE(view->hasCaret());
  EXPECT_FALSE(view->isCaretShown());  // a new caret waits for showCaret
  view->showCaret();
  EXPECT_TRUE(view->isCaretShown());
  view->hideCaret();
  view->hideCaret();
  view->showCaret();
  EXPECT_FALSE(view->isCaretShown());
  view->showCaret();
  EXPECT_TRUE(view->isCaretShown());
  view->showCaret();  // an extra show does not bank a hide
  view->hideCaret();
  EXPECT_FALSE(view->isCaretShown());
  view->showCaret();

  view->setCaretPos(QPoint(5, 100));  // clear of the view's text
  view->setFocus();
  QCoreApplication::processEvents();
  const QImage shot = view->viewport()->grab().toImage();
  // The caret inverts the white background where it stands.
  ASSERT_GT(shot.height(), 120);
  EXPECT_EQ(QColor(shot.pixel(5, 100)), QColor(Qt::black));
  EXPECT_EQ(QColor(shot.pixel(6, 114)), QColor(Qt::black));
  EXPECT_EQ(QColor(shot.pixel(7, 100)), QColor(Qt::white));
  EXPECT_EQ(QColor(shot.pixel(5, 115)), QColor(Qt::white));
  view->destroyCaret();
  EXPECT_FALSE(view->hasCaret());
  EXPECT_EQ(QColor(view->viewport()->grab().toImage().pixel(5, 100)), QColor(Qt::white));
}

TEST_F(CaretAndMenuTest, ContextMenuFromDataSendsTheChosenCommand) {
  const std::vector<MenuItem> items = {MenuItem::command(kUnhandled, "无人处理"),
                                       MenuItem::makeSeparator(),
                                       MenuItem::command(kOnlyDoc, "文档命令")};
  bool prepared = false;
  QTimer::singleShot(0, [] {
    QWidget* popup = QApplication::activePopupWidget();
    ASSERT_NE(popup, nullptr);
    // The first enabled item is the document's: the unhandled one is greyed.
    QTest::keyClick(popup, Qt::Key_Down);
    QTest::keyClick(popup, Qt::Key_Return);
  });
  const int chosen = trackPopupMenu(items, view->mapToGlobal(QPoint(10, 10)), view, true,
                                    [&](QMenu* m) {
                                      prepared = true;
                                      EXPECT_FALSE(m->actions()[0]->isEnabled());
                                      EXPECT_TRUE(m->actions()[2]->isEnabled());
                                    });
  EXPECT_TRUE(prepared);
  EXPECT_EQ(chosen, kOnlyDoc);
  ASSERT_EQ(hits().size(), 1u);
  EXPECT_EQ(hits()[0], "doc");
}

// Counts the context menu events that reach it; an ignoring one leaves
// them to its parent.
class MenuTarget : public QWidget {
 public:
  explicit MenuTarget(QWidget* parent, bool takes = true) : QWidget(parent), takes_(takes) {
    setFocusPolicy(Qt::StrongFocus);
  }
  int keyboard = 0;
  QPoint pos{-1, -1};

 protected:
  void contextMenuEvent(QContextMenuEvent* e) override {
    if (!takes_) return e->ignore();
    if (e->reason() == QContextMenuEvent::Keyboard) ++keyboard;
    pos = e->pos();
    e->accept();
  }

 private:
  bool takes_;
};

// Shift+F10 opens the focused control's context menu, from the keyboard,
// in a document window and in a dialog; other modifiers leave F10 alone.
TEST_F(CaretAndMenuTest, ShiftF10OpensTheFocusedControlsContextMenu) {
  auto* inView = new MenuTarget(view);
  inView->setGeometry(0, 0, 40, 20);
  inView->show();
  inView->setFocus();
  QTest::keyClick(inView, Qt::Key_F10, Qt::ShiftModifier);
  EXPECT_EQ(inView->keyboard, 1);
  EXPECT_TRUE(inView->rect().contains(inView->pos));  // at the control, not at the mouse
  for (Qt::KeyboardModifiers mods :
       {Qt::KeyboardModifiers(Qt::NoModifier),
        Qt::KeyboardModifiers(Qt::ControlModifier | Qt::ShiftModifier)})
    QTest::keyClick(inView, Qt::Key_F10, mods);
  EXPECT_EQ(inView->keyboard, 1);

  QDialog dlg;
  auto* holder = new MenuTarget(&dlg);
  auto* field = new MenuTarget(holder, false);
  dlg.show();
  field->setFocus();
  QTest::keyClick(field, Qt::Key_F10, Qt::ShiftModifier);
  EXPECT_EQ(holder->keyboard, 1);  // passed on by the field that ignores it
}

TEST(DeviceMetricsTest, DrawContextReportsItsSurface) {
  QImage img(QSize(640, 480), QImage::Format_RGB32);
  img.setDotsPerMeterX(3780);
  QPainter p(&img);
  DrawContext dc(p, false);
  const DeviceMetrics& m = dc;
  EXPECT_FALSE(m.isPrinting());
  EXPECT_EQ(m.horizontalPixels(), 640);
  EXPECT_NEAR(m.horizontalMillimetres(), 169, 1);
  EXPECT_EQ(dc.pixelsPerQuarterMm(), 1);
  QtSystemColors colors;
  EXPECT_EQ(colors.windowText(), systemColor(SystemColor::WindowText));
}

}  // namespace
}  // namespace fwtest

namespace fwtest {
namespace {

// A frame with two views side by side, as split frames have.
class SplitFrame : public TestFrame {
 protected:
  bool onCreateClient(CreateContext& context) override {
    auto* splitter = new QSplitter(this);
    if (!createView(context, splitter) || !createView(context, splitter)) return false;
    setCentralWidget(splitter);
    setOpensMaximized(true);
    return true;
  }
};

TEST_F(CaretAndMenuTest, SplitFrameCyclesPanesAndOpensMaximized) {
  DocTemplate* split = app->addDocTemplate(std::make_unique<DocTemplate>(
      kKind, [] { return new TestDoc; }, [] { return new SplitFrame; }, [] { return new TestView; }));
  Document* d = split->openDocumentFile("", true);
  ASSERT_NE(d, nullptr);
  QCoreApplication::processEvents();
  ASSERT_EQ(d->views().size(), 2u);
  ChildFrame* frame = d->views()[0]->parentFrame();
  EXPECT_TRUE(frame->subWindow()->isMaximized());
  EXPECT_EQ(frame->activeView(), d->views()[0]);
  EXPECT_TRUE(app->queryCommand(cmd::NextPane).enabled);
  app->dispatchCommand(cmd::NextPane);
  EXPECT_EQ(frame->activeView(), d->views()[1]);
  app->dispatchCommand(cmd::NextPane);
  EXPECT_EQ(frame->activeView(), d->views()[0]);
  app->dispatchCommand(cmd::PrevPane);
  EXPECT_EQ(frame->activeView(), d->views()[1]);
  // A one-view frame has no other pane.
  tmpl->openDocumentFile("", true);
  QCoreApplication::processEvents();
  EXPECT_FALSE(app->queryCommand(cmd::NextPane).enabled);
}

TEST_F(CaretAndMenuTest, HelpCommandsOpenTheManualAtItsContents) {
  RecordingHelpService help;
  ScopedHelpService scoped(&help);
  for (int id : {cmd::Help, cmd::HelpFinder, cmd::ContextHelp}) EXPECT_TRUE(app->dispatchCommand(id));
  EXPECT_EQ(help.topics, (std::vector<std::string>{"", "", ""}));
}

}  // namespace
}  // namespace fwtest

namespace fwtest {
namespace {

TEST_F(CaretAndMenuTest, OpenedPathsJoinTheRecentFileList) {
  for (const char* p : {"/d/a.lvd", "/d/b.lvd", "/d/c.lvd", "/d/a.lvd", "/d/e.lvd", "/d/f.lvd"})
    doc->setPathName(p);
  EXPECT_EQ(doc->title(), "f.lvd");
  EXPECT_EQ(app->recentFiles(), (std::vector<std::string>{"/d/f.lvd", "/d/e.lvd", "/d/a.lvd", "/d/c.lvd"}));
  doc->setPathName("/d/g.lvd", false);
  EXPECT_EQ(app->recentFiles().front(), "/d/f.lvd");
}

TEST_F(CaretAndMenuTest, DeletingTheMainFrameClosesOpenDocuments) {
  QPointer<TestDoc> alive(doc);
  doc->setModifiedFlag();
  delete main;
  main = nullptr;
  processDeletes();
  EXPECT_FALSE(alive);
  EXPECT_TRUE(tmpl->documents().empty());
}

}  // namespace
}  // namespace fwtest

namespace fwtest {
namespace {

class TypingView : public ScrollView {
 public:
  void onTextInput(const std::string& text) override { typed += text; }
  std::string typed;
};

TEST(ScrollViewInput, KeysAndInputMethodCommitsArriveAsText) {
  TypingView view;
  view.resize(200, 100);
  view.show();
  view.setFocus();
  QTest::keyClicks(&view, "ab1");
  QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);  // a command, not text
  QTest::keyClick(&view, Qt::Key_Left);
  QInputMethodEvent commit;
  commit.setCommitString(QString::fromUtf8("会计账簿"));
  QCoreApplication::sendEvent(&view, &commit);
  EXPECT_EQ(view.typed, "ab1会计账簿");
  view.createCaret(2, 14);
  view.setCaretPos(QPoint(30, 40));
  EXPECT_EQ(view.inputMethodQuery(Qt::ImCursorRectangle).toRectF(), QRectF(30, 40, 2, 14));
}

}  // namespace
}  // namespace fwtest

namespace fwtest {
namespace {

TEST(DesktopServicesTest, InstallsEveryDesktopServiceForItsLifetime) {
  {
    DesktopServices services;
    EXPECT_NE(dynamic_cast<QtMessageService*>(&messageService()), nullptr);
    EXPECT_NE(dynamic_cast<QtProgressSink*>(&progressSink()), nullptr);
    EXPECT_NE(dynamic_cast<QtClipboard*>(&clipboard()), nullptr);
    EXPECT_NE(dynamic_cast<QtPrinterService*>(&printerService()), nullptr);
    EXPECT_NE(dynamic_cast<QtWindowGeometry*>(&windowGeometry()), nullptr);
    EXPECT_NE(dynamic_cast<const QtSystemColors*>(&systemColors()), nullptr);
  }
  EXPECT_EQ(dynamic_cast<QtMessageService*>(&messageService()), nullptr);
  EXPECT_EQ(dynamic_cast<QtWindowGeometry*>(&windowGeometry()), nullptr);
  EXPECT_EQ(dynamic_cast<QtClipboard*>(&clipboard()), nullptr);
}

}  // namespace
}  // namespace fwtest
