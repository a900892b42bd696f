#pragma once
// The program's progress window, as a test drives it: the user presses its
// 取消 button when the bar reaches a given position, or at a given check of
// the running work.
#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include "platform/qt/wait_window.h"

namespace testsupport {

class PressCancel : public platform::QtProgressSink {
 public:
  void setPosition(int position) override {
    if (position == atPosition) Press();
    QtProgressSink::setPosition(position);
  }
  bool poll() override {
    if (++polls == atPoll) Press();
    return QtProgressSink::poll();
  }
  int atPosition = -1;  // the bar's position to press at; -1: none
  int atPoll = 0;       // the check of the work to press at (from 1); 0: none
  int polls = 0;        // the checks made so far

 private:
  // The click comes through the window system, as the user's mouse gives
  // it: a progress window that a modal dialog blocks does not get it.
  void Press() {
    QProgressDialog* window = dialog();
    if (!window) return;
    auto* cancel = window->findChild<QPushButton*>();
    if (!cancel) return;
    QApplication::processEvents();
    if (window->windowHandle())
      QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                        cancel->mapTo(window, cancel->rect().center()));
  }
};

}  // namespace testsupport
