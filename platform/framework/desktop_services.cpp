/*
 * Owns the Qt implementations of the desktop services and registers them through the setters of
 * the services layer. The setters receive raw pointers into Impl, so the registrations must not
 * outlast this object. The constructor fills them in and the destructor clears them.
 */
#include "platform/framework/desktop_services.h"

#include "platform/framework/draw_context.h"
#include "platform/qt/qt_clipboard.h"
#include "platform/qt/qt_help.h"
#include "platform/qt/qt_message_service.h"
#include "platform/qt/qt_printers.h"
#include "platform/qt/qt_window_geometry.h"
#include "platform/qt/wait_window.h"
#include "platform/services/clipboard.h"
#include "platform/services/device_metrics.h"
#include "platform/services/printers.h"
#include "platform/services/services.h"
#include "platform/services/window_geometry.h"

namespace platform {

struct DesktopServices::Impl {
  explicit Impl(QWidget* parent) : messages(parent), progress(parent) {}
  QtMessageService messages;
  QtProgressSink progress;
  QtClipboard clipboard;
  QtPrinterService printers;
  QtWindowGeometry geometry;
  QtSystemColors colors;
  QtHelpService help;
};

DesktopServices::DesktopServices(QWidget* parent) : impl_(std::make_unique<Impl>(parent)) {
  setMessageService(&impl_->messages);
  setProgressSink(&impl_->progress);
  setClipboard(&impl_->clipboard);
  setPrinterService(&impl_->printers);
  setWindowGeometry(&impl_->geometry);
  setSystemColors(&impl_->colors);
  setHelpService(&impl_->help);
}

DesktopServices::~DesktopServices() {
  // Cleared first, because impl_ and the services in it are destroyed only after this body ends.
  setMessageService(nullptr);
  setProgressSink(nullptr);
  setClipboard(nullptr);
  setPrinterService(nullptr);
  setWindowGeometry(nullptr);
  setSystemColors(nullptr);
  setHelpService(nullptr);
}

// Only the message service moves; the progress sink keeps the parent given at construction.
void DesktopServices::setParent(QWidget* parent) { impl_->messages.setParent(parent); }

}  // namespace platform
