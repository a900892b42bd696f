// Work that a view starts from Qt's event loop (typed text, the mouse, the
// wheel, a context menu, a scroll bar, its timers) or that a preview draws:
// a failure there (a year file busy in another program, a full disk) is
// shown as a command's is and the program goes on.

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QPrinter>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <functional>
#include <stdexcept>

#include <gtest/gtest.h>

#include "platform/db/error.h"
#include "test_app.h"

namespace fwtest {
namespace {

// A view whose handlers fail as a busy year file fails.
class FailingView : public TestView {
 public:
  FailingView() { setScrollSizes(QSize(100, 1000), QSize(100, 100), QSize(10, 10)); }
  static void fail() { throw db::Error(db::errc::kFileInUse, "数据文件正被其他用户使用"); }

 protected:
  void onTextInput(const std::string&) override { fail(); }
  void mouseDoubleClickEvent(QMouseEvent*) override { fail(); }
  void wheelEvent(QWheelEvent*) override { fail(); }
  void contextMenuEvent(QContextMenuEvent*) override { fail(); }
  int onScrollAction(Qt::Orientation, int, int) override {
    fail();
    return 0;
  }
  void timerEvent(QTimerEvent* event) override {
    killTimer(event->timerId());
    fail();
  }
};

class FailingTemplate : public DocTemplate {
 public:
  FailingTemplate()
      : DocTemplate(
            kKind, [] { return new TestDoc; }, [] { return new TestFrame; },
            [] { return new FailingView; }) {}
};

class EventFailureTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    failing = app->addDocTemplate(std::make_unique<FailingTemplate>());
    doc = static_cast<TestDoc*>(failing->openDocumentFile("", true));
    QCoreApplication::processEvents();
    ASSERT_NE(doc, nullptr);
    view = static_cast<FailingView*>(doc->views()[0]);
    view->setFocus();
  }
  // The failure reached no caller, showed its message once with the
  // program's title, and left the document open.
  void expectShownOnce(const char* what) {
    ASSERT_EQ(messages.shown.size(), 1u) << what;
    EXPECT_EQ(messages.shown[0].text, "数据文件正被其他用户使用") << what;
    EXPECT_EQ(messages.shown[0].caption, "测试程序") << what;
    EXPECT_EQ(messages.shown[0].icon, MsgIcon::Error) << what;
    EXPECT_EQ(doc->views().size(), 1u) << what;
    messages.shown.clear();
  }

  DocTemplate* failing = nullptr;
  TestDoc* doc = nullptr;
  FailingView* view = nullptr;
};

TEST_F(EventFailureTest, FailureOfViewInputIsShownAndTheViewStays) {
  const std::vector<std::pair<const char*, std::function<void()>>> inputs = {
      {"typed text", [&] { QTest::keyClick(view, Qt::Key_A); }},
      {"double click", [&] { QTest::mouseDClick(view->viewport(), Qt::LeftButton); }},
      {"wheel",
       [&] {
         QWheelEvent wheel(QPointF(5, 5), view->viewport()->mapToGlobal(QPointF(5, 5)), QPoint(),
                           QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
         QApplication::sendEvent(view->viewport(), &wheel);
       }},
      {"context menu",
       [&] {
         QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(5, 5),
                                view->viewport()->mapToGlobal(QPoint(5, 5)));
         QApplication::sendEvent(view->viewport(), &menu);
       }},
      {"scroll bar",
       [&] { view->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd); }},
  };
  for (const auto& [what, input] : inputs) {
    EXPECT_NO_THROW(input()) << what;
    expectShownOnce(what);
  }
}

TEST_F(EventFailureTest, FailureOfViewTimerIsShown) {
  view->startTimer(0);
  EXPECT_NO_THROW({
    for (int i = 0; i < 20 && messages.shown.empty(); ++i) QTest::qWait(5);
  });
  expectShownOnce("timer");
}

// A page drawn in the preview that fails shows its message; the preview
// closes normally.
TEST_F(EventFailureTest, FailureWhileDrawingThePreviewIsShown) {
  struct PreviewDialogs : PrintDialogs {
    bool print(QPrinter&, PrintInfo&, QWidget*) override { return true; }
    bool printerSetup(QPrinter&, QWidget*) override { return true; }
    void preview(QPrinter&, const std::function<void(QPrinter*)>& render, QWidget*) override {
      QPrinter target(QPrinter::HighResolution);
      target.setOutputFileName(QDir::temp().filePath("event_failure_preview.pdf"));
      render(&target);
      rendered = true;
    }
    bool rendered = false;
  } dialogs;
  setPrintDialogs(&dialogs);
  struct FailingPrintView : TestView {
    void onPrint(DrawContext&, PrintInfo&) override { FailingView::fail(); }
  } printView;
  bool printed = true;
  EXPECT_NO_THROW(printed = printCommand(printView, cmd::FilePrintPreview, "预览", nullptr));
  setPrintDialogs(nullptr);
  EXPECT_TRUE(dialogs.rendered);
  EXPECT_FALSE(printed);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "数据文件正被其他用户使用");
}

// Closing the main window closes every document after the save question: a
// document that fails while closing is shown, and the program stays open.
TEST_F(EventFailureTest, FailureWhileClosingDocumentsAtExitIsShownAndKeepsTheProgram) {
  struct FailingCloseDoc : TestDoc {
    void onCloseDocument() override {
      if (failClose) FailingView::fail();
      TestDoc::onCloseDocument();
    }
    bool failClose = true;
  };
  DocTemplate* closing = app->addDocTemplate(std::make_unique<DocTemplate>(
      kKind, [] { return new FailingCloseDoc; }, [] { return new TestFrame; },
      [] { return new TestView; }));
  auto* stuck = static_cast<FailingCloseDoc*>(closing->openDocumentFile("", true));
  ASSERT_NE(stuck, nullptr);
  QCoreApplication::processEvents();

  bool closed = true;
  EXPECT_NO_THROW(closed = main->close());
  EXPECT_FALSE(closed);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "数据文件正被其他用户使用");
  messages.shown.clear();
  EXPECT_TRUE(main->isVisible());
  EXPECT_EQ(closing->documents().size(), 1u);

  stuck->failClose = false;
  EXPECT_TRUE(main->close());
  EXPECT_TRUE(messages.shown.empty());
}

}  // namespace
}  // namespace fwtest
