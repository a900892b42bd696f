// The progress window of work started from a modal dialog (the SQL dialog,
// the backup dialog, a report's calculation): the user's click on its 取消,
// his Esc and his closing of the window reach it and stop the work.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <memory>

#include "platform/qt/wait_window.h"

namespace {

using platform::QtProgressSink;

// Runs `work` inside `dialog`'s modal loop, as when the user presses a
// button of a dialog the program opened with exec(), then closes the dialog.
void RunInModalDialog(QDialog& dialog, const std::function<void()>& work) {
  QTimer::singleShot(0, &dialog, [&] {
    work();
    dialog.accept();
  });
  dialog.exec();
}

// Work of `steps` steps that asks the progress window after each whether to
// stop; `act` is the user's doing at the first check. Returns the steps done.
int Work(QtProgressSink& sink, int steps, const std::function<void()>& act) {
  sink.begin("正在汇总报表，请稍候...", steps);
  int done = 0;
  for (; done < steps; ++done) {
    if (done == 1) act();
    sink.setPosition(done);
    if (sink.poll()) break;
  }
  sink.end();
  return done;
}

// The user's click on 取消, through the window system as a mouse gives it.
void ClickCancel(QtProgressSink& sink) {
  QProgressDialog* window = sink.dialog();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(window->isVisible());
  QApplication::processEvents();
  auto* cancel = window->findChild<QPushButton*>();
  ASSERT_NE(cancel, nullptr);
  ASSERT_NE(window->windowHandle(), nullptr);
  QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                    cancel->mapTo(window, cancel->rect().center()));
}

// Whether the sink has an owner window (the program's main window) or none,
// a click on 取消 while a modal dialog runs the work stops it at that step.
TEST(ProgressUnderModal, ClickOnCancelStopsTheWork) {
  for (const bool owned : {false, true}) {
    SCOPED_TRACE(owned ? "owned by the main window" : "without owner");
    QMainWindow main;
    main.show();
    QtProgressSink sink(owned ? &main : nullptr);
    QDialog dialog(&main);
    dialog.setWindowTitle("SQL语句");
    int done = -1;
    RunInModalDialog(dialog, [&] { done = Work(sink, 50, [&] { ClickCancel(sink); }); });
    EXPECT_EQ(done, 1);
    EXPECT_EQ(sink.dialog(), nullptr);
  }
}

// Esc in the progress window and its close button are 取消 as well, and
// leave the dialog the work runs in open.
TEST(ProgressUnderModal, EscAndCloseAreCancel) {
  const std::pair<const char*, std::function<void(QProgressDialog*)>> cases[] = {
      {"Esc",
       [](QProgressDialog* window) {
         window->activateWindow();
         QApplication::processEvents();
         QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
       }},
      {"close",
       [](QProgressDialog* window) {
         QCloseEvent close;
         QApplication::sendEvent(window, &close);
       }},
  };
  for (const auto& [name, act] : cases) {
    SCOPED_TRACE(name);
    QMainWindow main;
    main.show();
    QtProgressSink sink;
    QDialog dialog(&main);
    int done = -1;
    RunInModalDialog(dialog, [&] {
      done = Work(sink, 50, [&] {
        ASSERT_NE(sink.dialog(), nullptr);
        act(sink.dialog());
      });
      // The key or the close went to the progress window alone.
      EXPECT_TRUE(dialog.isVisible());
    });
    EXPECT_EQ(done, 1);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
  }
}

// A second progress window opened while the first shows (a calculation that
// starts another) takes the click on its own 取消; the first stays open
// and uncancelled.
TEST(ProgressUnderModal, SecondWindowAboveTheFirstTakesTheClick) {
  QMainWindow main;
  main.show();
  QtProgressSink outer;
  QtProgressSink inner;
  QDialog dialog(&main);
  int done = -1;
  RunInModalDialog(dialog, [&] {
    outer.begin("正在计算报表，请稍候...", 3);
    done = Work(inner, 50, [&] { ClickCancel(inner); });
    EXPECT_NE(outer.dialog(), nullptr);
    EXPECT_FALSE(outer.poll());
    outer.end();
  });
  EXPECT_EQ(done, 1);
}

// The window sits over the dialog the work runs in, wide enough for its
// Chinese text.
TEST(ProgressUnderModal, WindowShowsItsWholeTextOverTheDialog) {
  QMainWindow main;
  main.setGeometry(300, 200, 900, 700);
  main.show();
  QtProgressSink sink;
  QDialog dialog(&main);
  dialog.resize(400, 300);
  const QString text = QString::fromUtf8("正在恢复甲公司二〇二六年度账套，请稍候...");
  RunInModalDialog(dialog, [&] {
    sink.begin(text.toStdString(), 10);
    QProgressDialog* window = sink.dialog();
    ASSERT_NE(window, nullptr);
    QApplication::processEvents();
    auto* label = window->findChild<QLabel*>();
    ASSERT_NE(label, nullptr);
    EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(text));
    EXPECT_TRUE(dialog.frameGeometry().contains(window->frameGeometry().center()));
    sink.end();
  });
}

}  // namespace
