#include "app/qz_start_memory.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

QzStartMemory::QzStartMemory(std::size_t bytes) {
#if defined(__GLIBC__) && defined(MADV_POPULATE_WRITE)
  constexpr std::uintptr_t kPage = 4096;
  // A block above the allocator's mapping threshold gets a mapping of its
  // own; freeing it raises the threshold to its size (the allocator's own
  // rule), so that blocks up to that size, the window images among them,
  // come from the heap from now on.
  void* volatile mapped = std::malloc(bytes + kPage);  // volatile: the pair is not left out
  std::free(mapped);
  // The heap grows by the block; freed, it stays the heap's free top, where
  // the next blocks are cut from.
  void* block = std::malloc(bytes);
  if (!block) return;
  const auto begin = (reinterpret_cast<std::uintptr_t>(block) + kPage - 1) & ~(kPage - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(block) + bytes) & ~(kPage - 1);
  std::free(block);
  if (end <= begin) return;
  // Faulting in pages the program may already be using changes nothing in
  // them; a kernel without the request refuses it and nothing happens.
  m_thread = std::jthread(
      [begin, end] { ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE); });
#else
  (void)bytes;
#endif
}

void QzStartMemory::wait() {
  if (m_thread.joinable()) m_thread.join();
}
