// The memory made ready ahead of start-up: whatever the program allocates
// and writes while the thread works on it, before and after the wait, keeps
// exactly what was written.

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <vector>

#include "app/qz_start_memory.h"

namespace {

struct Block {
  std::unique_ptr<unsigned char[]> bytes;
  std::size_t size = 0;
  unsigned char seed = 0;
};

Block Written(std::size_t size, unsigned char seed) {
  Block b{std::make_unique<unsigned char[]>(size), size, seed};
  for (std::size_t i = 0; i < size; ++i) b.bytes[i] = static_cast<unsigned char>(seed + i * 31);
  return b;
}

bool Intact(const Block& b) {
  for (std::size_t i = 0; i < b.size; ++i)
    if (b.bytes[i] != static_cast<unsigned char>(b.seed + i * 31)) return false;
  return true;
}

TEST(QzStartMemory, KeepsWhatIsWrittenWhileItWorks) {
  std::vector<Block> blocks;
  {
    QzStartMemory ahead(std::size_t{4} << 20);
    // Small and large blocks, the largest as big as a window's image, cut
    // from the reserve while the thread is at it.
    for (int i = 0; i < 300; ++i) {
      const std::size_t size = i % 50 == 0 ? std::size_t{2} << 20 : 1 + (static_cast<std::size_t>(i) * 7919) % 40000;
      blocks.push_back(Written(size, static_cast<unsigned char>(i)));
    }
    for (std::size_t i = 0; i < blocks.size(); i += 2) blocks[i] = Written(blocks[i].size / 2 + 1, 7);
    ahead.wait();
    for (const Block& b : blocks) ASSERT_TRUE(Intact(b));
    blocks.push_back(Written(std::size_t{3} << 20, 99));
  }
  for (const Block& b : blocks) EXPECT_TRUE(Intact(b));
}

}  // namespace
