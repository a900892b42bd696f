#include "platform/qt/qt_start_ahead.h"

#include <QThreadPool>

#include <dlfcn.h>

namespace platform::qt {

FontConfigAhead::FontConfigAhead() {
  // The library is one the platform integration is linked with; it is looked
  // up rather than linked here, so that nothing changes where it is absent.
  // Its initialisation may run at the same time as the one the font
  // database makes: the library keeps one configuration and drops the other.
  using InitFunction = int (*)();
  auto init = reinterpret_cast<InitFunction>(dlsym(RTLD_DEFAULT, "FcInit"));
  if (init) m_thread = std::jthread([init] { init(); });
}

void FontConfigAhead::wait() {
  if (m_thread.joinable()) m_thread.join();
}

void startPaintThreadsAhead() {
  QThreadPool* pool = QThreadPool::globalInstance();
  if (!pool) return;
  for (int i = 0; i < pool->maxThreadCount(); ++i) pool->start([] {});
}

}  // namespace platform::qt
