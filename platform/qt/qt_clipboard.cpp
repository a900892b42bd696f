/*
 * Moves byte strings between callers and the desktop clipboard, passing the two text formats
 * through UTF-8 and other formats as raw bytes under a MIME type. No state is kept here: the
 * clipboard is looked up again on every call.
 */
#include "platform/qt/qt_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace platform {

namespace {

QClipboard* systemClipboard() {
  // Without a running GUI application there is no clipboard to reach.
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return nullptr;
  return QGuiApplication::clipboard();
}

// Both formats share one text entry, so text stored under either is found under the other.
bool isText(unsigned format) { return format == kClipText || format == kClipUnicodeText; }

}  // namespace

bool QtClipboard::setData(unsigned format, const std::string& data) {
  QClipboard* cb = systemClipboard();
  if (!cb) return false;
  auto* mime = new QMimeData;
  // The explicit sizes keep zero bytes inside the data.
  if (isText(format))
    mime->setText(QString::fromUtf8(data.data(), static_cast<qsizetype>(data.size())));
  else
    mime->setData(QString::fromStdString(clipboardMimeType(format)),
                  QByteArray(data.data(), static_cast<qsizetype>(data.size())));
  cb->setMimeData(mime);  // the clipboard takes ownership
  return true;
}

// On false, out is left unchanged; on true it may still be empty.
bool QtClipboard::data(unsigned format, std::string& out) const {
  QClipboard* cb = systemClipboard();
  if (!cb) return false;
  const QMimeData* mime = cb->mimeData();
  if (!mime) return false;
  if (isText(format)) {
    if (!mime->hasText()) return false;
    out = mime->text().toStdString();
    return true;
  }
  const QString type = QString::fromStdString(clipboardMimeType(format));
  if (!mime->hasFormat(type)) return false;
  out = mime->data(type).toStdString();
  return true;
}

// The contents can change before a later data() call, which may then still fail.
bool QtClipboard::hasFormat(unsigned format) const {
  QClipboard* cb = systemClipboard();
  if (!cb) return false;
  const QMimeData* mime = cb->mimeData();
  if (!mime) return false;
  return isText(format) ? mime->hasText()
                        : mime->hasFormat(QString::fromStdString(clipboardMimeType(format)));
}

// True means a clipboard was reached; Qt's clear() reports no result.
bool QtClipboard::clear() {
  QClipboard* cb = systemClipboard();
  if (!cb) return false;
  cb->clear();
  return true;
}

}  // namespace platform
