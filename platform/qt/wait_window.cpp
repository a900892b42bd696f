#include "platform/qt/wait_window.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QProgressDialog>
#include <QVBoxLayout>

namespace platform {

namespace {

// Swallows user input meant for any window but `allowed`: while work runs
// and lets events through, only the progress window may act, since other
// windows' commands would use the connection in mid-statement or close the
// window (and delete the objects) the work is running in.
class InputOnlyFor : public QObject {
 public:
  explicit InputOnlyFor(QWidget* allowed) : allowed_(allowed) {}
  bool eventFilter(QObject* target, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::Wheel:
      case QEvent::Shortcut:
      case QEvent::ShortcutOverride:
      case QEvent::Close:
      case QEvent::ContextMenu:
      case QEvent::TouchBegin:
      case QEvent::TouchUpdate:
      case QEvent::TouchEnd: {
        auto* widget = qobject_cast<QWidget*>(target);
        if (widget && allowed_ && widget != allowed_ && !allowed_->isAncestorOf(widget)) {
          // A close asked by the window system counts as accepted unless
          // refused: refused, the window is neither hidden nor deleted.
          if (event->type() == QEvent::Close) event->ignore();
          return true;
        }
        break;
      }
      default:
        break;
    }
    return false;
  }

 private:
  QPointer<QWidget> allowed_;
};

}  // namespace

WaitWindow::WaitWindow(const std::string& text, QWidget* parent)
    : window_(new QWidget(parent, Qt::Dialog | Qt::FramelessWindowHint)),
      label_(new QLabel(QString::fromStdString(text), window_)) {
  // The text may quote a name or path of the user's: shown as written,
  // never read as markup.
  label_->setTextFormat(Qt::PlainText);
  auto* layout = new QVBoxLayout(window_);
  layout->setContentsMargins(24, 16, 24, 16);
  layout->addWidget(label_);
  window_->setAttribute(Qt::WA_ShowWithoutActivating);
  window_->show();
  window_->repaint();
  QApplication::setOverrideCursor(Qt::WaitCursor);
}

WaitWindow::~WaitWindow() {
  QApplication::restoreOverrideCursor();
  delete window_;
}

void WaitWindow::setText(const std::string& text) {
  label_->setText(QString::fromStdString(text));
  window_->repaint();
}

QtProgressSink::~QtProgressSink() { end(); }

void QtProgressSink::begin(const std::string& text, int total) {
  end();
  // Work started from a modal dialog (exec() or a modal window shown) runs
  // while that dialog blocks every window outside it: a progress window
  // owned by another window, or by none, would never get the user's click
  // on 取消, his Esc or his closing. It then belongs to the modal dialog.
  QWidget* owner = parent_;
  if (QWidget* modal = QApplication::activeModalWidget();
      modal && !(owner && (owner == modal || modal->isAncestorOf(owner))))
    owner = modal;
  dialog_ = new QProgressDialog(QString::fromStdString(text), QStringLiteral("取消"), 0,
                                total > 0 ? total : 0, owner);
  // As in the wait window, the text is shown as written, never as markup.
  if (auto* label = dialog_->findChild<QLabel*>()) label->setTextFormat(Qt::PlainText);
  dialog_->setWindowModality(Qt::NonModal);
  dialog_->setMinimumDuration(0);
  dialog_->setAutoClose(false);
  dialog_->setAutoReset(false);
  dialog_->setValue(0);
  dialog_->show();
}

void QtProgressSink::setText(const std::string& text) {
  if (dialog_) dialog_->setLabelText(QString::fromStdString(text));
}

void QtProgressSink::setPosition(int position) {
  if (!dialog_) return;
  dialog_->setValue(position);
  // Let the cancel button and repaints through while the work runs; other
  // windows' input, their closing among it, is dropped.
  poll();
}

bool QtProgressSink::cancelled() const { return dialog_ && dialog_->wasCanceled(); }

bool QtProgressSink::poll() {
  // Without a window shown there is nothing to press.
  if (!dialog_) return false;
  InputOnlyFor filter(dialog_);
  qApp->installEventFilter(&filter);
  QApplication::processEvents();
  qApp->removeEventFilter(&filter);
  return cancelled();
}

void QtProgressSink::end() {
  delete dialog_.data();
  dialog_ = nullptr;
}

}  // namespace platform
