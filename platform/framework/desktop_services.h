#pragma once
// The desktop versions of every service interface, installed together for
// the life of the application (model code reaches messages, progress,
// clipboard, printers, window geometry and colours through them; the help
// commands open the manual through the help service).

#include <memory>

class QWidget;

namespace platform {

class DesktopServices {
 public:
  // Message boxes and progress windows are centred on the parent when given.
  explicit DesktopServices(QWidget* parent = nullptr);
  ~DesktopServices();
  DesktopServices(const DesktopServices&) = delete;
  DesktopServices& operator=(const DesktopServices&) = delete;
  // Message boxes centre on this window from now on.
  void setParent(QWidget* parent);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
