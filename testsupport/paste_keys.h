#pragma once
// Ctrl+V as the window system sends it to a widget: its text is the control
// character, and the clipboard holds what is pasted.

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QString>
#include <QWidget>
#include <string>
#include <vector>

#include "platform/text/gbk.h"

namespace testsupport {

inline void PasteKeys(QWidget* widget, const QString& clip) {
  QApplication::clipboard()->setText(clip);
  QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, QString(QChar(0x16)));
  QApplication::sendEvent(widget, &paste);
}

// The two pastes a field that keeps its text whole refuses, each with the
// message it gives: a text wider than the field's limit (pasted over the
// whole text), and one of several lines, whose first line alone could mean
// something else.
struct RefusedPaste {
  const char* name;
  QString pasted;
  std::string message;
};

inline std::vector<RefusedPaste> RefusedPastes(int limit, const QString& tooWide,
                                               const QString& severalLines) {
  const int width = platform::text::gbkWidth(tooWide.toStdString());
  return {{"wider than the field", tooWide,
           "文字太长，未能放入：最多" + std::to_string(limit) +
               "个字节（一个汉字占两个字节），放入后有" + std::to_string(width) + "个字节！"},
          {"several lines", severalLines,
           "文字有多行，未能放入：这里只能放一行，只取第一行会改变它的意思！"}};
}

}  // namespace testsupport
