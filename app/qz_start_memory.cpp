#include "app/qz_start_memory.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

namespace {

constexpr std::uintptr_t kPage = 4096;
// Larger than any free block the heap holds this early, so that it is cut
// from the heap's top, right after the reserve.
constexpr std::size_t kGuardBytes = std::size_t{64} << 10;

// Under the address sanitizer the heap is the sanitizer's own: the reserve
// is no longer the program's once freed, and is left unread.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kReadPages = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kReadPages = false;
#else
constexpr bool kReadPages = true;
#endif
#else
constexpr bool kReadPages = true;
#endif

// Reads one byte of every page. On some virtual machines the process's own
// first access to a page costs about as much again as the page fault, even
// once the kernel has mapped it; a read from any of its threads pays that.
// The bytes are not used: what the main thread writes there meanwhile is
// neither seen nor changed.
void ReadEachPage(std::uintptr_t begin, std::uintptr_t end) {
  for (std::uintptr_t page = begin; page < end; page += kPage)
    static_cast<void>(*reinterpret_cast<const volatile unsigned char*>(page));
}

}  // namespace

QzStartMemory::QzStartMemory(std::size_t bytes) {
#if defined(__GLIBC__) && defined(MADV_POPULATE_WRITE)
  // A block above the allocator's mapping threshold gets a mapping of its
  // own; freeing it raises the threshold to its size (the allocator's own
  // rule), so that blocks up to that size, the window images among them,
  // come from the heap from now on.
  void* volatile mapped = std::malloc(bytes + kPage);  // volatile: the pair is not left out
  std::free(mapped);
  // The heap grows by the block; freed, it is where the next blocks are cut
  // from.
  void* block = std::malloc(bytes);
  if (!block) return;
  const auto first = reinterpret_cast<std::uintptr_t>(block);
  const auto begin = (first + kPage - 1) & ~(kPage - 1);
  const auto end = (first + bytes) & ~(kPage - 1);
  // The allocator gives the heap's free top back to the system once it is
  // large enough. A block cut right after the reserve keeps the reserve off
  // the top until wait(): its pages stay mapped while the thread reads them.
  // Where the block lands elsewhere, the pages are only faulted in.
  bool read = false;
  if (kReadPages) {
    m_guard = std::malloc(kGuardBytes);
    const auto guard = reinterpret_cast<std::uintptr_t>(m_guard);
    read = guard >= first + bytes && guard < first + bytes + kPage;
  }
  std::free(block);
  if (end <= begin) return;
  // Faulting in pages the program may already be using changes nothing in
  // them; a kernel without the request refuses it and nothing happens.
  m_thread = std::jthread([begin, end, read] {
    if (::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE) == 0 && read)
      ReadEachPage(begin, end);
  });
#else
  (void)bytes;
#endif
}

QzStartMemory::~QzStartMemory() { wait(); }

void QzStartMemory::wait() {
  if (m_thread.joinable()) m_thread.join();
  std::free(m_guard);
  m_guard = nullptr;
}
