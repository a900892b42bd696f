// Message boxes answer with the button pressed (Escape takes Cancel or No),
// window geometry reads and sets top-level rectangles, and the wait and
// progress windows come and go with their scope.

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <QLineEdit>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QCoreApplication>
#include <gtest/gtest.h>

#include "platform/qt/qt_message_service.h"
#include "platform/qt/qt_window_geometry.h"
#include "platform/qt/wait_window.h"

namespace {

using namespace platform;

// Presses a button of the next message box by its caption, or Escape.
void pressLater(const QString& caption) {
  QTimer::singleShot(0, [caption] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible()) box = b;
    }
    ASSERT_NE(box, nullptr);
    if (caption.isEmpty()) {
      box->reject();
      return;
    }
    for (QAbstractButton* b : box->buttons())
      if (b->text() == caption) {
        b->click();
        return;
      }
    ADD_FAILURE() << "no button " << caption.toStdString();
  });
}

TEST(QtMessageServiceTest, ButtonsAreChineseAndAnswerAsPressed) {
  EXPECT_EQ(messageButtons(MsgButtons::YesNoCancel).size(), 3u);
  EXPECT_STREQ(messageButtons(MsgButtons::Ok)[0].caption, "确定");
  EXPECT_STREQ(messageButtons(MsgButtons::YesNo)[1].caption, "否(&N)");

  QtMessageService service;
  struct Case {
    MsgButtons buttons;
    QString press;  // empty: Escape
    MsgAnswer answer;
  };
  const Case cases[] = {
      {MsgButtons::YesNoCancel, "是(&Y)", MsgAnswer::Yes},
      {MsgButtons::YesNoCancel, "否(&N)", MsgAnswer::No},
      {MsgButtons::YesNoCancel, "", MsgAnswer::Cancel},
      {MsgButtons::YesNo, "", MsgAnswer::No},
      {MsgButtons::OkCancel, "确定", MsgAnswer::Ok},
      {MsgButtons::Ok, "", MsgAnswer::Ok},
      {MsgButtons::AbortRetryIgnore, "忽略(&I)", MsgAnswer::Ignore},
  };
  for (const Case& c : cases) {
    pressLater(c.press);
    MessageRequest r;
    r.text = "当前文档已发生了变化，存盘吗？";
    r.caption = "测试";
    r.buttons = c.buttons;
    r.icon = MsgIcon::Question;
    EXPECT_EQ(service.show(r), c.answer) << c.press.toStdString();
  }
}

// A message that quotes a name of the user's shows the name as written,
// even when it looks like markup.
TEST(QtMessageServiceTest, AQuotedNameThatLooksLikeMarkupShowsItsCharacters) {
  QtMessageService service;
  for (const char* text :
       {"<b>甲公司</b>", "“<font color=red>乙</font>”已存在！", "&lt;丙&gt;：不能删除！"}) {
    SCOPED_TRACE(text);
    QString shown;
    int width = 0, needed = 0;
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
      ASSERT_NE(label, nullptr);
      shown = label->text();
      width = label->sizeHint().width();
      needed = label->fontMetrics().horizontalAdvance(shown);
      box->reject();
    });
    MessageRequest r;
    r.text = text;
    r.caption = "测试";
    service.show(r);
    EXPECT_EQ(shown.toStdString(), text);
    EXPECT_GE(width, needed);  // every character takes its place
  }
}

TEST(QtWindowGeometryTest, SetsAndReadsRectanglesAndShowState) {
  QtWindowGeometry g;
  EXPECT_GT(g.screenRect().width(), 0);
  EXPECT_GT(g.workArea().height(), 0);
  QWidget w;
  w.show();
  const ScreenRect want{100, 120, 500, 420};
  ASSERT_TRUE(g.setWindowRect(windowHandleOf(&w), want));
  ScreenRect got;
  ASSERT_TRUE(g.windowRect(windowHandleOf(&w), got));
  EXPECT_EQ(got.width(), 400);
  EXPECT_EQ(got.height(), 300);
  WindowPlacement p;
  ASSERT_TRUE(g.placement(windowHandleOf(&w), p));
  EXPECT_EQ(p.show, ShowState::Normal);
  EXPECT_EQ(p.normal.width(), 400);
  p.show = ShowState::Hidden;
  ASSERT_TRUE(g.setPlacement(windowHandleOf(&w), p));
  EXPECT_TRUE(w.isHidden());
  EXPECT_FALSE(g.windowRect(nullptr, got));
}

