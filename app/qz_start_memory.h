#pragma once

#include <cstddef>
#include <thread>

// Start-up writes a few megabytes of memory that the process has never
// touched (the windows' images, the databases' page caches, the widgets);
// the first write to each page stops the program for a page fault, and on
// virtual machines those are slow. This reserves that much of the main
// heap at once and has a thread of its own fault it in and read it, while
// the program goes on; the blocks start-up then takes come from memory
// already mapped. Nothing is kept or changed in the blocks themselves.
// Waits for the thread when destroyed.
class QzStartMemory {
 public:
  explicit QzStartMemory(std::size_t bytes);
  ~QzStartMemory();
  QzStartMemory(const QzStartMemory&) = delete;
  QzStartMemory& operator=(const QzStartMemory&) = delete;

  // Waits until the memory is faulted in (at once when it is); from then on
  // the reserve is the heap's like any freed block.
  void wait();

  // What start-up needs with a year file open and the main window shown.
  static constexpr std::size_t kStartBytes = std::size_t{6} << 20;

 private:
  std::jthread m_thread;
  void* m_guard = nullptr;  // keeps the reserve off the heap's top until wait()
};
