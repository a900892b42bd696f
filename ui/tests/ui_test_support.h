#pragma once
// Helpers of the ui tests: a per-user application folder in a temporary
// folder, and running code against the next modal dialog.
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QImage>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <functional>
#include <string>

#include "testsupport/temp_dir.h"

namespace uitest {

// The ways a text comes into a box without being typed: pasted by Ctrl+V,
// dropped from another window, or committed by an input method.
enum class BringBy { kPaste, kDrop, kCompose };

// Brings `text` into the box at its caret, as the user would by `how`.
inline void BringText(QPlainTextEdit* edit, BringBy how, const QString& text) {
  if (how == BringBy::kPaste) {
    QApplication::clipboard()->setText(text);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
  } else if (how == BringBy::kDrop) {
    QMimeData data;
    data.setText(text);
    const QPoint at = edit->cursorRect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit->viewport(), &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit->viewport(), &move);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit->viewport(), &drop);
  } else {
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(edit, &commit);
  }
}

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

// Saves a picture of a test into $QZ_SCREENSHOT_DIR when that is set, so
// that dialogs can be looked at after a run.
inline void saveShot(const QImage& image, const char* name) {
  if (const char* dir = std::getenv("QZ_SCREENSHOT_DIR"))
    image.save(QString::fromUtf8(dir) + "/" + QString::fromUtf8(name));
}

}  // namespace uitest