TEST(FakeWindowGeometryTest, KeepsWindowsInMemory) {
  FakeWindowGeometry fake;
  ScopedWindowGeometry scoped(&fake);
  int dummy = 0;
  ScreenRect r;
  EXPECT_FALSE(windowGeometry().windowRect(&dummy, r));
  EXPECT_TRUE(windowGeometry().setWindowRect(&dummy, {1, 2, 3, 4}));
  EXPECT_TRUE(windowGeometry().windowRect(&dummy, r));
  EXPECT_EQ(r, (ScreenRect{1, 2, 3, 4}));
}

TEST(WaitWindowsTest, ShowWhileInScope) {
  {
    WaitWindow wait("正在计算，请稍候...");
    EXPECT_TRUE(wait.window()->isVisible());
    EXPECT_NE(QApplication::overrideCursor(), nullptr);
  }
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  QtProgressSink progress;
  progress.begin("正在汇总", 10);
  ASSERT_NE(progress.dialog(), nullptr);
  progress.setPosition(3);
  EXPECT_EQ(progress.dialog()->value(), 3);
  EXPECT_FALSE(progress.cancelled());
  progress.dialog()->cancel();
  EXPECT_TRUE(progress.cancelled());
  progress.end();
  EXPECT_EQ(progress.dialog(), nullptr);
}

// The wait and progress windows name what they work on (a unit, a file):
// a name that looks like markup shows its characters, at first and after
// a change of text.
TEST(WaitWindowsTest, ANameThatLooksLikeMarkupShowsItsCharacters) {
  const auto showsAsWritten = [](const QLabel* label, const char* text) {
    const QString written = QString::fromUtf8(text);
    EXPECT_EQ(label->text(), written);
    EXPECT_GE(label->sizeHint().width(), label->fontMetrics().horizontalAdvance(written));
  };
  const char* first = "正在备份<b>甲公司</b>...";
  const char* then = "正在恢复&lt;乙&gt;<font color=red>丙</font>";
  {
    WaitWindow wait(first);
    auto* label = wait.window()->findChild<QLabel*>();
    ASSERT_NE(label, nullptr);
    showsAsWritten(label, first);
    wait.setText(then);
    showsAsWritten(label, then);
  }
  QtProgressSink progress;
  progress.begin(first, 10);
  ASSERT_NE(progress.dialog(), nullptr);
  auto* label = progress.dialog()->findChild<QLabel*>();
  ASSERT_NE(label, nullptr);
  showsAsWritten(label, first);
  progress.setText(then);
  showsAsWritten(label, then);
}

// The window a progress dialog belongs to may be closed and deleted while
// the work goes on (events are let through while it runs): the dialog goes
// with it, and the sink neither touches nor deletes it again; a later
// progress has no owner window.
TEST(WaitWindowsTest, ProgressOutlivesItsWindow) {
  auto* owner = new QWidget;
  QtProgressSink progress(owner);
  progress.begin("正在备份", 10);
  ASSERT_NE(progress.dialog(), nullptr);
  EXPECT_EQ(progress.dialog()->parentWidget(), owner);
  delete owner;
  EXPECT_EQ(progress.dialog(), nullptr);
  progress.setText("仍在备份");
  progress.setPosition(5);
  EXPECT_FALSE(progress.cancelled());
  progress.end();
  progress.begin("再次备份", 4);
  ASSERT_NE(progress.dialog(), nullptr);
  EXPECT_EQ(progress.dialog()->parentWidget(), nullptr);
  progress.setPosition(2);
  EXPECT_EQ(progress.dialog()->value(), 2);
}

// While a database statement asks whether to stop, the progress window's
// cancel button is pressed through, and input for other windows is held
// back (their commands would use the connection in mid-statement).
TEST(WaitWindowsTest, PollLetsOnlyTheProgressWindowTakeInput) {
  QLineEdit other;
  other.show();
  QtProgressSink progress;
  EXPECT_FALSE(progress.poll());  // no window: nothing to press
  progress.begin("正在查询", 0);
  ASSERT_NE(progress.dialog(), nullptr);
  QCoreApplication::postEvent(&other, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"));
  EXPECT_FALSE(progress.poll());
  EXPECT_EQ(other.text(), QString());
  auto* cancel = progress.dialog()->findChild<QPushButton*>();
  ASSERT_NE(cancel, nullptr);
  const QPointF at = QRectF(cancel->rect()).center();
  QCoreApplication::postEvent(cancel, new QMouseEvent(QEvent::MouseButtonPress, at, cancel->mapToGlobal(at),
                                                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
  QCoreApplication::postEvent(cancel, new QMouseEvent(QEvent::MouseButtonRelease, at, cancel->mapToGlobal(at),
                                                      Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
  EXPECT_TRUE(progress.poll());
  progress.end();
  // Afterwards other windows take input again.
  QCoreApplication::postEvent(&other, new QKeyEvent(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, "b"));
  QCoreApplication::processEvents();
  EXPECT_EQ(other.text(), QString("b"));
}

}  // namespace
