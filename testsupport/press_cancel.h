#pragma once
// The program's progress window, as a test drives it: the user presses its
// 取消 button when the bar reaches a given position, or at a given check of
// the running work.
#include <QPushButton>
#include <QTest>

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
  void Press() {
    if (!dialog()) return;
    if (auto* cancel = dialog()->findChild<QPushButton*>())
      QTest::mouseClick(cancel, Qt::LeftButton);
  }
};

}  // namespace testsupport
