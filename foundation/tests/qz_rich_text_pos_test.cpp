#include <gtest/gtest.h>

#include "foundation/qz_rich_text.h"

namespace {

TEST(QzEscRawPos, MapsVisibleBytesToRawOffsets) {
  const std::string bold = "\x1bG";
  const std::string face = "\x1bO黑体\x1c";
  const struct {
    std::string text;
    int visible;
    std::size_t raw;
    int taken;
    std::string shown;
  } cases[] = {
      {"", 3, 0, 0, ""},
      {"abc", 0, 0, 0, ""},
      {"abc", 2, 2, 2, "ab"},
      {"abc", 9, 3, 3, "abc"},
      // Leading codes are passed even for 0; codes after the last byte are not.
      {bold + "ab", 0, 2, 0, ""},
      {bold + "ab", 1, 3, 1, "a"},
      {"a" + bold + "b", 1, 1, 1, "a"},
      {"a" + bold + "b", 2, 4, 2, "ab"},
      {face + "x", 0, face.size(), 0, ""},
      // A double-byte character is taken whole.
      {"中文", 1, 3, 2, "中"},
      {"中文", 2, 3, 2, "中"},
      {"a中", 2, 4, 3, "a中"},
      // Control characters other than codes are visible.
      {"a\x01" "b\x03\x14", 3, 3, 3, "a\x01" "b"},
      // An ESC without its FS is skipped; the letter after it is text.
      {"\x1bP20", 1, 2, 1, "P"},
      // Codes only.
      {bold + face, 5, bold.size() + face.size(), 0, ""},
  };
  for (const auto& c : cases) {
    int visible = c.visible;
    std::string shown = "junk";
    EXPECT_EQ(QzEscRawPos(c.text, visible, &shown), c.raw) << c.text << " " << c.visible;
    EXPECT_EQ(visible, c.taken) << c.text << " " << c.visible;
    EXPECT_EQ(shown, c.shown) << c.text << " " << c.visible;
  }
}

}  // namespace
