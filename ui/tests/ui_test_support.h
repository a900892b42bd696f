#pragma once
// Helpers of the ui tests: a per-user application folder in a temporary
// folder, and running code against the next modal dialog.
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <functional>
#include <string>

#include "testsupport/temp_dir.h"

namespace uitest {

// Points XDG_DATA_HOME at a temporary folder for the test's lifetime.
class ScopedAppFolder {
 public:
  ScopedAppFolder() : dir_("qz-ui") {
    const char* old = std::getenv("XDG_DATA_HOME");
    if (old) old_ = old, hadOld_ = true;
    setenv("XDG_DATA_HOME", dir_.path().c_str(), 1);
  }
  ~ScopedAppFolder() {
    if (hadOld_)
      setenv("XDG_DATA_HOME", old_.c_str(), 1);
    else
      unsetenv("XDG_DATA_HOME");
  }
  // The application folder (created by QzGetAppFolder).
  std::string folder() const { return dir_.path().string() + "/qzlv"; }

 private:
  qztest::TempDir dir_;
  std::string old_;
  bool hadOld_ = false;
};

// Runs `action` with the first modal dialog that opens (polling the
// event loop until one shows). The dialog must be closed by the action.
inline void onNextModal(std::function<void(QWidget*)> action) {
  auto* timer = new QTimer;
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, action] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return;
    timer->stop();
    timer->deleteLater();
    action(modal);
  });
  timer->start();
}

}  // namespace uitest
