#pragma once
// Ctrl+V as the window system sends it to a widget: its text is the control
// character, and the clipboard holds what is pasted.

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QString>
#include <QWidget>

namespace testsupport {

inline void PasteKeys(QWidget* widget, const QString& clip) {
  QApplication::clipboard()->setText(clip);
  QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, QString(QChar(0x16)));
  QApplication::sendEvent(widget, &paste);
}

}  // namespace testsupport
