#pragma once

// Work the first windows need, started ahead so that it overlaps the rest of
// start-up.

#include <thread>

namespace platform::qt {

// Loads the system's font configuration on a thread of its own, started
// before the application object exists: reading the configuration files and
// font caches then overlaps the rest of start-up instead of holding up the
// first widget that measures text. Nothing is loaded where the font
// configuration library is not in use. Waits for the thread when destroyed.
class FontConfigAhead {
 public:
  FontConfigAhead();

  // Waits until the configuration is loaded (at once when it is).
  void wait();

 private:
  std::jthread m_thread;  // joined when destroyed
};

// Starts the threads of the application's thread pool (needs the
// application object). The raster painter splits large fills of the first
// paints across that pool; starting its threads there would hold up the
// main window's first paint. Idle threads end on their own after a while.
void startPaintThreadsAhead();

}  // namespace platform::qt
